// Ovra — the one door through which outside XML reaches JUCE's parser.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Ovra
{

/** Deeper than any state or patch file of ours nests (a bank file is three levels deep). */
constexpr int maxXmlDepth = 16;

/** JUCE's parser copies a growing text once per character reference it decodes, so its work
    grows with references × length. Our largest state (a full bank of 4096 rows, one escaped line
    feed each) stays well inside this; a text made to need more would keep a host busy for hours. */
constexpr juce::int64 maxXmlParseWork = (juce::int64) 1 << 34;

/** True when the text reads plainly as an XML declaration, then elements with quoted
    attributes, text, comments and CDATA, nested at most maxXmlDepth deep, with at most
    maxXmlParseWork of reference decoding. Everything else is refused, because JUCE's parser
    never returns from a processing instruction inside an element, runs out of stack on deep
    nesting, and reads malformed tags in ways a guard cannot follow. */
bool xmlTextIsSafe (const juce::String& text);

/** juce::parseXML behind the guard: null for unsafe or unparsable text. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** Reads JUCE's binary XML as juce::AudioProcessor::getXmlFromBinary does (magic, length,
    UTF-8 text), with the text passed through the guard before it is parsed. */
std::unique_ptr<juce::XmlElement> xmlFromBinarySafely (const void* data, int sizeInBytes);

} // namespace Ovra
