// SPDX-License-Identifier: GPL-3.0-or-later
#include "BinaryXml.h"
#include "OutsideXml.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using OvraTest::restore;
using OvraTest::stateOf;

namespace
{
// Wraps the XML in JUCE's binary state format: a 4-byte magic, then a 4-byte length, then the
// text. The length word is what the hostile tests rewrite.
juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Yields nullptr for data JUCE cannot read, which the tests check before use.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** A bare state: the root with the given attributes and no parameters. */
juce::MemoryBlock stateWith (std::initializer_list<std::pair<const char*, juce::String>> attributes)
{
    // The root tag is "Ovra", with only the given attributes and no PARAM children.
    juce::XmlElement root ("Ovra");
    for (const auto& [name, value] : attributes)
        root.setAttribute (name, value);
    return binaryOf (root);
}

// Checks the live trim, every parameter's raw value, and every patch's trim and values.
void expectAllFinite (OvraProcessor& p)
{
    EXPECT_TRUE (std::isfinite (p.patchTrim.load()));
    for (int row = 0; row < Ovra::numParams; ++row)
        EXPECT_TRUE (std::isfinite (p.rawValue (row))) << Ovra::paramDefs[row].name;
    for (const auto& patch : p.patches)
    {
        EXPECT_TRUE (std::isfinite (patch.trim));
        for (auto v : patch.values)
            EXPECT_TRUE (std::isfinite (v)) << patch.name;
    }
}
} // namespace

//==============================================================================
TEST (BankRows, WriteNameTrimAndValuesToTheirDecimals)
{
    Ovra::Patch patch;
    patch.name = "Soft, warm\r\npad";
    patch.trim = 1.23456f;
    patch.values[Ovra::volume] = -0.000001f;

    // A row holds the name, then the trim, then the parameter values from field 2 on, 94 fields in
    // all.
    const auto row = Ovra::patchToBankRow (patch);
    juce::StringArray fields;
    fields.addTokens (row, ",", "");
    ASSERT_EQ (fields.size(), 94);
    // Each comma, CR and LF becomes a space. So ", " gives two spaces and "\r\n" gives two more.
    EXPECT_EQ (fields[0], "Soft  warm  pad");   // commas and line breaks would split the bank
    // The trim is written to four decimals, so 1.23456 becomes 1.2346. Values are written to five,
    // and -0.000001 keeps its minus sign as -0.00000.
    EXPECT_EQ (fields[1], "1.2346");
    EXPECT_EQ (fields[2 + Ovra::polyphony], "6.00000");
    EXPECT_EQ (fields[2 + Ovra::fazerTone], "3.43434");
    EXPECT_EQ (fields[2 + Ovra::volume], "-0.00000");
}

