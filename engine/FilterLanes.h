// Ovra — the high passes and the filter of up to four voices side by side, a voice to a lane.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "VoiceRun.h"

#if OVRA_VECTORS

namespace Ovra::stages
{

/** Up to four voices whose high passes and filter run side by side over a whole run. */
struct LaneSet
{
    Run* run[4];
    Voice* voice[4];
    int used = 0;
};


/** The high passes and the filter of a lane set over a call of n samples that each voice plays
    whole: each lane the operations runFilters does on its voice, so each gets the same bits. */
void runFiltersSideBySide (const LaneSet& set, int n, const Settings& s, std::uint64_t serial) noexcept;

} // namespace Ovra::stages

#endif
