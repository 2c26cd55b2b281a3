// Ovra — band-limited oscillator shapes.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

/** One sample, amplitude 5: 0 triangle, 1 saw, 2 square, 3 (and anything else) pulse of width w. */
inline float oscWave (int wave, float phase, float inc, float width) noexcept
{
    switch (wave)
    {
        case 0:  return triangleWave (phase, inc);
        case 1:  return sawWave (phase, inc);
        case 2:  return pulseWave (phase, inc, 0.5f);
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
/** frac for |x| < 2^23 without a branch; other inputs give something, and are left to frac. */
OVRA_ALWAYS_INLINE float fracInRange (float x) noexcept
{
    const float inRange = std::abs (x) < 8388608.0f ? x : 0.0f;
    float whole = static_cast<float> (static_cast<std::int32_t> (inRange));
    whole = whole > x ? whole - 1.0f : whole;
    return (x - whole) + 0.0f;
}

/** One footage's wave at sample i, in the common case where both corrections are 0;
    false when footageWave must work it out. */
template <bool Triangle>
OVRA_ALWAYS_INLINE bool plainFootage (float& wave, float phase, float inc, float multiple) noexcept
{
    const float dt = multiple * inc;
    const float x = multiple * phase + 0.5f;
    const float p = fracInRange (x);
    bool plain = std::abs (x) < 8388608.0f && dt > 0.0f;

    if constexpr (Triangle)
    {
        float opposite = p + 0.5f;
        opposite = opposite >= 1.0f ? opposite - 1.0f : opposite;
        plain = plain & (p >= dt) & (p <= 1.0f - dt) & (opposite >= dt) & (opposite <= 1.0f - dt);
        wave = (1.0f - 4.0f * std::abs (p - 0.5f)) * 5.0f;
    }
    else
    {
        // p lies in 0 .. 1, so p - 0.25 is in range.
        const float t = fracInRange (p - 0.25f);
        float falling = t - 0.5f + 1.0f;
        falling = falling >= 1.0f ? falling - 1.0f : falling;
        plain = plain & (t >= dt) & (t <= 1.0f - dt) & (falling >= dt) & (falling <= 1.0f - dt);
        wave = ((t < 0.5f ? 1.0f : -1.0f) - (2.0f * 0.5f - 1.0f)) * 5.0f;
    }

    return plain;
}

#if defined (__GNUC__) || defined (__clang__)
typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));

OVRA_ALWAYS_INLINE Float4 select4 (Int4 mask, Float4 yes, Float4 no) noexcept
{
    return (Float4) (((Int4) yes & mask) | ((Int4) no & ~mask));
}

OVRA_ALWAYS_INLINE Float4 abs4 (Float4 x) noexcept
{
    return (Float4) ((Int4) x & 0x7fffffff);
}

/** fracInRange on four values: the same operations, each rounded the same way. */
OVRA_ALWAYS_INLINE Float4 fracInRange4 (Float4 x) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;
    const Float4 inRange = select4 (abs4 (x) < 8388608.0f, x, zero);
    Float4 whole = __builtin_convertvector (__builtin_convertvector (inRange, Int4), Float4);
    // whole - 0 is whole: whole is never -0.
    whole = whole - select4 (whole > x, one, zero);
    return (x - whole) + 0.0f;
}

/** plainFootage on samples i .. i + 3; returns a mask of those that need footageWave. */
template <bool Triangle>
OVRA_ALWAYS_INLINE Int4 plainFootage4 (Float4& w, Float4 ph, Float4 dt, float multiple) noexcept
{
    const Float4 zero = {}, one = zero + 1.0f;

    const Float4 x = multiple * ph + 0.5f;
    const Float4 p = fracInRange4 (x);
    Int4 plain = (abs4 (x) < 8388608.0f) & (dt > 0.0f);

    if constexpr (Triangle)
    {
        Float4 opposite = p + 0.5f;
        opposite = opposite - select4 (opposite >= 1.0f, one, zero); // opposite is at least 0.5
        plain = plain & (p >= dt) & (p <= 1.0f - dt) & (opposite >= dt) & (opposite <= 1.0f - dt);
        w = (1.0f - 4.0f * abs4 (p - 0.5f)) * 5.0f;
    }
    else
    {
        const Float4 t = fracInRange4 (p - 0.25f);
        Float4 falling = t - 0.5f + 1.0f;
        falling = falling - select4 (falling >= 1.0f, one, zero); // falling is at least 0.5
        plain = plain & (t >= dt) & (t <= 1.0f - dt) & (falling >= dt) & (falling <= 1.0f - dt);
        w = (select4 (t < 0.5f, one, -one) - (2.0f * 0.5f - 1.0f)) * 5.0f;
    }

    return ~plain;
}
#endif

} // namespace detail

/** footageMix over n samples of master phases and increments, each result bit for bit
    the same: the footages are summed in the same order, one footage at a time over all samples. */
inline void footageMixRun (float* out, const float* masterPhase, const float* masterInc, int n,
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
#if defined (__GNUC__) || defined (__clang__)
        using detail::Float4;
        using detail::Int4;
        for (; i + 4 <= n; i += 4)
        {
            Float4 phase, inc, sum, wave;
            std::memcpy (&phase, masterPhase + i, sizeof phase);
            std::memcpy (&inc, masterInc + i, sizeof inc);
            std::memcpy (&sum, out + i, sizeof sum);
            inc = multiple * inc;

            const Int4 rough = triangle ? detail::plainFootage4<true> (wave, phase, inc, multiple)
                                        : detail::plainFootage4<false> (wave, phase, inc, multiple);
            std::uint64_t roughBits[2];
            std::memcpy (roughBits, &rough, sizeof rough);
            if ((roughBits[0] | roughBits[1]) != 0)
                for (int j = 0; j < 4; ++j)
                    if (rough[j] != 0)
                        wave[j] = footageWave (masterPhase[i + j], inc[j], multiple, triangle);

            // A footage at or above half the sample rate leaves the sum as it was.
            sum = detail::select4 (inc >= 0.5f, sum, sum + wave * level * 0.1f);
            std::memcpy (out + i, &sum, sizeof sum);
        }
#endif
        for (; i < n; ++i)
        {
            const float inc = multiple * masterInc[i];
            if (inc >= 0.5f)
                continue;
            float wave;
            const bool plain = triangle ? detail::plainFootage<true> (wave, masterPhase[i], masterInc[i], multiple)
                                        : detail::plainFootage<false> (wave, masterPhase[i], masterInc[i], multiple);
            if (! plain)
                wave = footageWave (masterPhase[i], inc, multiple, triangle);
            out[i] += wave * level * 0.1f;
        }
    }
}

/** Phase increment for a pitch in octaves (5 = 440 Hz), held at half the sample rate. */
inline float oscIncrement (float pitch, float sampleRate) noexcept
{
    return std::min (std::exp2 (pitch - 5.0f) * 440.0f / sampleRate, 0.5f);
}

} // namespace Ovra
