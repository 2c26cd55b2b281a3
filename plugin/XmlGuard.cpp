// Ovra — the one door through which outside XML reaches JUCE's parser.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlGuard.h"

namespace Ovra
{

namespace
{
    using Cursor = juce::String::CharPointerType;

    /** Moves past the next occurrence of the text; false when it never comes. */
    bool skipPast (Cursor& p, const char* end)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (end));
        if (found < 0)
            return false;

        p += found + (int) std::strlen (end);
        return true;
    }

    /** Moves past the '>' that ends a tag, stepping over quoted attribute values. Sets
        selfClosing when the tag ends in "/>". */
    bool skipTag (Cursor& p, bool& selfClosing)
    {
        juce::juce_wchar quote = 0, previous = 0;

        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = previous == '/';
                ++p;
                return true;
            }

            previous = c;
        }

        return false;
    }

    /** A document type declaration, with its internal subset in brackets. */
    bool skipDoctype (Cursor& p)
    {
        int brackets = 0;

        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0)
            {
                ++p;
                return true;
            }
        }

        return false;
    }
} // namespace

bool xmlTextIsSafe (const juce::String& text)
{
    const auto bytes = (juce::int64) text.getNumBytesAsUTF8();
    juce::int64 references = 0;
    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
        references += *c == '&' ? 1 : 0;

    if (references * bytes > maxXmlParseWork)
        return false;

    auto p = text.getCharPointer();

    // Only the declaration may be a processing instruction, and only at the very start.
    p.incrementToEndOfWhitespace();
    if (p.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0 && ! skipPast (p, "?>"))
        return false;

    int depth = 0;

    while (! p.isEmpty())
    {
        const auto lt = p.indexOf ((juce::juce_wchar) '<');
        if (lt < 0)
            return true;

        p += lt + 1;
        const auto c = *p;

        if (c == '?')
            return false;

        if (c == '!')
        {
            const bool skipped = p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0         ? skipPast (p, "-->")
                               : p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0 ? skipPast (p, "]]>")
                                                                                              : skipDoctype (p);
            if (! skipped)
                return true;   // unterminated: the parser reports it as an error and returns
            continue;
        }

        bool selfClosing = false;
        if (! skipTag (p, selfClosing))
            return true;

        if (c == '/')
            depth = juce::jmax (0, depth - 1);
        else if (! selfClosing && ++depth > maxXmlDepth)
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    return xmlTextIsSafe (text) ? juce::parseXML (text) : nullptr;
}

std::unique_ptr<juce::XmlElement> xmlFromBinarySafely (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;   // "VC2!", as juce::AudioProcessor::copyXmlToBinary writes it

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;

    return parseXmlSafely (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length)));
}

} // namespace Ovra
