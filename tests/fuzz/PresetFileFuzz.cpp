// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the patch-file reader, as a file of any kind would reach it. Whatever
// the bytes, it must return, and a success must give patches with finite values in range.
#include "Banks.h"
#include "FuzzHarness.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    OvraFuzz::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::Array<Ovra::Patch> patches;
    juce::String error;

    if (! Ovra::loadPresetData (data, size, patches, error))
    {
        if (error.isEmpty() || ! patches.isEmpty())
            std::abort();
        return 0;
    }

    if (patches.isEmpty())
        std::abort();

    for (const auto& patch : patches)
    {
        for (int row = 0; row < Ovra::numParams; ++row)
        {
            const auto& def = Ovra::paramDefs[row];
            const float v = patch.values[(size_t) row];
            if (! std::isfinite (v) || v < juce::jmin (def.from, def.to) || v > juce::jmax (def.from, def.to))
                std::abort();
        }
    }

    return 0;
}
