// SPDX-License-Identifier: GPL-3.0-or-later
// Compares exp2Run and sinRun with the C library's exp2 and sin on every one of the 2^32 floats
// (about a minute and a half in a Release build). The tests take a sample; this is the full check
// for a new compiler, C library or machine.
#include "VectorMath.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

int main()
{
    static float in[4096], out[4096];
    long failures = 0;

    for (int which = 0; which < 2; ++which)
    {
        for (std::uint64_t bits = 0; bits < (std::uint64_t { 1 } << 32);)
        {
            int n = 0;
            for (; n < 4096 && bits < (std::uint64_t { 1 } << 32); ++n, ++bits)
            {
                const auto b = static_cast<std::uint32_t> (bits);
                std::memcpy (&in[n], &b, sizeof b);
            }

            (which == 0 ? Ovra::exp2Run : Ovra::sinRun) (out, in, n);

            for (int i = 0; i < n; ++i)
            {
                const float expected = which == 0 ? std::exp2 (in[i]) : std::sin (in[i]);
                if (std::memcmp (&expected, &out[i], sizeof expected) != 0 && ! (std::isnan (expected) && std::isnan (out[i])))
                {
                    if (++failures <= 10)
                        std::printf ("%s (%a) gives %a, not %a\n", which == 0 ? "exp2" : "sin", (double) in[i], (double) out[i], (double) expected);
                }
            }
        }
    }

    std::printf ("%ld differences\n", failures);
    return failures == 0 ? 0 : 1;
}
