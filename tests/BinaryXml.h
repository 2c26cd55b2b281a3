// SPDX-License-Identifier: GPL-3.0-or-later
// States built byte by byte, as a damaged or hostile host might hand them over.
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

namespace OvraTest
{
/** JUCE's binary XML framing ("VC2!", the length, the bytes, a zero) around any bytes, which need
    be neither XML nor UTF-8. */
inline juce::MemoryBlock binaryXmlAround (const char* bytes, size_t n)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) n);
    out.write (bytes, n);
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock binaryXmlAround (const char* bytes)
{
    return binaryXmlAround (bytes, std::strlen (bytes));
}

inline juce::MemoryBlock binaryXmlAround (const juce::String& text)
{
    return binaryXmlAround (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
/** The framing around `head`, `count` copies of `unit` and `tail`: the shape of a state that runs
    to millions of elements or rows, made far quicker as bytes than through an element tree. */
inline juce::MemoryBlock binaryXmlRepeating (const std::string& head, const std::string& unit, int count, const std::string& tail)
{
    std::string text;
    text.reserve (head.size() + unit.size() * (size_t) count + tail.size());
    text += head;
    for (int k = 0; k < count; ++k)
        text += unit;
    text += tail;
    return binaryXmlAround (text.data(), text.size());
}
} // namespace OvraTest
