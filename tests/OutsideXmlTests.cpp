// SPDX-License-Identifier: GPL-3.0-or-later
// Outside text: the XML reader, the number reader, and hostile files and states through the
// patch-file reader and the processor.
#include "BinaryXml.h"
#include "OutsideXml.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Ovra;

using OvraTest::restore;
using OvraTest::stateOf;

namespace
{
// Builds the string by appending n copies of s. The whole size is reserved first because callers
// ask for up to 800,000 attributes or 200,000 tags.
std::string repeated (const std::string& s, int n)
{
    std::string r;
    r.reserve (s.size() * (size_t) n);
    for (int k = 0; k < n; ++k)
        r += s;
    return r;
}

// Gives a well-formed document exactly depth elements deep: all openings, then all closings. This
// lets the cases sit just inside and just past maxXmlDepth.
std::string nested (int depth)
{
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

/** An element with n attributes of distinct names. */
std::string attributes (int n)
{
    // The tag counts as one name, so n attributes make n + 1 names. That is why attributes
    // (maxXmlNames - 1) is the largest one the reader accepts.
    std::string r = "<a";
    for (int k = 0; k < n; ++k)
        r += " n" + std::to_string (k) + "=\"1\"";
    return r + "/>";
}

// Reads as strict UTF-8 unless told otherwise. Only a caller that passes
// XmlBytes::utf8OrWindows1252 gets the fallback for bytes that are not UTF-8.
std::unique_ptr<juce::XmlElement> read (const std::string& bytes, XmlBytes how = XmlBytes::utf8)
{
    return readOutsideXml (bytes.data(), bytes.size(), how);
}

// Builds a patch-file Param child for one parameter row. val goes in as given and is not escaped,
// so callers pass plain numbers.
std::string param (int row, const std::string& val)
{
    return "<Param id=\"" + std::string (paramDefs[row].id) + "\" val=\"" + val + "\"/>";
}

// Wraps the text in the binary framing that setStateInformation unpacks, so the bytes reach the
// processor as a host state would.
juce::MemoryBlock binaryOf (const std::string& text)
{
    return OvraTest::binaryXmlAround (text.data(), text.size());
}
} // namespace

//==============================================================================
TEST (OutsideXml, ReadsWellFormedDocumentsOnly)
{
    // A one-byte string holding NUL. It is a std::string so that concatenation keeps it; a string
    // literal would end at that byte.
    const std::string zero (1, '\0');
    // Each limit is tried at its value and one past it. A reader that allowed one too many, or
    // refused the largest legal document, fails here.
    const std::pair<std::string, bool> cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Ovra program=\"1\"><PARAM id=\"1\" value=\"2\"/></Ovra>", true },
        { "<Ovra><!-- <?x?> <a> --><?pi <a>?><![CDATA[<a>]]>text &amp; &#x41;</Ovra>", true },
        { "<Presets><Preset name=\"a &gt; b &#x10FFFF;\"><Param id=\"1\" val=\"0.5\"/></Preset></Presets>", true },
        { nested (17), true },
        { nested (maxXmlDepth), true },
        { nested (maxXmlDepth + 1), false },
        { nested (200000), false },
        { "<r>" + repeated ("<a/>", maxXmlElements - 1) + "</r>", true },
        { "<r>" + repeated ("<a/>", maxXmlElements) + "</r>", false },
        { attributes (maxXmlNames - 1), true },                // with the tag, every name the limit allows
        { attributes (maxXmlNames), false },
        { "<!DOCTYPE a><a/>", false },
        { "<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;&x;\">]><a v=\"&y;\"/>", false },
        { "<a v=\"&x;\"/>", false },                            // no entity but XML's own five
        { "<a>&#x" + zero + "</a>", false },
        { "<a>&#0;</a>", false },
        { "<a v=\"\xc3\x28\"/>", false },                       // broken UTF-8
        { "<a v=\"1\" v=\"2\"/>", false },
        { "<a><b></a>", false },
        { "<a/><b/>", false },
        { "", false },
    };

    // Messages are cut to 80 characters so the 200,000-deep case does not flood the output.
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (read (text) != nullptr, accepted) << text.substr (0, 80);

    // Elements and attributes in document order; text, comments and instructions left out.
    const auto xml = read ("<r b=\"&lt;1&gt;\" a=\"2\"><!-- c --><x/>text<y/><?p?><z><w/></z></r>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getAttributeName (0), "b");
    EXPECT_EQ (xml->getStringAttribute ("b"), "<1>");
    // Only elements count as children: the comment, the text and the instruction are dropped,
    // which leaves x, y and z. w lies one level down, inside z.
    EXPECT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName() + xml->getChildElement (1)->getTagName() + xml->getChildElement (2)->getTagName(), "xyz");
    EXPECT_EQ (xml->getChildElement (2)->getChildElement (0)->getTagName(), "w");

    // Bytes that are not UTF-8 may be taken as Windows-1252, where the patch reader allows it.
    EXPECT_EQ (read ("<a v=\"\x80 \xe9\"/>"), nullptr);
    // 0x80 and 0xe9 are not valid UTF-8 here. Read as Windows-1252 they are the euro sign and é,
    // which the check spells in UTF-8.
    const auto latin = read ("<a v=\"\x80 \xe9\"/>", XmlBytes::utf8OrWindows1252);
    ASSERT_NE (latin, nullptr);
    EXPECT_EQ (latin->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac \xc3\xa9")));
}

