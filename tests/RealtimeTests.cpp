// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread must not allocate, lock or write in steady state, also while the editor is
// open and a host automates it, and no input may push the output out of [-1, 1] or make it
// non-finite.
#include "EditorTestUtils.h"
#include "ProcessorTestUtils.h"

#include "AutomatedPlay.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

using namespace OvraTest;
using Ovra::Param;

TEST (Realtime, SteadyStateProcessingDoesNotAllocate)
{
    OvraProcessor p;
    p.prepareToPlay (48000.0, 256);

    constexpr int numBlocks = 400;
    // All MIDI is built before the counting scope opens, because filling MidiBuffers allocates.
    std::vector<juce::MidiBuffer> blocks (numBlocks);
    // A fixed seed makes every run feed the same events.
    std::mt19937 rng (7);
    const std::vector<juce::uint8> sysex (300, 0x11);

    for (int b = 0; b < numBlocks; ++b)
    {
        auto& m = blocks[(size_t) b];
        for (int e = 0; e < 6; ++e)
        {
            const int pos = (int) (rng() % 256);
            const int note = 36 + (int) (rng() % 60);
            // Of eight outcomes, two are note-ons, two note-offs, one a sustain-pedal change, one
            // a pitch-wheel move and one a 300-byte sysex; the last adds all-notes-off only in
            // every fiftieth block and nothing otherwise.
            switch (rng() % 8)
            {
                case 0: case 1: m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), pos); break;
                case 2: case 3: m.addEvent (juce::MidiMessage::noteOff (1, note), pos); break;
                case 4: m.addEvent (juce::MidiMessage::controllerEvent (1, 64, (int) (rng() % 128)), pos); break;
                case 5: m.addEvent (juce::MidiMessage::pitchWheel (1, (int) (rng() % 16384)), pos); break;
                case 6: m.addEvent (juce::MidiMessage::createSysExMessage (sysex.data(), (int) sysex.size()), pos); break;
                default: if (b % 50 == 49) m.addEvent (juce::MidiMessage::allNotesOff (1), pos); break;
            }
        }
    }

    // Noise, pitch bend range and polyphony are moved off their defaults so that those paths run
    // while allocations are counted.
    setParam (p, Param::mixerNoise, 3.0f);
    setParam (p, Param::noiseType, 10.0f);
    setParam (p, Param::bendRange, 12.0f);
    setParam (p, Param::polyphony, 12.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    auto runBlocks = [&] (int from, int to)
    {
        for (int b = from; b < to; ++b)
        {
            // Mono and poly both, switching between blocks as a host's automation would.
            if (b % 100 == 0)
                p.rawParams[(size_t) Ovra::ids()[Param::mono]]->store (b % 200 == 0 ? 1.0f : 0.0f);
            p.processBlock (buffer, blocks[(size_t) b]);
        }
    };

    // The first 20 blocks run before counting starts, so any allocation made on first use is not
    // counted.
    runBlocks (0, 20); // warm-up

    // Allocations, writes and locks are counted from here until counts() is read, over blocks 20
    // to 399.
    AudioThreadScope audioThread;
    runBlocks (20, numBlocks);

    const auto counts = AudioThreadScope::counts();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.writes, 0);
    EXPECT_EQ (counts.locks, 0);
}

namespace
{
/** Automation as JUCE's VST3 wrapper hands a host's on: set the value, then tell the listeners,
    on the audio thread. */
AudioThreadCounts playWithAutomation (OvraProcessor& p, int numBlocks)
{
    // Block b automates automated[b % 4], so the four parameters take turns one block at a time.
    const Param automated[] = { Param::filterFreq, Param::osc2Detune, Param::volume, Param::fazerRate };

    const auto run = playAutomated (p, numBlocks, [&p, &automated] (int b)
    {
        auto* param = p.getParameters()[Ovra::ids()[automated[b % 4]]];
        // Values step through 0/96 to 96/96 and wrap every 97 blocks; because 97 is prime to 4,
        // each parameter meets many different values.
        const float value = (float) (b % 97) / 96.0f;
        // A value that has not changed is not sent, so each notice stands for a real change.
        if (param->getValue() != value)
        {
            param->setValue (value);
            param->sendValueChangedMessageToListeners (value);
        }
    });

    EXPECT_GE (run.programChanges, 5);
    return run.cost;
}
} // namespace

