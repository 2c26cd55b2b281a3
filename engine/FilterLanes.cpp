// Ovra — the high passes and the filter of up to four voices side by side, a voice to a lane.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterLanes.h"

#if OVRA_VECTORS

#include "Lanes.h"

#include <algorithm>
#include <cstring>

namespace Ovra::stages
{

namespace
{

/** Which samples of a run of n refresh the filter, as bits, for a countdown that starts at
    countdown: as runFilter counts, a refresh where it has run down to 0, then every fourth
    sample. Returns the countdown after the run. */
std::int32_t refreshSchedule (std::int32_t countdown, int n, std::uint64_t& bits) noexcept
{
    // A countdown of n or more puts the next refresh past this run, so there are no bits and the
    // countdown just runs down by n. For example, countdown 10 with n 8 leaves 2 for the next run.
    if (countdown >= n)
    {
        bits = 0;
        return countdown - n;
    }

    // A countdown already below 0 means a refresh is overdue, so it lands on sample 0.
    const int first = std::max<std::int32_t> (countdown, 0);
    // Shifting a 64-bit 1 by 64 is undefined, so a full run takes every bit. Otherwise the mask
    // keeps the first n bits and drops any pattern bits shifted past the run.
    const std::uint64_t inRun = n >= 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << n) - 1;
    // The constant has every fourth bit set, so shifted to first it marks first, first + 4, first
    // + 8 and so on.
    bits = (std::uint64_t { 0x1111111111111111 } << first) & inRun;
    const int last = first + 4 * ((n - 1 - first) / 4);
    // last is the final refresh inside the run, and the next one falls four samples after it.
    // Countdown 2 with n 10 gives refreshes at 2 and 6, so last is 6. The return is 3 - (9 - 6) =
    // 0: a refresh on the next run's first sample.
    return 3 - (n - 1 - last);
}

/** A lane set's filter coefficients, a slot per lane, as each voice's last refresh left them. */
struct LaneCoefficients
{
    // One Svf's four coefficients with a slot per lane, so each array loads as one Float4.
    struct SvfSlots
    {
        alignas (16) float k[4] {}, a1[4] {}, a2[4] {}, a3[4] {};

        void take (int j, const Svf& f) noexcept
        {
            k[j] = f.k;
            a1[j] = f.a1;
            a2[j] = f.a2;
            a3[j] = f.a3;
        }

        void giveTo (lanes::Svf& f) const noexcept
        {
            f.k = lanes::load (k);
            f.a1 = lanes::load (a1);
            f.a2 = lanes::load (a2);
            f.a3 = lanes::load (a3);
        }
    };

    // Lanes past set.used are never taken into and keep these zeros.
    alignas (16) float alpha[4] {}, K[4] {}, alpha0[4] {}, beta2[4] {}, beta3[4] {};
    // Kept as a lane mask, -1 (all bits set) where the voice saturates and 0 where it does not,
    // the form the lane select expects.
    alignas (16) std::int32_t saturate[4] {};
    alignas (16) float ladderG[4] {}, ladderK[4] {};
    SvfSlots main, extra;

    // Copies voice v's current coefficients into slot j, touching only the fields Type uses. For
    // the Roland and ladder filters, extra is filled from svf2 whether or not the Option is on.
    template <int Type>
    void take (int j, const Voice& v) noexcept
    {
        if constexpr (Type == FilterType::korg)
        {
            alpha[j] = v.k35Alpha;
            K[j] = v.k35K;
            alpha0[j] = v.k35Alpha0;
            beta2[j] = v.k35Lpf2Beta;
            beta3[j] = v.k35Hpf3Beta;
            saturate[j] = v.k35Saturate ? -1 : 0;
        }
        else
        {
            if constexpr (Type == FilterType::roland)
            {
                main.take (j, v.svf1);
            }
            else
            {
                ladderG[j] = v.ladderG;
                ladderK[j] = v.ladderK;
            }
            extra.take (j, v.svf2);
        }
    }

