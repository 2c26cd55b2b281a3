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
        { "<Ovra><!-- <a><a> --><![CDATA[<a><a>]]></Ovra>", true },            // comments and CDATA do not nest
        { "<Ovra><!-- <?x?> --></Ovra>", false },                             // no processing instruction anywhere
        { "<!DOCTYPE x><x/>", false },
        { "<x a='<'/>", false },
        { "<Param id=\"1\" val=\"0\"<?x a=\"1\"?> /><?\"?>b</Param>", false },  // JUCE skips it inside a tag
        { "<a <!-- \" -->>" + juce::String::repeatedString ("<a>", 40) + "\">", false },   // quotes in a comment in a tag
        { "<a b=\"1\"c=\"2\"/>", false },
        { "<a\n  b = 'x' c=\"&amp;&lt;\"\r\n>text &amp; more</a >", true },
        { "<Ovra><?x?>b</Ovra>", false },                                      // never returns from the parser
        { "<?xml version=\"1.0\"?><?x?><Ovra/>", false },
        { "<?x?><Ovra/>", false },
        { nested (Ovra::maxXmlDepth), true },
        { nested (Ovra::maxXmlDepth + 1), false },
        { nested (30000), false },                                             // runs the parser out of stack
        { juce::String::repeatedString ("<a/>", 30000), true },                // wide is fine
        { "<a v=\"" + juce::String::repeatedString ("x&#10;", 1 << 20) + "\"/>", false },  // decoding it takes hours
        { "<a v=\"" + juce::String::repeatedString ("x&#10;", 4096) + "\"/>", true },
        { "<a><b", false },                                                    // cut short
        { "", true },
    };

    for (const auto& [text, safe] : cases)
        EXPECT_EQ (Ovra::xmlTextIsSafe (text), safe) << text.substring (0, 80);

    EXPECT_EQ (Ovra::parseXmlSafely ("<Ovra><?x?>b</Ovra>"), nullptr);
    EXPECT_EQ (Ovra::parseXmlSafely (nested (30000)), nullptr);
    ASSERT_NE (Ovra::parseXmlSafely (nested (3)), nullptr);
}
