// Ovra — the voice's recurrent stages four voices to a register.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A filter's state carries from sample to sample, so one voice's samples cannot share a
// register; four voices can. Each lane does exactly the scalar operations of its voice, in the
// same order, so every voice keeps its bits.
#pragma once

#include "FilterStages.h"
#include "Svf.h"
#include "Tanh.h"

#if OVRA_VECTORS

namespace Ovra::lanes
{

using detail::Float4;
using detail::Int4;

OVRA_ALWAYS_INLINE Float4 splat (float x) noexcept { return detail::splat4 (x); }
OVRA_ALWAYS_INLINE Float4 load (const float* p) noexcept { return detail::load4 (p); }
OVRA_ALWAYS_INLINE void store (float* p, Float4 v) noexcept { detail::store4 (p, v); }

/** Rows a, b, c, d of four samples each become four samples of rows (a b c d). */
OVRA_ALWAYS_INLINE void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    const Float4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
    const Float4 cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const Float4 ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Float4 cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    b = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    c = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    d = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

/** out[i] = { in[0][i], in[1][i], in[2][i], in[3][i] } for i < n rounded up to four: the input
    arrays must have room for that. */
inline void interleave (Float4* out, const float* const* in, int n) noexcept
{
    for (int i = 0; i < n; i += 4)
    {
        Float4 a = load (in[0] + i), b = load (in[1] + i), c = load (in[2] + i), d = load (in[3] + i);
        transpose (a, b, c, d);
        out[i] = a;
        out[i + 1] = b;
        out[i + 2] = c;
        out[i + 3] = d;
    }
}

/** The inverse of interleave: out[j][i] = in[i][j], for i < n rounded up to four. */
inline void deinterleave (float* const* out, const Float4* in, int n) noexcept
{
    for (int i = 0; i < n; i += 4)
    {
        Float4 a = in[i], b = in[i + 1], c = in[i + 2], d = in[i + 3];
        transpose (a, b, c, d);
        store (out[0] + i, a);
        store (out[1] + i, b);
        store (out[2] + i, c);
        store (out[3] + i, d);
    }
}

/** Phases that step by inc count times, wrapping at 1 as an LFO's do. */
inline Float4 advancePhases (Float4 phase, Float4 inc, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        phase += inc;
        // Less 1 where it reached 1, less +0 elsewhere, which leaves every value (-0 too) as it was.
        phase -= detail::where4 (phase >= 1.0f, splat (1.0f));
    }
    return phase;
}

/** Two one-pole high passes in series, the mixer's DC filter. */
struct HighPasses
{
    Float4 coef1, coef2, s1, s2;

    OVRA_ALWAYS_INLINE Float4 tick (Float4 x) noexcept
    {
        s1 = (x - s1) * coef1 + s1;
        const Float4 y1 = x - s1;
        s2 = (y1 - s2) * coef2 + s2;
        return y1 - s2;
    }
};

/** The four-pole ladder with a drive of 1. */
struct Ladder : LadderStage<Float4>
{
    OVRA_ALWAYS_INLINE Float4 tick (Float4 x) noexcept
    {
        return LadderStage::tick (x, [] (Float4 u) { return fastTanh4 (u); });
    }
};

using Korg = KorgStage<Float4, Int4>;
using Svf = BasicSvf<Float4>;

} // namespace Ovra::lanes

#endif
