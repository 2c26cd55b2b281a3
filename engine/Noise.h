// Ovra — the noise generator of the block buffers.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>

namespace Ovra
{

/** juce::Random's generator and its nextFloat, bit for bit, in a form the block loop inlines:
    a 48-bit linear congruential step, the top 32 bits scaled to 0 .. 1. */
struct NoiseSource
{
    std::int64_t state = 0;

    explicit NoiseSource (std::int64_t start) noexcept : state (start) {}

    /** Starts the sequence again from start. */
    void restart (std::int64_t start) noexcept { state = start; }

    float nextFloat() noexcept
    {
        state = (std::int64_t) ((((std::uint64_t) state) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        const auto bits = static_cast<std::uint32_t> (static_cast<std::int32_t> (state >> 16));
        const float result = static_cast<float> (bits) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }
};

} // namespace Ovra
