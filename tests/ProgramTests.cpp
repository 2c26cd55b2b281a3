// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

namespace
{
// Returns factory bank b by reference; the index is only cast to size_t and not range-checked, so
// callers pass only the banks 0 to 3 that the tests use.
const Ovra::Bank& factory (int b)
{
    return Ovra::factoryBanks()[(size_t) b];
}

// Compares every parameter row's raw value with the patch's stored value, to within 1e-5, and
// names the parameter on a mismatch, so one call shows that a whole patch was applied.
void expectParametersAre (OvraProcessor& p, const Ovra::Patch& patch)
{
    for (int row = 0; row < Ovra::numParams; ++row)
        EXPECT_NEAR (p.rawValue (row), patch.values[(size_t) row], 1.0e-5f) << Ovra::paramDefs[row].name;
}
} // namespace

// A new processor is expected to be on patch 0 of factory bank 0 "Default", with 128 patches and
// that patch's trim, and to have already asked for a voice reset.
TEST (Programs, StartOnTheFirstFactoryPatch)
{
    OvraProcessor p;
    EXPECT_EQ (p.bankSize(), 128);
    EXPECT_EQ (p.currentPatch(), 0);
    EXPECT_EQ (p.factoryBank, 0);
    EXPECT_EQ (p.bankName, "Default");
    EXPECT_EQ (p.getProgramName (0), factory (0).patches[0].name);
    EXPECT_EQ (p.patchTrim.load(), factory (0).patches[0].trim);
    EXPECT_TRUE (p.voiceResetRequest.load());
    expectParametersAre (p, factory (0).patches.getReference (0));

    // One trim per name, from its first occurrence; the second "Fat Brass" of the last bank has its own.
    EXPECT_EQ (p.trimsByName.size(), 165u);
    // Bank 3 is the one whose repeated "Fat Brass" name is checked against the name-to-trim map.
    const auto& more = factory (3).patches;
    float secondFatBrass = 0.0f;
    // Walking backwards and keeping only the first hit leaves secondFatBrass holding the trim of
    // the last "Fat Brass" in bank 3.
    for (int k = more.size(); --k >= 0;)
        if (more[k].name == "Fat Brass" && secondFatBrass == 0.0f)
            secondFatBrass = more[k].trim;
    // The map must differ from that last trim, which shows that it kept an earlier occurrence's
    // trim and not the latest one.
    EXPECT_NE (p.trimsByName.at ("Fat Brass"), secondFatBrass);
    for (const auto& patch : factory (0).patches)
        EXPECT_EQ (p.trimsByName.at (patch.name), patch.trim);
}

TEST (Programs, WhatEachOperationChangesAndTellsTheHost)
{
    // One row per operation; programChanges and parameterChanges are what the HostEar listener
    // counts, and factoryBankAfter is -1 where the bank no longer counts as an unchanged factory
    // bank.
    struct Case
    {
        const char* what;
        std::function<void (OvraProcessor&)> run;
        int programChanges, parameterChanges;
        bool reset;
        int factoryBankAfter, programsAfter, currentAfter;
    };

    // Selecting a patch, even the current one, costs 92 parameter notices and a reset but no
    // program-list notice; out-of-range picks, bank 4, bank -1, blank or out-of-range renames and
    // capture change nothing; any accepted rename, even to the same name, counts one program
    // notice and sets factoryBank to -1.
    const Case cases[] = {
        { "select 5", [] (OvraProcessor& p) { p.setCurrentProgram (5); }, 0, 92, true, 0, 128, 5 },
        { "select the current one again", [] (OvraProcessor& p) { p.setCurrentProgram (0); }, 0, 92, true, 0, 128, 0 },
        { "select -1", [] (OvraProcessor& p) { p.setCurrentProgram (-1); }, 0, 0, false, 0, 128, 0 },
        { "select 128", [] (OvraProcessor& p) { p.setCurrentProgram (128); }, 0, 0, false, 0, 128, 0 },
        { "load bank 1", [] (OvraProcessor& p) { p.loadFactoryBank (1); }, 1, 92, true, 1, 20, 0 },
        { "load bank 4", [] (OvraProcessor& p) { p.loadFactoryBank (4); }, 0, 0, false, 0, 128, 0 },
        { "load bank -1", [] (OvraProcessor& p) { p.loadFactoryBank (-1); }, 0, 0, false, 0, 128, 0 },
        { "rename", [] (OvraProcessor& p) { p.changeProgramName (2, "x"); }, 1, 0, false, -1, 128, 0 },
        { "rename to the same name", [] (OvraProcessor& p) { p.changeProgramName (0, p.getProgramName (0)); }, 1, 0, false, -1, 128, 0 },
        { "rename to blanks", [] (OvraProcessor& p) { p.changeProgramName (2, " \t "); }, 0, 0, false, 0, 128, 0 },
        { "rename out of range", [] (OvraProcessor& p) { p.changeProgramName (128, "x"); }, 0, 0, false, 0, 128, 0 },
        { "initialise", [] (OvraProcessor& p) { p.initPatch(); }, 1, 92, true, -1, 128, 0 },
        { "apply", [] (OvraProcessor& p) { p.applyPatch (Ovra::Patch()); }, 0, 92, true, 0, 128, 0 },
        { "capture", [] (OvraProcessor& p) { Ovra::Patch q; p.captureCurrentValues (q); }, 0, 0, false, 0, 128, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OvraProcessor p;
        OvraTest::HostEar ear;
        p.addListener (&ear);
        // The constructor already sets the reset request (see the first test), so it is cleared
        // here, and only the operation under test can set it again.
        p.voiceResetRequest = false;

        c.run (p);

        EXPECT_EQ (ear.programChanges, c.programChanges);
        EXPECT_EQ (ear.parameterChanges, c.parameterChanges);
        EXPECT_EQ (p.voiceResetRequest.load(), c.reset);
        EXPECT_EQ (p.factoryBank, c.factoryBankAfter);
        EXPECT_EQ (p.bankSize(), c.programsAfter);
        EXPECT_EQ (p.currentPatch(), c.currentAfter);
        // The listener is a local that dies with the loop body, so it is detached before it goes.
        p.removeListener (&ear);
    }
}

TEST (Programs, SelectingAppliesThePatchAndItsTrim)
{
    OvraProcessor p;
    p.setCurrentProgram (40);
    expectParametersAre (p, factory (0).patches.getReference (40));
    EXPECT_EQ (p.patchTrim.load(), factory (0).patches[40].trim);
    // Names asked for outside 0 to 127 come back empty and do not fail.
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (128), "");

    // Loading bank 2 replaces the list with its 90 patches and applies its first patch.
    p.loadFactoryBank (2);
    EXPECT_EQ (p.bankName, "Hx");
    EXPECT_EQ (p.bankSize(), 90);
    expectParametersAre (p, factory (2).patches.getReference (0));
}

