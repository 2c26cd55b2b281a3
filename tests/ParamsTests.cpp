// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Ovra;

namespace
{
// Searches paramDefs row by row, comparing display names as juce::String. On a miss it records a
// non-fatal failure and returns row 0. The calling test then goes on with a valid index, though
// its result for that name means nothing.
int rowOf (const char* name)
{
    for (int row = 0; row < numParams; ++row)
        if (juce::String (paramDefs[row].name) == name)
            return row;

    ADD_FAILURE() << "no row " << name;
    return 0;
}

// Formats with a length limit far above any expected text, so the comparisons test the formatting
// and not truncation.
juce::String text (const char* name, float value)
{
    return valueToText (rowOf (name), value, 1024);
}
} // namespace

// Walks every row once, checking the rules each row must keep and tallying kinds and reversed
// ranges. The totals are then compared with fixed counts, so adding, removing or retyping a row
// changes them.
TEST (ParamTable, RowsHoldTheirInvariants)
{
    // d.kind is used directly as an index here, so every kind value must lie in 0..4 for these
    // five slots.
    int counts[5] {};
    juce::StringArray idsSeen, namesSeen;
    int reversed = 0;

    for (int row = 0; row < numParams; ++row)
    {
        const auto& d = paramDefs[row];
        ++counts[d.kind];
        // Ids must be made only of decimal digits, and with the next check no two rows may share
        // an id or a name.
        EXPECT_TRUE (juce::String (d.id).containsOnly ("0123456789")) << row;
        EXPECT_FALSE (idsSeen.contains (d.id)) << row;
        EXPECT_FALSE (namesSeen.contains (d.name)) << row;
        idsSeen.add (d.id);
        namesSeen.add (d.name);

        // An items string belongs only to List and PolyMono rows; every other kind must leave it
        // null.
        const bool hasItems = d.items != nullptr;
        EXPECT_EQ (hasItems, d.kind == List || d.kind == PolyMono) << row;
        // A range may be stored reversed (from > to), so the default is checked against the
        // smaller and larger ends rather than from and to.
        EXPECT_GE (d.defaultValue, juce::jmin (d.from, d.to)) << row;
        EXPECT_LE (d.defaultValue, juce::jmax (d.from, d.to)) << row;

        if (d.kind == List)
        {
            // Every List row tops out at 10, except Filter Option, which tops out at 8. Taking the
            // larger end covers lists stored reversed.
            EXPECT_EQ (juce::jmax (d.from, d.to), juce::String (d.name) == "Filter Option" ? 8.0f : 10.0f) << row;
        }

        reversed += d.from > d.to ? 1 : 0;
    }

    EXPECT_EQ (counts[Continuous], 57);
    EXPECT_EQ (counts[List], 32);
    EXPECT_EQ (counts[Semitones], 1);
    EXPECT_EQ (counts[Voices], 1);
    EXPECT_EQ (counts[PolyMono], 1);
    EXPECT_EQ (reversed, 15);

    // Spot checks across the table against its printed rows.
    EXPECT_STREQ (paramDefs[0].id, "277710967");
    // These spot checks use fixed indices, so inserting a row before them shifts every one.
    EXPECT_STREQ (paramDefs[31].id, "12219");
    EXPECT_STREQ (paramDefs[81].items, "Type 3 (Korg),Type 2 (Roland),Type 1 (Ladder)");
    EXPECT_FLOAT_EQ (paramDefs[86].defaultValue, 3.43434f);
    EXPECT_STREQ (paramDefs[91].name, "Reverb Mix");
}

// t.rows maps each index to the same row number, and the named constant polyphony looks up row 4.
TEST (ParamTable, IdsFindEveryRowByName)
{
    const auto& t = ids();
    for (int k = 0; k < numParams; ++k)
        EXPECT_EQ (t.rows[k], k);

    EXPECT_EQ (t[polyphony], 4);
    // A second call gives the same object, so ids() hands out one shared table rather than
    // building a new one.
    EXPECT_EQ (&ids(), &t);
}

// Ids match only as whole text: a leading zero, a trailing space or an empty string finds nothing
// (-1), even where the digits would parse to the same number.
TEST (ParamTable, IndexOfIdMatchesWholeTextOnly)
{
    EXPECT_EQ (indexOfId ("12219"), 31);
    EXPECT_EQ (indexOfId ("1533209029"), 91);
    EXPECT_EQ (indexOfId ("012219"), -1);
    EXPECT_EQ (indexOfId ("12219 "), -1);
    EXPECT_EQ (indexOfId (""), -1);
}

