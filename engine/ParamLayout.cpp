// Ovra — the host-visible parameters built from the parameter table.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamLayout.h"

#include <cmath>

namespace Ovra
{

namespace
{
/** A row's float parameter. JUCE's range lets a value that is not a number through from a host;
    the parameter then holds its row's default, so that the parameter tree, the host state, a
    captured patch and the text a host shows all agree with what plays. */
class RowParameter final : public juce::AudioParameterFloat
{
public:
    RowParameter (int tableRow, juce::NormalisableRange<float> rowRange, const juce::AudioParameterFloatAttributes& attributes)
        : juce::AudioParameterFloat (juce::ParameterID { paramDefs[tableRow].id, 1 }, paramDefs[tableRow].name, rowRange,
                                     paramDefs[tableRow].defaultValue, attributes),
          row (tableRow)
    {
    }

private:
    const int row;

    void valueChanged (float newValue) override
    {
        if (! std::isfinite (newValue))
            static_cast<juce::AudioProcessorParameter&> (*this).setValue (convertTo0to1 (paramDefs[row].defaultValue));
    }

    juce::String getText (float normalised, int maximumLength) const override
    {
        return valueToText (row, std::isfinite (normalised) ? convertFrom0to1 (normalised) : paramDefs[row].defaultValue, maximumLength);
    }
};
} // namespace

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

        layout.add (std::make_unique<RowParameter> (row, range, attributes));
    }

    return layout;
}

} // namespace Ovra
