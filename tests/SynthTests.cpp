// SPDX-License-Identifier: GPL-3.0-or-later
#include "Synth.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ovra;

namespace
{
/** One synth with block buffers; renders a few samples so gates and edges take effect. */
struct SynthFixture : ::testing::Test
{
    // The synth under test; its voices are read directly through v() so each test can check note,
    // gate and envelope state.
    Synth synth;
    Settings s;
    std::vector<float> zeros = std::vector<float> (64, 0.0f);
    std::vector<float> mix = std::vector<float> (64, 0.0f);

    SynthFixture()
    {
        // The four input buffers share one block of 64 zeros, so a single render must stay within
        // 64 samples.
        s.noise = s.mixerNoise = s.ringStatic = s.lfoTrigger = zeros.data();
        // A sustain of 10 keeps held voices at full Env2 level, so a note still sounds long after
        // its attack.
        s.env2Sustain = 10.0f;
        s.env2Release = 5.0f; // 100 ms: released voices stay active for a while
        s.mixOsc1B = 8.0f;
    }

    // Every call writes from offset 0, so the default of 32 samples fits the 64-sample buffers.
    void render (int samples = 32) { synth.render (mix.data(), 0, samples, s); }

    void poly (int note, int polyphony) { synth.noteOn (note, s, false, polyphony); }
    // Mono passes true for legato handling; the polyphony of 12 is simply the full count of
    // voices.
    void mono (int note) { synth.noteOn (note, s, true, 12); }
    void off (int note) { synth.noteOff (note, s); }

    const Voice& v (int i) const { return synth.voices[i]; }
};
} // namespace

TEST_F (SynthFixture, MonoPlaysLegatoAndReturnsToHeldNotes)
{
    mono (60);
    render();
    // The stamp that voice 0 got for note 60.
    const auto age = v (0).age;

    mono (64);
    EXPECT_EQ (v (0).note, 64);
    EXPECT_TRUE (v (0).env2PrevGate) << "legato keeps the envelope running";
    render();
    EXPECT_EQ (synth.heldNotes, (std::vector<int> { 60, 64 }));

    off (64);
    EXPECT_EQ (v (0).note, 60);
    EXPECT_TRUE (v (0).gate);
    EXPECT_TRUE (v (0).env2PrevGate);
    // Note 64 restamped the voice once, to age + 1; falling back to the held 60 keeps that stamp.
    EXPECT_EQ (v (0).age, age + 1) << "returning does not restamp";

    off (60);
    EXPECT_FALSE (v (0).gate);
    EXPECT_TRUE (synth.heldNotes.empty());
}

TEST_F (SynthFixture, MonoListCases)
{
    // Same note twice: one entry, legato.
    mono (60);
    render();
    mono (60);
    EXPECT_EQ (synth.heldNotes, std::vector<int> { 60 });
    EXPECT_TRUE (v (0).env2PrevGate);

    // Releasing a note in the middle keeps the newest playing.
    mono (62);
    mono (64);
    off (62);
    EXPECT_EQ (synth.heldNotes, (std::vector<int> { 60, 64 }));
    EXPECT_EQ (v (0).note, 64);

    // Release everything, then a new note is a fresh press on the releasing voice.
    synth.allNotesOff();
    // The render moves Env2 into its release, so voice 0 is still active but its gate is down.
    render();
    ASSERT_TRUE (v (0).active);
    mono (67);
    EXPECT_TRUE (v (0).gate);
    EXPECT_FALSE (v (0).env2PrevGate);
    // One sample lets the rising gate reach Env2 and start its attack.
    render (1);
    EXPECT_EQ (v (0).env2.stage, EnvStage::Attack);
}

TEST_F (SynthFixture, PolyWithOneVoiceRetriggersVoiceZero)
{
    poly (60, 1);
    render();
    poly (64, 1);
    EXPECT_EQ (v (0).note, 64);
    EXPECT_FALSE (v (0).env2PrevGate) << "a held voice that is struck again restarts";
    for (int i = 1; i < numVoices; ++i)
        EXPECT_FALSE (v (i).active);
    EXPECT_TRUE (synth.heldNotes.empty());
}

