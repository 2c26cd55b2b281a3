// Ovra — exp2 and sin over runs of samples, four at a time, each result the C library's.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The GNU C library works exp2f and sinf out in double precision with a short table and
// polynomial, the same steps on every machine it runs on. Done in vector lanes with those steps,
// in that order, with its coefficients and without fused multiply-adds, they give its results
// bit for bit (the constants below are the GNU C library's, from its exp2f and sinf); the tests
// compare them over every float the engine can pass. Inputs outside the ranges that were
// compared, every input where another C library does the work, and every input of a portable
// build (see Simd.h) go to std::exp2 and std::sin.
#pragma once

#include "Simd.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if OVRA_VECTORS && defined (__GLIBC__)
 #define OVRA_VECTOR_MATH 1
#endif

namespace Ovra
{

#if OVRA_VECTOR_MATH
namespace detail
{
/** The bits of 2^(i/32) as a double, less i << 47: adding the bits k << 47 of any k with
    k mod 32 = i gives the bits of 2^(k/32). */
struct Exp2Table
{
    std::uint64_t bits[32];

    Exp2Table() noexcept
    {
        for (int i = 0; i < 32; ++i)
        {
            const double v = static_cast<double> (std::exp2 (static_cast<long double> (i) / 32.0L));
            std::uint64_t b;
            std::memcpy (&b, &v, sizeof b);
            bits[i] = b - (static_cast<std::uint64_t> (i) << 47);
        }
    }
};

/** exp2 of four values in -150 .. 128. */
OVRA_ALWAYS_INLINE Float4 exp2Lanes (Float4 x, const Exp2Table& table) noexcept
{
    constexpr double shift = 0x1.8p+52 / 32.0;
    constexpr double c0 = 0x1.c6af84b912394p-5, c1 = 0x1.ebfce50fac4f3p-3, c2 = 0x1.62e42ff0c52d6p-1;

    // x = k/32 + r with r in -1/64 .. 1/64 and k whole.
    const Double4 xd = __builtin_convertvector (x, Double4);
    Double4 kd = xd + shift;
    const UInt64x4 ki = (UInt64x4) kd;
    kd -= shift;
    const Double4 r = xd - kd;

    // 2^x = 2^(k/32) * 2^r, 2^r by a cubic.
    const UInt64x4 index = ki & 31;
    UInt64x4 t = { table.bits[index[0]], table.bits[index[1]], table.bits[index[2]], table.bits[index[3]] };
    t += ki << 47;
    const Double4 s = (Double4) t;
    const Double4 z = c0 * r + c1;
    const Double4 r2 = r * r;
    Double4 y = c2 * r + 1.0;
    y = z * r2 + y;
    y = y * s;
    return __builtin_convertvector (y, Float4);
}

/** sin of four values in 0 .. 7 (-0 included). */
OVRA_ALWAYS_INLINE Float4 sinLanes (Float4 y) noexcept
{
    constexpr double halfPiInverse = 0x1.45F306DC9C883p+23, halfPi = 0x1.921FB54442D18p0;
    constexpr double c0 = 1.0, c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5,
                     c3 = -0x1.6c087e89a359dp-10, c4 = 0x1.99343027bf8c3p-16;
    constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;

    const Double4 x = __builtin_convertvector (y, Double4);

    // Inputs from 0.75 up: a quarter turn n taken off, then the sine or the cosine polynomial
    // by n. Below 0.75 the plain sine polynomial further down serves.
    const Double4 scaled = x * halfPiInverse;
    const Int4 n = (__builtin_convertvector (scaled, Int4) + 0x800000) >> 24;
    const Double4 reduced = x - __builtin_convertvector (n, Double4) * halfPi;
    const Int64x4 n64 = __builtin_convertvector (n, Int64x4);
    const Int64x4 negate = ((n64 & 3) == 1) | ((n64 & 3) == 2);
    const Double4 r = (Double4) (((Int64x4) -reduced & negate) | ((Int64x4) reduced & ~negate));
    const Double4 r2 = reduced * reduced;

    const Double4 r3 = r * r2;
    const Double4 sinA = s2 + r2 * s3;
    const Double4 r7 = r3 * r2;
    const Double4 sinB = r + r3 * s1;
    const Double4 sine = sinB + r7 * sinA;

    const Double4 r4 = r2 * r2;
    const Double4 cosB = c3 + r2 * c4;
    const Double4 cosA = c0 + r2 * c1;
    const Double4 r6 = r4 * r2;
    const Double4 cosC = cosA + r4 * c2;
    const Double4 cosine = cosC + r6 * cosB;

    // The second half turn's cosine coefficients are the first's negated, so is its result.
    const Int64x4 secondHalf = (n64 & 2) != 0, odd = (n64 & 1) != 0;
    const Double4 farCosine = (Double4) (((Int64x4) -cosine & secondHalf) | ((Int64x4) cosine & ~secondHalf));
    const Double4 far = (Double4) (((Int64x4) farCosine & odd) | ((Int64x4) sine & ~odd));
    const Float4 farFloat = __builtin_convertvector (far, Float4);

    const Int4 low = y < 0.75f;
    if (! any4 (low))
        return farFloat;

    // Below 0.75: the sine polynomial as it stands (below 2^-12 the input itself is taken).
    const Double4 x2 = x * x;
    const Double4 x3 = x * x2;
    const Double4 nearA = s2 + x2 * s3;
    const Double4 x7 = x3 * x2;
    const Double4 nearB = x + x3 * s1;
    const Float4 near = __builtin_convertvector (nearB + x7 * nearA, Float4);
    const Float4 small = select4 (y < 0x1p-12f, y, near);
    return select4 (low, small, farFloat);
}
} // namespace detail
#endif

/** out[i] = std::exp2 (in[i]); out may be in. */
void exp2Run (float* out, const float* in, int n) noexcept;

/** out[i] = std::sin (in[i]); out may be in. */
void sinRun (float* out, const float* in, int n) noexcept;

} // namespace Ovra
