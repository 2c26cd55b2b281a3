// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-instrument cost: 60 s at 48 kHz in blocks of 256, a chord struck every 2 s.
//
//   ovra_bench_instrument                       Google Benchmark figures (real-time factor)
//   ovra_bench_instrument --fixed PATCH VOICES  one 60 s render, for valgrind --tool=callgrind
//                                               (PATCH: default, heavy, idle; VOICES: 1..12)
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstring>

using Ovra::Param;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int seconds = 60;

enum class Patch { defaults, heavy, idle };

void set (OvraProcessor& p, Param row, float value)
{
    const int r = Ovra::ids()[row];
    p.getParameters()[r]->setValueNotifyingHost (p.apvts.getParameterRange (Ovra::paramDefs[r].id).convertTo0to1 (value));
}

/** Every feature working at once: five footages, sync and FM, ring, pink noise, both LFOs on
    pitch and filter, the ladder with its extra stage, full drive, Fazer and reverb mixed in. */
void makeHeavy (OvraProcessor& p)
{
    for (auto row : { Param::osc1A32, Param::osc1A16, Param::osc1A8, Param::osc1A4, Param::osc1A2 })
        set (p, row, 10.0f);

    set (p, Param::mixerOsc1A, 5.0f);
    set (p, Param::mixerOsc2, 6.0f);
    set (p, Param::mixerRingMod, 4.0f);
    set (p, Param::mixerNoise, 2.0f);
    set (p, Param::noiseType, 10.0f);
    set (p, Param::osc1BWave, 10.0f);
    set (p, Param::osc1BPwmSource, 0.0f);
    set (p, Param::osc2Wave, 3.4f);
    set (p, Param::osc2Sync, 10.0f);
    set (p, Param::osc2FmAmount, 5.0f);
    set (p, Param::osc2FmSource, 10.0f);
    set (p, Param::lfo1Rate, 0.0f);
    set (p, Param::lfo2Rate, -1.0f);
    set (p, Param::lfo1Wave, 5.0f);
    set (p, Param::osc1BLfo1Mod, 2.0f);
    set (p, Param::osc2Lfo2Mod, 2.0f);
    set (p, Param::filterLfo1Mod, 3.0f);
    set (p, Param::filterLfo2Mod, 3.0f);
    set (p, Param::filterEnv1Mod, 4.0f);
    set (p, Param::filterRes, 5.0f);
    set (p, Param::filterType, 10.0f);
    set (p, Param::filterOption, 8.0f);
    set (p, Param::drive, 10.0f);
    set (p, Param::osc1BAutobend, 0.4f);
    set (p, Param::fazerMix, 0.0f);
    set (p, Param::reverbMix, -2.0f);
}

struct Run
{
    OvraProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int voices;
    Patch patch;
    long long blocksDone = 0;

    Run (Patch patchToUse, int numVoices) : voices (numVoices), patch (patchToUse)
    {
        if (patch == Patch::heavy)
            makeHeavy (processor);

        set (processor, Param::polyphony, 12.0f);
        processor.prepareToPlay (rate, blockSize);
    }

    /** One block; the chord (notes 48, 51, ... up to 12 of them) is struck every 2 s. */
    void block()
    {
        const long long strikeEvery = (long long) (2.0 * rate) / blockSize;
        midi.clear();

        if (patch != Patch::idle && blocksDone % strikeEvery == 0)
        {
            for (int v = 0; v < voices; ++v)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * v), 0);
            for (int v = 0; v < voices; ++v)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, (juce::uint8) 100), 1);
        }

        processor.processBlock (buffer, midi);
        ++blocksDone;
    }

    static constexpr int blocksPerRun = (int) (seconds * rate / blockSize);
};

void BM_Instrument (benchmark::State& state)
{
    Run run ((Patch) state.range (0), (int) state.range (1));

    for (auto _ : state)
    {
        for (int b = 0; b < Run::blocksPerRun; ++b)
            run.block();
        benchmark::DoNotOptimize (run.buffer.getReadPointer (0)[0]);
    }

    const double frames = (double) Run::blocksPerRun * blockSize * (double) state.iterations();
    // Seconds of audio per second of work, and the work per stereo frame.
    state.counters["realtime_factor"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_Instrument)
    ->ArgNames ({ "patch", "voices" })
    ->Args ({ (int) Patch::defaults, 1 })
    ->Args ({ (int) Patch::defaults, 12 })
    ->Args ({ (int) Patch::heavy, 1 })
    ->Args ({ (int) Patch::heavy, 12 })
    ->Args ({ (int) Patch::idle, 0 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);

/** Kept out of line so callgrind can collect exactly the render. */
__attribute__ ((noinline)) void renderFixed (Run& run)
{
    for (int b = 0; b < Run::blocksPerRun; ++b)
        run.block();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc == 4 && std::strcmp (argv[1], "--fixed") == 0)
    {
        const auto name = juce::String (argv[2]);
        const auto patch = name == "heavy" ? Patch::heavy : name == "idle" ? Patch::idle : Patch::defaults;
        Run run (patch, juce::jlimit (0, 12, atoi (argv[3])));
        renderFixed (run);
        printf ("frames %d\n", Run::blocksPerRun * blockSize);
        return 0;
    }

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