TEST (BankRows, ReadAndClampEveryField)
{
    const Ovra::Patch defaults;
    juce::String full ("Full");
    // A name plus 98 fields of 1, which is more than a row holds.
    for (int k = 0; k < 98; ++k)
        full << ",1";

    struct Case
    {
        juce::String row;
        bool accepted;
        const char* name;
        float trim;
        std::map<int, float> values;   // rows that differ from the defaults
    };

    // Missing fields keep the defaults, while empty or unreadable fields read as 0 and are then
    // clamped. For example, "Name Only," has an empty trim that becomes 0.05, " Spaced " keeps its
    // spaces and its trim of 80 becomes 50, and a row without a comma is refused.
    const Case cases[] = {
        { "Name Only,", true, "Name Only", 0.05f, {} },                                    // no trim number: 0, clamped
        { "No comma", false, "", 0.0f, {} },
        { "", false, "", 0.0f, {} },
        { " Spaced ,80,,,", true, " Spaced ", 50.0f, { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f } } },
        { "Ranges,1,nan,inf,-1e39,,1e39", true, "Ranges", 1.0f,
          { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 1.0f } } },            // Polyphony from 0 to 1
        { "Empty,1," + juce::String::repeatedString (",", Ovra::drive), true, "Empty", 1.0f, {} },   // checked below
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row.toStdString());
        Ovra::Patch patch;
        patch.name = "Untouched";
        // The bool tells whether the row was taken. A refused row must leave the patch's name
        // untouched.
        ASSERT_EQ (Ovra::patchFromBankRow (c.row, patch), c.accepted);

        if (! c.accepted)
        {
            EXPECT_EQ (patch.name, "Untouched");
            continue;
        }

        EXPECT_EQ (patch.name, c.name);
        EXPECT_EQ (patch.trim, c.trim);

        // This case has no table of expected values, so its two clamped fields are checked here.
        if (patch.name == "Empty")
        {
            EXPECT_EQ (patch.values[Ovra::polyphony], 1.0f);   // an empty field is 0, clamped, not the default
            EXPECT_EQ (patch.values[Ovra::drive], 1.7f);
            continue;
        }

        for (int row = 0; row < Ovra::numParams; ++row)
        {
            const auto it = c.values.find (row);
            EXPECT_EQ (patch.values[(size_t) row], it != c.values.end() ? it->second : defaults.values[(size_t) row])
                << Ovra::paramDefs[row].name;
        }
    }

    Ovra::Patch wide;
    // Only the fields a row holds are read. The 1 in the last parameter's field is clamped to 0.
    ASSERT_TRUE (Ovra::patchFromBankRow (full, wide));
    EXPECT_EQ (wide.values[91], 0.0f);   // 1 clamped into Reverb Mix's -5..0; fields past the 94th unread
}

//==============================================================================
TEST (State, FactoryBankTravelsAsItsIndex)
{
    OvraProcessor a;
    a.loadFactoryBank (2);
    a.setCurrentProgram (5);
    const auto block = stateOf (a);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program"), 5);
    EXPECT_EQ (xml->getIntAttribute ("factoryBank"), 2);
    // A factory bank is saved as its index, the program and the trim, with no bank rows, plus one
    // PARAM child per parameter.
    EXPECT_TRUE (xml->hasAttribute ("trim"));
    EXPECT_FALSE (xml->hasAttribute ("bankName"));
    EXPECT_FALSE (xml->hasAttribute ("bankData"));
    EXPECT_EQ (xml->getNumChildElements(), Ovra::numParams);

    OvraProcessor b;
    // Counts the program-change notifications the host would receive during restore.
    OvraTest::HostEar ear;
    b.addListener (&ear);
    // Cleared first, so that a flag set afterwards could only come from restore.
    b.voiceResetRequest = false;
    restore (b, block);
    b.removeListener (&ear);

    EXPECT_EQ (b.factoryBank, 2);
    EXPECT_EQ (b.bankName, "Hx");
    EXPECT_EQ (b.bankSize(), 90);
    EXPECT_EQ (b.currentPatch(), 5);
    EXPECT_EQ (b.patchTrim.load(), a.patchTrim.load());
    for (int row = 0; row < Ovra::numParams; ++row)
        EXPECT_EQ (b.rawValue (row), a.rawValue (row));
    EXPECT_EQ (ear.programChanges, 1);
    EXPECT_FALSE (b.voiceResetRequest.load());   // restoring applies no patch
    EXPECT_FALSE (b.apvts.state.hasProperty ("program"));
    // Saving again must give the very same bytes.
    EXPECT_EQ (stateOf (b), block);
}

