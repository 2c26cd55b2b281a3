// Ovra — a voice's filter and what follows it: the coefficients, the high passes and the
// selected filter type over a call, the drive and the amplifier.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VoiceRun.h"

#include "FilterStages.h"

#include <algorithm>
#include <cmath>

namespace Ovra
{

void Voice::setCutoff (float cutoffPitch, const Settings& s) noexcept
{
    const float cutoff = 440.0f * std::exp2 (cutoffPitch - 5.0f);
    setFilterCoefficients (s, prewarp (cutoff, s.sampleRate));
    coefficientsSerial = 0;
}

void Voice::refreshFilter (const Settings& s) noexcept
{
    setCutoff (std::clamp (cutoffInput (s), 0.0f, 10.0f), s);
}

void Voice::setFilterCoefficients (const Settings& s, float g) noexcept
{
    const float r = s.filterRes;

    if (s.filterType == FilterType::korg)
    {
        const float r3 = s.filterOption ? r / 1.5f : r;
        const float G = g / (1.0f + g);
        const float K = std::clamp (r3, 0.0f, 10.0f) * 0.197f + 0.01f;
        k35Alpha = G;
        k35K = K;
        k35Saturate = s.filterOption;
        k35Lpf2Beta = (K - K * G) / (1.0f + g);
        k35Hpf3Beta = -1.0f / (1.0f + g);
        k35Alpha0 = 1.0f / (1.0f - K * G + K * G * G);
    }
    else if (s.filterType == FilterType::roland)
    {
        svf1.setup (g, dampingFromResonance (std::clamp (r, 0.0f, 10.0f)));
        // The Option's second stage is a plain Butterworth section (Q 0.707).
        svf2.setup (g, 1.0f / 0.707f);
    }
    else
    {
        ladderG = g / (g + 1.0f);
        ladderK = std::clamp (r, 0.0f, 10.0f) * 0.4f;
        svf2.setup (g, dampingFromResonance (std::clamp (r * 0.8f, 0.0f, 10.0f)));
    }
}

namespace stages
{

namespace
{

/** The ladder with its coefficients and states in registers. */
struct Ladder : LadderStage<float>
{
    explicit Ladder (const Voice& v) noexcept
    {
        s0 = v.ladderState[0];
        s1 = v.ladderState[1];
        s2 = v.ladderState[2];
        s3 = v.ladderState[3];
        load (v);
    }

    OVRA_ALWAYS_INLINE void load (const Voice& v) noexcept
    {
        setCoefficients (v.ladderG, v.ladderK);
    }

    OVRA_ALWAYS_INLINE float tick (float x) noexcept
    {
        return LadderStage::tick (x, [] (float u) { return fastTanh (u); });
    }

    void store (Voice& v) const noexcept
    {
        v.ladderState[0] = s0;
        v.ladderState[1] = s1;
        v.ladderState[2] = s2;
        v.ladderState[3] = s3;
    }
};

/** The Korg stage with its coefficients and states in registers. */
struct Korg : KorgStage<float, bool>
{
    explicit Korg (const Voice& v) noexcept
    {
        s1 = v.k35Lpf1State;
        s2 = v.k35Lpf2State;
        s3 = v.k35Hpf3State;
        load (v);
    }

    OVRA_ALWAYS_INLINE void load (const Voice& v) noexcept
    {
        alpha = v.k35Alpha;
        K = v.k35K;
        alpha0 = v.k35Alpha0;
        beta2 = v.k35Lpf2Beta;
        beta3 = v.k35Hpf3Beta;
        saturate = v.k35Saturate;
    }

    void store (Voice& v) const noexcept
    {
        v.k35Lpf1State = s1;
        v.k35Lpf2State = s2;
        v.k35Hpf3State = s3;
    }
};

/** An Svf used as a low pass, run on a local copy so its state stays in registers over a run. */
struct SvfLowPass
{
    Svf f;

    explicit SvfLowPass (const Svf& src) noexcept : f (src) {}

    /** New coefficients from src; the state carries on. */
    OVRA_ALWAYS_INLINE void load (const Svf& src) noexcept
    {
        f.g = src.g;
        f.k = src.k;
        f.a1 = src.a1;
        f.a2 = src.a2;
        f.a3 = src.a3;
    }

    OVRA_ALWAYS_INLINE float tick (float x) noexcept
    {
        f.tick (x);
        return f.lp;
    }

