// SPDX-License-Identifier: GPL-3.0-or-later
// The engine against the plain reference in ReferenceEngine.h, bit for bit: random settings,
// notes, chunk lengths and sample rates, with non-finite values thrown in.
#include "Fazer.h"
#include "Noise.h"
#include "ReferenceEngine.h"
#include "Synth.h"
#include "Tanh.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <limits>
#include <random>
#include <vector>

namespace
{

// Non-finite inputs, used both for poisoned settings and samples and for the edge inputs of the
// tanh test.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Every random choice in a scenario goes through this one seeded generator. A scenario number
// therefore replays the same rates, settings, notes, chunk lengths and buffers, but only as long
// as the order of draws stays the same. Adding or moving a draw changes every scenario after it.
struct Dice
{
    std::mt19937 rng;

    explicit Dice (unsigned scenario) : rng (scenario) {}

    // A new distribution is made on each call, so no state is carried between draws except the
    // engine's. The result lies in [lo, hi).
    float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); }
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }
    bool chance (double p) { return std::bernoulli_distribution (p) (rng); }
    /** 0 half of the time, which is where the engine takes its shortcuts. */
    float depth (float hi) { return chance (0.5) ? 0.0f : uniform (-0.2f * hi, hi); }
    // Draws a pitch in octaves around 440 Hz. For example, a draw of 5 gives 440 Hz, 0 gives 13.75
    // Hz and 10 gives 14080 Hz. So hz (-8, 0) spans about 0.054 Hz to 13.75 Hz.
    float hz (float lo, float hi) { return 440.0f * std::exp2 (uniform (lo, hi) - 5.0f); }
    // NaN half of the time, and +inf or -inf a quarter of the time each.
    float nonFinite() { return chance (0.5) ? nan : (chance (0.5) ? inf : -inf); }
};

