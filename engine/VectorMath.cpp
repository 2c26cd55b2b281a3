// Ovra — exp2 and sin over runs of samples.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VectorMath.h"

namespace Ovra
{

#if OVRA_VECTOR_MATH
// Made when the program loads, so the audio thread never waits on a first use.
static const detail::Exp2Table exp2Table;
#endif

OVRA_TARGET_CLONES void exp2Run (float* out, const float* in, int n) noexcept
{
    int i = 0;
#if OVRA_VECTOR_MATH
    const auto& table = exp2Table;
    for (; i + 4 <= n; i += 4)
    {
        const detail::Float4 x = detail::load4 (in + i);
        if (! detail::all4 ((x > -150.0f) & (x < 128.0f)))
        {
            for (int j = i; j < i + 4; ++j)
                out[j] = std::exp2 (in[j]);
            continue;
        }

        detail::store4 (out + i, detail::exp2Lanes (x, table));
    }
#endif
    for (; i < n; ++i)
        out[i] = std::exp2 (in[i]);
}

OVRA_TARGET_CLONES void sinRun (float* out, const float* in, int n) noexcept
{
    int i = 0;
#if OVRA_VECTOR_MATH
    for (; i + 4 <= n; i += 4)
    {
        const detail::Float4 x = detail::load4 (in + i);
        if (! detail::all4 ((x >= 0.0f) & (x < 7.0f)))
        {
            for (int j = i; j < i + 4; ++j)
                out[j] = std::sin (in[j]);
            continue;
        }

        detail::store4 (out + i, detail::sinLanes (x));
    }
#endif
    for (; i < n; ++i)
        out[i] = std::sin (in[i]);
}

} // namespace Ovra
