// Ovra — the voices of a call played side by side.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VoiceEnsemble.h"

#include "FilterLanes.h"
#include "Lanes.h"
#include "VoiceRun.h"

#include <algorithm>

namespace Ovra
{

using namespace stages;

struct VoiceEnsemble::Scratch
{
    struct Player
    {
        Voice* voice = nullptr;
        CallSetup call {};
        bool playing = false;
        Run run;
    };

    Player players[capacity];
};

VoiceEnsemble::VoiceEnsemble() : scratch (std::make_unique<Scratch>()) {}
VoiceEnsemble::~VoiceEnsemble() = default;

namespace
{
#if OVRA_VECTORS
/** The phases of unheard LFOs up to the call's last sample, four voices at a time; a voice left
    over alone, or one that ends in the call, is left to runLfos. */
template <typename Player>
void advanceUnheardLfos (Player* players, int count, int n, const VoiceConstants& k) noexcept
{
    const auto advance = [&] (auto unheard, auto advanced, auto phaseOf, float inc)
    {
        float* phases[4];
        bool* done[4];
        int used = 0;
        const auto flush = [&]
        {
            if (used > 1)
            {
                lanes::Float4 phase {};
                for (int j = 0; j < used; ++j)
                    phase[j] = *phases[j];
                phase = lanes::advancePhases (phase, lanes::splat (inc), n - 1);
                for (int j = 0; j < used; ++j)
                {
                    *phases[j] = phase[j];
                    *done[j] = true;
                }
            }
            used = 0;
        };

        for (int p = 0; p < count; ++p)
        {
            auto& player = players[p];
            Run& r = player.run;
            if (! player.playing || ! (r.*unheard) || r.m != r.n)
                continue;

            phases[used] = &(player.voice->*phaseOf);
            done[used] = &(r.*advanced);
            if (++used == 4)
                flush();
        }
        flush();
    };

    advance (&Run::lfo1Unheard, &Run::lfo1Advanced, &Voice::lfo1Phase, k.lfo1Inc);
    advance (&Run::lfo2Unheard, &Run::lfo2Advanced, &Voice::lfo2Phase, k.lfo2Inc);
}

/** The high passes and filters: voices that play the whole call share registers four at a
    time; a voice that ends in it, or one left over alone, takes the scalar path. */
template <typename Player>
void runAllFilters (Player* players, int count, const Settings& s, const VoiceConstants& k) noexcept
{
    LaneSet set;
    const auto flush = [&]
    {
        if (set.used == 1)
            runFilters (*set.run[0], *set.voice[0], s, k.serial);
        else if (set.used > 1)
            runFiltersSideBySide (set, set.run[0]->n, s, k.serial);
        set.used = 0;
    };

    for (int p = 0; p < count; ++p)
    {
        auto& player = players[p];
        if (! player.playing)
            continue;

        Run& r = player.run;
        if (r.m != r.n)
        {
            runFilters (r, *player.voice, s, k.serial);
            continue;
        }

        set.run[set.used] = &r;
        set.voice[set.used] = player.voice;
        if (++set.used == 4)
            flush();
    }
    flush();
}
#else
template <typename Player>
void runAllFilters (Player* players, int count, const Settings& s, const VoiceConstants& k) noexcept
{
    for (int p = 0; p < count; ++p)
        if (players[p].playing)
            runFilters (players[p].run, *players[p].voice, s, k.serial);
}
#endif
} // namespace

void VoiceEnsemble::play (Voice* const* voices, int count, float* mix, int start, int n,
                          const Settings& s, const VoiceConstants& k) noexcept
{
    auto* const players = scratch->players;
    count = std::min (count, capacity);

    // Calls of at most Voice::maxCall samples, each as Voice::play makes it; a call of no
    // samples still runs the check at its end.
    for (int from = start, end = start + n;;)
    {
        const int len = std::min (end - from, Voice::maxCall);

        bool any = false;
        for (int p = 0; p < count; ++p)
        {
            auto& player = players[p];
            player.voice = voices[p];
            player.playing = player.voice->active;
            if (! player.playing)
                continue;

            any = true;
            player.call = beginCall (*player.voice, s, k);
            if (len <= 0)
                continue;

            Run& r = player.run;
            r.from = from;
            r.n = len;
            runControls (r, *player.voice, s, k, player.call);
        }

        if (len > 0)
        {
#if OVRA_VECTORS
            advanceUnheardLfos (players, count, len, k);
#endif
            for (int p = 0; p < count; ++p)
                if (players[p].playing)
                    runSources (players[p].run, *players[p].voice, s, k);

            runAllFilters (players, count, s, k);

            for (int p = 0; p < count; ++p)
                if (players[p].playing)
                    finishRun (players[p].run, *players[p].voice, mix, k);
        }

        for (int p = 0; p < count; ++p)
            if (players[p].playing)
                endCall (*players[p].voice);

        from += std::max (len, 0);
        if (from >= end || ! any)
            break;
    }
}

} // namespace Ovra
