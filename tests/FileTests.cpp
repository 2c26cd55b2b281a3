// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAccess.h"
#include "ProcessorTestUtils.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Ovra;

namespace
{
using OvraTest::Scratch;

// Builds one Param element for the given row of paramDefs, taking the id from that row's
// definition and the value as raw text, so cases can hold malformed or out-of-range values.
juce::String param (int row, const juce::String& val)
{
    return "<Param id=\"" + juce::String (paramDefs[row].id) + "\" val=\"" + val + "\"/>";
}

// Everything one call of loadPresetData returns: whether it succeeded, the patches it filled and
// the error text it set.
struct Loaded
{
    bool ok = false;
    juce::Array<Patch> patches;
    juce::String error;
};

Loaded loadText (const juce::String& text)
{
    Loaded l;
    // The std::string holds the bytes for the whole call, so the pointer passed below stays valid
    // while the reader runs.
    const auto bytes = text.toStdString();
    l.ok = loadPresetData (bytes.data(), bytes.size(), l.patches, l.error);
    return l;
}

// The reader's messages, compared for exact equality: any change to their wording in the reader
// must be made here too.
const char* const notOurs = "This is not an Ovra preset or bank (.vstpreset, .xmlpreset or .xmlbank).";
const char* const damaged = "The preset file is damaged.";
const char* const otherPlugin = "This preset is for a different plugin: none of its parameters are Ovra's.";
} // namespace

//==============================================================================
TEST (PresetFiles, TheDefaultPatchIsWrittenByteForByte)
{
    Scratch s;
    const auto file = s.folder.getChildFile ("Init.xmlpreset");
    ASSERT_TRUE (savePresetXml (file, Patch()));

    juce::MemoryBlock written, expected;
    file.loadFileAsData (written);
    // Any change to the writer's spacing, line endings or number format shows up here as a byte
    // mismatch against the stored fixture.
    juce::File (OVRA_TEST_FIXTURES).getChildFile ("init.xmlpreset").loadFileAsData (expected);
    EXPECT_EQ (written, expected);
}

