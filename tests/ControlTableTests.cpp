// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTable.h"
#include "Params.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Ovra;

TEST (ControlTable, EveryParameterOnceWithItsKindOfControl)
{
    // Each row of the control table must name a parameter no other row names; the tally per kind
    // then fixes how many controls of each kind the table holds.
    std::set<int> seen;
    std::map<juce::String, int> kinds;

    for (const auto& c : controlDefs)
    {
        EXPECT_TRUE (seen.insert (c.paramIndex).second) << c.paramIndex;
        ++kinds[c.kind];
    }

    // A set of numParams distinct indices whose least is 0 and whose greatest is numParams - 1 is
    // the whole range, so these three checks together rule out gaps and out-of-range rows.
    EXPECT_EQ (seen.size(), (size_t) numParams);
    EXPECT_EQ (*seen.begin(), 0);
    EXPECT_EQ (*seen.rbegin(), numParams - 1);

    const std::map<juce::String, int> expected { { "slider", 40 }, { "toggle", 15 }, { "knobSmall", 8 }, { "knob", 6 },
                                                 { "switch3", 6 }, { "hl", 5 }, { "wave", 4 }, { "io", 3 },
                                                 { "octave", 2 }, { "onetwo", 2 }, { "fn", 1 } };
    EXPECT_EQ (kinds, expected);
}

TEST (ControlTable, SteppedControlsOfferExactlyTheirParametersValues)
{
    for (const auto& c : controlDefs)
    {
        const auto art = artSpecFor (c.kind);
        const auto& def = paramDefs[c.paramIndex];
        SCOPED_TRACE (def.name);
        ASSERT_NE (art.image, nullptr);

        // List and PolyMono parameters have discrete values, so they must get stepped art.
        if (def.kind == List || def.kind == PolyMono)
        {
            EXPECT_TRUE (art.stepped);
        }

        if (! art.stepped)
        {
            // Art that is not stepped may only drive parameters without list items.
            EXPECT_EQ (itemCount (c.paramIndex), 0);
            continue;
        }

        // List items, the two ends of a continuous range, or the five whole octaves.
        const int values = itemCount (c.paramIndex) > 0              ? itemCount (c.paramIndex)
                         : juce::String (c.kind) == "octave"        ? 5
                                                                     : 2;
        // Worked case: an octave control with no list items needs a strip of 5 frames, and a
        // two-frame toggle on a continuous range needs 2.
        EXPECT_EQ (art.frames, values);
    }
}

TEST (ControlTable, KindsAndTheirArt)
{
    const auto knob = artSpecFor ("knob");
    EXPECT_STREQ (knob.image, "knob_med_png");
    EXPECT_EQ (knob.frames, 61);
    EXPECT_FALSE (knob.stepped);

    // Lookup by kind is exact: a different case, an empty name or a trailing space all get no
    // image, one frame and no stepping.
    for (const char* unknown : { "Knob", "", "dial", "slider " })
    {
        const auto none = artSpecFor (unknown);
        EXPECT_EQ (none.image, nullptr) << unknown;
        EXPECT_EQ (none.frames, 1);
        EXPECT_FALSE (none.stepped);
    }
}
