// Ovra — tests of the Fazer and the output chain.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fazer.h"
#include "Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{

using Ovra::Fazer;
using Ovra::OutputChain;
using Ovra::OutputKnobs;
using OvraTest::rms;

constexpr double rate48k = 48000.0;
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Fazer and reverb both out of the way (Fazer Mix -5, Reverb Mix -5), full volume.
OutputKnobs plainKnobs()
{
    OutputKnobs k;
    k.volume = 10.0f;
    k.fazerRate = -5.72f;
    k.fazerTone = 3.43434f;
    k.fazerMix = -5.0f;
    k.reverbSize = 5.0f;
    k.reverbWidth = 5.0f;
    k.reverbDamp = 5.0f;
    k.reverbMix = -5.0f;
    return k;
}

juce::Reverb::Parameters reverbOf (const OutputKnobs& k)
{
    return Ovra::reverbParameters (k.reverbSize, k.reverbWidth, k.reverbDamp, k.reverbMix);
}

/** Runs the chain over a copy of in, in blocks of blockSize; returns left and right. */
struct Stereo
{
    std::vector<float> left, right;
};

Stereo runChain (OutputChain& chain, std::vector<float> in, const OutputKnobs& knobs,
                 float trim = 1.0f, int blockSize = 512)
{
    Stereo out { std::vector<float> (in.size()), std::vector<float> (in.size()) };

    for (size_t start = 0; start < in.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, in.size() - start);
        chain.process (in.data() + start, out.left.data() + start, out.right.data() + start,
                       n, knobs, trim);
    }

    return out;
}

Stereo runFazer (Fazer& fazer, const std::vector<float>& in, float rate, float tone, float mix,
                 int blockSize = 256)
{
    Stereo out { std::vector<float> (in.size()), std::vector<float> (in.size()) };

    for (size_t start = 0; start < in.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, in.size() - start);
        fazer.process (in.data() + start, out.left.data() + start, out.right.data() + start,
                       n, rate, tone, mix);
    }

    return out;
}

std::vector<float> sine (float hz, int n, double sampleRate = rate48k)
{
    std::vector<float> s ((size_t) n);

    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);

    return s;
}

std::vector<float> noise (int n, float amplitude = 1.0f, unsigned start = 7)
{
    std::mt19937 rng (start);
    std::uniform_real_distribution<float> u (-amplitude, amplitude);
    std::vector<float> s ((size_t) n);

    for (auto& x : s)
        x = u (rng);

    return s;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

bool stagesCleared (const Fazer& f)
{
    for (const auto& s : f.stages)
        if (s.ic1eq != 0.0f || s.ic2eq != 0.0f || s.lp != 0.0f || s.bp != 0.0f || s.hp != 0.0f)
            return false;

    return true;
}

} // namespace

//==============================================================================
TEST (OutputChain, GuardZeroesNonFiniteSamplesAndClampsTo60)
{
    struct Case { float in, guarded; };
    const Case cases[] = {
        { notANumber, 0.0f }, { infinity, 0.0f }, { -infinity, 0.0f },
        { 1000.0f, 60.0f }, { -1000.0f, -60.0f }, { 60.5f, 60.0f }, { -60.25f, -60.0f },
        { 3.0e38f, 60.0f }, { 59.5f, 59.5f }, { -0.25f, -0.25f }, { 0.0f, 0.0f }
    };

    // All cases in one block: the mix is guarded in place, sample by sample.
    {
        OutputChain chain;
        chain.prepare (rate48k, reverbOf (plainKnobs()));

        std::vector<float> mix, left (std::size (cases)), right (std::size (cases));
        for (const auto& c : cases)
            mix.push_back (c.in);

        chain.process (mix.data(), left.data(), right.data(), (int) mix.size(), plainKnobs(), 1.0f);

        for (size_t i = 0; i < std::size (cases); ++i)
        {
            EXPECT_EQ (mix[i], cases[i].guarded) << "input " << cases[i].in;
            EXPECT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
        }
    }

    // What the Fazer receives, seen at the first output sample of a fresh chain: at volume 10
    // the gain is 0.05, the reverb passes its dry signal doubled, and the DC blocker's first
    // output equals its input.
    for (const auto& c : cases)
    {
        OutputChain chain;
        chain.prepare (rate48k, reverbOf (plainKnobs()));

        float mix = c.in, left = 0.0f, right = 0.0f;
        chain.process (&mix, &left, &right, 1, plainKnobs(), 1.0f);

        EXPECT_NEAR (left, std::tanh (0.1f * c.guarded), 1.0e-6f) << "input " << c.in;
        EXPECT_EQ (left, right);
    }
}

