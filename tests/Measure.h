// SPDX-License-Identifier: GPL-3.0-or-later
// What a listener would notice, measured on rendered audio.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace OvraTest
{
/** Frequency from rising zero crossings with linear interpolation, over samples from..end. */
inline double zeroCrossingHz (const std::vector<float>& x, double sampleRate, size_t from = 0)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = std::max<size_t> (from, 1); i < x.size(); ++i)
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
/** Rising zero crossings: samples above 0 whose predecessor was not. */
inline int risingZeroCrossings (const std::vector<float>& x)
{
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
            ++count;
    return count;
}

/** Mean of samples from..end. */
inline double mean (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i];
    return sum / static_cast<double> (std::max<size_t> (x.size() - from, 1));
}

/** Root mean square of samples from..to (to held to the end). */
inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = std::numeric_limits<size_t>::max())
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (std::max<size_t> (to - from, 1)));
}
} // namespace OvraTest
