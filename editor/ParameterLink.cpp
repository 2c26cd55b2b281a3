// Ovra — the binding of a control to its parameter.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterLink.h"

#include <limits>

// The link is made on the message thread; that is the thread whose changes it reports at once.
ParameterLink::ParameterLink (juce::RangedAudioParameter& p, std::function<void()> changed)
    : parameter (p),
      onChange (std::move (changed)),
      messageThread (juce::Thread::getCurrentThreadId()),
      reportedValue (std::numeric_limits<float>::quiet_NaN())
{
    parameter.addListener (this);
}

ParameterLink::~ParameterLink()
{
    parameter.removeListener (this);
}

void ParameterLink::beginGesture()
{
    parameter.beginChangeGesture();
}

void ParameterLink::endGesture()
{
    parameter.endChangeGesture();
}

void ParameterLink::setValueAsPartOfGesture (float plainValue)
{
    const float normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void ParameterLink::setValueAsCompleteGesture (float plainValue)
{
    const float normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.getValue() == normalised)
        return;

    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

void ParameterLink::follow()
{
    if (parameter.getValue() != reportedValue)
        sendUpdate();
}

void ParameterLink::sendUpdate()
{
    reportedValue = parameter.getValue();
    onChange();
}

// On any other thread this does nothing at all: the audio thread may call it inside its block.
void ParameterLink::parameterValueChanged (int, float)
{
    if (juce::Thread::getCurrentThreadId() == messageThread)
        sendUpdate();
}
