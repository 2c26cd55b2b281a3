// Ovra — patch and bank files: one "Preset" element per patch, "Presets" around a bank.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Banks.h"

#include "FileAccess.h"
#include "OutsideXml.h"

#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

namespace Ovra
{

namespace
{
    // The messages loadPresetData and loadPresetFile leave in their error argument, one for each
    // way a load can fail.
    const char* const notOursText = "This is not an Ovra preset or bank (.vstpreset, .xmlpreset or .xmlbank).";
    const char* const damagedText = "The preset file is damaged.";
    const char* const otherPluginText = "This preset is for a different plugin: none of its parameters are Ovra's.";
    const char* const unreadableText = "Could not read the file.";

    // True when the text, after any leading whitespace and signs, starts with a letter: "-inf"
    // gives true, while "1e999" and "" give false.
    bool spelledOut (const juce::String& text)
    {
        // A view over the string's UTF-8 bytes, so the scan copies nothing.
        const std::string_view s (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto first = s.find_first_not_of (" \t\n\v\f\r+-");
        return first != std::string_view::npos && std::isalpha ((unsigned char) s[first]);
    }

    /** A "val" narrowed to a float, so a number beyond a float's range becomes an infinity that
        the row's limits then hold. "nan" and "inf" spelled out read as 0. */
    float valText (const juce::String& text)
    {
        const double v = readNumber (text);
        // NaN always reads as 0. An infinity reads as 0 only when it is spelled out, so an
        // overflowing "1e999" stays infinite and storedValue clamps it to the row's bound.
        return std::isnan (v) || (std::isinf (v) && spelledOut (text)) ? 0.0f : (float) v;
    }

    bool tagIs (const juce::XmlElement& e, const char* tag)
    {
        // The match ignores case, so "param" or "PRESETS" match as well.
        return e.getTagName().equalsIgnoreCase (tag);
    }

    std::unique_ptr<juce::XmlElement> toPresetXml (const Patch& patch)
    {
        // Each patch becomes one element whose Param children, each holding an id and a value,
        // follow row order.
        auto preset = std::make_unique<juce::XmlElement> ("Preset");
        preset->setAttribute ("pluginId", "4f767261");
        preset->setAttribute ("name", patch.name);
        preset->setAttribute ("category", "User");

        // There is one child per row, so a saved preset lists every parameter and knownParams
        // finds a known id on reload.
        for (int row = 0; row < numParams; ++row)
        {
            // Bend Range travels as a fraction of an octave.
            const float v = row == bendRange ? patch.values[(size_t) row] / 12.0f : patch.values[(size_t) row];
            auto* param = preset->createNewChildElement ("Param");
            param->setAttribute ("id", paramDefs[row].id);
            // Values are written with six decimal places: a bend range of 2 is written as
            // "0.166667", and the Semitones case of storedValue multiplies that by 12 to 2.000004,
            // which rounds back to 2.
            param->setAttribute ("val", juce::String ((double) v, 6));
        }

        return preset;
    }

    /** Rounds as the parameters do (halves to even), after limiting the value to what an int
        holds, so a huge number stays huge rather than wrapping round. */
    int roundLimited (float v)
    {
        // An infinity from valText becomes 1e9 before rounding, and the Voices or Semitones clamp
        // then cuts it down to 12.
        return juce::roundToInt (juce::jlimit (-1.0e9f, 1.0e9f, v));
    }

    float storedValue (int row, float v)
    {
        // Maps a value read from a file onto what the row can hold, according to the row's kind.
        const auto& def = paramDefs[row];

        switch (def.kind)
        {
            case PolyMono:
                // Any value at or above 0.5 is stored as 1, and anything else as 0.
                return v >= 0.5f ? 1.0f : 0.0f;

            case Voices:
            {
                const int r = roundLimited (v);
                // Gives whole counts from 1 to 12, with 0 and 1 both giving 1: 7.6 rounds to 8 and
                // -3 gives 1.
                return r < 2 ? 1.0f : (r >= 12 ? 12.0f : (float) r);
            }

            case Semitones:
            {
                // The file holds a fraction of an octave: 0.25 times 12 rounds to 3. Negatives
                // count as 0, and anything past an octave counts as 12.
                const int r = roundLimited (juce::jmax (v, 0.0f) * 12.0f);
                return r <= 0 ? 0.0f : (r >= 12 ? 12.0f : (float) r);
            }

            case Continuous:
            case List:
            default:
            {
                // A row's limits may be given in either order, so they are sorted before clamping;
                // an infinity lands on the nearer bound.
                const float lo = juce::jmin (def.from, def.to), hi = juce::jmax (def.from, def.to);
                return v < lo ? lo : (v > hi ? hi : v);
            }
        }
    }

    Patch fromPresetXml (const juce::XmlElement& preset)
    {
        // Rows the file leaves out keep the values of a default-constructed Patch.
        Patch patch;
        // Commas become spaces and outer whitespace is trimmed before keptName; a missing name
        // attribute gives "Untitled".
        patch.name = preset.hasAttribute ("name") ? keptName (preset.getStringAttribute ("name").replaceCharacter (',', ' ').trim())
                                                  : juce::String ("Untitled");

        for (auto* param : preset.getChildIterator())
        {
            if (! tagIs (*param, "Param"))
                continue;

            // An unknown id gives -1 and is skipped; when an id repeats, the last Param with that
            // id wins.
            const int row = indexOfId (param->getStringAttribute ("id"));
            const auto text = param->getStringAttribute ("val");

            // A val with no digit at all leaves the row as it was.
            if (row < 0 || ! text.containsAnyOf ("0123456789"))
                continue;

            patch.values[(size_t) row] = storedValue (row, valText (text));
        }

        return patch;
    }

    // Counts the Param children whose id is one of Ovra's; a count of zero marks another plugin's
    // preset.
    int knownParams (const juce::XmlElement& preset)
    {
        int known = 0;
        for (auto* param : preset.getChildIterator())
            if (tagIs (*param, "Param") && indexOfId (param->getStringAttribute ("id")) >= 0)
                ++known;
        return known;
    }

    bool writeXml (const juce::File& file, const juce::XmlElement& xml)
    {
        // The default format: declaration, CR LF, 60-column attribute wrap.
        juce::MemoryOutputStream text;
        xml.writeTo (text);
        // Returns whatever replaceFileContents reports for writing the whole text.
        return replaceFileContents (file, text.getData(), text.getDataSize());
    }

    /** The first "<Presets" ... "</Presets>" pair, else the first "<Preset" ... "</Preset>". */
    std::string_view findElement (std::string_view bytes)
    {
        // Bank tags are tried first because "<Preset" also matches the start of "<Presets", which
        // would cut a bank off at its first patch.
        for (const auto& [open, close] : { std::pair<std::string_view, std::string_view> { "<Presets", "</Presets>" },
                                           std::pair<std::string_view, std::string_view> { "<Preset", "</Preset>" } })
        {
            // The first occurrence of each tag is searched for separately. A closing tag found
            // before its opening one ends the search with an empty result, which reads as not
            // ours.
            const auto s = bytes.find (open), e = bytes.find (close);

            if (s == std::string_view::npos || e == std::string_view::npos)
                continue;

            if (e < s)
                return {};

            // The slice runs to the end of the closing tag. Bytes before the element, including
            // any XML declaration, and bytes after it are dropped.
            return bytes.substr (s, e - s + close.size());
        }

        return {};
    }
} // namespace

// The largest bank file fits the reader's limits with room to spare.
static_assert (maxXmlElements >= 2 * (maxBankPatches * (numParams + 1) + 1));

juce::String tooLargeBankText()
{
    return "This bank has more patches than Ovra can keep (" + juce::String (maxBankPatches) + ").";
}

bool savePresetXml (const juce::File& file, const Patch& patch)
{
    return writeXml (file, *toPresetXml (patch));
}

bool writeBankXml (const juce::File& file, const juce::Array<Patch>& patches)
{
    juce::XmlElement bank ("Presets");
    for (const auto& patch : patches)
        bank.addChildElement (toPresetXml (patch).release());

    return writeXml (file, bank);
}

bool loadPresetData (const void* data, size_t size, juce::Array<Patch>& result, juce::String& error)
{
    // Null data counts as zero bytes, so it gives the not-ours error.
    const auto slice = findElement ({ static_cast<const char*> (data), data != nullptr ? size : 0 });

    if (slice.empty())
    {
        error = notOursText;
        return false;
    }

    // Hand-edited files in an old code page still load.
    const auto root = readOutsideXml (slice.data(), slice.size(), XmlBytes::utf8OrWindows1252);

    // Bytes that do not parse as XML give the damaged-file error.
    if (root == nullptr)
    {
        error = damagedText;
        return false;
    }

    // The patch elements: the root's "Preset" children, or the root itself.
    std::vector<const juce::XmlElement*> presets;
    // In a bank only Preset children count; any other child element is ignored.
    if (tagIs (*root, "Presets"))
    {
        for (auto* preset : root->getChildIterator())
            if (tagIs (*preset, "Preset"))
                presets.push_back (preset);
    }
    else if (tagIs (*root, "Preset"))
    {
        // This pointer points into root, which lives until the function returns, so every patch is
        // read while it is valid.
        presets.push_back (root.get());
    }

    // Only the first patch is checked for known ids. A bank with no Preset children is refused
    // with the same message.
    if (presets.empty() || knownParams (*presets.front()) == 0)
    {
        error = otherPluginText;
        return false;
    }

    // The size check comes after the plugin check, so another plugin's oversized bank still
    // reports as another plugin's.
    if (presets.size() > (size_t) maxBankPatches)
    {
        error = tooLargeBankText();
        return false;
    }

    juce::Array<Patch> patches;
    patches.ensureStorageAllocated ((int) presets.size());
    for (const auto* preset : presets)
        patches.add (fromPresetXml (*preset));

    // result is replaced only on success; every failing path leaves it untouched and sets error
    // instead.
    result = std::move (patches);
    return true;
}

bool loadPresetFile (const juce::File& file, juce::Array<Patch>& result, juce::String& error)
{
    juce::MemoryBlock bytes;

    // Reads at most maxPresetFileBytes, and any failure to read gives the single unreadable
    // message.
    if (! readRegularFile (file, maxPresetFileBytes, bytes))
    {
        error = unreadableText;
        return false;
    }

    return loadPresetData (bytes.getData(), bytes.getSize(), result, error);
}

} // namespace Ovra
