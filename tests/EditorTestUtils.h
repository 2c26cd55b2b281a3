// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginEditor.h"

#include <functional>
#include <memory>

namespace juce
{
// JUCE's own step of its message loop; this build has no modal loops to run it for us.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace OvraTest
{
/** Runs the message loop until the condition holds or the time is up; false when it is. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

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
} // namespace OvraTest
