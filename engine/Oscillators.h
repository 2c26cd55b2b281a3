// Ovra — band-limited oscillator shapes.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

        const float phase = frac (multiple * masterPhase + 0.5f);
        const float wave = triangle ? triangleWave (phase, inc) : pulseWave (frac (phase - 0.25f), inc, 0.5f);
        out += wave * level * 0.1f;
    }

    return out;
}

/** Phase increment for a pitch in octaves (5 = 440 Hz), held at half the sample rate. */
inline float oscIncrement (float pitch, float sampleRate) noexcept
{
    return std::min (std::exp2 (pitch - 5.0f) * 440.0f / sampleRate, 0.5f);
}

} // namespace Ovra