TEST (OutputChain, VolumeLawAndPatchTrim)
{
    struct Case { float volume, trim, gain; };
    const Case cases[] = {
        { 10.0f, 1.0f, 0.05f },
        { 5.0f, 1.0f, 0.0125f },
        { 7.05f, 1.0f, 0.05f * 0.705f * 0.705f },
        { 0.0f, 1.0f, 0.0f },
        { -2.0f, 1.0f, 0.0f },          // below the range: silent
        { 14.0f, 1.0f, 0.05f },         // above the range: held at full
        { 10.0f, 0.5f, 0.025f },
        { 5.0f, 2.0f, 0.025f },
        { 10.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto knobs = plainKnobs();
        knobs.volume = c.volume;

        OutputChain chain;
        chain.prepare (rate48k, reverbOf (knobs));

        // A unit impulse: the first output is tanh of twice the gain (the reverb's dry doubling).
        const auto out = runChain (chain, { 1.0f, 0.0f, 0.0f }, knobs, c.trim);
        EXPECT_NEAR (std::atanh (out.left[0]) * 0.5, c.gain, 1.0e-7 + 1.0e-5 * c.gain)
            << "volume " << c.volume << " trim " << c.trim;
        EXPECT_EQ (out.left, out.right);
    }
}

TEST (OutputChain, ReverbKnobMapping)
{
    struct Case { float size, width, damp, mix; juce::Reverb::Parameters expected; };
    const Case cases[] = {
        // size width damp mix -> roomSize damping wet dry width freeze
        { 5.0f, 5.0f, 5.0f, -5.0f, { 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f } },      // defaults
        { 10.0f, 10.0f, 10.0f, 0.0f, { 1.0f, 1.0f, 0.25f, 0.7f, 1.0f, 0.0f } },    // all at the top
        { 0.0f, 0.0f, 0.0f, -5.0f, { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f } },       // all at the bottom
        { 3.0f, 7.0f, 2.5f, -2.5f, { 0.3f, 0.25f, 0.125f, 0.85f, 0.7f, 0.0f } },
        { -1.0f, 12.0f, 20.0f, -9.0f, { 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f } },    // clamped
        { 11.0f, -3.0f, -1.0f, 7.0f, { 1.0f, 0.0f, 0.5f, 0.4f, 0.0f, 0.0f } },     // mix share held at 1
    };

    for (const auto& c : cases)
    {
        const auto p = Ovra::reverbParameters (c.size, c.width, c.damp, c.mix);
        SCOPED_TRACE (testing::Message() << "size " << c.size << " width " << c.width
                                         << " damp " << c.damp << " mix " << c.mix);
        EXPECT_NEAR (p.roomSize, c.expected.roomSize, 1.0e-6f);
        EXPECT_NEAR (p.damping, c.expected.damping, 1.0e-6f);
        EXPECT_NEAR (p.wetLevel, c.expected.wetLevel, 1.0e-6f);
        EXPECT_NEAR (p.dryLevel, c.expected.dryLevel, 1.0e-6f);
        EXPECT_NEAR (p.width, c.expected.width, 1.0e-6f);
        EXPECT_EQ (p.freezeMode, 0.0f);
    }
}

TEST (OutputChain, DcBlockerSettlesAConstantToZero)
{
    // Dry path: the step decays with the blocker's pole, halving in ln 2 / (1 - 0.9995) samples.
    {
        OutputChain chain;
        chain.prepare (rate48k, reverbOf (plainKnobs()));
        const auto out = runChain (chain, std::vector<float> (96000, 1.0f), plainKnobs());

        EXPECT_NEAR (out.left[0], std::tanh (0.1f), 1.0e-6f);

        // Measured before the soft clipper, which is invertible here.
        size_t halfway = 0;
        while (halfway < out.left.size() && std::atanh (out.left[halfway]) > 0.05f)
            ++halfway;

        EXPECT_NEAR ((double) halfway, std::log (0.5) / std::log (0.9995), 2.0);
        EXPECT_LT (std::abs (out.left.back()), 1.0e-6f);
        EXPECT_EQ (out.left, out.right);
    }

    // With the Fazer and a full reverb the channels differ, and both still settle to 0.
    {
        auto knobs = plainKnobs();
        knobs.fazerMix = 2.0f;
        knobs.reverbMix = 0.0f;

        OutputChain chain;
        chain.prepare (rate48k, reverbOf (knobs));
        const auto out = runChain (chain, std::vector<float> (4 * 48000, 1.0f), knobs);

        EXPECT_NE (out.left, out.right);
        EXPECT_LT (rms (out.left, out.left.size() - 4800), 1.0e-4);
        EXPECT_LT (rms (out.right, out.right.size() - 4800), 1.0e-4);
    }
}

TEST (OutputChain, VolumeZeroSilencesTheInputButLetsTheReverbTailPlayOut)
{
    auto loud = plainKnobs();
    loud.reverbMix = 0.0f;
    loud.reverbSize = 8.0f;
    auto silent = loud;
    silent.volume = 0.0f;

    // A fresh chain at volume 0 puts out nothing at all, however loud the mix.
    {
        OutputChain chain;
        chain.prepare (rate48k, reverbOf (silent));
        const auto out = runChain (chain, noise (9600, 30.0f), silent);

        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (out.left[i] == 0.0f && out.right[i] == 0.0f) << "sample " << i;
    }

    // After a burst, turning the volume down still leaves the tail, well above what the dry path
    // alone leaves behind in the DC blocker.
    auto tailAfterBurst = [&] (OutputKnobs knobs)
    {
        OutputChain chain;
        chain.prepare (rate48k, reverbOf (knobs));
        runChain (chain, noise (9600, 5.0f), knobs);

        knobs.volume = 0.0f;
        const auto tail = runChain (chain, noise (24000, 5.0f, 99), knobs);
        return rms (tail.left, 12000);
    };

    auto dryOnly = loud;
    dryOnly.reverbMix = -5.0f;

    const double wetTail = tailAfterBurst (loud);
    EXPECT_GT (wetTail, 1.0e-3);
    EXPECT_GT (wetTail, 10.0 * tailAfterBurst (dryOnly));
}

TEST (OutputChain, OutputStaysWithinUnitRangeForAnyMix)
{
    auto knobs = plainKnobs();
    knobs.fazerMix = 2.0f;
    knobs.fazerTone = 9.0f;      // narrowest notches, largest stage transients
    knobs.fazerRate = -2.0f;
    knobs.reverbMix = 0.0f;
    knobs.reverbSize = 10.0f;

    // Huge values, infinities, NaNs and denormals, with a trim well above any patch's.
    auto mix = noise (2 * 48000, 1.0e6f);
    const float specials[] = { infinity, -infinity, notANumber, 1.0e-40f, -3.0e38f, 60.0f, -60.0f };
    for (size_t i = 0; i < mix.size(); i += 37)
        mix[i] = specials[(i / 37) % std::size (specials)];

    OutputChain chain;
    chain.prepare (rate48k, reverbOf (knobs));
    const auto out = runChain (chain, mix, knobs, 8.0f, 333);

    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_TRUE (std::abs (out.left[i]) <= 1.0f) << "left sample " << i << " is " << out.left[i];
        ASSERT_TRUE (std::abs (out.right[i]) <= 1.0f) << "right sample " << i << " is " << out.right[i];
    }
}