TEST_F (SynthFixture, PolyStealsReleasedBeforeHeldThenOldest)
{
    // With polyphony 3, voices 0, 1 and 2 take notes 60, 62 and 64 in order, so voice 0 is the
    // oldest.
    poly (60, 3);
    poly (62, 3);
    poly (64, 3);
    render();

    poly (65, 3);
    EXPECT_EQ (v (0).note, 65) << "all held: the oldest goes";

    off (64); // voice 2 releases; voice 1 (62) is now the oldest held voice
    render();
    ASSERT_TRUE (v (2).active);
    poly (67, 3);
    EXPECT_EQ (v (2).note, 67) << "a releasing voice goes before an older held one";
    EXPECT_EQ (v (1).note, 62);
}

TEST_F (SynthFixture, PolyReusesTheVoiceOnTheSameNote)
{
    poly (60, 4);
    poly (62, 4);
    render();
    off (60);
    render();
    ASSERT_TRUE (v (0).active);
    ASSERT_FALSE (v (0).gate);

    poly (60, 4);
    EXPECT_EQ (v (0).note, 60);
    EXPECT_TRUE (v (0).gate);
    // Only voices 0 and 1 were ever used, so voice 2 was free all along.
    EXPECT_FALSE (v (2).active) << "the free voice stays free";
}

TEST_F (SynthFixture, LoweringPolyphonyLeavesHigherVoicesToTheirNoteOffs)
{
    // Notes 60 to 71 fill voices 0 to 11 in order.
    for (int note = 60; note < 72; ++note)
        poly (note, 12);
    render();

    // Stealing now looks only at voices 0 to 3; voice 0, the oldest of them, takes note 80.
    poly (80, 4);
    EXPECT_EQ (v (0).note, 80);
    for (int i = 4; i < numVoices; ++i)
        EXPECT_TRUE (v (i).gate);

    off (71);
    EXPECT_FALSE (v (11).gate);
    EXPECT_TRUE (v (11).active);
}

TEST_F (SynthFixture, GlideStartsFromTheLastPitchEvenOnAFreeVoice)
{
    s.glideOn = true;
    s.portamentoHz = 1.0f;

    poly (69, 1);
    // Note 69 gives 5 octaves and note 81 gives 6, one octave higher.
    EXPECT_FLOAT_EQ (v (0).pitch, 5.0f) << "a voice fresh from reset jumps";
    render();
    off (69);
    // Runs until the release ends; the freed voice keeps the pitch it reached.
    while (v (0).active)
        render();

    poly (81, 1);
    // At 1 Hz the glide has barely moved by the time noteOn returns.
    EXPECT_NEAR (v (0).pitch, 5.0f, 0.01f) << "glides from where it was";
    EXPECT_FLOAT_EQ (v (0).target, 6.0f);

    synth.reset();
    EXPECT_EQ (synth.ageCounter, 0u);
    EXPECT_FALSE (v (0).active);
    // A pitch of -100 marks a voice that has never played, so its next note jumps rather than
    // glides.
    EXPECT_EQ (v (0).pitch, -100.0f);
    EXPECT_TRUE (v (0).needsInit);
}

TEST_F (SynthFixture, NoteOffReachesEveryVoiceOnTheNote)
{
    poly (60, 2);
    // Calling the voice directly skips the synth's voice allocation.
    synth.voices[5].noteOn (60, s, false); // a voice above the polyphony on the same note
    off (60);
    EXPECT_FALSE (v (0).gate);
    EXPECT_FALSE (v (5).gate);

    off (99); // nobody plays it: nothing changes
    // Voice 0 is still in its release, so its state shows that the unmatched note-off changed
    // nothing.
    EXPECT_TRUE (v (0).active);
}