// A fresh set of settings for one block. Some ranges, such as -1..11 for pulse widths, sustains
// and cutoff, and a wave index of -1, reach outside 0..10 or the listed choices, so both sides
// must treat odd values identically.
Ovra::Settings randomSettings (Dice& d, float sampleRate)
{
    Ovra::Settings s;
    s.sampleRate = sampleRate;
    // Bend is exactly 0 in 70% of blocks, so both the unbent and the bent paths are covered.
    s.bendOctaves = d.chance (0.7) ? 0.0f : d.uniform (-0.2f, 0.2f);
    s.glideOn = d.chance (0.4);
    s.gliss = d.chance (0.3);
    s.portamentoHz = d.hz (-8.0f, 0.0f);
    s.autobendHz = d.hz (-5.0f, 8.0f);
    s.autobendUp = d.chance (0.5);
    s.osc1BAutobend = d.depth (0.8f);
    s.osc2Autobend = d.depth (0.8f);
    s.lfo1Wave = d.pick (0, 4);
    s.lfo1Hz = d.hz (-8.0f, 10.0f);
    s.lfo1KeySync = d.uniform (-1.0f, 1.0f);
    s.lfo1Invert = d.chance (0.5);
    s.lfo1EnvOn = d.chance (0.4);
    s.lfo1EnvSelect = d.pick (0, 1);
    s.lfo1EnvAmount = d.uniform (0.0f, 10.0f);
    s.lfo2Wave = d.pick (0, 4);
    s.lfo2Hz = d.hz (-8.0f, 10.0f);
    s.lfo2SyncToLfo1 = d.uniform (-1.0f, 1.0f);
    s.lfo2ShSource = d.pick (0, 1);
    s.lfo2EnvOn = d.chance (0.4);
    s.lfo2EnvSelect = d.pick (0, 1);
    s.lfo2EnvAmount = d.uniform (0.0f, 10.0f);
    s.osc1BLfo1Depth = d.depth (10.0f);
    s.osc1BLfo2Depth = d.depth (10.0f);
    s.osc2Lfo1Depth = d.depth (10.0f);
    s.osc2Lfo2Depth = d.depth (10.0f);
    for (auto& f : s.osc1AFootage)
        f = d.depth (10.0f);
    s.osc1ATriangle = d.chance (0.5);
    // Integer octaves stored as floats, from -2 to 2.
    s.osc1BOctave = (float) d.pick (-2, 2);
    s.osc1BWave = d.pick (-1, 4);
    s.osc1BPulseWidth = d.uniform (-1.0f, 11.0f);
    s.osc1BPwmSource = d.pick (0, 3);
    s.osc1BPwmLfo = d.pick (0, 1);
    s.osc2Octave = (float) d.pick (-2, 2);
    s.osc2Detune = d.depth (1.0f);
    s.osc2Wave = d.pick (-1, 4);
    s.osc2PulseWidth = d.uniform (-1.0f, 11.0f);
    s.osc2PwmSource = d.pick (0, 3);
    s.osc2PwmLfo = d.pick (0, 1);
    s.osc2Sync = d.depth (1.0f);
    s.osc2FmSource = d.pick (0, 1);
    s.osc2FmAmount = d.depth (10.0f);
    s.ringModSource = d.pick (0, 3);
    s.mixOsc1A = d.depth (10.0f);
    s.mixOsc1B = d.depth (10.0f);
    s.mixOsc2 = d.depth (10.0f);
    s.mixRing = d.depth (10.0f);
    s.mixNoise = d.depth (10.0f);
    s.highPassHz = d.hz (-1.0f, 8.0f);
    s.env1Trigger = d.pick (0, 3);
    s.env1Attack = d.uniform (-3.0f, 8.0f);
    s.env1Decay = d.uniform (-3.0f, 8.0f);
    s.env1Sustain = d.uniform (-1.0f, 11.0f);
    s.env1Release = d.uniform (-3.0f, 8.0f);
    s.env2Attack = d.uniform (-3.0f, 7.0f);
    s.env2Decay = d.uniform (-3.0f, 8.0f);
    // Sustain is pinned to the top value in 30% of blocks, on top of the uniform draw.
    s.env2Sustain = d.chance (0.3) ? 10.0f : d.uniform (-1.0f, 11.0f);
    s.env2Release = d.uniform (-3.0f, 6.0f);
    s.filterFreq = d.uniform (-1.0f, 11.0f);
    s.filterRes = d.uniform (0.0f, 9.8f);
    s.filterEnv1Mod = d.depth (10.0f);
    s.filterEnv2Mod = d.depth (10.0f);
    s.filterLfo1Mod = d.depth (10.0f);
    s.filterLfo2Mod = d.depth (10.0f);
    s.filterOscMod = d.depth (10.0f);
    s.filterEnv1Negative = d.chance (0.5);
    s.filterEnv2Negative = d.chance (0.5);
    s.filterOption = d.chance (0.5);
    s.filterOscModSource = d.pick (0, 3);
    s.filterType = d.pick (0, 3);
    // Drive starts at 1.7, the same floor a bank row's Drive field is clamped to in the bank
    // tests.
    s.drive = d.uniform (1.7f, 10.0f);

    // Often nothing listens to the LFOs, as in many patches, where the engine skips their waves.
    if (d.chance (0.4))
    {
        // Zeroes every LFO consumer at once. Clearing only some of them would leave the skip path
        // untested.
        s.osc1BLfo1Depth = s.osc1BLfo2Depth = s.osc2Lfo1Depth = s.osc2Lfo2Depth = 0.0f;
        s.osc1BAutobend = s.osc2Autobend = 0.0f;
        s.filterLfo1Mod = s.filterLfo2Mod = 0.0f;
        s.lfo2SyncToLfo1 = 0.0f;
        s.lfo1EnvOn = s.lfo2EnvOn = false;
    }

    // Often nothing hears Osc2 either, where the engine works out only its phase; a phase left
    // non-finite by an earlier note must still reach the mix until a sync restarts it.
    if (d.chance (0.3))
    {
        // Silences Osc2 in the mix and the ring. The engine may then skip it, yet its phase must
        // still advance exactly as in the reference.
        s.mixOsc2 = s.mixRing = 0.0f;
        if (s.ringModSource == Ovra::RingSource::staticSine)
            s.ringModSource = Ovra::RingSource::osc1A;
        if (s.filterOscModSource >= 2)
            s.filterOscMod = 0.0f;
    }
    return s;
}

