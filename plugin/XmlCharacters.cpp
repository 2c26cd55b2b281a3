// Ovra — the characters an XML document can hold, and references to those it cannot.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlCharacters.h"

#include <algorithm>
#include <cstdint>

namespace Ovra
{

namespace
{
    constexpr auto npos = std::string_view::npos;

    bool startsWith (std::string_view s, size_t at, std::string_view prefix)
    {
        return s.substr (at, prefix.size()) == prefix;
    }

    int digitValue (char c, bool hex)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (hex && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    /** The length of the character reference at `at` ("&#" digits ";" or "&#x" hex digits ";")
        when it names a character XML cannot hold, else 0. */
    size_t unreadableReferenceAt (std::string_view s, size_t at)
    {
        if (! startsWith (s, at, "&#"))
            return 0;

        size_t i = at + 2;
        const bool hex = i < s.size() && s[i] == 'x';
        if (hex)
            ++i;

        const size_t digits = i;
        std::uint32_t value = 0;
        for (int digit; i < s.size() && (digit = digitValue (s[i], hex)) >= 0; ++i)
            value = std::min<std::uint32_t> (value * (hex ? 16u : 10u) + (std::uint32_t) digit, 0x110000);   // past Unicode stays past it

        if (i == digits || i >= s.size() || s[i] != ';')
            return 0;

        return isXmlChar ((juce::juce_wchar) value) ? 0 : i + 1 - at;
    }
} // namespace

std::optional<std::string> unreadableReferencesAsSpaces (std::string_view document)
{
    const auto& d = document;

    // Nearly every document holds no such reference anywhere: one quick pass tells.
    auto first = d.find ("&#");
    while (first != npos && unreadableReferenceAt (d, first) == 0)
        first = d.find ("&#", first + 2);

    if (first == npos)
        return std::nullopt;

    std::string out;
    size_t copied = 0;
    bool changed = false;

    const auto skipPast = [&d] (size_t from, std::string_view end)
    {
        const auto e = d.find (end, from);
        return e == npos ? npos : e + end.size();
    };

    // Markup is walked as XML lays it out; only the quoted values inside tags are looked into.
    for (size_t i = 0; (i = d.find ('<', i)) != npos;)
    {
        if (startsWith (d, i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsWith (d, i, "<![CDATA["))
            i = skipPast (i + 9, "]]>");
        else if (startsWith (d, i, "<?"))
            i = skipPast (i + 2, "?>");
        else if (startsWith (d, i, "<!"))
            break;
        else
        {
            // A start or end tag, up to its ">", which may also stand inside a value.
            for (i = d.find_first_of ("\"'>", i + 1); i != npos && d[i] != '>';)
            {
                const char stops[] = { d[i], '&', 0 };

                for (i = d.find_first_of (stops, i + 1); i != npos && d[i] == '&'; i = d.find_first_of (stops, i + 1))
                {
                    if (const auto n = unreadableReferenceAt (d, i))
                    {
                        out.append (d.substr (copied, i - copied)).push_back (' ');
                        copied = i + n;
                        changed = true;
                    }
                }

                if (i != npos)
                    i = d.find_first_of ("\"'>", i + 1);
            }
        }
    }

    if (! changed)
        return std::nullopt;

    out.append (d.substr (copied));
    return out;
}

} // namespace Ovra
