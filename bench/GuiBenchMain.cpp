// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the benchmarks that build the processor or the editor: JUCE's message thread and
// GUI are set up around the run.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
