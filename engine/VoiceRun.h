// Ovra — the stages of a voice's call, from the envelopes through the amplifier, and what they
// hand each other. Shared by a voice playing alone and by voices played side by side.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"
#include "Simd.h"
#include "Voice.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Ovra::stages
{

// A call is worked through stage by stage over all its samples.
constexpr int maxRun = Voice::maxCall;

// A run's arrays have room for this many more samples, so they are filled in groups of four.
constexpr int slack = 3;

/** value into a[from .. to - 1], and possibly into up to three elements after those. */
inline void fillRun (float* a, int from, int to, float value) noexcept
{
#if OVRA_VECTORS
    const detail::Float4 four = detail::splat4 (value);
    for (int i = from; i < to; i += 4)
        detail::store4 (a + i, four);
#else
    for (int i = from; i < to; i += 4)
        a[i] = a[i + 1] = a[i + 2] = a[i + 3] = value;
#endif
}

/** Whether every value is finite: one whose exponent bits are all set is infinite or NaN. An
    integer test, so the compiler may take the values several at a time. */
inline bool allFinite (const float* x, int n) noexcept
{
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        nonFinite |= static_cast<std::uint32_t> ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return nonFinite == 0;
}

/** Calls run (type, option) with the settings' FilterType item and Option switch as
    std::integral_constant arguments, so that each of the six filters is a code path of its own.
    The one place where the switches become template arguments. Inside an instruction-set clone,
    run must be an OVRA_INLINE_LAMBDA to be compiled for the clone's set. */
template <typename Run>
OVRA_ALWAYS_INLINE void withFilter (const Settings& s, Run&& run)
{
    const auto withOption = [&] (auto type) OVRA_INLINE_LAMBDA
    {
        if (s.filterOption)
            run (type, std::true_type {});
        else
            run (type, std::false_type {});
    };

    switch (s.filterType)
    {
        case FilterType::korg:   withOption (std::integral_constant<int, FilterType::korg> {}); break;
        case FilterType::roland: withOption (std::integral_constant<int, FilterType::roland> {}); break;
        default:                 withOption (std::integral_constant<int, FilterType::ladder> {}); break;
    }
}

/** What the voice's own gate and note make of one call, worked out before its first sample. */
struct CallSetup
{
    float gateValue, glideTarget;
    bool gate, lfo1SyncOn;
};

/** What the stages of one call hand each other: per-sample values in arrays with room for the
    fills in fours, and what the call has found out about itself. */
struct Run
{
    int from = 0;                   // the call's first sample in the block's buffers
    int n = 0;                      // samples asked for
    int m = 0;                      // samples played: fewer when the voice frees itself
    int last = 0;                   // m - 1
    bool frees = false;             // the voice ends in this call
    int settledFrom = 0;            // from here on every envelope holds its level
    int autobendSteadyFrom = 0;     // from here on autobend[] holds one value
    bool lfo1Unheard = false, lfo2Unheard = false;      // see runLfos
    bool lfo1Advanced = false, lfo2Advanced = false;    // their phases already run up to the last sample
    const float* lfo1Mod = nullptr;
    const float* lfo2Mod = nullptr;
    bool osc2IncsFinite = true;
    bool osc1AHeard = false, osc1AFinite = false, osc1BFinite = false, osc2Heard = false;

    float env1[maxRun + slack], env2[maxRun + slack], autobendLevel[maxRun + slack];
    float notePitch[maxRun + slack], autobend[maxRun + slack];
    float lfo1[maxRun + slack], lfo1ModStore[maxRun + slack], lfo2[maxRun + slack], lfo2ModStore[maxRun + slack];
    float incA[maxRun + slack], incB[maxRun + slack], inc2[maxRun + slack];
    float out1B[maxRun + slack], widthB[maxRun + slack];
    float phaseA[maxRun + slack], out1A[maxRun + slack];
    float phase2[maxRun + slack], out2[maxRun + slack], fmSource[maxRun + slack], width2[maxRun + slack];
    float cutoffIn[maxRun + slack], oscPrev[maxRun + slack];
    float mixerOut[maxRun + slack], hpOut[maxRun + slack], filterOut[maxRun + slack];
};

// A call, in the order its stages run (VoiceRun.cpp, VoiceFilter.cpp).

/** What a call sets up before its first sample. */
CallSetup beginCall (Voice& v, const Settings& s, const VoiceConstants& k) noexcept;

/** Envelopes, glide and autobend, and which LFOs nothing hears. r.from and r.n say which
    samples; this sets how many the voice plays before it ends. */
void runControls (Run& r, Voice& v, const Settings& s, const VoiceConstants& k, const CallSetup& c) noexcept;

/** LFOs, pitches, oscillators, mixer, and the filter's cutoff inputs. */
void runSources (Run& r, Voice& v, const Settings& s, const VoiceConstants& k) noexcept;

/** The high passes and the filter of one voice. */
void runFilters (Run& r, Voice& v, const Settings& s, std::uint64_t serial) noexcept;

/** Drive and amplifier into the mix, then what the voice keeps of the last sample; frees the
    voice when it ended in the call. */
void finishRun (const Run& r, Voice& v, float* mix, const VoiceConstants& k) noexcept;

/** After a call: a non-finite value anywhere in it ends up in the voice's outputs or filter
    states, and frees the voice. */
void endCall (Voice& v) noexcept;

} // namespace Ovra::stages
