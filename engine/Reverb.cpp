// Ovra — the output chain's reverb.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Reverb.h"
#include "Silence.h"
#include "Simd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Ovra
{

namespace
{

/** One comb over n samples, its output added to acc: juce::Reverb's comb step, sample by sample. */
template <bool Ramping>
OVRA_ALWAYS_INLINE void runComb (float* buffer, int size, int& index, float& lastRef, const float* in, float* acc,
              const float* dampRamp, const float* feedbackRamp, float dampFixed, float feedbackFixed, int n) noexcept
{
    int p = index;
    float last = lastRef;

    for (int i = 0; i < n; ++i)
    {
        const float damp = Ramping ? dampRamp[i] : dampFixed;
        const float feedbackLevel = Ramping ? feedbackRamp[i] : feedbackFixed;

        const float output = buffer[p];
        last = (output * (1.0f - damp)) + (last * damp);
        JUCE_UNDENORMALISE (last);

        float temp = in[i] + (last * feedbackLevel);
        JUCE_UNDENORMALISE (temp);
        buffer[p] = temp;

        if (++p == size)
            p = 0;

        acc[i] += output;
    }

    index = p;
    lastRef = last;
}

/** One all-pass over n samples, in place: juce::Reverb's all-pass step, sample by sample. */
[[maybe_unused]] void runAllPass (float* buffer, int size, int& index, float* x, int n) noexcept
{
    int p = index;

    for (int i = 0; i < n; ++i)
    {
        const float input = x[i];
        const float bufferedValue = buffer[p];
        float temp = input + (bufferedValue * 0.5f);
        JUCE_UNDENORMALISE (temp);
        buffer[p] = temp;

        if (++p == size)
            p = 0;

        x[i] = bufferedValue - input;
    }

    index = p;
}

#if OVRA_VECTORS
using detail::Float4;

/** x rounded through +-0.1 as JUCE_UNDENORMALISE does it, on each lane. */
inline Float4 undenormalise (Float4 x) noexcept
{
   #if JUCE_INTEL
    x += 0.1f;
    x -= 0.1f;
   #endif
    return x;
}

/** Combs 4h .. 4h + 3 of both channels in two sets of four lanes, { L 4h, R 4h, L 4h+1, R 4h+1 }
    and { L 4h+2, R 4h+2, L 4h+3, R 4h+3 }, over n samples none of which wraps a line. Each lane
    does what runComb does; the outputs are added to the channels' sums in comb order. */
template <bool Ramping>
OVRA_ALWAYS_INLINE void runCombGroup (float* const (&line)[8], float (&last)[8], const float* in, float* sumLeft, float* sumRight,
                   const float* dampRamp, const float* feedbackRamp, float dampFixed, float feedbackFixed, int n) noexcept
{
    Float4 stateA = { last[0], last[1], last[2], last[3] };
    Float4 stateB = { last[4], last[5], last[6], last[7] };
    float* const l0 = line[0];
    float* const l1 = line[1];
    float* const l2 = line[2];
    float* const l3 = line[3];
    float* const l4 = line[4];
    float* const l5 = line[5];
    float* const l6 = line[6];
    float* const l7 = line[7];

    for (int i = 0; i < n; ++i)
    {
        const float damp = Ramping ? dampRamp[i] : dampFixed;
        const float feedbackLevel = Ramping ? feedbackRamp[i] : feedbackFixed;
        const float input = in[i];

        const Float4 outputA = { l0[i], l1[i], l2[i], l3[i] };
        const Float4 outputB = { l4[i], l5[i], l6[i], l7[i] };
        stateA = undenormalise ((outputA * (1.0f - damp)) + (stateA * damp));
        stateB = undenormalise ((outputB * (1.0f - damp)) + (stateB * damp));
        const Float4 tempA = undenormalise (input + (stateA * feedbackLevel));
        const Float4 tempB = undenormalise (input + (stateB * feedbackLevel));
        l0[i] = tempA[0];
        l1[i] = tempA[1];
        l2[i] = tempA[2];
        l3[i] = tempA[3];
        l4[i] = tempB[0];
        l5[i] = tempB[1];
        l6[i] = tempB[2];
        l7[i] = tempB[3];

        sumLeft[i] = (((sumLeft[i] + outputA[0]) + outputA[2]) + outputB[0]) + outputB[2];
        sumRight[i] = (((sumRight[i] + outputA[1]) + outputA[3]) + outputB[1]) + outputB[3];
    }

    for (int lane = 0; lane < 4; ++lane)
    {
        last[lane] = stateA[lane];
        last[4 + lane] = stateB[lane];
    }
}

/** All-pass j of the left and of the right chain side by side (lanes 0 and 1), all four in
    series, over n samples none of which wraps a line; each lane does what runAllPass does. */
OVRA_ALWAYS_INLINE void runAllPassPairs (float* const (&left)[4], float* const (&right)[4], float* x0, float* x1, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        Float4 x = { x0[i], x1[i], 0.0f, 0.0f };

        for (int j = 0; j < 4; ++j)
        {
            const Float4 bufferedValue = { left[j][i], right[j][i], 0.0f, 0.0f };
            const Float4 temp = undenormalise (x + (bufferedValue * 0.5f));
            left[j][i] = temp[0];
            right[j][i] = temp[1];
            x = bufferedValue - x;
        }

        x0[i] = x[0];
        x1[i] = x[1];
    }
}
#endif

} // namespace

