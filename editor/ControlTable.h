// Ovra — the panel's control table: where each parameter's control sits and how each kind of
// control is drawn.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Ovra
{

/** One control on the 1000×400 panel: its kind, the parameter row it drives and its top-left
    corner in panel pixels. */
struct ControlDef
{
    const char* kind;
    std::int32_t paramIndex;
    std::int32_t x;
    std::int32_t y;
};

constexpr int numControls = 92;

/** Every parameter's control, in the order the panel creates them. The panel art is drawn from
    the same table, so controls and their labels cannot drift apart. */
extern const ControlDef controlDefs[numControls];

/** How a kind of control is drawn: its image strip (a resource name, or null), how many frames
    the strip holds, and whether the control has discrete states. */
struct ArtSpec
{
    const char* image;
    int frames;
    bool stepped;
};

/** The art of a kind text, compared exactly; an unknown kind has no image and one frame. */
ArtSpec artSpecFor (const juce::String& kind);

// The slider's thumb: rows 81 to 95 of its image, drawn with its top from row 6 to row 64.
constexpr int thumbRow = 81;
constexpr int thumbHeight = 15;
constexpr int thumbHighest = 6;
constexpr int thumbLowest = 64;

} // namespace Ovra