    void store (Svf& dst) const noexcept { dst = f; }
};

/** A FilterType over n samples, with the refresh of its coefficients every fourth sample;
    cutoffIn[i] is the cutoff input of sample i. */
template <int Type, bool Option>
void runFilter (Voice& v, const float* in, float* out, int n, const Settings& s, std::uint64_t serial, const float* cutoffIn) noexcept
{
    Korg korg (v);
    Ladder ladder (v);
    SvfLowPass main (v.svf1);
    SvfLowPass extra (v.svf2);

    auto refresh = [&] (int i)
    {
        const float cutoff = std::clamp (cutoffIn[i], 0.0f, 10.0f);
        if (! v.moveCutoff (cutoff, s, serial))
            return;

        if constexpr (Type == FilterType::korg)
            korg.load (v);
        else if constexpr (Type == FilterType::roland)
            main.load (v.svf1);
        else
            ladder.load (v);
        extra.load (v.svf2);
    };

    auto tick = [&] (float x) -> float
    {
        if constexpr (Type == FilterType::korg)
        {
            return korg.tick (x);
        }
        else
        {
            float y = Type == FilterType::roland ? main.tick (x) : ladder.tick (x);

            // The Option adds a further two-pole stage at the same cutoff.
            if constexpr (Option)
                y = extra.tick (y);
            return y;
        }
    };

    // As n = countdown; countdown = n - 1; a refresh when n <= 0, which sets it to 3.
    std::int32_t countdown = v.filterCountdown;
    for (int i = 0; i < n;)
    {
        if (countdown <= 0)
        {
            refresh (i);
            countdown = 3;
            out[i] = tick (in[i]);
            ++i;
        }

        const int steady = static_cast<int> (std::min<std::int64_t> (countdown, n - i));
        for (const int end = i + steady; i < end; ++i)
            out[i] = tick (in[i]);
        countdown -= steady;
    }
    v.filterCountdown = countdown;

    if constexpr (Type == FilterType::korg)
    {
        korg.store (v);
    }
    else
    {
        if constexpr (Type == FilterType::roland)
            main.store (v.svf1);
        else
            ladder.store (v);
        if constexpr (Option)
            extra.store (v.svf2);
    }
}

/** Two one-pole high passes in series after the mixer. */
OVRA_ALWAYS_INLINE void runHighPasses (Run& r, Voice& v) noexcept
{
    const int m = r.m;
    float hp1 = v.hp1State, hp2 = v.hp2State;
    const float hp1Coef = v.hp1Coef, hp2Coef = v.hp2Coef;
    for (int i = 0; i < m; ++i)
    {
        const float x = r.mixerOut[i];
        hp1 = (x - hp1) * hp1Coef + hp1;
        const float y1 = x - hp1;
        hp2 = (y1 - hp2) * hp2Coef + hp2;
        r.hpOut[i] = y1 - hp2;
    }
    v.hp1State = hp1;
    v.hp2State = hp2;
}

/** The filter over the call's high-passed mix. */
OVRA_ALWAYS_INLINE void runVoiceFilter (Run& r, Voice& v, const Settings& s, std::uint64_t serial) noexcept
{
    withFilter (s, [&] (auto type, auto option)
    {
        runFilter<decltype (type)::value, decltype (option)::value> (v, r.hpOut, r.filterOut, r.m, s, serial, r.cutoffIn);
    });
}

/** The drive's saturation over a run. */
OVRA_TARGET_CLONES void driveRun (float* driven, const float* in, int m, float driveGain, float driveLimit) noexcept
{
    for (int i = 0; i < m; ++i)
        driven[i] = driveGain * in[i] / driveLimit;
    fastTanhRun (driven, m);
}

/** Drive, then the amplifier from Env2, adding the voice to the mix. */
OVRA_ALWAYS_INLINE void runAmplifier (const Run& r, float* mix, const VoiceConstants& k) noexcept
{
    const int m = r.m;
    const float driveLimit = k.driveLimit;
    float driven[maxRun + slack];
    driveRun (driven, r.filterOut, m, k.driveGain, driveLimit);

    float* out = mix + r.from;
    const int varying = std::min (r.settledFrom, m);
    for (int i = 0; i < varying; ++i)
    {
        const float y = driven[i] * driveLimit;
        out[i] = ampTaper (r.env2[i]) * y + out[i];
    }

    const float gain = ampTaper (r.env2[varying < m ? varying : 0]);
    for (int i = varying; i < m; ++i)
    {
        const float y = driven[i] * driveLimit;
        out[i] = gain * y + out[i];
    }
}

/** What the voice keeps of the run's last sample. */
OVRA_ALWAYS_INLINE void keepLastSample (const Run& r, Voice& v) noexcept
{
    const int last = r.last;
    v.lfo1Out = r.lfo1[last];
    v.lfo2Out = r.lfo2[last];
    v.osc1BOut = r.out1B[last];
    v.osc1AOut = r.out1A[last];
    v.osc2Out = r.out2[last];

    if (r.frees)
        v.active = false;
}

} // namespace

void runFilters (Run& r, Voice& v, const Settings& s, std::uint64_t serial) noexcept
{
    runHighPasses (r, v);
    runVoiceFilter (r, v, s, serial);
}

void finishRun (const Run& r, Voice& v, float* mix, const VoiceConstants& k) noexcept
{
    runAmplifier (r, mix, k);
    keepLastSample (r, v);
}

} // namespace stages

float Voice::tickFilter (float x, const Settings& s) noexcept
{
    // One sample through the call's filter, without a refresh: the countdown is held above 0.
    float out = 0.0f;
    const float noCutoff = 0.0f;
    const std::int32_t countdown = filterCountdown;
    filterCountdown = 1;
    stages::withFilter (s, [&] (auto type, auto option)
    {
        stages::runFilter<decltype (type)::value, decltype (option)::value> (*this, &x, &out, 1, s, 0, &noCutoff);
    });
    filterCountdown = countdown;
    return out;
}

} // namespace Ovra
