// Ovra — the saturation curve of the filters, the drive stage and the output clipper.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

// For the per-sample helpers of the voice's inner loops: a call would cost more than their
// common path and would send their state through memory.
#if defined (__GNUC__) || defined (__clang__)
 #define OVRA_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
 #define OVRA_ALWAYS_INLINE inline
#endif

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

} // namespace Ovra