TEST (OutputChain, EmptyBlockSetsTheReverbAndClearsOnlyABypassedFazer)
{
    auto knobs = plainKnobs();
    knobs.fazerMix = 2.0f;
    knobs.reverbMix = -1.0f;

    OutputChain chain;
    chain.prepare (rate48k, reverbOf (knobs));
    runChain (chain, noise (1000), knobs);

    const Fazer before = chain.fazer;
    const float dcIn[2] { chain.dcLastIn[0], chain.dcLastIn[1] };
    const float dcOut[2] { chain.dcLastOut[0], chain.dcLastOut[1] };
    ASSERT_FALSE (stagesCleared (before));

    auto check = [&] (const OutputKnobs& k)
    {
        const auto p = chain.reverb.getParameters();
        const auto expected = reverbOf (k);
        EXPECT_EQ (p.roomSize, expected.roomSize);
        EXPECT_EQ (p.damping, expected.damping);
        EXPECT_EQ (p.wetLevel, expected.wetLevel);
        EXPECT_EQ (p.dryLevel, expected.dryLevel);
        EXPECT_EQ (p.width, expected.width);
        EXPECT_EQ (chain.dcLastIn[0], dcIn[0]);
        EXPECT_EQ (chain.dcLastIn[1], dcIn[1]);
        EXPECT_EQ (chain.dcLastOut[0], dcOut[0]);
        EXPECT_EQ (chain.dcLastOut[1], dcOut[1]);
        EXPECT_EQ (chain.fazer.lfoPhase, before.lfoPhase);
        EXPECT_EQ (chain.fazer.refreshCountdown, before.refreshCountdown);
    };

    float mix = 0.5f, left = 0.25f, right = 0.25f;

    // Fazer active: its stages keep their state.
    knobs.reverbSize = 9.0f;
    knobs.reverbMix = -3.0f;
    chain.process (&mix, &left, &right, 0, knobs, 1.0f);
    check (knobs);
    EXPECT_EQ (std::memcmp (chain.fazer.stages, before.stages, sizeof (before.stages)), 0);

    // Fazer bypassed: the stages are cleared, their coefficients kept.
    knobs.fazerMix = -5.0f;
    knobs.reverbWidth = 1.0f;
    chain.process (&mix, &left, &right, 0, knobs, 1.0f);
    check (knobs);
    EXPECT_TRUE (stagesCleared (chain.fazer));
    EXPECT_EQ (chain.fazer.stages[6].a1, before.stages[6].a1);

    // No sample was touched.
    EXPECT_EQ (mix, 0.5f);
    EXPECT_EQ (left, 0.25f);
    EXPECT_EQ (right, 0.25f);
}

