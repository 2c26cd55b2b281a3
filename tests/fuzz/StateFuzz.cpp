// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the processor as a host state. Whatever the bytes, restoring must
// return, and nothing that is not a finite number may reach a parameter, a patch or the trim.
#include "FuzzHarness.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>

using OvraFuzz::require;

namespace
{
OvraProcessor& processor()
{
    // Never destroyed, like JUCE itself.
    OvraFuzz::startJuce();
    static auto* p = new OvraProcessor();
    return *p;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));

    require (std::isfinite (p.patchTrim.load()));
    require (p.bankSize() >= 1 && (unsigned) p.currentPatch() < (unsigned) p.bankSize()
             && p.getNumPrograms() == OvraProcessor::hostPrograms && p.getCurrentProgram() < OvraProcessor::hostPrograms);
    require (p.patches.size() <= Ovra::maxBankPatches);
    for (const auto& patch : p.patches)
        require (patch.name.length() <= Ovra::maxPatchNameLength);

    for (int row = 0; row < Ovra::numParams; ++row)
        require (std::isfinite (p.rawValue (row)));

    for (const auto& patch : p.patches)
    {
        require (std::isfinite (patch.trim));
        for (auto v : patch.values)
            require (std::isfinite (v));
    }

    // What was restored must save again.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    require (saved.getSize() > 8);
    return 0;
}
