// Ovra — the processor's patch and bank file commands.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"

namespace
{
/** A bank loaded from or saved to a file is named after it, kept as any name is. */
juce::String bankNameOf (const juce::File& file)
{
    return Ovra::keptName (file.getFileNameWithoutExtension());
}
} // namespace

bool OvraProcessor::loadPatchFile (const juce::File& file, juce::String& error)
{
    juce::Array<Ovra::Patch> loaded;
    if (! Ovra::loadPresetFile (file, loaded, error))
        return false;

    // Files keep no trims; a factory name brings its own back.
    for (auto& patch : loaded)
    {
        const auto known = trimsByName.find (patch.name);
        if (known != trimsByName.end())
            patch.trim = known->second;
    }

    factoryBank = -1;

    if (loaded.size() == 1)
    {
        patches.set (currentProgram.load(), loaded.getFirst());
        setCurrentProgram (currentProgram.load());
    }
    else
    {
        patches = loaded;
        bankName = bankNameOf (file);
        ++bankSerial;
        currentProgram = 0;
        setCurrentProgram (0);
    }

    announceProgramChange();
    return true;
}

bool OvraProcessor::savePatchFile (const juce::File& file)
{
    auto& current = patches.getReference (currentProgram.load());
    captureCurrentValues (current);
    factoryBank = -1;
    return Ovra::savePresetXml (file, current);
}

bool OvraProcessor::saveBankFile (const juce::File& file)
{
    captureCurrentValues (patches.getReference (currentProgram.load()));
    factoryBank = -1;

    const bool ok = Ovra::writeBankXml (file, patches);
    if (ok)
        bankName = bankNameOf (file);

    return ok;
}