TEST (OutputChain, PrepareClearsAllSignalState)
{
    auto knobs = plainKnobs();
    knobs.fazerMix = 2.0f;
    knobs.reverbMix = 0.0f;
    knobs.reverbSize = 10.0f;

    OutputChain chain;
    chain.prepare (rate48k, reverbOf (knobs));
    runChain (chain, noise (20000, 20.0f), knobs);

    auto quieter = knobs;
    quieter.reverbSize = 2.0f;
    chain.prepare (96000.0, reverbOf (quieter));

    EXPECT_EQ (chain.fazer.sampleRate, 96000.0f);
    EXPECT_EQ (chain.fazer.lfoPhase, 0.0f);
    EXPECT_EQ (chain.fazer.refreshCountdown, 0);
    EXPECT_TRUE (stagesCleared (chain.fazer));
    EXPECT_EQ (chain.reverb.getParameters().roomSize, 0.2f);

    // Nothing of the earlier signal is left anywhere: silence in, exact silence out.
    const auto out = runChain (chain, std::vector<float> (20000, 0.0f), quieter);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (out.left[i] == 0.0f && out.right[i] == 0.0f) << "sample " << i;
}

//==============================================================================
TEST (Fazer, BypassCopiesTheInputAndClearsTheStages)
{
    for (const float mix : { -5.0f, -5.5f, -100.0f })
    {
        Fazer fazer;
        fazer.prepare (rate48k);
        runFazer (fazer, noise (1000), -2.0f, 5.0f, 2.0f);
        const Fazer before = fazer;

        auto in = noise (300, 60.0f, 3);
        in[0] = -0.0f;
        in[1] = 1.0e-40f;
        const auto out = runFazer (fazer, in, -2.0f, 5.0f, mix, 128);

        SCOPED_TRACE (testing::Message() << "mix " << mix);
        EXPECT_TRUE (sameBits (out.left, in));
        EXPECT_TRUE (sameBits (out.right, in));
        EXPECT_TRUE (stagesCleared (fazer));
        EXPECT_EQ (fazer.lfoPhase, before.lfoPhase);
        EXPECT_EQ (fazer.refreshCountdown, before.refreshCountdown);

        for (int s = 0; s < 8; ++s)
        {
            EXPECT_EQ (fazer.stages[s].g, before.stages[s].g);
            EXPECT_EQ (fazer.stages[s].a1, before.stages[s].a1);
        }
    }
}