// A rename is trimmed, and blank text is rejected first; then each comma becomes a space and the
// result is cut to 40 characters. So "," stores " ", and 39 letters plus ", x" store the letters
// plus one space, because the cut comes after trimming.
TEST (Programs, RenameRules)
{
    const juce::String letters39 = juce::String::repeatedString ("a", 39);
    // Each é is two bytes in UTF-8, so 45 of them are 90 bytes; the expected result keeps 40
    // characters (80 bytes).
    const juce::String accented = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 45);

    const std::pair<juce::String, juce::String> cases[] = {
        { "  Lead  ", "Lead" },
        { "Warm, Soft", "Warm  Soft" },
        { juce::String::repeatedString ("b", 45), juce::String::repeatedString ("b", 40) },
        { letters39 + ", x", letters39 + " " },
        { ",", " " },
        { accented, accented.substring (0, 40) },   // cut after 40 characters, not bytes
    };

    // Each case uses a new processor and renames patch 7, which shows that a rename never changes
    // which patch is current.
    for (const auto& [typed, stored] : cases)
    {
        OvraProcessor p;
        p.changeProgramName (7, typed);
        EXPECT_EQ (p.getProgramName (7), stored) << typed;
        EXPECT_EQ (p.currentPatch(), 0);
    }
}

// initPatch rewrites the current slot (5 here) in place: the name becomes "Init", the trim 1.0 and
// the values a default Patch.
TEST (Programs, InitialiseCaptureAndReloadWorkOnTheCurrentPatch)
{
    OvraProcessor p;
    p.setCurrentProgram (5);
    p.initPatch();
    EXPECT_EQ (p.currentPatch(), 5);
    EXPECT_EQ (p.getProgramName (5), "Init");
    EXPECT_EQ (p.patchTrim.load(), 1.0f);
    expectParametersAre (p, Ovra::Patch());

    // captureCurrentValues copies only the live parameter values into the patch; the trim of 2.5
    // and the name set by hand survive it.
    OvraTest::setParam (p, Ovra::volume, 3.0f);
    auto& current = p.patches.getReference (5);
    current.trim = 2.5f;
    p.captureCurrentValues (current);
    EXPECT_FLOAT_EQ (current.values[Ovra::volume], 3.0f);
    EXPECT_EQ (current.name, "Init");
    EXPECT_EQ (current.trim, 2.5f);

    // Loading the bank again undoes what was done to it.
    p.changeProgramName (1, "Renamed");
    // Reloading bank 0 discards both the rename of patch 1 and the init of patch 5, and moves the
    // current patch back to 0.
    p.loadFactoryBank (0);
    EXPECT_EQ (p.factoryBank, 0);
    EXPECT_EQ (p.getProgramName (1), factory (0).patches[1].name);
    EXPECT_EQ (p.getProgramName (5), factory (0).patches[5].name);
    EXPECT_EQ (p.currentPatch(), 0);
}

