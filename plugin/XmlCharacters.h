// Ovra — the characters an XML document can hold, and references to those it cannot.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

namespace Ovra
{

/** True for a character that XML 1.0 lets a document hold: tab, line feed, carriage return and
    U+0020 to U+10FFFF, less the surrogates, U+FFFE and U+FFFF. JUCE's writer writes any other as
    a character reference that no XML reader takes, so the whole document would be refused. */
constexpr bool isXmlChar (juce::juce_wchar c) noexcept
{
    const auto u = (juce::uint32) c;
    return u == 0x9 || u == 0xa || u == 0xd
        || (u >= 0x20 && u <= 0xd7ff) || (u >= 0xe000 && u <= 0xfffd) || (u >= 0x10000 && u <= 0x10ffff);
}

/** The document with a space in place of every character reference, inside an attribute value,
    to a character that XML cannot hold ("&#1;", "&#65534;"): what JUCE's writer made of such a
    character in a name before names were cleaned. Nothing when there is none. Comments, CDATA
    sections, processing instructions and text are left as they are, and so is everything from a
    DOCTYPE on, since the reader refuses one. */
std::optional<std::string> unreadableReferencesAsSpaces (std::string_view document);

} // namespace Ovra
