// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OvraTest;

namespace
{
juce::MidiBuffer noteOn (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}
} // namespace

TEST (SampleRate, VoicesAndOutputChainRunAtTheRatePrepareWasGiven)
{
    // Called directly, as a test or an offline renderer does: the wrapper's own rate stays unset.
    OvraProcessor p;
    ASSERT_EQ (p.getSampleRate(), 0.0);
    p.prepareToPlay (48000.0, 256);
    renderBlock (p, 256, noteOn (69));

    EXPECT_EQ (p.settings.sampleRate, 48000.0f);
    EXPECT_EQ (p.output.fazer.sampleRate, 48000.0f);

    // The wrapper's rate, when it differs, does not split the engine either.
    p.setRateAndBufferSizeDetails (44100.0, 256);
    p.prepareToPlay (96000.0, 256);
    renderBlock (p, 256, noteOn (69));
    EXPECT_EQ (p.settings.sampleRate, 96000.0f);
    EXPECT_EQ (p.output.fazer.sampleRate, 96000.0f);
}

TEST (SampleRate, UnusableRatesAreHeldToWhatTheEngineCanRun)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct { double asked; float runs; } cases[] = {
        { 1.0, 1000.0f },         // far below anything the reverb's delays and the filters allow
        { 150.0, 1000.0f },
        { 0.0, 44100.0f },        // not a rate: the engine's default
        { -48000.0, 44100.0f },
        { nan, 44100.0f },
        { inf, 44100.0f },
        { 1.0e7, 768000.0f },     // beyond what the reverb's delay sizes can be worked out for
        { 8000.0, 8000.0f },
        { 192000.0, 192000.0f },
    };

    for (const auto& c : cases)
    {
        OvraProcessor p;
        setParam (p, Ovra::ids()[Ovra::Param::reverbMix], 0.0f);
        setParam (p, Ovra::ids()[Ovra::Param::fazerMix], 2.0f);
        p.prepareToPlay (c.asked, 128);

        for (int block = 0; block < 8; ++block)
        {
            const auto out = renderBlock (p, 128, block == 0 ? noteOn (60) : juce::MidiBuffer {});
            for (int ch = 0; ch < 2; ++ch)
                for (float x : channel (out, ch))
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << c.asked;
        }

        EXPECT_EQ (p.settings.sampleRate, c.runs) << c.asked;
        EXPECT_EQ (p.output.fazer.sampleRate, c.runs) << c.asked;
    }
}