/** Puts a non-finite value into one of the settings a voice reads. */
int injectNonFinite (Dice& d, Ovra::Settings& s)
{
    // Twelve places a voice reads. The index returned only matters as "not -1" in the failure
    // message.
    float* targets[] = { &s.filterFreq, &s.osc2FmAmount, &s.mixOsc1B, &s.drive, &s.lfo1Hz, &s.osc1BLfo1Depth,
                         &s.env2Sustain, &s.filterOscMod, &s.bendOctaves, &s.highPassHz, &s.osc1AFootage[2], &s.osc2Detune };
    // std::size on the array is 12, so pick draws from 0 to 11.
    const int which = d.pick (0, (int) std::size (targets) - 1);
    *targets[which] = d.nonFinite();
    return which;
}

// Owns the per-block input streams. attach stores raw pointers into the settings, and fill resizes
// the vectors, which may move them. So fill must run before attach in each block, and neither may
// run between attach and the renders that use those pointers.
struct BlockBuffers
{
    std::vector<float> noise, mixerNoise, ring, trigger;

    void fill (Dice& d, int n, bool poison)
    {
        noise.resize ((size_t) n);
        mixerNoise.resize ((size_t) n);
        ring.resize ((size_t) n);
        trigger.resize ((size_t) n);
        // The trigger is a square wave of 10 then 0, each half lasting `period` samples. For
        // example, with period 3, samples 0–2 are 10, samples 3–5 are 0, samples 6–8 are 10 again.
        const int period = d.pick (2, 200);
        for (int i = 0; i < n; ++i)
        {
            noise[(size_t) i] = d.uniform (-5.0f, 5.0f);
            mixerNoise[(size_t) i] = d.uniform (-5.0f, 5.0f);
            // The ring input is the same 5-amplitude sine, stepping 0.05 rad per sample, in every
            // block. It restarts at i = 0 each block.
            ring[(size_t) i] = 5.0f * std::sin (0.05f * (float) i);
            trigger[(size_t) i] = (i / period) % 2 == 0 ? 10.0f : 0.0f;
        }
        // Poisons one sample of one noise stream, chosen at random. For n = 0 nothing is written.
        if (poison && n > 0)
            (d.chance (0.5) ? mixerNoise : noise)[(size_t) d.pick (0, n - 1)] = d.nonFinite();
    }

    void attach (Ovra::Settings& s) const
    {
        s.noise = noise.data();
        s.mixerNoise = mixerNoise.data();
        s.ringStatic = ring.data();
        s.lfoTrigger = trigger.data();
    }
};

/** The same bits; any NaN equals any other, as the output guard treats them all alike. */
bool same (float a, float b)
{
    // memcmp tells +0 from -0 and one NaN payload from another. The isnan clause lets any NaN
    // match any other, while a sign difference on zero still counts as a difference.
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
}

// Returns -1 when all n samples match, including when n is 0.
int firstDifference (const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (! same (a[i], b[i]))
            return i;
    return -1;
}

bool sameBits (const float* a, const float* b, int n)
{
    return firstDifference (a, b, n) < 0;
}