    // Loads every lane's slots into the register filters. The ladder goes through setCoefficients,
    // which works out inputGain, f0 to f3 and norm again from G and K for all four lanes.
    template <int Type>
    OVRA_ALWAYS_INLINE void giveTo (lanes::Korg& korg, lanes::Svf& mainSvf, lanes::Ladder& ladder, lanes::Svf& extraSvf) const noexcept
    {
        if constexpr (Type == FilterType::korg)
        {
            korg.alpha = lanes::load (alpha);
            korg.K = lanes::load (K);
            korg.alpha0 = lanes::load (alpha0);
            korg.beta2 = lanes::load (beta2);
            korg.beta3 = lanes::load (beta3);
            std::memcpy (&korg.saturate, saturate, sizeof korg.saturate);
        }
        else
        {
            if constexpr (Type == FilterType::roland)
                main.giveTo (mainSvf);
            else
                ladder.setCoefficients (lanes::load (ladderG), lanes::load (ladderK));
            extra.giveTo (extraSvf);
        }
    }
};

/** A lane set's filter states, a slot per lane, on their way between the voices and the registers. */
template <int Type, bool Option>
struct LaneStates
{
    // The hpCoef arrays are read from the voices but never written back; only the high-pass states
    // return.
    alignas (16) float hp1[4] {}, hp2[4] {}, hpCoef1[4] {}, hpCoef2[4] {};
    alignas (16) float f[4][4] {};          // Korg s1 s2 s3, Svf ic1eq ic2eq, or the ladder's four
    alignas (16) float x[2][4] {};          // the extra stage's ic1eq ic2eq
    alignas (16) float svf[2][3][4] {};     // lp bp hp of the main and extra Svf after the run

    // Copies voice v's state into slot j. Without the Option, or for Korg, x stays zero.
    void takeFrom (int j, const Voice& v) noexcept
    {
        hpCoef1[j] = v.hp1Coef;
        hpCoef2[j] = v.hp2Coef;
        hp1[j] = v.hp1State;
        hp2[j] = v.hp2State;

        if constexpr (Type == FilterType::korg)
        {
            f[0][j] = v.k35Lpf1State;
            f[1][j] = v.k35Lpf2State;
            f[2][j] = v.k35Hpf3State;
        }
        else if constexpr (Type == FilterType::roland)
        {
            f[0][j] = v.svf1.ic1eq;
            f[1][j] = v.svf1.ic2eq;
        }
        else
        {
            for (int stage = 0; stage < 4; ++stage)
                f[stage][j] = v.ladderState[stage];
        }

        if constexpr (Type != FilterType::korg && Option)
        {
            x[0][j] = v.svf2.ic1eq;
            x[1][j] = v.svf2.ic2eq;
        }
    }

    // Writes slot j back into voice v. An Svf also gets the lp, bp and hp that store captured
    // after the last tick.
    void giveTo (int j, Voice& v) const noexcept
    {
        v.hp1State = hp1[j];
        v.hp2State = hp2[j];

        const auto giveSvf = [this, j] (Svf& to, const float* ic1eq, const float* ic2eq, int which)
        {
            to.ic1eq = ic1eq[j];
            to.ic2eq = ic2eq[j];
            to.lp = svf[which][0][j];
            to.bp = svf[which][1][j];
            to.hp = svf[which][2][j];
        };

        if constexpr (Type == FilterType::korg)
        {
            v.k35Lpf1State = f[0][j];
            v.k35Lpf2State = f[1][j];
            v.k35Hpf3State = f[2][j];
        }
        else if constexpr (Type == FilterType::roland)
        {
            giveSvf (v.svf1, f[0], f[1], 0);
        }
        else
        {
            for (int stage = 0; stage < 4; ++stage)
                v.ladderState[stage] = f[stage][j];
        }

        // Without the Option the voice's svf2 is left as it was.
        if constexpr (Type != FilterType::korg && Option)
            giveSvf (v.svf2, x[0], x[1], 1);
    }
};

/** The high passes and the selected filter, four lanes in registers. */
template <int Type, bool Option>
struct LaneFilters
{
    // Zero-initialised, so any part that load does not fill, and lanes without a voice, start from
    // zeros.
    lanes::HighPasses hp {};
    lanes::Korg korg {};
    lanes::Svf main {}, extra {};
    lanes::Ladder ladder {};