TEST (PresetFiles, WriterLayoutAndRoundTrips)
{
    Scratch s;
    Patch odd;
    // Holds all five XML-special characters, but only the escaping of &, <, > and " is checked
    // below; how the apostrophes come out is left open.
    odd.name = "Fish & <Chips> \"quoted\" 'too'";
    odd.values[bendRange] = 2.0f;
    odd.values[volume] = -1.0e-9f;   // out of range, but written as held
    const auto file = s.folder.getChildFile ("odd.xmlpreset");
    ASSERT_TRUE (savePresetXml (file, odd));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("name=\"Fish &amp; &lt;Chips&gt; &quot;quoted&quot; "));
    // bendRange is written as a fraction of 12: 2.0 becomes 2/12, which is 0.166667 to six places.
    EXPECT_TRUE (text.contains ("val=\"" + juce::String ((double) (2.0f / 12.0f), 6) + "\""));
    // Six decimal places keep the sign of a tiny negative, so -1e-9 is written as -0.000000 rather
    // than 0.000000.
    EXPECT_TRUE (text.contains ("val=\"-0.000000\""));

    juce::Array<Patch> back;
    juce::String error;
    ASSERT_TRUE (loadPresetFile (file, back, error)) << error;
    ASSERT_EQ (back.size(), 1);
    EXPECT_EQ (back[0].name, odd.name);
    // 0.166667 times 12 is 2.000004, yet exactly 2.0 comes back, so the reader lands on the whole
    // value rather than keeping the product.
    EXPECT_EQ (back[0].values[bendRange], 2.0f);

    // A long name pushes "category" onto a line of its own, under the first attribute.
    Patch longName;
    longName.name = juce::String::repeatedString ("x", 33);
    ASSERT_TRUE (savePresetXml (file, longName));
    const auto lines = juce::StringArray::fromLines (file.loadFileAsString());
    EXPECT_EQ (lines[2], "<Preset pluginId=\"4f767261\" name=\"" + longName.name + "\"");
    EXPECT_EQ (lines[3], "        category=\"User\">");

    // A bank: "Presets" around three "Preset" elements, "Param" lines four deep.
    juce::Array<Patch> three;
    // Three default patches that differ only in name.
    for (auto name : { "One", "Two", "Three" })
    {
        Patch p;
        p.name = name;
        three.add (p);
    }

    const auto bankFile = s.folder.getChildFile ("Three.xmlbank");
    ASSERT_TRUE (writeBankXml (bankFile, three));
    const auto bank = juce::StringArray::fromLines (bankFile.loadFileAsString());
    EXPECT_EQ (bank[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ (bank[1], "");
    EXPECT_EQ (bank[2], "<Presets>");
    EXPECT_EQ (bank[3], "  <Preset pluginId=\"4f767261\" name=\"One\" category=\"User\">");
    // Index 4 is the first Param of the first Preset, and row 0 comes first.
    EXPECT_EQ (bank[4], "    " + param (0, "0.000000"));
    // The closing tag comes exactly numParams lines after the first Param, so each Preset holds
    // one Param line per row and nothing else.
    EXPECT_EQ (bank[4 + numParams], "  </Preset>");
    // The text ends with a line break, so the last element is the empty text after it, and the
    // closing tag is second from the end.
    EXPECT_EQ (bank[bank.size() - 2], "</Presets>");
    EXPECT_TRUE (bankFile.loadFileAsString().contains ("</Presets>\r\n"));
}

//==============================================================================
TEST (PresetFiles, ReaderErrorsInTheOrderOfTheChecks)
{
    // Each case is built to pass every check before the one whose message it expects: the
    // exact-case search for the outer tag gives notOurs, XML parsing gives damaged, and a parsed
    // element with no known parameter id gives otherPlugin.
    const std::pair<juce::String, const char*> cases[] = {
        { "", notOurs },
        { "</Preset><Preset>" + param (0, "1") + "", notOurs },
        { "<preset>" + param (0, "1") + "</preset>", notOurs },                      // the byte search is exact
        { "</Presets><Presets><Preset>" + param (4, "3") + "</Preset></Presets>", notOurs },   // no retry with "<Preset"
        { "<Preset>" + param (0, "1").replace ("/>", ">") + "</Preset>", damaged },   // an unclosed Param
        { "<Preset><!DOCTYPE x>" + param (0, "1") + "</Preset>", damaged },
        { "<Preset>" + juce::String::repeatedString ("<a>", 30000) + "</Preset>", damaged },   // deeper than any file
        { "<Presets></Presets>", otherPlugin },
        { "<Preset><Param id=\"1\" val=\"1\"/><Param ID=\"" + juce::String (paramDefs[0].id) + "\" val=\"1\"/></Preset>", otherPlugin },
        { "<Presets><Other/><Preset><Param id=\"9\" val=\"1\"/></Preset><Preset>" + param (0, "1") + "</Preset></Presets>", otherPlugin },
        { "<Preset><Other/></Preset>", otherPlugin },
    };

    for (const auto& [text, expected] : cases)
    {
        const auto l = loadText (text);
        // Only the first 80 characters are printed, because the nested case is 30000 times 3, or
        // 90000, characters long.
        EXPECT_FALSE (l.ok) << text.substring (0, 80);
        EXPECT_EQ (l.error, expected) << text.substring (0, 80);
    }
}

TEST (PresetFiles, ReaderValuesNamesAndCase)
{
    // Values that cannot be read at all leave the patch's default in place.
    const Patch defaults;

    struct Case
    {
        int row;
        const char* val;
        float stored;
    };

    const Case cases[] = {
        { polyphony, "0", 1.0f }, { polyphony, "13", 12.0f }, { polyphony, "6.5", 6.0f }, { polyphony, "7.5", 8.0f },
        { polyphony, "4294967296", 12.0f }, { polyphony, "-4294967296", 1.0f },
        { mono, "0.5", 1.0f }, { mono, "0.4999", 0.0f },
        { bendRange, "0.166667", 2.0f }, { bendRange, "2", 12.0f }, { bendRange, "-1", 0.0f }, { bendRange, "1e9", 12.0f },
        { volume, "11", 10.0f }, { portamentoTime, "-7", -6.0f }, { portamentoTime, "1", 0.0f },
        { volume, "", defaults.values[volume] }, { volume, "abc", defaults.values[volume] }, { volume, "-", defaults.values[volume] },
        { volume, "x1", 0.0f },                                     // a letter then a digit: 0, limited to the range
        { drive, "x1", 1.7f },
        { volume, "nan1", 0.0f }, { volume, "inf9", 0.0f },         // spelled out: read as 0
        { volume, "1e99", 10.0f }, { polyphony, "-1e99", 1.0f },    // beyond a float: the end of the range
        { polyphony, "nan1", 1.0f },
    };

    for (const auto& c : cases)
    {
        // Each case loads a one-Param preset, so only the row under test differs from the
        // defaults.
        const auto l = loadText ("<Preset name=\"P\">" + param (c.row, c.val) + "</Preset>");
        ASSERT_TRUE (l.ok) << c.val;
        EXPECT_EQ (l.patches[0].values[(size_t) c.row], c.stored) << paramDefs[c.row].name << " val=\"" << c.val << "\"";
    }

    // Names: missing, commas, spaces, and tags in any case once parsed; later ids win; text around is ignored.
    const auto l = loadText (juce::String ("binary\x01header <?xml version=\"1.0\"?>")
                             + "<Presets><preset>" + param (0, "-1") + "</preset>"
                             + "<PRESET name=\"  Warm, soft  \"><PARAM id=\"" + paramDefs[volume].id + "\" val=\"3\"/>"
                             + "<param id=\"" + paramDefs[volume].id + "\" val=\"4\"/></PRESET></Presets>trailing <Preset>");
    // The binary prefix and the XML declaration before the outer tag are skipped, as is the text
    // after its close.
    ASSERT_TRUE (l.ok) << l.error;
    ASSERT_EQ (l.patches.size(), 2);
    // The first Preset has no name attribute and falls back to "Untitled". Its lower-case tag is
    // accepted once the outer "<Presets" has been found by the exact byte search.
    EXPECT_EQ (l.patches[0].name, "Untitled");
    EXPECT_EQ (l.patches[0].values[0], -1.0f);
    // Commas become spaces and the ends are trimmed, so "  Warm, soft  " becomes "Warm  soft" with
    // two inner spaces.
    EXPECT_EQ (l.patches[1].name, "Warm  soft");
    // Two Params with the volume id: the later value, 4, replaces the earlier 3.
    EXPECT_EQ (l.patches[1].values[volume], 4.0f);
    // A name that is not a factory patch's gets a trim of 1.
    EXPECT_EQ (l.patches[1].trim, 1.0f);
}

//==============================================================================
TEST (PatchFiles, LoadingAPatchOrABankIntoTheProcessor)
{
    Scratch s;
    OvraProcessor p;
    p.setCurrentProgram (6);

    // One patch replaces the current one; a factory name brings its trim back.
    const auto& factoryPatch = factoryBanks()[0].patches.getReference (40);
    const auto single = s.folder.getChildFile ("single.xmlpreset");
    ASSERT_TRUE (savePresetXml (single, factoryPatch));

    juce::String error;
    // Cleared first, so that the check below proves the load itself raised the request.
    p.voiceResetRequest = false;
    ASSERT_TRUE (p.loadPatchFile (single, error)) << error;
    EXPECT_EQ (p.getProgramName (6), factoryPatch.name);
    EXPECT_EQ (p.patches[6].trim, factoryPatch.trim);
    EXPECT_EQ (p.patchTrim.load(), factoryPatch.trim);
    EXPECT_EQ (p.currentPatch(), 6);
    // Loading into a factory bank stops it counting as that factory bank, but its name stays.
    EXPECT_EQ (p.factoryBank, -1);
    EXPECT_EQ (p.bankName, "Default");
    EXPECT_TRUE (p.voiceResetRequest.load());

    // A bank with one "Preset" does the same.
    Patch mine;
    mine.name = "Mine";
    const auto oneBank = s.folder.getChildFile ("One.xmlbank");
    ASSERT_TRUE (writeBankXml (oneBank, { mine }));
    // A bank file with a single Preset replaces only the current patch, so the bank keeps its 128
    // slots.
    ASSERT_TRUE (p.loadPatchFile (oneBank, error));
    EXPECT_EQ (p.bankSize(), 128);
    EXPECT_EQ (p.getProgramName (6), "Mine");
    // "Mine" matches no factory name, so its trim is 1.
    EXPECT_EQ (p.patches[6].trim, 1.0f);

    // A bank replaces the bank, is named after its file and selects program 0.
    const auto bankFile = s.folder.getChildFile ("Stage Set.xmlbank");
    ASSERT_TRUE (writeBankXml (bankFile, factoryBanks()[1].patches));
    ASSERT_TRUE (p.loadPatchFile (bankFile, error));
    EXPECT_EQ (p.bankName, "Stage Set");
    EXPECT_EQ (p.bankSize(), 20);
    EXPECT_EQ (p.currentPatch(), 0);
    for (int k = 0; k < 20; ++k)
    {
        const auto& original = factoryBanks()[1].patches.getReference (k);
        EXPECT_EQ (p.patches[k].name, original.name);
        // The file carries no trim. Each one comes back from trimsByName, looked up by the patch
        // name.
        EXPECT_EQ (p.patches[k].trim, p.trimsByName.at (original.name));
        for (int row = 0; row < numParams; ++row)
            EXPECT_NEAR (p.patches[k].values[(size_t) row], original.values[(size_t) row], 1.0e-5f);
    }
}

TEST (PatchFiles, AFailedLoadChangesNothing)
{
    Scratch s;
    OvraProcessor p;
    p.loadFactoryBank (2);
    p.setCurrentProgram (3);
    juce::MemoryBlock before;
    // The whole serialised state is the reference: each failed load below must leave it unchanged
    // byte for byte.
    p.getStateInformation (before);

    const auto huge = s.folder.getChildFile ("huge.vstpreset");
    huge.create();
    // One byte over the cap. resize_file makes the file that size without writing any data.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) maxPresetFileBytes + 1);

    // Listed by a chooser like any patch file, but endless or blocking when read.
    const auto zeros = s.folder.getChildFile ("zeros.xmlpreset"), noise = s.folder.getChildFile ("noise.xmlbank");
    const auto fifo = s.folder.getChildFile ("fifo.xmlpreset");
    // /dev/zero and /dev/urandom never end, and opening a FIFO with no writer blocks, so the
    // reader must refuse them before or while reading.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeros, false));
    ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (noise, false));
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    ::alarm (60);   // a read that blocks ends the run rather than hanging it

    const std::pair<juce::File, const char*> cases[] = {
        { s.folder.getChildFile ("missing.xmlpreset"), "Could not read the file." },
        { s.folder, "Could not read the file." },
        { huge, "Could not read the file." },
        { zeros, "Could not read the file." },
        { noise, "Could not read the file." },
        { fifo, "Could not read the file." },
        { s.write ("empty.xmlpreset", ""), notOurs },
        { s.write ("broken.xmlpreset", "<Preset><Param id=\"1\"</Preset>"), damaged },
        { s.write ("foreign.vstpreset", "VST3 header <Preset><Param id=\"5\" val=\"1\"/></Preset>"), otherPlugin },
    };

    for (const auto& [file, expected] : cases)
    {
        juce::String error;
        EXPECT_FALSE (p.loadPatchFile (file, error)) << file.getFileName();
        EXPECT_EQ (error, expected) << file.getFileName();

        juce::MemoryBlock after;
        p.getStateInformation (after);
        EXPECT_EQ (after, before) << file.getFileName();
    }

    ::alarm (0);
}

