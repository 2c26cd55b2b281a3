// Ovra — the processor that every deliverable's wrapper creates.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"

#include "ParamLayout.h"

#include <cmath>

OvraProcessor::OvraProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("Ovra"), Ovra::createLayout())
{
    for (int row = 0; row < Ovra::numParams; ++row)
        rawParams[(size_t) row] = apvts.getRawParameterValue (Ovra::paramDefs[row].id);

    // Build the name table here so its first use never falls on the audio thread.
    juce::ignoreUnused (Ovra::ids());
}

juce::AudioProcessorEditor* OvraProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

int OvraProcessor::getNumPrograms()
{
    return juce::jmax (1, patches.size());
}

int OvraProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void OvraProcessor::setCurrentProgram (int)
{
}

const juce::String OvraProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, patches.size()) ? patches.getReference (index).name : juce::String();
}

void OvraProcessor::changeProgramName (int, const juce::String&)
{
}

void OvraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = apvts.copyState();

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void OvraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    // A stored value that is no finite number falls back to the parameter's default.
    for (auto child : tree)
        if (child.hasProperty ("value") && ! std::isfinite (child.getProperty ("value").toString().getDoubleValue()))
            child.removeProperty ("value", nullptr);

    apvts.replaceState (tree);
}

bool OvraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OvraProcessor();
}
