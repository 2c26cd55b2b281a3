// Ovra — the voice filter's Korg and ladder stages, written once for one voice (float) and for
// voices side by side (a vector of floats, a lane per voice, each lane doing what one voice does).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tanh.h"

namespace Ovra
{

/** The Korg stage's saturation, where it is switched on. */
OVRA_ALWAYS_INLINE float saturateWhere (bool on, float u) noexcept
{
    return on ? fastTanh (2.0f * u) * 0.5f : u;
}

#if OVRA_VECTORS
OVRA_ALWAYS_INLINE detail::Float4 saturateWhere (detail::Int4 on, detail::Float4 u) noexcept
{
    if (! detail::any4 (on))
        return u;

    return detail::select4 (on, fastTanh4 (2.0f * u) * 0.5f, u);
}
#endif

/** Two one-pole low passes with a one-pole high pass in the feedback path, solved without a
    unit delay. Mask is bool for one voice, a lane mask for several. */
template <typename T, typename Mask>
struct KorgStage
{
    T alpha, K, alpha0, beta2, beta3;
    Mask saturate;
    T s1, s2, s3;

    OVRA_ALWAYS_INLINE T tick (T x) noexcept
    {
        const T in = x * 0.2f;

        T v = (in - s1) * alpha;
        const T y1 = v + s1;
        s1 = y1 + v;

        const T u = saturateWhere (saturate, ((beta2 * s2 + y1) + beta3 * s3) * alpha0);

        v = (u - s2) * alpha;
        const T y = v + s2;
        s2 = y + v;

        v = (K * y - s3) * alpha;
        s3 = v + s3 + v;

        return y * 5.0f;
    }
};

/** The four-pole ladder, its feedback equation solved for the input instead of delaying it a
    sample. */
template <typename T>
struct LadderStage
{
    T G, K, inputGain, f0, f1, f2, f3, norm;
    T s0, s1, s2, s3;

    OVRA_ALWAYS_INLINE void setCoefficients (T newG, T newK) noexcept
    {
        G = newG;
        K = newK;
        inputGain = 1.0f + 0.25f * K;

        // What the fourth stage would put out from each state alone.
        const T oneMinusG = 1.0f - G;
        f0 = G * G * G * oneMinusG;
        f1 = G * G * oneMinusG;
        f2 = G * oneMinusG;
        f3 = oneMinusG;
        norm = 1.0f + K * (G * G * G * G);
    }

    /** One sample; saturate (u) is the curve on the solved input. */
    template <typename Saturate>
    OVRA_ALWAYS_INLINE T tick (T x, Saturate saturate) noexcept
    {
        const T in = x * 3.0f * 0.2f * inputGain;
        const T S = f0 * s0 + f1 * s1 + f2 * s2 + f3 * s3;
        T u = saturate ((in - K * S) / norm);
        u = pole (u, s0);
        u = pole (u, s1);
        u = pole (u, s2);
        u = pole (u, s3);
        return u * 5.0f;
    }

    OVRA_ALWAYS_INLINE T pole (T u, T& state) const noexcept
    {
        const T v = (u - state) * G;
        const T y = state + v;
        state = y + v;
        return y;
    }
};

} // namespace Ovra
