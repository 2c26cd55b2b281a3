// Ovra — reading XML that comes from outside: patch and bank files, host state.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace Ovra
{

/** Far deeper than anything we write (a bank file nests three levels), and shallow enough for
    JUCE's recursive tree code (copies, deletion, ValueTree conversion) on any thread's stack. */
constexpr int maxXmlDepth = 64;

/** Distinct tag and attribute names in one document. We use fifteen; JUCE keeps every name in
    one global sorted pool and looks an element's attributes up one by one, so endless new names,
    or elements of endless attributes, would cost time that grows with the square of the size. */
constexpr int maxXmlNames = 64;

/** Elements in one document: twice those of the largest bank file. Each costs the tree far more
    memory than its text, and a file of nothing but empty elements would otherwise take seconds
    and a gigabyte. */
constexpr int maxXmlElements = 2'000'000;

/** How the bytes of a document are taken: UTF-8 only, or UTF-8 when they are valid UTF-8 and
    Windows-1252 otherwise (hand-edited patch files in an old code page). */
enum class XmlBytes { utf8, utf8OrWindows1252 };

/** Parses a whole document with expat, a streaming parser made for untrusted input, into the
    element tree the rest of the code reads. Null when the bytes are not one well-formed
    document, hold a DOCTYPE (so no entity is ever declared), nest deeper than maxXmlDepth,
    use more than maxXmlNames names or hold more than maxXmlElements elements. Text, comments and processing instructions are left out:
    our documents hold only elements and attributes. Time is linear in the size. */
std::unique_ptr<juce::XmlElement> readOutsideXml (const void* data, size_t size, XmlBytes bytes = XmlBytes::utf8);

/** JUCE's binary XML as juce::AudioProcessor::copyXmlToBinary writes it ("VC2!", the text's
    length, the UTF-8 text, a zero): at least 9 bytes, the magic, a length greater than 0 as a
    signed number, and the text cut to the bytes present and at its first zero byte, read with
    readOutsideXml. Null otherwise. */
std::unique_ptr<juce::XmlElement> readBinaryXml (const void* data, int sizeInBytes);

} // namespace Ovra
