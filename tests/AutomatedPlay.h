// SPDX-License-Identifier: GPL-3.0-or-later
// A host playing a processor under automation, counting what its audio thread does. Include it,
// like AudioThreadCounts.h, in one source file of a test program.
#pragma once

#include "AudioThreadCounts.h"
#include "MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <thread>
#include <vector>

namespace OvraTest
{
struct AutomatedRun
{
    AudioThreadCounts cost;   // after the warm-up
    int programChanges = 0;
};

/** An audio thread renders 64-sample blocks about as often as a device asks for them, strikes
    twelve notes every 75 blocks and calls `automate (block)` before each block, as a host hands
    on its automation; meanwhile the message thread runs its loop and changes the program every
    100 ms, as a host does from its main thread. The first 20 blocks are a warm-up and not
    counted. */
template <typename Automate>
AutomatedRun playAutomated (juce::AudioProcessor& processor, int numBlocks, Automate automate)
{
    constexpr int blockSize = 64;
    constexpr int warmUp = 20;

    // Built beforehand: the audio thread only plays them (processBlock empties each one).
    std::vector<juce::MidiBuffer> midi ((size_t) numBlocks);
    for (int b = 0; b < numBlocks; b += 75)
        for (int n = 0; n < 12; ++n)
            midi[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n, (juce::uint8) 100), n);

    std::atomic<bool> finished { false };
    AutomatedRun run;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        auto play = [&] (int b)
        {
            automate (b);
            processor.processBlock (buffer, midi[(size_t) b]);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));   // the device's period
        };

        for (int b = 0; b < warmUp; ++b)
            play (b);

        {
            AudioThreadScope audioThread;
            for (int b = warmUp; b < numBlocks; ++b)
                play (b);

            run.cost = AudioThreadScope::counts();
        }

        finished = true;
    });

    const auto start = juce::Time::getMillisecondCounter();
    pumpUntil ([&]
               {
                   if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) (100 * (run.programChanges + 1)))
                       processor.setCurrentProgram (++run.programChanges % processor.getNumPrograms());

                   return finished.load();
               },
               60000);

    audio.join();
    return run;
}
} // namespace OvraTest