    OVRA_ALWAYS_INLINE void load (const LaneStates<Type, Option>& from) noexcept
    {
        using lanes::load;
        hp.coef1 = load (from.hpCoef1);
        hp.coef2 = load (from.hpCoef2);
        hp.s1 = load (from.hp1);
        hp.s2 = load (from.hp2);
        if constexpr (Type == FilterType::korg)
        {
            korg.s1 = load (from.f[0]);
            korg.s2 = load (from.f[1]);
            korg.s3 = load (from.f[2]);
        }
        else if constexpr (Type == FilterType::roland)
        {
            main.ic1eq = load (from.f[0]);
            main.ic2eq = load (from.f[1]);
        }
        else
        {
            ladder.s0 = load (from.f[0]);
            ladder.s1 = load (from.f[1]);
            ladder.s2 = load (from.f[2]);
            ladder.s3 = load (from.f[3]);
        }
        // Loaded whatever the Type. With Korg or without the Option, x holds zeros and extra is
        // never ticked.
        extra.ic1eq = load (from.x[0]);
        extra.ic2eq = load (from.x[1]);
    }

    OVRA_ALWAYS_INLINE void store (LaneStates<Type, Option>& to) const noexcept
    {
        using lanes::store;
        store (to.hp1, hp.s1);
        store (to.hp2, hp.s2);
        if constexpr (Type == FilterType::korg)
        {
            store (to.f[0], korg.s1);
            store (to.f[1], korg.s2);
            store (to.f[2], korg.s3);
        }
        else if constexpr (Type == FilterType::roland)
        {
            store (to.f[0], main.ic1eq);
            store (to.f[1], main.ic2eq);
        }
        else
        {
            store (to.f[0], ladder.s0);
            store (to.f[1], ladder.s1);
            store (to.f[2], ladder.s2);
            store (to.f[3], ladder.s3);
        }

        // Both Svfs' outputs are stored even when Type does not tick main; giveTo reads only the
        // ones its Type uses.
        int which = 0;
        for (const lanes::Svf* f : { &main, &extra })
        {
            store (to.svf[which][0], f->lp);
            store (to.svf[which][1], f->bp);
            store (to.svf[which][2], f->hp);
            ++which;
        }
        store (to.x[0], extra.ic1eq);
        store (to.x[1], extra.ic2eq);
    }

    OVRA_ALWAYS_INLINE void take (const LaneCoefficients& c) noexcept
    {
        c.giveTo<Type> (korg, main, ladder, extra);
    }

