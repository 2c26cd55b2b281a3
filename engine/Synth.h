// Ovra — the twelve voices and the choice of voice for each note.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"
#include "Voice.h"
#include "VoiceEnsemble.h"

#include <cstdint>
#include <vector>

namespace Ovra
{

constexpr int numVoices = 12;
static_assert (numVoices <= VoiceEnsemble::capacity, "the ensemble plays every voice");

/** Owns the voices. Mono mode plays voice 0 legato over a list of held notes; poly mode
    searches the first `polyphony` voices for the same note, a free voice, or one to steal. */
struct Synth
{
    Synth();

    void noteOn (int note, const Settings& s, bool mono, int polyphony) noexcept;
    void noteOff (int note, const Settings& s) noexcept;
    void allNotesOff() noexcept;
    void reset() noexcept;
    void render (float* mix, int start, int count, const Settings& s) noexcept;

    Voice voices[numVoices];
    std::vector<int> heldNotes;     // mono notes in the order struck, newest last; at most 128
    std::uint32_t ageCounter = 0;

private:
    // What the settings make of a call, kept while the settings stay the same (a block's chunks
    // share them): compared byte for byte up to the block buffers, which play no part in it.
    Settings constantsFor;
    VoiceConstants constants { constantsFor };
    bool constantsValid = false;
    VoiceEnsemble ensemble;

    const VoiceConstants& constantsOf (const Settings& s) noexcept;
    int pickPolyVoice (int note, int polyphony) const noexcept;
    void removeHeld (int note) noexcept;
};

} // namespace Ovra
