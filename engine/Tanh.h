// Ovra — the saturation curve of the filters, the drive stage and the output clipper.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// For the per-sample helpers of the voice's inner loops: a call would cost more than their
// common path and would send their state through memory.
#if defined (__GNUC__) || defined (__clang__)
 #define OVRA_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
 #define OVRA_ALWAYS_INLINE inline
#endif

namespace Ovra
{

/** tanh within one float ulp of the exact value, without a library call. Odd; NaN in gives NaN
    out, +-inf gives +-1, and -0, denormals and every |x| below 2^-12 come back unchanged. */
OVRA_ALWAYS_INLINE float fastTanh (float x) noexcept
{
    const float a = std::abs (x);

    // Below 2^-12 the float nearest tanh (x) is x itself: x^3 / 3 is under a third of an ulp.
    // Written as a negated test so that NaN leaves here too.
    if (! (a >= 0x1p-12f))
        return x;

    // tanh (a) = (e - 1) / (e + 1) with e = exp (2a), all in double: e - 1 then keeps enough
    // digits for the float result even for small a. The float nearest tanh is 1 from 9.1 on.
    const double y = static_cast<double> (std::min (a, 9.1f)) * 2.8853900817779268; // 2a / ln 2

    // e = 2^k * 2^r with k the integer nearest y, |r| <= 1/2; adding 1.5 * 2^52 rounds y to k.
    constexpr double shift = 0x1.8p52;
    const double kd = y + shift;
    const double r = y - (kd - shift);
    std::int64_t k;
    std::memcpy (&k, &kd, sizeof k);

    // 2^r = 1 + r q (r), q fitted on |r| <= 1/2 to a relative error near 1e-9, so e - 1 is as
    // accurate as q for small r.
    const double q = 0.6931471880262288 + r * (0.24022650760568126 + r * (0.05550357114219078
                   + r * (0.009618082557277852 + r * (0.0013390863364671234 + r * 0.0001545316294512069))));
    const double p = 1.0 + r * q;

    // Times 2^k through the exponent bits; k is at most 27, so nothing overflows.
    std::int64_t bits;
    std::memcpy (&bits, &p, sizeof bits);
    bits += static_cast<std::int64_t> (static_cast<std::uint64_t> (k) << 52);
    double e;
    std::memcpy (&e, &bits, sizeof e);

    return std::copysign (static_cast<float> ((e - 1.0) / (e + 1.0)), x);
}

} // namespace Ovra
