// Ovra — the saturation curve of the filters, the drive stage and the output clipper.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Simd.h"

#include <algorithm>
#include <cmath>

namespace Ovra
{

/** tanh within two float ulps of the exact value, without a library call. Odd to the bit; NaN in
    gives NaN out, +-inf gives +-1, and -0, denormals and every |x| below 2^-12 come back
    unchanged. */
OVRA_ALWAYS_INLINE float fastTanh (float x) noexcept
{
    // Below 2^-12 the float nearest tanh (x) is x itself: x^3 / 3 is under a third of an ulp.
    // Written as a negated test so that NaN leaves here too.
    if (! (std::abs (x) >= 0x1p-12f))
        return x;

    // x p (x^2) / q (x^2), fitted on |x| <= 9.1 to a relative error under 7e-8 and worked out in
    // double, so float rounding adds no more than half an ulp. From 9.1 on the nearest float is
    // +-1, which the fit gives there.
    const double c = static_cast<double> (std::min (std::max (x, -9.1f), 9.1f));
    const double t = c * c;
    const double p = 0.99999993485030314 + t * (0.12912933986024386 + t * (0.002914004553347246
                   + t * (9.2060560297397972e-06 + t * (-1.2598330358576099e-08 + t * 1.7796217445276849e-11))));
    const double q = 1.0 + t * (0.46246212924244656 + t * (0.023735477602835953 + t * 0.00022716792436287548));
    return static_cast<float> (c * p / q);
}

#if OVRA_VECTORS
/** fastTanh on four values: the same operations in the same order on each, so each result is
    fastTanh's. */
OVRA_ALWAYS_INLINE detail::Float4 fastTanh4 (detail::Float4 v) noexcept
{
    using namespace detail;
    const Float4 low = { -9.1f, -9.1f, -9.1f, -9.1f }, high = { 9.1f, 9.1f, 9.1f, 9.1f };

    // std::min (std::max (v, -9.1f), 9.1f), NaN passing through as there.
    Float4 clamped = select4 (v < low, low, v);
    clamped = select4 (high < clamped, high, clamped);

    const Double4 c = __builtin_convertvector (clamped, Double4);
    const Double4 t = c * c;
    const Double4 p = 0.99999993485030314 + t * (0.12912933986024386 + t * (0.002914004553347246
                    + t * (9.2060560297397972e-06 + t * (-1.2598330358576099e-08 + t * 1.7796217445276849e-11))));
    const Double4 q = 1.0 + t * (0.46246212924244656 + t * (0.023735477602835953 + t * 0.00022716792436287548));
    const Float4 fitted = __builtin_convertvector (c * p / q, Float4);

    // Below 2^-12, and for NaN, the input itself.
    return select4 (abs4 (v) >= 0x1p-12f, fitted, v);
}
#endif

/** fastTanh on every element of x, in place, four at a time where the compiler offers vectors. */
OVRA_ALWAYS_INLINE void fastTanhRun (float* x, int n) noexcept
{
    int i = 0;
#if OVRA_VECTORS
    for (; i + 4 <= n; i += 4)
        detail::store4 (x + i, fastTanh4 (detail::load4 (x + i)));
#endif
    for (; i < n; ++i)
        x[i] = fastTanh (x[i]);
}

} // namespace Ovra
