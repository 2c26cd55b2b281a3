// SPDX-License-Identifier: GPL-3.0-or-later
#include "Measure.h"
#include "Voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace Ovra;
using OvraTest::mean;
using OvraTest::rms;
using OvraTest::risingZeroCrossings;

namespace
{
constexpr float pi = 3.14159265358979f;

/** Squared magnitude of bin k of an N-point DFT. */
double binPower (const std::vector<float>& x, int k)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * 3.141592653589793 * k / static_cast<double> (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        re += x[n] * std::cos (w * static_cast<double> (n));
        im -= x[n] * std::sin (w * static_cast<double> (n));
    }
    return re * re + im * im;
}

/** Steady-state gain of a sine of hz through a one-sample processor. */
double sineGain (const std::function<float (float)>& process, double hz, double sampleRate)
{
    const int settle = static_cast<int> (sampleRate);
    const int measure = static_cast<int> (sampleRate / 2);
    double in = 0.0, out = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const auto x = static_cast<float> (std::sin (2.0 * 3.141592653589793 * hz * n / sampleRate));
        const float y = process (x);
        if (n >= settle)
        {
            in += static_cast<double> (x) * x;
            out += static_cast<double> (y) * y;
        }
    }
    return std::sqrt (out / in);
}

/** Phase advance from one sample to the next, across the wrap. */
double phaseStep (float before, float after)
{
    double d = static_cast<double> (after) - before;
    return d < 0.0 ? d + 1.0 : d;
}

/** The same bits, or both NaN: what a vectorised run must give against its scalar formula. */
bool sameFloat (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

/** The pitch (octaves) that a phase increment plays at sampleRate. */
double pitchOfIncrement (double inc, double sampleRate)
{
    return std::log2 (inc * sampleRate / 440.0) + 5.0;
}
} // namespace

//==============================================================================
TEST (Envelope, AttackClimbsForFortyFiveSamplesAt44k)
{
    Envelope e;
    e.setParameters (0.0f, 0.0f, 5.0f, 0.0f, 44100.0f);
    bool previous = false;
    e.gate (true, previous);

    for (int n = 1; n <= 44; ++n)
    {
        e.step();
        ASSERT_EQ (e.stage, EnvStage::Attack) << n;
        ASSERT_LT (e.level, 10.0f) << n;
        ASSERT_NEAR (e.level, n * 10.0 / 44.1, 1e-3) << n; // a straight ramp
    }

    e.step();
    EXPECT_EQ (e.level, 10.0f);
    EXPECT_EQ (e.stage, EnvStage::Decay);
}

TEST (Envelope, ReleaseFromTopIsIdleOnThe45thSample)
{
    Envelope e;
    e.setParameters (0.0f, 0.0f, 10.0f, 0.0f, 44100.0f);
    e.stage = EnvStage::Sustain;
    e.level = 10.0f;
    bool previous = true;
    e.gate (false, previous);
    EXPECT_FALSE (previous);

    for (int n = 1; n <= 44; ++n)
    {
        e.step();
        ASSERT_EQ (e.stage, EnvStage::Release) << n;
        ASSERT_GT (e.level, 0.0f) << n;
    }

    e.step();
    EXPECT_EQ (e.stage, EnvStage::Idle);
    EXPECT_EQ (e.level, 0.0f);
}

TEST (Envelope, StageKnobsFollowTheirTimeLaw)
{
    // Knob x lasts 10^(0.4x - 3) s: the decay from 10 to sustain 0, and the release from 10,
    // end (distance below 0.01) within a few percent of that.
    for (float knob : { 2.5f, 5.0f, 7.5f })
    {
        const double sr = 48000.0;
        const double expected = std::pow (10.0, 0.4 * knob - 3.0) * sr;

        Envelope decay;
        decay.setParameters (-10.0f, knob, 0.0f, 0.0f, static_cast<float> (sr));
        decay.stage = EnvStage::Decay;
        decay.level = 10.0f;
        int n = 0;
        while (decay.stage == EnvStage::Decay && n < 10000000)
        {
            decay.step();
            ++n;
        }
        EXPECT_EQ (decay.stage, EnvStage::Sustain);
        EXPECT_EQ (decay.level, 0.0f);
        EXPECT_NEAR (n / expected, 1.0, 0.02) << knob;

        Envelope release;
        release.setParameters (0.0f, 0.0f, 10.0f, knob, static_cast<float> (sr));
        release.stage = EnvStage::Release;
        release.level = 10.0f;
        n = 0;
        while (release.stage == EnvStage::Release && n < 10000000)
        {
            release.step();
            ++n;
        }
        EXPECT_NEAR (n / expected, 1.0, 0.02) << knob;

        Envelope attack;
        attack.setParameters (knob, 0.0f, 10.0f, 0.0f, static_cast<float> (sr));
        attack.stage = EnvStage::Attack;
        n = 0;
        while (attack.stage == EnvStage::Attack)
        {
            attack.step();
            ++n;
        }
        EXPECT_NEAR (n / expected, 1.0, 0.02) << knob;
    }
}

TEST (Envelope, StagesShorterThanASampleTakeOne)
{
    Envelope e;
    e.setParameters (-5.0f, -5.0f, 3.0f, -5.0f, 44100.0f); // 0.1 ms: under one sample
    e.stage = EnvStage::Attack;
    e.step();
    EXPECT_EQ (e.level, 10.0f);
    EXPECT_EQ (e.stage, EnvStage::Decay);

    // Sustain at the top: the decay has nowhere to go and ends on its first sample.
    e.setParameters (0.0f, 5.0f, 10.0f, 0.0f, 44100.0f);
    e.step();
    EXPECT_EQ (e.stage, EnvStage::Sustain);
    EXPECT_EQ (e.level, 10.0f);

    // Sustain knob outside 0..10 is held to it; a moved sustain jumps.
    e.setParameters (0.0f, 0.0f, 12.0f, 0.0f, 44100.0f);
    EXPECT_EQ (e.sustain, 10.0f);
    e.setParameters (0.0f, 0.0f, -1.0f, 0.0f, 44100.0f);
    EXPECT_EQ (e.sustain, 0.0f);
    e.step();
    EXPECT_EQ (e.level, 0.0f);
}

TEST (Envelope, EdgesRestartFromTheCurrentLevelAndIgnoreAFallWhenIdle)
{
    Envelope e;
    e.setParameters (0.0f, 0.0f, 10.0f, 3.0f, 44100.0f);

    bool previous = true;
    e.gate (false, previous);
    EXPECT_EQ (e.stage, EnvStage::Idle);

    e.stage = EnvStage::Release;
    e.level = 4.0f;
    previous = false;
    e.gate (true, previous);
    EXPECT_EQ (e.stage, EnvStage::Attack);
    EXPECT_EQ (e.level, 4.0f);
    e.step();
    EXPECT_FLOAT_EQ (e.level, 4.0f + e.attackInc);

    // A held condition is no new edge.
    e.gate (true, previous);
    e.step();
    EXPECT_FLOAT_EQ (e.level, 4.0f + 2.0f * e.attackInc);
}

//==============================================================================
TEST (Lfo, Shapes)
{
    struct Case { int wave; float phase; float expected; };
    const Case cases[] = {
        { LfoWave::saw, 0.0f, -5.0f }, { LfoWave::saw, 0.5f, 0.0f }, { LfoWave::saw, 0.75f, 2.5f },
        { LfoWave::square, 0.0f, 5.0f }, { LfoWave::square, 0.49f, 5.0f }, { LfoWave::square, 0.5f, -5.0f }, { LfoWave::square, 0.99f, -5.0f },
        { LfoWave::sine, 0.0f, 0.0f }, { LfoWave::sine, 0.25f, 5.0f }, { LfoWave::sine, 0.75f, -5.0f },
    };

    for (const auto& c : cases)
    {
        float held = 1.5f;
        bool shPrev = false;
        EXPECT_NEAR (lfoWave (c.wave, c.phase, held, shPrev, 3.0f), c.expected, 1e-5f)
            << c.wave << " at " << c.phase;
        // Only the S/H wave touches its state.
        EXPECT_EQ (held, 1.5f);
        EXPECT_FALSE (shPrev);
    }
}

TEST (Lfo, SampleAndHoldTakesAValueOnlyOnEnteringTheFirstHalf)
{
    struct Step { float phase; float source; float expected; };
    const Step steps[] = {
        { 0.6f, 1.0f, 0.0f },  // second half: keeps the initial 0
        { 0.1f, 2.0f, 2.0f },  // wrapped into the first half: takes the source
        { 0.3f, 3.0f, 2.0f },
        { 0.7f, 4.0f, 2.0f },
        { 0.2f, -4.0f, -4.0f },
    };

    for (int wave : { LfoWave::sampleHold, 9 })
    {
        float held = 0.0f;
        bool shPrev = false;
        // Start in the second half so the first step is no entry.
        lfoWave (wave, 0.9f, held, shPrev, 0.0f);

        for (const auto& st : steps)
            EXPECT_EQ (lfoWave (wave, st.phase, held, shPrev, st.source), st.expected) << st.phase;
    }
}