TEST (Fazer, ResumesItsSweepOnClearedStagesAfterABypass)
{
    const auto warmUp = noise (100, 1.0f, 1);
    const auto later = noise (700, 1.0f, 2);

    // One Fazer is bypassed for a while; the other only has its stages cleared. The LFO and the
    // refresh grid stood still in the first, so both must go on identically.
    Fazer bypassed, cleared;
    bypassed.prepare (rate48k);
    cleared.prepare (rate48k);
    runFazer (bypassed, warmUp, -2.0f, 5.0f, 2.0f, 64);
    runFazer (cleared, warmUp, -2.0f, 5.0f, 2.0f, 64);

    runFazer (bypassed, noise (5000), -2.0f, 5.0f, -5.0f);
    for (auto& s : cleared.stages)
        s.reset();

    const auto a = runFazer (bypassed, later, -2.0f, 5.0f, 2.0f, 100);
    const auto b = runFazer (cleared, later, -2.0f, 5.0f, 2.0f, 100);
    EXPECT_TRUE (sameBits (a.left, b.left));
    EXPECT_TRUE (sameBits (a.right, b.right));
}

TEST (Fazer, RefreshesOnTheFirstSampleThenEvery16thAcrossBlocks)
{
    // Sample by sample: the coefficients change exactly on samples 0, 16, 32, ...
    {
        Fazer fazer;
        fazer.prepare (rate48k);
        const auto in = noise (400);
        float lastG = fazer.stages[0].g;

        for (int i = 0; i < (int) in.size(); ++i)
        {
            float l, r;
            fazer.process (&in[(size_t) i], &l, &r, 1, -2.0f, 5.0f, 2.0f);
            const bool changed = fazer.stages[0].g != lastG;
            EXPECT_EQ (changed, i % 16 == 0) << "sample " << i;
            lastG = fazer.stages[0].g;
        }
    }

    // The block size does not matter: odd block lengths give the same samples and state as one
    // long block.
    const auto in = noise (3000);
    Fazer whole, pieces;
    whole.prepare (rate48k);
    pieces.prepare (rate48k);
    const auto expected = runFazer (whole, in, -2.0f, 7.0f, 0.5f, (int) in.size());

    Stereo got { std::vector<float> (in.size()), std::vector<float> (in.size()) };
    const int sizes[] = { 1, 15, 16, 17, 3, 0, 31, 64, 1, 2, 250 };
    size_t start = 0;
    for (int b = 0; start < in.size(); ++b)
    {
        const int n = (int) std::min ((size_t) sizes[b % std::size (sizes)], in.size() - start);
        pieces.process (in.data() + start, got.left.data() + start, got.right.data() + start, n,
                        -2.0f, 7.0f, 0.5f);
        start += (size_t) n;
    }

    EXPECT_TRUE (sameBits (got.left, expected.left));
    EXPECT_TRUE (sameBits (got.right, expected.right));
    EXPECT_EQ (pieces.lfoPhase, whole.lfoPhase);
    EXPECT_EQ (pieces.refreshCountdown, whole.refreshCountdown);
    EXPECT_EQ (std::memcmp (pieces.stages, whole.stages, sizeof (whole.stages)), 0);
}

