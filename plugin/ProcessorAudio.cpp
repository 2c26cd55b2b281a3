// Ovra — the processor's audio callbacks: settings, block buffers, MIDI and the chunk loop.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"

#include <cmath>

using namespace Ovra;

namespace
{
// Events are applied at chunk starts: with a chunk size of 32, a note-on at sample 40 takes effect
// at sample 32.
constexpr int chunkSize = 32;

inline float knobHz (float x) noexcept
{
    // Converts a knob value to hertz at one octave per unit, with 5 giving 440 Hz: 6 gives 880 Hz
    // and 0 gives 13.75 Hz.
    return 440.0f * std::exp2 (x - 5.0f);
}

inline float lfoDepth (float amount, int rangeItem) noexcept
{
    // Range item 1 divides the amount by 32, so an amount of 1 becomes a depth of 0.03125.
    return rangeItem == 1 ? amount / 32.0f : amount; // "Lo" is a fine range
}
} // namespace

//==============================================================================
void OvraProcessor::prepareToPlay (double hostRate, int samplesPerBlock)
{
    // One rate for the voices and the output chain, the one asked for here, whatever the
    // wrapper reports.
    engineRate = Ovra::engineSampleRate (hostRate);

    synth.reset();
    // Restarting from a fixed seed makes the noise repeat the same sequence after each prepare.
    noiseRandom.restart (noiseStart);
    // The pink filter's running sums start again from zero.
    std::fill (std::begin (pinkState), std::end (pinkState), 0.0f);
    ringPhase = 0.0f;
    triggerPhase = 0.0f;
    sustainPedal = false;
    // Notes held by the pedal are forgotten along with the pedal, so a later pedal release sends
    // no note-offs for them.
    std::fill (std::begin (sustainedNotes), std::end (sustainedNotes), false);
    // The buffer is at least one chunk long, even for hosts that announce tiny blocks.
    ensureWorkBuffer (juce::jmax (chunkSize, samplesPerBlock));

    const auto k = outputKnobs();
    // The output chain is prepared with the reverb settings the knobs hold now.
    output.prepare (engineRate, reverbParameters (k.reverbSize, k.reverbWidth, k.reverbDamp, k.reverbMix));
}

// When the buffer grows, its contents are neither kept nor cleared; processBlock clears it each
// block before use.
void OvraProcessor::ensureWorkBuffer (int samples)
{
    // Grows only: a host that sends a longer block than announced costs one allocation.
    if (workBuffer.getNumSamples() < samples || workBuffer.getNumChannels() < numWorkChannels)
        workBuffer.setSize (numWorkChannels, samples, false, false, false);
}

//==============================================================================
float OvraProcessor::bendOctaves() const noexcept
{
    // Multiplies the semitone range by the bend position, which lies from -1 to just under 1, and
    // divides by 12: a range of 2 bent fully up gives about 0.1667 octaves.
    return bendSemitones * pitchBend / 12.0f;
}