    OVRA_ALWAYS_INLINE lanes::Float4 tick (lanes::Float4 x) noexcept
    {
        // Per lane, the two high passes come first and then the filter, the same order as the
        // single-voice path.
        lanes::Float4 y = hp.tick (x);
        if constexpr (Type == FilterType::korg)
        {
            y = korg.tick (y);
        }
        else
        {
            if constexpr (Type == FilterType::roland)
            {
                main.tick (y);
                y = main.lp;
            }
            else
            {
                y = ladder.tick (y);
            }

            // The Option adds a further two-pole stage at the same cutoff.
            if constexpr (Option)
            {
                extra.tick (y);
                y = extra.lp;
            }
        }
        return y;
    }
};

/** The high passes and the filter of a lane set, each lane the scalar path's operations on its
    voice, the coefficients refreshed lane by lane on the samples that voice's countdown gives. */
template <int Type, bool Option>
OVRA_ALWAYS_INLINE void runLanes (const LaneSet& set, int n, const Settings& s, std::uint64_t serial) noexcept
{
    // refreshSchedule keeps one bit per sample in a 64-bit word, so a run may be at most 64
    // samples long.
    static_assert (maxRun <= 64, "one bit per sample");

    // Lanes without a voice read zeros from here and write their output back into it. The slack
    // covers interleave and deinterleave working in whole groups of four.
    alignas (16) float unused[maxRun + slack] = {};
    const float* in[4];
    float* out[4];
    for (int j = 0; j < 4; ++j)
    {
        in[j] = j < set.used ? set.run[j]->mixerOut : unused;
        out[j] = j < set.used ? set.run[j]->filterOut : unused;
    }

    lanes::Float4 x[maxRun + slack];
    lanes::interleave (x, in, n);

    LaneCoefficients coefficients;
    LaneStates<Type, Option> states;
    std::int32_t countdownAfter[4] = {};
    std::uint64_t refreshes[4] = {}, anyRefresh = 0;
    // Each used lane takes its voice's state, coefficients and refresh bits. anyRefresh merges the
    // bits so the loop can find every sample where some lane refreshes.
    for (int j = 0; j < set.used; ++j)
    {
        const Voice& v = *set.voice[j];
        states.takeFrom (j, v);
        coefficients.take<Type> (j, v);
        countdownAfter[j] = refreshSchedule (v.filterCountdown, n, refreshes[j]);
        anyRefresh |= refreshes[j];
    }

    LaneFilters<Type, Option> filters;
    filters.load (states);
    filters.take (coefficients);

    // Each pass refreshes the lanes whose bit is set at i, then ticks all four lanes up to the
    // next sample with any bit set.
    for (int i = 0; i < n;)
    {
        if ((anyRefresh >> i) & 1)
        {
            for (int j = 0; j < set.used; ++j)
            {
                if (((refreshes[j] >> i) & 1) == 0)
                    continue;

                // The clamped cutoff input at this sample moves the voice's cutoff. Only when
                // moveCutoff returns true are its new coefficients copied into its slot.
                const float cutoff = std::clamp (set.run[j]->cutoffIn[i], 0.0f, 10.0f);
                Voice& v = *set.voice[j];
                if (v.moveCutoff (cutoff, s, serial))
                    coefficients.take<Type> (j, v);
            }
            // All lanes are reloaded; those that did not change get back the values they already
            // had.
            filters.take (coefficients);
        }

        // Up to the next refresh in any lane.
        const std::uint64_t later = i + 1 < 64 ? anyRefresh & (~std::uint64_t { 0 } << (i + 1)) : 0;
        // __builtin_ctzll is only called on a nonzero word, and no later bit means running to n.
        // With bits at 0 and 4 and i at 0, next is 4, so samples 0 to 3 use the coefficients
        // refreshed at 0.
        const int next = later != 0 ? std::min (__builtin_ctzll (later), n) : n;
        for (; i < next; ++i)
            x[i] = filters.tick (x[i]);
    }

    // Writes n rounded up to four samples into each filterOut, so those buffers need the same room
    // as the inputs.
    lanes::deinterleave (out, x, n);

    // States return to the voices only after the whole run. countdownAfter carries the
    // every-fourth-sample rhythm into the next run.
    filters.store (states);
    for (int j = 0; j < set.used; ++j)
    {
        states.giveTo (j, *set.voice[j]);
        set.voice[j]->filterCountdown = countdownAfter[j];
    }
}

} // namespace

OVRA_TARGET_CLONES void runFiltersSideBySide (const LaneSet& set, int n, const Settings& s, std::uint64_t serial) noexcept
{
    // withFilter hands over the filter type and Option as types carrying ::value, so runLanes is
    // instantiated for that pair and its if constexpr branches resolve at compile time.
    withFilter (s, [&] (auto type, auto option) OVRA_INLINE_LAMBDA
    {
        runLanes<decltype (type)::value, decltype (option)::value> (set, n, s, serial);
    });
}

} // namespace Ovra::stages

#endif
