// Ovra — patches and banks.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <juce_core/juce_core.h>

#include <array>

namespace Ovra
{

/** A name, the 92 parameter values in table order and panel units, and an output trim. */
struct Patch
{
    juce::String name { "Init" };
    std::array<float, numParams> values = defaultValues();
    float trim = 1.0f;

    static std::array<float, numParams> defaultValues() noexcept
    {
        std::array<float, numParams> v {};
        for (int row = 0; row < numParams; ++row)
            v[(size_t) row] = paramDefs[row].defaultValue;
        return v;
    }
};

/** A named list of patches. */
struct Bank
{
    juce::String name;
    juce::Array<Patch> patches;
};

} // namespace Ovra
