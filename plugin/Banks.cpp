// Ovra — patches, banks and the factory banks.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Banks.h"

#include "OvraAssets.h"
#include "XmlCharacters.h"

#include <cmath>

namespace Ovra
{

namespace
{
    // The factory banks in display order. A stem names both compiled-in resources: "bank1_Default"
    // gives "bank1_Default_csv" and, from the text after its first underscore,
    // "trims_Default_txt".
    struct FactoryBankRow
    {
        const char* name;
        const char* stem;
    };

    const FactoryBankRow factoryBankRows[] = {
        { "Default", "bank1_Default" },
        { "Tessmar", "bank2_Tessmar" },
        { "Hx", "bank3_Hx" },
        { "More patches", "bank4_Patches" },
    };

    juce::String loadResourceText (const juce::String& resourceName)
    {
        int size = 0;
        const auto* data = OvraAssets::getNamedResource (resourceName.toRawUTF8(), size);
        // A missing resource gives an empty text, which makes a bank with no patches.
        return data != nullptr ? juce::String::createStringFromData (data, size) : juce::String();
    }

    /** Lines that hold something other than white space; LF, CR LF and a lone CR all end a line. */
    juce::StringArray nonBlankLines (const juce::String& text)
    {
        juce::StringArray kept;
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.containsNonWhitespaceChars())
                kept.add (line);
        return kept;
    }

    float clampFloat (float x, float lo, float hi)
    {
        // Returns x when neither comparison holds, which includes NaN, so callers pass values that
        // have been through readFloatField.
        return x < lo ? lo : (hi < x ? hi : x);
    }

    float clampTrim (float t)
    {
        return clampFloat (t, 0.05f, 50.0f);
    }
} // namespace

juce::String keptName (const juce::String& name)
{
    // Characters as JUCE's writer reads them, so that what is checked is what would be written.
    std::array<juce::juce_wchar, maxPatchNameLength + 1> kept {};   // ends in a zero
    auto source = name.getCharPointer();

    // Stops at the name's end or after maxPatchNameLength characters, so a 50-character name keeps
    // 40. The array's last element is never written and stays zero, which ends the UTF-32 string.
    for (size_t n = 0; n < (size_t) maxPatchNameLength; ++n)
    {
        const auto c = source.getAndAdvance();
        if (c == 0)
            break;

        // A bank row ends at a line break.
        kept[n] = c == '\r' || c == '\n' || ! isXmlChar (c) ? (juce::juce_wchar) ' ' : c;
    }

    return juce::String (juce::CharPointer_UTF32 (kept.data()));
}

float readFloatField (const juce::String& field)
{
    const auto v = (float) readFiniteNumber (field);
    // A number too large for a float is not finite after narrowing, so it reads as 0 here.
    return std::isfinite (v) ? v : 0.0f;
}

Bank bankFromTexts (const juce::String& name, const juce::String& bankText, const juce::String& trimText)
{
    Bank bank;
    bank.name = name;

    // Patches and trims are paired by their index among non-blank lines. A patch with no matching
    // trim line keeps a trim of 1.
    const auto lines = nonBlankLines (bankText);
    const auto trims = nonBlankLines (trimText);

    for (int k = 0; k < lines.size(); ++k)
    {
        juce::StringArray fields;
        // The empty quote set means a comma always splits, even inside quotes.
        fields.addTokens (lines[k], ",", "");

        Patch patch;
        patch.name = fields[0];

        // In factory texts the values start at field 1. A short row leaves the later parameters at
        // their defaults, and values are not clamped here.
        for (int row = 0; row < numParams && row + 1 < fields.size(); ++row)
            patch.values[(size_t) row] = readFloatField (fields[row + 1]);

        if (k < trims.size())
            patch.trim = clampTrim (readFloatField (trims[k]));

        bank.patches.add (patch);
    }

    return bank;
}

juce::String patchToBankRow (const Patch& patch)
{
    // Commas separate the fields and line breaks the rows, so neither may stay in a name.
    juce::String row = patch.name.replaceCharacters (",\r\n", "   ");
    // Bank rows put the trim in field 1 and the values from field 2 on, unlike the factory texts.
    row << "," << juce::String ((double) patch.trim, 4);

    for (const auto v : patch.values)
        row << "," << juce::String ((double) v, 5);

    return row;
}

bool patchFromBankRow (const juce::String& row, Patch& patch)
{
    juce::StringArray fields;
    fields.addTokens (row, ",", "");

    if (fields.size() < 2)
        return false;

    // The row is read into a local copy, so the caller's patch changes only on success.
    Patch read;
    read.name = keptName (fields[0]);
    read.trim = clampTrim (readFloatField (fields[1]));

    for (int j = 0; j < numParams && j + 2 < fields.size(); ++j)
    {
        const auto& def = paramDefs[j];
        // A row's from may lie above its to, so the bounds are ordered first.
        read.values[(size_t) j] = clampFloat (readFloatField (fields[j + 2]), juce::jmin (def.from, def.to), juce::jmax (def.from, def.to));
    }

    patch = read;
    return true;
}

const std::vector<Bank>& factoryBanks()
{
    // This static is built once, on the first call; C++ makes that initialisation thread-safe.
    static const std::vector<Bank> banks = []
    {
        std::vector<Bank> built;

        for (const auto& row : factoryBankRows)
        {
            const juce::String stem (row.stem);
            built.push_back (bankFromTexts (row.name,
                                            loadResourceText (stem + "_csv"),
                                            loadResourceText ("trims_" + stem.fromFirstOccurrenceOf ("_", false, false) + "_txt")));
        }

        return built;
    }();

    return banks;
}

} // namespace Ovra