//==============================================================================
TEST (OscWave, LevelsAwayFromTheEdges)
{
    struct Case { int wave; float phase; float width; float expected; };
    const Case cases[] = {
        { OscWave::triangle, 0.25f, 0.5f, 0.0f }, { OscWave::triangle, 0.4f, 0.5f, 3.0f }, { OscWave::triangle, 0.75f, 0.5f, 0.0f },
        { OscWave::saw, 0.25f, 0.5f, -2.5f }, { OscWave::saw, 0.5f, 0.5f, 0.0f }, { OscWave::saw, 0.75f, 0.5f, 2.5f },
        { OscWave::square, 0.25f, 0.1f, 5.0f }, { OscWave::square, 0.75f, 0.1f, -5.0f },       // square ignores the width
        { OscWave::pulse, 0.1f, 0.25f, 7.5f }, { OscWave::pulse, 0.6f, 0.25f, -2.5f },       // DC-free pulse
        { OscWave::pulse, 0.5f, 0.9f, 1.0f }, { OscWave::pulse, 0.95f, 0.9f, -9.0f },
        { 7, 0.1f, 0.25f, 7.5f },                                  // unknown waves act as pulse
    };

    for (const auto& c : cases)
        EXPECT_NEAR (oscWave (c.wave, c.phase, 0.01f, c.width), c.expected, 1e-5f)
            << c.wave << " at " << c.phase;
}

TEST (OscWave, PulseCarriesNoDc)
{
    for (float width : { 0.03f, 0.1f, 0.25f, 0.5f, 0.8f, 0.97f })
    {
        const float inc = 0.0123457f;
        std::vector<float> x;
        float phase = 0.0f;
        for (int n = 0; n < 200000; ++n)
        {
            phase = frac (phase + inc);
            x.push_back (oscWave (OscWave::pulse, phase, inc, width));
        }
        EXPECT_NEAR (mean (x), 0.0, 0.005) << width;
    }
}

TEST (OscWave, CorrectionsCutAliasing)
{
    // A 4096-sample cycle holding exactly 371 periods: true harmonics fall on bins h * 371,
    // folded ones elsewhere. The corrected waves must keep clearly less power off the harmonics.
    constexpr int size = 4096;
    constexpr int bin = 371;
    const float inc = static_cast<float> (bin) / size;

    auto aliasShare = [&] (auto wave)
    {
        std::vector<float> x (size);
        for (int n = 0; n < size; ++n)
            x[static_cast<size_t> (n)] = wave (static_cast<float> ((n * bin) % size) / size);

        double total = 0.0;
        for (float v : x)
            total += static_cast<double> (v) * v;

        double harmonic = binPower (x, 0) / size;
        for (int k = bin; k < size / 2; k += bin)
            harmonic += 2.0 * binPower (x, k) / size;

        return (total - harmonic) / total;
    };

    struct Case { int wave; float width; std::function<float (float)> naive; };
    const Case cases[] = {
        { OscWave::triangle, 0.5f, [] (float t) { return (1.0f - 4.0f * std::abs (t - 0.5f)) * 5.0f; } },
        { OscWave::saw, 0.5f, [] (float t) { return (2.0f * t - 1.0f) * 5.0f; } },
        { OscWave::square, 0.5f, [] (float t) { return t < 0.5f ? 5.0f : -5.0f; } },
        { OscWave::pulse, 0.3f, [] (float t) { return (t < 0.3f ? 1.0f : -1.0f) + 0.4f; } },
    };

    for (const auto& c : cases)
    {
        const double corrected = aliasShare ([&] (float t) { return oscWave (c.wave, t, inc, c.width); });
        const double naive = aliasShare (c.naive);
        EXPECT_LT (corrected, naive * 0.25) << "wave " << c.wave << ": " << corrected << " vs " << naive;
    }
}

TEST (OscWave, FracMatchesFloorEverywhere)
{
    const float values[] = { 0.0f, -0.0f, 0.25f, -0.25f, 1.0f, -1.0f, 0.99999994f, -1e-9f, 3.75f,
                             -2.5f, 8388607.5f, 8388608.0f, -8388609.0f, 1e20f, -1e20f,
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::denorm_min() };

    for (float x : values)
    {
        const float expected = x - std::floor (x);
        const float got = frac (x);
        EXPECT_EQ (got, expected) << x;
        EXPECT_EQ (std::signbit (got), std::signbit (expected)) << x;
    }

    EXPECT_TRUE (std::isnan (frac (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (frac (std::numeric_limits<float>::infinity())));
}

TEST (OscWave, FootageRunMatchesTheMixSampleBySample)
{
    // Phases on and beside both edges of every footage, at low, edge-wide, zero, negative, too
    // high and non-finite increments, over run lengths that leave remainders after groups of four.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> phases, incs;
    const float incChoices[] = { 1e-4f, 0.003f, 0.02f, 0.0625f, 0.2f, 0.0f, -0.01f, 0.6f, nan, inf };
    std::uint32_t lcgState = 7;
    const auto next = [&lcgState] { lcgState = lcgState * 1664525u + 1013904223u; return lcgState >> 8; };

    for (int i = 0; i < 4000; ++i)
    {
        float phase = static_cast<float> (next()) / 16777216.0f;
        switch (next() % 8)
        {
            case 0:  phase = static_cast<float> (next() % 129) / 128.0f; break;  // a footage's edge
            case 1:  phase = std::nextafter (static_cast<float> (next() % 65) / 64.0f, 2.0f); break;
            case 2:  phase = std::nextafter (static_cast<float> (next() % 65) / 64.0f, -2.0f); break;
            case 3:  { const float odd[] = { -0.0f, -0.3f, 1.0f, 3e5f, 1e30f, -inf, nan }; phase = odd[next() % 7]; break; }
            default: break;
        }
        phases.push_back (phase);
        incs.push_back (next() % 4 == 0 ? incChoices[next() % 10] : incChoices[next() % 5]);
    }

    // Every phase a multiple of 1/1024 against increments that are powers of two: each footage's
    // phase then lands exactly on 0, dt, 1 - dt and the far edge's dt and 1 - dt, where the tests
    // for a plain sample flip. Also increments that put a footage just under and at half the
    // sample rate, and tiny ones whose t / dt overflows.
    const float exactIncs[] = { 0x1p-8f, 0x1p-10f, 0x1p-12f, std::nextafter (0.5f / 32.0f, 0.0f), 0.5f / 32.0f,
                                std::nextafter (0.25f, 0.0f), 1e-30f, std::numeric_limits<float>::denorm_min() };
    for (float inc : exactIncs)
        for (int j = 0; j <= 1024; ++j)
        {
            phases.push_back (static_cast<float> (j) / 1024.0f);
            incs.push_back (inc);
        }

    const float levelSets[][5] = { { 6, 6, 6, 6, 6 }, { 10, 0, -1, 3.3f, 0.1f }, { 0, 0, 0, 0, 7 } };
    for (bool triangle : { false, true })
        for (const auto& levels : levelSets)
            for (int n : { 1, 3, 4, 7, 64 })
                for (size_t from = 0; from + static_cast<size_t> (n) <= phases.size(); from += static_cast<size_t> (n))
                {
                    float run[64];
                    footageMixRun (run, phases.data() + from, incs.data() + from, n, levels, triangle);
                    for (int i = 0; i < n; ++i)
                    {
                        const float one = footageMix (phases[from + i], incs[from + i], levels, triangle);
                        ASSERT_TRUE (sameFloat (run[i], one))
                            << run[i] << " vs " << one << " at " << phases[from + i] << " " << incs[from + i] << " " << triangle;
                    }
                }
}

TEST (OscWave, RunMatchesTheWaveSampleBySample)
{
    // Each sample's phase is drawn at random, on a grid, on or beside an edge of its own
    // increment and width (where the tests for a plain sample flip), or out of the usual range;
    // the increments run from 0 and denormal to half the sample rate and past it, negative and
    // non-finite.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const float incChoices[] = { 1e-4f, 0.003f, 0.02f, 0.0625f, 0.25f, std::nextafter (0.5f, 0.0f), 0.5f, 0.7f,
                                 0.0f, -0.0f, 1e-30f, std::numeric_limits<float>::denorm_min(), -0.01f, nan, inf, -inf };
    const float oddPhases[] = { -0.0f, -0.3f, 1.7f, 8388607.5f, 3e7f, 1e30f, -inf, inf, nan };
    std::uint32_t lcgState = 11;
    const auto next = [&lcgState] { lcgState = lcgState * 1664525u + 1013904223u; return lcgState >> 8; };
    const auto unit = [&next] { return static_cast<float> (next()) / 16777216.0f; };

    std::vector<float> phases, incs, widths;
    for (int i = 0; i < 6000; ++i)
    {
        const float inc = next() % 3 == 0 ? incChoices[next() % 16] : incChoices[next() % 5];
        float width = 0.03f + 0.94f * unit();
        if (next() % 16 == 0)
            width = next() % 2 == 0 ? nan : 0.5f;

        const float edges[] = { 0.0f, inc, 1.0f - inc, 0.5f - inc, 0.5f + inc, width, width - inc, width + inc, 1.0f };
        float phase = unit();
        switch (next() % 6)
        {
            case 0:  phase = static_cast<float> (next() % 65) / 64.0f; break;
            case 1:  phase = edges[next() % 9]; break;
            case 2:  phase = std::nextafter (edges[next() % 9], next() % 2 == 0 ? 2.0f : -2.0f); break;
            case 3:  phase = oddPhases[next() % 9]; break;
            default: break;
        }

        phases.push_back (phase);
        incs.push_back (inc);
        widths.push_back (width);
    }

    struct Case { int wave; bool readsWidth; };
    const Case cases[] = { { OscWave::triangle, false }, { OscWave::saw, false }, { OscWave::square, false }, { OscWave::pulse, true }, { 9, true } };
    for (const auto& c : cases)
        for (int n : { 1, 3, 4, 7, 64 })
            for (size_t from = 0; from + static_cast<size_t> (n) <= phases.size(); from += static_cast<size_t> (n))
            {
                float run[64];
                oscWaveRun (run, phases.data() + from, incs.data() + from, c.readsWidth ? widths.data() + from : nullptr, n, c.wave);
                for (int i = 0; i < n; ++i)
                {
                    const size_t k = from + static_cast<size_t> (i);
                    const float one = oscWave (c.wave, phases[k], incs[k], widths[k]);
                    ASSERT_TRUE (sameFloat (run[i], one)) << "wave " << c.wave << ": " << run[i] << " vs " << one
                                                          << " at " << phases[k] << " " << incs[k] << " " << widths[k];
                }

                // Written over its own phases, as a caller short of buffers may.
                std::copy (phases.begin() + static_cast<std::ptrdiff_t> (from), phases.begin() + static_cast<std::ptrdiff_t> (from) + n, run);
                oscWaveRun (run, run, incs.data() + from, c.readsWidth ? widths.data() + from : nullptr, n, c.wave);
                for (int i = 0; i < n; ++i)
                {
                    const size_t k = from + static_cast<size_t> (i);
                    ASSERT_TRUE (sameFloat (run[i], oscWave (c.wave, phases[k], incs[k], widths[k]))) << "in place, wave " << c.wave;
                }
            }
}

TEST (OscWave, FmPhaseRunMatchesFracSampleBySample)
{
    // Sums just under and over 0 and 1, at and past 2^23, denormal and non-finite, from depths
    // of 0, -0, small, huge and non-finite.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const float oddPhases[] = { -0.0f, 0.0f, 0.99999994f, -1e-9f, 1.0f, -1.0f, 8388607.5f, 8388608.0f, -8388609.0f,
                                3e7f, -1e30f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                                inf, -inf, nan };
    const float oddSources[] = { 0.0f, -0.0f, 5.0f, -5.0f, 1e-40f, 1e30f, inf, nan };
    std::uint32_t lcgState = 13;
    const auto next = [&lcgState] { lcgState = lcgState * 1664525u + 1013904223u; return lcgState >> 8; };
    const auto unit = [&next] { return static_cast<float> (next()) / 16777216.0f; };

    // First the sums of -0, whose frac is +0, then random sources and phases.
    std::vector<float> sources { -0.0f, 0.0f, -0.0f, 0.0f }, phases { -0.0f, -0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 3000; ++i)
    {
        sources.push_back (next() % 4 == 0 ? oddSources[next() % 8] : 10.0f * unit() - 5.0f);
        phases.push_back (next() % 4 == 0 ? oddPhases[next() % 16] : unit());
    }

    for (float fm : { 0.0f, -0.0f, 5.0f, -3.7f, 1e30f, inf, nan })
        for (int n : { 1, 3, 4, 7, 64 })
            for (size_t from = 0; from + static_cast<size_t> (n) <= phases.size(); from += static_cast<size_t> (n))
            {
                float run[64];
                fmPhaseRun (run, sources.data() + from, phases.data() + from, fm, n);
                for (int i = 0; i < n; ++i)
                {
                    const size_t k = from + static_cast<size_t> (i);
                    const float one = frac (sources[k] * fm * 0.1f * 0.1f + phases[k]);
                    ASSERT_TRUE (sameFloat (run[i], one)) << run[i] << " vs " << one << " from " << sources[k]
                                                          << " " << fm << " " << phases[k];
                }
            }
}

