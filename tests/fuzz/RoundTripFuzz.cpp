// SPDX-License-Identifier: GPL-3.0-or-later
// Any bank and names in, through a host state, and the bank and names out: what comes out must be
// what went in as Ovra cleans it, and must come out the same again from the state it then saves.
// The names hold any characters, those XML cannot hold among them; they enter as an earlier build
// could have written them into a state and a bank file, and through renames.
#include "FuzzHarness.h"
#include "PluginProcessor.h"
#include "XmlCharacters.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using OvraFuzz::require;

namespace
{
struct Processors
{
    OvraProcessor source, restored, again;
};

Processors& processors()
{
    // Never destroyed, like JUCE itself.
    OvraFuzz::startJuce();
    static auto* p = new Processors();
    return *p;
}

/** A character of any kind a name can hold: mostly ASCII, with the separators, the characters
    XML cannot hold and those past the Basic Multilingual Plane (JUCE's UTF-8 carries numbers up
    to 0x3fffff) all likely. */
juce::juce_wchar anyCharacter (FuzzedDataProvider& in)
{
    static const juce::juce_wchar special[] = { ',', '\r', '\n', '\t', ' ', '&', '<', '>', '"', '\'', 0x1b, 0x1,
                                                0xd800, 0xdfff, 0xfffe, 0xffff, 0x10ffff, 0x110000, 0x3042 };
    switch (in.ConsumeIntegralInRange (0, 3))
    {
        case 0:  return in.ConsumeIntegralInRange<juce::juce_wchar> (0x20, 0x7e);
        case 1:  return in.PickValueInArray (special);
        case 2:  return in.ConsumeIntegralInRange<juce::juce_wchar> (1, 0x1f);
        default: return in.ConsumeIntegralInRange<juce::juce_wchar> (1, 0x3fffff);
    }
}

juce::String anyName (FuzzedDataProvider& in)
{
    std::vector<juce::juce_wchar> text ((size_t) in.ConsumeIntegralInRange (0, 60));
    for (auto& c : text)
        c = anyCharacter (in);
    text.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (text.data()));
}

