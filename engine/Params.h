// Ovra — parameter table and its value/text rules.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Ovra
{

/** How a parameter's value is shown, typed and read. */
enum ParamKind : std::int32_t
{
    Continuous = 0,
    List       = 1,
    Semitones  = 2,
    Voices     = 3,
    PolyMono   = 4
};

/** One row of the parameter table. Values are in panel units. */
struct ParamDef
{
    const char* id;          // stable host id, decimal digits
    const char* name;        // display name, unique
    float from;              // value at the low end of the panel control
    float to;                // value at the high end (a reversed row has from > to)
    float defaultValue;
    ParamKind kind;
    const char* items;       // comma-separated item texts, or nullptr
};

constexpr int numParams = 92;

extern const ParamDef paramDefs[numParams];

/** Row names in table order: entry k of ParamIds is the row of the k-th display name. */
enum Param : int
{
    portamentoTime, glideGliss, mono, bendRange, polyphony,
    lfo1KeySync, lfo1Wave, lfo1Rate, lfo1EnvAmount, lfo1EnvOn, lfo1Invert, lfo1EnvSelect,
    lfo2SyncToLfo1, lfo2Wave, lfo2Rate, lfo2EnvAmount, lfo2EnvOn, lfo2ShSource, lfo2EnvSelect,
    autobendTime, autobendDirection,
    osc2Detune, osc2DetuneFreeNote, osc2DetuneRange,
    osc1A32, osc1A16, osc1A8, osc1A4, osc1A2, osc1AWave,
    osc1BLfo1Mod, osc1BLfo1Range, osc1BAutobend, osc1BLfo2Mod, osc1BLfo2Range, osc1BOctave,
    osc1BWave, osc1BPulseWidth, osc1BPwmSource, osc1BPwmLfo,
    osc2Lfo1Mod, osc2Lfo1Range, osc2Autobend, osc2Lfo2Mod, osc2Lfo2Range, osc2Octave,
    osc2Wave, osc2PulseWidth, osc2PwmSource, osc2PwmLfo,
    osc2Sync, osc2FmSource, osc2FmAmount,
    ringModPitch, ringModSource, noiseType,
    mixerOsc1A, mixerOsc1B, mixerOsc2, mixerRingMod, mixerNoise,
    highPass,
    env1Trigger, env1Attack, env1Decay, env1Sustain, env1Release,
    env2Attack, env2Decay, env2Sustain, env2Release,
    filterFreq, filterRes, filterEnv1Mod, filterEnv1Polarity, filterEnv2Mod, filterEnv2Polarity,
    filterLfo1Mod, filterLfo2Mod, filterOscMod, filterOscModSource, filterType, filterOption,
    drive, volume, fazerRate, fazerTone, fazerMix,
    reverbSize, reverbWidth, reverbDamp, reverbMix
};

/** Row index of every display name, found once by name. */
struct ParamIds
{
    std::int32_t rows[numParams];

    std::int32_t operator[] (Param p) const noexcept { return rows[p]; }
};

/** The one name-to-row table; built on first call, then only read. */
const ParamIds& ids();

/** The row's items split at commas; empty for rows without items. */
juce::StringArray listItems (int row);

/** Number of items of a row, without splitting (safe on the audio thread). */
int itemCount (int row) noexcept;

/** The item a list value selects: nearest item, halves to even, clamped. Never allocates. */
int listIndex (int row, float value) noexcept;

/** First row whose id equals the text exactly, or -1. */
int indexOfId (const juce::String& id);

juce::String valueToText (int row, float value, int maximumLength);
float textToValue (int row, const juce::String& text);

/** The number at the start of outside text, read by the rules of JUCE's readDoubleValue (white
    space, a sign, digits with at most one point, an exponent; "nan" and "inf" in any case) but
    safe for any length and exponent: a value beyond a double's range gives an infinity, one
    below its smallest gives zero, and text without a number gives 0. */
double readNumber (const juce::String& text);

/** A number read from outside text, or 0 when it is not a finite number. */
double readFiniteNumber (const juce::String& text);

/** The whole number at the start of outside text, read as juce::String::getIntValue reads it
    (white space, a "-", digits), held to the range of an int instead of wrapping round. */
int readLeadingInt (const juce::String& text);

} // namespace Ovra
