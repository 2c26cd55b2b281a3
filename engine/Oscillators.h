// Ovra — band-limited oscillator shapes.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"
#include "Tanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Ovra
{

/** x - floor (x), without a library call for the phases the oscillators produce.
    Bit-identical to the plain formula for every input, the sign of zero included. */
inline float frac (float x) noexcept
{
    if (std::abs (x) < 8388608.0f) // below 2^23 a float may have a fraction and fits an int
    {
        auto whole = static_cast<float> (static_cast<std::int32_t> (x));
        if (whole > x)
            whole -= 1.0f;
        // Adding +0 turns the -0 that -0 - 0 gives into the +0 of x - floor (x).
        return (x - whole) + 0.0f;
    }

    return x - std::floor (x);
}

/** Step correction at phase 0 of a waveform with phase t and increment dt. */
inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}

/** Corner (slope change) correction at phase 0. */
inline float polyBlamp (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float x = t / dt - 1.0f;
        return -(x * x * x) / 3.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt + 1.0f;
        return x * x * x / 3.0f;
    }

    return 0.0f;
}

/** -5 at t = 0, +5 at t = 0.5, both corners corrected. */
OVRA_ALWAYS_INLINE float triangleWave (float t, float dt) noexcept
{
    // Away from both corners both corrections are exactly 0 and the sum is the plain triangle.
    // For t in dt .. 1 - dt, t + 0.5 wraps with one subtraction; NaN fails every test.
    const float straight = 1.0f - 4.0f * std::abs (t - 0.5f);
    float opposite = t + 0.5f;
    if (opposite >= 1.0f)
        opposite -= 1.0f;

    if (dt > 0.0f && t >= dt && t <= 1.0f - dt && opposite >= dt && opposite <= 1.0f - dt)
        return straight * 5.0f;

    return ((polyBlamp (t, dt) - polyBlamp (frac (t + 0.5f), dt)) * (4.0f * dt) + straight) * 5.0f;
}

/** High while t < w; the mean of the raw pulse is taken out, so it carries no DC. */
OVRA_ALWAYS_INLINE float pulseWave (float t, float dt, float w) noexcept
{
    const float s = t < w ? 1.0f : -1.0f;

    // Away from both edges both corrections are exactly 0. The falling edge's phase lies in
    // 0 .. 2 whenever the test can pass, so one subtraction wraps it.
    float falling = t - w + 1.0f;
    if (falling >= 1.0f)
        falling -= 1.0f;

    if (dt > 0.0f && t >= dt && t <= 1.0f - dt && falling >= dt && falling <= 1.0f - dt)
        return (s - (2.0f * w - 1.0f)) * 5.0f;

    return (polyBlep (t, dt) - polyBlep (frac (t - w + 1.0f), dt) + s - (2.0f * w - 1.0f)) * 5.0f;
}

/** -5 rising to +5, the step at t = 0 corrected. */
OVRA_ALWAYS_INLINE float sawWave (float t, float dt) noexcept
{
    // Away from the step the correction is exactly 0.
    if (dt > 0.0f && t >= dt && t <= 1.0f - dt)
        return (2.0f * t - 1.0f) * 5.0f;

    return (2.0f * t - 1.0f - polyBlep (t, dt)) * 5.0f;
}

/** One sample, amplitude 5, of an OscWave item; a pulse has width w. */
inline float oscWave (int wave, float phase, float inc, float width) noexcept
{
    switch (wave)
    {
        case OscWave::triangle: return triangleWave (phase, inc);
        case OscWave::saw:      return sawWave (phase, inc);
        case OscWave::square:   return pulseWave (phase, inc, 0.5f);
        default: return pulseWave (phase, inc, width);
    }
}

/** One Osc1A footage at multiple times the master phase, as footageMix hears it. */
OVRA_ALWAYS_INLINE float footageWave (float masterPhase, float inc, float multiple, bool triangle) noexcept
{
    const float phase = frac (multiple * masterPhase + 0.5f);
    return triangle ? triangleWave (phase, inc) : pulseWave (frac (phase - 0.25f), inc, 0.5f);
}

/** Osc1A: footages 32' to 2' (levels 0..10) at 2, 4, 8, 16 and 32 times a master phase,
    all peaking (triangle) or centred high (square) at master phase 0. A footage at or above half
    the sample rate drops out rather than fold back. */