TEST (PatchFiles, ReadingStopsAtTheCap)
{
    Scratch s;
    const auto file = s.write ("ten.xmlpreset", "0123456789");
    juce::MemoryBlock bytes;
    // The cap is inclusive: a ten-byte file reads with a cap of 10.
    EXPECT_TRUE (readRegularFile (file, 10, bytes));
    EXPECT_EQ (bytes.getSize(), 10u);
    EXPECT_FALSE (readRegularFile (file, 9, bytes));
    // Over the cap, the buffer is emptied rather than left holding the first nine bytes.
    EXPECT_EQ (bytes.getSize(), 0u);

    // A symbolic link to a regular file reads as the file.
    const auto link = s.folder.getChildFile ("link.xmlpreset");
    ASSERT_TRUE (file.createSymbolicLink (link, false));
    EXPECT_TRUE (readRegularFile (link, 10, bytes));
    EXPECT_EQ (bytes.toString(), "0123456789");

#if JUCE_LINUX
    // A file whose size says 0 is still read no further than the cap.
    EXPECT_EQ (juce::File ("/proc/self/status").getSize(), 0);
    // The reported size is 0, so only counting bytes as they arrive keeps this read under 16.
    EXPECT_FALSE (readRegularFile (juce::File ("/proc/self/status"), 16, bytes));
    EXPECT_TRUE (readRegularFile (juce::File ("/proc/self/status"), 1 << 20, bytes));
    EXPECT_GT (bytes.getSize(), 16u);
#endif
}

