// SPDX-License-Identifier: GPL-3.0-or-later
#include "VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
bool sameResult (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

/** Every step-th float's bit pattern, from offset on, plus the values at the edges of the
    ranges worked out in lanes, in runs of 4093 so that lanes of every kind meet in one group. */
void expectRunMatches (void (*run) (float*, const float*, int), float (*reference) (float), std::uint64_t step,
                       std::uint64_t offset, std::vector<float> edges)
{
    std::vector<float> in = std::move (edges);
    for (std::uint64_t bits = offset; bits < (std::uint64_t { 1 } << 32); bits += step)
    {
        const auto b = static_cast<std::uint32_t> (bits);
        float x;
        std::memcpy (&x, &b, sizeof x);
        in.push_back (x);
    }

    std::vector<float> out (in.size());
    for (size_t from = 0; from < in.size(); from += 4093)
        run (out.data() + from, in.data() + from, (int) std::min<size_t> (4093, in.size() - from));

    int failures = 0;
    for (size_t i = 0; i < in.size() && failures < 5; ++i)
        if (! sameResult (out[i], reference (in[i])))
        {
            ADD_FAILURE() << std::hexfloat << "x " << in[i] << " gives " << out[i] << ", not " << reference (in[i]);
            ++failures;
        }
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

// tools/vector-math checks every float; these take a sample of them, from all over the range.
TEST (VectorMath, Exp2RunIsTheLibrarysExp2OnEveryInput)
{
    expectRunMatches (Ovra::exp2Run, [] (float x) { return std::exp2 (x); }, 251, 7,
                      { -150.0f, std::nextafter (-150.0f, 0.0f), -149.0f, -128.0f, -126.5f, -0.0f, 0.0f, 0x1p-149f,
                        1.0f / 64.0f, -1.0f / 64.0f, 1.0f / 32.0f, 0.5f, 1.0f, 5.0f, -5.0f,
                        std::nextafter (128.0f, 0.0f), 128.0f, 200.0f, inf, -inf, notANumber });
}

TEST (VectorMath, SinRunIsTheLibrarysSinOnEveryInput)
{
    std::vector<float> edges { -0.0f, 0.0f, 0x1p-149f, std::nextafter (0x1p-12f, 0.0f), 0x1p-12f, 0.7f,
                               std::nextafter (0.75f, 0.0f), 0.75f, 0.7853982f, 1.5707964f, 3.1415927f,
                               4.712389f, 6.2831855f, std::nextafter (7.0f, 0.0f), 7.0f, -0.5f, 120.0f, 1e30f,
                               inf, -inf, notANumber };
    // Every angle an LFO can take: 2 pi times a phase in 0 .. 1.
    for (float phase = 0.0f; phase < 1.0f; phase += 1.0f / 4099.0f)
        edges.push_back (6.28318530717958647f * phase);

    expectRunMatches (Ovra::sinRun, [] (float x) { return std::sin (x); }, 251, 3, std::move (edges));
}