TEST (State, ModifiedBankTravelsWhole)
{
    OvraProcessor a;
    a.loadFactoryBank (1);
    a.changeProgramName (3, "Mine, all mine");
    a.setCurrentProgram (7);
    a.initPatch();
    auto* cutoff = a.apvts.getParameter (Ovra::paramDefs[Ovra::filterFreq].id);
    // The knob turn reaches the parameter tree only, not the stored patch, so the saved tree and
    // the patch differ.
    cutoff->setValueNotifyingHost (0.123f);   // a knob turn never stored into the patch
    const auto block = stateOf (a);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("bankName"), "Tessmar");
    // One row per line, and each row must split into 94 fields.
    const auto rows = juce::StringArray::fromLines (xml->getStringAttribute ("bankData"));
    ASSERT_EQ (rows.size(), 20);
    for (const auto& row : rows)
    {
        juce::StringArray fields;
        fields.addTokens (row, ",", "");
        EXPECT_EQ (fields.size(), 94);
    }

    OvraProcessor b;
    restore (b, block);
    // A bank saved as rows comes back as a non-factory bank, shown by -1.
    EXPECT_EQ (b.factoryBank, -1);
    EXPECT_EQ (b.bankName, "Tessmar");
    EXPECT_EQ (b.currentPatch(), 7);
    EXPECT_EQ (b.patchTrim.load(), 1.0f);
    EXPECT_EQ (b.getProgramName (3), "Mine  all mine");
    EXPECT_EQ (b.getProgramName (7), "Init");
    ASSERT_EQ (b.patches.size(), 20);

    for (int k = 0; k < 20; ++k)
    {
        // Tolerances are half a unit in the last written decimal: four decimals for the trim, five
        // for the values.
        EXPECT_NEAR (b.patches[k].trim, a.patches[k].trim, 0.5e-4f);
        for (int row = 0; row < Ovra::numParams; ++row)
            EXPECT_NEAR (b.patches[k].values[(size_t) row], a.patches[k].values[(size_t) row], 0.5e-5f);
    }

    // The restored cutoff comes from the saved tree, not from patch 7.
    EXPECT_EQ (b.rawValue (Ovra::filterFreq), a.rawValue (Ovra::filterFreq));   // the tree wins over the patch
    EXPECT_EQ (stateOf (b), block);
}

TEST (State, AStoredStateStillReads)
{
    // Written by this version; later versions must go on reading it the same way.
    const auto file = juce::File (OVRA_TEST_FIXTURES).getChildFile ("state-modified-bank.bin");
    juce::MemoryBlock block;
    ASSERT_TRUE (file.loadFileAsData (block));

    OvraProcessor p;
    restore (p, block);
    EXPECT_EQ (p.factoryBank, -1);
    EXPECT_EQ (p.bankName, "Tessmar");
    ASSERT_EQ (p.bankSize(), 20);
    EXPECT_EQ (p.currentPatch(), 7);
    EXPECT_EQ (p.getProgramName (3), "Mine  all mine");
    EXPECT_EQ (p.getProgramName (7), "Init");
    EXPECT_EQ (p.patchTrim.load(), 1.0f);
    EXPECT_NEAR (p.rawValue (Ovra::filterFreq), 1.23f, 1.0e-4f);
    // The stored bank's first patch keeps factory bank 1's first name.
    EXPECT_EQ (p.patches[0].name, Ovra::factoryBanks()[1].patches[0].name);
}

