// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlGuard.h"

#include <gtest/gtest.h>

namespace
{
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}
} // namespace

TEST (XmlGuard, RefusesTheParserTrapsAndPassesOurDocuments)
{
    const std::pair<juce::String, bool> cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Ovra program=\"1\"><PARAM id=\"1\" value=\"2\"/></Ovra>", true },
        { "<Presets><Preset name=\"a &gt; b\"><Param id=\"1\" val=\"0.5\"/></Preset></Presets>", true },
        { "<Ovra><!-- <?x?> <a><a> --><![CDATA[<?x?>]]></Ovra>", true },       // traps hidden in comments and CDATA
        { "<!DOCTYPE x [<!ENTITY e \"v\">]><x a='<?'/>", true },
        { "<Ovra><?x?>b</Ovra>", false },                                      // never returns from the parser
        { "<?xml version=\"1.0\"?><?x?><Ovra/>", false },
        { "<?x?><Ovra/>", false },
        { nested (Ovra::maxXmlDepth), true },
        { nested (Ovra::maxXmlDepth + 1), false },
        { nested (30000), false },                                             // runs the parser out of stack
        { juce::String::repeatedString ("<a/>", 30000), true },                // wide is fine
        { "<a v=\"" + juce::String::repeatedString ("x&#10;", 1 << 20) + "\"/>", false },  // decoding it takes hours
        { "<a v=\"" + juce::String::repeatedString ("x&#10;", 4096) + "\"/>", true },
        { "<a><b", true },                                                     // broken, but the parser copes
        { "", true },
    };

    for (const auto& [text, safe] : cases)
        EXPECT_EQ (Ovra::xmlTextIsSafe (text), safe) << text.substring (0, 80);

    EXPECT_EQ (Ovra::parseXmlSafely ("<Ovra><?x?>b</Ovra>"), nullptr);
    EXPECT_EQ (Ovra::parseXmlSafely (nested (30000)), nullptr);
    ASSERT_NE (Ovra::parseXmlSafely (nested (3)), nullptr);
}
