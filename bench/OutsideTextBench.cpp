// SPDX-License-Identifier: GPL-3.0-or-later
// Reading outside text: restoring the largest state a bank may give, and the patch-file reader on
// files of the largest size it reads, in the shapes that cost it most.
#include "OutsideXml.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

namespace
{
/** The largest bank: maxBankPatches patches, each name maxPatchNameLength characters beyond ASCII. */
juce::Array<Ovra::Patch> largestBank()
{
    juce::Array<Ovra::Patch> bank;
    for (int k = 0; k < Ovra::maxBankPatches; ++k)
    {
        Ovra::Patch patch;
        patch.name.clear();
        for (int c = 0; c < Ovra::maxPatchNameLength; ++c)
            patch.name += juce::String::charToString ((juce::juce_wchar) (0x4e00 + (k * 7 + c) % 2000));
        for (int row = 0; row < Ovra::numParams; ++row)
        {
            const auto& def = Ovra::paramDefs[row];
            patch.values[(size_t) row] = def.from + (def.to - def.from) * (float) ((k + row) % 97) / 97.0f;
        }
        bank.add (patch);
    }
    return bank;
}

void restoreLargestState (benchmark::State& state)
{
    OvraProcessor source;
    source.patches = largestBank();
    source.factoryBank = -1;
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    OvraProcessor p;
    for (auto _ : state)
        p.setStateInformation (saved.getData(), (int) saved.getSize());

    if (p.patches.size() != Ovra::maxBankPatches)
        state.SkipWithError ("the bank did not restore");
    state.counters["state MB"] = (double) saved.getSize() / 1.0e6;
}

/** A state as a host hands it back: the parameters of a fresh instance, and whatever else the
    root is given. */
juce::MemoryBlock stateWith (const std::function<void (juce::XmlElement&)>& add)
{
    OvraProcessor source;
    juce::MemoryBlock fresh;
    source.getStateInformation (fresh);
    auto xml = juce::AudioProcessor::getXmlFromBinary (fresh.getData(), (int) fresh.getSize());
    add (*xml);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    return state;
}

/** Restores a state made elsewhere; reports its size and that of the next save. */
void restoreForeignState (benchmark::State& state, const juce::MemoryBlock& stored)
{
    OvraProcessor p;
    for (auto _ : state)
        p.setStateInformation (stored.getData(), (int) stored.getSize());

    juce::MemoryBlock next;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    p.getStateInformation (next);
    state.counters["next save ms"] = juce::Time::getMillisecondCounterHiRes() - start;
    state.counters["state MB"] = (double) stored.getSize() / 1.0e6;
    state.counters["next save MB"] = (double) next.getSize() / 1.0e6;
}

/** Elements and attributes no state of ours holds, as many as the reader takes. */
void restoreUnknownElements (benchmark::State& state)
{
    restoreForeignState (state, stateWith ([] (juce::XmlElement& root)
    {
        for (int k = 0; k < Ovra::maxXmlElements - 1 - Ovra::numParams; ++k)
        {
            auto* a = new juce::XmlElement ("a");
            a->setAttribute ("b", "1");
            a->setAttribute ("c", "1");
            a->setAttribute ("d", "1");
            root.prependChildElement (a);
        }
    }));
}

/** A bank text of nothing but row ends: 20 million, then as many as the longest bank text holds. */
void restoreEmptyBankRows (benchmark::State& state)
{
    const auto rows = (int) state.range (0);
    restoreForeignState (state, stateWith ([rows] (juce::XmlElement& root)
    {
        root.setAttribute ("factoryBank", -1);
        root.setAttribute ("bankData", juce::String::repeatedString ("\n", rows));
    }));
}

/** Text repeated up to the size cap between a start and an end. */
std::string upToTheCap (const std::string& head, const std::string& unit, const std::string& tail)
{
    std::string s = head;
    const auto size = (size_t) Ovra::maxPresetFileBytes;
    s.reserve (size);
    while (s.size() + unit.size() + tail.size() <= size)
        s += unit;
    return s + tail;
}

const std::string param = "<Param id=\"1827257638\" val=\"6.000000\"/>";

/** What the reader gets: the largest file, in one shape. */
std::string capSizedFile (int shape)
{
    switch (shape)
    {
        case 0: return upToTheCap ("<Presets>", "<Preset name=\"P\">" + param + "</Preset>", "</Presets>");     // patches beyond the bank limit
        case 1: return upToTheCap ("<Preset>" + param, "<a/>", "</Preset>");                                    // the most elements
        case 2: return upToTheCap ("<Preset>" + param + "<a v=\"", "&#10;", "\"/></Preset>");                   // one value of references
        case 3: return upToTheCap ("<Preset>" + param, "<a><a><a><a><a><a><a><a></a></a></a></a></a></a></a></a>", "</Preset>");
        case 4: return upToTheCap ("<Preset>" + param + "<!--", "<?x?>", "--></Preset>");                       // one comment
        case 5: return upToTheCap ("<Preset>" + param, param, "</Preset>");                                   // a patch of endless values
        default:                                                                                          // the most attributes an element may have
        {
            std::string element = "<a";
            for (int k = 0; k < Ovra::maxXmlNames - 5; ++k)   // with Preset, Param, id, val and a
                element += " n" + std::to_string (k) + "=\"\"";
            return upToTheCap ("<Preset>" + param, element + "/>", "</Preset>");
        }
    }
}

void readCapSizedFile (benchmark::State& state)
{
    const auto bytes = capSizedFile ((int) state.range (0));

    for (auto _ : state)
    {
        juce::Array<Ovra::Patch> patches;
        juce::String error;
        benchmark::DoNotOptimize (Ovra::loadPresetData (bytes.data(), bytes.size(), patches, error));
    }

    state.counters["file MB"] = (double) bytes.size() / 1.0e6;
}
} // namespace

BENCHMARK (restoreLargestState)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreUnknownElements)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (restoreEmptyBankRows)->Arg (20'000'000)->Arg (10'000'000)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (readCapSizedFile)->DenseRange (0, 6)->Unit (benchmark::kMillisecond)->Iterations (2);
