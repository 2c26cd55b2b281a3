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

/** The loudness every factory patch is trimmed to on its own phrase, in LUFS: the EBU R128
    programme level, which leaves room below full scale for the peaks of struck sounds. */
constexpr double targetLoudness = -23.0;

/** No phrase may peak above this true peak at its trim, in dBTP. */
constexpr double truePeakCeilingDb = -1.0;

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

/** Where and how a sound is played: each sound is levelled on the phrase of its register and
    measured over the register's range. */
enum class Register
{
    bass,      // single notes C1..C3; range C1, C2, C3
    melody,    // single notes C4..C5 as a lead plays them; range C3 to C6
    line,      // single notes C3..C5 for a solo instrument; range C3 to C5
    chords,    // triads and four-note chords across C3..C5; range C3 to C6
    hits       // short strikes C2..C4; range C2, C3, C4
};

/** The register of a factory sound by name, as the bank generator lists it; chords for a name
    it does not know. */
Register registerOf (const juce::String& name);

/** True when the bank generator lists the name. */
bool hasRegister (const juce::String& name);

const char* registerName (Register r);

/** The phrase a sound of this register is levelled on. */
const Take& phrase (Register r);

/** Held notes an octave apart over the register's playing range, lowest first. */
const std::vector<int>& rangeNotes (Register r);

/** The note that key-up, decay and attack are measured on. */
int measuringNote (Register r);

/** Renders the take through a fresh OvraProcessor set to the patch: all 92 values through the
    parameters as a host sets them, patchTrim = trim, prepareToPlay (sampleRate, blockSize), then
    blocks of blockSize with note events placed at their sample offsets (velocity 100, channel 1). */
juce::AudioBuffer<float> render (const Ovra::Patch& patch, const Take& take, float trim);

struct Loudness
{
    double lufs;         // EBU R128 integrated loudness; -HUGE_VAL for silence
    double truePeakDb;   // largest true peak over both channels, dBTP
};

Loudness loudness (const juce::AudioBuffer<float>& stereo);

/** EBU R128 integrated loudness in LUFS; -HUGE_VAL for silence. */
double integratedLoudness (const juce::AudioBuffer<float>& stereo);

/** A patch played on its own phrase at its trim. */
Loudness phraseLoudness (const Ovra::Patch& patch, float trim);

struct Measures
{
    Loudness phrase;                 // own phrase at the given trim
    std::vector<double> rangeLufs;   // each note of rangeNotes held 1.5 s
    double rangeSpan;                // largest minus smallest of rangeLufs
    double attackMs;                 // note-on until the 10 ms RMS first reaches 3 dB below its maximum
    double ringMs;                   // held 3 s: maximum until 20 dB below it, or the hold length
    double keyUpFallMs;              // key-up until the output is 20 dB below the same note still held
    double keyUpHfJumpDb;            // energy above 4 kHz just after key-up against just before, or 60 dB below the note if more
    double swingDb;                  // rise and fall of the 50 ms RMS while held, after the attack
    std::vector<double> rangeOffHarmonicDb;   // energy off the oscillators' partials at each note of rangeNotes, LFOs held still
    double offHarmonicDb;            // the largest of rangeOffHarmonicDb
    double lowestPartial;            // lowest spectral peak within 20 dB of the strongest, over the key's frequency
    double inharmonicDb;             // energy off the harmonic series of that lowest partial
};

/** Sounds that are harmonic by design: no ring modulation and no noise in the mixer. Off-harmonic
    energy in these is folding. */
bool harmonicByDesign (const Ovra::Patch& patch);

Measures measure (const Ovra::Patch& patch, float trim, Register r);

struct OffPartial
{
    double hz, levelDb;   // level against the note's whole energy
};

/** The strongest spectral peaks away from the voice's own partials on a held note, LFOs held
    still as for offHarmonicDb: where folding lands. */
std::vector<OffPartial> strongestOffHarmonic (const Ovra::Patch& patch, int note, float trim, int count);

/** 24-bit stereo WAV at sampleRate. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& stereo);

} // namespace OvraAudition
