// Ovra — a voice's call from the envelopes to the mixer, stage by stage over all its samples.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VoiceRun.h"

#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Ovra::stages
{

namespace
{

bool settled (const Envelope& e) noexcept
{
    return e.stage == EnvStage::Sustain || e.stage == EnvStage::Idle;
}

bool sameBits (float a, float b) noexcept
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

/** 5 sin (2 pi phase) of the phases' angles in out, negated when inverted, in place. */
template <bool Invert>
void sineFromAngles (float* out, int n) noexcept
{
    sinRun (out, out, n);
    for (int i = 0; i < n; ++i)
    {
        const float x = 5.0f * out[i];
        out[i] = Invert ? -x : x;
    }
}

/** LFO1 over a run. */
template <int Wave, bool Invert>
void runLfo (float* out, int n, float& phaseRef, float inc, float& heldRef, bool& shPrevRef,
             const float* source) noexcept
{
    float phase = phaseRef, held = heldRef;
    bool shPrev = shPrevRef;

    // The sine's angles first, then the sines of a whole run together.
    if constexpr (Wave == LfoWave::sine)
    {
        for (int i = 0; i < n; ++i)
        {
            out[i] = 6.28318530717958647f * phase;
            phase += inc;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        phaseRef = phase;
        sineFromAngles<Invert> (out, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        float x = lfoWave (Wave, phase, held, shPrev, source[i]);
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        if constexpr (Invert)
            x = -x;
        out[i] = x;
    }

    phaseRef = phase;
    heldRef = held;
    shPrevRef = shPrev;
}

void runLfo (int wave, float* out, int n, float& phase, float inc, float& held, bool& shPrev,
              const float* source, bool invert) noexcept
{
    switch (wave)
    {
        case LfoWave::saw:
                 invert ? runLfo<LfoWave::saw, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<LfoWave::saw, false> (out, n, phase, inc, held, shPrev, source);
                 break;
        case LfoWave::square:
                 invert ? runLfo<LfoWave::square, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<LfoWave::square, false> (out, n, phase, inc, held, shPrev, source);
                 break;
        case LfoWave::sine:
                 invert ? runLfo<LfoWave::sine, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<LfoWave::sine, false> (out, n, phase, inc, held, shPrev, source);
                 break;
        default: invert ? runLfo<LfoWave::sampleHold, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<LfoWave::sampleHold, false> (out, n, phase, inc, held, shPrev, source);
    }
}

/** LFO2: restarted whenever LFO1 turns positive (with its sync on), else as runLfo. */
template <int Wave>
void runLfo2 (float* out, int n, Voice& v, float inc, float syncAmount, const float* lfo1,
              const float* source) noexcept
{
    float phase = v.lfo2Phase, held = v.lfo2Held;
    bool shPrev = v.lfo2ShPrev, syncPrev = v.lfo2SyncPrev;

    for (int i = 0; i < n; ++i)
    {
        const bool sync = lfo1[i] * syncAmount > 0.0f;
        if (sync && ! syncPrev)
            phase = 0.0f;
        syncPrev = sync;

        if constexpr (Wave == LfoWave::sine)
        {
            // The angle now, the sine below with the rest of the run's.
            out[i] = 6.28318530717958647f * phase;
            phase += inc;
            if (phase >= 1.0f)
                phase -= 1.0f;
            continue;
        }

        out[i] = lfoWave (Wave, phase, held, shPrev, source[i]);
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    v.lfo2Phase = phase;
    v.lfo2Held = held;
    v.lfo2ShPrev = shPrev;
    v.lfo2SyncPrev = syncPrev;
    if constexpr (Wave == LfoWave::sine)
        sineFromAngles<false> (out, n);
}

/** An LFO's phase over count samples, as runLfo runs it. */
float advancePhase (float phase, float inc, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    return phase;
}

/** An LFO that nothing hears over a run: its phase runs as runLfo's does, and only the last
    sample, which the voice keeps, is worked out; the samples before it read 0. advanced tells
    that the phase has already been run up to that last sample. */
void runUnheardLfo (float* out, int n, float& phaseRef, float inc, int wave, bool invert, bool advanced) noexcept
{
    float phase = advanced ? phaseRef : advancePhase (phaseRef, inc, n - 1);

    float held = 0.0f;
    bool shPrev = false;
    float x = lfoWave (wave, phase, held, shPrev, 0.0f);
    phase += inc;
    if (phase >= 1.0f)
        phase -= 1.0f;
    if (invert)
        x = -x;

    fillRun (out, 0, n - 1, 0.0f);
    out[n - 1] = x;
    phaseRef = phase;
}

/** The LFO scaled by an envelope, when its envelope switch is on. */
const float* lfoMod (const float* lfo, bool envOn, const float* env, float amount, float* out, int n) noexcept
{
    if (! envOn)
        return lfo;

    for (int i = 0; i < n; ++i)
        out[i] = ((env[i] * amount) * 0.1f * lfo[i]) * 0.1f;

    return out;
}

// The oscillators' vector loops, built for each instruction set like the filter lanes.

/** Osc1A's footages over a run. */
OVRA_TARGET_CLONES void footagesOverRun (float* out, const float* masterPhase, const float* masterInc, int n,
                                         const float (&levels)[5], bool triangle) noexcept
{
    footageMixRun (out, masterPhase, masterInc, n, levels, triangle);
}

/** Osc2 over a run from its phases: the modulated phases, then the wave. */
OVRA_TARGET_CLONES void osc2OverRun (float* out, const float* source, const float* phase, float fm,
                                     const float* inc, const float* width, int n, int wave) noexcept
{
    fmPhaseRun (out, source, phase, fm, n);
    oscWaveRun (out, out, inc, width, n, wave);
}

/** A wave from its phases, which out holds, in place. */
OVRA_TARGET_CLONES void waveOverRun (float* out, const float* inc, const float* width, int n, int wave) noexcept
{
    oscWaveRun (out, out, inc, width, n, wave);
}

/** Phase increments, in place, from pitches less 5 (octaves from 440 Hz), as oscIncrement
    works them out. */
OVRA_TARGET_CLONES void incrementsOverRun (float* inc, int n, float sampleRate) noexcept
{
    exp2Run (inc, inc, n);
    for (int i = 0; i < n; ++i)
        inc[i] = std::min (inc[i] * 440.0f / sampleRate, 0.5f);
}

/** An oscillator's phase over a run, wrapped with frac where it reaches 1. */
OVRA_ALWAYS_INLINE float runPhase (float* phases, int n, float phase, const float* inc) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        phase += inc[i];
        if (phase >= 1.0f)
            phase = frac (phase);
        phases[i] = phase;
    }
    return phase;
}

template <int Wave>
void runOsc (float* out, int n, float& phaseRef, const float* inc, const float* width) noexcept
{
    // The phases go through out, which the wave then overwrites.
    phaseRef = runPhase (out, n, phaseRef, inc);
    waveOverRun (out, inc, width, n, Wave);
}

/** Pulse widths for a run, from the chosen PWM source; only the Pulse wave reads them. */
void pulseWidths (float* out, int n, int source, int lfoChoice, float knob, const float* lfo1,
                  const float* lfo2, const float* env1) noexcept
{
    const float* lfo = lfoChoice == PwmLfo::lfo1 ? lfo1 : lfo2;
    for (int i = 0; i < n; ++i)
        out[i] = pulseWidth (source, lfo[i], env1[i], knob);
}

/** Envelope edges, then levels; every later stage reads these. The voice ends on the sample in
    which the key is up and Env2 has run out. */
OVRA_ALWAYS_INLINE void runEnvelopes (Run& r, Voice& v, const Settings& s, const CallSetup& c) noexcept
{
    const int n = r.n;
    const int trigger = s.env1Trigger;
    const float* lfoTrigger = s.lfoTrigger + r.from;
    r.m = n;
    r.frees = false;
    r.settledFrom = n;

    for (int i = 0; i < n; ++i)
    {
        bool env1Condition = c.gate;
        if (trigger != Env1Trigger::key)
        {
            const bool lfoCondition = lfoTrigger[i] > 0.0f;
            env1Condition = trigger == Env1Trigger::lfo ? lfoCondition : (c.gate || lfoCondition);
        }

        v.env1.gate (env1Condition, v.env1PrevGate);
        v.env2.gate (c.gate, v.env2PrevGate);
        v.autobendEnv.gate (c.gate, v.autobendPrevGate);
        v.env1.step();
        v.env2.step();
        v.autobendEnv.step();
        r.env1[i] = v.env1.level;
        r.env2[i] = v.env2.level;
        r.autobendLevel[i] = v.autobendEnv.level;

        if (! c.gate && v.env2.stage == EnvStage::Idle)
        {
            r.m = i + 1;
            r.frees = true;
            break;
        }

        // With every condition fixed for the call, Sustain and Idle hold their levels and see
        // no further edge.
        if (trigger == Env1Trigger::key && settled (v.env1) && settled (v.env2) && settled (v.autobendEnv))
        {
            r.settledFrom = i;
            fillRun (r.env1, i + 1, n, r.env1[i]);
            fillRun (r.env2, i + 1, n, r.env2[i]);
            break;
        }
    }

    r.last = r.m - 1;
}

/** Glide, then gliss steps in semitones on top of the glide. */
OVRA_ALWAYS_INLINE void runGlide (Run& r, Voice& v, const Settings& s, const VoiceConstants& k, const CallSetup& c) noexcept
{
    const auto noteOf = [gliss = s.gliss] (float p) { return gliss ? std::round (p * 12.0f) / 12.0f : p; };

    if (s.glideOn)
    {
        float pitch = v.pitch;
        for (int i = 0; i < r.m; ++i)
        {
            pitch = (c.glideTarget - pitch) * k.glideCoef + pitch;
            r.notePitch[i] = noteOf (pitch);
        }
        v.pitch = pitch;
    }
    else
    {
        v.pitch = c.glideTarget;
        fillRun (r.notePitch, 0, r.m, noteOf (c.glideTarget));
    }
}

/** Autobend: an offset that starts at 20 on a key press and falls as the follower rises. */
OVRA_ALWAYS_INLINE void runAutobend (Run& r, Voice& v, const Settings& s, const VoiceConstants& k, const CallSetup& c) noexcept
{
    const float gateTwice = 2.0f * c.gateValue;
    const bool up = s.autobendUp;
    const auto offsetOf = [gateTwice, up] (float smoothed)
    {
        const float offset = gateTwice * (10.0f - smoothed) * 0.1f;
        return up ? -offset : offset;
    };

    float smoothed = v.autobendSmoothed;
    int i = 0;
    for (; i < r.m; ++i)
    {
        const float level = r.autobendLevel[std::min (i, r.settledFrom)];
        const float next = (level - smoothed) * k.autobendCoef + smoothed;
        // On a level that no longer moves, a smoother that stands still stays so.
        if (i >= r.settledFrom && sameBits (next, smoothed))
            break;
        smoothed = next;
        r.autobend[i] = offsetOf (smoothed);
    }
    r.autobendSteadyFrom = i;
    if (i < r.m)
        r.autobend[i] = offsetOf (smoothed);
    v.autobendSmoothed = smoothed;
}

/** LFO1's key sync, which holds for the whole call, so only a call's first sample can restart
    it; then which LFOs nothing hears (see VoiceConstants). Those put out finite values from a
    finite phase and increment: every reader multiplies them by 0, and a zero's sign reaches no
    result. */
OVRA_ALWAYS_INLINE void prepareLfos (Run& r, Voice& v, const VoiceConstants& k, const CallSetup& c) noexcept
{
    if (c.lfo1SyncOn && ! v.lfo1SyncPrev)
        v.lfo1Phase = 0.0f;
    v.lfo1SyncPrev = c.lfo1SyncOn;

    r.lfo1Unheard = ! k.lfo1Heard && std::isfinite (v.lfo1Phase) && std::isfinite (k.lfo1Inc);
    r.lfo2Unheard = ! k.lfo2Heard && std::isfinite (v.lfo2Phase) && std::isfinite (k.lfo2Inc);
    r.lfo1Advanced = r.lfo2Advanced = false;
}

/** LFO1, then LFO2, which restarts when LFO1 turns positive; each with its envelope scaling. */
OVRA_ALWAYS_INLINE void runLfos (Run& r, Voice& v, const Settings& s, const VoiceConstants& k) noexcept
{
    const int m = r.m;
    const float* noise = s.noise + r.from;

    if (r.lfo1Unheard)
        runUnheardLfo (r.lfo1, m, v.lfo1Phase, k.lfo1Inc, s.lfo1Wave, s.lfo1Invert, r.lfo1Advanced);
    else
        runLfo (s.lfo1Wave, r.lfo1, m, v.lfo1Phase, k.lfo1Inc, v.lfo1Held, v.lfo1ShPrev, noise, s.lfo1Invert);
    r.lfo1Mod = lfoMod (r.lfo1, s.lfo1EnvOn, s.lfo1EnvSelect == EnvSelect::env1 ? r.env1 : r.env2, s.lfo1EnvAmount, r.lfo1ModStore, m);

    const float* source = s.lfo2ShSource == ShSource::noise ? noise : r.lfo1;
    if (r.lfo2Unheard)
    {
        // Its sync is off, so it sees no edge.
        runUnheardLfo (r.lfo2, m, v.lfo2Phase, k.lfo2Inc, s.lfo2Wave, false, r.lfo2Advanced);
        v.lfo2SyncPrev = false;
    }
    else
    {
        switch (s.lfo2Wave)
        {
            case LfoWave::saw:    runLfo2<LfoWave::saw> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
            case LfoWave::square: runLfo2<LfoWave::square> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
            case LfoWave::sine:   runLfo2<LfoWave::sine> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
            default:              runLfo2<LfoWave::sampleHold> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
        }
    }
    r.lfo2Mod = lfoMod (r.lfo2, s.lfo2EnvOn, s.lfo2EnvSelect == EnvSelect::env1 ? r.env1 : r.env2, s.lfo2EnvAmount, r.lfo2ModStore, m);
}

/** Whether an LFO's outputs over a run are all finite; an unheard one's are 0 but for the last. */
bool lfoFinite (const float* out, int m, bool unheard) noexcept
{
    return unheard ? std::isfinite (out[m - 1]) : allFinite (out, m);
}

/** Modulated pitches and their increments; Osc1A and Osc1B share osc1Pitch. An increment is
    worked out again only when its pitch moves. */
OVRA_ALWAYS_INLINE void runPitches (Run& r, const Settings& s, const VoiceConstants& k) noexcept
{
    const int m = r.m;
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    float lastOsc1Pitch = none, masterInc = 0.0f, bInc = 0.0f;
    float lastOsc2Pitch = none, osc2Inc = 0.0f;
    const float sr = k.sampleRate;
    bool osc2IncsFinite = true;

    const auto increments = [&] (int i, float osc1Pitch, float osc2Pitch)
    {
        if (! (osc1Pitch == lastOsc1Pitch))
        {
            lastOsc1Pitch = osc1Pitch;
            masterInc = oscIncrement (osc1Pitch - 3.0f, sr);
            bInc = oscIncrement (std::clamp (osc1Pitch, 0.0f, 10.0f) + s.osc1BOctave, sr);
        }

        if (! (osc2Pitch == lastOsc2Pitch))
        {
            lastOsc2Pitch = osc2Pitch;
            osc2Inc = oscIncrement (osc2Pitch, sr);
            osc2IncsFinite = osc2IncsFinite && std::isfinite (osc2Inc);
        }

        r.incA[i] = masterInc;
        r.incB[i] = bInc;
        r.inc2[i] = osc2Inc;
    };

    // With every depth at 0, each modulation term is a zero when its source is finite; the
    // sums then equal the plain pitches, and the sign of a zero pitch reaches no increment.
    const bool plain = k.plainPitches
                    && (s.lfo1EnvOn ? allFinite (r.lfo1Mod, m) : lfoFinite (r.lfo1, m, r.lfo1Unheard))
                    && (s.lfo2EnvOn ? allFinite (r.lfo2Mod, m) : lfoFinite (r.lfo2, m, r.lfo2Unheard))
                    && allFinite (r.autobend, std::min (r.autobendSteadyFrom + 1, m));
    if (plain && ! s.glideOn)
    {
        increments (0, r.notePitch[0], r.notePitch[0] + s.osc2Detune + s.osc2Octave);
        fillRun (r.incA, 1, m, r.incA[0]);
        fillRun (r.incB, 1, m, r.incB[0]);
        fillRun (r.inc2, 1, m, r.inc2[0]);
    }
    else
    {
        if (plain)
        {
            for (int i = 0; i < m; ++i)
            {
                r.incA[i] = r.notePitch[i];
                r.inc2[i] = r.notePitch[i] + s.osc2Detune + s.osc2Octave;
            }
        }
        else
        {
            if (r.autobendSteadyFrom < m)
                fillRun (r.autobend, r.autobendSteadyFrom + 1, m, r.autobend[r.autobendSteadyFrom]);

            const float* lfo1Mod = r.lfo1Mod;
            const float* lfo2Mod = r.lfo2Mod;
            for (int i = 0; i < m; ++i)
            {
                r.incA[i] = lfo2Mod[i] * s.osc1BLfo2Depth * 0.1f + r.notePitch[i]
                          + lfo1Mod[i] * s.osc1BLfo1Depth * 0.1f
                          + r.autobend[i] * s.osc1BAutobend * 0.1f;
                r.inc2[i] = lfo2Mod[i] * s.osc2Lfo2Depth * 0.1f + r.notePitch[i]
                          + lfo1Mod[i] * s.osc2Lfo1Depth * 0.1f + s.osc2Detune
                          + r.autobend[i] * s.osc2Autobend * 0.1f + s.osc2Octave;
            }
        }

        // Each pitch moves from sample to sample: the increments of a whole run together.
        // incA holds Osc1's pitch and inc2 Osc2's until they are turned into increments.
        for (int i = 0; i < m; ++i)
        {
            const float osc1Pitch = r.incA[i];
            r.incA[i] = osc1Pitch - 3.0f - 5.0f;
            r.incB[i] = std::clamp (osc1Pitch, 0.0f, 10.0f) + s.osc1BOctave - 5.0f;
            r.inc2[i] = r.inc2[i] - 5.0f;
        }
        for (float* inc : { r.incA, r.incB, r.inc2 })
            incrementsOverRun (inc, m, sr);
        osc2IncsFinite = allFinite (r.inc2, m);
    }

    r.osc2IncsFinite = osc2IncsFinite;
}

/** Osc1B, held to the keyboard's range before its octave switch. */
OVRA_ALWAYS_INLINE void runOsc1B (Run& r, Voice& v, const Settings& s) noexcept
{
    const int m = r.m;
    const bool pulse = isPulse (s.osc1BWave);
    if (pulse)
        pulseWidths (r.widthB, m, s.osc1BPwmSource, s.osc1BPwmLfo, s.osc1BPulseWidth, r.lfo1, r.lfo2, r.env1);

    switch (s.osc1BWave)
    {
        case OscWave::triangle: runOsc<OscWave::triangle> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
        case OscWave::saw:      runOsc<OscWave::saw> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
        case OscWave::square:   runOsc<OscWave::square> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
        default:                runOsc<OscWave::pulse> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
    }

    // Its phase, like Osc1A's, stays non-finite once it is; finite phases and widths give finite outputs.
    r.osc1BFinite = std::isfinite (v.osc1BPhase) && (! pulse || allFinite (r.widthB, m));
}

/** Osc1A: five footages locked to one master phase three octaves down. Its phase runs every
    sample; its output is worked out where something hears it and on the call's last sample. An
    output not worked out is 0 and meets a level of 0. */
OVRA_ALWAYS_INLINE void runOsc1A (Run& r, Voice& v, const Settings& s, const VoiceConstants& k) noexcept
{
    const int m = r.m, last = r.last;
    float phase = v.osc1APhase;
    for (int i = 0; i < m; ++i)
    {
        phase += r.incA[i];
        if (phase >= 1.0f)
            phase = frac (phase);
        r.phaseA[i] = phase;
    }
    v.osc1APhase = phase;

    // An unheard output still reaches the mix as NaN times a level of 0 when it is not finite;
    // it is worked out then, so the mix carries the NaN the formulas give. A non-finite
    // increment or phase leaves the phase non-finite to the end of the run, and from finite
    // phases, increments and levels every footage is finite.
    const auto& footage = s.osc1AFootage;
    const bool triangle = s.osc1ATriangle;
    r.osc1AFinite = std::isfinite (phase) && k.footagesFinite;
    r.osc1AHeard = k.osc1AHeard || ! r.osc1AFinite;
    if (r.osc1AHeard)
    {
        footagesOverRun (r.out1A, r.phaseA, r.incA, m, footage, triangle);
    }
    else
    {
        fillRun (r.out1A, 0, last, 0.0f);
        r.out1A[last] = footageMix (r.phaseA[last], r.incA[last], footage, triangle);
    }
}

/** Osc2: hard sync to Osc1B turning positive, then phase modulation by last sample's source.
    Worked out where heard and on the call's last sample, which the voice keeps; its phase runs
    every sample. */
OVRA_ALWAYS_INLINE void runOsc2 (Run& r, Voice& v, const Settings& s, const VoiceConstants& k) noexcept
{
    const int m = r.m, last = r.last;
    const bool fmFromOsc1A = s.osc2FmSource == FmSource::osc1A;
    const int wave = s.osc2Wave;
    const bool pulse = isPulse (wave);
    if (pulse)
        pulseWidths (r.width2, m, s.osc2PwmSource, s.osc2PwmLfo, s.osc2PulseWidth, r.lfo1, r.lfo2, r.env1);

    // The source's output of the previous sample; Osc1A's is worked out here if unheard.
    const auto sourceAt = [&] (int i)
    {
        if (! fmFromOsc1A)
            return i == 0 ? v.osc1BOut : r.out1B[i - 1];
        if (i == 0)
            return v.osc1AOut;
        return r.osc1AHeard ? r.out1A[i - 1] : footageMix (r.phaseA[i - 1], r.incA[i - 1], s.osc1AFootage, s.osc1ATriangle);
    };

    const float sync = s.osc2Sync;
    const float fm = s.osc2FmAmount;
    float phase = v.osc2Phase;
    bool syncPrev = v.syncPrev;

    const auto advance = [&] (int i)
    {
        const bool syncOn = r.out1B[i] * sync > 0.0f;
        phase += r.inc2[i];
        if (phase >= 1.0f)
            phase = frac (phase);
        if (syncOn && ! syncPrev)
            phase = 0.0f;
        syncPrev = syncOn;
        r.phase2[i] = phase;
    };

    const auto play = [&] (int i)
    {
        const float src = sourceAt (i);
        r.fmSource[i] = src;
        const float t2 = frac (src * fm * 0.1f * 0.1f + r.phase2[i]);
        r.out2[i] = oscWave (wave, t2, r.inc2[i], pulse ? r.width2[i] : 0.5f);
    };

    // The phases of the whole run first; the voice's phase moves on after the test below,
    // which reads the one the run started with.
    // A sync of 0 never fires: Osc1B's output times 0 is 0 or NaN, never above 0.
    if (sync == 0.0f)
    {
        phase = runPhase (r.phase2, m, phase, r.inc2);
        syncPrev = false;
    }
    else
    {
        for (int i = 0; i < m; ++i)
            advance (i);
    }

    // As for Osc1A: from a finite start and finite increments every phase is finite (a sync
    // only sets it to 0), and with finite widths and modulation so is every output; unheard,
    // it then meets its level of 0. Otherwise it is worked out.
    const bool sourceFinite = fmFromOsc1A
        ? r.osc1AFinite && std::isfinite (v.osc1AOut)
        : r.osc1BFinite && std::isfinite (v.osc1BOut);
    r.osc2Heard = k.osc2Heard
               || ! (std::isfinite (v.osc2Phase) && r.osc2IncsFinite && std::isfinite (fm) && sourceFinite
                     && (! pulse || allFinite (r.width2, m)));

    if (r.osc2Heard)
    {
        // The source of each sample's modulation, then the modulated phases, then the wave.
        if (! fmFromOsc1A || r.osc1AHeard)
        {
            r.fmSource[0] = sourceAt (0);
            const float* source = fmFromOsc1A ? r.out1A : r.out1B;
            std::copy (source, source + m - 1, r.fmSource + 1);
        }
        else
        {
            for (int i = 0; i < m; ++i)
                r.fmSource[i] = sourceAt (i);
        }
        osc2OverRun (r.out2, r.fmSource, r.phase2, fm, r.inc2, pulse ? r.width2 : nullptr, m, wave);
    }
    else
    {
        fillRun (r.out2, 0, last, 0.0f);
        play (last);
    }

    v.osc2Phase = phase;
    v.syncPrev = syncPrev;
}

/** Ring modulator (always against Osc2) and mixer. */
OVRA_ALWAYS_INLINE void runMixer (Run& r, const Settings& s) noexcept
{
    const int m = r.m;
    const float* ringIn = s.ringModSource == RingSource::osc1A ? r.out1A
                        : s.ringModSource == RingSource::osc1B ? r.out1B
                                               : s.ringStatic + r.from;
    const float* noise = s.mixerNoise + r.from;
    const float mixOsc1A = s.mixOsc1A, mixOsc1B = s.mixOsc1B, mixOsc2 = s.mixOsc2;
    const float mixRing = s.mixRing, mixNoise = s.mixNoise;

    for (int i = 0; i < m; ++i)
    {
        const float ring = ringIn[i] * r.out2[i] * 0.1f * 4.0f;
        r.mixerOut[i] = (r.out1B[i] * mixOsc1B + r.out1A[i] * mixOsc1A + r.out2[i] * mixOsc2
                         + ring * mixRing + noise[i] * mixNoise) * 0.1f;
    }
}

/** The filter's cutoff input for each sample, before it is held to 0..10. It reads each
    oscillator's output as the voice held it at the end of the previous sample: an unheard output
    is only ever the one the run started with, or Osc1A's as worked out for Osc2's phase
    modulation on the same sample. */
OVRA_ALWAYS_INLINE void runCutoffInputs (Run& r, const Voice& v, const Settings& s) noexcept
{
    // The oscillator's output before each sample: from its array where it is heard, else the
    // value the run started with, except on one sample that reads Osc1A as Osc2's modulation
    // made it.
    const int m = r.m;
    const bool fmFromOsc1A = s.osc2FmSource == FmSource::osc1A;
    float start;
    const float* heard = nullptr;
    int special = -1;
    float specialValue = 0.0f;

    const int source = s.filterOscModSource;
    if (source == CutoffOsc::osc1A)
    {
        start = v.osc1AOut;
        if (r.osc1AHeard)
            heard = r.out1A;
        else if (fmFromOsc1A && r.osc2Heard)
            start = r.fmSource[0], heard = r.fmSource + 1;
        else if (fmFromOsc1A)
            special = r.last, specialValue = r.fmSource[r.last];
    }
    else if (source == CutoffOsc::osc1B)
    {
        start = v.osc1BOut;
        heard = r.out1B;
    }
    else
    {
        start = v.osc2Out;
        if (r.osc2Heard)
            heard = r.out2;
    }

    float* prev = r.oscPrev;
    prev[0] = start;
    if (heard != nullptr)
        std::copy (heard, heard + m - 1, prev + 1);
    else
        fillRun (prev, 1, m, start);
    if (special >= 0)
        prev[special] = specialValue;

    const CutoffKnobs knobs (s);
    for (int i = 0; i < m; ++i)
        r.cutoffIn[i] = cutoffFrom (knobs, prev[i], r.lfo1[i], r.lfo2[i], r.env1[i], r.env2[i]);
}

} // namespace

/** A run's stages up to the LFOs. */
void runControls (Run& r, Voice& v, const Settings& s, const VoiceConstants& k, const CallSetup& c) noexcept
{
    runEnvelopes (r, v, s, c);
    runGlide (r, v, s, k, c);
    runAutobend (r, v, s, k, c);
    prepareLfos (r, v, k, c);
}

/** A run's stages from the LFOs to the mixer. */
void runSources (Run& r, Voice& v, const Settings& s, const VoiceConstants& k) noexcept
{
    runLfos (r, v, s, k);
    runPitches (r, s, k);
    runOsc1B (r, v, s);
    runOsc1A (r, v, s, k);
    runOsc2 (r, v, s, k);
    runMixer (r, s);
    runCutoffInputs (r, v, s);
}

/** What a call sets up before its first sample. */
CallSetup beginCall (Voice& v, const Settings& s, const VoiceConstants& k) noexcept
{
    v.env1.setRates (k.env1);
    v.env2.setRates (k.env2);
    v.hp1Coef = v.hp2Coef = k.highPassCoef;

    CallSetup c;
    c.glideTarget = v.target + s.bendOctaves;
    c.gate = v.gate;
    c.gateValue = v.gate ? 10.0f : 0.0f;
    c.lfo1SyncOn = c.gateValue * s.lfo1KeySync > 0.0f; // the gate holds for the whole call
    return c;
}

/** After a call: a non-finite value anywhere in it ends up in one of these, and frees the voice. */
void endCall (Voice& v) noexcept
{
    const float guard = v.osc1BOut + v.osc1AOut + v.osc2Out + v.k35Lpf1State + v.ladderState[3] + v.svf1.ic1eq;
    if (! std::isfinite (guard))
        v.reset();
}

} // namespace Ovra::stages