/** Any float, not-a-number and the infinities included. */
float anyFloat (FuzzedDataProvider& in)
{
    const auto bits = in.ConsumeIntegral<std::uint32_t>();
    float v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

/** The name as a bank row brings it back: commas as spaces, then kept. */
juce::String rowName (const juce::String& name)
{
    return Ovra::keptName (name.replaceCharacter (',', ' '));
}

/** The name as a patch file brings it back: characters XML cannot hold and commas as spaces,
    white space trimmed, then kept. */
juce::String fileName (const juce::String& name)
{
    juce::String spaced;
    for (auto t = name.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        spaced += juce::String::charToString (Ovra::isXmlChar (c) ? c : ' ');
    }
    return Ovra::keptName (spaced.replaceCharacter (',', ' ').trim());
}

/** A name as Ovra keeps one: nothing that would split a bank row or spoil a document. */
bool isKept (const juce::String& name)
{
    if (name.length() > Ovra::maxPatchNameLength)
        return false;

    for (auto t = name.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (c == '\r' || c == '\n' || ! Ovra::isXmlChar (c))
            return false;
    }
    return true;
}

/** How far a value written with so many decimals can read back from it: half the last decimal,
    and the float's own step at that size. */
float decimalSlack (int decimals, float value)
{
    return 0.5f * std::pow (10.0f, (float) -decimals) + 2.0f * std::numeric_limits<float>::epsilon() * std::abs (value);
}

float held (float v, float lo, float hi)
{
    return std::isfinite (v) ? juce::jlimit (lo, hi, v) : juce::jlimit (lo, hi, 0.0f);
}

juce::MemoryBlock stateOf (OvraProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (OvraProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

void requireSameBank (const OvraProcessor& a, const OvraProcessor& b)
{
    require (a.bankName == b.bankName && a.patches.size() == b.patches.size());
    for (int k = 0; k < a.patches.size(); ++k)
    {
        const auto& x = a.patches.getReference (k);
        const auto& y = b.patches.getReference (k);
        require (x.name == y.name && x.trim == y.trim && x.values == y.values);
    }
}

/** The patches of a bank file as JUCE's writer writes one, each name as it stands. */
std::string bankFileText (const juce::Array<Ovra::Patch>& patches)
{
    juce::XmlElement bank ("Presets");
    for (const auto& patch : patches)
    {
        auto* preset = bank.createNewChildElement ("Preset");
        preset->setAttribute ("name", patch.name);
        auto* param = preset->createNewChildElement ("Param");
        param->setAttribute ("id", Ovra::paramDefs[Ovra::volume].id);
        param->setAttribute ("val", "5");
    }

    juce::MemoryOutputStream text;
    bank.writeTo (text);
    return text.toString().toStdString();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processors();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in (data, size);
    auto& [source, restored, again] = processors();

    // In: a bank as a processor may hold it, written into a state as an earlier build wrote it.
    juce::Array<Ovra::Patch> bank;
    const int count = in.ConsumeIntegralInRange (1, 24);
    for (int k = 0; k < count; ++k)
    {
        Ovra::Patch patch;
        patch.name = anyName (in);
        patch.trim = anyFloat (in);
        for (int n = in.ConsumeIntegralInRange (0, 4); n > 0; --n)
            patch.values[(size_t) in.ConsumeIntegralInRange (0, Ovra::numParams - 1)] = anyFloat (in);
        bank.add (patch);
    }

    const auto bankName = anyName (in);
    source.patches = bank;
    source.bankName = bankName;
    source.factoryBank = -1;
    restore (restored, stateOf (source));

    // Out, cleaned: names as a row keeps them, trims and values held to their ranges.
    require (restored.factoryBank == -1 && restored.patches.size() == count);
    require (restored.bankName == Ovra::keptName (bankName));
    for (int k = 0; k < count; ++k)
    {
        const auto& sent = bank.getReference (k);
        const auto& out = restored.patches.getReference (k);
        require (out.name == rowName (sent.name));
        const float trim = held (sent.trim, 0.05f, 50.0f);
        require (std::abs (out.trim - trim) <= decimalSlack (4, trim));
        for (int row = 0; row < Ovra::numParams; ++row)
        {
            const auto& def = Ovra::paramDefs[row];
            const float expected = held (sent.values[(size_t) row], juce::jmin (def.from, def.to), juce::jmax (def.from, def.to));
            require (std::abs (out.values[(size_t) row] - expected) <= decimalSlack (5, expected));
        }
    }

    // Renames, as the host or the panel make them.
    for (int n = in.ConsumeIntegralInRange (0, 3); n > 0; --n)
    {
        const int k = in.ConsumeIntegralInRange (0, count - 1);
        const auto name = anyName (in);
        const auto before = restored.getProgramName (k);
        restored.changeProgramName (k, name);
        require (restored.getProgramName (k) == (name.trim().isEmpty() ? before : Ovra::keptName (name.trim().replaceCharacter (',', ' '))));
    }

    // The state saved now brings the same bank back, and saves again the same.
    for (const auto& patch : restored.patches)
        require (isKept (patch.name));
    require (isKept (restored.bankName));

    const auto saved = stateOf (restored);
    restore (again, saved);
    requireSameBank (restored, again);
    require (stateOf (again) == saved);

    // The same names through a bank file as an earlier build wrote it.
    const auto text = bankFileText (bank);
    juce::Array<Ovra::Patch> loaded;
    juce::String error;
    require (Ovra::loadPresetData (text.data(), text.size(), loaded, error));
    require (loaded.size() == count);
    for (int k = 0; k < count; ++k)
        require (loaded.getReference (k).name == fileName (bank.getReference (k).name));

    return 0;
}