TEST (PatchFiles, SavingCapturesTheLiveValues)
{
    Scratch s;
    OvraProcessor p;
    p.setCurrentProgram (2);
    OvraTest::setParam (p, Ovra::volume, 3.0f);

    ASSERT_TRUE (p.savePatchFile (s.folder.getChildFile ("turned.xmlpreset")));
    // Saving copies the live parameter values into the current slot, patches[2], before writing.
    EXPECT_FLOAT_EQ (p.patches[2].values[Ovra::volume], 3.0f);
    EXPECT_EQ (p.factoryBank, -1);
    EXPECT_EQ (p.bankName, "Default");

    ASSERT_TRUE (p.saveBankFile (s.folder.getChildFile ("My Bank.xmlbank")));
    // A bank save renames the bank after the file name without its extension, while the patch save
    // above left the name alone.
    EXPECT_EQ (p.bankName, "My Bank");

    // A folder that cannot exist: its parent is a regular file. The capture happens regardless.
    OvraProcessor q;
    q.setCurrentProgram (4);
    OvraTest::setParam (q, filterFreq, 2.0f);
    // A regular file used as a folder, so no child path under it can be created.
    const auto blocker = s.write ("blocker", "a file, not a folder");
    EXPECT_FALSE (q.savePatchFile (blocker.getChildFile ("x.xmlpreset")));
    EXPECT_FALSE (q.saveBankFile (blocker.getChildFile ("y.xmlbank")));
    // The live values are captured into slot 4 even though both writes failed.
    EXPECT_FLOAT_EQ (q.patches[4].values[filterFreq], 2.0f);
    EXPECT_EQ (q.factoryBank, -1);
    // A failed bank save does not rename the bank.
    EXPECT_EQ (q.bankName, "Default");

    // A save that cannot replace what is there reports it and leaves it as it was.
    const auto taken = s.folder.getChildFile ("taken.xmlpreset");
    // A directory with a file inside sits where the preset would go, so the save must refuse
    // rather than remove it.
    taken.createDirectory();
    taken.getChildFile ("inside").replaceWithText ("kept");
    EXPECT_FALSE (q.savePatchFile (taken));
    EXPECT_TRUE (taken.isDirectory());
    EXPECT_EQ (taken.getChildFile ("inside").loadFileAsString(), "kept");
}