inline float footageMix (float masterPhase, float masterInc, const float (&levels)[5], bool triangle) noexcept
{
    float out = 0.0f;
    float multiple = 2.0f;

    for (int k = 0; k < 5; ++k, multiple *= 2.0f)
    {
        const float level = levels[k];
        if (level <= 0.0f)
            continue;

        const float inc = multiple * masterInc;
        if (inc >= 0.5f)
            continue;

        out += footageWave (masterPhase, inc, multiple, triangle) * level * 0.1f;
    }

    return out;
}

namespace detail
{
#if OVRA_VECTORS
/** frac's result wherever |x| < 2^23; garbage elsewhere. */
OVRA_ALWAYS_INLINE Float4 fracInRange4 (Float4 x, Int4 inRange) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    Float4 whole = __builtin_convertvector (__builtin_convertvector (where4 (inRange, x), Int4), Float4);
    // whole - 0 is whole: whole is never -0.
    whole = whole - where4 (whole > x, one);
    return (x - whole) + 0.0f;
}

/** frac's result for the whole of -1 < x < 1, and for NaN: floor (x) is -1 or 0 there. */
OVRA_ALWAYS_INLINE Float4 fracBelowOne4 (Float4 x) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    return (x - where4 (x < 0.0f, -one)) + 0.0f;
}

/** frac on four values, each bit for bit what frac gives. Below 2^23 the same operations;
    from there up every float is whole, so floor (x) is x, and x - floor (x) is x - x: +0, or
    NaN for inf and NaN. */
OVRA_ALWAYS_INLINE Float4 frac4 (Float4 x) noexcept
{
    const Int4 inRange = abs4 (x) < 8388608.0f;
    return select4 (inRange, fracInRange4 (x, inRange), x - x);
}

/** polyBlep on four lanes: the branch polyBlep takes is chosen per lane, its result worked
    out with the same operations. */
OVRA_ALWAYS_INLINE Float4 polyBlep4 (Float4 t, Float4 dt) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    const Int4 after = t < dt;
    const Int4 before = t > 1.0f - dt;
    // t - 0 is t, -0 included: t / dt after the step, (t - 1) / dt before it.
    const Float4 x = (t - where4 (~after, one)) / dt;
    const Float4 rising = 2.0f * x - x * x - 1.0f;
    const Float4 falling = x * x + 2.0f * x + 1.0f;
    return select4 (after, rising, where4 (before, falling));
}

/** polyBlamp on four lanes, as polyBlep4. */
OVRA_ALWAYS_INLINE Float4 polyBlamp4 (Float4 t, Float4 dt) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    const Int4 after = t < dt;
    const Int4 before = t > 1.0f - dt;
    const Float4 q = (t - where4 (~after, one)) / dt;
    // q - 1 after the corner and q + 1 before it: adding -1 is subtracting 1.
    const Float4 x = q + negateWhere4 (after, one);
    const Float4 cube = x * x * x;
    return where4 (after | before, negateWhere4 (after, cube) / 3.0f);
}

/** triangleWave's plain sample, and where both its corrections are 0 so that it is the result. */
OVRA_ALWAYS_INLINE Int4 trianglePlain4 (Float4& wave, Float4 t, Float4 dt) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    Float4 opposite = t + 0.5f;
    opposite = opposite - where4 (opposite >= 1.0f, one); // less 0 elsewhere: the same value
    wave = (1.0f - 4.0f * abs4 (t - 0.5f)) * 5.0f;
    return (dt > 0.0f) & (t >= dt) & (t <= 1.0f - dt) & (opposite >= dt) & (opposite <= 1.0f - dt);
}

/** triangleWave's corrected formula; where trianglePlain4 holds it gives the plain sample too. */
OVRA_ALWAYS_INLINE Float4 triangleCorrected4 (Float4 t, Float4 dt) noexcept
{
    const Float4 straight = 1.0f - 4.0f * abs4 (t - 0.5f);
    return ((polyBlamp4 (t, dt) - polyBlamp4 (frac4 (t + 0.5f), dt)) * (4.0f * dt) + straight) * 5.0f;
}

