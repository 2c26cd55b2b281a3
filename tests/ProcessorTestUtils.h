// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Measure.h"
#include "PluginProcessor.h"

#include <vector>

namespace OvraTest
{
/** Sets a parameter by row to a value in panel units, as a host or the editor would. */
inline void setParam (OvraProcessor& p, int row, float value)
{
    auto* param = p.getParameters()[row];
    param->setValueNotifyingHost (p.apvts.getParameterRange (Ovra::paramDefs[row].id).convertTo0to1 (value));
}

/** The state the processor gives its host. */
inline juce::MemoryBlock stateOf (OvraProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Restores a state as a host does. */
inline void restore (OvraProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Counts what the host hears: program-change notifications and parameter changes. */
struct HostEar final : juce::AudioProcessorListener
{
    int programChanges = 0, parameterChanges = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
};

/** Renders one block of n samples with the given events; returns left and right. */
inline juce::AudioBuffer<float> renderBlock (OvraProcessor& p, int n, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, n);
    p.processBlock (buffer, midi);
    return buffer;
}

inline std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

inline int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

} // namespace OvraTest
