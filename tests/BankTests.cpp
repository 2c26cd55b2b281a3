// SPDX-License-Identifier: GPL-3.0-or-later
#include "Banks.h"
#include "OvraAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace Ovra;

namespace
{
// Checks how bank and trim texts become patches, and what the four built-in banks and the embedded
// assets hold. The text tests build a bank with bankFromTexts and compare each row with a default
// Patch, so any change to the defaults shows up in every case. valuesLine makes synthetic
// comma-separated lines and resourceText reads an embedded asset as text, and the factory tests
// compare the banks against those assets. Every factory test goes through factoryBanks(), which
// one test checks returns the same object on each call.
juce::String valuesLine (const juce::String& name, int fields)
{
    juce::StringArray parts { name };
    // Field k holds k % 7, so the value for row r, which is field r + 1, is (r + 1) % 7: for
    // example 1, 2, … 6, 0, 1 and so on.
    for (int k = 1; k < fields; ++k)
        parts.add (juce::String (k % 7));
    return parts.joinIntoString (",");
}

juce::String resourceText (const char* name)
{
    int size = 0;
    // The name must be one of those listed in Assets.LookUpByResourceName, which expects an
    // unknown name to give a null pointer and size 0.
    const auto* data = OvraAssets::getNamedResource (name, size);
    return juce::String::createStringFromData (data, size);
}
} // namespace

TEST (Patch, DefaultIsTheInitialPatch)
{
    const Patch p;
    EXPECT_EQ (p.name, "Init");
    // With no trim text, a patch's trim is 1, the same as the initial patch has.
    EXPECT_EQ (p.trim, 1.0f);
    EXPECT_EQ (p.values[polyphony], 6.0f);
    EXPECT_EQ (p.values[volume], 7.05f);
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ (p.values[(size_t) row], paramDefs[row].defaultValue) << paramDefs[row].name;
}

