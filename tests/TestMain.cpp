// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
#if OVRA_DESKTOP_WINDOWS
    // Windows on a bare X server (no window manager) need JUCE's own X error handlers, which it
    // installs only for an application; a factory that makes none is enough for it to believe so.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
#endif

    // JUCE's message manager and leak detector live for the whole run.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