TEST (FastTanh, StaysWithinTwoUlpsOfTheExactCurve)
{
    // Every 61st float from 0 to infinity, both signs, against double precision: the small
    // values it passes through unchanged, the fitted middle and the saturated top.
    double worst = 0.0;
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 61)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        for (float signedX : { x, -x })
        {
            const double exact = std::tanh (static_cast<double> (signedX));
            const float nearest = static_cast<float> (exact);
            const double ulp = static_cast<double> (std::nextafter (std::abs (nearest), 2.0f)) - std::abs (nearest);
            worst = std::max (worst, std::abs (static_cast<double> (fastTanh (signedX)) - exact) / ulp);
        }
    }
    EXPECT_LT (worst, 2.0);

    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float x, expected; };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min() },
        { -std::numeric_limits<float>::min(), -std::numeric_limits<float>::min() },
        { 1e-30f, 1e-30f },
        { 9.1f, 1.0f },
        { 20.0f, 1.0f },
        { -1e30f, -1.0f },
        { inf, 1.0f },
        { -inf, -1.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fastTanh (c.x), c.expected) << c.x;

    EXPECT_TRUE (std::signbit (fastTanh (-0.0f)));
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (fastTanh (-std::numeric_limits<float>::quiet_NaN())));

    // Odd to the bit, on both sides of where x stops passing through unchanged.
    for (float x : { 0x1p-12f, 0x1.fffffep-13f, 0.25f, 0.3f, 1.0f, 4.5f, 9.0f })
        EXPECT_EQ (fastTanh (-x), -fastTanh (x)) << x;
}

//==============================================================================
TEST (Svf, CoefficientsAndResponse)
{
    Svf f;
    f.setup (1.0f, 2.0f);
    EXPECT_EQ (f.a1, 0.25f);
    EXPECT_EQ (f.a2, 0.25f);
    EXPECT_EQ (f.a3, 0.25f);

    EXPECT_NEAR (prewarp (11025.0f, 44100.0f), 1.0f, 1e-6f);
    EXPECT_EQ (prewarp (1.0f, 44100.0f), prewarp (8.0f, 44100.0f));
    EXPECT_EQ (prewarp (30000.0f, 44100.0f), prewarp (0.45f * 44100.0f, 44100.0f));
    EXPECT_EQ (dampingFromResonance (0.0f), 2.0f);
    EXPECT_NEAR (1.0f / dampingFromResonance (9.8f), 24.51f, 1e-3f);

    // The low pass of a stage tuned to 1 kHz: flat below, Q at the corner, -40 dB/decade above.
    struct Case { float k; double hz; double gain; double tolerance; };
    const Case cases[] = {
        { 1.0f / 0.707f, 100.0, 1.0, 0.01 },
        { 1.0f / 0.707f, 1000.0, 0.707, 0.01 },
        { 0.1f, 1000.0, 10.0, 0.1 },
        { 1.0f / 0.707f, 10000.0, 0.01, 0.003 },
    };

    for (const auto& c : cases)
    {
        Svf s;
        s.setup (prewarp (1000.0f, 48000.0f), c.k);
        const double gain = sineGain ([&] (float x) { s.tick (x); return s.lp; }, c.hz, 48000.0);
        EXPECT_NEAR (gain, c.gain, c.tolerance) << c.k << " at " << c.hz;
    }

    // The notch takes out the corner frequency.
    Svf notch;
    notch.setup (prewarp (1000.0f, 48000.0f), 1.0f);
    EXPECT_LT (sineGain ([&] (float x) { notch.tick (x); return notch.lp + notch.hp; }, 1000.0, 48000.0), 0.01);

    notch.reset();
    EXPECT_EQ (notch.ic1eq, 0.0f);
    EXPECT_EQ (notch.lp + notch.bp + notch.hp, 0.0f);
    EXPECT_EQ (notch.k, 1.0f);
}

