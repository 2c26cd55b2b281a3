// Ovra — cost of the output chain (guard, Fazer, volume, reverb, DC blocker, tanh) per frame.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fazer.h"
#include "Params.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

float defaultOf (Ovra::Param p)
{
    return Ovra::paramDefs[Ovra::ids()[p]].defaultValue;
}

Ovra::OutputKnobs defaultKnobs()
{
    return { defaultOf (Ovra::volume),
             defaultOf (Ovra::fazerRate), defaultOf (Ovra::fazerTone), defaultOf (Ovra::fazerMix),
             defaultOf (Ovra::reverbSize), defaultOf (Ovra::reverbWidth),
             defaultOf (Ovra::reverbDamp), defaultOf (Ovra::reverbMix) };
}

// A voice-like mix: a few detuned saws at a moderate level, so every stage sees real signal.
std::vector<float> voiceMix (int n)
{
    std::vector<float> mix ((size_t) n);
    float phases[3] {};
    const float incs[3] { 110.0f / (float) sampleRate, 110.7f / (float) sampleRate, 220.3f / (float) sampleRate };

    for (auto& x : mix)
    {
        x = 0.0f;

        for (int v = 0; v < 3; ++v)
        {
            phases[v] += incs[v];
            phases[v] -= (float) (int) phases[v];
            x += 2.0f * phases[v] - 1.0f;
        }
    }

    return mix;
}

void setFrameCounters (benchmark::State& state)
{
    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate
                                                                       | benchmark::Counter::kInvert);
}

// One block of the whole chain per iteration, as processBlock runs it: denormals flushed, the
// mix refilled from the voices (here a copy of a fixed signal), then the chain.
void outputChain (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto knobs = defaultKnobs();

    Ovra::OutputChain chain;
    chain.prepare (sampleRate, Ovra::reverbParameters (knobs.reverbSize, knobs.reverbWidth,
                                                       knobs.reverbDamp, knobs.reverbMix));

    const auto source = voiceMix (blockSize * 64);
    std::vector<float> mix ((size_t) blockSize), left ((size_t) blockSize), right ((size_t) blockSize);
    size_t offset = 0;

    for (auto _ : state)
    {
        std::copy_n (source.begin() + (ptrdiff_t) offset, blockSize, mix.begin());
        offset = (offset + blockSize) % source.size();

        chain.process (mix.data(), left.data(), right.data(), blockSize, knobs, 1.0f);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    setFrameCounters (state);
}

// The Fazer alone at the default knobs, to see its share of the chain.
void fazerOnly (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto knobs = defaultKnobs();

    Ovra::Fazer fazer;
    fazer.prepare (sampleRate);

    const auto source = voiceMix (blockSize * 64);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    size_t offset = 0;

    for (auto _ : state)
    {
        fazer.process (source.data() + offset, left.data(), right.data(), blockSize,
                       knobs.fazerRate, knobs.fazerTone, knobs.fazerMix);
        offset = (offset + blockSize) % source.size();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    setFrameCounters (state);
}

// The reverb alone on a stereo signal at the default knobs with some wet share: juce::Reverb
// against the chain's own, which gives the same results.
template <typename ReverbType>
void reverbOnly (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto knobs = defaultKnobs();

    auto reverb = std::make_unique<ReverbType>();
    reverb->setParameters (Ovra::reverbParameters (knobs.reverbSize, knobs.reverbWidth, knobs.reverbDamp, -2.0f));
    reverb->setSampleRate (sampleRate);
    reverb->reset();

    const auto source = voiceMix (blockSize * 64);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    size_t offset = 0;

    for (auto _ : state)
    {
        std::copy_n (source.begin() + (ptrdiff_t) offset, blockSize, left.begin());
        std::copy_n (source.begin() + (ptrdiff_t) offset, blockSize, right.begin());
        offset = (offset + blockSize) % source.size();
        reverb->processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    setFrameCounters (state);
}

} // namespace

BENCHMARK (outputChain);
BENCHMARK (fazerOnly);
BENCHMARK (reverbOnly<juce::Reverb>)->Name ("reverbOnly/juce");
BENCHMARK (reverbOnly<Ovra::Reverb>)->Name ("reverbOnly/own");

// A fixed number of blocks, for instruction counts under callgrind.
BENCHMARK (outputChain)->Name ("outputChain/fixed")->Iterations (2000);