// Copies every parameter into settings once per block, before MIDI is handled, so notes started in
// a block see that block's values.
void OvraProcessor::updateSettings() noexcept
{
    const auto& id = ids();
    auto raw = [this, &id] (Param p) { return rawValue (id[p]); };
    auto item = [this, &id] (Param p) { return listIndex (id[p], rawValue (id[p])); };
    // A list parameter counts as on when its item index is 1.
    auto flag = [&item] (Param p) { return item (p) == 1; };

    auto& s = settings;
    s.sampleRate = (float) engineRate;
    // The bend range is rounded to whole semitones, and pitch-bend messages reuse it through
    // bendOctaves.
    bendSemitones = std::round (raw (Param::bendRange));
    s.bendOctaves = bendOctaves();
    const float portamento = raw (portamentoTime);
    // One portamento value sets both the glide flag, which is on only when the value is negative,
    // and the glide rate through knobHz.
    s.glideOn = portamento < 0.0f;
    s.gliss = flag (glideGliss);
    s.portamentoHz = knobHz (portamento);
    s.autobendHz = knobHz (raw (autobendTime));
    s.autobendUp = flag (autobendDirection);
    s.osc1BAutobend = raw (osc1BAutobend);
    s.osc2Autobend = raw (osc2Autobend);

    s.lfo1Wave = item (lfo1Wave);
    s.lfo1Hz = knobHz (raw (lfo1Rate));
    s.lfo1KeySync = raw (lfo1KeySync);
    s.lfo1Invert = flag (lfo1Invert);
    s.lfo1EnvOn = flag (lfo1EnvOn);
    s.lfo1EnvSelect = item (lfo1EnvSelect);
    s.lfo1EnvAmount = raw (lfo1EnvAmount);
    s.lfo2Wave = item (lfo2Wave);
    s.lfo2Hz = knobHz (raw (lfo2Rate));
    s.lfo2SyncToLfo1 = raw (lfo2SyncToLfo1);
    s.lfo2ShSource = item (lfo2ShSource);
    s.lfo2EnvOn = flag (lfo2EnvOn);
    s.lfo2EnvSelect = item (lfo2EnvSelect);
    s.lfo2EnvAmount = raw (lfo2EnvAmount);

    s.osc1BLfo1Depth = lfoDepth (raw (osc1BLfo1Mod), item (osc1BLfo1Range));
    s.osc1BLfo2Depth = lfoDepth (raw (osc1BLfo2Mod), item (osc1BLfo2Range));
    s.osc2Lfo1Depth = lfoDepth (raw (osc2Lfo1Mod), item (osc2Lfo1Range));
    s.osc2Lfo2Depth = lfoDepth (raw (osc2Lfo2Mod), item (osc2Lfo2Range));

    // The five footage levels go into osc1AFootage in order from 32 down to 2.
    const Param footages[] = { osc1A32, osc1A16, osc1A8, osc1A4, osc1A2 };
    for (int k = 0; k < 5; ++k)
        s.osc1AFootage[k] = raw (footages[k]);

    s.osc1ATriangle = flag (osc1AWave);
    // Octave knobs are rounded to whole octaves.
    s.osc1BOctave = std::round (raw (osc1BOctave));
    s.osc1BWave = item (osc1BWave);
    s.osc1BPulseWidth = raw (osc1BPulseWidth);
    s.osc1BPwmSource = item (osc1BPwmSource);
    s.osc1BPwmLfo = item (osc1BPwmLfo);
    s.osc2Octave = std::round (raw (osc2Octave));

    float detune = raw (osc2Detune);
    // Detune is narrowed first and snapped second. Raw 0.3 with Note alone gives round(3.6)/12 =
    // 0.333; with Narrow as well, 0.025 snaps to 0.
    if (flag (osc2DetuneRange))
        detune = detune / 12.0f;             // "Narrow": a semitone either way
    if (flag (osc2DetuneFreeNote))
        detune = std::round (detune * 12.0f) / 12.0f;   // "Note": whole semitones
    s.osc2Detune = detune;

    s.osc2Wave = item (osc2Wave);
    s.osc2PulseWidth = raw (osc2PulseWidth);
    s.osc2PwmSource = item (osc2PwmSource);
    s.osc2PwmLfo = item (osc2PwmLfo);
    // The sync amount is scaled by a tenth.
    s.osc2Sync = raw (osc2Sync) * 0.1f;
    s.osc2FmSource = item (osc2FmSource);
    s.osc2FmAmount = raw (osc2FmAmount);
    s.ringModSource = item (ringModSource);

    s.mixOsc1A = raw (mixerOsc1A);
    s.mixOsc1B = raw (mixerOsc1B);
    s.mixOsc2 = raw (mixerOsc2);
    s.mixRing = raw (mixerRingMod);
    s.mixNoise = raw (mixerNoise);
    // The high-pass cutoff uses the same knob-to-hertz curve.
    s.highPassHz = knobHz (raw (highPass));

    s.env1Trigger = item (env1Trigger);
    s.env1Attack = raw (env1Attack);
    s.env1Decay = raw (env1Decay);
    s.env1Sustain = raw (env1Sustain);
    s.env1Release = raw (env1Release);
    s.env2Attack = raw (env2Attack);
    s.env2Decay = raw (env2Decay);
    s.env2Sustain = raw (env2Sustain);
    s.env2Release = raw (env2Release);

    s.filterFreq = raw (filterFreq);
    s.filterRes = raw (filterRes);
    s.filterEnv1Mod = raw (filterEnv1Mod);
    s.filterEnv2Mod = raw (filterEnv2Mod);
    s.filterLfo1Mod = raw (filterLfo1Mod);
    s.filterLfo2Mod = raw (filterLfo2Mod);
    s.filterOscMod = raw (filterOscMod);
    s.filterEnv1Negative = flag (filterEnv1Polarity);
    s.filterEnv2Negative = flag (filterEnv2Polarity);
    s.filterOption = flag (filterOption);
    s.filterOscModSource = item (filterOscModSource);
    s.filterType = item (filterType);
    s.drive = raw (drive);
}

