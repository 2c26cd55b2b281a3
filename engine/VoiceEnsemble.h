// Ovra — the voices of a call played side by side.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"
#include "Voice.h"

#include <memory>

namespace Ovra
{

/** Plays several voices through a call side by side: each stage of a call goes over every voice
    before the next, and the filters of voices that play the whole call share registers four at
    a time. Each voice's results are the bits its own play gives; the voices add to the mix in
    the order given. */
class VoiceEnsemble
{
public:
    static constexpr int capacity = 12;

    VoiceEnsemble();
    ~VoiceEnsemble();
    VoiceEnsemble (const VoiceEnsemble&) = delete;
    VoiceEnsemble& operator= (const VoiceEnsemble&) = delete;

    /** As play on each of voices[0 .. count - 1] in turn; at most capacity of them. Like
        Voice::render, a longer n plays as calls of Voice::maxCall. */
    void play (Voice* const* voices, int count, float* mix, int start, int n,
               const Settings& s, const VoiceConstants& k) noexcept;

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch;     // the calls' arrays, kept off the audio thread's stack
};

} // namespace Ovra
