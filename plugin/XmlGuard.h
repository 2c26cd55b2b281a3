// Ovra — the one door through which outside XML reaches JUCE's parser.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Ovra
{

/** Deeper than any state or patch file of ours nests (a bank file is three levels deep). */
constexpr int maxXmlDepth = 16;

/** True when the text is free of what JUCE's parser cannot survive: a processing instruction
    after the XML declaration (it never returns) and nesting beyond maxXmlDepth (its recursion
    runs out of stack). Says nothing about whether the text is otherwise well formed. */
bool xmlTextIsSafe (const juce::String& text);

/** juce::parseXML behind the guard: null for unsafe or unparsable text. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** Reads JUCE's binary XML as juce::AudioProcessor::getXmlFromBinary does (magic, length,
    UTF-8 text), with the text passed through the guard before it is parsed. */
std::unique_ptr<juce::XmlElement> xmlFromBinarySafely (const void* data, int sizeInBytes);

} // namespace Ovra