namespace
{
/** A state whose bank is `size` patches named "P0", "P1", …, with program `program` current. */
juce::MemoryBlock rowsState (int size, int program)
{
    // Each row is a name followed by one comma-separated number, so patch k is named "Pk".
    juce::StringArray rows;
    for (int k = 0; k < size; ++k)
        rows.add ("P" + juce::String (k) + ",1.0000");

    // factoryBank -1 marks the bank as not a factory bank, and program picks the current patch;
    // copyXmlToBinary packs the XML into the form setStateInformation reads.
    juce::XmlElement xml ("Ovra");
    xml.setAttribute ("program", program);
    xml.setAttribute ("factoryBank", -1);
    xml.setAttribute ("bankData", rows.joinIntoString ("\n"));
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return state;
}
} // namespace

// Whatever the bank size (20, 90, 91, 128 or 700), the host always sees hostPrograms slots; slots
// past the bank are filled with placeholder names.
TEST (Programs, TheHostsListKeepsItsSlotsWhateverTheBank)
{
    const auto bankFile = juce::File::createTempFile (".xmlbank");
    {
        // Bank 3 is saved to a file so that a file load gives a bank of a size no factory load in
        // the table gives.
        OvraProcessor source;
        source.loadFactoryBank (3);   // 91 patches
        ASSERT_TRUE (source.saveBankFile (bankFile));
    }

    struct Case
    {
        const char* what;
        std::function<void (OvraProcessor&)> run;
        int bankSize, current;
    };

    // The state of 700 with program 650 is larger than the host list: the patch stays at 650
    // internally while the host's view is clamped.
    const Case cases[] = {
        { "factory bank 1", [] (OvraProcessor& p) { p.loadFactoryBank (1); }, 20, 0 },
        { "factory bank 2", [] (OvraProcessor& p) { p.loadFactoryBank (2); }, 90, 0 },
        { "a bank file", [&] (OvraProcessor& p) { juce::String e; ASSERT_TRUE (p.loadPatchFile (bankFile, e)) << e; }, 91, 0 },
        { "a state of 20", [] (OvraProcessor& p) { const auto s = rowsState (20, 19); p.setStateInformation (s.getData(), (int) s.getSize()); }, 20, 19 },
        { "a state of 700", [] (OvraProcessor& p) { const auto s = rowsState (700, 650); p.setStateInformation (s.getData(), (int) s.getSize()); }, 700, 650 },
        { "a rename", [] (OvraProcessor& p) { p.loadFactoryBank (1); p.changeProgramName (3, "Mine"); }, 20, 0 },
        { "an init", [] (OvraProcessor& p) { p.loadFactoryBank (1); p.setCurrentProgram (4); p.initPatch(); }, 20, 4 },
        { "back to 128", [] (OvraProcessor& p) { p.loadFactoryBank (1); p.loadFactoryBank (0); }, 128, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OvraProcessor p;
        c.run (p);
        ASSERT_EQ (p.bankSize(), c.bankSize);
        EXPECT_EQ (p.currentPatch(), c.current);

        // The host sees the same count always: the bank's names, then empty slots.
        EXPECT_EQ (p.getNumPrograms(), OvraProcessor::hostPrograms);
        // Slots past the bank read "Empty k+1", counted from one; for a bank of 20, slot 20 reads
        // "Empty 21".
        for (int k = 0; k < OvraProcessor::hostPrograms; ++k)
            EXPECT_EQ (p.getProgramName (k), k < c.bankSize ? p.patches[k].name : "Empty " + juce::String (k + 1)) << k;
        EXPECT_EQ (p.getProgramName (OvraProcessor::hostPrograms), c.bankSize > OvraProcessor::hostPrograms ? p.patches[128].name : juce::String());
        // The current program reported to the host is clamped to the last slot; for current 650 it
        // is hostPrograms - 1.
        EXPECT_EQ (p.getCurrentProgram(), juce::jmin (c.current, OvraProcessor::hostPrograms - 1));

        // A pick past the bank's end changes nothing; one inside it plays that patch.
        OvraTest::HostEar ear;
        p.addListener (&ear);
        // Slot bankSize is one past the last patch, or past the host list for 700, so picking it
        // must not move any parameter.
        p.setCurrentProgram (c.bankSize);
        EXPECT_EQ (ear.parameterChanges, 0);
        EXPECT_EQ (p.currentPatch(), c.current);

        // The last slot that holds a real patch: 19 for a bank of 20, and hostPrograms - 1 for
        // 700.
        const int last = juce::jmin (c.bankSize, OvraProcessor::hostPrograms) - 1;
        p.setCurrentProgram (last);
        EXPECT_EQ (p.getCurrentProgram(), last);
        expectParametersAre (p, p.patches.getReference (last));
        p.removeListener (&ear);
    }

    bankFile.deleteFile();
}
