// Ovra — the binding of a control to its parameter.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Binds a control to its parameter without costing the audio thread anything. A change made on
    the message thread (the control's own gestures, a program change) is reported at once; one
    made on another thread, such as a host's automation on its audio thread, is left alone there
    and picked up by `follow`, which the panel calls every 100 ms. Setting a value tells the host,
    as one gesture or as part of a gesture the caller has begun. */
class ParameterLink final : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterLink (juce::RangedAudioParameter& parameter, std::function<void()> onChange);
    ~ParameterLink() override;

    void beginGesture();
    void endGesture();

    /** Set a plain value; nothing happens when it normalises to the current value. */
    void setValueAsPartOfGesture (float plainValue);
    void setValueAsCompleteGesture (float plainValue);

    /** Reports the value when it differs from the one last reported. */
    void follow();

    /** Reports the value now. */
    void sendUpdate();

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& parameter;
    std::function<void()> onChange;
    const juce::Thread::ThreadID messageThread;
    float reportedValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLink)
};
