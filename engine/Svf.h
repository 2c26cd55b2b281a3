// Ovra — two-integrator state-variable stage and its coefficient helpers.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tanh.h"

#include <algorithm>
#include <cmath>

namespace Ovra
{

/** Trapezoidal state-variable stage: low, band and high pass from one input. T is float for
    one stage, or a vector of floats for stages side by side, each lane doing what one would. */
template <typename T>
struct BasicSvf
{
    T g {};
    T k = T {} + 1.0f;
    T a1 {};
    T a2 {};
    T a3 {};
    T ic1eq {};
    T ic2eq {};
    T lp {};
    T bp {};
    T hp {};

    void setup (float newG, float newK) noexcept
    {
        g = newG;
        k = newK;
        a1 = 1.0f / ((newG + newK) * newG + 1.0f);
        a2 = newG * a1;
        a3 = newG * a2;
    }

    OVRA_ALWAYS_INLINE void tick (T x) noexcept
    {
        const T w3 = x - ic2eq;
        const T w1 = a1 * ic1eq + a2 * w3;
        const T w2 = ic2eq + a2 * ic1eq + a3 * w3;
        ic1eq = 2.0f * w1 - ic1eq;
        ic2eq = 2.0f * w2 - ic2eq;
        lp = w2;
        bp = w1;
        hp = x - k * w1 - w2;
    }

    void reset() noexcept
    {
        ic1eq = ic2eq = lp = bp = hp = T {};
    }
};

using Svf = BasicSvf<float>;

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
