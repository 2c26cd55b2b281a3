// Ovra — the host-visible parameters built from the parameter table.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamLayout.h"

namespace Ovra
{

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDefs[row];
        const bool whole = def.kind == Semitones || def.kind == Voices || def.kind == PolyMono;

        juce::NormalisableRange<float> range (juce::jmin (def.from, def.to), juce::jmax (def.from, def.to),
                                              whole ? 1.0f : 0.0f);

        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([row] (float v, int len) { return valueToText (row, v, len); })
                              .withValueFromStringFunction ([row] (const juce::String& t) { return textToValue (row, t); });

        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { def.id, 1 }, def.name, range,
                                                                 def.defaultValue, attributes));
    }

    return layout;
}

} // namespace Ovra