TEST (Fazer, StagePairsSweepWithTheirFactors)
{
    // Notch frequency of each stage pair (0-1, 2-3 left; 4-5, 6-7 right) for an LFO phase. The
    // LFO runs at its fastest, so a refresh that read the phase after its advance would show.
    struct Case { double sampleRate; float phase; double hz[4]; };
    const Case cases[] = {
        { 48000.0, 0.0f, { 440.0, 220.0, 110.0, 440.0 * std::pow (2.0, 1.5) } },           // v = 5
        { 48000.0, 0.25f, { 14080.0, 3520.0, 880.0, 0.45 * 48000.0 } },                    // v = 10
        { 48000.0, 0.75f, { 13.75, 13.75, 13.75, 13.75 } },                                // v = 0
        { 44100.0, 0.25f, { 14080.0, 3520.0, 880.0, 0.45 * 44100.0 } },
        { 96000.0, 0.25f, { 14080.0, 3520.0, 880.0, 0.45 * 96000.0 } },
        { 22050.0, 0.25f, { 0.45 * 22050.0, 3520.0, 880.0, 0.45 * 22050.0 } },
        { 48000.0, 0.125f, { 440.0 * std::pow (2.0, 5.0 * std::sqrt (0.5)),
                             440.0 * std::pow (2.0, 0.8 * (5.0 + 5.0 * std::sqrt (0.5)) - 5.0),
                             440.0 * std::pow (2.0, 0.6 * (5.0 + 5.0 * std::sqrt (0.5)) - 5.0),
                             0.45 * 48000.0 } },
    };

    for (const auto& c : cases)
    {
        Fazer fazer;
        fazer.prepare (c.sampleRate);
        fazer.lfoPhase = c.phase;

        float in = 0.0f, l, r;
        fazer.process (&in, &l, &r, 1, -2.0f, 5.0f, 2.0f);

        for (int pair = 0; pair < 4; ++pair)
        {
            const double g = std::tan (juce::MathConstants<double>::pi * c.hz[pair] / c.sampleRate);
            SCOPED_TRACE (testing::Message() << "rate " << c.sampleRate << " phase " << c.phase
                                             << " pair " << pair);
            EXPECT_NEAR (fazer.stages[2 * pair].g, g, 1.0e-4 * g);
            EXPECT_EQ (fazer.stages[2 * pair + 1].g, fazer.stages[2 * pair].g);
            EXPECT_EQ (fazer.stages[2 * pair + 1].a1, fazer.stages[2 * pair].a1);
        }
    }
}

TEST (Fazer, ToneSetsTheNotchWidth)
{
    // Damping 1/(0.25 t^2 + 0.5) of the tone clamped to 0..10: 2 at tone 0, narrower above.
    struct Case { float tone, k; };
    const Case cases[] = {
        { 0.0f, 2.0f }, { -3.0f, 2.0f }, { 3.43434f, 1.0f / (0.25f * 3.43434f * 3.43434f + 0.5f) },
        { 9.0f, 1.0f / 20.75f }, { 12.0f, 1.0f / 25.5f },
    };

    for (const auto& c : cases)
    {
        Fazer fazer;
        fazer.prepare (rate48k);
        float in = 0.0f, l, r;
        fazer.process (&in, &l, &r, 1, -5.0f, c.tone, 0.0f);

        for (const auto& s : fazer.stages)
            EXPECT_NEAR (s.k, c.k, 1.0e-6f * c.k) << "tone " << c.tone;
    }
}

