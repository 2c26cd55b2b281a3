// Ovra — the engine's platform switches and its four-lane vectors with their few operations.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Every path through vectors has a plain path beside it that gives the same bits: MSVC has no
// vector extensions, and a build with OVRA_PORTABLE set (the CMake option of that name) takes
// every plain path on any compiler, so the plain paths are built and tested too.
#pragma once

#include <cstdint>
#include <cstring>

// For the per-sample helpers of the voice's inner loops: a call would cost more than their
// common path and would send their state through memory.
// OVRA_INLINE_LAMBDA does the same for a lambda, written after its parameter list: a lambda
// called inside an instruction-set clone is compiled for the clone's set only when inlined.
#if defined (__GNUC__) || defined (__clang__)
 #define OVRA_ALWAYS_INLINE inline __attribute__ ((always_inline))
 #define OVRA_INLINE_LAMBDA __attribute__ ((always_inline))
#else
 #define OVRA_ALWAYS_INLINE inline
 #define OVRA_INLINE_LAMBDA
#endif

// GCC's and Clang's vector extensions: four floats to a register.
#if (defined (__GNUC__) || defined (__clang__)) && ! OVRA_PORTABLE
 #define OVRA_VECTORS 1
#else
 #define OVRA_VECTORS 0
#endif

// A loop of vector arithmetic compiled once more for each wider instruction set and chosen
// when the program loads; what it inlines comes along. No compiler contracts a multiply and an
// add here, so every version gives the same bits. GCC only: Clang 14 leaves cloned member
// functions unresolved for callers in other files, so its builds take the baseline.
#if OVRA_VECTORS && defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && defined (__ELF__)
 #define OVRA_TARGET_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define OVRA_TARGET_CLONES
#endif

namespace Ovra::detail
{

#if OVRA_VECTORS
typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef std::int64_t Int64x4 __attribute__ ((vector_size (32)));
typedef std::uint64_t UInt64x4 __attribute__ ((vector_size (32)));

OVRA_ALWAYS_INLINE Float4 splat4 (float x) noexcept { return Float4 { x, x, x, x }; }

OVRA_ALWAYS_INLINE Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

OVRA_ALWAYS_INLINE void store4 (float* p, Float4 v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

/** yes where mask is set, else no, bit for bit. */
OVRA_ALWAYS_INLINE Float4 select4 (Int4 mask, Float4 yes, Float4 no) noexcept
{
    return (Float4) (((Int4) yes & mask) | ((Int4) no & ~mask));
}

OVRA_ALWAYS_INLINE Float4 abs4 (Float4 x) noexcept
{
    return (Float4) ((Int4) x & 0x7fffffff);
}

/** True when every lane of a comparison's mask is set. */
OVRA_ALWAYS_INLINE bool all4 (Int4 mask) noexcept
{
 #if defined (__SSE__)
    return __builtin_ia32_movmskps ((Float4) mask) == 15;
 #else
    std::uint64_t bits[2];
    std::memcpy (bits, &mask, sizeof mask);
    return (bits[0] & bits[1]) == ~std::uint64_t {};
 #endif
}

/** True when any lane of a comparison's mask is set. */
OVRA_ALWAYS_INLINE bool any4 (Int4 mask) noexcept
{
    std::uint64_t bits[2];
    std::memcpy (bits, &mask, sizeof mask);
    return (bits[0] | bits[1]) != 0;
}

/** x where mask is set, else +0. */
OVRA_ALWAYS_INLINE Float4 where4 (Int4 mask, Float4 x) noexcept
{
    return (Float4) ((Int4) x & mask);
}

/** -x where mask is set, else x: a sign flip, as unary minus is. */
OVRA_ALWAYS_INLINE Float4 negateWhere4 (Int4 mask, Float4 x) noexcept
{
    return (Float4) ((Int4) x ^ (mask & INT32_MIN));
}
#else
/** Four floats worked lane by lane, for the few loops that keep their lanes on the plain path
    too: each lane does the one float operation a vector lane would. */
struct Float4
{
    float v[4];

    float& operator[] (int i) noexcept { return v[i]; }
    float operator[] (int i) const noexcept { return v[i]; }

 #define OVRA_LANEWISE(op) \
    friend Float4 operator op (Float4 a, Float4 b) noexcept { for (int i = 0; i < 4; ++i) a.v[i] = a.v[i] op b.v[i]; return a; }
    OVRA_LANEWISE (+)
    OVRA_LANEWISE (-)
    OVRA_LANEWISE (*)
 #undef OVRA_LANEWISE
};
#endif

} // namespace Ovra::detail
