// Ovra — patches, banks and the factory banks.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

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

/** A named list of patches; a patch's index is its program number. */
struct Bank
{
    juce::String name;
    juce::Array<Patch> patches;
};

/** The four factory banks ("Default", "Tessmar", "Hx", "More patches"), built on the first call
    from the compiled-in bank and trim texts and never changed afterwards. */
const std::vector<Bank>& factoryBanks();

/** A bank from a bank text (one patch per line: name, then the 92 values, comma separated) and
    a trim text (one trim per line, paired with the patches by non-blank line). */
Bank bankFromTexts (const juce::String& name, const juce::String& bankText, const juce::String& trimText);

} // namespace Ovra
