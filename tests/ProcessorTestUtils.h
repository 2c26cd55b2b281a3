// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginProcessor.h"

#include <vector>

namespace OvraTest
{
/** Sets a parameter by row to a value in panel units, as a host or the editor would. */
inline void setParam (OvraProcessor& p, int row, float value)
{
    auto* param = p.getParameters()[row];
    param->setValueNotifyingHost (p.apvts.getParameterRange (Ovra::paramDefs[row].id).convertTo0to1 (value));
}

/** Renders one block of n samples with the given events; returns left and right. */
inline juce::AudioBuffer<float> renderBlock (OvraProcessor& p, int n, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, n);
    p.processBlock (buffer, midi);
    return buffer;
}

inline std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

inline int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

/** Frequency from rising zero crossings with linear interpolation. */
inline double zeroCrossingHz (const std::vector<float>& x, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * sampleRate / (last - first) : 0.0;
}

inline float peak (const std::vector<float>& x, size_t from = 0)
{
    float m = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}
} // namespace OvraTest