/** pulseWave's plain sample, and where both its corrections are 0. */
OVRA_ALWAYS_INLINE Int4 pulsePlain4 (Float4& wave, Float4 t, Float4 dt, Float4 w) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    Float4 falling = t - w + 1.0f;
    falling = falling - where4 (falling >= 1.0f, one);
    wave = (select4 (t < w, one, -one) - (2.0f * w - 1.0f)) * 5.0f;
    return (dt > 0.0f) & (t >= dt) & (t <= 1.0f - dt) & (falling >= dt) & (falling <= 1.0f - dt);
}

/** pulseWave's corrected formula; where pulsePlain4 holds it gives the plain sample too. */
OVRA_ALWAYS_INLINE Float4 pulseCorrected4 (Float4 t, Float4 dt, Float4 w) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    const Float4 s = select4 (t < w, one, -one);
    return (polyBlep4 (t, dt) - polyBlep4 (frac4 (t - w + 1.0f), dt) + s - (2.0f * w - 1.0f)) * 5.0f;
}

/** triangleWave on four lanes; the corrections are worked out only when a lane needs them. */
OVRA_ALWAYS_INLINE Float4 triangleWave4 (Float4 t, Float4 dt) noexcept
{
    Float4 wave;
    const Int4 plain = trianglePlain4 (wave, t, dt);
    return all4 (plain) ? wave : select4 (plain, wave, triangleCorrected4 (t, dt));
}

/** pulseWave on four lanes, as triangleWave4. */
OVRA_ALWAYS_INLINE Float4 pulseWave4 (Float4 t, Float4 dt, Float4 w) noexcept
{
    Float4 wave;
    const Int4 plain = pulsePlain4 (wave, t, dt, w);
    return all4 (plain) ? wave : select4 (plain, wave, pulseCorrected4 (t, dt, w));
}

/** sawWave on four lanes, as triangleWave4. */
OVRA_ALWAYS_INLINE Float4 sawWave4 (Float4 t, Float4 dt) noexcept
{
    const Float4 ramp = 2.0f * t - 1.0f;
    const Int4 plain = (dt > 0.0f) & (t >= dt) & (t <= 1.0f - dt);
    return all4 (plain) ? ramp * 5.0f : select4 (plain, ramp * 5.0f, (ramp - polyBlep4 (t, dt)) * 5.0f);
}

/** footageWave on four samples. The plain sample is looked for where the footage's phase is
    in frac's range; out of it, where the phase is +0 or NaN, the corrected formula works it out. */
template <bool Triangle>
OVRA_ALWAYS_INLINE Float4 footageWave4 (Float4 masterPhase, Float4 inc, float multiple) noexcept
{
    const Float4 half = Float4 {} + 0.5f;
    const Float4 x = multiple * masterPhase + 0.5f;
    const Int4 inRange = abs4 (x) < 8388608.0f;
    Float4 phase = fracInRange4 (x, inRange);

    // Where it is exact the footage's phase is in 0 .. 1, or NaN, so phase - 0.25 lies in -1 .. 1.
    Float4 wave;
    const Int4 plain = inRange & (Triangle ? trianglePlain4 (wave, phase, inc)
                                           : pulsePlain4 (wave, fracBelowOne4 (phase - 0.25f), inc, half));
    if (all4 (plain))
        return wave;

    phase = select4 (inRange, phase, x - x);
    return select4 (plain, wave, Triangle ? triangleCorrected4 (phase, inc)
                                          : pulseCorrected4 (fracBelowOne4 (phase - 0.25f), inc, half));
}

/** One footage added into out four samples at a time; returns how many samples it did. */
template <bool Triangle>
OVRA_ALWAYS_INLINE int addFootage4 (float* out, const float* masterPhase, const float* masterInc, int n,
                                    float multiple, float level) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Float4 phase, inc, sum;
        std::memcpy (&phase, masterPhase + i, sizeof phase);
        std::memcpy (&inc, masterInc + i, sizeof inc);
        std::memcpy (&sum, out + i, sizeof sum);
        inc = multiple * inc;

        const Float4 wave = footageWave4<Triangle> (phase, inc, multiple);

        // A footage at or above half the sample rate leaves the sum as it was.
        sum = select4 (inc >= 0.5f, sum, sum + wave * level * 0.1f);
        std::memcpy (out + i, &sum, sizeof sum);
    }
    return i;
}
#endif

} // namespace detail