/** One run of the twelve voices through the engine's Synth and through the reference. */
void playScenario (unsigned scenario)
{
    // The rate, the block size and every later draw come from the scenario's seed, in a fixed
    // order.
    Dice d (scenario);
    const float rates[] = { 44100.0f, 48000.0f, 96000.0f, 22050.0f, 8000.0f, 192000.0f };
    const float rate = rates[d.pick (0, 5)];

    Ovra::Synth synth;
    Reference::Voice ref[Ovra::numVoices];
    BlockBuffers buffers;
    // Forty blocks of one size per scenario. The size is 1..300, so both very short and longer
    // blocks are seen.
    const int blocks = 40;
    const int blockSize = d.pick (1, 300);

    for (int block = 0; block < blocks; ++block)
    {
        // Settings are redrawn each block, so parameters jump between blocks while the voices
        // carry their state across.
        Ovra::Settings s = randomSettings (d, rate);
        const bool poison = d.chance (0.05);
        const int poisoned = poison ? injectNonFinite (d, s) : -1;
        // The buffer-poison chance is drawn separately from the settings poison. A block may have
        // both kinds, one, or neither.
        buffers.fill (d, blockSize, d.chance (0.03));
        buffers.attach (s);

        // Both outputs start at zero and receive identical start offsets and lengths, so any
        // difference comes from the voices alone.
        std::vector<float> mix ((size_t) blockSize, 0.0f), refMix ((size_t) blockSize, 0.0f);
        // Cuts the block into chunks of 0..40 samples. When a chunk is 0 long, the empty render is
        // still made and start then moves on by one. That sample stays zero in both buffers.
        for (int start = 0; start < blockSize;)
        {
            // Notes between calls: on (legato or not), off, or nothing.
            for (int e = d.pick (0, 3); e > 0; --e)
            {
                const int v = d.pick (0, Ovra::numVoices - 1);
                const int note = d.pick (0, 127);
                // With what from 0 to 9: 0–4 is a note on (legato only for 0 with the gate already
                // up), 5–7 clears the gate of an active voice, and 8–9 does nothing.
                const int what = d.pick (0, 9);
                if (what < 5)
                {
                    // The legato flag is read from the engine's voice and handed to both sides, so
                    // both see the same choice.
                    const bool legato = what == 0 && synth.voices[v].gate;
                    synth.voices[v].noteOn (note, s, legato);
                    ref[v].noteOn (note, s, legato);
                }
                else if (what < 8 && synth.voices[v].active)
                {
                    // A note off is made by clearing the gate field directly on both sides, not
                    // through a call.
                    synth.voices[v].gate = false;
                    ref[v].gate = false;
                }
            }

            // The chunk length is clipped to what is left of the block. For example, with 10
            // samples left and a draw of 40, len becomes 10.
            const int len = std::min (d.pick (0, 40), blockSize - start);
            synth.render (mix.data(), start, len, s);
            for (auto& v : ref)
                v.render (refMix.data(), start, len, s);
            // Voice lifetimes are checked after every chunk, so a voice ending early or late fails
            // even when the audio happens to match.
            for (int v = 0; v < Ovra::numVoices; ++v)
                ASSERT_EQ (synth.voices[v].active, ref[v].active) << "scenario " << scenario << " block " << block << " voice " << v;
            start += std::max (len, 1);
        }

        // The whole block is compared once all its chunks have been rendered.
        ASSERT_TRUE (sameBits (mix.data(), refMix.data(), blockSize))
            << "scenario " << scenario << " block " << block << " rate " << rate << " sample "
            << firstDifference (mix.data(), refMix.data(), blockSize) << (poisoned >= 0 ? " after a non-finite setting" : "");
    }
}

