// Ovra — reading XML that comes from outside: patch and bank files, host state.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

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
    use more than maxXmlNames names or hold more than maxXmlElements elements. Text, comments and
    processing instructions are left out: our documents hold only elements and attributes. A
    reference in an attribute value to a character that XML cannot hold, which JUCE's writer
    made of one in a name, reads as a space. Time is linear in the size. */
std::unique_ptr<juce::XmlElement> readOutsideXml (const void* data, size_t size, XmlBytes bytes = XmlBytes::utf8);

/** An element as visitOutsideXml meets it, at its start tag; valid only during the call. */
struct OutsideElement
{
    int depth;                       // the root's is 0
    const juce::String& tag;
    const char* const* attributes;   // UTF-8 names and values in turn, ending in a null

    /** The value of the attribute with exactly this name, or null. */
    const char* find (const char* name) const noexcept;
};

/** Reads a UTF-8 document as readOutsideXml does, with its limits, but builds no tree: each
    element is handed to `visit` in document order, so a reader keeps only what it knows at a
    cost that does not grow with what it leaves. False where readOutsideXml gives null; elements
    already visited then count for nothing. */
bool visitOutsideXml (const void* data, size_t size, const std::function<void (const OutsideElement&)>& visit);

/** The text inside JUCE's binary XML as juce::AudioProcessor::copyXmlToBinary writes it ("VC2!",
    the text's length, the UTF-8 text, a zero): at least 9 bytes, the magic and a length greater
    than 0 as a signed number, the text cut to the bytes present and at its first zero byte.
    Nothing when the framing is not there. */
std::optional<std::string_view> binaryXmlText (const void* data, int sizeInBytes);

} // namespace Ovra
