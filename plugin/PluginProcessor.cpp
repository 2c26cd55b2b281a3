// Ovra — the processor that every deliverable's wrapper creates, and its programs.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"

#include "ParamLayout.h"

namespace
{
/** Indices are compared unsigned, so a negative one is out of range as well. */
bool inRange (int index, int count)
{
    return (unsigned) index < (unsigned) count;
}
} // namespace

OvraProcessor::OvraProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("Ovra"), Ovra::createLayout())
{
    for (int row = 0; row < Ovra::numParams; ++row)
        rawParams[(size_t) row] = apvts.getRawParameterValue (Ovra::paramDefs[row].id);

    // Build the name table here so its first use never falls on the audio thread.
    juce::ignoreUnused (Ovra::ids());

    // Program start-up: the first occurrence of a name gives its trim.
    for (const auto& bank : Ovra::factoryBanks())
        for (const auto& patch : bank.patches)
            trimsByName.emplace (patch.name, patch.trim);

    // The current bank is never empty, even if the first factory bank were.
    patches.add (Ovra::Patch());
    bankName = "Bank";
    factoryBank = -1;
    loadFactoryBank (0);
}

//==============================================================================
int OvraProcessor::getNumPrograms()
{
    return hostPrograms;
}

int OvraProcessor::getCurrentProgram()
{
    return juce::jmin (currentProgram.load(), hostPrograms - 1);
}

void OvraProcessor::setCurrentProgram (int index)
{
    if (! inRange (index, patches.size()))
    {
        // A host's pick of an empty slot changes nothing, but its program parameter now names
        // that slot: once the pick has run its course, tell the host which program still plays.
        if (inRange (index, hostPrograms))
        {
            hostProgramStale = true;
            triggerAsyncUpdate();
        }
        return;
    }

    currentProgram = index;
    applyPatch (patches.getReference (index));
}

const juce::String OvraProcessor::getProgramName (int index)
{
    if (inRange (index, patches.size()))
        return patches.getReference (index).name;

    return inRange (index, hostPrograms) ? "Empty " + juce::String (index + 1) : juce::String();
}

void OvraProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (! inRange (index, patches.size()))
        return;

    const auto trimmed = newName.trim();
    if (trimmed.isEmpty())
        return;

    // Commas would split the name when the bank travels as rows.
    patches.getReference (index).name = Ovra::keptName (trimmed.replaceCharacter (',', ' '));
    factoryBank = -1;
    announceProgramChange();
}

//==============================================================================
void OvraProcessor::loadFactoryBank (int index)
{
    const auto& banks = Ovra::factoryBanks();

    if (! inRange (index, (int) banks.size()) || banks[(size_t) index].patches.isEmpty())
        return;

    patches = banks[(size_t) index].patches;
    bankName = banks[(size_t) index].name;
    ++bankSerial;
    factoryBank = index;
    setCurrentProgram (0);
    announceProgramChange();
}

void OvraProcessor::applyPatch (const Ovra::Patch& patch)
{
    patchTrim = patch.trim;

    for (int row = 0; row < Ovra::numParams; ++row)
        if (auto* parameter = apvts.getParameter (Ovra::paramDefs[row].id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (patch.values[(size_t) row]));

    voiceResetRequest = true;

    // Off the message thread JUCE's VST3 wrapper only queues the changes for the next process
    // call, so a host that is not processing keeps the old patch's values; tell it again from
    // the message thread, where the wrapper passes every value on to the host at once.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        hostValuesTold.reset();
        hostValuesStale = true;
        triggerAsyncUpdate();

        // A host tends to read the values back as soon as the change returns: give the message
        // thread a moment to pass them on, but never wait for long, as it may be waiting on us.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            hostValuesTold.wait (hostEchoWaitMs);
    }
}

void OvraProcessor::handleAsyncUpdate()
{
    if (hostValuesStale.exchange (false))
    {
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
        hostValuesTold.signal();
    }

    if (hostProgramStale.exchange (false))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void OvraProcessor::initPatch()
{
    auto& current = patches.getReference (currentProgram.load());
    current = Ovra::Patch();
    factoryBank = -1;
    applyPatch (current);
    announceProgramChange();
}

void OvraProcessor::captureCurrentValues (Ovra::Patch& patch) const
{
    for (int row = 0; row < Ovra::numParams; ++row)
        patch.values[(size_t) row] = rawValue (row);
}

//==============================================================================
bool OvraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
   #if JUCE_LINUX || JUCE_BSD
    // A Linux host that lends the plug-in no run loop gets a message thread of JUCE's own, which
    // may run the parameter tree's flush timer while the tree is still being built on the host's
    // thread. Holding the message thread still meanwhile keeps the two apart, as JUCE's wrapper
    // does when it tears the plug-in down; on the message thread itself this takes nothing.
    const juce::MessageManagerLock messageThreadHeld;
   #endif
    return new OvraProcessor();
}