TEST (ReferenceComparison, VoicesMatchThePlainFormulasBitForBit)
{
    for (unsigned scenario = 1; scenario <= 150; ++scenario)
    {
        playScenario (scenario);
        // An ASSERT inside a void helper returns only from that helper. This check stops the loop
        // after the first failing scenario.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

//==============================================================================
void runChains (unsigned scenario)
{
    Dice d (scenario);
    const float rates[] = { 44100.0f, 48000.0f, 96000.0f, 22050.0f, 8000.0f };
    const float rate = rates[d.pick (0, 4)];

    // Eight knobs in the order of OutputKnobs' fields. The two mix knobs are set to -5, the bottom
    // of their drawn ranges, outright in 30% and 40% of draws.
    const auto knobs = [&d]
    {
        std::array<float, 8> k {};
        k[0] = d.chance (0.1) ? 0.0f : d.uniform (0.0f, 10.0f);           // volume
        k[1] = d.uniform (-8.0f, -2.0f);                                  // fazer rate
        k[2] = d.uniform (0.0f, 9.0f);                                    // fazer tone
        k[3] = d.chance (0.3) ? -5.0f : d.uniform (-5.0f, 2.0f);          // fazer mix
        k[4] = d.uniform (0.0f, 10.0f);                                   // reverb size
        k[5] = d.uniform (0.0f, 10.0f);                                   // reverb width
        k[6] = d.uniform (0.0f, 10.0f);                                   // reverb damp
        k[7] = d.chance (0.4) ? -5.0f : d.uniform (-5.0f, 0.0f);          // reverb mix
        return k;
    };

    auto first = knobs();
    auto engine = std::make_unique<Ovra::OutputChain>();
    auto ref = std::make_unique<Reference::OutputChain>();
    // Only the first knobs reach prepare. Later knob changes reach the chains only through
    // process.
    engine->prepare (rate, Ovra::reverbParameters (first[4], first[5], first[6], first[7]));
    ref->prepare (rate, Reference::OutputChain::reverbParameters (first[4], first[5], first[6], first[7]));

    auto k = first;
    for (int block = 0; block < 60; ++block)
    {
        if (d.chance (0.3))
            k = knobs();
        // A tenth of the blocks are empty, so a zero-length process call must leave both chains in
        // step.
        const int n = d.chance (0.1) ? 0 : d.pick (1, 700);
        // The trim is 1 in 80% of blocks and 0.1..2 otherwise.
        const float trim = d.chance (0.8) ? 1.0f : d.uniform (0.1f, 2.0f);

        // Signal, silence (long runs of it, so tails die out), or a few broken samples.
        std::vector<float> mix ((size_t) n, 0.0f);
        // Kinds: 0 is random signal, 1 is a sine that continues across blocks through block * 700
        // + i (700 being the largest n), 2 is silence, and 3 is silence with 1..4 broken samples.
        const int kind = d.pick (0, 3);
        for (int i = 0; i < n; ++i)
        {
            if (kind == 0)
                mix[(size_t) i] = d.uniform (-30.0f, 30.0f);
            else if (kind == 1)
                mix[(size_t) i] = 20.0f * std::sin (0.01f * (float) (block * 700 + i));
        }
        if (kind == 3 && n > 0)
            for (int e = d.pick (1, 4); e > 0; --e)
                mix[(size_t) d.pick (0, n - 1)] = d.chance (0.5) ? d.nonFinite() : d.uniform (-1000.0f, 1000.0f);
        // A lone -0 in silence checks that both chains treat the sign bit of zero alike, since
        // same() tells -0 from +0.
        if (kind == 2 && n > 0 && d.chance (0.2))
            mix[(size_t) d.pick (0, n - 1)] = -0.0f;

        // The mix buffers are also compared after processing, so each chain gets its own copy.
        auto refMix = mix;
        std::vector<float> left ((size_t) n), right ((size_t) n), refLeft ((size_t) n), refRight ((size_t) n);
        const Ovra::OutputKnobs ok { k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7] };
        // The same eight values, given to the reference as a plain array.
        const float refKnobs[8] = { k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7] };
        engine->process (mix.data(), left.data(), right.data(), n, ok, trim);
        ref->process (refMix.data(), refLeft.data(), refRight.data(), n, refKnobs, trim);

        ASSERT_TRUE (sameBits (mix.data(), refMix.data(), n)) << "scenario " << scenario << " block " << block;
        ASSERT_TRUE (sameBits (left.data(), refLeft.data(), n))
            << "scenario " << scenario << " block " << block << " kind " << kind << " sample " << firstDifference (left.data(), refLeft.data(), n);
        ASSERT_TRUE (sameBits (right.data(), refRight.data(), n))
            << "scenario " << scenario << " block " << block << " kind " << kind << " sample " << firstDifference (right.data(), refRight.data(), n);
    }
}

