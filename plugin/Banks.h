// Ovra — patches, banks and the factory banks.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace Ovra
{

/** A name, the 92 parameter values in table order and panel units, and an output trim. */
struct Patch
{
    juce::String name { "Init" };
    std::array<float, numParams> values = defaultValues();
    float trim = 1.0f;

    static std::array<float, numParams> defaultValues() noexcept
    {
        std::array<float, numParams> v {};
        for (int row = 0; row < numParams; ++row)
            v[(size_t) row] = paramDefs[row].defaultValue;
        return v;
    }
};

/** The longest patch or bank name, in characters: a rename keeps this many, and so does every
    name read from a file, a file's name or a host state (keptName). */
constexpr int maxPatchNameLength = 40;

/** The most patches a bank holds. The file reader refuses a larger bank and the state reader a
    larger "bankData", so every bank in use saves and restores whole, as a file (a full bank
    with the longest names stays well under maxPresetFileBytes) and as a host state. */
constexpr int maxBankPatches = 10000;

/** The longest row patchToBankRow writes: a name of maxPatchNameLength characters of up to four
    bytes each, a trim of at most "50.0000" and numParams values, none wider than "-10.00000"
    since every value lies in its row's range, each after its comma. */
constexpr size_t maxBankRowBytes = 4 * maxPatchNameLength + 1 + 7 + numParams * (1 + 9);

/** The longest "bankData" a state of ours holds: maxBankPatches rows and their line ends. A
    longer one is refused before it is split into rows. */
constexpr size_t maxBankDataBytes = maxBankPatches * (maxBankRowBytes + 1);

/** The trims of every factory bank Ovra has shipped lie within these. A host state's trim outside
    them, or not a number, came from no state of ours and reads as 1. */
constexpr float minFactoryTrim = 0.6547f, maxFactoryTrim = 38.2508f;

/** A name as it is kept: line breaks and characters that XML cannot hold as spaces, then its
    first maxPatchNameLength characters. Every name a patch or a bank takes from outside (a
    rename, a file, a file's name, a host state) passes here, so none can make a file or a state
    unreadable or split a bank row. */
juce::String keptName (const juce::String& name);

/** A named list of patches; a patch's index is its program number. */
struct Bank
{
    juce::String name;
    juce::Array<Patch> patches;
};

/** The four factory banks ("Default", "Tessmar", "Hx", "More patches"), built on the first call
    from the compiled-in bank and trim texts and never changed afterwards. */
const std::vector<Bank>& factoryBanks();

/** A bank from a bank text (one patch per line: name, then the 92 values, comma separated) and
    a trim text (one trim per line, paired with the patches by non-blank line). */
Bank bankFromTexts (const juce::String& name, const juce::String& bankText, const juce::String& trimText);

/** One patch as one line: name (commas and line breaks as spaces), trim to 4 decimals, then the
    92 values to 5 decimals, comma separated. */
juce::String patchToBankRow (const Patch& patch);

/** Reads a patchToBankRow line into a fresh patch, clamping the trim to 0.05..50 and each value
    into its row's range; a field that holds no finite number reads as 0 first, and the name
    keeps its first maxPatchNameLength characters. False, with the patch untouched, when the row
    has fewer than two fields. */
bool patchFromBankRow (const juce::String& row, Patch& patch);

/** A number field from outside text: no number, or one a float cannot hold, reads as 0. */
float readFloatField (const juce::String& field);

//==============================================================================
// Patch files (".xmlpreset", one "Preset") and bank files (".xmlbank", "Presets").

/** Writes one patch as a "Preset" file; false when the file could not be written. An existing
    file is replaced only once the new one is complete. */
bool savePresetXml (const juce::File& file, const Patch& patch);

/** Writes a bank as a "Presets" file of "Preset" elements; false when it could not be written. */
bool writeBankXml (const juce::File& file, const juce::Array<Patch>& patches);

/** Reads the patches of the "Presets" or "Preset" element found anywhere in the bytes, so a
    host's preset file that embeds one loads too. On failure the result is untouched and the
    error holds one of the reader's texts; a bank of more than maxBankPatches is refused with
    tooLargeBankText(). */
bool loadPresetData (const void* data, size_t size, juce::Array<Patch>& result, juce::String& error);

/** loadPresetData on a whole file; a file that cannot be read, or is far larger than any bank,
    gives "Could not read the file.". */
bool loadPresetFile (const juce::File& file, juce::Array<Patch>& result, juce::String& error);

/** The error text for a bank file of more than maxBankPatches patches. */
juce::String tooLargeBankText();

/** Files larger than this are refused unread: a full bank is a few megabytes. */
constexpr juce::int64 maxPresetFileBytes = (juce::int64) 64 * 1024 * 1024;

} // namespace Ovra