TEST (State, PropertiesAndTheirDefaults)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock state;
        int factoryBank, programs, program;
        float trim;
        const char* bankName;
    };

    const auto row = Ovra::patchToBankRow (Ovra::Patch());
    // Program indexes are clamped into the bank. A trim is accepted only within 0.6547..38.2508,
    // otherwise it is 1. Rows win over an index. A bank with no usable row, or an index out of
    // range, keeps the bank already loaded.
    const Case cases[] = {
        { "program past the end", stateWith ({ { "factoryBank", "1" }, { "program", "99" } }), 1, 20, 19, 1.0f, "Tessmar" },
        { "negative program", stateWith ({ { "factoryBank", "1" }, { "program", "-3" } }), 1, 20, 0, 1.0f, "Tessmar" },
        { "trim at the factory banks' lower bound", stateWith ({ { "trim", "0.6547" } }), 0, 128, 0, 0.6547f, "Default" },
        { "trim at their upper bound", stateWith ({ { "trim", "38.2508" } }), 0, 128, 0, 38.2508f, "Default" },
        { "trim 0, below them", stateWith ({ { "trim", "0" } }), 0, 128, 0, 1.0f, "Default" },
        { "trim just below them", stateWith ({ { "trim", "0.6546" } }), 0, 128, 0, 1.0f, "Default" },
        { "trim just above them", stateWith ({ { "trim", "38.2509" } }), 0, 128, 0, 1.0f, "Default" },
        { "trim 1e30, which plays every note at full scale", stateWith ({ { "trim", "1e30" } }), 0, 128, 0, 1.0f, "Default" },
        { "trim of no number", stateWith ({ { "trim", "x" } }), 0, 128, 0, 1.0f, "Default" },
        { "rows win over the index", stateWith ({ { "factoryBank", "2" }, { "bankData", row + "\n" + row } }), -1, 2, 0, 1.0f, "Bank" },
        { "rows ended by CR LF and a lone CR", stateWith ({ { "bankData", row + "\r\n" + row + "\r" + row + "\r\n" } }), -1, 3, 0, 1.0f, "Bank" },
        { "no usable row keeps the bank", stateWith ({ { "factoryBank", "2" }, { "bankData", "x\ny" } }), 3, 91, 0, 1.0f, "More patches" },
        { "index out of range keeps the bank", stateWith ({ { "factoryBank", "4" }, { "program", "50" } }), 3, 91, 50, 1.0f, "More patches" },
        { "no numbers", stateWith ({ { "program", "nan" }, { "trim", "inf" }, { "factoryBank", "-inf" } }), 0, 128, 0, 1.0f, "Default" },
        { "trim too big for a float", stateWith ({ { "trim", "1e39" } }), 0, 128, 0, 1.0f, "Default" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OvraProcessor p;
        // Every case starts from bank 3, so "keeps the bank" shows as 3 with 91 patches.
        p.loadFactoryBank (3);
        restore (p, c.state);
        EXPECT_EQ (p.factoryBank, c.factoryBank);
        EXPECT_EQ (p.bankSize(), c.programs);
        EXPECT_EQ (p.currentPatch(), c.program);
        EXPECT_EQ (p.patchTrim.load(), c.trim);
        EXPECT_EQ (p.bankName, c.bankName);
    }

    OvraProcessor p;
    juce::XmlElement lower ("oVRA");
    lower.setAttribute ("factoryBank", 1);
    restore (p, binaryOf (lower));
    // The root's letter case is not held against it, and the next save keeps the tag exactly as it
    // came.
    EXPECT_EQ (p.factoryBank, 1);
    EXPECT_EQ (xmlOf (stateOf (p))->getTagName(), "oVRA");
}

