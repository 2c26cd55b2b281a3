// SPDX-License-Identifier: GPL-3.0-or-later
// Names from outside: whatever name Ovra keeps, the files and host states it writes read back, and
// documents written before names were cleaned load with the characters XML cannot hold as spaces.
#include "BinaryXml.h"
#include "OutsideXml.h"
#include "ProcessorTestUtils.h"
#include "ScratchFolder.h"
#include "XmlCharacters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ovra;
using OvraTest::Scratch;

using OvraTest::restore;
using OvraTest::stateOf;

namespace
{
juce::String charText (juce::juce_wchar c)
{
    const juce::juce_wchar text[] = { c, 0 };
    return juce::String (juce::CharPointer_UTF32 (text));
}

/** Every character XML cannot hold that a name can come with: the controls other than tab and the
    line ends (pasted, or in a Linux file name), every surrogate (a host's UTF-16 or bytes read as
    UTF-8 may leave one alone), U+FFFE, U+FFFF, and a number past Unicode that JUCE's UTF-8 still
    carries. */
std::vector<juce::juce_wchar> unholdable()
{
    std::vector<juce::juce_wchar> chars;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        if (c != '\t' && c != '\n' && c != '\r')
            chars.push_back (c);
    for (juce::juce_wchar c = 0xd800; c <= 0xdfff; ++c)
        chars.push_back (c);
    for (const juce::juce_wchar c : { 0xfffe, 0xffff, 0x110000 })
        chars.push_back (c);
    return chars;
}

/** "Lead", one character, "[1m": the name a terminal's escape sequence pasted into the rename
    dialog gives. */
juce::String leadWith (juce::juce_wchar c)
{
    return "Lead" + charText (c) + "[1m";
}

/** A processor whose bank holds one patch per character, at Volume 3. */
void fillWithNames (OvraProcessor& p, const std::vector<juce::juce_wchar>& chars, bool asRenamed)
{
    p.patches.clearQuick();
    for (const auto c : chars)
    {
        Patch patch;
        patch.name = asRenamed ? juce::String ("Old") : leadWith (c);
        patch.values[volume] = 3.0f;
        p.patches.add (patch);
    }

    p.factoryBank = -1;
    p.setCurrentProgram (0);

    if (asRenamed)
        for (int k = 0; k < (int) chars.size(); ++k)
            p.changeProgramName (k, leadWith (chars[(size_t) k]));
}

void expectCleanNames (const juce::Array<Patch>& patches, size_t count)
{
    ASSERT_EQ ((size_t) patches.size(), count);
    for (int k = 0; k < patches.size(); ++k)
        ASSERT_EQ (patches[k].name, "Lead [1m") << k;
}
} // namespace

//==============================================================================
TEST (Names, KeepOnlyWhatXmlCanHold)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { juce::String ("Lead") + charText (0x1b) + "[1m", "Lead [1m" },
        { "a\tb", "a\tb" },                                                           // XML holds a tab
        { "two\r\nlines", "two  lines" },                                             // a bank row ends at a line break
        { charText (0xfffe) + charText (0xffff) + "x", "  x" },
        { charText (0xd800) + charText (0xdfff), "  " },
        { charText (0x110000), " " },
        { juce::String (juce::CharPointer_UTF8 ("\xc0\x81")), " " },                  // U+0001 spelled in two bytes, as JUCE reads them
        { charText (0xd7ff) + charText (0xe000) + charText (0xfffd) + charText (0x10ffff),
          charText (0xd7ff) + charText (0xe000) + charText (0xfffd) + charText (0x10ffff) },
        { juce::String::repeatedString ("a", 39) + charText (1) + "bc", juce::String::repeatedString ("a", 39) + " " },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 45), juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 40) },
        { "", "" },
    };

    for (const auto& [name, kept] : cases)
        EXPECT_EQ (keptName (name), kept) << name.toStdString();
}

