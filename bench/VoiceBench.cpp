// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one held voice per sample at 48 kHz, rendered in chunks of 32 as the block loop does.
//
// For an instruction count, fix the iteration count and count inside render only:
//   OVRA_BENCH_ITERATIONS=20 valgrind --tool=callgrind --collect-atstart=no --toggle-collect='Ovra::Voice::render*' ovra_bench --benchmark_filter=Voice/default
// then divide the total by 21 x 48000 voice-samples (20 iterations and one warm-up pass).
#include "Voice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int samplesPerIteration = 48000;
constexpr int chunk = 32;

float hzOfKnob (float x) { return 440.0f * std::exp2 (x - 5.0f); }

/** The settings every parameter's default gives. */
Ovra::Settings defaultPatch()
{
    Ovra::Settings s;
    s.sampleRate = sampleRate;
    s.portamentoHz = hzOfKnob (0.0f);
    s.autobendHz = hzOfKnob (3.0f);
    s.lfo1Hz = hzOfKnob (-10.0f);
    s.lfo1KeySync = 8.0f;
    s.lfo1Invert = true;
    s.lfo1EnvAmount = 5.0f;
    s.lfo2Hz = hzOfKnob (-10.0f);
    s.lfo2SyncToLfo1 = 8.0f;
    s.lfo2ShSource = Ovra::ShSource::lfo1;
    s.lfo2EnvAmount = 5.0f;
    s.osc1AFootage[2] = 0.15f;
    s.osc1AFootage[4] = 0.15f;
    s.osc2Sync = 0.8f;
    s.osc2FmAmount = 8.0f;
    s.mixOsc1B = 8.0f;
    s.highPassHz = hzOfKnob (0.0f);
    s.env1Decay = 6.7f;
    s.env1Sustain = 10.0f;
    s.env2Decay = 5.0f;
    s.env2Sustain = 10.0f;
    s.filterFreq = 10.0f;
    s.filterType = Ovra::FilterType::ladder;
    s.drive = 1.7f;
    return s;
}

/** Everything that costs: all footages, sync and FM, ring modulator, noise, both LFOs on the
    pitches and the cutoff, the ladder with its Option stage, full drive. */
Ovra::Settings heavyPatch()
{
    Ovra::Settings s = defaultPatch();
    s.lfo1Wave = Ovra::LfoWave::sine;
    s.lfo1Hz = 5.0f;
    s.lfo2Wave = Ovra::LfoWave::saw;
    s.lfo2Hz = 3.0f;
    s.lfo2SyncToLfo1 = 0.0f;
    s.lfo1EnvOn = true;
    s.osc1BLfo1Depth = 0.3f;
    s.osc1BLfo2Depth = 0.2f;
    s.osc2Lfo1Depth = 0.4f;
    s.osc2Lfo2Depth = 0.2f;
    s.osc1BAutobend = 0.3f;
    s.osc2Autobend = 0.5f;
    for (auto& level : s.osc1AFootage)
        level = 6.0f;
    s.osc1BWave = Ovra::OscWave::saw;
    s.osc2Wave = Ovra::OscWave::pulse;
    s.osc2PwmSource = Ovra::PwmSource::lfo;
    s.osc2PwmLfo = Ovra::PwmLfo::lfo2;
    s.osc2Octave = 1.0f;
    s.osc2Detune = 0.01f;
    s.osc2FmSource = Ovra::FmSource::osc1B;
    s.ringModSource = Ovra::RingSource::osc1A;
    s.mixOsc1A = 5.0f;
    s.mixOsc1B = 6.0f;
    s.mixOsc2 = 6.0f;
    s.mixRing = 4.0f;
    s.mixNoise = 3.0f;
    s.filterFreq = 6.0f;
    s.filterRes = 6.0f;
    s.filterEnv1Mod = 3.0f;
    s.filterLfo1Mod = 2.0f;
    s.filterLfo2Mod = 1.5f;
    s.filterOscMod = 1.0f;
    s.filterOscModSource = Ovra::CutoffOsc::osc2;
    s.filterOption = true;
    s.drive = 10.0f;
    return s;
}

/** The block-wide buffers a block would hold: white noise, pinked noise, the static ring sine
    and the trigger square. */
struct Buffers
{
    std::vector<float> white, pink, ring, trigger, mix;

    Buffers()
        : white (samplesPerIteration), pink (samplesPerIteration), ring (samplesPerIteration),
          trigger (samplesPerIteration), mix (samplesPerIteration, 0.0f)
    {
        std::uint32_t lcgState = 0x4f7672;
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;

        for (int i = 0; i < samplesPerIteration; ++i)
        {
            lcgState = lcgState * 1664525u + 1013904223u;
            const float u = static_cast<float> (lcgState >> 8) / 16777216.0f * 2.0f - 1.0f;
            const auto n = static_cast<size_t> (i);
            white[n] = u * 5.0f;

            // Three poles spread over the band tilt white noise by about -3 dB per octave.
            b0 = 0.99765f * b0 + u * 0.0990460f;
            b1 = 0.96300f * b1 + u * 0.2965164f;
            b2 = 0.57000f * b2 + u * 1.0526913f;
            pink[n] = (b0 + b1 + b2 + u * 0.1848f) * 1.2f;

            ring[n] = 5.0f * std::sin (6.2831853f * 440.0f * static_cast<float> (i) / sampleRate);
            trigger[n] = std::fmod (static_cast<float> (i) * 0.25f / sampleRate, 1.0f) < 0.5f ? 10.0f : 0.0f;
        }
    }

    void pointTo (Ovra::Settings& s) const
    {
        s.noise = white.data();
        s.mixerNoise = pink.data();
        s.ringStatic = ring.data();
        s.lfoTrigger = trigger.data();
    }
};

void renderHeldVoice (benchmark::State& state, Ovra::Settings (*patch)())
{
    Buffers buffers;
    Ovra::Settings s = patch();
    buffers.pointTo (s);

    Ovra::Voice voice;
    voice.noteOn (57, s, false);

    auto renderAll = [&]
    {
        for (int start = 0; start < samplesPerIteration; start += chunk)
            voice.render (buffers.mix.data(), start, chunk, s);
    };

    renderAll(); // past the attack and decay

    for (auto _ : state)
    {
        renderAll();
        benchmark::DoNotOptimize (buffers.mix.data());
        benchmark::ClobberMemory();
    }

    if (! voice.active)
        state.SkipWithError ("the voice stopped");

    const auto samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.counters["per_voice_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = []
{
    for (auto [name, patch] : { std::pair { "Voice/default", &defaultPatch }, std::pair { "Voice/heavy", &heavyPatch } })
    {
        auto* b = benchmark::RegisterBenchmark (name, renderHeldVoice, patch)->Unit (benchmark::kMillisecond);
        if (const char* fixed = std::getenv ("OVRA_BENCH_ITERATIONS"))
            b->Iterations (std::atoi (fixed));
    }
    return true;
}();
} // namespace