TEST (State, HostileStatesAreIgnoredOrReadSafely)
{
    OvraProcessor donor;
    donor.changeProgramName (0, "Donor");
    const auto good = stateOf (donor);
    const auto* bytes = static_cast<const char*> (good.getData());

    // Rewrites bytes 4..7, the length word after the magic, little-endian on any host.
    auto withLength = [&] (juce::uint32 n)
    {
        juce::MemoryBlock b (good);
        static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (n);
        return b;
    };

    const juce::MemoryBlock rejected[] = {
        {},
        juce::MemoryBlock (bytes, 8),
        juce::MemoryBlock (bytes, 40),                                     // truncated inside the root tag
        [&] { juce::MemoryBlock b (good); b[0] = 'X'; return b; }(),      // wrong magic
        binaryOf (juce::XmlElement ("Other")),                            // wrong root
        withLength (0),
        withLength (0x80000000u),                                         // negative length
        OvraTest::binaryXmlAround ("<!DOCTYPE Ovra [<!ENTITY p \"3\">]><Ovra program=\"&p;\"/>"),
        OvraTest::binaryXmlAround (juce::String::repeatedString ("<Ovra>", 30000)),     // deeper than any state
        OvraTest::binaryXmlAround ("not xml at all"),
        OvraTest::binaryXmlAround ("<Ovra program=\"3\"/>\xf0"),                    // a UTF-8 sequence cut short
        OvraTest::binaryXmlAround ("<Ovra program=\"3\" name=\"\xc3\x28\"/>"),       // a broken one inside
    };

    for (const auto& block : rejected)
    {
        OvraProcessor p;
        // Program 4 is set first, so any change made by a rejected restore would show.
        p.setCurrentProgram (4);
        const auto before = stateOf (p);
        OvraTest::HostEar ear;
        p.addListener (&ear);
        restore (p, block);
        p.removeListener (&ear);
        // A rejected state leaves the saved bytes unchanged and sends the host no program change.
        EXPECT_EQ (stateOf (p), before) << block.getSize();
        EXPECT_EQ (ear.programChanges, 0);
    }

    // A length field far beyond the data reads only what is there.
    {
        OvraProcessor p;
        // A length far past the data still restores what the data holds.
        restore (p, withLength (0x7fffffffu));
        EXPECT_EQ (p.getProgramName (0), "Donor");
    }

    // Accepted, but nothing that is not a finite number gets through.
    juce::XmlElement hostile ("Ovra");
    hostile.setAttribute ("program", "inf");
    hostile.setAttribute ("trim", "nan");
    // Four rows, each with a comma and so each accepted, whose numbers are all non-finite, out of
    // float range, or garbage.
    hostile.setAttribute ("bankData", "nan,nan," + juce::String::repeatedString ("inf,", 92) + "\n,\n,,,,\ngarbage, 1e39 ,-1e39");
    for (int row = 0; row < Ovra::numParams; ++row)
    {
        auto* param = hostile.createNewChildElement ("PARAM");
        param->setAttribute ("id", Ovra::paramDefs[row].id);
        // Even rows are NaN and must fall back to the default. Odd rows are -1e39 and must end up
        // finite.
        param->setAttribute ("value", row % 2 == 0 ? "nan" : "-1e39");
    }

    OvraProcessor p;
    restore (p, binaryOf (hostile));
    expectAllFinite (p);
    EXPECT_EQ (p.bankSize(), 4);
    // A NaN trim is replaced by 1.
    EXPECT_EQ (p.patchTrim.load(), 1.0f);
    for (int row = 0; row < Ovra::numParams; row += 2)
        EXPECT_FLOAT_EQ (p.rawValue (row), Ovra::paramDefs[row].defaultValue);
}

TEST (State, BankDataKeepsEveryPatchUpToTheBankLimit)
{
    const auto row = Ovra::patchToBankRow (Ovra::Patch());

    // A bank of 4097 keeps its last patch, and the program on it.
    for (const int rows : { 4097, Ovra::maxBankPatches + 1 })
    {
        juce::StringArray many;
        for (int k = 0; k < rows; ++k)
            many.add (row);

        OvraProcessor p;
        restore (p, stateWith ({ { "bankData", many.joinIntoString ("\n") }, { "program", "4096" } }));

        // More rows than a bank may hold come from no state of ours: the bank stays.
        const bool kept = rows <= Ovra::maxBankPatches;
        EXPECT_EQ (p.bankSize(), kept ? rows : 128);
        EXPECT_EQ (p.factoryBank, kept ? -1 : 0);
        EXPECT_EQ (p.currentPatch(), kept ? 4096 : 127);
    }
}