TEST (Fazer, NotchesAttenuateTheirChannelOnly)
{
    // LFO held near its top (v = 10): the left notches sit at 14080 and 3520 Hz, the right ones at
    // 880 Hz and the top limit. With Fazer Mix 2 (70 % wet, 30 % dry) a tone in a notch keeps
    // little more than the dry share; elsewhere it passes at about full level.
    struct Case { float phase, hz; bool leftNotched, rightNotched; };
    const Case cases[] = {
        { 0.25f, 880.0f, false, true },
        { 0.25f, 3520.0f, true, false },
        { 0.25f, 14080.0f, true, false },
        { 0.25f, 1900.0f, false, false },
        { 0.75f, 880.0f, false, false },    // v = 0: every notch down at 13.75 Hz
    };

    const int settle = 2400, window = 4800;

    for (const auto& c : cases)
    {
        Fazer fazer;
        fazer.prepare (rate48k);
        // Start a little before the extreme so the slowest LFO drifts across it, not away.
        fazer.lfoPhase = c.phase - 0.004f;

        const auto in = sine (c.hz, settle + window);
        const auto out = runFazer (fazer, in, -8.0f, 9.0f, 2.0f);

        const double inLevel = rms (in, settle);
        const double left = rms (out.left, settle) / inLevel;
        const double right = rms (out.right, settle) / inLevel;

        SCOPED_TRACE (testing::Message() << c.hz << " Hz at phase " << c.phase << ": left "
                                         << left << ", right " << right);
        EXPECT_TRUE (c.leftNotched ? left < 0.32 : left > 0.95);
        EXPECT_TRUE (c.rightNotched ? right < 0.32 : right > 0.95);
    }
}

TEST (Fazer, WetShareFollowsMixAndChannelsDiffer)
{
    // The stages never see the mix, so (out - in) / m is the same for every m > 0: the wet share
    // is m and the dry share 1 - m. Left and right differ by m times the chains' difference.
    const auto in = noise (4000);
    const float mixes[] = { 2.0f, 0.0f, -3.0f, -4.79f };

    std::vector<float> refLeft, refRight;

    for (const float mix : mixes)
    {
        const float m = (mix + 5.0f) * 0.1f;
        Fazer fazer;
        fazer.prepare (rate48k);
        const auto out = runFazer (fazer, in, -3.0f, 6.0f, mix);

        std::vector<float> dl (in.size()), dr (in.size()), lr (in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            dl[i] = (out.left[i] - in[i]) / m;
            dr[i] = (out.right[i] - in[i]) / m;
            lr[i] = out.left[i] - out.right[i];
        }

        SCOPED_TRACE (testing::Message() << "mix " << mix);
        EXPECT_GT (rms (lr), 0.1 * m * rms (in));

        if (refLeft.empty())
        {
            refLeft = dl;
            refRight = dr;
            continue;
        }

        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_NEAR (dl[i], refLeft[i], 1.0e-4f) << "sample " << i;
            ASSERT_NEAR (dr[i], refRight[i], 1.0e-4f) << "sample " << i;
        }
    }
}

TEST (Fazer, LfoRunsAtTheRateKnob)
{
    // Phase after a whole number of seconds: the fractional part of 440 * 2^(rate - 5) * seconds.
    struct Case { double sampleRate; float rate; int seconds; double phase; };
    const Case cases[] = {
        { 48000.0, -2.0f, 1, 0.4375 },              // 3.4375 Hz, wrapped three times
        { 96000.0, -2.0f, 1, 0.4375 },
        { 44100.0, -5.0f, 2, 0.859375 },            // 0.4296875 Hz
        { 48000.0, -8.0f, 4, 0.21484375 },          // 0.0537109375 Hz
    };

    for (const auto& c : cases)
    {
        Fazer fazer;
        fazer.prepare (c.sampleRate);
        runFazer (fazer, std::vector<float> ((size_t) (c.sampleRate * c.seconds), 0.0f), c.rate, 5.0f, -1.0f, 480);

        EXPECT_NEAR (fazer.lfoPhase, c.phase, 2.0e-3) << "rate " << c.rate << " at " << c.sampleRate;
        EXPECT_GE (fazer.lfoPhase, 0.0f);
        EXPECT_LT (fazer.lfoPhase, 1.0f);
    }
}