TEST (ReferenceComparison, OutputChainMatchesThePlainFormulasBitForBit)
{
    for (unsigned scenario = 1; scenario <= 60; ++scenario)
    {
        runChains (scenario);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST (ReferenceComparison, OutputChainMatchesThroughSilenceWhileTheKnobsMove)
{
    // Silence from the start, where the chain has nothing to work out, with knobs that move (so
    // the reverb's gains ramp); then sound and silence after it. Denormals flushed, as the
    // processor runs it.
    juce::ScopedNoDenormals noDenormals;
    Dice d (7);
    const float rate = 8000.0f;
    auto engine = std::make_unique<Ovra::OutputChain>();
    auto ref = std::make_unique<Reference::OutputChain>();
    // Reverb size 0 and a nonzero fazer mix are held for the whole run. Only the two mix knobs and
    // the width move.
    float k[8] = { 8.0f, -3.0f, 4.0f, 1.0f, 0.0f, 6.0f, 5.0f, -1.0f };
    engine->prepare (rate, Ovra::reverbParameters (k[4], k[5], k[6], k[7]));
    ref->prepare (rate, Reference::OutputChain::reverbParameters (k[4], k[5], k[6], k[7]));

    bool sawSilentReverb = false;
    for (int block = 0; block < 200; ++block)
    {
        // Sound only in blocks 100–102 and 150–152. The first hundred blocks are silent from the
        // start, and each burst is followed by long silence.
        const bool sound = block >= 60 && block % 50 < 3;
        // Every seventh block moves the knobs even while the input is silent, so ramping gains run
        // over silence.
        if (block % 7 == 0)
        {
            k[7] = d.uniform (-5.0f, 0.0f);
            k[3] = d.chance (0.3) ? -5.0f : d.uniform (-5.0f, 2.0f);
            k[5] = d.uniform (0.0f, 10.0f);
        }

        const int n = d.pick (1, 512);
        std::vector<float> mix ((size_t) n, 0.0f);
        if (sound)
            for (auto& x : mix)
                x = d.uniform (-20.0f, 20.0f);

        auto refMix = mix;
        std::vector<float> left ((size_t) n), right ((size_t) n), refLeft ((size_t) n), refRight ((size_t) n);
        const Ovra::OutputKnobs ok { k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7] };
        engine->process (mix.data(), left.data(), right.data(), n, ok, 1.0f);
        ref->process (refMix.data(), refLeft.data(), refRight.data(), n, k, 1.0f);
        // Sticky across blocks. The run passes only if the engine's reverb reported silence at
        // least once.
        sawSilentReverb = sawSilentReverb || engine->reverb.holdsSilence();

        ASSERT_TRUE (sameBits (left.data(), refLeft.data(), n)) << "block " << block << " sample " << firstDifference (left.data(), refLeft.data(), n);
        ASSERT_TRUE (sameBits (right.data(), refRight.data(), n)) << "block " << block;
    }

    EXPECT_TRUE (sawSilentReverb);
}

TEST (ReferenceComparison, TanhOverABlockIsFastTanhOnEachSample)
{
    Dice d (11);
    std::vector<float> x;
    // Signed zeros, values at and just below 2^-12, a denormal, values around ±9.1..9.2, huge and
    // infinite values, and NaN.
    for (float v : { 0.0f, -0.0f, 0x1p-12f, -0x1p-12f, 0x1.fffffep-13f, 1e-40f, 9.1f, -9.1f, 9.2f, 1e30f, inf, -inf, nan })
        x.push_back (v);
    for (int i = 0; i < 20000; ++i)
        x.push_back (d.chance (0.5) ? d.uniform (-12.0f, 12.0f) : std::ldexp (d.uniform (-1.0f, 1.0f), d.pick (-30, 3)));

    // Every length and offset, so both the four-at-a-time part and the rest are seen.
    for (int offset = 0; offset < 4; ++offset)
    {
        std::vector<float> run (x.begin() + offset, x.end());
        Ovra::fastTanhRun (run.data(), (int) run.size());
        for (size_t i = 0; i < run.size(); ++i)
            ASSERT_TRUE (same (run[i], Ovra::fastTanh (x[i + (size_t) offset]))) << x[i + (size_t) offset];
    }
}

TEST (ReferenceComparison, NoiseIsJuceRandomsSequence)
{
    // Zero, -1 and a large seed are included along with the first one. Each seed must give JUCE's
    // exact float sequence.
    for (const std::int64_t start : { (std::int64_t) 0x4F7672, (std::int64_t) 0, (std::int64_t) -1, (std::int64_t) 0x7fffffffffffLL })
    {
        juce::Random juceRandom (start);
        Ovra::NoiseSource noise (start);
        // 200000 draws per seed, compared bit for bit.
        for (int i = 0; i < 200000; ++i)
            ASSERT_TRUE (same (noise.nextFloat(), juceRandom.nextFloat())) << start << " draw " << i;
    }
}

} // namespace