TEST (OutsideXml, NumbersNeverOverflow)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // readNumber takes a leading number and ignores what follows. It gives 0 when there are no
    // digits, ±infinity on overflow and 0 on underflow. The 400-zero case shows the exponent is
    // applied to the whole mantissa without overflowing on the way: 0.(399 zeros)1 times 1e400
    // gives 0.1.
    const std::pair<std::string, double> numbers[] = {
        { "1", 1.0 }, { "  -2.5e3x", -2500.0 }, { "+.5", 0.5 }, { "5.", 5.0 }, { "1e", 1.0 }, { "1e+", 1.0 },
        { "0.166667", 0.166667 }, { "-0.000000", -0.0 }, { "e5", 0.0 }, { ".", 0.0 }, { "-", 0.0 }, { "x1", 0.0 },
        { "-inf", -inf }, { "INFINITY", inf }, { "1e400", inf }, { "-1e400", -inf }, { "1e-400", 0.0 },
        { "1e30000000000", inf }, { "-1e30000000000", -inf }, { "1e-30000000000", 0.0 }, { "0e99999999999", 0.0 },
        { "0." + std::string (400, '0') + "1e400", 1.0e-1 }, { std::string (400, '9'), inf },
        { "0.00000000000000000001", 1.0e-20 }, { "123456789012345678901234567890", 1.2345678901234568e29 },
    };

    for (const auto& [text, expected] : numbers)
    {
        const double v = readNumber (text);
        EXPECT_EQ (v, expected) << text.substr (0, 40);
        // EXPECT_EQ counts -0.0 and 0.0 as equal, so the sign bit is checked apart from the value.
        // "-0.000000" must come back negative.
        EXPECT_EQ (std::signbit (v), std::signbit (expected)) << text.substr (0, 40);
    }

    EXPECT_TRUE (std::isnan (readNumber ("nan")));
    EXPECT_TRUE (std::isnan (readNumber (" -NaN5")));
    // readFiniteNumber returns 0 where readNumber would give a value that is not finite.
    EXPECT_EQ (readFiniteNumber ("1e400"), 0.0);

    // readLeadingInt stops at the first character that is not a digit, so 12.7 gives 12. A leading
    // '+' gives 0, and overflow is held at INT_MAX or INT_MIN.
    const std::pair<std::string, int> ints[] = {
        { "12.7", 12 }, { " -3", -3 }, { "+3", 0 }, { "x", 0 }, { "99999999999", std::numeric_limits<int>::max() },
        { "-2147483648", std::numeric_limits<int>::min() }, { "-" + std::string (100, '9'), std::numeric_limits<int>::min() },
    };

    for (const auto& [text, expected] : ints)
        EXPECT_EQ (readLeadingInt (text), expected) << text.substr (0, 40);
}