//==============================================================================
namespace
{
Patch named (const char* name)
{
    Patch p;
    p.name = name;
    return p;
}

/** The patch name in a file, or what kept it from loading. */
juce::String nameIn (const juce::File& file)
{
    juce::Array<Patch> patches;
    juce::String error;
    // Returns either the name or the error text, so a single comparison checks both a file's
    // content and whether it loads.
    return loadPresetFile (file, patches, error) ? patches[0].name : error;
}

/** Files in the folder that are not among the given ones: a save left them behind. */
juce::StringArray leftovers (const juce::File& folder, const juce::StringArray& known)
{
    juce::StringArray names;
    // Lists every entry, without recursing. The killed-save test relies on this to find the hidden
    // temporary file.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (! known.contains (entry.getFile().getFileName()))
            names.add (entry.getFile().getFileName());
    return names;
}
/** Saves a bank in this process with files limited to 4 kB, as a disk that fills up would stop
    it; exits 0 when the save reported its failure. SIG_DFL makes the limit kill the process in
    the middle of the save instead. */
[[noreturn]] void saveBankUnderSizeLimit (const juce::File& file, const juce::Array<Patch>& patches, void (*onLimit) (int))
{
    // A zero core limit keeps a child killed by SIGXFSZ from leaving a core file. 4096 bytes is
    // far below forty patches of numParams lines each.
    const rlimit limit { 4096, 4096 }, noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);
    ::setrlimit (RLIMIT_FSIZE, &limit);
    ::signal (SIGXFSZ, onLimit);
    ::_exit (writeBankXml (file, patches) ? 1 : 0);
}
} // namespace