//==============================================================================
void Reverb::DelayLine::setSize (int size)
{
    // A line shorter than one sample would never be read back; one sample is the least.
    size = std::max (size, 1);

    if (size != (int) buffer.size())
    {
        index = 0;
        buffer.assign ((size_t) size, 0.0f);
    }

    clear();
}

void Reverb::DelayLine::clear() noexcept
{
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

bool Reverb::DelayLine::holdsOnlyZeros() const noexcept
{
    const float lastOnly[1] = { last };
    return allPlusZero (lastOnly, 1) && allPlusZero (buffer.data(), (int) buffer.size());
}

void Reverb::DelayLine::skip (int numSamples) noexcept
{
    index = (int) (((std::int64_t) index + numSamples) % (std::int64_t) buffer.size());
}

//==============================================================================
Reverb::Reverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void Reverb::setParameters (const Parameters& newParams) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;
    const bool frozen = newParams.freezeMode >= 0.5f;

    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    gain = frozen ? 0.0f : 0.015f;
    parameters = newParams;

    if (frozen)
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * 0.4f);
        feedback.setTargetValue (parameters.roomSize * 0.28f + 0.7f);
    }
}

void Reverb::setSampleRate (double sampleRate)
{
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        comb[0][i].setSize ((intSampleRate * combTunings[i]) / 44100);
        comb[1][i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPass[0][i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
    silent = true;
}

void Reverb::reset() noexcept
{
    for (auto& channel : comb)
        for (auto& line : channel)
            line.clear();

    for (auto& channel : allPass)
        for (auto& line : channel)
            line.clear();

    silent = true;
}

bool Reverb::stateIsSilent() const noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        for (const auto& line : comb[ch])
            if (! line.holdsOnlyZeros())
                return false;

        for (const auto& line : allPass[ch])
            if (! line.holdsOnlyZeros())
                return false;
    }

    return true;
}

