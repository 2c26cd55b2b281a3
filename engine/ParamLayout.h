// Ovra — the host-visible parameters built from the parameter table.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Ovra
{

/** One float parameter per table row, in table order, with the row's text rules. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace Ovra
