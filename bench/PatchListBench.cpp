// SPDX-License-Identifier: GPL-3.0-or-later
// The patch list: building the menu the display opens, from a bank of one list's size to the
// largest bank, with names as long as a patch keeps.
#include "PatchDisplay.h"
#include "Banks.h"

#include <benchmark/benchmark.h>

namespace
{
void buildPatchList (benchmark::State& state)
{
    OvraProcessor p;
    const auto& factory = Ovra::factoryBanks()[0].patches;
    p.patches.clear();
    for (int i = 0; i < (int) state.range (0); ++i)
    {
        auto patch = factory[(size_t) i % factory.size()];
        patch.name = (juce::String (i) + " " + patch.name).paddedRight ('x', Ovra::maxPatchNameLength);
        p.patches.add (patch);
    }
    PatchDisplay display (p);

    for (auto _ : state)
        benchmark::DoNotOptimize (display.buildPatchMenu());
}
} // namespace

BENCHMARK (buildPatchList)->Arg (128)->Arg (300)->Arg (Ovra::maxBankPatches)->Unit (benchmark::kMillisecond);