TEST (VoiceHelpers, EnvelopeModAndTaper)
{
    // Negative polarity counts down from 10: it adds all at level 0 and nothing at 10.
    EXPECT_FLOAT_EQ (envelopeMod (0.0f, true, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ (envelopeMod (10.0f, true, 4.0f), 0.0f);
    EXPECT_FLOAT_EQ (envelopeMod (10.0f, false, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ (envelopeMod (5.0f, false, 4.0f), 2.0f);

    EXPECT_EQ (ampTaper (10.0f), 1.0f);
    EXPECT_EQ (ampTaper (5.0f), 0.25f);
    EXPECT_EQ (ampTaper (0.0f), 0.0f);
    EXPECT_EQ (ampTaper (12.0f), 1.0f);
    EXPECT_EQ (ampTaper (-1.0f), 0.0f);
}

TEST (VoiceHelpers, PulseWidthSources)
{
    Voice v;
    v.lfo1Out = -5.0f;
    v.lfo2Out = 5.0f;
    v.env1.level = 10.0f;

    struct Case { int source; int lfo; float knob; float expected; };
    const Case cases[] = {
        { PwmSource::manual, PwmLfo::lfo1, 0.3f, 0.03f },
        { PwmSource::manual, PwmLfo::lfo1, 9.6f, 0.96f },
        { PwmSource::manual, PwmLfo::lfo1, 5.0f, 0.5f },
        { PwmSource::lfo, PwmLfo::lfo1, 5.0f, 0.5f + 5.0f / 190.0f },        // LFO1 at its bottom
        { PwmSource::lfo, PwmLfo::lfo2, 5.0f, 0.5f + 55.0f / 190.0f },       // LFO2 at its top
        { PwmSource::lfo, PwmLfo::lfo2, 9.6f, 0.97f },                       // held at the top
        { PwmSource::env1, PwmLfo::lfo1, 5.0f, 12.0f * 0.007f * 5.0f },      // Env1 at 10
        { PwmSource::env1, PwmLfo::lfo1, 12.0f, 12.0f * 0.007f * 9.0f },     // width knob held to 9 for Env
        { 9, PwmLfo::lfo1, 5.0f, 12.0f * 0.007f * 5.0f },                    // unknown sources act as Env
    };

    for (const auto& c : cases)
        EXPECT_NEAR (v.pwmWidth (c.source, c.lfo, c.knob), c.expected, 1e-6f) << c.source << " " << c.knob;

    v.env1.level = 0.0f;
    EXPECT_EQ (v.pwmWidth (PwmSource::env1, PwmLfo::lfo1, 1.0f), 0.03f); // 0.014 held at the bottom
}

//==============================================================================
/** One voice over one long block whose buffers the test fills; a plain patch to start from:
    an Osc1B saw through a wide-open Type 2 filter, organ envelopes, nothing else. */
class VoiceTest : public ::testing::Test
{
protected:
    static constexpr int length = 2 * 48000;

    Settings s;
    Voice v;
    std::vector<float> noise, mixerNoise, ringStatic, lfoTrigger, mix;
    int pos = 0;

    void SetUp() override
    {
        for (auto* b : { &noise, &mixerNoise, &ringStatic, &lfoTrigger, &mix })
            b->assign (length, 0.0f);

        s.noise = noise.data();
        s.mixerNoise = mixerNoise.data();
        s.ringStatic = ringStatic.data();
        s.lfoTrigger = lfoTrigger.data();

        s.osc1BWave = OscWave::saw;
        s.mixOsc1B = 10.0f;
        s.env1Sustain = 10.0f;
        s.env2Sustain = 10.0f;
        s.filterType = FilterType::roland;
        s.filterFreq = 10.0f;
    }

    /** A fresh voice at the start of a cleared block. */
    void restart()
    {
        v = Voice();
        pos = 0;
        std::fill (mix.begin(), mix.end(), 0.0f);
    }

    /** Renders n samples at the current position in calls of chunk samples. */
    void render (int n, int chunk = 32)
    {
        while (n > 0)
        {
            const int c = std::min (n, chunk);
            v.render (mix.data(), pos, c, s);
            pos += c;
            n -= c;
        }
    }

    /** Renders n single-sample calls and records what f reads from the voice after each. */
    template <typename F>
    std::vector<float> trace (int n, F f)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            render (1);
            out.push_back (static_cast<float> (f (v)));
        }
        return out;
    }

    /** The pitch in octaves that Osc1B plays over the next sample. */
    double osc1BPitchNext()
    {
        const float before = v.osc1BPhase;
        render (1);
        return pitchOfIncrement (phaseStep (before, v.osc1BPhase), s.sampleRate);
    }

    std::vector<float> mixFrom (int from) const
    {
        return { mix.begin() + from, mix.begin() + pos };
    }
};

TEST_F (VoiceTest, InactiveVoiceTouchesNothing)
{
    std::fill (mix.begin(), mix.end(), 0.5f);
    v.osc1AOut = std::numeric_limits<float>::quiet_NaN(); // the guard must not even look
    v.lfo1Phase = 0.3f;

    v.render (mix.data(), 0, 64, s);
    v.render (mix.data(), 0, 0, s);

    EXPECT_TRUE (std::all_of (mix.begin(), mix.end(), [] (float x) { return x == 0.5f; }));
    EXPECT_TRUE (std::isnan (v.osc1AOut));
    EXPECT_EQ (v.lfo1Phase, 0.3f);
    EXPECT_EQ (v.filterCountdown, 0);
    EXPECT_EQ (v.env2.stage, EnvStage::Idle);
}

TEST_F (VoiceTest, ReleasedVoiceStopsOnTheSampleEnv2Ends)
{
    v.noteOn (69, s, false);
    render (200);
    ASSERT_EQ (v.env2.stage, EnvStage::Sustain);
    v.gate = false;

    // Sample by sample: with a release knob of 0, Env2 ends on the 45th sample at 44.1 kHz.
    Voice stepped = v;
    std::vector<float> scratch (1, 0.0f);
    int samples = 0;
    while (stepped.active && samples < 1000)
    {
        stepped.render (scratch.data(), 0, 1, s);
        ++samples;
    }
    EXPECT_EQ (samples, 45);

    // In one call the voice stops there: nothing runs on for the rest of the call.
    v.render (mix.data(), pos, 64, s);
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.osc1BPhase, stepped.osc1BPhase);
    EXPECT_EQ (v.lfo1Phase, stepped.lfo1Phase);
    EXPECT_EQ (v.filterCountdown, stepped.filterCountdown);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (mix[static_cast<size_t> (pos + i)] != 0.0f, i < 44) << i;

    // Freed voices stay silent.
    pos += 64;
    render (32);
    EXPECT_TRUE (std::all_of (mix.begin() + pos - 32, mix.begin() + pos, [] (float x) { return x == 0.0f; }));
}

TEST_F (VoiceTest, Env1TriggerModes)
{
    // The trigger square: 100 samples high, 100 low.
    for (int i = 0; i < length; ++i)
        lfoTrigger[static_cast<size_t> (i)] = (i / 100) % 2 == 0 ? 10.0f : 0.0f;

    s.env1Sustain = 5.0f;
    s.env2Release = 10.0f; // keeps the voice alive after the key goes up

    struct Case { int trigger; int attacksHeld; int attacksUp; };
    const Case cases[] = {
        { 0, 1, 0 },  // Key: one press, the square plays no part
        { 1, 5, 5 },  // LFO: every rise of the square, key or not
        { 2, 1, 4 },  // Both: the held key masks the square; released while it is high, the
                      // first rise comes only after its next fall
    };

    for (const auto& c : cases)
    {
        restart();
        s.env1Trigger = c.trigger;
        v.noteOn (60, s, false);

        auto countAttacks = [this] (int n)
        {
            int attacks = 0;
            auto previous = v.env1.stage;
            for (int i = 0; i < n; ++i)
            {
                const auto level = v.env1.level;
                render (1);
                if (v.env1.stage == EnvStage::Attack && previous != EnvStage::Attack)
                {
                    ++attacks;
                    EXPECT_NEAR (v.env1.level, level + v.env1.attackInc, 1e-5f); // from where it was
                }
                previous = v.env1.stage;
            }
            return attacks;
        };

        EXPECT_EQ (countAttacks (1000), c.attacksHeld) << c.trigger;
        v.gate = false;
        EXPECT_EQ (countAttacks (1000), c.attacksUp) << c.trigger;
        EXPECT_TRUE (v.active);
    }
}

TEST_F (VoiceTest, NoteOnSetsThePitchAndArmsTheAutobendOnce)
{
    s.bendOctaves = 0.25f;
    v.noteOn (60, s, false);
    EXPECT_EQ (v.note, 60);
    EXPECT_FLOAT_EQ (v.target, 4.25f);
    EXPECT_FLOAT_EQ (v.pitch, 4.5f);
    EXPECT_FALSE (v.needsInit);
    EXPECT_TRUE (v.active);
    EXPECT_TRUE (v.gate);
    // A fast gate follower: about 0.16 ms up, 40 ms down.
    EXPECT_NEAR (10.0f / v.autobendEnv.attackInc / s.sampleRate, 1.585e-4, 1e-6);
    EXPECT_NEAR (-6.9 / std::log (v.autobendEnv.releaseCoef) / s.sampleRate, 0.0398, 1e-4);

    // With glide on a played voice keeps its pitch for the glide...
    s.glideOn = true;
    v.autobendEnv.attackInc = 1.0f; // must not be set up again
    v.noteOn (72, s, false);
    EXPECT_FLOAT_EQ (v.pitch, 4.5f);
    EXPECT_EQ (v.autobendEnv.attackInc, 1.0f);

    // ...one that never played jumps,
    v.pitch = -100.0f;
    v.noteOn (72, s, false);
    EXPECT_FLOAT_EQ (v.pitch, 5.5f);

    // ...and without glide every note jumps.
    s.glideOn = false;
    v.noteOn (48, s, true);
    EXPECT_FLOAT_EQ (v.pitch, v.target + s.bendOctaves);
}

TEST_F (VoiceTest, RetriggerRestartsFromCurrentLevelsButLegatoDoesNot)
{
    s.env1Sustain = 5.0f;
    s.env2Sustain = 4.0f;
    s.lfo1KeySync = 8.0f;
    s.lfo1Hz = 3.0f;
    v.noteOn (60, s, false);
    render (2000);
    ASSERT_EQ (v.env1.stage, EnvStage::Sustain);
    ASSERT_GT (v.lfo1Phase, 0.1f);

    // Legato: nothing restarts, the pitch moves.
    const float lfoPhase = v.lfo1Phase;
    v.noteOn (64, s, true);
    render (1);
    EXPECT_EQ (v.env1.stage, EnvStage::Sustain);
    EXPECT_EQ (v.env2.stage, EnvStage::Sustain);
    EXPECT_GT (v.lfo1Phase, lfoPhase);
    EXPECT_FLOAT_EQ (v.pitch, v.target);

    // A new press on the held voice: every envelope attacks from where it is, LFO1 restarts.
    v.noteOn (67, s, false);
    render (1);
    EXPECT_EQ (v.env1.stage, EnvStage::Attack);
    EXPECT_EQ (v.env2.stage, EnvStage::Attack);
    EXPECT_EQ (v.autobendEnv.stage, EnvStage::Decay); // already at the top: its attack ends at once
    EXPECT_FLOAT_EQ (v.env1.level, 5.0f + v.env1.attackInc);
    EXPECT_FLOAT_EQ (v.env2.level, 4.0f + v.env2.attackInc);
    EXPECT_FLOAT_EQ (v.lfo1Phase, s.lfo1Hz / s.sampleRate);
    EXPECT_EQ (v.lfo1Out, -5.0f);
}

TEST_F (VoiceTest, GlideFollowsThePortamentoRate)
{
    s.bendOctaves = 0.5f;
    v.noteOn (57, s, false);
    render (100);
    EXPECT_EQ (v.pitch, v.target + s.bendOctaves); // glide off: straight to the note

    s.glideOn = true;
    s.portamentoHz = 5.0f;
    v.noteOn (69, s, false);
    // One-pole glide: after 1/(2 pi f) seconds a 1/e of the distance is left.
    const int tau = static_cast<int> (std::lround (s.sampleRate / (2.0 * pi * s.portamentoHz)));
    const auto path = trace (tau, [] (const Voice& voice) { return voice.pitch; });
    EXPECT_TRUE (std::is_sorted (path.begin(), path.end()));
    EXPECT_NEAR ((5.5 - path.back()) / 1.0, std::exp (-1.0), 0.01);

    // A bend is part of the target, so it glides too.
    s.bendOctaves = -0.5f;
    render (10 * tau);
    EXPECT_NEAR (v.pitch, 4.5f, 1e-3f);
}

TEST_F (VoiceTest, GlissPlaysTheNearestSemitone)
{
    struct Case { float bend; int semitones; };
    const Case cases[] = { { 0.03f, 0 }, { 0.05f, 1 }, { -0.05f, -1 }, { 0.2f, 2 }, { 0.21f, 3 } };

    s.gliss = true;
    for (const auto& c : cases)
    {
        s.bendOctaves = c.bend;
        v.noteOn (69, s, false);
        EXPECT_NEAR (osc1BPitchNext(), 5.0 + c.semitones / 12.0, 1e-4) << c.bend;
        EXPECT_EQ (v.pitch, 5.0f + c.bend); // underneath, the pitch keeps its fine value
    }
}

TEST_F (VoiceTest, AutobendStartsNearTwentyAndFallsAtItsRate)
{
    s.osc1BAutobend = 0.8f; // 0.08 octave per unit of offset
    s.autobendHz = 20.0f;

    for (bool up : { false, true })
    {
        restart();
        s.autobendUp = up;
        const double sign = up ? -1.0 : 1.0;
        v.noteOn (69, s, false);

        const double first = (osc1BPitchNext() - 5.0) / 0.08;
        EXPECT_NEAR (first, sign * 20.0, 0.05);
        EXPECT_LT (std::abs (first), 20.0);

        // The offset falls with the smoother's time constant (plus the follower's short attack).
        const int tau = static_cast<int> (std::lround (s.sampleRate / (2.0 * pi * s.autobendHz)));
        render (tau - 2);
        EXPECT_NEAR ((osc1BPitchNext() - 5.0) / 0.08, sign * 20.0 * std::exp (-1.0), 0.4);

        render (20 * tau);
        EXPECT_NEAR (osc1BPitchNext(), 5.0, 1e-4);

        // Halfway down, a key release drops the offset at once.
        v.noteOn (69, s, false);
        render (tau);
        v.gate = false;
        EXPECT_NEAR (osc1BPitchNext(), 5.0, 1e-4);
    }
}

TEST_F (VoiceTest, LfoModulatesPitchScaledByItsEnvelope)
{
    s.lfo1Wave = LfoWave::square; // square, starting high after the key sync
    s.lfo1KeySync = 5.0f;
    s.lfo1Hz = 2.0f;
    s.osc1BLfo1Depth = 2.0f; // a swing of 5 gives one octave

    struct Case { bool envOn; float amount; bool invert; double octaves; };
    const Case cases[] = {
        { false, 0.0f, false, 1.0 },
        { false, 0.0f, true, -1.0 },
        { true, 5.0f, false, 0.5 },  // Env1 at 10 times amount 5: half
        { true, 10.0f, true, -1.0 },
    };

    for (const auto& c : cases)
    {
        restart();
        s.lfo1EnvOn = c.envOn;
        s.lfo1EnvAmount = c.amount;
        s.lfo1Invert = c.invert;
        v.noteOn (69, s, false);
        render (100); // Env1 at the top, LFO still in its first half
        EXPECT_NEAR (osc1BPitchNext() - 5.0, c.octaves, 1e-4);
        render (static_cast<int> (s.sampleRate / s.lfo1Hz / 2)); // second half
        EXPECT_NEAR (osc1BPitchNext() - 5.0, -c.octaves, 1e-4);
    }
}

TEST_F (VoiceTest, Lfo1KeySyncStartsTheWaveAtPhaseZero)
{
    s.lfo1Hz = 3.0f;
    struct Case { int wave; float keySync; float expected; };
    const Case cases[] = { { 0, 8.0f, -5.0f }, { 1, 8.0f, 5.0f }, { 2, 8.0f, 0.0f } };

    for (const auto& c : cases)
    {
        restart();
        s.lfo1Wave = c.wave;
        s.lfo1KeySync = c.keySync;
        v.noteOn (60, s, false);
        render (1);
        EXPECT_EQ (v.lfo1Out, c.expected) << c.wave;
        render (5000);
        v.noteOn (60, s, false); // retrigger while held
        render (1);
        EXPECT_EQ (v.lfo1Out, c.expected) << c.wave;
    }

    // Without key sync the LFO runs on through a new press.
    restart();
    s.lfo1Wave = LfoWave::saw;
    s.lfo1KeySync = 0.0f;
    v.noteOn (60, s, false);
    render (5000);
    const float phase = v.lfo1Phase;
    v.noteOn (60, s, false);
    render (1);
    EXPECT_FLOAT_EQ (v.lfo1Phase, phase + s.lfo1Hz / s.sampleRate);
}

TEST_F (VoiceTest, Lfo1KeySyncTakesANewHeldValueOnlyFromTheSecondHalf)
{
    s.lfo1Wave = LfoWave::sampleHold;
    s.lfo1KeySync = 8.0f;
    s.lfo1Hz = 3.0f;
    for (int i = 0; i < length; ++i)
        noise[static_cast<size_t> (i)] = static_cast<float> (i % 1000) / 250.0f - 2.0f;

    v.noteOn (60, s, false);
    render (1);
    EXPECT_EQ (v.lfo1Out, noise[0]);

    // Retrigger while the phase is still in its first half: the held value stays.
    render (1000);
    ASSERT_LT (v.lfo1Phase, 0.5f);
    v.noteOn (60, s, false);
    render (1);
    EXPECT_EQ (v.lfo1Out, noise[0]);

    // From the second half the reset is an entry into the first half: a new value.
    render (10000);
    ASSERT_GT (v.lfo1Phase, 0.5f);
    v.noteOn (60, s, false);
    render (1);
    EXPECT_EQ (v.lfo1Out, noise[static_cast<size_t> (pos - 1)]);
}

TEST_F (VoiceTest, Lfo2RestartsWhenLfo1TurnsPositive)
{
    s.lfo1Wave = LfoWave::square;  // square
    s.lfo1Hz = 10.0f;
    s.lfo2Wave = LfoWave::saw;  // saw: -5 only at phase 0
    s.lfo2Hz = 3.0f;

    for (float syncKnob : { 0.0f, 5.0f })
    {
        restart();
        s.lfo2SyncToLfo1 = syncKnob;
        v.noteOn (60, s, false);

        float previousLfo1 = 0.0f;
        int restarts = 0, lfo1Rises = 0;
        for (int i = 0; i < 44100; ++i)
        {
            render (1);
            const bool rise = v.lfo1Out > 0.0f && ! (previousLfo1 > 0.0f);
            lfo1Rises += rise ? 1 : 0;
            if (v.lfo2Out == -5.0f)
            {
                ++restarts;
                if (syncKnob > 0.0f)
                {
                    EXPECT_TRUE (rise) << i;
                }
            }
            else if (syncKnob > 0.0f)
            {
                EXPECT_FALSE (rise) << i;
            }
            previousLfo1 = v.lfo1Out;
        }

        EXPECT_EQ (lfo1Rises, 10);
        EXPECT_EQ (restarts, syncKnob > 0.0f ? 10 : 1); // free running: only its own start
    }
}

TEST_F (VoiceTest, Lfo2SampleAndHoldCanFollowLfo1)
{
    s.lfo1Wave = LfoWave::sine; // sine
    s.lfo1Hz = 7.0f;
    s.lfo2Wave = LfoWave::sampleHold;
    s.lfo2Hz = 2.0f;
    s.lfo2ShSource = ShSource::lfo1;
    v.noteOn (60, s, false);

    float previousLfo2 = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        render (1);
        if (v.lfo2Out != previousLfo2)
        {
            EXPECT_EQ (v.lfo2Out, v.lfo1Out) << i;
            EXPECT_LT (v.lfo2Phase, 0.5f) << i;
        }
        previousLfo2 = v.lfo2Out;
    }
}

