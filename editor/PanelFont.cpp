// Ovra — the typeface of the panel's texts.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelFont.h"

namespace Ovra
{

namespace
{
/** The panel's texts are set in Arial. JUCE finds a face by its family name alone, not through
    fontconfig's substitutes, so where Arial is missing the metric-compatible Liberation Sans
    stands in, and failing that the default sans-serif face: a label never vanishes. */
const juce::String& panelTypeface()
{
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        for (const char* candidate : { "Arial", "Liberation Sans" })
            if (installed.contains (candidate))
                return juce::String (candidate);

        return juce::Font::getDefaultSansSerifFontName();
    }();

    return name;
}
} // namespace

juce::Font boldPanelFont (float height)
{
    return juce::Font (panelTypeface(), height, juce::Font::bold);
}

} // namespace Ovra