//==============================================================================
TEST (State, KeepsOnlyWhatOvraKnows)
{
    OvraProcessor donor;
    donor.loadFactoryBank (1);
    OvraTest::setParam (donor, Ovra::volume, 3.0f);
    const auto xml = xmlOf (stateOf (donor));
    ASSERT_NE (xml, nullptr);
    const juce::String volumeId = Ovra::paramDefs[Ovra::volume].id, cutoffId = Ovra::paramDefs[Ovra::filterFreq].id;

    // The same state with elements and attributes no state of ours holds.
    auto cluttered = std::make_unique<juce::XmlElement> (*xml);
    cluttered->setAttribute ("extra", "1");
    cluttered->getChildElement (0)->setAttribute ("extra", "1");
    auto* unknown = cluttered->createNewChildElement ("a");
    unknown->setAttribute ("b", "1");
    // A PARAM nested under an unknown element is not read, so its 9 never reaches Volume.
    auto* nested = unknown->createNewChildElement ("PARAM");                      // not the root's child
    nested->setAttribute ("id", volumeId);
    nested->setAttribute ("value", "9");
    auto* unknownId = cluttered->createNewChildElement ("PARAM");
    unknownId->setAttribute ("id", "123");
    unknownId->setAttribute ("value", "1");
    auto* again = cluttered->createNewChildElement ("PARAM");                     // a second Volume: the last wins, as in JUCE's tree
    again->setAttribute ("id", volumeId);
    again->setAttribute ("value", "4");
    // A lowercase tag still sets Cutoff to 1.5.
    auto* lower = cluttered->createNewChildElement ("param");                     // the tag's letter case is not held against it
    lower->setAttribute ("id", cutoffId);
    lower->setAttribute ("value", "1.5");

    // What it holds that Ovra knows, written plainly.
    auto plain = std::make_unique<juce::XmlElement> (*xml);
    plain->getChildByAttribute ("id", volumeId)->setAttribute ("value", "4");
    plain->getChildByAttribute ("id", cutoffId)->setAttribute ("value", "1.5");

    OvraProcessor p, q;
    restore (p, binaryOf (*cluttered));
    restore (q, binaryOf (*plain));
    EXPECT_FLOAT_EQ (p.rawValue (Ovra::volume), 4.0f);
    EXPECT_FLOAT_EQ (p.rawValue (Ovra::filterFreq), 1.5f);
    EXPECT_EQ (p.factoryBank, 1);

    const auto next = stateOf (p);
    // Everything unknown is dropped, so the cluttered and plain states save to the same bytes.
    EXPECT_EQ (next, stateOf (q));
    const auto saved = xmlOf (next);
    ASSERT_NE (saved, nullptr);
    // Only program, factoryBank and trim remain, and every child is a PARAM with an id and a
    // value.
    EXPECT_EQ (saved->getNumAttributes(), 3);
    EXPECT_EQ (saved->getNumChildElements(), Ovra::numParams);
    for (auto* child : saved->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
    }
}

TEST (State, AParameterTheStateLeavesOutIsSavedWithTheValueItKeeps)
{
    OvraProcessor p;
    OvraTest::setParam (p, Ovra::volume, 3.0f);
    // Brings the tree up to date before the partial restore, as a host's save would.
    stateOf (p);   // a host's save: the tree is up to date

    // A state with one parameter stored without a value and the rest left out: the first takes
    // its default, the others keep theirs, and the next save holds every value.
    auto partial = xmlOf (stateWith ({ { "factoryBank", "1" } }));
    // A PARAM with an id but no value. Cutoff then takes its default.
    auto* bare = partial->createNewChildElement ("PARAM");
    bare->setAttribute ("id", Ovra::paramDefs[Ovra::filterFreq].id);
    restore (p, binaryOf (*partial));
    // Switching programs and setting Volume afterwards still leaves every parameter with a value
    // in the next save.
    p.setCurrentProgram (3);
    OvraTest::setParam (p, Ovra::volume, 3.0f);

    const auto saved = xmlOf (stateOf (p));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), Ovra::numParams);
    for (auto* child : saved->getChildIterator())
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");

    OvraProcessor q;
    restore (q, stateOf (p));
    for (int row = 0; row < Ovra::numParams; ++row)
        EXPECT_EQ (q.rawValue (row), p.rawValue (row)) << Ovra::paramDefs[row].name;
}

TEST (State, EndlessUnknownElementsAreNotKept)
{
    // The reproducer: 1,999,999 children no state of ours holds, within the reader's element cap.
    OvraProcessor p, q;
    // Unknown children, up to one below the reader's element cap, are read past without being
    // kept.
    restore (p, OvraTest::binaryXmlRepeating ("<Ovra program=\"3\">", "<a b=\"1\" c=\"1\" d=\"1\"/>", Ovra::maxXmlElements - 1, "</Ovra>"));
    restore (q, OvraTest::binaryXmlAround ("<Ovra program=\"3\"/>"));
    EXPECT_EQ (p.currentPatch(), 3);
    // The next save holds only what Ovra knows, the same bytes as a bare state with program 3.
    EXPECT_EQ (stateOf (p), stateOf (q));   // the next save is an ordinary state
}
