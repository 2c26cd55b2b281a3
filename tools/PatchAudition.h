// Ovra — plays patches through the instrument and measures what comes out.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Banks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace OvraAudition
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The loudness every factory patch is trimmed to, in LUFS: the EBU R128 programme level, which
    leaves room below full scale for the peaks of struck and plucked sounds. */
constexpr double targetLoudness = -23.0;

struct NoteEvent
{
    double seconds;
    int note;
    bool on;
};

/** Note events and the length of the render in seconds. */
struct Take
{
    std::vector<NoteEvent> events;
    double seconds;
};

/** The fixed phrase every patch is trimmed on: chords around middle C, the first exactly
    middleCChord(), the last broken into single notes. */
const Take& phrase();

/** C4 E4 G4 held 1.5 s after a short silence, then 1 s of release. */
const Take& middleCChord();

/** Renders the take through a fresh OvraProcessor set to the patch: all 92 values through the
    parameters as a host sets them, patchTrim = trim, prepareToPlay (sampleRate, blockSize), then
    blocks of blockSize with note events placed at their sample offsets (velocity 100, channel 1). */
juce::AudioBuffer<float> render (const Ovra::Patch& patch, const Take& take, float trim);

/** EBU R128 integrated loudness in LUFS; -HUGE_VAL for silence. */
double integratedLoudness (const juce::AudioBuffer<float>& stereo);

/** Largest |sample| over both channels. */
float peak (const juce::AudioBuffer<float>& stereo);

struct Measures
{
    double loudness;          // LUFS of the phrase at the given trim
    double chordLoudness;     // LUFS of middleCChord at the given trim
    float peakDb;             // dBFS peak of the phrase
    double centroidLowHz;     // spectral centroid of note 36 held 1 s (mono sum, first 1 s after note-on)
    double centroidHighHz;    // same for note 72
    double attackMs;          // note 60: note-on until the 10 ms RMS envelope first reaches 90 % of its maximum during the hold
    double decayMs;           // note 60 held 2 s: envelope maximum until 20 dB below it while held, or the hold length
    double releaseMs;         // note 60 released after 1 s: note-off until 60 dB below the level at note-off, capped at the render end
};

Measures measure (const Ovra::Patch& patch, float trim);

/** 24-bit stereo WAV at sampleRate. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& stereo);

} // namespace OvraAudition
