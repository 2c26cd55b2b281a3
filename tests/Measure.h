// SPDX-License-Identifier: GPL-3.0-or-later
// What a listener would notice, measured on rendered audio.
#pragma once

#include <algorithm>
#include <cmath>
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
} // namespace OvraTest