// Reads the knobs fresh on each call, in OutputKnobs' field order: volume, the three fazer values,
// then the four reverb values.
OutputKnobs OvraProcessor::outputKnobs() const noexcept
{
    const auto& id = ids();
    auto raw = [this, &id] (Param p) { return rawValue (id[p]); };
    return { raw (volume),     raw (fazerRate),   raw (fazerTone),  raw (fazerMix),
             raw (reverbSize), raw (reverbWidth), raw (reverbDamp), raw (reverbMix) };
}

//==============================================================================
void OvraProcessor::fillBlockBuffers (int numSamples) noexcept
{
    // Fills four per-sample channels for the block from the noise generator and two running
    // phases: white noise, the mixer's noise (white or pink), a static ring sine and the LFO1
    // trigger square.
    const auto& id = ids();
    // Noise-type item 1 selects pink.
    const bool pink = listIndex (id[noiseType], rawValue (id[noiseType])) == 1;
    const float sr = settings.sampleRate;
    // Phases step in cycles per sample: 440 Hz at a 44100 Hz rate advances about 0.00998 a sample.
    const float ringInc = knobHz (rawValue (id[ringModPitch])) / sr;
    const float trigInc = settings.lfo1Hz / sr;
    // Only the "Static" ring source reads the sine; otherwise its phase runs on unheard.
    const bool ringHeard = settings.ringModSource == 2;

    auto* white = workBuffer.getWritePointer (whiteChannel);
    auto* mixerNoise = workBuffer.getWritePointer (mixerNoiseChannel);
    auto* ring = workBuffer.getWritePointer (ringChannel);
    auto* trigger = workBuffer.getWritePointer (triggerChannel);
    auto& b = pinkState;

    for (int i = 0; i < numSamples; ++i)
    {
        // White noise spans -5 to 5.
        const float w = (2.0f * noiseRandom.nextFloat() - 1.0f) * 5.0f;
        white[i] = w;

        if (pink)
        {
            // Refined pink filter on a second, unscaled draw.
            const float u = 2.0f * noiseRandom.nextFloat() - 1.0f;
            b[0] = 0.99886f * b[0] + u * 0.0555179f;
            b[1] = 0.99332f * b[1] + u * 0.0750759f;
            b[2] = 0.96900f * b[2] + u * 0.1538520f;
            b[3] = 0.86650f * b[3] + u * 0.3104856f;
            b[4] = 0.55000f * b[4] + u * 0.5329522f;
            b[5] = -0.7616f * b[5] - u * 0.0168980f;
            // b[6] still holds the previous sample's term here and is overwritten only on the next
            // line, so this order matters.
            const float p = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + u * 0.5362f;
            b[6] = u * 0.115926f;
            // The pink sum is scaled by 0.11 × 5 × 2 = 1.1. Pink takes a second draw per sample,
            // so switching the noise type also changes the white sequence.
            mixerNoise[i] = p * 0.11f * 5.0f * 2.0f;
        }
        else
        {
            mixerNoise[i] = w;
        }

        if (ringHeard)
            ring[i] = 5.0f * std::sin (2.0f * juce::MathConstants<float>::pi * ringPhase);
        ringPhase += ringInc;
        if (ringPhase >= 1.0f)
            ringPhase -= 1.0f;

        // A square wave at the LFO1 rate: 10 for the first half of each cycle and 0 for the
        // second.
        trigger[i] = triggerPhase < 0.5f ? 10.0f : 0.0f;
        triggerPhase += trigInc;
        if (triggerPhase >= 1.0f)
            triggerPhase -= 1.0f;
    }
}

//==============================================================================
void OvraProcessor::releaseAllNotes() noexcept
{
    // The sustained-note flags are cleared too, so a later pedal release sends no stale note-offs.
    synth.allNotesOff();
    std::fill (std::begin (sustainedNotes), std::end (sustainedNotes), false);
}

