// SPDX-License-Identifier: GPL-3.0-or-later
// Large banks: whatever loads from a file survives a save and a restore whole, as a bank file and
// as a host state.
#include "BinaryXml.h"
#include "ProcessorTestUtils.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

using namespace Ovra;

namespace
{
/** A bank of n patches whose names are the given number of characters beyond ASCII, each value
    a little different, so that any lost or reordered patch shows. */
juce::Array<Patch> bankOf (int n, int nameLength)
{
    juce::Array<Patch> bank;
    for (int k = 0; k < n; ++k)
    {
        Patch patch;
        juce::String name;
        for (int c = 0; c < nameLength; ++c)
            name += juce::String::charToString ((juce::juce_wchar) (0x3042 + (k + c) % 80));   // hiragana
        patch.name = name;
        patch.values[volume] = (float) (k % 1000) / 100.0f;
        patch.values[polyphony] = (float) (1 + k % 12);
        patch.trim = 1.0f + (float) (k % 7) / 8.0f;
        bank.add (patch);
    }
    return bank;
}

void expectSameBank (const OvraProcessor& p, const juce::Array<Patch>& bank, bool withTrims)
{
    ASSERT_EQ (p.patches.size(), bank.size());
    for (int k = 0; k < bank.size(); ++k)
    {
        const auto& got = p.patches.getReference (k);
        ASSERT_EQ (got.name, bank.getReference (k).name) << k;
        ASSERT_NEAR (got.values[volume], bank.getReference (k).values[volume], 1.0e-5f) << k;
        ASSERT_EQ (got.values[polyphony], bank.getReference (k).values[polyphony]) << k;
        if (withTrims)
        {
            ASSERT_NEAR (got.trim, bank.getReference (k).trim, 1.0e-4f) << k;
        }
    }
}

using OvraTest::Scratch;

/** Saves the processor's bank to a file, loads it into a fresh processor, then carries that one
    through its host state into another, checking the bank at each stop. */
void roundTrip (const juce::Array<Patch>& bank)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("Big.xmlbank");

    OvraProcessor source;
    source.patches = bank;
    source.factoryBank = -1;
    source.setCurrentProgram (0);   // saving captures the live values into the current patch
    ASSERT_TRUE (source.saveBankFile (file));

    OvraProcessor fromFile;
    juce::String error;
    ASSERT_TRUE (fromFile.loadPatchFile (file, error)) << error;
    expectSameBank (fromFile, bank, false);   // files keep no trims

    fromFile.setCurrentProgram (bank.size() - 1);
    juce::MemoryBlock state;
    fromFile.getStateInformation (state);

    OvraProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    expectSameBank (restored, fromFile.patches, true);
    EXPECT_EQ (restored.bankName, "Big");
    EXPECT_EQ (restored.currentPatch(), bank.size() - 1);
}
} // namespace

TEST (LargeBanks, SevenHundredPatchesWithJapaneseNames)
{
    roundTrip (bankOf (700, 10));
}

TEST (LargeBanks, TheLargestBankWithTheLongestNames)
{
    roundTrip (bankOf (maxBankPatches, maxPatchNameLength));
}

TEST (LargeBanks, ABankFileBeyondTheLimitIsRefused)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("Huge.xmlbank");
    ASSERT_TRUE (writeBankXml (file, bankOf (maxBankPatches + 1, 1)));

    OvraProcessor p;
    juce::String error;
    EXPECT_FALSE (p.loadPatchFile (file, error));
    EXPECT_EQ (error, "This bank has more patches than Ovra can keep (10000).");
    EXPECT_EQ (p.bankSize(), 128);
}

TEST (LargeBanks, NamesKeepTheirFirstFortyCharacters)
{
    const auto huge = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 20'000'000);
    const auto forty = huge.substring (0, maxPatchNameLength);

    // From a patch file...
    const auto text = "<Preset name=\"" + huge + "\"><Param id=\"" + paramDefs[0].id + "\" val=\"0\"/></Preset>";
    const auto bytes = text.toStdString();
    juce::Array<Patch> patches;
    juce::String error;
    ASSERT_TRUE (loadPresetData (bytes.data(), bytes.size(), patches, error)) << error;
    EXPECT_EQ (patches[0].name, forty);

    // ...and from a bank row.
    Patch patch;
    ASSERT_TRUE (patchFromBankRow (huge + ",1", patch));
    EXPECT_EQ (patch.name, forty);

    // A line break in a file's name would split the host state's bank row: it is kept as a space.
    const std::string broken = "<Preset name=\"two&#13;&#10;lines\"><Param id=\"" + std::string (paramDefs[0].id) + "\" val=\"0\"/></Preset>";
    ASSERT_TRUE (loadPresetData (broken.data(), broken.size(), patches, error)) << error;
    EXPECT_EQ (patches[0].name, "two  lines");
}

//==============================================================================
namespace
{
/** Restores the state over factory bank 2, which must stay. */
void expectBankRefused (const juce::MemoryBlock& state)
{
    OvraProcessor p;
    p.loadFactoryBank (2);
    OvraTest::restore (p, state);
    EXPECT_EQ (p.factoryBank, 2);
    EXPECT_EQ (p.bankSize(), 90);
    EXPECT_EQ (p.bankName, "Hx");
}
} // namespace

TEST (LargeBanks, ABankTextLongerThanAnyBankIsRefusedBeforeItIsSplit)
{
    // The reproducer: 20 million empty rows, 100 MB as JUCE's writer writes them.
    expectBankRefused (OvraTest::binaryXmlRepeating ("<Ovra factoryBank=\"-1\" bankData=\"", "&#10;", 20'000'000, "\"/>"));

    // One row longer than the bank text may be: split, it would give one patch.
    expectBankRefused (OvraTest::binaryXmlRepeating ("<Ovra bankData=\"", "x", (int) maxBankDataBytes, ",1\"/>"));

    // Within the bound, rows without a comma hold no patch and cost a glance each.
    OvraProcessor p;
    OvraTest::restore (p, OvraTest::binaryXmlRepeating ("<Ovra bankData=\"", "&#10;", 5'000'000, patchToBankRow (Patch()).toStdString() + "\"/>"));
    EXPECT_EQ (p.bankSize(), 1);
    EXPECT_EQ (p.factoryBank, -1);
}

TEST (LargeBanks, TheWidestBankFitsTheBankText)
{
    // Every field as wide as it can be written: names of four-byte characters, the largest trim,
    // each value at the end of its range whose text is longer.
    juce::Array<Patch> bank;
    const auto name = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"), maxPatchNameLength);
    for (int k = 0; k < maxBankPatches; ++k)
    {
        Patch patch;
        patch.name = name;
        patch.trim = 50.0f;
        for (int row = 0; row < numParams; ++row)
        {
            const auto& def = paramDefs[row];
            patch.values[(size_t) row] = juce::String ((double) def.from, 5).length() >= juce::String ((double) def.to, 5).length() ? def.from : def.to;
        }
        bank.add (patch);
    }

    OvraProcessor source;
    source.patches = bank;
    source.factoryBank = -1;

    OvraProcessor restored;
    OvraTest::restore (restored, OvraTest::stateOf (source));
    expectSameBank (restored, bank, true);
}
