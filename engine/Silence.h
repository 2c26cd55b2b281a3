// Ovra — tests for exact silence, which lets the output chain pass it on without working it out.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>

namespace Ovra
{

/** The bits of all n samples or-ed together. */
inline std::uint32_t orOfBits (const float* x, int n) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, x + i, sizeof b);
        bits |= b;
    }
    return bits;
}

/** Whether every sample is +0 (the bits of a -0 say no). */
inline bool allPlusZero (const float* x, int n) noexcept { return orOfBits (x, n) == 0; }

/** Whether every sample is +0 or -0. */
inline bool allZero (const float* x, int n) noexcept { return (orOfBits (x, n) & 0x7fffffffu) == 0; }

} // namespace Ovra
