// Ovra — the host-visible parameters built from the parameter table.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Part of the engine's parameter table, so it lives beside Params.h; but it needs JUCE's
// audio-processors module, which the engine library (core and audio basics only) does not
// take in, so the plug-in's shared code target compiles it (targets/CMakeLists.txt).
#pragma once

#include "Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Ovra
{

/** One float parameter per table row, in table order, with the row's text rules. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace Ovra
