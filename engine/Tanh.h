// Ovra — the saturation curve of the filters and the drive stage.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace Ovra
{

/** tanh within a few float ulps of the exact value, at about a third of the cost of the
    library's float tanh, which goes through expm1. Odd, NaN in gives NaN out, +-inf gives +-1. */
inline float fastTanh (float x) noexcept
{
    const float a = std::abs (x);
    float t;

    if (a < 0.25f)
    {
        // Near zero (e - 1) / (e + 1) would cancel; the series converges fast there. Its next
        // term, 1382/155925 x^11, stays below a tenth of an ulp.
        const float a2 = a * a;
        t = a + a * a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f + a2 * (62.0f / 2835.0f))));
    }
    else if (a > 9.1f)
    {
        // The float nearest tanh is 1 from here on; stopping also keeps exp from overflowing.
        t = 1.0f;
    }
    else
    {
        const float e = std::exp (2.0f * a);
        t = (e - 1.0f) / (e + 1.0f);
    }

    return std::copysign (t, x);
}

} // namespace Ovra
