// Ovra — the editor: the art panel's controls, placed from one table.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
ArtSpec artSpecFor (const char* kind);

} // namespace Ovra
