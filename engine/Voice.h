// Ovra — one synthesizer voice: envelopes, LFOs, oscillators, filters, amplifier.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Envelope.h"
#include "Oscillators.h"
#include "Settings.h"
#include "Svf.h"
#include "Tanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Ovra
{

/** One LFO sample, +-5, of an LfoWave item; sample and hold takes a new value from source when
    the phase enters its first half. */
inline float lfoWave (int wave, float phase, float& held, bool& shPrev, float source) noexcept
{
    switch (wave)
    {
        case LfoWave::saw:    return (2.0f * phase - 1.0f) * 5.0f;
        case LfoWave::square: return phase < 0.5f ? 5.0f : -5.0f;
        case LfoWave::sine:   return 5.0f * std::sin (6.28318530717958647f * phase);
        default:
        {
            const bool low = phase < 0.5f;
            if (low && ! shPrev)
                held = source;
            shPrev = low;
            return held;
        }
    }
}

/** Pole of a one-pole smoother at hz, held to 0.001 Hz .. 0.45 * sampleRate. */
inline float onePolePole (float hz, float sampleRate) noexcept
{
    const float h = std::clamp (hz, 0.001f, 0.45f * sampleRate);
    return std::exp (-6.28318530717958647f * h / sampleRate);
}

/** An envelope's share of the cutoff; "negative" counts down from 10, so it never lowers it. */
inline float envelopeMod (float level, bool negative, float amount) noexcept
{
    return (negative ? 10.0f - level : level) * amount * 0.1f;
}

/** Pulse width 0.03 .. 0.97 from a PwmSource item: lfo is the chosen LFO's output, env1Level
    Env1's level. */
inline float pulseWidth (int source, float lfo, float env1Level, float widthKnob) noexcept
{
    float raw;

    if (source == PwmSource::lfo)
        raw = ((lfo + 6.0f) / 1.9f) * widthKnob * 0.1f + 5.0f;
    else if (source == PwmSource::manual)
        raw = widthKnob;
    else
        raw = ((env1Level + 2.0f) * 0.7f) * std::clamp (widthKnob, 1.0f, 9.0f) * 0.1f;

    return std::clamp (raw * 0.1f, 0.03f, 0.97f);
}

/** The knobs that set the cutoff, taken out of the settings so a loop over samples keeps them
    in registers. */
struct CutoffKnobs
{
    explicit CutoffKnobs (const Settings& s) noexcept
        : oscMod (s.filterOscMod), freq (s.filterFreq), lfo2Mod (s.filterLfo2Mod), lfo1Mod (s.filterLfo1Mod),
          env2Mod (s.filterEnv2Mod), env1Mod (s.filterEnv1Mod),
          env2Negative (s.filterEnv2Negative), env1Negative (s.filterEnv1Negative) {}

    float oscMod, freq, lfo2Mod, lfo1Mod, env2Mod, env1Mod;
    bool env2Negative, env1Negative;
};

/** The cutoff in pitch units (5 = 440 Hz) from its sources, before it is held to 0..10. oscPrev
    is the chosen oscillator's output of the previous sample. */
inline float cutoffFrom (const CutoffKnobs& c, float oscPrev, float lfo1Out, float lfo2Out,
                         float env1Level, float env2Level) noexcept
{
    return c.oscMod * oscPrev * 0.1f + c.freq
         + c.lfo2Mod * lfo2Out * 0.1f + c.lfo1Mod * lfo1Out * 0.1f
         + envelopeMod (env2Level, c.env2Negative, c.env2Mod)
         + envelopeMod (env1Level, c.env1Negative, c.env1Mod);
}

inline float cutoffFrom (const Settings& s, float oscPrev, float lfo1Out, float lfo2Out,
                         float env1Level, float env2Level) noexcept
{
    return cutoffFrom (CutoffKnobs (s), oscPrev, lfo1Out, lfo2Out, env1Level, env2Level);
}

/** Amplifier gain for an envelope level: (level / 10)^2, held to 0..1. */
inline float ampTaper (float level) noexcept
{
    const float t = std::clamp (level * 0.1f, 0.0f, 1.0f);
    return t * t;
}

/** What the settings alone make of a render call: the same for every voice, so a caller
    playing several voices works it out once. */
struct VoiceConstants
{
    explicit VoiceConstants (const Settings& s) noexcept;

    /** Tells one set of settings from another: a new serial for every VoiceConstants made. */
    std::uint64_t serial;
    float sampleRate, glideCoef, autobendCoef, highPassCoef, lfo1Inc, lfo2Inc;
    float driveGain, driveLimit;
    Envelope::Rates env1, env2;
    bool osc1AHeard, osc2Heard, plainPitches, footagesFinite, lfo1Heard, lfo2Heard;
};

/** One voice. A plain record: the allocator starts and releases it, render plays it.
    A default-constructed Voice is the reset state. */
struct Voice
{
    bool active = false;
    bool gate = false;
    std::int32_t note = -1;
    std::uint32_t age = 0;
    float pitch = -100.0f;          // octaves, bend included; -100 marks a voice that never played
    float target = 5.0f;            // octaves, without bend
    bool needsInit = true;
    Envelope autobendEnv;
    bool autobendPrevGate = false;
    float autobendSmoothed = 0.0f;
    float lfo1Phase = 0.0f;
    float lfo2Phase = 0.0f;
    float lfo1Held = 0.0f;
    float lfo2Held = 0.0f;
    bool lfo1ShPrev = false;
    bool lfo2ShPrev = false;
    bool lfo1SyncPrev = false;
    bool lfo2SyncPrev = false;
    float lfo1Out = 0.0f;
    float lfo2Out = 0.0f;
    float osc1APhase = 0.0f;
    float osc1BPhase = 0.0f;
    float osc2Phase = 0.0f;
    float osc1AOut = 0.0f;          // outputs of the previous sample
    float osc1BOut = 0.0f;
    float osc2Out = 0.0f;
    bool syncPrev = false;
    float hp1State = 0.0f;
    float hp1Coef = 0.0f;
    float hp2State = 0.0f;
    float hp2Coef = 0.0f;
    Svf svf1;
    Svf svf2;
    float ladderState[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float ladderG = 0.0f;
    float ladderK = 0.0f;
    float k35Alpha = 0.0f;
    float k35K = 0.01f;
    float k35Alpha0 = 1.0f;
    float k35Lpf2Beta = 0.0f;
    float k35Hpf3Beta = 0.0f;
    float k35Lpf1State = 0.0f;
    float k35Lpf2State = 0.0f;
    float k35Hpf3State = 0.0f;
    bool k35Saturate = false;
    Envelope env1;
    bool env1PrevGate = false;
    Envelope env2;
    bool env2PrevGate = false;
    std::int32_t filterCountdown = 0;
    // The cutoff, and the settings (by serial), the filter's coefficients were last worked out for.
    float coefficientsCutoff = 0.0f;
    std::uint64_t coefficientsSerial = 0;

    /** Starts the voice on a note, or re-pitches it when legato. */
    void noteOn (int newNote, const Settings& s, bool legato) noexcept;

    /** Adds samples start .. start + count - 1 of this voice to mix. Does nothing while inactive.

        The calls the engine supports: a call plays at most maxCall samples on one Settings, and
        ends with the check that frees the voice after a non-finite value (reset). A longer
        count plays as calls of maxCall in turn. The block loop calls with 32 samples at most. */
    void render (float* mix, int start, int count, const Settings& s) noexcept;
    /** As render, with the constants already worked out from s. */
    void play (float* mix, int start, int count, const Settings& s, const VoiceConstants& k) noexcept;

    /** The most samples one call plays, stage by stage over all of them, so each stage's state
        and switches stay in registers. */
    static constexpr int maxCall = 64;

    /** Silences and frees the voice after a non-finite value, keeping pitch, phases and coefficients. */
    void reset() noexcept;

    /** Pulse width 0.03 .. 0.97 from a PwmSource item, a PwmLfo item and the width knob. */
    float pwmWidth (int source, int lfoChoice, float widthKnob) const noexcept;

    /** The cutoff in pitch units (5 = 440 Hz) from its sources, before it is held to 0..10. */
    float cutoffInput (const Settings& s) const noexcept;
    /** The selected filter type's coefficients for a cutoff pitch of 0..10. */
    void setCutoff (float cutoffPitch, const Settings& s) noexcept;
    /** As setCutoff, unless the coefficients already are those of this cutoff under the settings
        with this serial (see VoiceConstants), which would give them again bit for bit. Returns
        whether it set them. */
    bool moveCutoff (float cutoffPitch, const Settings& s, std::uint64_t settingsSerial) noexcept
    {
        // -0 and +0 compare equal, and give the same coefficients.
        if (cutoffPitch == coefficientsCutoff && settingsSerial == coefficientsSerial && settingsSerial != 0)
            return false;

        setCutoff (cutoffPitch, s);
        coefficientsCutoff = cutoffPitch;
        coefficientsSerial = settingsSerial;
        return true;
    }
    /** Both of the above: what every fourth sample does. */
    void refreshFilter (const Settings& s) noexcept;
    void setFilterCoefficients (const Settings& s, float g) noexcept;
    /** One sample of the selected filter type, with its Option stage. */
    float tickFilter (float x, const Settings& s) noexcept;
};

} // namespace Ovra