//==============================================================================
TEST_F (VoiceTest, Osc1AFootagesSoundAtTheirOctaves)
{
    const double expectedHz[] = { 110.0, 220.0, 440.0, 880.0, 1760.0 };
    s.mixOsc1B = 0.0f;

    for (bool triangle : { false, true })
    {
        for (int k = 0; k < 5; ++k)
        {
            restart();
            s.osc1ATriangle = triangle;
            std::fill (std::begin (s.osc1AFootage), std::end (s.osc1AFootage), 0.0f);
            s.osc1AFootage[k] = 10.0f;
            v.noteOn (69, s, false);

            const auto out = trace (44100, [] (const Voice& voice) { return voice.osc1AOut; });
            EXPECT_NEAR (risingZeroCrossings (out), expectedHz[k], 1.0) << k << " " << triangle;
            EXPECT_NEAR (*std::max_element (out.begin(), out.end()), 5.0, 0.3) << k;
            EXPECT_NEAR (mean (out), 0.0, 0.01) << k;
        }
    }
}

TEST_F (VoiceTest, Osc1AFootagesShareTheMasterPhase)
{
    // Every footage's triangle peaks at master phase 0, so the five sum to nearly 25 there.
    s.osc1ATriangle = true;
    std::fill (std::begin (s.osc1AFootage), std::end (s.osc1AFootage), 10.0f);
    v.noteOn (69, s, false);

    const auto out = trace (4410, [] (const Voice& voice) { return voice.osc1AOut; });
    EXPECT_GT (*std::max_element (out.begin(), out.end()), 24.0f);
    EXPECT_LE (*std::max_element (out.begin(), out.end()), 25.0f);
}