TEST (Realtime, AutomationWithTheEditorOpenCostsTheAudioThreadNothing)
{
    constexpr int numBlocks = 1200;
    // The lock limit below is half of this count, 590 for 1200 blocks.
    constexpr int counted = numBlocks - 20;

    OvraProcessor p;
    p.prepareToPlay (48000.0, 64);
    // The run with no editor gives the baseline lock count that the run with the editor open is
    // held to.
    const auto closed = playWithAutomation (p, numBlocks);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    const auto open = playWithAutomation (p, numBlocks);

    std::cout << "audio thread per " << counted << " blocks, editor open: " << open.allocations << " allocations, "
              << open.writes << " writes, " << open.locks << " locks; editor closed: " << closed.locks << " locks" << std::endl;

    EXPECT_EQ (open.allocations, 0);
    EXPECT_EQ (open.writes, 0);
    EXPECT_EQ (closed.allocations, 0);
    EXPECT_EQ (closed.writes, 0);

    // JUCE locks a parameter's listener lists to tell of a change, twice per block here (one
    // less when a program change has already set the value); the editor adds no lock of its own,
    // where a message posted per change added three.
    EXPECT_LE (open.locks, closed.locks + counted / 2);

    // And the editor still follows the automation, within its poll.
    auto& panel = dynamic_cast<OvraEditor&> (*editor).getPanel();
    // The test waits, through the message loop, until the volume control's tooltip ends with the
    // parameter's current text, which shows that the editor picked up the automated value.
    auto& control = *panel.getControls()[rowOfControl (Ovra::ids()[Param::volume])];
    auto* volumeParam = p.getParameters()[Ovra::ids()[Param::volume]];
    EXPECT_TRUE (pumpUntil ([&] { return control.getTooltip().endsWith (volumeParam->getCurrentValueAsText()); }));
}

TEST (Realtime, ExtremesStayFiniteAndBounded)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    enum Fill { atMin, atMax, atRandom };
    // Block sizes include zero, one and sizes on either side of 32.
    const int blockSizes[] = { 0, 1, 31, 32, 33, 256, 4096 };
    const double rates[] = { 22050.0, 44100.0, 96000.0, 192000.0 };

    for (auto fill : { atMin, atMax, atRandom })
    {
        for (double rate : rates)
        {
            OvraProcessor p;
            for (int row = 0; row < Ovra::numParams; ++row)
            {
                const float normalised = fill == atMin ? 0.0f : fill == atMax ? 1.0f : unit (rng);
                // The parameters are set before prepareToPlay, so preparation also meets the
                // extreme values.
                p.getParameters()[row]->setValueNotifyingHost (normalised);
            }

            p.prepareToPlay (rate, 512);

            for (int blockSize : blockSizes)
            {
                for (int repeat = 0; repeat < 3; ++repeat)
                {
                    juce::MidiBuffer midi;
                    for (int e = 0; e < 8; ++e)
                    {
                        // With a block size of 0 every event goes at position 0, which avoids a
                        // modulo by zero.
                        const int pos = blockSize > 0 ? (int) (rng() % (unsigned) blockSize) : 0;
                        const int note = (int) (rng() % 128);
                        switch (rng() % 6)
                        {
                            case 0: case 1: midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), pos); break;
                            case 2: midi.addEvent (juce::MidiMessage::noteOff (1, note), pos); break;
                            case 3: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, (int) (rng() % 128)), pos); break;
                            case 4: midi.addEvent (juce::MidiMessage::pitchWheel (1, (int) (rng() % 16384)), pos); break;
                            default: midi.addEvent (juce::MidiMessage::allNotesOff (1), pos); break;
                        }
                    }

                    // A new, zeroed buffer each time, so every sample checked was written by this
                    // block alone.
                    juce::AudioBuffer<float> buffer (2, blockSize);
                    p.processBlock (buffer, midi);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float x = buffer.getSample (ch, i);
                            // ASSERT stops at the first bad sample and reports the fill, rate,
                            // block size and sample index.
                            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f)
                                << "fill " << fill << " rate " << rate << " block " << blockSize << " sample " << i;
                        }
                }
            }
        }
    }
}
