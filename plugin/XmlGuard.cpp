// Ovra — the one door through which outside XML reaches JUCE's parser.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlGuard.h"

#include <cstring>

namespace Ovra
{

namespace
{
    // The scan works on the UTF-8 bytes: everything it looks for is ASCII, and it never steps
    // past the terminating zero whatever the bytes in between.

    /** Moves past the next occurrence of the text; false when it never comes. */
    bool skipPast (const char*& p, const char* end)
    {
        const auto* found = std::strstr (p, end);
        if (found == nullptr)
            return false;

        p = found + std::strlen (end);
        return true;
    }

    /** Moves past the '>' that ends a tag, stepping over quoted attribute values. Sets
        selfClosing when the tag ends in "/>". */
    bool skipTag (const char*& p, bool& selfClosing)
    {
        char quote = 0, previous = 0;

        for (; *p != 0; ++p)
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
    bool skipDoctype (const char*& p)
    {
        int brackets = 0;

        for (; *p != 0; ++p)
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

    bool startsWith (const char* p, const char* prefix)
    {
        return std::strncmp (p, prefix, std::strlen (prefix)) == 0;
    }
} // namespace

bool xmlTextIsSafe (const juce::String& text)
{
    const char* const start = text.toRawUTF8();
    const auto bytes = (juce::int64) std::strlen (start);
    juce::int64 references = 0;
    for (const char* c = start; *c != 0; ++c)
        references += *c == '&' ? 1 : 0;

    if (references * bytes > maxXmlParseWork)
        return false;

    // Only the declaration may be a processing instruction, and only at the very start.
    const char* p = start;
    while (*p != 0 && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    if (startsWith (p, "<?xml") && ! skipPast (p, "?>"))
        return false;

    int depth = 0;

    while (*p != 0)
    {
        const auto* lt = std::strchr (p, '<');
        if (lt == nullptr)
            return true;

        p = lt + 1;
        const auto c = *p;

        if (c == '?')
            return false;

        if (c == '!')
        {
            const bool skipped = startsWith (p, "!--")        ? skipPast (p, "-->")
                               : startsWith (p, "![CDATA[") ? skipPast (p, "]]>")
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

    // Bytes that are not UTF-8 are no text of ours, and JUCE's strings and parser would read
    // past the end of a broken sequence.
    const auto* text = static_cast<const char*> (data) + 8;
    const int textBytes = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (text, textBytes))
        return nullptr;

    return parseXmlSafely (juce::String::fromUTF8 (text, textBytes));
}

} // namespace Ovra
