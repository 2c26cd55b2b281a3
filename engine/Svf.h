// Ovra — two-integrator state-variable stage and its coefficient helpers.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

namespace Ovra
{

/** Trapezoidal state-variable stage: low, band and high pass from one input. */
struct Svf
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float lp = 0.0f;
    float bp = 0.0f;
    float hp = 0.0f;

    void setup (float newG, float newK) noexcept
    {
        g = newG;
        k = newK;
        a1 = 1.0f / ((newG + newK) * newG + 1.0f);
        a2 = newG * a1;
        a3 = newG * a2;
    }

    void tick (float x) noexcept
    {
        const float w3 = x - ic2eq;
        const float w1 = a1 * ic1eq + a2 * w3;
        const float w2 = ic2eq + a2 * ic1eq + a3 * w3;
        ic1eq = 2.0f * w1 - ic1eq;
        ic2eq = 2.0f * w2 - ic2eq;
        lp = w2;
        bp = w1;
        hp = x - k * w1 - w2;
    }

    void reset() noexcept
    {
        ic1eq = ic2eq = lp = bp = hp = 0.0f;
    }
};

/** tan(pi * hz / sampleRate), with hz held to 8 Hz .. 0.45 * sampleRate. */
inline float prewarp (float hz, float sampleRate) noexcept
{
    const float h = std::clamp (hz, 8.0f, 0.45f * sampleRate);
    return std::tan (3.14159265358979f * h / sampleRate);
}

/** Damping (1/Q) for a resonance of 0..10. */
inline float dampingFromResonance (float r) noexcept
{
    return 1.0f / std::max (0.25f * r * r + 0.5f, 0.3f);
}

} // namespace Ovra