TEST (PatchFiles, SavingReplacesOnlyRegularFilesAndKeepsLinks)
{
    Scratch s;
    // Written empty and then saved, so the file's name reads as "Old" through nameIn.
    const auto old = s.write ("old.xmlpreset", "");
    ASSERT_TRUE (savePresetXml (old, named ("Old")));

    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File& folder)> make;
        bool saved;
    };

    // Each case copies the "Old" preset under a new name and sets its mode, so that a save's
    // result and any change of permissions can both be seen.
    const auto fileNamed = [&old] (const juce::String& name, int mode)
    {
        return [&old, name, mode] (const juce::File& folder)
        {
            const auto f = folder.getChildFile (name);
            old.copyFileTo (f);
            ::chmod (f.getFullPathName().toRawUTF8(), (mode_t) mode);
            return f;
        };
    };

    // A relative target resolves against the link's own folder: "real.xmlpreset" is the file next
    // to the link, and ".." is the parent folder.
    const auto linkTo = [] (const juce::String& name, const char* to)
    {
        return [name, to] (const juce::File& folder)
        {
            const auto link = folder.getChildFile (name);
            std::filesystem::create_symlink (to, link.getFullPathName().toStdString());
            return link;
        };
    };

    const Case cases[] = {
        { "a new file", [] (const juce::File& f) { return f.getChildFile ("new.xmlpreset"); }, true },
        { "an existing file", fileNamed ("Bass.xmlpreset", 0640), true },
        { "a 240-character name", fileNamed (juce::String::repeatedString ("n", 230) + ".xmlpreset", 0644), true },
        { "a link to a file", [&] (const juce::File& f) { fileNamed ("real.xmlpreset", 0644) (f); return linkTo ("link.xmlpreset", "real.xmlpreset") (f); }, true },
        { "a read-only file", fileNamed ("locked.xmlpreset", 0444), false },
        { "an empty folder", [] (const juce::File& f) { const auto d = f.getChildFile ("X.xmlpreset"); d.createDirectory(); return d; }, false },
        { "a FIFO", [] (const juce::File& f) { const auto p = f.getChildFile ("pipe.xmlpreset"); ::mkfifo (p.getFullPathName().toRawUTF8(), 0644); return p; }, false },
        { "a broken link", linkTo ("broken.xmlpreset", "nowhere.xmlpreset"), false },
        { "a link to a folder", linkTo ("folder.xmlpreset", ".."), false },
        { "a link to a device", linkTo ("null.xmlpreset", "/dev/null"), false },
        { "a name under a file", [&old] (const juce::File&) { return old.getChildFile ("x.xmlpreset"); }, false },
    };

    for (const auto& c : cases)
    {
        // A fresh folder per case keeps each case's leftovers its own.
        Scratch here;
        const auto target = c.make (here.folder);
        std::error_code ec;
        // symlink_status does not follow links, so a link keeps reporting as a link. The
        // error_code turns a missing path into not_found instead of an exception.
        const auto typeBefore = std::filesystem::symlink_status (target.getFullPathName().toStdString(), ec).type();
        const auto contentBefore = nameIn (target);
        // status follows links, so a link's case compares the permissions of the file it points
        // to.
        const auto modeBefore = std::filesystem::status (target.getFullPathName().toStdString(), ec).permissions();
        const auto namesBefore = leftovers (here.folder, {});

        EXPECT_EQ (savePresetXml (target, named ("New")), c.saved) << c.what;

        // A link stays a link, a folder a folder; what a refused save met is left as it was.
        const bool existed = typeBefore != std::filesystem::file_type::not_found;
        if (existed)
        {
            EXPECT_EQ (std::filesystem::symlink_status (target.getFullPathName().toStdString(), ec).type(), typeBefore) << c.what;
        }
        if (existed && c.saved)
        {
            // A replacing save keeps the old mode: the 0640 file stays 0640.
            EXPECT_EQ (std::filesystem::status (target.getFullPathName().toStdString(), ec).permissions(), modeBefore) << c.what;
        }
        // A refused save leaves the old content, or for a folder, FIFO or broken link the same
        // read error as before.
        EXPECT_EQ (nameIn (target), c.saved ? juce::String ("New") : contentBefore) << c.what;

        auto expectedNames = namesBefore;
        // Only the new file's case adds a name. Any other new entry is a temporary file the save
        // left behind.
        if (c.saved)
            expectedNames.addIfNotAlreadyThere (target.getFileName());
        EXPECT_EQ (leftovers (here.folder, expectedNames), juce::StringArray()) << c.what;
    }
}