//==============================================================================
// Each case once crashed, hung, read out of bounds, overflowed, or refused a good file.
TEST (OutsideXml, HostileFilesAndStates)
{
    const std::string zero (1, '\0');
    const std::string volumeId = paramDefs[volume].id, polyphonyId = paramDefs[polyphony].id;
    const std::string defaultRow = Ovra::patchToBankRow (Patch()).toStdString();

    enum Path { patchFile, hostState };
    enum Outcome { refused, loaded };

    struct Case
    {
        const char* what;
        Path path;
        std::string bytes;
        Outcome outcome;
        // A row of -1 means no parameter is checked. The bank-field case uses it, and its values
        // are checked after the loop.
        int row = -1;          // for loaded cases: a row whose value is checked
        float value = 0.0f;
    };

    // The expected values show that values which overflow in patch files end up in range: 10 for
    // volume, 12 for polyphony, and 0 for -1e400. A non-finite value in a host PARAM leaves volume
    // at its default, while the rest of that state still loads.
    const Case cases[] = {
        { "bad escape, zero byte, then deep nesting", hostState, "<Ovra>&#x" + zero + repeated ("<a>", 200000), refused },
        { "bad escape at the end", hostState, "<Ovra>&#x", refused },   // 18 bytes with the framing
        { "bad escape after a non-UTF-8 byte", patchFile, "<Preset>\xff&#x" + zero + "</Preset>", refused },
        { "800,000 attributes", hostState, attributes (800000), refused },
        { "entity expansion", hostState, "<!DOCTYPE Ovra [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><Ovra bankName=\"&b;\"/>", refused },
        { "17 deep", patchFile, "<Preset>" + param (volume, "2") + nested (16) + "</Preset>", loaded, volume, 2.0f },
        { "a comment holding <?", patchFile, "<Preset><!-- <?x?> -->" + param (volume, "2") + "</Preset>", loaded, volume, 2.0f },
        { "huge exponent in a patch value", patchFile, "<Preset>" + param (volume, "1e30000000000") + "</Preset>", loaded, volume, 10.0f },
        { "1e39 in a patch value", patchFile, "<Preset>" + param (polyphony, "1e39") + "</Preset>", loaded, polyphony, 12.0f },
        { "-1e400 in a patch value", patchFile, "<Preset>" + param (volume, "-1e400") + "</Preset>", loaded, volume, 0.0f },
        { "huge exponent in a parameter value", hostState,
          "<Ovra><PARAM id=\"" + volumeId + "\" value=\"1e30000000000\"/><PARAM id=\"" + polyphonyId + "\" value=\"9\"/></Ovra>",
          loaded, volume, paramDefs[volume].defaultValue },
        { "huge exponent in a bank field", hostState,
          "<Ovra program=\"-2147483648\" factoryBank=\"99999999999999999999\" bankData=\"P,1e30000000000,1e30000000000\"/>",
          loaded, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Patch bytes go straight to loadPresetData, with no processor involved. Only the first
        // patch is checked.
        if (c.path == patchFile)
        {
            juce::Array<Patch> patches;
            juce::String error;
            const bool ok = loadPresetData (c.bytes.data(), c.bytes.size(), patches, error);
            ASSERT_EQ (ok, c.outcome == loaded) << error;
            if (ok && c.row >= 0)
            {
                EXPECT_EQ (patches[0].values[(size_t) c.row], c.value);
            }
            continue;
        }

        OvraProcessor p;
        // The processor is moved off its default program first, so a refused state that reset
        // anything would show up in the comparison with before.
        p.setCurrentProgram (4);
        const auto before = stateOf (p);
        // The listener counts program-change notifications. A state that loads must notify exactly
        // once, and a refused one not at all.
        OvraTest::HostEar ear;
        p.addListener (&ear);
        const auto block = binaryOf (c.bytes);
        p.setStateInformation (block.getData(), (int) block.getSize());
        p.removeListener (&ear);

        EXPECT_EQ (ear.programChanges, c.outcome == loaded ? 1 : 0);
        if (c.outcome == refused)
        {
            // A refused state must leave every byte of the saved state as it was, not just the
            // value of the checked row.
            EXPECT_EQ (stateOf (p), before);
        }
        if (c.row >= 0)
        {
            EXPECT_EQ (p.rawValue (c.row), c.value);
        }
    }

    // The bank field: the row loads, its number fields as 0 held to their ranges.
    OvraProcessor p;
    // program is INT_MIN and the bank row holds one patch, so the current patch must end up at 0,
    // the only one there is.
    const auto block = binaryOf ("<Ovra program=\"-2147483648\" bankData=\"P,1e30000000000,1e30000000000\"/>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_EQ (p.bankSize(), 1);
    EXPECT_EQ (p.currentPatch(), 0);
    EXPECT_EQ (p.patches[0].trim, 0.05f);
    EXPECT_EQ (p.patches[0].values[0], 0.0f);
}