// A row without items, such as Volume, gives an empty array.
TEST (ParamTable, ListItemsAndIndex)
{
    EXPECT_EQ (listItems (rowOf ("Env1 Trigger")), juce::StringArray ({ "Key", "LFO", "Both" }));
    EXPECT_EQ (listItems (rowOf ("LFO1 Env Select"))[1], "Env 2");
    EXPECT_TRUE (listItems (rowOf ("Volume")).isEmpty());

    struct Case { const char* name; float value; int item; };
    // The cases pin down where each item begins. For LFO1 Wave, 1.6 still gives item 0 and 1.7
    // gives item 1, and values outside the range clamp (12 gives item 3, -3 gives item 0). Exact
    // midpoints go different ways: 2.5 gives item 0 of Ring Mod Source but 7.5 gives item 2.
    // Filter Option's top is 8, yet its split lies at 5 as for rows whose top is 10. A non-list
    // row gives 0.
    const Case cases[] = {
        { "LFO1 Wave", 0.0f, 0 },   { "LFO1 Wave", 1.6f, 0 },  { "LFO1 Wave", 1.7f, 1 },
        { "LFO1 Wave", 5.0f, 2 },   { "LFO1 Wave", 10.0f, 3 }, { "LFO1 Wave", 12.0f, 3 },
        { "LFO1 Wave", -3.0f, 0 },  { "Ring Mod Source", 2.5f, 0 }, { "Ring Mod Source", 2.6f, 1 },
        { "Ring Mod Source", 7.5f, 2 }, { "Glide/Gliss", 5.0f, 0 }, { "Glide/Gliss", 5.01f, 1 },
        { "Filter Type", 9.45f, 2 }, { "Filter Option", 8.0f, 1 }, { "Filter Option", 0.0f, 0 },
        { "Filter Option", 5.0f, 0 }, { "Filter Option", 5.01f, 1 }, { "Volume", 7.0f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (listIndex (rowOf (c.name), c.value), c.item) << c.name << " " << c.value;

    // itemCount must agree with the split items for every row, including 0 for rows without items.
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ (itemCount (row), listItems (row).size()) << row;
}

TEST (ParamTable, ValueTexts)
{
    struct Case { const char* name; float value; const char* text; };
    // List rows show their item, Semitones and Voices rows add their unit, and Mono switches from
    // Poly to Mono at 0.5. Osc2 Octave shows whole numbers: 1.5 shows 2, but 0.5 shows 0 and -1.5
    // shows -2. Continuous rows show two decimals, and -0.001 keeps its sign as -0.00.
    const Case cases[] = {
        { "LFO1 Wave", 0.0f, "Saw" },          { "LFO1 Wave", 1.7f, "Square" },
        { "LFO1 Wave", 5.0f, "Sine" },         { "LFO1 Wave", 12.0f, "S/H" },
        { "Ring Mod Source", 2.6f, "Osc1B" },  { "Ring Mod Source", 7.5f, "Static" },
        { "Filter Type", 9.45f, "Type 1 (Ladder)" }, { "Filter Option", 8.0f, "On" },
        { "Filter Option", 0.0f, "Off" },      { "Bend Range", 2.0f, "2 semitones" },
        { "Bend Range", 0.0f, "0 semitones" }, { "Polyphony", 1.0f, "1 voices" },
        { "Polyphony", 6.0f, "6 voices" },     { "Mono", 0.49f, "Poly" },
        { "Mono", 0.5f, "Mono" },              { "Osc2 Octave", -1.4f, "-1" },
        { "Osc2 Octave", 1.5f, "2" },          { "Osc2 Octave", 0.5f, "0" },
        { "Osc2 Octave", -1.5f, "-2" },        { "Osc1A 8'", 0.15f, "0.15" },
        { "Filter Freq", 10.0f, "10.00" },     { "Fazer Rate", -5.72f, "-5.72" },
        { "Volume", 7.05f, "7.05" },           { "Fazer Tone", 3.43434f, "3.43" },
        { "Portamento Time", -0.001f, "-0.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (text (c.name, c.value), juce::String (c.text)) << c.name << " " << c.value;
}

TEST (ParamTable, TextEntry)
{
    struct Case { const char* name; const char* typed; float value; };
    // Items match regardless of case but not with a trailing space ("Square " gives 0), while
    // numbers may have leading spaces. An item becomes its index spread over 0..10: item 1 of LFO1
    // Wave's four gives 10/3, and item 1 of Filter Type's three gives 5. Filter Option's On gives
    // 10 even though that row's top is 8. Units are accepted after a number, and text that is not
    // a number gives 0.
    const Case cases[] = {
        { "LFO1 Wave", "square", 10.0f / 3.0f },   { "LFO1 Wave", "sQuArE", 10.0f / 3.0f },
        { "LFO1 Wave", "S/H", 10.0f },             { "LFO1 Wave", "Square ", 0.0f },
        { "LFO1 Wave", "  4.5", 4.5f },            { "Filter Type", "Type 2 (Roland)", 5.0f },
        { "Filter Option", "On", 10.0f },          { "Mono", "mono", 10.0f },
        { "Mono", "Poly", 0.0f },                  { "Bend Range", "12 semitones", 12.0f },
        { "Polyphony", "6 voices", 6.0f },         { "Fazer Rate", "-5.72", -5.72f },
        { "Volume", "20", 20.0f },                 { "Volume", "loud", 0.0f },
        // Non-finite texts are no number at all.
        { "Volume", "nan", 0.0f },                 { "Volume", "inf", 0.0f },
        { "Volume", "-inf", 0.0f },                { "Volume", "1e999", 0.0f },
    };

    for (const auto& c : cases)
    {
        const float v = textToValue (rowOf (c.name), c.typed);
        // Every result must be finite, so a non-finite text can never pass through as a value.
        EXPECT_TRUE (std::isfinite (v)) << c.typed;
        EXPECT_FLOAT_EQ (v, c.value) << c.name << " '" << c.typed << "'";
    }

    // Every list item typed back shows the same item.
    for (int row = 0; row < numParams; ++row)
    {
        if (paramDefs[row].kind != List)
            continue;

        // Clamping to the row's top is needed because text entry can give a value above it, as
        // Filter Option's 10 does over its top of 8.
        const float top = juce::jmax (paramDefs[row].from, paramDefs[row].to);
        for (const auto& item : listItems (row))
            EXPECT_EQ (valueToText (row, juce::jlimit (0.0f, top, textToValue (row, item)), 64), item);
    }
}

// Builds the tree from createLayout on a stub processor and checks each parameter against its
// table row, in order.
TEST (ParamLayout, HoldsTheTableInOrder)
{
    // A bare processor owns the tree, so the layout is seen apart from Ovra's own processor.
    struct Dummy final : juce::AudioProcessor
    {
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } dummy;

    // Constructing the tree adds the layout's parameters to dummy, so dummy.getParameters() lists
    // them in layout order. There is no undo manager.
    juce::AudioProcessorValueTreeState tree (dummy, nullptr, "Ovra", createLayout());
    const auto& params = dummy.getParameters();
    ASSERT_EQ (params.size(), numParams);

    for (int row = 0; row < numParams; ++row)
    {
        const auto& d = paramDefs[row];
        // Every row, list and whole-number kinds included, must be an AudioParameterFloat; if the
        // cast fails, the test stops before dereferencing it.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[row]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), d.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), d.name);
        // A reversed row still becomes an ascending range, with skew 1, so the mapping is linear.
        EXPECT_EQ (p->range.start, juce::jmin (d.from, d.to));
        EXPECT_EQ (p->range.end, juce::jmax (d.from, d.to));
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_FLOAT_EQ (p->get(), d.defaultValue) << d.name;
        // Only whole-number kinds snap with an interval of 1; every other kind is continuous
        // (interval 0).
        const bool whole = d.kind == Semitones || d.kind == Voices || d.kind == PolyMono;
        EXPECT_EQ (p->range.interval, whole ? 1.0f : 0.0f) << d.name;
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_TRUE (p->isAutomatable());
        // The parameter's own text at its default must match valueToText for the row.
        EXPECT_EQ (p->getCurrentValueAsText(), valueToText (row, d.defaultValue, 1024));
    }

    // Text entry goes through the row's rule and the range limits it.
    juce::AudioProcessorParameter* option = dummy.getParameters()[rowOf ("Filter Option")];
    EXPECT_EQ (option->getText (option->getValueForText ("On"), 64), "On");
    juce::AudioProcessorParameter* volume = dummy.getParameters()[rowOf ("Volume")];
    // "20" lies above Volume's range and is limited to its top, normalised 1. "nan" gives
    // normalised 0.
    EXPECT_FLOAT_EQ (volume->getValueForText ("20"), 1.0f);
    EXPECT_FLOAT_EQ (volume->getValueForText ("nan"), 0.0f);
    auto* bend = dynamic_cast<juce::AudioParameterFloat*> (dummy.getParameters()[rowOf ("Bend Range")]);
    // getValueForText is called through the base-class pointer, where it is public. The 2.6 it
    // gives then snaps to 3 because the interval is 1.
    bend->setValueNotifyingHost (static_cast<juce::AudioProcessorParameter*> (bend)->getValueForText ("2.6"));
    EXPECT_EQ (bend->get(), 3.0f);
}