// Handles note, sustain-pedal, all-notes-off and pitch-bend events; every other message is
// ignored.
void OvraProcessor::handleMidi (const juce::MidiMessageMetadata& event, bool mono, int polyphony) noexcept
{
    // Decoded from the raw bytes: nothing is copied, however long the event.
    if (event.numBytes < 1)
        return;

    const auto* d = event.data;
    // The channel nibble is masked off, so events on all 16 channels act alike.
    const int status = d[0] & 0xf0;
    // A missing data byte reads as -1, which every branch below rejects.
    const int data1 = event.numBytes > 1 ? d[1] : -1;
    const int data2 = event.numBytes > 2 ? d[2] : -1;

    // Keeps the note number within sustainedNotes' 128 entries and requires both data bytes.
    const bool noteByteValid = data1 >= 0 && data1 < 128 && data2 >= 0;

    // A note-on with velocity 0 falls through to the note-off branch. A re-struck note clears its
    // held flag, so releasing the pedal does not end it.
    if (status == 0x90 && noteByteValid && data2 != 0)
    {
        sustainedNotes[data1] = false;
        synth.noteOn (data1, settings, mono, polyphony);
    }
    else if ((status == 0x80 || status == 0x90) && noteByteValid)
    {
        // With the pedal down, the note-off is deferred by marking the note as held.
        if (sustainPedal)
            sustainedNotes[data1] = true;
        else
            synth.noteOff (data1, settings);
    }
    else if (status == 0xb0 && data2 >= 0)
    {
        if (data1 == 64)
        {
            // A value of 64 or above on controller 64 means pedal down.
            sustainPedal = data2 >= 64;

            if (! sustainPedal)
            {
                // On pedal release, every deferred note gets its note-off now.
                for (int note = 0; note < 128; ++note)
                {
                    if (sustainedNotes[note])
                    {
                        sustainedNotes[note] = false;
                        synth.noteOff (note, settings);
                    }
                }
            }
        }
        else if (data1 == 123 || data1 == 120)
        {
            releaseAllNotes();
        }
    }
    else if (status == 0xe0 && data2 >= 0)
    {
        // The 14-bit bend is centred on 8192: data2 of 64 with data1 of 0 gives 0, both bytes at
        // 127 give 0.99988, and both at zero give -1.
        pitchBend = (float) ((data2 & 0x7f) * 128 + (data1 & 0x7f) - 8192) / 8192.0f;
        // updateSettings has already run this block, so the new bend goes straight into settings.
        settings.bendOctaves = bendOctaves();
    }
}

//==============================================================================
void OvraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    ensureWorkBuffer (n);
    // Output starts from silence, and any incoming audio in the buffer is discarded.
    buffer.clear();
    // Clearing also leaves the ring channel at zero when fillBlockBuffers does not write it.
    workBuffer.clear();

    // exchange clears the request as it reads it, so each request releases notes once.
    if (voiceResetRequest.exchange (false))
        releaseAllNotes();

    // Settings must come first, because fillBlockBuffers reads the sample rate, the LFO1 rate and
    // the ring source from them.
    updateSettings();
    fillBlockBuffers (n);

    // The synth reads these per-sample channels through settings; they point into workBuffer and
    // hold this block's data.
    settings.noise = workBuffer.getReadPointer (whiteChannel);
    settings.mixerNoise = workBuffer.getReadPointer (mixerNoiseChannel);
    settings.ringStatic = workBuffer.getReadPointer (ringChannel);
    settings.lfoTrigger = workBuffer.getReadPointer (triggerChannel);

    const auto& id = ids();
    // Mono and polyphony are fixed for the whole block and passed to every note-on.
    const bool mono = rawValue (id[Param::mono]) >= 0.5f;
    const int polyphony = juce::roundToInt (rawValue (id[Param::polyphony]));

    auto* mix = workBuffer.getWritePointer (mixChannel);
    auto event = midi.cbegin();
    const auto end = midi.cend();

    for (int start = 0; start < n; start += chunkSize)
    {
        // A 100-sample block renders chunks of 32, 32, 32 and 4.
        const int len = juce::jmin (chunkSize, n - start);
        const bool lastChunk = start + len == n;

        // Events take effect at the start of the chunk that holds them; one placed at or past
        // the block's end counts as on its last sample, so that no note-off is lost.
        for (; event != end && (lastChunk || (*event).samplePosition < start + len); ++event)
            handleMidi (*event, mono, polyphony);

        // Each chunk is rendered into the mix channel at its offset, after its events are applied.
        synth.render (mix, start, len, settings);
    }

    // A block without samples (a host flushing its parameter changes) may still carry events:
    // they take effect now, and the next block plays what they started or ended.
    for (; event != end; ++event)
        handleMidi (*event, mono, polyphony);

    // No MIDI is passed on to the host.
    midi.clear();

    // A host that hands us fewer than two channels still gets a consistent engine state.
    const int channels = buffer.getNumChannels();
    // With fewer than two host channels, noise channels the synth has already used stand in for
    // the missing sides, so the output chain still processes a stereo pair.
    float* left = channels > 0 ? buffer.getWritePointer (0) : workBuffer.getWritePointer (whiteChannel);
    float* right = channels > 1 ? buffer.getWritePointer (1) : workBuffer.getWritePointer (mixerNoiseChannel);
    // The trim is loaded atomically once per block.
    output.process (mix, left, right, n, outputKnobs(), patchTrim.load());
}