TEST_F (VoiceTest, Osc1AFootagesDropOutAtHalfTheSampleRate)
{
    // 14080 Hz at 44.1 kHz: the 4' and 2' partials would pass Nyquist and fall silent.
    s.bendOctaves = 5.0f;

    struct Case { float levels[5]; bool sounds; };
    const Case cases[] = {
        { { 0, 0, 0, 10, 10 }, false },
        { { 0, 0, 10, 0, 0 }, true },
        { { 10, 10, 0, 0, 0 }, true },
        { { 0, 0, 0, 0, 0 }, false },
        { { -1, -1, -1, 0, 0 }, false }, // a level at or below 0 adds nothing
    };

    for (const auto& c : cases)
    {
        restart();
        std::copy (std::begin (c.levels), std::end (c.levels), std::begin (s.osc1AFootage));
        v.noteOn (69, s, false);
        const auto out = trace (1000, [] (const Voice& voice) { return voice.osc1AOut; });
        const bool sounds = std::any_of (out.begin(), out.end(), [] (float x) { return x != 0.0f; });
        EXPECT_EQ (sounds, c.sounds) << c.levels[0] << c.levels[2] << c.levels[4];
    }
}

TEST_F (VoiceTest, OscillatorsStopAtHalfTheSampleRate)
{
    // Osc2 eight octaves up: far past Nyquist, held at exactly half the sample rate.
    s.osc2Octave = 2.0f;
    s.bendOctaves = 5.0f;
    v.noteOn (69, s, false);
    const float before = v.osc2Phase;
    render (1);
    EXPECT_EQ (phaseStep (before, v.osc2Phase), 0.5);
}

TEST_F (VoiceTest, Osc1BHoldsItsPitchWithinTheKeyboardRange)
{
    struct Case { int note; float bend; float octave; double pitch; };
    const Case cases[] = {
        { 0, -2.0f, 0.0f, 0.0 },    // below 0: 13.75 Hz
        { 0, -2.0f, 1.0f, 1.0 },    // the octave switch comes after the hold
        { 69, 0.0f, -2.0f, 3.0 },
        { 127, 2.0f, -1.0f, 9.0 },  // above 10: held to 10, then down an octave
    };

    for (const auto& c : cases)
    {
        restart();
        s.bendOctaves = c.bend;
        s.osc1BOctave = c.octave;
        v.noteOn (c.note, s, false);
        EXPECT_NEAR (osc1BPitchNext(), c.pitch, 1e-3) << c.note << " " << c.octave;
    }
}

TEST_F (VoiceTest, Osc2PitchAddsOctaveAndDetune)
{
    struct Case { float octave; float detune; double pitch; };
    const Case cases[] = { { 0.0f, 0.0f, 5.0 }, { -1.0f, 1.0f / 12.0f, 4.0 + 1.0 / 12.0 }, { 2.0f, -0.5f, 6.5 } };

    for (const auto& c : cases)
    {
        restart();
        s.osc2Octave = c.octave;
        s.osc2Detune = c.detune;
        v.noteOn (69, s, false);
        const float before = v.osc2Phase;
        render (1);
        EXPECT_NEAR (pitchOfIncrement (phaseStep (before, v.osc2Phase), s.sampleRate), c.pitch, 1e-3);
    }
}

TEST_F (VoiceTest, Osc2HardSyncRestartsWhenOsc1BTurnsPositive)
{
    s.osc1BWave = OscWave::saw;   // saw: turns positive mid-cycle
    s.osc2Octave = 1.0f;
    s.osc2Detune = 0.3f;

    for (float sync : { 0.0f, 1.0f })
    {
        restart();
        s.osc2Sync = sync;
        v.noteOn (57, s, false);

        float previous1B = 0.0f;
        int resets = 0, rises = 0;
        for (int i = 0; i < 22050; ++i)
        {
            render (1);
            const bool rise = v.osc1BOut > 0.0f && ! (previous1B > 0.0f);
            rises += rise ? 1 : 0;
            if (v.osc2Phase == 0.0f)
                ++resets;
            if (sync > 0.0f)
            {
                EXPECT_EQ (rise, v.osc2Phase == 0.0f) << i;
            }
            previous1B = v.osc1BOut;
        }

        EXPECT_NEAR (rises, 110, 1);
        EXPECT_EQ (resets, sync > 0.0f ? rises : 0);
    }
}

TEST_F (VoiceTest, Osc2PhaseModulationLagsItsSourceByASample)
{
    s.osc2Wave = OscWave::triangle;
    s.osc2Octave = 1.0f;
    s.osc1BWave = OscWave::square;

    struct Case { int source; float amount; };
    const Case cases[] = { { 1, 10.0f }, { 0, 4.0f }, { 1, 0.0f } };

    for (const auto& c : cases)
    {
        restart();
        s.osc2FmSource = c.source;
        s.osc2FmAmount = c.amount;
        std::fill (std::begin (s.osc1AFootage), std::end (s.osc1AFootage), 0.0f);
        s.osc1AFootage[2] = 10.0f;
        v.noteOn (69, s, false);
        render (10);

        const float inc2 = oscIncrement (6.0f, s.sampleRate);
        for (int i = 0; i < 500; ++i)
        {
            const float source = c.source == 0 ? v.osc1AOut : v.osc1BOut;
            render (1);
            const float t = frac (source * c.amount * 0.1f * 0.1f + v.osc2Phase);
            EXPECT_FLOAT_EQ (v.osc2Out, oscWave (OscWave::triangle, t, inc2, 0.5f)) << i;
        }
    }
}

TEST_F (VoiceTest, StaticRingModulatorIgnoresOsc1)
{
    for (int i = 0; i < length; ++i)
        ringStatic[static_cast<size_t> (i)] = 5.0f * std::sin (2.0f * pi * 300.0f * static_cast<float> (i) / 44100.0f);

    s.mixOsc1B = 0.0f;
    s.mixRing = 10.0f;
    s.osc2Wave = OscWave::square;

    auto play = [this] (int ringSource, int osc1BWave, float footage)
    {
        restart();
        s.ringModSource = ringSource;
        s.osc1BWave = osc1BWave;
        s.osc1AFootage[2] = footage;
        v.noteOn (64, s, false);
        render (4096);
        return mixFrom (0);
    };

    const auto a = play (2, 1, 0.0f);
    EXPECT_GT (rms (a), 1.0);
    EXPECT_EQ (a, play (2, 3, 10.0f));
    EXPECT_NE (play (1, 1, 0.0f), play (1, 3, 0.0f));
    EXPECT_NE (play (0, 1, 5.0f), play (0, 1, 10.0f));
}

//==============================================================================
TEST_F (VoiceTest, HighPassRemovesDcAndLows)
{
    s.mixOsc1B = 0.0f;
    s.mixNoise = 10.0f;

    // DC in: gone after a second.
    std::fill (mixerNoise.begin(), mixerNoise.end(), 1.0f);
    v.noteOn (60, s, false);
    render (44100);
    EXPECT_LT (std::abs (mix[static_cast<size_t> (pos - 1)]), 1e-3f);
    EXPECT_GT (std::abs (mix[100]), 0.05f);

    // 110 Hz against the lowest and the highest corner: second order, so about 48 dB apart.
    for (int i = 0; i < length; ++i)
        mixerNoise[static_cast<size_t> (i)] = std::sin (2.0f * pi * 110.0f * static_cast<float> (i) / 44100.0f);

    auto level = [this] (float highPassHz)
    {
        restart();
        s.highPassHz = highPassHz;
        v.noteOn (60, s, false);
        render (44100);
        return rms (mixFrom (0), 22050);
    };

    const double open = level (13.75f);
    EXPECT_GT (open, 0.05);
    EXPECT_LT (level (1760.0f) / open, 0.006);
}

TEST_F (VoiceTest, FilterTypesPassDcAtTheirGain)
{
    struct Case { int type; bool option; float res; double gain; };
    const Case cases[] = {
        { FilterType::korg, false, 0.0f, 1.0 }, { FilterType::korg, false, 9.8f, 1.0 }, { FilterType::korg, true, 9.8f, 1.0 },
        { FilterType::roland, false, 0.0f, 1.0 }, { FilterType::roland, false, 9.8f, 1.0 }, { FilterType::roland, true, 9.8f, 1.0 },
        { FilterType::ladder, false, 0.0f, 3.0 },
        { FilterType::ladder, false, 9.8f, 3.0 * (1.0 + 0.98) / (1.0 + 3.92) },
        { FilterType::ladder, true, 9.8f, 3.0 * (1.0 + 0.98) / (1.0 + 3.92) },
        { 5, false, 0.0f, 3.0 },  // unknown types act as the ladder
    };

    for (const auto& c : cases)
    {
        restart();
        s.filterType = c.type;
        s.filterOption = c.option;
        s.filterRes = c.res;
        v.setFilterCoefficients (s, prewarp (1000.0f, 44100.0f));

        float out = 0.0f;
        for (int i = 0; i < 44100; ++i)
            out = v.tickFilter (1e-3f, s);
        EXPECT_NEAR (out / 1e-3, c.gain, 1e-3 * c.gain) << c.type << " " << c.option << " " << c.res;
    }
}

