// Ovra — the one door through which outside XML reaches JUCE's parser.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlGuard.h"

#include <cctype>
#include <cstring>

namespace Ovra
{

namespace
{
    // A strict reading of the bytes: everything it looks for is ASCII, it never steps past the
    // terminating zero, and whatever it cannot read plainly as elements, attributes and text is
    // refused, since JUCE's parser reads such places its own way (it skips a processing
    // instruction inside a tag as white space, for one) and the guard must see the nesting the
    // parser will build.
    struct Scanner
    {
        const char* p;
        int depth = 0;

        static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
        static bool isNameStart (char c) { return std::isalpha ((unsigned char) c) || c == '_' || c == ':'; }
        static bool isNameChar (char c) { return std::isalnum ((unsigned char) c) || c == '_' || c == ':' || c == '-' || c == '.'; }

        void skipSpace()
        {
            while (isSpace (*p))
                ++p;
        }

        bool name()
        {
            if (! isNameStart (*p))
                return false;
            while (isNameChar (*p))
                ++p;
            return true;
        }

        bool skipPast (const char* end)
        {
            const auto* found = std::strstr (p, end);
            if (found == nullptr)
                return false;
            p = found + std::strlen (end);
            return true;
        }

        /** name = "value" (or 'value'), with no '<' inside the value. */
        bool attribute()
        {
            if (! name())
                return false;
            skipSpace();
            if (*p++ != '=')
                return false;
            skipSpace();
            const char quote = *p++;
            if (quote != '"' && quote != '\'')
                return false;
            while (*p != quote)
                if (*p == 0 || *p++ == '<')
                    return false;
            ++p;
            return true;
        }

        /** After '<': a start tag, an end tag, a comment or a CDATA section. */
        bool markup()
        {
            if (*p == '/')
            {
                ++p;
                if (! name())
                    return false;
                skipSpace();
                depth = juce::jmax (0, depth - 1);
                return *p++ == '>';
            }

            if (std::strncmp (p, "!--", 3) == 0)
                return skipPast ("-->");

            if (std::strncmp (p, "![CDATA[", 8) == 0)
                return skipPast ("]]>");

            if (! name())
                return false;

            for (;;)
            {
                const bool spaced = isSpace (*p);
                skipSpace();

                if (*p == '/' && p[1] == '>')
                {
                    p += 2;
                    return true;
                }

                if (*p == '>')
                {
                    ++p;
                    return ++depth <= maxXmlDepth;
                }

                if (! spaced || ! attribute())
                    return false;
            }
        }
    };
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

    Scanner scan { start };
    scan.skipSpace();

    // Only the declaration may be a processing instruction, and only at the very start.
    if (std::strncmp (scan.p, "<?xml", 5) == 0 && ! scan.skipPast ("?>"))
        return false;

    if (std::strstr (scan.p, "<?") != nullptr)
        return false;

    while (*scan.p != 0)
    {
        const auto* lt = std::strchr (scan.p, '<');
        if (lt == nullptr)
            return true;

        scan.p = lt + 1;
        if (! scan.markup())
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
