// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlTable.h"
#include "PluginEditor.h"

#include <cstdlib>
#include <memory>

namespace OvraTest
{
/** The row of the control table that drives a parameter, or -1. */
inline int rowOfControl (int paramIndex)
{
    for (int i = 0; i < Ovra::numControls; ++i)
        if (Ovra::controlDefs[i].paramIndex == paramIndex)
            return i;
    return -1;
}

/** A parameter's control as the panel makes it, on its own. */
inline std::unique_ptr<ArtControl> controlFor (OvraProcessor& p, int paramIndex)
{
    const auto& def = Ovra::controlDefs[rowOfControl (paramIndex)];
    return std::make_unique<ArtControl> (p, def.kind, def.paramIndex, juce::Point<int> { def.x, def.y });
}

/** Counts the host gestures a processor reports while it listens. */
struct GestureEar final : juce::AudioProcessorListener
{
    explicit GestureEar (OvraProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureEar() override { processor.removeListener (this); }

    OvraProcessor& processor;
    int begins = 0, ends = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

/** A private home for the test, so the documents folder is a fresh temporary one. */
struct TemporaryHome
{
    juce::TemporaryFile folder;
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});

    TemporaryHome()
    {
        folder.getFile().createDirectory();
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

    juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }
};
} // namespace OvraTest
