// Ovra — the Fazer (stereo notch phaser) and the output chain after the voice mix.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reverb.h"
#include "Svf.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace Ovra
{

/** Mono in, stereo out: two chains of four notch stages, swept by one shared sine LFO.
    Stages 0 to 3 make the left channel, stages 4 to 7 the right; the chains sweep at
    different rates of the same LFO, so left and right differ whenever the Fazer is mixed in.
*/
struct Fazer
{
    float sampleRate = 44100.0f;
    float lfoPhase = 0.0f;               // 0 .. 1
    Svf stages[8];
    std::int32_t refreshCountdown = 0;   // samples left before the coefficients are recomputed

    /** Stores the rate, restarts the LFO and clears the stages; the next sample refreshes. */
    void prepare (double newSampleRate) noexcept;

    /** Reads count samples of in and writes count samples to left and right. rate, tone and mix
        are the raw "Fazer Rate", "Fazer Tone" and "Fazer Mix" values, read once for the block.
    */
    void process (const float* in, float* left, float* right, int count,
                  float rate, float tone, float mix) noexcept;

    /** Runs x through stages first .. first + 3 (first is 0 or 4); returns the last notch output. */
    float chain (int first, float x) noexcept;

private:
    bool runsSilent (const float* in, int count, float inc, float k) const noexcept;
    void passSilence (float* left, float* right, int count, float inc, float k) noexcept;
};

/** The reverb settings for the raw "Reverb Size", "Reverb Width", "Reverb Damp" and "Reverb Mix". */
juce::Reverb::Parameters reverbParameters (float size, float width, float damp, float mix) noexcept;

/** The raw knob values the output chain reads once per block. */
struct OutputKnobs
{
    float volume;
    float fazerRate;
    float fazerTone;
    float fazerMix;
    float reverbSize;
    float reverbWidth;
    float reverbDamp;
    float reverbMix;
};

/** Everything after the voices: guard, Fazer, volume and trim, reverb, DC blocker and tanh. */
struct OutputChain
{
    Fazer fazer;
    Reverb reverb;              // juce::Reverb's results
    float dcLastIn[2] {};    // previous input of the DC blocker, per channel (0 left, 1 right)
    float dcLastOut[2] {};   // previous output of the DC blocker, before tanh

    /** Prepares the Fazer, sets the reverb up for the rate and clears all signal state. */
    void prepare (double sampleRate, const juce::Reverb::Parameters& reverbSettings);

    /** Runs one block of n samples. mix is the mono voice mix and is guarded in place; left and
        right receive the output. patchTrim scales the volume stage.
    */
    void process (float* mix, float* left, float* right, int n,
                  const OutputKnobs& knobs, float patchTrim) noexcept;
};

} // namespace Ovra