TEST (PatchFiles, AShortWriteOrAKilledSaveLeavesTheOldFile)
{
    Scratch s;
    const auto bankFile = s.folder.getChildFile ("Twenty.xmlbank");
    ASSERT_TRUE (writeBankXml (bankFile, factoryBanks()[1].patches));
    const auto contents = [&bankFile]
    {
        juce::MemoryBlock bytes;
        bankFile.loadFileAsData (bytes);
        return bytes;
    };
    const auto before = contents();

    // Forty patches, twice the bank on disk, so the write passes the 4 kB limit.
    juce::Array<Patch> bigger = factoryBanks()[1].patches;
    bigger.addArray (factoryBanks()[1].patches);

    // A full disk: writes stop short of the end, as under "ulimit -f" with SIGXFSZ ignored.
    EXPECT_EXIT (saveBankUnderSizeLimit (bankFile, bigger, SIG_IGN), testing::ExitedWithCode (0), "");

    // The child's own exit code 0 shows the short write was reported. Here the old file is
    // unchanged and no temporary file is left.
    EXPECT_EQ (contents(), before);
    EXPECT_EQ (leftovers (s.folder, { bankFile.getFileName() }), juce::StringArray());

    // Killed in the middle of a save: the half-written file is one no chooser lists.
    EXPECT_EXIT (saveBankUnderSizeLimit (bankFile, bigger, SIG_DFL), testing::KilledBySignal (SIGXFSZ), "");

    EXPECT_EQ (contents(), before);
    const auto left = leftovers (s.folder, { bankFile.getFileName() });
    // Killed mid-write, the save leaves exactly one extra file beside the untouched bank.
    ASSERT_EQ (left.size(), 1);
    // The same three extensions the load message names.
    const juce::WildcardFileFilter patterns ("*.vstpreset;*.xmlpreset;*.xmlbank", {}, {});
    const auto temporary = s.folder.getChildFile (left[0]);
    // Hidden and carrying no patch extension, the partial file is shown by neither a chooser nor
    // this pattern.
    EXPECT_TRUE (temporary.isHidden()) << left[0];
    EXPECT_FALSE (patterns.isFileSuitable (temporary)) << left[0];
}

TEST (PatchFiles, ASavedNameKeepsEverythingTyped)
{
    // Only paths are compared. The folder is never created.
    const juce::File folder ("/patches");
    const std::pair<const char*, const char*> cases[] = {
        { "Vol. 1", "Vol. 1.xmlpreset" },
        { "Bass", "Bass.xmlpreset" },
        { "Bass.xmlpreset", "Bass.xmlpreset" },
        { "Bass.XMLPRESET", "Bass.XMLPRESET" },
        { "Bass.xmlbank", "Bass.xmlpreset" },
        { "Bass.vstpreset", "Bass.xmlpreset" },
        { "Bass.txt", "Bass.txt.xmlpreset" },
        { "v1.2.xmlbank", "v1.2.xmlpreset" },
        { ".xmlbank", ".xmlbank.xmlpreset" },
    };

    for (const auto& [typed, saved] : cases)
        EXPECT_EQ (withSaveExtension (folder.getChildFile (typed), "xmlpreset"), folder.getChildFile (saved)) << typed;

    // The same rule with "xmlbank" as the extension: an .xmlpreset name has its extension
    // replaced.
    EXPECT_EQ (withSaveExtension (folder.getChildFile ("Live Set.xmlpreset"), "xmlbank"), folder.getChildFile ("Live Set.xmlbank"));
}