TEST (BankText, FieldsReadAsTheyStand)
{
    const Patch defaults;

    struct Case
    {
        const char* line;
        const char* name;
        // Only the rows a case names are checked against these values; every other row must equal
        // the default Patch's row.
        std::map<int, float> values;   // rows that differ from the defaults
    };

    // Worked example: "x,1,,3" gives the name "x", row 0 = 1, row 1 = 0 from the empty field, and
    // row 2 = 3, with the rest left at their defaults. The name keeps its spaces as written, and
    // "abc" reads as 0.
    const Case cases[] = {
        { "Only A Name", "Only A Name", {} },
        { "x,1,,3", "x", { { 0, 1.0f }, { 1, 0.0f }, { 2, 3.0f } } },           // an empty field is 0
        { "Spaced, 5,abc,1e-06", "Spaced", { { 0, 5.0f }, { 1, 0.0f }, { 2, 1.0e-6f } } },
        { "  Two Spaces ,2", "  Two Spaces ", { { 0, 2.0f } } },
        // Numbers a float cannot hold, and non-numbers, read as 0 rather than reaching a parameter.
        { "Odd,nan,inf,-inf,1e39,1e999", "Odd", { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto bank = bankFromTexts ("B", c.line, {});
        ASSERT_EQ (bank.patches.size(), 1);
        const auto& p = bank.patches.getReference (0);
        EXPECT_EQ (p.name, c.name);
        EXPECT_EQ (p.trim, 1.0f);

        for (int row = 0; row < numParams; ++row)
        {
            const auto it = c.values.find (row);
            EXPECT_EQ (p.values[(size_t) row], it != c.values.end() ? it->second : defaults.values[(size_t) row])
                << paramDefs[row].name;
        }
    }
}

TEST (BankText, ValuesOutsideTheirRangeAreKept)
{
    juce::String line ("Loud");
    // This writes the defaults for every row before volume, then 20 as the volume field, so that
    // volume is the only row that changes.
    for (int row = 0; row < volume; ++row)
        line << "," << paramDefs[row].defaultValue;
    line << ",20";

    EXPECT_EQ (bankFromTexts ("B", line, {}).patches[0].values[volume], 20.0f);
}

TEST (BankText, SurplusFieldsAreIgnored)
{
    // One name plus 94 values. The test relies on there being more values than rows, so the extra
    // fields must be dropped.
    const auto bank = bankFromTexts ("B", valuesLine ("Wide", 95), {});
    ASSERT_EQ (bank.patches.size(), 1);
    const auto& p = bank.patches.getReference (0);
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ (p.values[(size_t) row], (float) ((row + 1) % 7));
}

TEST (BankText, LineEndsAndBlankLinesKeepPatchesPairedWithTrims)
{
    const juce::String lines[] = { "First,1", "Second,2", "Third,3" };
    const juce::String trims[] = { "1.5", "0.01", "75" };

    for (const juce::String eol : { "\n", "\r\n", "\r" })
    {
        SCOPED_TRACE (juce::String (eol).replace ("\r", "CR").replace ("\n", "LF"));
        // Blank lines and lines of only spaces or tabs sit between the patches, and the trim text
        // has blank lines too. Patches and trims still pair up in the order of their non-blank
        // lines. The expected trims show clamping to the range 0.05 to 50: 0.01 becomes 0.05 and
        // 75 becomes 50.
        const auto bankText = eol + lines[0] + eol + "   " + eol + lines[1] + eol + eol + "\t" + eol + lines[2] + eol;
        const auto trimText = trims[0] + eol + " " + eol + eol + trims[1] + eol + trims[2];

        const auto bank = bankFromTexts ("B", bankText, trimText);
        ASSERT_EQ (bank.patches.size(), 3);
        EXPECT_EQ (bank.name, "B");
        EXPECT_EQ (bank.patches[0].name, "First");
        EXPECT_EQ (bank.patches[2].values[0], 3.0f);
        EXPECT_EQ (bank.patches[0].trim, 1.5f);
        EXPECT_EQ (bank.patches[1].trim, 0.05f);   // clamped up
        EXPECT_EQ (bank.patches[2].trim, 50.0f);   // clamped down
    }

    // Three patches but two trims. "nan" reads as 0 and is clamped to 0.05, and the third patch,
    // with no trim line, keeps 1.
    const auto fewerTrims = bankFromTexts ("B", "A\nB\nC", "2\nnan");
    EXPECT_EQ (fewerTrims.patches[0].trim, 2.0f);
    EXPECT_EQ (fewerTrims.patches[1].trim, 0.05f);  // no number: 0, clamped like any low trim
    EXPECT_EQ (fewerTrims.patches[2].trim, 1.0f);   // no trim line

    // An empty bank text gives no patches, even when trim lines are there.
    EXPECT_EQ (bankFromTexts ("Empty", {}, "1\n2").patches.size(), 0);
}

//==============================================================================
TEST (FactoryBanks, FourBanksOfTheirSizesBuiltOnce)
{
    const auto& banks = factoryBanks();
    // Two calls return the same address, so the banks are built once and shared.
    EXPECT_EQ (&banks, &factoryBanks());
    ASSERT_EQ (banks.size(), 4u);

    const std::pair<const char*, int> expected[] = { { "Default", 128 }, { "Tessmar", 20 }, { "Hx", 90 }, { "More patches", 91 } };
    std::set<juce::String> distinct;

    for (size_t b = 0; b < 4; ++b)
    {
        EXPECT_EQ (banks[b].name, expected[b].first);
        EXPECT_EQ (banks[b].patches.size(), expected[b].second);

        std::map<juce::String, int> count;
        for (const auto& p : banks[b].patches)
        {
            distinct.insert (p.name);
            ++count[p.name];
        }

        // Each name adds one fewer than the number of times it appears, so the total counts
        // duplicates. Banks 0 and 3 each have exactly one.
        int repeated = 0;
        for (const auto& [name, n] : count)
            repeated += n - 1;
        EXPECT_EQ (repeated, (b == 0 || b == 3) ? 1 : 0) << banks[b].name;
    }

    // This counts distinct names across all four banks together, so a name that appears in two
    // banks counts once.
    EXPECT_EQ (distinct.size(), 165u);
}

TEST (FactoryBanks, TrimsAreTheLinesOfTheTrimTexts)
{
    const char* trimResources[] = { "trims_Default_txt", "trims_Tessmar_txt", "trims_Hx_txt", "trims_Patches_txt" };

    for (size_t b = 0; b < 4; ++b)
    {
        // trim() removes the final line break, so that fromLines gives no empty last line, which
        // would break the size match.
        const auto lines = juce::StringArray::fromLines (resourceText (trimResources[b]).trim());
        const auto& patches = factoryBanks()[b].patches;
        ASSERT_EQ (lines.size(), patches.size());

        for (int k = 0; k < patches.size(); ++k)
            EXPECT_EQ (patches[k].trim, lines[k].getFloatValue()) << patches[k].name;
    }
}

TEST (FactoryBanks, ContentKeepsToTheFormat)
{
    std::map<juce::String, std::set<float>> trimsOfName;

    // Each bank's trims keep to a range of their own.
    const std::pair<float, float> trimRanges[] = { { 0.6547f, 38.2508f }, { 0.8514f, 11.4542f },
                                                   { 0.9796f, 38.2508f }, { 0.6547f, 38.2508f } };
    // There is one trim range per bank, in bank order, so adding a bank means adding a range here.
    ASSERT_EQ (factoryBanks().size(), std::size (trimRanges));

    for (size_t b = 0; b < factoryBanks().size(); ++b)
    {
        const auto& bank = factoryBanks()[b];
        for (const auto& p : bank.patches)
        {
            SCOPED_TRACE ((bank.name + ": " + p.name).toStdString());
            EXPECT_GE (p.name.length(), 4);
            EXPECT_LE (p.name.length(), 21);
            EXPECT_EQ (p.name, p.name.trim());
            EXPECT_FALSE (p.name.containsChar (','));
            for (auto c : p.name)
            {
                EXPECT_TRUE (c >= 32 && c < 127);
            }

            for (int row = 0; row < numParams; ++row)
            {
                const auto& def = paramDefs[row];
                const float v = p.values[(size_t) row];
                // jmin and jmax are used because a definition's `from` may be greater than its
                // `to`.
                EXPECT_GE (v, juce::jmin (def.from, def.to)) << def.name;
                EXPECT_LE (v, juce::jmax (def.from, def.to)) << def.name;
                // Rows of these kinds hold whole numbers only.
                if (def.kind == Semitones || def.kind == Voices || def.kind == PolyMono)
                {
                    EXPECT_EQ (v, std::round (v)) << def.name;
                }
            }

            EXPECT_GE (p.trim, trimRanges[b].first);
            EXPECT_LE (p.trim, trimRanges[b].second);
            trimsOfName[p.name].insert (p.trim);
        }
    }

    int namesWithTwoTrims = 0;
    for (const auto& [name, trims] : trimsOfName)
        namesWithTwoTrims += trims.size() > 1 ? 1 : 0;
    // Exactly one name carries different trims in different banks.
    EXPECT_EQ (namesWithTwoTrims, 1);
}

//==============================================================================
TEST (Assets, LookUpByResourceName)
{
    const char* names[] = { "bank1_Default_csv", "bank2_Tessmar_csv", "bank3_Hx_csv", "bank4_Patches_csv",
                            "trims_Default_txt", "trims_Tessmar_txt", "trims_Hx_txt", "trims_Patches_txt",
                            "Displaypanel_png", "F_N_png", "H_L_png", "I_O_png", "OctaveSelector_png",
                            "WaveSelector_png", "arrow_left_png", "arrow_right_png", "background_png", "button_png",
                            "button_sm_Toggle_png", "knob_med_png", "knob_sm_png", "one_two_png", "vslider_med_png" };

    ASSERT_EQ ((size_t) OvraAssets::namedResourceListSize, std::size (names));

    for (size_t k = 0; k < std::size (names); ++k)
    {
        EXPECT_STREQ (OvraAssets::namedResourceList[k], names[k]);
        int size = -1;
        const auto* data = OvraAssets::getNamedResource (names[k], size);
        ASSERT_NE (data, nullptr) << names[k];
        EXPECT_GT (size, 0);
        // This reads the byte just past the data and expects a zero there.
        EXPECT_EQ (data[size], 0);   // one zero byte after the data
    }

    EXPECT_STREQ (OvraAssets::getNamedResourceOriginalFilename ("bank3_Hx_csv"), "bank3_Hx.csv");
    EXPECT_STREQ (OvraAssets::getNamedResourceOriginalFilename ("button_sm_Toggle_png"), "button_sm_Toggle.png");

    // A lookup goes by resource identifier only: the original file names, with their dots, are not
    // found, and neither is the empty string. The size is set to 0 in each case.
    for (const char* unknown : { "background.png", "", "bank1_Default.csv" })
    {
        int size = -1;
        EXPECT_EQ (OvraAssets::getNamedResource (unknown, size), nullptr) << unknown;
        EXPECT_EQ (size, 0);
    }
}
