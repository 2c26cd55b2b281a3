// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares.
#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace OvraFuzz
{
/** Starts JUCE once for the whole run and never stops it: libFuzzer leaves through exit(), and
    JUCE's own shutdown statics may be gone by then. */
inline void startJuce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

/** A finding: libFuzzer keeps the input that broke the condition. */
inline void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace OvraFuzz
