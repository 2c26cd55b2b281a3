// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace OvraTest;
using Ovra::Param;

namespace
{
// Checks the processor's block loop: where MIDI events in a block take effect, how events at or
// past the block's end and blocks with no samples are handled, the sustain pedal and
// all-notes-off, pitch bend, the work buffers, noise that repeats after a prepare, the voice-reset
// request, mono mode, and the settings derived from parameters. The fixture prepares one processor
// at 44.1 kHz with up to 512 samples per block and builds MIDI buffers from lists of messages and
// positions. The tests read voices and processor members directly. A test that needs a clean start
// prepares again or builds a fresh processor.
struct BlockLoop : ::testing::Test
{
    OvraProcessor p;

    BlockLoop() { p.prepareToPlay (44100.0, 512); }

    using Events = std::vector<std::pair<juce::MidiMessage, int>>;

    static juce::MidiBuffer events (const Events& list)
    {
        juce::MidiBuffer m;
        for (const auto& [msg, pos] : list)
            m.addEvent (msg, pos);
        return m;
    }

    static juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    static juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
    // Controllers are sent on channel 3 while notes go on channel 1, so the pedal tests expect
    // controllers to act on notes whatever channel those came on.
    static juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (3, number, value); }

    const Ovra::Voice& voice (int i) const { return p.synth.voices[i]; }
};
} // namespace

TEST_F (BlockLoop, EventsTakeEffectAtTheStartOfTheirChunk)
{
    // A note at position 35 sounds from sample 32. The cases imply chunks of 32 samples, and each
    // event takes effect at the start of its chunk.
    auto out = renderBlock (p, 40, events ({ { on (69), 35 } }));
    EXPECT_EQ (firstNonZero (channel (out, 0)), 32);

    // Preparing again silences the first note, so the second render starts from quiet.
    p.prepareToPlay (44100.0, 512);
    out = renderBlock (p, 40, events ({ { on (69), 0 } }));
    EXPECT_EQ (firstNonZero (channel (out, 0)), 0);
}

TEST_F (BlockLoop, NoteOnAndOffInOneChunkIsSilent)
{
    // The note-on at 3 and the note-off at 20 fall in the same chunk, 0 to 31. The note never
    // renders and voice 0 ends inactive.
    auto out = renderBlock (p, 64, events ({ { on (60), 3 }, { off (60), 20 } }));
    EXPECT_EQ (firstNonZero (channel (out, 0)), -1);
    EXPECT_FALSE (voice (0).active);
}

TEST_F (BlockLoop, EventsAtOrPastTheBlockEndTakeEffectInItsLastChunk)
{
    struct Case { int samples, position, firstSound; };
    // Worked cases: a 40-sample block with the event at 40 sounds from 32, the start of its last
    // chunk. A 64-sample block with any position of 64 or more sounds from 32. In a 32-sample or
    // 1-sample block, the last chunk starts at 0.
    for (const auto& c : { Case { 40, 40, 32 }, Case { 64, 64, 32 }, Case { 64, 1 << 30, 32 }, Case { 32, 32, 0 }, Case { 1, 5, 0 } })
    {
        p.prepareToPlay (44100.0, 512);
        juce::MidiBuffer midi = events ({ { on (69), c.position } });
        juce::AudioBuffer<float> buffer (2, c.samples);
        p.processBlock (buffer, midi);
        // processBlock leaves the MIDI buffer empty whatever its positions were.
        EXPECT_TRUE (midi.isEmpty());
        EXPECT_EQ (firstNonZero (channel (buffer, 0)), c.firstSound) << c.samples << " samples, event at " << c.position;
    }
}

