// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread must not allocate in steady state, and no input may push the output out of
// [-1, 1] or make it non-finite.
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

using namespace OvraTest;
using Ovra::Param;

namespace
{
std::atomic<bool> countAllocations { false };
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (countAllocations.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Counting replacements of the global allocation functions, for this test program only.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (Realtime, SteadyStateProcessingDoesNotAllocate)
{
    OvraProcessor p;
    p.prepareToPlay (48000.0, 256);

    constexpr int numBlocks = 400;
    std::vector<juce::MidiBuffer> blocks (numBlocks);
    std::mt19937 rng (7);
    const std::vector<juce::uint8> sysex (300, 0x11);

    for (int b = 0; b < numBlocks; ++b)
    {
        auto& m = blocks[(size_t) b];
        for (int e = 0; e < 6; ++e)
        {
            const int pos = (int) (rng() % 256);
            const int note = 36 + (int) (rng() % 60);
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

    runBlocks (0, 20); // warm-up

    allocations = 0;
    countAllocations = true;
    runBlocks (20, numBlocks);
    countAllocations = false;

    EXPECT_EQ (allocations.load(), 0);
}

TEST (Realtime, ExtremesStayFiniteAndBounded)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    enum Fill { atMin, atMax, atRandom };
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

                    juce::AudioBuffer<float> buffer (2, blockSize);
                    p.processBlock (buffer, midi);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float x = buffer.getSample (ch, i);
                            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f)
                                << "fill " << fill << " rate " << rate << " block " << blockSize << " sample " << i;
                        }
                }
            }
        }
    }
}