TEST (Names, ReferencesXmlCannotReadAreSpacesInAttributeValuesOnly)
{
    const std::pair<std::string, std::string> rewritten[] = {
        { "<a v=\"x&#1;y\"/>", "<a v=\"x y\"/>" },
        { "<a v='&#x1b;[1m'/>", "<a v=' [1m'/>" },
        { "<a v=\"&#65534;&#xFFFF;&#55296;&#1114112;&#99999999999999999999;&#0001;\"/>", "<a v=\"      \"/>" },
        { "<a v=\">&#1;\" w='\"&#2;'>&#3;<!-- &#4; --></a>", "<a v=\"> \" w='\" '>&#3;<!-- &#4; --></a>" },
        { "<?xml version=\"1.0\"?><a><b v=\"&#8;\"></b></a>", "<?xml version=\"1.0\"?><a><b v=\" \"></b></a>" },
    };

    for (const auto& [before, after] : rewritten)
    {
        const auto result = unreadableReferencesAsSpaces (before);
        ASSERT_TRUE (result.has_value()) << before;
        EXPECT_EQ (*result, after);
    }

    const std::string unchanged[] = {
        "<a v=\"&#9;&#10;&#13;&#32;&#55295;&#57344;&#65533;&#65536;&#1114111;&#x10FFFF;\"/>",
        "<a>&#1;</a>",                                  // text, which no document of ours holds
        "<!-- <a v=\"&#1;\"/> --><a/>",
        "<a><![CDATA[<b v=\"&#1;\"/>]]></a>",
        "<?p <a v=\"&#1;\"/>?><a/>",
        "<a v=\"&#1\"/>", "<a v=\"&#;\"/>", "<a v=\"&#x;\"/>", "<a v=\"&#X1;\"/>", "<a v=\"&#x1g;\"/>",
        "<!DOCTYPE a><a v=\"&#1;\"/>",                  // refused whole
    };

    for (const auto& text : unchanged)
        EXPECT_FALSE (unreadableReferencesAsSpaces (text).has_value()) << text;

    // The reader takes a name such a reference was written into; anything else stays refused.
    const std::string name = "<Preset name=\"Lead&#27;[1m\"/>";
    const auto xml = readOutsideXml (name.data(), name.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Lead [1m");

    for (const std::string refused : { "<a>&#1;</a>", "<a v=\"&#1\"/>", "<a v=\"&#0;\"><b v=\"1\"></a>", "<a v=\"&#1;", "<a v='&#1;\"/>" })
        EXPECT_EQ (readOutsideXml (refused.data(), refused.size()), nullptr) << refused;
}

//==============================================================================
// The names of the reproducers, for every character XML cannot hold: renamed, saved as a
// patch file, as a bank file under a name that holds such characters itself, and as a host state.
TEST (Names, EveryCharacterXmlCannotHoldIsSavedAsASpace)
{
    const auto chars = unholdable();
    OvraProcessor p;
    fillWithNames (p, chars, true);
    expectCleanNames (p.patches, chars.size());
    OvraTest::setParam (p, volume, 3.0f);

    Scratch scratch;
    const auto patchFile = scratch.folder.getChildFile ("Lead.xmlpreset");
    const auto bankFile = scratch.folder.getChildFile ("Bank" + charText (1) + charText (0x1b) + charText (0xd800) + charText (0xfffe) + ".xmlbank");
    ASSERT_TRUE (p.savePatchFile (patchFile));
    ASSERT_TRUE (p.saveBankFile (bankFile));
    EXPECT_EQ (p.bankName, "Bank    ");

    // The bank file, and the bank name its own name gives.
    OvraProcessor fromFile;
    juce::String error;
    ASSERT_TRUE (fromFile.loadPatchFile (bankFile, error)) << error;
    expectCleanNames (fromFile.patches, chars.size());
    EXPECT_EQ (fromFile.bankName, "Bank    ");

    // The patch file.
    OvraProcessor onePatch;
    ASSERT_TRUE (onePatch.loadPatchFile (patchFile, error)) << error;
    EXPECT_EQ (onePatch.getProgramName (0), "Lead [1m");
    EXPECT_FLOAT_EQ (onePatch.rawValue (volume), 3.0f);

    // The host state, into a fresh instance.
    OvraProcessor restored;
    restore (restored, stateOf (p));
    expectCleanNames (restored.patches, chars.size());
    EXPECT_EQ (restored.bankName, "Bank    ");
    EXPECT_EQ (restored.factoryBank, -1);
    EXPECT_FLOAT_EQ (restored.rawValue (volume), 3.0f);
}

// What an earlier build wrote when a name held such characters: its writers are today's, and
// wrote the names as they were held.
TEST (Names, DocumentsWrittenBeforeNamesWereCleanedLoadWithSpaces)
{
    const auto chars = unholdable();
    OvraProcessor old;
    fillWithNames (old, chars, false);
    old.bankName = "Bank" + charText (1);
    OvraTest::setParam (old, volume, 3.0f);

    Scratch scratch;
    const auto patchFile = scratch.folder.getChildFile ("Lead.xmlpreset");
    const auto bankFile = scratch.folder.getChildFile ("Old.xmlbank");
    ASSERT_TRUE (savePresetXml (patchFile, old.patches[0x1b - 4]));   // ESC, past tab, LF and CR
    ASSERT_TRUE (writeBankXml (bankFile, old.patches));
    const auto state = stateOf (old);

    EXPECT_TRUE (patchFile.loadFileAsString().contains ("Lead&#27;[1m"));
    EXPECT_TRUE (bankFile.loadFileAsString().contains ("&#65534;"));
    EXPECT_NE (std::string (static_cast<const char*> (state.getData()), state.getSize()).find ("bankName=\"Bank&#1;\""), std::string::npos);

    juce::Array<Patch> patches;
    juce::String error;
    ASSERT_TRUE (loadPresetFile (patchFile, patches, error)) << error;
    expectCleanNames (patches, 1);
    ASSERT_TRUE (loadPresetFile (bankFile, patches, error)) << error;
    expectCleanNames (patches, chars.size());

    OvraProcessor restored;
    restore (restored, state);
    expectCleanNames (restored.patches, chars.size());
    EXPECT_EQ (restored.bankName, "Bank ");
    EXPECT_FLOAT_EQ (restored.rawValue (volume), 3.0f);

    // And what it saves now restores the same.
    OvraProcessor again;
    restore (again, stateOf (restored));
    expectCleanNames (again.patches, chars.size());
    EXPECT_EQ (stateOf (again), stateOf (restored));
}

//==============================================================================
TEST (Names, BankNamesAreCutLikePatchNames)
{
    const auto row = patchToBankRow (Patch());
    const auto forty = juce::String::repeatedString ("b", maxPatchNameLength);

    const std::pair<juce::String, juce::String> fromStates[] = {
        { juce::String::repeatedString ("b", 1'000'000), forty },   // a tooltip would take seconds to lay it out
        { "two\nlines\r", "two lines " },
        { "", "" },
    };

    for (const auto& [stored, kept] : fromStates)
    {
        juce::XmlElement xml ("Ovra");
        xml.setAttribute ("bankName", stored);
        xml.setAttribute ("bankData", row);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);

        OvraProcessor p;
        restore (p, block);
        EXPECT_EQ (p.bankName, kept);
        EXPECT_EQ (p.factoryBank, -1);
    }

    // From the name of a file loaded or saved.
    Scratch scratch;
    OvraProcessor p;
    const auto longName = "Two\nLines" + juce::String::repeatedString ("c", 60);
    ASSERT_TRUE (p.saveBankFile (scratch.folder.getChildFile (longName + ".xmlbank")));
    EXPECT_EQ (p.bankName, keptName (longName));
    EXPECT_EQ (p.bankName, "Two Lines" + juce::String::repeatedString ("c", 31));

    OvraProcessor loaded;
    juce::String error;
    ASSERT_TRUE (loaded.loadPatchFile (scratch.folder.getChildFile (longName + ".xmlbank"), error)) << error;
    EXPECT_EQ (loaded.bankName, p.bankName);
}