TEST_F (BlockLoop, ABlockWithoutSamplesAppliesItsEventsForTheNextBlock)
{
    // What a note-on at the start of a block plays...
    const auto direct = channel (renderBlock (p, 64, events ({ { on (69), 0 } })), 0);

    // ...it plays the same when it came in a block without samples (and, from a host without
    // buses, without channels) just before, a block that renders nothing itself.
    for (int channels : { 2, 0 })
    {
        p.prepareToPlay (44100.0, 512);
        juce::MidiBuffer midi = events ({ { on (69), 0 } });
        // A zero-sample buffer, with two channels or with none. Its note-on must set the gate, and
        // the next block must match `direct` sample for sample.
        juce::AudioBuffer<float> empty (channels, 0);
        p.processBlock (empty, midi);
        EXPECT_TRUE (midi.isEmpty());
        EXPECT_TRUE (voice (0).gate) << channels;
        EXPECT_EQ (channel (renderBlock (p, 64), 0), direct) << channels;
    }
}

TEST_F (BlockLoop, ANoteOffAtTheBlockEdgeEndsItsNote)
{
    // Left sounding, the first patch's note still peaks at 0.05 five seconds on.
    struct Case
    {
        const char* what;
        int samples;
        // `before` goes into the first block along with the note-on; `edge` is the block under
        // test.
        Events before, edge;
    };

    // Each case ends note 60 at a different edge. In the pedal cases, the pedal and the note-off
    // come in the first block, so only the pedal release at the edge can end the note.
    const Case cases[] = {
        { "note-off at the block's end", 64, {}, { { off (60), 64 } } },
        { "note-off far past the end", 64, {}, { { off (60), 1 << 30 } } },
        { "note-off in a block without samples", 0, {}, { { off (60), 0 } } },
        { "note-off past the end of a block without samples", 0, {}, { { off (60), 17 } } },
        { "velocity-0 note-on at the block's end", 256, {}, { { on (60, 0), 256 } } },
        { "pedal up in a block without samples", 0, { { cc (64, 127), 0 }, { off (60), 1 } }, { { cc (64, 0), 0 } } },
        { "pedal up past the block's end", 32, { { cc (64, 127), 0 }, { off (60), 1 } }, { { cc (64, 0), 40 } } },
        { "all notes off in a block without samples", 0, {}, { { cc (123, 0), 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OvraProcessor fresh;
        fresh.prepareToPlay (44100.0, 512);

        juce::MidiBuffer start = events (c.before);
        start.addEvent (on (60), 0);
        // Two 512-sample blocks let the note sound before the edge block.
        renderBlock (fresh, 512, start);
        renderBlock (fresh, 512);

        juce::MidiBuffer edge = events (c.edge);
        juce::AudioBuffer<float> buffer (2, c.samples);
        fresh.processBlock (buffer, edge);

        for (const auto& v : fresh.synth.voices)
            EXPECT_FALSE (v.gate);

        std::vector<float> tail;
        // That is 5 × 44100 / 512 = 430 blocks, about five seconds; only the last block is kept
        // and measured.
        for (int b = 0; b < 5 * 44100 / 512; ++b)
            tail = channel (renderBlock (fresh, 512), 0);
        EXPECT_LT (peak (tail), 1.0e-4f);
    }
}

TEST_F (BlockLoop, VelocityZeroAndInvalidNoteBytes)
{
    renderBlock (p, 32, events ({ { on (60), 0 } }));
    ASSERT_TRUE (voice (0).gate);
    // A raw note-on with velocity 0 counts as a note-off.
    renderBlock (p, 32, events ({ { juce::MidiMessage (0x90, 60, 0), 0 } }));
    EXPECT_FALSE (voice (0).gate);

    // Note bytes of 128 and more are no notes: ignored, never an index.
    juce::MidiBuffer midi;
    const juce::uint8 badOn[] = { 0x91, 200, 100 };
    const juce::uint8 badOff[] = { 0x81, 255, 0 };
    // A two-byte note-on, missing its velocity, must not start a voice either.
    const juce::uint8 truncated[] = { 0x90, 60 };
    midi.addEvent (badOn, 3, 0);
    midi.addEvent (badOff, 3, 1);
    midi.addEvent (truncated, 2, 2);
    p.processBlock (*std::make_unique<juce::AudioBuffer<float>> (2, 32), midi);
    for (const auto& v : p.synth.voices)
        EXPECT_FALSE (v.gate);
}

TEST_F (BlockLoop, PedalDefersNoteOffs)
{
    // A pedal value of 64 counts as down, so the note-off is deferred and noted in sustainedNotes.
    renderBlock (p, 32, events ({ { cc (64, 64), 0 }, { on (60), 1 }, { off (60), 2 } }));
    EXPECT_TRUE (voice (0).gate) << "the pedal holds the note";
    EXPECT_TRUE (p.sustainedNotes[60]);

    // Struck again under the pedal: the deferral is cancelled, then its own off is deferred.
    renderBlock (p, 32, events ({ { on (60), 0 } }));
    EXPECT_FALSE (p.sustainedNotes[60]);
    renderBlock (p, 32, events ({ { off (60), 0 } }));
    EXPECT_TRUE (p.sustainedNotes[60]);
    EXPECT_TRUE (voice (0).gate);

    // 64 counted as down and 63 counts as up, so the threshold lies between them. Lifting the
    // pedal plays every deferred note-off.
    renderBlock (p, 32, events ({ { cc (64, 63), 0 } }));
    EXPECT_FALSE (p.sustainPedal) << "63 is up";
    EXPECT_FALSE (voice (0).gate);
    EXPECT_FALSE (p.sustainedNotes[60]);
}

TEST_F (BlockLoop, AllNotesOffReleasesUnderThePedal)
{
    // Both controllers, 120 and 123, close every gate and clear the deferred notes while the pedal
    // stays down.
    for (int controller : { 120, 123 })
    {
        renderBlock (p, 32, events ({ { cc (64, 127), 0 }, { on (60), 0 }, { on (64), 0 }, { off (60), 1 } }));
        renderBlock (p, 32, events ({ { cc (controller, 0), 0 } }));
        EXPECT_TRUE (p.sustainPedal);
        for (const auto& v : p.synth.voices)
            EXPECT_FALSE (v.gate) << controller;
        EXPECT_FALSE (p.sustainedNotes[60]);

        renderBlock (p, 32, events ({ { on (67), 0 }, { off (67), 1 } }));
        EXPECT_TRUE (p.sustainedNotes[67]) << "the pedal still defers";
        // Lifting the pedal here lets the second pass start with the pedal up.
        renderBlock (p, 32, events ({ { cc (64, 0), 0 } }));
    }
}

TEST_F (BlockLoop, PitchWheelSetsTheBend)
{
    setParam (p, Param::bendRange, 2.0f);

    struct Case { int value; float bend; };
    // Each case expects bend = (value − 8192) / 8192 and bendOctaves = 2 × bend / 12. For example,
    // wheel 0 gives −1 and −1/6 of an octave.
    for (const auto& c : { Case { 8192, 0.0f }, Case { 16383, 8191.0f / 8192.0f }, Case { 0, -1.0f } })
    {
        renderBlock (p, 32, events ({ { juce::MidiMessage::pitchWheel (1, c.value), 0 } }));
        EXPECT_FLOAT_EQ (p.pitchBend, c.bend);
        EXPECT_FLOAT_EQ (p.settings.bendOctaves, 2.0f * c.bend / 12.0f);
    }

    // The wheel position survives a prepare.
    p.prepareToPlay (48000.0, 64);
    // A prepare keeps −1, the value of the last case.
    EXPECT_FLOAT_EQ (p.pitchBend, -1.0f);
}

TEST_F (BlockLoop, BlockBuffers)
{
    renderBlock (p, 256);
    // The test reads channels 1 and 2 as noise, 3 as the ring sine and 4 as the trigger square.
    // White mode, the default, puts the same noise on channels 1 and 2.
    const auto& wb = p.workBuffer;
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (wb.getSample (1, i), wb.getSample (2, i)) << "white mode mixes the same noise";
        EXPECT_LE (std::abs (wb.getSample (1, i)), 5.0f);
    }

    // Ring sine at "Ring Mod Pitch" 5: 440 Hz, amplitude 5, starting at 0 after a prepare.
    setParam (p, Param::ringModSource, 10.0f);
    // A 4410-sample block is 0.1 s, about 44 cycles at 440 Hz, and the zero-crossing estimate must
    // fall within 0.5 Hz.
    p.prepareToPlay (44100.0, 4410);
    renderBlock (p, 4410);
    const std::vector<float> ring (wb.getReadPointer (3), wb.getReadPointer (3) + 4410);
    EXPECT_EQ (ring[0], 0.0f);
    EXPECT_NEAR (zeroCrossingHz (ring, 44100.0), 440.0, 0.5);
    EXPECT_NEAR (peak (ring), 5.0f, 0.01f);
    EXPECT_EQ (wb.getSample (4, 0), 10.0f) << "the trigger square starts high";

    // Pink takes two draws per sample, so the white sequence after it differs.
    p.prepareToPlay (44100.0, 256);
    renderBlock (p, 256);
    // A prepare restarts the noise, so sample 0 of channel 1 matches the white run. With pink
    // noise, channels 1 and 2 differ from sample 1 on.
    const float whiteFirst = wb.getSample (1, 0);
    p.prepareToPlay (44100.0, 256);
    setParam (p, Param::noiseType, 10.0f);
    renderBlock (p, 256);
    EXPECT_EQ (wb.getSample (1, 0), whiteFirst);
    EXPECT_NE (wb.getSample (1, 1), wb.getSample (2, 1));
    for (int i = 0; i < 256; ++i)
        EXPECT_LE (std::abs (wb.getSample (2, i)), 10.0f);
}

TEST_F (BlockLoop, NoiseRepeatsAfterPrepare)
{
    setParam (p, Param::mixerNoise, 10.0f);
    setParam (p, Param::noiseType, 10.0f);

    // Each run prepares, strikes a note and keeps the second block. Equal output shows that a
    // prepare resets the noise and the voice state.
    auto run = [this]
    {
        p.prepareToPlay (48000.0, 256);
        renderBlock (p, 256, events ({ { on (60), 0 } }));
        return channel (renderBlock (p, 256), 0);
    };

    EXPECT_EQ (run(), run());
}

TEST_F (BlockLoop, VoiceResetRequestReleasesAtTheNextBlock)
{
    renderBlock (p, 32, events ({ { cc (64, 127), 0 }, { on (60), 0 }, { off (60), 1 } }));
    // The flag is set from outside. The next block clears it and releases voice 0 even with the
    // pedal down, clearing note 60's deferral too.
    p.voiceResetRequest = true;
    renderBlock (p, 32);
    EXPECT_FALSE (p.voiceResetRequest.load());
    EXPECT_FALSE (voice (0).gate);
    EXPECT_FALSE (p.sustainedNotes[60]);
}

TEST_F (BlockLoop, MonoModeKeepsEveryNoteOnVoiceZero)
{
    setParam (p, Param::mono, 1.0f);
    // In mono, the note at 40 takes over voice 0 and voice 1 never starts; heldNotes keeps both
    // notes in the order they were struck.
    renderBlock (p, 64, events ({ { on (60), 0 }, { on (64), 40 } }));
    EXPECT_EQ (voice (0).note, 64);
    EXPECT_FALSE (voice (1).active);
    EXPECT_EQ (p.synth.heldNotes, (std::vector<int> { 60, 64 }));
}

TEST_F (BlockLoop, SettingsFollowTheParameters)
{
    struct Case
    {
        // Each case lists the parameters to set, a function that reads one Settings field, the
        // value expected, and a label.
        std::vector<std::pair<Param, float>> params;
        std::function<float (const Ovra::Settings&)> field;
        float expected;
        const char* what;
    };

    // Worked values: detune −0.5 in the narrow, note-locked setting rounds away from zero to −1
    // semitone, −1/12 of an octave. LFO depth 8 with the range at 10 gives 8 / 32 = 0.25. Bend
    // range 12 with the wheel fully down gives 12 × −1 / 12 = −1 octave.
    const Case cases[] = {
        { { { Param::portamentoTime, 0.0f } }, [] (auto& s) { return (float) s.glideOn; }, 0.0f, "glide off at exactly 0" },
        { { { Param::portamentoTime, -0.01f } }, [] (auto& s) { return (float) s.glideOn; }, 1.0f, "glide on below 0" },
        { { { Param::osc2Detune, -0.5f }, { Param::osc2DetuneRange, 10.0f }, { Param::osc2DetuneFreeNote, 10.0f } },
          [] (auto& s) { return s.osc2Detune; }, -1.0f / 12.0f, "narrow and note round away from zero" },
        { { { Param::osc2Detune, -0.5f }, { Param::osc2DetuneRange, 0.0f }, { Param::osc2DetuneFreeNote, 0.0f } },
          [] (auto& s) { return s.osc2Detune; }, -0.5f, "wide and free" },
        { { { Param::osc1BOctave, 0.5f } }, [] (auto& s) { return s.osc1BOctave; }, 1.0f, "octave half rounds up" },
        { { { Param::osc1BOctave, -0.5f } }, [] (auto& s) { return s.osc1BOctave; }, -1.0f, "octave half rounds down" },
        { { { Param::osc1BLfo1Mod, 8.0f }, { Param::osc1BLfo1Range, 10.0f } }, [] (auto& s) { return s.osc1BLfo1Depth; }, 0.25f, "Lo divides by 32" },
        { { { Param::osc2Lfo2Mod, 8.0f }, { Param::osc2Lfo2Range, 0.0f } }, [] (auto& s) { return s.osc2Lfo2Depth; }, 8.0f, "Hi passes" },
        { { { Param::osc2Sync, 10.0f } }, [] (auto& s) { return s.osc2Sync; }, 1.0f, "sync 10" },
        { { { Param::osc2Sync, 0.0f } }, [] (auto& s) { return s.osc2Sync; }, 0.0f, "sync 0" },
        { { { Param::lfo1Rate, 2.0f } }, [] (auto& s) { return s.lfo1Hz; }, 55.0f, "rate top" },
        { { { Param::highPass, 7.0f } }, [] (auto& s) { return s.highPassHz; }, 1760.0f, "high pass top" },
        { { { Param::filterType, 9.45f } }, [] (auto& s) { return (float) s.filterType; }, 2.0f, "default filter is the ladder" },
        { { { Param::filterOption, 8.0f } }, [] (auto& s) { return (float) s.filterOption; }, 1.0f, "option on at 8" },
        { { { Param::bendRange, 0.0f } }, [] (auto& s) { return s.bendOctaves; }, 0.0f, "no range, no bend" },
        { { { Param::bendRange, 12.0f } }, [] (auto& s) { return s.bendOctaves; }, -1.0f, "wheel down a full octave" },
    };

    for (const auto& c : cases)
    {
        OvraProcessor fresh;
        fresh.prepareToPlay (44100.0, 64);
        for (const auto& [param, value] : c.params)
            setParam (fresh, param, value);

        juce::MidiBuffer midi;
        // The wheel is sent fully down in every case, so the bendOctaves cases work from a bend of
        // −1.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
        juce::AudioBuffer<float> buffer (2, 32);
        fresh.processBlock (buffer, midi);
        renderBlock (fresh, 32); // the next block recomputes everything from the parameters
        EXPECT_FLOAT_EQ (c.field (fresh.settings), c.expected) << c.what;
    }
}