TEST_F (VoiceTest, FilterResonanceAndOptionShapeTheResponse)
{
    // Near the corner: resonance lifts every type; the Options of Types 2 and 1 steepen the
    // slope above it.
    auto gain = [this] (int type, bool option, float res, double hz)
    {
        restart();
        s.filterType = type;
        s.filterOption = option;
        s.filterRes = res;
        v.setFilterCoefficients (s, prewarp (1000.0f, 44100.0f));
        return sineGain ([this] (float x) { return v.tickFilter (x * 0.01f, s) * 100.0f; }, hz, 44100.0);
    };

    for (int type : { FilterType::korg, FilterType::roland, FilterType::ladder })
    {
        EXPECT_GT (gain (type, false, 9.0f, 1000.0), 3.0 * gain (type, false, 0.0f, 1000.0)) << type;
        EXPECT_LT (gain (type, false, 0.0f, 8000.0), 0.05) << type;
    }

    EXPECT_LT (gain (FilterType::roland, true, 0.0f, 8000.0), 0.2 * gain (FilterType::roland, false, 0.0f, 8000.0));
    EXPECT_LT (gain (FilterType::ladder, true, 0.0f, 8000.0), 0.2 * gain (FilterType::ladder, false, 0.0f, 8000.0));

    // At the corner the Option stage adds its own Q: a plain 0.707 after Type 2 whatever the
    // resonance, 0.8 times the resonance after the ladder.
    const double ladderOptionQ = 1.0 / dampingFromResonance (9.8f * 0.8f);
    EXPECT_NEAR (gain (FilterType::roland, true, 9.8f, 1000.0) / gain (FilterType::roland, false, 9.8f, 1000.0), 0.707, 0.01);
    EXPECT_NEAR (gain (FilterType::ladder, true, 9.8f, 1000.0) / gain (FilterType::ladder, false, 9.8f, 1000.0), ladderOptionQ, 0.01 * ladderOptionQ);
}

TEST_F (VoiceTest, CutoffFollowsItsSources)
{
    auto cutoff = [this]
    {
        v.refreshFilter (s);
        return std::atan (static_cast<double> (v.svf1.g)) * s.sampleRate / 3.141592653589793;
    };

    s.filterFreq = 10.0f;
    EXPECT_NEAR (cutoff(), 14080.0, 1.0);
    s.filterFreq = 0.0f;
    EXPECT_NEAR (cutoff(), 13.75, 0.01);
    s.filterFreq = -3.0f;
    EXPECT_NEAR (cutoff(), 13.75, 0.01);

    s.sampleRate = 22050.0f;
    s.filterFreq = 10.0f;
    EXPECT_NEAR (cutoff(), 0.45 * 22050.0, 1.0);
    s.sampleRate = 44100.0f;

    struct Case { const char* what; std::function<void()> set; double hz; };
    const Case cases[] = {
        { "Env1 negative at 0 adds all", [this] { s.filterEnv1Negative = true; s.filterEnv1Mod = 2.0f; v.env1.level = 0.0f; }, 1760.0 },
        { "Env1 negative at 10 adds none", [this] { s.filterEnv1Negative = true; s.filterEnv1Mod = 2.0f; v.env1.level = 10.0f; }, 440.0 },
        { "Env2 positive", [this] { s.filterEnv2Mod = 3.0f; v.env2.level = 10.0f; }, 3520.0 },
        { "LFO1 raw output", [this] { s.filterLfo1Mod = 4.0f; v.lfo1Out = 5.0f; }, 1760.0 },
        { "LFO2 raw output", [this] { s.filterLfo2Mod = 2.0f; v.lfo2Out = -5.0f; }, 220.0 },
        { "Osc2 output", [this] { s.filterOscModSource = CutoffOsc::osc2; s.filterOscMod = 2.0f; v.osc2Out = 5.0f; }, 880.0 },
        { "Osc1B output", [this] { s.filterOscModSource = CutoffOsc::osc1B; s.filterOscMod = 2.0f; v.osc1BOut = -5.0f; v.osc2Out = 5.0f; }, 220.0 },
        { "Osc1A output", [this] { s.filterOscModSource = CutoffOsc::osc1A; s.filterOscMod = 1.0f; v.osc1AOut = 20.0f; }, 1760.0 },
    };

    for (const auto& c : cases)
    {
        restart();
        Settings plain = s;
        s.filterFreq = 5.0f;
        c.set();
        EXPECT_NEAR (cutoff() / c.hz, 1.0, 1e-4) << c.what;
        s = plain;
    }
}

TEST_F (VoiceTest, FilterRefreshesEveryFourthSampleAcrossCallsAndNotes)
{
    v.noteOn (60, s, false);
    std::vector<int> changes;
    float lastG = v.svf1.g;

    for (int i = 0; i < 40; ++i)
    {
        s.filterFreq = 2.0f + 0.1f * static_cast<float> (i); // a new cutoff every sample
        if (i == 22)
            v.noteOn (64, s, false); // a new note does not restart the count
        render (1);
        if (v.svf1.g != lastG)
            changes.push_back (i);
        lastG = v.svf1.g;
    }

    const std::vector<int> expected { 0, 4, 8, 12, 16, 20, 24, 28, 32, 36 };
    EXPECT_EQ (changes, expected);

    // Only the selected type is refreshed; the others keep their coefficients.
    EXPECT_EQ (v.ladderG, 0.0f);
    EXPECT_EQ (v.k35Alpha, 0.0f);
}

TEST_F (VoiceTest, DriveLimitsTheVoice)
{
    // A loud input: all five square footages plus the Osc1B square, over 30 at the peaks.
    std::fill (std::begin (s.osc1AFootage), std::end (s.osc1AFootage), 10.0f);
    s.mixOsc1A = 10.0f;
    s.osc1BWave = OscWave::square;

    struct Case { float drive; float limit; };
    const Case cases[] = { { 10.0f, 5.0f }, { 1.7f, 9.15f } };

    for (const auto& c : cases)
    {
        restart();
        s.drive = c.drive;
        v.noteOn (45, s, false);
        render (8192);

        float peak = 0.0f;
        for (float x : mixFrom (0))
            peak = std::max (peak, std::abs (x));
        EXPECT_LE (peak, c.limit) << c.drive;
        EXPECT_GT (peak, 0.95f * c.limit) << c.drive;
    }
}

TEST_F (VoiceTest, AmplifierFollowsTheSquareOfEnv2)
{
    auto play = [this] (float sustain)
    {
        restart();
        s.env2Sustain = sustain;
        v.noteOn (60, s, false);
        render (2048);
        return mixFrom (1024);
    };

    const auto full = play (10.0f);
    const auto half = play (5.0f);
    const auto none = play (0.0f);
    ASSERT_GT (rms (full), 0.5);
    for (size_t i = 0; i < full.size(); ++i)
    {
        ASSERT_EQ (half[i], 0.25f * full[i]) << i;
        ASSERT_EQ (none[i], 0.0f) << i;
    }
}