template <bool Ramping>
OVRA_ALWAYS_INLINE void Reverb::processChunk (float* left, float* right, int n) noexcept
{
    float input[chunk], out[2][chunk], dampRamp[Ramping ? chunk : 1], feedbackRamp[Ramping ? chunk : 1];

    for (int i = 0; i < n; ++i)
    {
        input[i] = (left[i] + right[i]) * gain;
        out[0][i] = 0.0f;
        out[1][i] = 0.0f;
    }

    if constexpr (Ramping)
    {
        for (int i = 0; i < n; ++i)
        {
            dampRamp[i] = damping.getNextValue();
            feedbackRamp[i] = feedback.getNextValue();
        }
    }

    // Not ramping, each value stays at its target for the whole chunk.
    const float dampFixed = damping.getTargetValue(), feedbackFixed = feedback.getTargetValue();

   #if OVRA_VECTORS
    // In stretches in which no line wraps, so each lane reads and writes its line straight on.
    for (int from = 0; from < n;)
    {
        int stretch = n - from;
        for (auto* lines : { &comb[0][0], &comb[1][0] })
            for (int c = 0; c < numCombs; ++c)
                stretch = std::min (stretch, (int) lines[c].buffer.size() - lines[c].index);
        for (auto* lines : { &allPass[0][0], &allPass[1][0] })
            for (int a = 0; a < numAllPasses; ++a)
                stretch = std::min (stretch, (int) lines[a].buffer.size() - lines[a].index);

        for (int h = 0; h < numCombs / 4; ++h)
        {
            DelayLine* group[8];
            float* starts[8];
            float last[8];
            for (int lane = 0; lane < 8; ++lane)
            {
                // Lanes 2j and 2j + 1 hold comb 4h + j of the left and of the right channel.
                group[lane] = &comb[lane % 2][4 * h + lane / 2];
                starts[lane] = group[lane]->buffer.data() + group[lane]->index;
                last[lane] = group[lane]->last;
            }

            float* const (&lines)[8] = starts;
            runCombGroup<Ramping> (lines, last, input + from, out[0] + from, out[1] + from,
                                   dampRamp + (Ramping ? from : 0), feedbackRamp + (Ramping ? from : 0),
                                   dampFixed, feedbackFixed, stretch);
            for (int lane = 0; lane < 8; ++lane)
                group[lane]->last = last[lane];
        }

        float* const leftStarts[4] = { allPass[0][0].buffer.data() + allPass[0][0].index, allPass[0][1].buffer.data() + allPass[0][1].index,
                                       allPass[0][2].buffer.data() + allPass[0][2].index, allPass[0][3].buffer.data() + allPass[0][3].index };
        float* const rightStarts[4] = { allPass[1][0].buffer.data() + allPass[1][0].index, allPass[1][1].buffer.data() + allPass[1][1].index,
                                        allPass[1][2].buffer.data() + allPass[1][2].index, allPass[1][3].buffer.data() + allPass[1][3].index };
        runAllPassPairs (leftStarts, rightStarts, out[0] + from, out[1] + from, stretch);

        // No line passes its end within a stretch; one that reaches it starts again at 0.
        const auto advance = [stretch] (DelayLine& line)
        {
            line.index += stretch;
            if (line.index == (int) line.buffer.size())
                line.index = 0;
        };
        for (auto& channel : comb)
            for (auto& line : channel)
                advance (line);
        for (auto& channel : allPass)
            for (auto& line : channel)
                advance (line);

        from += stretch;
    }
   #else
    for (int ch = 0; ch < 2; ++ch)
    {
        for (auto& line : comb[ch])
            runComb<Ramping> (line.buffer.data(), (int) line.buffer.size(), line.index, line.last, input, out[ch],
                              dampRamp, feedbackRamp, dampFixed, feedbackFixed, n);

        for (auto& line : allPass[ch])
            runAllPass (line.buffer.data(), (int) line.buffer.size(), line.index, out[ch], n);
    }
   #endif

    if constexpr (Ramping)
    {
        for (int i = 0; i < n; ++i)
        {
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();
            left[i] = out[0][i] * wet1 + out[1][i] * wet2 + left[i] * dry;
            right[i] = out[1][i] * wet1 + out[0][i] * wet2 + right[i] * dry;
        }
    }
    else
    {
        const float dry = dryGain.getTargetValue();
        const float wet1 = wetGain1.getTargetValue();
        const float wet2 = wetGain2.getTargetValue();
        for (int i = 0; i < n; ++i)
        {
            left[i] = out[0][i] * wet1 + out[1][i] * wet2 + left[i] * dry;
            right[i] = out[1][i] * wet1 + out[0][i] * wet2 + right[i] * dry;
        }
    }
}

OVRA_TARGET_CLONES void Reverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const bool inputSilent = allZero (left, numSamples) && allZero (right, numSamples);
    const auto finite = [] (const juce::SmoothedValue<float>& v)
    {
        return std::isfinite (v.getCurrentValue()) && std::isfinite (v.getTargetValue());
    };

    // Zeros in every delay line and a silent input: each comb and all-pass puts out +0 and keeps
    // its zeros, so with finite gains every output sample is +0. Only the ramps and the read
    // positions move on.
    if (silent && inputSilent && finite (dryGain) && finite (wetGain1) && finite (wetGain2))
    {
        for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
            for (int i = 0; i < numSamples && ramp->isSmoothing(); ++i)
                ramp->getNextValue();

        for (auto& channel : comb)
            for (auto& line : channel)
                line.skip (numSamples);

        for (auto& channel : allPass)
            for (auto& line : channel)
                line.skip (numSamples);

        std::fill_n (left, numSamples, 0.0f);
        std::fill_n (right, numSamples, 0.0f);
        return;
    }

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        const bool ramping = damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing()
                          || wetGain1.isSmoothing() || wetGain2.isSmoothing();
        if (ramping)
            processChunk<true> (left + start, right + start, n);
        else
            processChunk<false> (left + start, right + start, n);
    }

    // Once sound has passed, the lines seldom hold only zeros again (the rounding through +-0.1
    // can keep a tiny value circulating); the look stops at the first value that is not +0.
    silent = inputSilent && stateIsSilent();
}

} // namespace Ovra
