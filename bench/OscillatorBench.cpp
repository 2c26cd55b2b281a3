// Ovra — cost of the oscillator waves per sample, over the runs of 32 the voice renders.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// For an instruction count, fix the iteration count and count inside one buffer's work only:
//   OVRA_BENCH_ITERATIONS=20 valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*oscBuffer*' ovra_bench --benchmark_filter='^Osc/oscWave/saw/'
// then divide the total by 20 x 48000 samples (one benchmark at a time; a fixed count names
// them with /iterations:20).
#include "Oscillators.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int samples = 48000;
constexpr int chunk = 32;

/** A phase under a vibrato of a few percent, and a pulse width swept from 0.05 to 0.95, five
    cycles of each over the buffer. */
struct Sweep
{
    std::vector<float> phase, inc, width;

    Sweep (float centre, float depth)
        : phase (samples), inc (samples), width (samples)
    {
        float p = 0.0f;
        for (size_t i = 0; i < samples; ++i)
        {
            const float wobble = std::sin (6.2831853f * 5.0f * static_cast<float> (i) / samples);
            inc[i] = centre * (1.0f + depth * wobble);
            p += inc[i];
            if (p >= 1.0f)
                p = Ovra::frac (p);
            phase[i] = p;
            width[i] = 0.5f + 0.45f * wobble;
        }
    }
};

__attribute__ ((noinline)) void oscBufferFootage (float* out, const Sweep& sweep, bool triangle)
{
    const float levels[5] = { 10.0f, 10.0f, 10.0f, 10.0f, 10.0f };
    for (int start = 0; start < samples; start += chunk)
        Ovra::footageMixRun (out + start, sweep.phase.data() + start, sweep.inc.data() + start, chunk, levels, triangle);
}

__attribute__ ((noinline)) void oscBufferScalar (float* out, const Sweep& sweep, int wave)
{
    for (size_t i = 0; i < samples; ++i)
        out[i] = Ovra::oscWave (wave, sweep.phase[i], sweep.inc[i], sweep.width[i]);
}

__attribute__ ((noinline)) void oscBufferRun (float* out, const Sweep& sweep, int wave)
{
    for (int start = 0; start < samples; start += chunk)
        Ovra::oscWaveRun (out + start, sweep.phase.data() + start, sweep.inc.data() + start, sweep.width.data() + start, chunk, wave);
}

void footageRun (benchmark::State& state, bool triangle)
{
    // Levels all up and a master phase such that the 2' footage (32 times the master) steps by
    // about 0.07 a sample: most of its samples lie within an increment of a corner or an edge.
    const Sweep sweep (0.07f / 32.0f, 0.06f);
    std::vector<float> out (samples);

    for (auto _ : state)
    {
        oscBufferFootage (out.data(), sweep, triangle);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * samples,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <bool Run>
void waveBench (benchmark::State& state, int shape)
{
    // Osc2 an octave above a high note: an edge every 25 samples or so.
    const Sweep sweep (0.04f, 0.06f);
    std::vector<float> out (samples);

    for (auto _ : state)
    {
        if constexpr (Run)
            oscBufferRun (out.data(), sweep, shape);
        else
            oscBufferScalar (out.data(), sweep, shape);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * samples,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = []
{
    const auto fixed = [] (benchmark::internal::Benchmark* b)
    {
        b->Unit (benchmark::kMicrosecond);
        if (const char* iterations = std::getenv ("OVRA_BENCH_ITERATIONS"))
            b->Iterations (std::atoi (iterations));
    };

    fixed (benchmark::RegisterBenchmark ("Osc/footageMixRun/triangle", footageRun, true));
    fixed (benchmark::RegisterBenchmark ("Osc/footageMixRun/square", footageRun, false));

    const char* waveNames[] = { "triangle", "saw", "square", "pulse" };
    for (int shape = 0; shape < 4; ++shape)
    {
        fixed (benchmark::RegisterBenchmark ((std::string ("Osc/oscWave/") + waveNames[shape]).c_str(), waveBench<false>, shape));
        fixed (benchmark::RegisterBenchmark ((std::string ("Osc/oscWaveRun/") + waveNames[shape]).c_str(), waveBench<true>, shape));
    }

    return true;
}();
} // namespace