/** footageMix over n samples of master phases and increments, each result bit for bit
    the same: the footages are summed in the same order, one footage at a time over all samples. */
OVRA_ALWAYS_INLINE void footageMixRun (float* out, const float* masterPhase, const float* masterInc, int n,
                    const float (&levels)[5], bool triangle) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;

    float multiple = 2.0f;

    for (int k = 0; k < 5; ++k, multiple *= 2.0f)
    {
        const float level = levels[k];
        if (level <= 0.0f)
            continue;

        int i = 0;
#if OVRA_VECTORS
        i = triangle ? detail::addFootage4<true> (out, masterPhase, masterInc, n, multiple, level)
                     : detail::addFootage4<false> (out, masterPhase, masterInc, n, multiple, level);
#endif
        for (; i < n; ++i)
        {
            const float inc = multiple * masterInc[i];
            if (inc >= 0.5f)
                continue;
            out[i] += footageWave (masterPhase[i], inc, multiple, triangle) * level * 0.1f;
        }
    }
}

/** oscWave over n samples, out[i] = oscWave (Wave, phase[i], inc[i], width[i]) bit for bit.
    width is read only for a pulse (isPulse (Wave)) and may be null otherwise;
    out may be one of the inputs. */
template <int Wave>
OVRA_ALWAYS_INLINE void oscWaveRun (float* out, const float* phase, const float* inc, const float* width, int n) noexcept
{
    constexpr bool pulse = isPulse (Wave);
    int i = 0;
#if OVRA_VECTORS
    using detail::Float4;
    for (; i + 4 <= n; i += 4)
    {
        Float4 t, dt, wave;
        std::memcpy (&t, phase + i, sizeof t);
        std::memcpy (&dt, inc + i, sizeof dt);

        if constexpr (Wave == OscWave::triangle)
        {
            wave = detail::triangleWave4 (t, dt);
        }
        else if constexpr (Wave == OscWave::saw)
        {
            wave = detail::sawWave4 (t, dt);
        }
        else
        {
            Float4 w = Float4 {} + 0.5f;
            if constexpr (pulse)
                std::memcpy (&w, width + i, sizeof w);
            wave = detail::pulseWave4 (t, dt, w);
        }

        std::memcpy (out + i, &wave, sizeof wave);
    }
#endif
    for (; i < n; ++i)
        out[i] = oscWave (Wave, phase[i], inc[i], pulse ? width[i] : 0.5f);
}

/** oscWaveRun for a wave chosen at run time. */
OVRA_ALWAYS_INLINE void oscWaveRun (float* out, const float* phase, const float* inc, const float* width, int n, int wave) noexcept
{
    switch (wave)
    {
        case OscWave::triangle: oscWaveRun<OscWave::triangle> (out, phase, inc, width, n); break;
        case OscWave::saw:      oscWaveRun<OscWave::saw> (out, phase, inc, width, n); break;
        case OscWave::square:   oscWaveRun<OscWave::square> (out, phase, inc, width, n); break;
        default:                oscWaveRun<OscWave::pulse> (out, phase, inc, width, n); break;
    }
}

/** Osc2's phase-modulated phase over n samples, out[i] = frac (src[i] * fm * 0.1f * 0.1f + phase[i])
    bit for bit; out may be one of the inputs. */
OVRA_ALWAYS_INLINE void fmPhaseRun (float* out, const float* src, const float* phase, float fm, int n) noexcept
{
    int i = 0;
#if OVRA_VECTORS
    using detail::Float4;
    for (; i + 4 <= n; i += 4)
    {
        Float4 x, p;
        std::memcpy (&x, src + i, sizeof x);
        std::memcpy (&p, phase + i, sizeof p);
        const Float4 t = detail::frac4 (x * fm * 0.1f * 0.1f + p);
        std::memcpy (out + i, &t, sizeof t);
    }
#endif
    for (; i < n; ++i)
        out[i] = frac (src[i] * fm * 0.1f * 0.1f + phase[i]);
}

/** Phase increment for a pitch in octaves (5 = 440 Hz), held at half the sample rate. */
inline float oscIncrement (float pitch, float sampleRate) noexcept
{
    return std::min (std::exp2 (pitch - 5.0f) * 440.0f / sampleRate, 0.5f);
}

} // namespace Ovra
