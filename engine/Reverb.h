// Ovra — the output chain's reverb: juce::Reverb's eight combs and four all-passes per channel,
// the same results on fewer instructions.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Ovra
{

/** Gives juce::Reverb's output bit for bit, from the same settings and calls. Each comb and
    all-pass depends only on its own past and its input, so a block is worked through one comb at
    a time over all its samples (the combs' outputs still summed in juce::Reverb's order), which
    keeps each delay line's state in registers and drops the modulo of every step. While its
    delay lines hold only zeros and the input is silent, the output is silent and nothing but
    the gain ramps moves, so such blocks skip the delay lines. */
class Reverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    Reverb();

    void setParameters (const Parameters& newParams) noexcept;
    /** Sizes the delay lines for the rate (allocates; never on the audio thread). */
    void setSampleRate (double sampleRate);
    void reset() noexcept;
    void processStereo (float* left, float* right, int numSamples) noexcept;

    const Parameters& getParameters() const noexcept { return parameters; }
    /** Whether every delay line is known to hold only zeros. */
    bool holdsSilence() const noexcept { return silent; }

private:
    struct DelayLine
    {
        std::vector<float> buffer;
        int index = 0;
        float last = 0.0f;          // the comb's damping state; unused by an all-pass

        void setSize (int size);
        void clear() noexcept;
        bool holdsOnlyZeros() const noexcept;
        void skip (int numSamples) noexcept;
    };

    static constexpr int numCombs = 8, numAllPasses = 4, chunk = 256;

    template <bool Ramping>
    void processChunk (float* left, float* right, int n) noexcept;
    bool stateIsSilent() const noexcept;

    Parameters parameters;
    float gain = 0.015f;
    DelayLine comb[2][numCombs], allPass[2][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
    bool silent = true;             // every delay line and damping state holds +0
};

} // namespace Ovra
