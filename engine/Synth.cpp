// Ovra — the twelve voices and the choice of voice for each note.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Synth.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Ovra
{

Synth::Synth()
{
    // A note occurs in the list at most once, so 128 entries never need to grow on the audio thread.
    heldNotes.reserve (128);
}

void Synth::removeHeld (int note) noexcept
{
    heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
}

int Synth::pickPolyVoice (int note, int polyphony) const noexcept
{
    const int n = std::clamp (polyphony, 1, numVoices);

    for (int i = 0; i < n; ++i)
        if (voices[i].active && voices[i].note == note)
            return i;

    for (int i = 0; i < n; ++i)
        if (! voices[i].active)
            return i;

    // Steal: releasing before held, then the oldest stamp; ties keep the lower index.
    int best = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto& v = voices[i];
        const auto& b = voices[best];

        if ((! v.gate && b.gate) || (v.gate == b.gate && v.age < b.age))
            best = i;
    }

    return best;
}

void Synth::noteOn (int note, const Settings& s, bool mono, int polyphony) noexcept
{
    if (mono)
    {
        auto& v = voices[0];
        const bool legato = ! heldNotes.empty() && v.active && v.gate;
        removeHeld (note);
        heldNotes.push_back (note);
        v.noteOn (note, s, legato);
        v.age = ++ageCounter;
        return;
    }

    auto& v = voices[pickPolyVoice (note, polyphony)];
    v.noteOn (note, s, false);
    v.age = ++ageCounter;
}

void Synth::noteOff (int note, const Settings& s) noexcept
{
    if (std::find (heldNotes.begin(), heldNotes.end(), note) != heldNotes.end())
    {
        removeHeld (note);
        auto& v = voices[0];

        // Back to the newest note still held, without a retrigger.
        if (v.active && v.gate && v.note == note && ! heldNotes.empty())
        {
            v.noteOn (heldNotes.back(), s, true);
            return;
        }
    }

    for (auto& v : voices)
        if (v.active && v.gate && v.note == note)
            v.gate = false;
}

void Synth::allNotesOff() noexcept
{
    for (auto& v : voices)
        if (v.active)
            v.gate = false;

    heldNotes.clear();
}

void Synth::reset() noexcept
{
    for (auto& v : voices)
        v = Voice();

    heldNotes.clear();
    ageCounter = 0;
    constantsValid = false;
}

void Synth::render (float* mix, int start, int count, const Settings& s) noexcept
{
    Voice* playing[numVoices];
    int numPlaying = 0;
    for (auto& v : voices)
        if (v.active)
            playing[numPlaying++] = &v;

    if (numPlaying == 0)
        return;

    // Worked out once for all voices.
    const VoiceConstants& k = constantsOf (s);
    ensemble.play (playing, numPlaying, mix, start, count, s, k);
}

const VoiceConstants& Synth::constantsOf (const Settings& s) noexcept
{
    constexpr size_t knobBytes = offsetof (Settings, noise);

    if (! constantsValid || std::memcmp (&constantsFor, &s, knobBytes) != 0)
    {
        std::memcpy (static_cast<void*> (&constantsFor), &s, knobBytes);
        constants = VoiceConstants (s);
        constantsValid = true;
    }

    return constants;
}

} // namespace Ovra