//==============================================================================
TEST_F (VoiceTest, ChunkSizeDoesNotChangeTheSound)
{
    // Outputs that nothing listens to are worked out only where they are read, and unchanged
    // pitches and cutoffs reuse their last results. One sample per call reads everything and
    // reuses nothing, so both ways must agree to the bit, through a release that ends mid-call.
    for (int i = 0; i < length; ++i)
    {
        noise[static_cast<size_t> (i)] = std::sin (static_cast<float> (i) * 0.37f) * 5.0f;
        mixerNoise[static_cast<size_t> (i)] = std::sin (static_cast<float> (i) * 0.61f) * 5.0f;
        ringStatic[static_cast<size_t> (i)] = std::sin (static_cast<float> (i) * 0.05f) * 5.0f;
    }

    auto organ = [] (Settings& p)
    {
        p.osc1AFootage[2] = 0.15f;
        p.osc1AFootage[4] = 0.15f;
        p.osc2Sync = 0.8f;
        p.osc2FmAmount = 8.0f;
        p.filterType = FilterType::ladder;
        p.env2Release = 2.0f;
    };

    struct Case { const char* what; std::function<void (Settings&)> set; };
    const Case cases[] = {
        { "Osc1A only feeds Osc2, Osc2 unheard", [] (Settings&) {} },
        { "gliding, with LFO on the pitches", [] (Settings& p) { p.glideOn = true; p.portamentoHz = 3.0f; p.lfo1Wave = LfoWave::sine; p.lfo1Hz = 6.0f; p.osc1BLfo1Depth = 0.5f; p.osc2Lfo2Depth = 1.0f; p.lfo2Hz = 2.0f; } },
        { "Osc2 heard through the cutoff only", [] (Settings& p) { p.filterOscModSource = CutoffOsc::osc2; p.filterOscMod = 3.0f; p.filterFreq = 5.0f; } },
        { "Osc1A heard through the cutoff only", [] (Settings& p) { p.filterOscModSource = CutoffOsc::osc1A; p.filterOscMod = 3.0f; p.filterFreq = 5.0f; p.osc2FmSource = FmSource::osc1B; } },
        { "Osc1A heard through the ring modulator", [] (Settings& p) { p.ringModSource = RingSource::osc1A; p.mixRing = 5.0f; } },
        { "static ring at level 0", [] (Settings& p) { p.ringModSource = RingSource::staticSine; p.mixRing = 0.0f; } },
        { "everything heard", [] (Settings& p) { p.mixOsc1A = 4.0f; p.mixOsc2 = 3.0f; p.mixRing = 2.0f; p.mixNoise = 1.0f; p.osc2FmSource = FmSource::osc1B; } },
        { "autobend and Env1 from the trigger square", [] (Settings& p) { p.osc1BAutobend = 0.5f; p.osc2Autobend = 0.8f; p.env1Trigger = Env1Trigger::both; p.filterEnv1Mod = 4.0f; p.filterFreq = 3.0f; } },
    };

    for (int i = 0; i < length; ++i)
        lfoTrigger[static_cast<size_t> (i)] = (i / 300) % 2 == 0 ? 10.0f : 0.0f;

    for (const auto& c : cases)
    {
        Settings p = s;
        organ (p);
        c.set (p);

        // Calls of up to chunk samples, split at the note-on (1504) and the key release (2016).
        auto play = [&] (int chunk, std::vector<float>& out)
        {
            out.assign (6000, 0.0f);
            Voice voice;
            voice.noteOn (57, p, false);
            for (int start = 0; start < 6000;)
            {
                if (start == 2016)
                    voice.gate = false;
                if (start == 1504)
                    voice.noteOn (64, p, false);
                const int next = start < 1504 ? 1504 : start < 2016 ? 2016 : 6000;
                const int n = std::min (chunk, next - start);
                voice.render (out.data(), start, n, p);
                start += n;
            }
            return voice;
        };

        std::vector<float> single;
        const Voice b = play (1, single);
        EXPECT_GT (rms (single), 0.1) << c.what;

        // The block loop's chunks, and calls far longer than any chunk.
        for (int chunk : { 32, 1000 })
        {
            std::vector<float> chunked;
            const Voice a = play (chunk, chunked);

            EXPECT_FALSE (a.active) << c.what << " " << chunk;
            EXPECT_EQ (std::memcmp (chunked.data(), single.data(), chunked.size() * sizeof (float)), 0) << c.what << " " << chunk;
            EXPECT_EQ (a.osc1AOut, b.osc1AOut) << c.what << " " << chunk;
            EXPECT_EQ (a.osc2Out, b.osc2Out) << c.what << " " << chunk;
            EXPECT_EQ (a.osc2Phase, b.osc2Phase) << c.what << " " << chunk;
            EXPECT_EQ (a.ladderState[3], b.ladderState[3]) << c.what << " " << chunk;
            EXPECT_EQ (a.ladderG, b.ladderG) << c.what << " " << chunk;
        }
    }
}

//==============================================================================
TEST_F (VoiceTest, VoicesSharingOneSetOfConstantsPlayAsEachAlone)
{
    for (int i = 0; i < length; ++i)
    {
        noise[static_cast<size_t> (i)] = std::sin (static_cast<float> (i) * 0.37f) * 5.0f;
        lfoTrigger[static_cast<size_t> (i)] = (i / 500) % 2 == 0 ? 10.0f : 0.0f;
    }

    struct Case { const char* what; std::function<void (Settings&)> set; };
    const Case cases[] = {
        { "plain", [] (Settings&) {} },
        { "44.1 kHz, slow envelopes, high pass up", [] (Settings& p) { p.sampleRate = 44100.0f; p.env1Attack = 6.0f; p.env1Decay = 7.0f; p.env2Attack = 3.0f; p.env2Release = 5.0f; p.highPassHz = 400.0f; } },
        { "gliding, autobend, LFOs on the pitches", [] (Settings& p) { p.glideOn = true; p.portamentoHz = 2.0f; p.autobendHz = 30.0f; p.osc1BAutobend = 0.6f; p.lfo1Wave = LfoWave::sine; p.lfo1Hz = 7.0f; p.lfo2Hz = 0.5f; p.osc1BLfo1Depth = 0.4f; p.osc2Lfo2Depth = 0.3f; p.mixOsc2 = 4.0f; } },
        { "drive, ladder with Option, Env1 from the trigger", [] (Settings& p) { p.drive = 9.0f; p.filterType = FilterType::ladder; p.filterOption = true; p.filterRes = 7.0f; p.filterFreq = 4.0f; p.filterEnv1Mod = 5.0f; p.env1Trigger = Env1Trigger::lfo; p.mixOsc1A = 3.0f; p.osc1AFootage[1] = 6.0f; } },
    };

    for (const auto& c : cases)
    {
        Settings p = s;
        c.set (p);

        Voice alone[4], shared[4];
        std::vector<float> aloneMix (4096, 0.0f), sharedMix (4096, 0.0f);

        for (int start = 0; start < 4096; start += 64)
        {
            // Staggered notes and releases; halfway, every knob the constants read moves.
            const int k = start / 64;
            if (k < 4)
                for (auto* voices : { alone, shared })
                    voices[k].noteOn (48 + 7 * k, p, false);
            if (k >= 40 && k < 44)
                alone[k - 40].gate = shared[k - 40].gate = false;
            if (k == 24)
            {
                p.sampleRate *= 2.0f;
                p.env1Decay += 1.0f;
                p.env2Attack += 2.0f;
                p.env2Sustain = 6.0f;
                p.env2Release += 1.0f;
                p.highPassHz *= 3.0f;
                p.lfo1Hz *= 2.0f;
                p.drive += 1.0f;
                p.glideOn = ! p.glideOn;
            }

            const VoiceConstants constants (p);
            for (int i = 0; i < 4; ++i)
            {
                alone[i].render (aloneMix.data(), start, 64, p);
                shared[i].play (sharedMix.data(), start, 64, p, constants);
            }
        }

        EXPECT_GT (rms (aloneMix), 0.1) << c.what;
        for (size_t i = 0; i < aloneMix.size(); ++i)
            ASSERT_EQ (std::memcmp (&aloneMix[i], &sharedMix[i], sizeof (float)), 0) << c.what << " " << i;

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (shared[i].active, alone[i].active) << c.what;
            EXPECT_EQ (shared[i].env2.level, alone[i].env2.level) << c.what;
            EXPECT_EQ (shared[i].env1.decayCoef, alone[i].env1.decayCoef) << c.what;
            EXPECT_EQ (shared[i].hp2Coef, alone[i].hp2Coef) << c.what;
        }
    }
}

TEST_F (VoiceTest, NonFiniteValueFreesTheVoice)
{
    struct Case { int type; bool option; float poison; };
    const Case cases[] = {
        { FilterType::korg, false, std::numeric_limits<float>::quiet_NaN() },
        { FilterType::roland, false, std::numeric_limits<float>::quiet_NaN() },
        { FilterType::roland, true, std::numeric_limits<float>::infinity() },
        { FilterType::ladder, false, std::numeric_limits<float>::quiet_NaN() },
        { 2, true, -std::numeric_limits<float>::infinity() },
    };

    s.mixNoise = 10.0f;
    s.lfo1Hz = 3.0f;

    for (const auto& c : cases)
    {
        restart();
        std::fill (mixerNoise.begin(), mixerNoise.end(), 0.0f);
        s.filterType = c.type;
        s.filterOption = c.option;
        v.noteOn (60, s, false);
        render (64);
        ASSERT_TRUE (v.active);

        const Voice before = v;
        mixerNoise[static_cast<size_t> (pos + 10)] = c.poison;
        render (32);

        EXPECT_FALSE (v.active) << c.type;
        EXPECT_FALSE (v.gate);
        for (const auto* e : { &v.env1, &v.env2, &v.autobendEnv })
        {
            EXPECT_EQ (e->stage, EnvStage::Idle);
            EXPECT_EQ (e->level, 0.0f);
        }
        for (float state : { v.hp1State, v.hp2State, v.svf1.ic1eq, v.svf1.ic2eq, v.svf2.ic1eq, v.svf2.lp,
                             v.ladderState[0], v.ladderState[3], v.k35Lpf1State, v.k35Lpf2State,
                             v.k35Hpf3State, v.osc1AOut, v.osc1BOut, v.osc2Out, v.autobendSmoothed })
            EXPECT_EQ (state, 0.0f) << c.type;

        // What the voice knows about its note and its running phases stays.
        EXPECT_EQ (v.note, 60);
        EXPECT_EQ (v.pitch, before.pitch);
        EXPECT_FALSE (v.needsInit);
        EXPECT_GT (v.lfo1Phase, before.lfo1Phase);
        EXPECT_GT (v.osc1BPhase + v.osc2Phase, 0.0f);
        EXPECT_EQ (v.env2.attackInc, before.env2.attackInc);

        // Freed: the next call adds nothing.
        std::fill (mix.begin(), mix.end(), 0.0f);
        render (32);
        EXPECT_TRUE (std::all_of (mix.begin(), mix.end(), [] (float x) { return x == 0.0f; }));
    }
}

TEST_F (VoiceTest, GuardRunsEvenWithoutSamples)
{
    v.noteOn (60, s, false);
    render (32);
    v.ladderState[3] = std::numeric_limits<float>::infinity();
    v.render (mix.data(), pos, 0, s);
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.ladderState[3], 0.0f);
}
