// Ovra — one synthesizer voice.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Voice.h"

#include "FilterStages.h"
#include "Lanes.h"
#include "VectorMath.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>

namespace Ovra
{

void Voice::noteOn (int newNote, const Settings& s, bool legato) noexcept
{
    note = newNote;
    target = static_cast<float> (newNote - 69) / 12.0f + 5.0f;

    if (needsInit)
    {
        pitch = target + s.bendOctaves;
        // A fast gate follower: about 0.16 ms up, 40 ms down.
        autobendEnv.setParameters (-2.0f, 0.0f, 10.0f, 4.0f, s.sampleRate);
        needsInit = false;
    }
    else if (pitch < -50.0f || ! s.glideOn)
    {
        pitch = target + s.bendOctaves;
    }
    // Otherwise the pitch stays and render glides from it.

    if (legato)
    {
        active = true;
        gate = true;
        return;
    }

    const bool wasHeld = gate;
    active = true;
    gate = true;

    if (wasHeld)
    {
        // Forget the held gate so the next sample sees a fresh key press.
        autobendPrevGate = false;
        env1PrevGate = false;
        env2PrevGate = false;
        lfo1SyncPrev = false;
    }
}

void Voice::reset() noexcept
{
    active = false;
    gate = false;

    for (auto* env : { &env1, &env2, &autobendEnv })
    {
        env->stage = EnvStage::Idle;
        env->level = 0.0f;
    }

    env1PrevGate = false;
    env2PrevGate = false;
    autobendPrevGate = false;
    autobendSmoothed = 0.0f;
    hp1State = 0.0f;
    hp2State = 0.0f;
    svf1.reset();
    svf2.reset();
    std::fill (std::begin (ladderState), std::end (ladderState), 0.0f);
    k35Lpf1State = 0.0f;
    k35Lpf2State = 0.0f;
    k35Hpf3State = 0.0f;
    osc1AOut = 0.0f;
    osc1BOut = 0.0f;
    osc2Out = 0.0f;
}

float Voice::pwmWidth (int source, int lfoChoice, float widthKnob) const noexcept
{
    return pulseWidth (source, lfoChoice == 0 ? lfo1Out : lfo2Out, env1.level, widthKnob);
}

float Voice::cutoffInput (const Settings& s) const noexcept
{
    const float oscPrev = s.filterOscModSource == 0 ? osc1AOut
                        : s.filterOscModSource == 1 ? osc1BOut
                                                    : osc2Out;

    return cutoffFrom (s, oscPrev, lfo1Out, lfo2Out, env1.level, env2.level);
}

void Voice::setCutoff (float cutoffPitch, const Settings& s) noexcept
{
    const float cutoff = 440.0f * std::exp2 (cutoffPitch - 5.0f);
    setFilterCoefficients (s, prewarp (cutoff, s.sampleRate));
    coefficientsSerial = 0;
}

void Voice::refreshFilter (const Settings& s) noexcept
{
    setCutoff (std::clamp (cutoffInput (s), 0.0f, 10.0f), s);
}

void Voice::setFilterCoefficients (const Settings& s, float g) noexcept
{
    const float r = s.filterRes;

    if (s.filterType == 0)
    {
        const float r3 = s.filterOption ? r / 1.5f : r;
        const float G = g / (1.0f + g);
        const float K = std::clamp (r3, 0.0f, 10.0f) * 0.197f + 0.01f;
        k35Alpha = G;
        k35K = K;
        k35Saturate = s.filterOption;
        k35Lpf2Beta = (K - K * G) / (1.0f + g);
        k35Hpf3Beta = -1.0f / (1.0f + g);
        k35Alpha0 = 1.0f / (1.0f - K * G + K * G * G);
    }
    else if (s.filterType == 1)
    {
        svf1.setup (g, dampingFromResonance (std::clamp (r, 0.0f, 10.0f)));
        // The Option's second stage is a plain Butterworth section (Q 0.707).
        svf2.setup (g, 1.0f / 0.707f);
    }
    else
    {
        ladderG = g / (g + 1.0f);
        ladderK = std::clamp (r, 0.0f, 10.0f) * 0.4f;
        svf2.setup (g, dampingFromResonance (std::clamp (r * 0.8f, 0.0f, 10.0f)));
    }
}

namespace
{

// A call is worked through in runs of at most this many samples, one stage at a time over the
// whole run, so each stage's state and switches stay in registers.
constexpr int maxRun = 64;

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

// A run's arrays have room for this many more samples, so they are filled in groups of four.
constexpr int slack = 3;

/** value into a[from .. to - 1], and possibly into up to three elements after those. */
void fillRun (float* a, int from, int to, float value) noexcept
{
#if OVRA_VECTORS
    const detail::Float4 four = detail::splat4 (value);
    for (int i = from; i < to; i += 4)
        detail::store4 (a + i, four);
#else
    for (int i = from; i < to; i += 4)
        a[i] = a[i + 1] = a[i + 2] = a[i + 3] = value;
#endif
}

/** Whether every value is finite: one whose exponent bits are all set is infinite or NaN. An
    integer test, so the compiler may take the values several at a time. */
bool allFinite (const float* x, int n) noexcept
{
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        nonFinite |= static_cast<std::uint32_t> ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return nonFinite == 0;
}

/** What the voice's own gate and note make of one call, worked out before its first sample. */
struct CallSetup
{
    float gateValue, glideTarget;
    bool gate, lfo1SyncOn;
};

/** What one run hands the next about Osc1A, so a call split into runs plays as one: whether
    the voice holds the output of the previous sample, and what that output is made from. */
struct Osc1ALink
{
    bool outCurrent = true;
    float phase = 0.0f;
    float inc = 0.0f;
};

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
    if constexpr (Wave == 2)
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
        case 0:  invert ? runLfo<0, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<0, false> (out, n, phase, inc, held, shPrev, source);
                 break;
        case 1:  invert ? runLfo<1, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<1, false> (out, n, phase, inc, held, shPrev, source);
                 break;
        case 2:  invert ? runLfo<2, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<2, false> (out, n, phase, inc, held, shPrev, source);
                 break;
        default: invert ? runLfo<3, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<3, false> (out, n, phase, inc, held, shPrev, source);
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

        if constexpr (Wave == 2)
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
    if constexpr (Wave == 2)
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
    const float* lfo = lfoChoice == 0 ? lfo1 : lfo2;
    for (int i = 0; i < n; ++i)
        out[i] = pulseWidth (source, lfo[i], env1[i], knob);
}

/** The ladder with its coefficients and states in registers. */
struct Ladder : LadderStage<float>
{
    float drive;
    bool unitDrive;

    explicit Ladder (const Voice& v) noexcept
    {
        s0 = v.ladderState[0];
        s1 = v.ladderState[1];
        s2 = v.ladderState[2];
        s3 = v.ladderState[3];
        load (v);
    }

    OVRA_ALWAYS_INLINE void load (const Voice& v) noexcept
    {
        setCoefficients (v.ladderG, v.ladderK);
        drive = v.ladderDrive;
        unitDrive = v.ladderDrive == 1.0f;
    }

    OVRA_ALWAYS_INLINE float tick (float x) noexcept
    {
        // Scaling by a drive of exactly 1 changes nothing, and it is always 1.
        return LadderStage::tick (x, [this] (float u) { return unitDrive ? fastTanh (u) : fastTanh (u * drive) / drive; });
    }

    void store (Voice& v) const noexcept
    {
        v.ladderState[0] = s0;
        v.ladderState[1] = s1;
        v.ladderState[2] = s2;
        v.ladderState[3] = s3;
    }
};

/** The Korg stage with its coefficients and states in registers. */
struct Korg : KorgStage<float, bool>
{
    explicit Korg (const Voice& v) noexcept
    {
        s1 = v.k35Lpf1State;
        s2 = v.k35Lpf2State;
        s3 = v.k35Hpf3State;
        load (v);
    }

    OVRA_ALWAYS_INLINE void load (const Voice& v) noexcept
    {
        alpha = v.k35Alpha;
        K = v.k35K;
        alpha0 = v.k35Alpha0;
        beta2 = v.k35Lpf2Beta;
        beta3 = v.k35Hpf3Beta;
        saturate = v.k35Saturate;
    }

    void store (Voice& v) const noexcept
    {
        v.k35Lpf1State = s1;
        v.k35Lpf2State = s2;
        v.k35Hpf3State = s3;
    }
};

/** An Svf used as a low pass, run on a local copy so its state stays in registers over a run. */
struct SvfLowPass
{
    Svf f;

    explicit SvfLowPass (const Svf& src) noexcept : f (src) {}

    /** New coefficients from src; the state carries on. */
    OVRA_ALWAYS_INLINE void load (const Svf& src) noexcept
    {
        f.g = src.g;
        f.k = src.k;
        f.a1 = src.a1;
        f.a2 = src.a2;
        f.a3 = src.a3;
    }

    OVRA_ALWAYS_INLINE float tick (float x) noexcept
    {
        f.tick (x);
        return f.lp;
    }

    void store (Svf& dst) const noexcept { dst = f; }
};

/** The selected filter type over a run, with the refresh of its coefficients every fourth
    sample; cutoffAt (i) is the cutoff input of sample i. */
template <int Type, bool Option, typename CutoffAt>
void runFilter (Voice& v, const float* in, float* out, int n, const Settings& s, std::uint64_t serial, CutoffAt cutoffAt) noexcept
{
    Korg korg (v);
    Ladder ladder (v);
    SvfLowPass main (v.svf1);
    SvfLowPass extra (v.svf2);

    auto refresh = [&] (int i)
    {
        const float cutoff = std::clamp (cutoffAt (i), 0.0f, 10.0f);
        if (! v.moveCutoff (cutoff, s, serial))
            return;

        if constexpr (Type == 0)
            korg.load (v);
        else if constexpr (Type == 1)
            main.load (v.svf1);
        else
            ladder.load (v);
        extra.load (v.svf2);
    };

    auto tick = [&] (float x) -> float
    {
        if constexpr (Type == 0)
        {
            return korg.tick (x);
        }
        else
        {
            float y = Type == 1 ? main.tick (x) : ladder.tick (x);

            // The Option adds a further two-pole stage at the same cutoff.
            if constexpr (Option)
                y = extra.tick (y);
            return y;
        }
    };

    // As n = countdown; countdown = n - 1; a refresh when n <= 0, which sets it to 3.
    std::int32_t countdown = v.filterCountdown;
    for (int i = 0; i < n;)
    {
        if (countdown <= 0)
        {
            refresh (i);
            countdown = 3;
            out[i] = tick (in[i]);
            ++i;
        }

        const int steady = static_cast<int> (std::min<std::int64_t> (countdown, n - i));
        for (const int end = i + steady; i < end; ++i)
            out[i] = tick (in[i]);
        countdown -= steady;
    }
    v.filterCountdown = countdown;

    if constexpr (Type == 0)
    {
        korg.store (v);
    }
    else
    {
        if constexpr (Type == 1)
            main.store (v.svf1);
        else
            ladder.store (v);
        if constexpr (Option)
            extra.store (v.svf2);
    }
}

/** What the stages of one run hand each other: per-sample values in arrays with room for the
    fills in fours, and what the run has found out about itself. */
struct Run
{
    int from = 0;                   // the run's first sample in the call's buffers
    int n = 0;                      // samples asked for
    int m = 0;                      // samples played: fewer when the voice frees itself
    int last = 0;                   // m - 1
    bool finalRun = false;          // the run ends the call
    bool frees = false;             // the voice ends in this run
    bool lastKept = false;          // the last sample's outputs outlast the run
    int settledFrom = 0;            // from here on every envelope holds its level
    int autobendSteadyFrom = 0;     // from here on autobend[] holds one value
    bool lfo1Unheard = false, lfo2Unheard = false;      // see runLfos
    bool lfo1Advanced = false, lfo2Advanced = false;    // their phases already run up to the last sample
    const float* lfo1Mod = nullptr;
    const float* lfo2Mod = nullptr;
    bool osc2IncsFinite = true;
    bool osc1AHeard = false, osc1AFinite = false, osc1BFinite = false, osc2Heard = false;

    float env1[maxRun + slack], env2[maxRun + slack], autobendLevel[maxRun + slack];
    float notePitch[maxRun + slack], autobend[maxRun + slack];
    float lfo1[maxRun + slack], lfo1ModStore[maxRun + slack], lfo2[maxRun + slack], lfo2ModStore[maxRun + slack];
    float incA[maxRun + slack], incB[maxRun + slack], inc2[maxRun + slack];
    float out1B[maxRun + slack], widthB[maxRun + slack];
    float phaseA[maxRun + slack], out1A[maxRun + slack];
    float phase2[maxRun + slack], out2[maxRun + slack], fmSource[maxRun + slack], width2[maxRun + slack];
    float cutoffIn[maxRun + slack], oscPrev[maxRun + slack];
    float mixerOut[maxRun + slack], hpOut[maxRun + slack], filterOut[maxRun + slack];
};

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
        if (trigger != 0)
        {
            const bool lfoCondition = lfoTrigger[i] > 0.0f;
            env1Condition = trigger == 1 ? lfoCondition : (c.gate || lfoCondition);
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
        if (trigger == 0 && settled (v.env1) && settled (v.env2) && settled (v.autobendEnv))
        {
            r.settledFrom = i;
            fillRun (r.env1, i + 1, n, r.env1[i]);
            fillRun (r.env2, i + 1, n, r.env2[i]);
            break;
        }
    }

    r.last = r.m - 1;
    r.lastKept = r.finalRun || r.frees;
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
    r.lfo1Mod = lfoMod (r.lfo1, s.lfo1EnvOn, s.lfo1EnvSelect == 0 ? r.env1 : r.env2, s.lfo1EnvAmount, r.lfo1ModStore, m);

    const float* source = s.lfo2ShSource == 0 ? noise : r.lfo1;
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
            case 0:  runLfo2<0> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
            case 1:  runLfo2<1> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
            case 2:  runLfo2<2> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
            default: runLfo2<3> (r.lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, r.lfo1, source); break;
        }
    }
    r.lfo2Mod = lfoMod (r.lfo2, s.lfo2EnvOn, s.lfo2EnvSelect == 0 ? r.env1 : r.env2, s.lfo2EnvAmount, r.lfo2ModStore, m);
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
    const bool pulse = s.osc1BWave >= 3 || s.osc1BWave < 0;
    if (pulse)
        pulseWidths (r.widthB, m, s.osc1BPwmSource, s.osc1BPwmLfo, s.osc1BPulseWidth, r.lfo1, r.lfo2, r.env1);

    switch (s.osc1BWave)
    {
        case 0:  runOsc<0> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
        case 1:  runOsc<1> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
        case 2:  runOsc<2> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
        default: runOsc<3> (r.out1B, m, v.osc1BPhase, r.incB, r.widthB); break;
    }

    // Its phase, like Osc1A's, stays non-finite once it is; finite phases and widths give finite outputs.
    r.osc1BFinite = std::isfinite (v.osc1BPhase) && (! pulse || allFinite (r.widthB, m));
}

/** Osc1A: five footages locked to one master phase three octaves down. Its phase runs every
    sample; its output is worked out where something hears it and on a kept last sample. An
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
        r.out1A[last] = r.lastKept ? footageMix (r.phaseA[last], r.incA[last], footage, triangle) : 0.0f;
    }
}

/** Osc2: hard sync to Osc1B turning positive, then phase modulation by last sample's source.
    Worked out where heard and on a kept last sample; its phase runs every sample. */
OVRA_ALWAYS_INLINE void runOsc2 (Run& r, Voice& v, const Settings& s, const VoiceConstants& k, const Osc1ALink& link) noexcept
{
    const int m = r.m, last = r.last;
    const bool fmFromOsc1A = s.osc2FmSource == 0;
    const int wave = s.osc2Wave;
    const bool pulse = wave >= 3 || wave < 0;
    if (pulse)
        pulseWidths (r.width2, m, s.osc2PwmSource, s.osc2PwmLfo, s.osc2PulseWidth, r.lfo1, r.lfo2, r.env1);

    // The source's output of the previous sample; Osc1A's is worked out here if unheard.
    const auto sourceAt = [&] (int i)
    {
        if (! fmFromOsc1A)
            return i == 0 ? v.osc1BOut : r.out1B[i - 1];
        if (i == 0)
            return link.outCurrent ? v.osc1AOut : footageMix (link.phase, link.inc, s.osc1AFootage, s.osc1ATriangle);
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
        ? r.osc1AFinite && std::isfinite (v.osc1AOut) && (link.outCurrent || (std::isfinite (link.phase) && std::isfinite (link.inc)))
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
        if (r.lastKept)
            play (last);
        else
            r.out2[last] = 0.0f;
    }

    v.osc2Phase = phase;
    v.syncPrev = syncPrev;
}

/** Ring modulator (always against Osc2) and mixer. */
OVRA_ALWAYS_INLINE void runMixer (Run& r, const Settings& s) noexcept
{
    const int m = r.m;
    const float* ringIn = s.ringModSource == 0 ? r.out1A
                        : s.ringModSource == 1 ? r.out1B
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

/** Two one-pole high passes in series after the mixer. */
OVRA_ALWAYS_INLINE void runHighPasses (Run& r, Voice& v) noexcept
{
    const int m = r.m;
    float hp1 = v.hp1State, hp2 = v.hp2State;
    const float hp1Coef = v.hp1Coef, hp2Coef = v.hp2Coef;
    for (int i = 0; i < m; ++i)
    {
        const float x = r.mixerOut[i];
        hp1 = (x - hp1) * hp1Coef + hp1;
        const float y1 = x - hp1;
        hp2 = (y1 - hp2) * hp2Coef + hp2;
        r.hpOut[i] = y1 - hp2;
    }
    v.hp1State = hp1;
    v.hp2State = hp2;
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
    const bool fmFromOsc1A = s.osc2FmSource == 0;
    float start;
    const float* heard = nullptr;
    int special = -1;
    float specialValue = 0.0f;

    const int source = s.filterOscModSource;
    if (source == 0)
    {
        start = v.osc1AOut;
        if (r.osc1AHeard)
            heard = r.out1A;
        else if (fmFromOsc1A && r.osc2Heard)
            start = r.fmSource[0], heard = r.fmSource + 1;
        else if (fmFromOsc1A && r.lastKept)
            special = r.last, specialValue = r.fmSource[r.last];
    }
    else if (source == 1)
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

/** The filter over the run's high-passed mix. */
OVRA_ALWAYS_INLINE void runVoiceFilter (Run& r, Voice& v, const Settings& s, std::uint64_t serial) noexcept
{
    const auto cutoffAt = [&r] (int i) { return r.cutoffIn[i]; };
    const int m = r.m;
    const int type = s.filterType == 0 ? 0 : s.filterType == 1 ? 1 : 2;
    switch (type * 2 + (s.filterOption ? 1 : 0))
    {
        case 0:  runFilter<0, false> (v, r.hpOut, r.filterOut, m, s, serial, cutoffAt); break;
        case 1:  runFilter<0, true> (v, r.hpOut, r.filterOut, m, s, serial, cutoffAt); break;
        case 2:  runFilter<1, false> (v, r.hpOut, r.filterOut, m, s, serial, cutoffAt); break;
        case 3:  runFilter<1, true> (v, r.hpOut, r.filterOut, m, s, serial, cutoffAt); break;
        case 4:  runFilter<2, false> (v, r.hpOut, r.filterOut, m, s, serial, cutoffAt); break;
        default: runFilter<2, true> (v, r.hpOut, r.filterOut, m, s, serial, cutoffAt); break;
    }
}

/** The drive's saturation over a run. */
OVRA_TARGET_CLONES void driveRun (float* driven, const float* in, int m, float driveGain, float driveLimit) noexcept
{
    for (int i = 0; i < m; ++i)
        driven[i] = driveGain * in[i] / driveLimit;
    fastTanhRun (driven, m);
}

/** Drive, then the amplifier from Env2, adding the voice to the mix. */
OVRA_ALWAYS_INLINE void runAmplifier (const Run& r, float* mix, const VoiceConstants& k) noexcept
{
    const int m = r.m;
    const float driveLimit = k.driveLimit;
    float driven[maxRun + slack];
    driveRun (driven, r.filterOut, m, k.driveGain, driveLimit);

    float* out = mix + r.from;
    const int varying = std::min (r.settledFrom, m);
    for (int i = 0; i < varying; ++i)
    {
        const float y = driven[i] * driveLimit;
        out[i] = ampTaper (r.env2[i]) * y + out[i];
    }

    const float gain = ampTaper (r.env2[varying < m ? varying : 0]);
    for (int i = varying; i < m; ++i)
    {
        const float y = driven[i] * driveLimit;
        out[i] = gain * y + out[i];
    }
}

/** What the voice keeps of the run's last sample. */
OVRA_ALWAYS_INLINE void keepLastSample (const Run& r, Voice& v, Osc1ALink& link) noexcept
{
    const int last = r.last;
    v.lfo1Out = r.lfo1[last];
    v.lfo2Out = r.lfo2[last];
    v.osc1BOut = r.out1B[last];
    link.outCurrent = r.osc1AHeard || r.lastKept;
    if (link.outCurrent)
        v.osc1AOut = r.out1A[last];
    if (r.osc2Heard || r.lastKept)
        v.osc2Out = r.out2[last];
    link.phase = r.phaseA[last];
    link.inc = r.incA[last];

    if (r.frees)
        v.active = false;
}

/** A run's stages up to the LFOs. */
void runControls (Run& r, Voice& v, const Settings& s, const VoiceConstants& k, const CallSetup& c) noexcept
{
    runEnvelopes (r, v, s, c);
    runGlide (r, v, s, k, c);
    runAutobend (r, v, s, k, c);
    prepareLfos (r, v, k, c);
}

/** A run's stages from the LFOs to the mixer. */
void runSources (Run& r, Voice& v, Osc1ALink& link, const Settings& s, const VoiceConstants& k) noexcept
{
    runLfos (r, v, s, k);
    runPitches (r, s, k);
    runOsc1B (r, v, s);
    runOsc1A (r, v, s, k);
    runOsc2 (r, v, s, k, link);
    runMixer (r, s);
    runCutoffInputs (r, v, s);
}

/** One run of n samples from index from, stage by stage; false when the voice freed itself in
    it. finalRun tells whether the run ends the call. */
bool renderRun (Voice& v, float* mix, int from, int n, bool finalRun, Osc1ALink& link,
                const Settings& s, const VoiceConstants& k, const CallSetup& c) noexcept
{
    Run r;
    r.from = from;
    r.n = n;
    r.finalRun = finalRun;

    runControls (r, v, s, k, c);
    runSources (r, v, link, s, k);
    runHighPasses (r, v);
    runVoiceFilter (r, v, s, k.serial);
    runAmplifier (r, mix, k);
    keepLastSample (r, v, link);

    return ! r.frees;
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

/** Which samples of a run of n refresh the filter, as bits, for a countdown that starts at
    countdown: as runFilter counts, a refresh where it has run down to 0, then every fourth
    sample. Returns the countdown after the run. */
std::int32_t refreshSchedule (std::int32_t countdown, int n, std::uint64_t& bits) noexcept
{
    if (countdown >= n)
    {
        bits = 0;
        return countdown - n;
    }

    const int first = std::max<std::int32_t> (countdown, 0);
    const std::uint64_t inRun = n >= 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << n) - 1;
    bits = (std::uint64_t { 0x1111111111111111 } << first) & inRun;
    const int last = first + 4 * ((n - 1 - first) / 4);
    return 3 - (n - 1 - last);
}

#if OVRA_VECTORS
/** Up to four voices whose high passes and filter run side by side over a whole run. */
struct LaneSet
{
    Run* run[4];
    Voice* voice[4];
    int used = 0;
};

/** A lane set's filter coefficients, a slot per lane, as each voice's last refresh left them. */
struct LaneCoefficients
{
    struct SvfSlots
    {
        alignas (16) float k[4] {}, a1[4] {}, a2[4] {}, a3[4] {};

        void take (int j, const Svf& f) noexcept
        {
            k[j] = f.k;
            a1[j] = f.a1;
            a2[j] = f.a2;
            a3[j] = f.a3;
        }

        void giveTo (lanes::Svf& f) const noexcept
        {
            f.k = lanes::load (k);
            f.a1 = lanes::load (a1);
            f.a2 = lanes::load (a2);
            f.a3 = lanes::load (a3);
        }
    };

    alignas (16) float alpha[4] {}, K[4] {}, alpha0[4] {}, beta2[4] {}, beta3[4] {};
    alignas (16) std::int32_t saturate[4] {};
    alignas (16) float ladderG[4] {}, ladderK[4] {};
    SvfSlots main, extra;

    template <int Type>
    void take (int j, const Voice& v) noexcept
    {
        if constexpr (Type == 0)
        {
            alpha[j] = v.k35Alpha;
            K[j] = v.k35K;
            alpha0[j] = v.k35Alpha0;
            beta2[j] = v.k35Lpf2Beta;
            beta3[j] = v.k35Hpf3Beta;
            saturate[j] = v.k35Saturate ? -1 : 0;
        }
        else
        {
            if constexpr (Type == 1)
            {
                main.take (j, v.svf1);
            }
            else
            {
                ladderG[j] = v.ladderG;
                ladderK[j] = v.ladderK;
            }
            extra.take (j, v.svf2);
        }
    }

    template <int Type>
    OVRA_ALWAYS_INLINE void giveTo (lanes::Korg& korg, lanes::Svf& mainSvf, lanes::Ladder& ladder, lanes::Svf& extraSvf) const noexcept
    {
        if constexpr (Type == 0)
        {
            korg.alpha = lanes::load (alpha);
            korg.K = lanes::load (K);
            korg.alpha0 = lanes::load (alpha0);
            korg.beta2 = lanes::load (beta2);
            korg.beta3 = lanes::load (beta3);
            std::memcpy (&korg.saturate, saturate, sizeof korg.saturate);
        }
        else
        {
            if constexpr (Type == 1)
                main.giveTo (mainSvf);
            else
                ladder.setCoefficients (lanes::load (ladderG), lanes::load (ladderK));
            extra.giveTo (extraSvf);
        }
    }
};

/** A lane set's filter states, a slot per lane, on their way between the voices and the registers. */
template <int Type, bool Option>
struct LaneStates
{
    alignas (16) float hp1[4] {}, hp2[4] {}, hpCoef1[4] {}, hpCoef2[4] {};
    alignas (16) float f[4][4] {};          // Korg s1 s2 s3, Svf ic1eq ic2eq, or the ladder's four
    alignas (16) float x[2][4] {};          // the extra stage's ic1eq ic2eq
    alignas (16) float svf[2][3][4] {};     // lp bp hp of the main and extra Svf after the run

    void takeFrom (int j, const Voice& v) noexcept
    {
        hpCoef1[j] = v.hp1Coef;
        hpCoef2[j] = v.hp2Coef;
        hp1[j] = v.hp1State;
        hp2[j] = v.hp2State;

        if constexpr (Type == 0)
        {
            f[0][j] = v.k35Lpf1State;
            f[1][j] = v.k35Lpf2State;
            f[2][j] = v.k35Hpf3State;
        }
        else if constexpr (Type == 1)
        {
            f[0][j] = v.svf1.ic1eq;
            f[1][j] = v.svf1.ic2eq;
        }
        else
        {
            for (int stage = 0; stage < 4; ++stage)
                f[stage][j] = v.ladderState[stage];
        }

        if constexpr (Type != 0 && Option)
        {
            x[0][j] = v.svf2.ic1eq;
            x[1][j] = v.svf2.ic2eq;
        }
    }

    void giveTo (int j, Voice& v) const noexcept
    {
        v.hp1State = hp1[j];
        v.hp2State = hp2[j];

        const auto giveSvf = [this, j] (Svf& to, const float* ic1eq, const float* ic2eq, int which)
        {
            to.ic1eq = ic1eq[j];
            to.ic2eq = ic2eq[j];
            to.lp = svf[which][0][j];
            to.bp = svf[which][1][j];
            to.hp = svf[which][2][j];
        };

        if constexpr (Type == 0)
        {
            v.k35Lpf1State = f[0][j];
            v.k35Lpf2State = f[1][j];
            v.k35Hpf3State = f[2][j];
        }
        else if constexpr (Type == 1)
        {
            giveSvf (v.svf1, f[0], f[1], 0);
        }
        else
        {
            for (int stage = 0; stage < 4; ++stage)
                v.ladderState[stage] = f[stage][j];
        }

        if constexpr (Type != 0 && Option)
            giveSvf (v.svf2, x[0], x[1], 1);
    }
};

/** The high passes and the selected filter, four lanes in registers. */
template <int Type, bool Option>
struct LaneFilters
{
    lanes::HighPasses hp {};
    lanes::Korg korg {};
    lanes::Svf main {}, extra {};
    lanes::Ladder ladder {};

    OVRA_ALWAYS_INLINE void load (const LaneStates<Type, Option>& from) noexcept
    {
        using lanes::load;
        hp.coef1 = load (from.hpCoef1);
        hp.coef2 = load (from.hpCoef2);
        hp.s1 = load (from.hp1);
        hp.s2 = load (from.hp2);
        if constexpr (Type == 0)
        {
            korg.s1 = load (from.f[0]);
            korg.s2 = load (from.f[1]);
            korg.s3 = load (from.f[2]);
        }
        else if constexpr (Type == 1)
        {
            main.ic1eq = load (from.f[0]);
            main.ic2eq = load (from.f[1]);
        }
        else
        {
            ladder.s0 = load (from.f[0]);
            ladder.s1 = load (from.f[1]);
            ladder.s2 = load (from.f[2]);
            ladder.s3 = load (from.f[3]);
        }
        extra.ic1eq = load (from.x[0]);
        extra.ic2eq = load (from.x[1]);
    }

    OVRA_ALWAYS_INLINE void store (LaneStates<Type, Option>& to) const noexcept
    {
        using lanes::store;
        store (to.hp1, hp.s1);
        store (to.hp2, hp.s2);
        if constexpr (Type == 0)
        {
            store (to.f[0], korg.s1);
            store (to.f[1], korg.s2);
            store (to.f[2], korg.s3);
        }
        else if constexpr (Type == 1)
        {
            store (to.f[0], main.ic1eq);
            store (to.f[1], main.ic2eq);
        }
        else
        {
            store (to.f[0], ladder.s0);
            store (to.f[1], ladder.s1);
            store (to.f[2], ladder.s2);
            store (to.f[3], ladder.s3);
        }

        int which = 0;
        for (const lanes::Svf* f : { &main, &extra })
        {
            store (to.svf[which][0], f->lp);
            store (to.svf[which][1], f->bp);
            store (to.svf[which][2], f->hp);
            ++which;
        }
        store (to.x[0], extra.ic1eq);
        store (to.x[1], extra.ic2eq);
    }

    OVRA_ALWAYS_INLINE void take (const LaneCoefficients& c) noexcept
    {
        c.giveTo<Type> (korg, main, ladder, extra);
    }

    OVRA_ALWAYS_INLINE lanes::Float4 tick (lanes::Float4 x) noexcept
    {
        lanes::Float4 y = hp.tick (x);
        if constexpr (Type == 0)
        {
            y = korg.tick (y);
        }
        else
        {
            if constexpr (Type == 1)
            {
                main.tick (y);
                y = main.lp;
            }
            else
            {
                y = ladder.tick (y);
            }

            // The Option adds a further two-pole stage at the same cutoff.
            if constexpr (Option)
            {
                extra.tick (y);
                y = extra.lp;
            }
        }
        return y;
    }
};

/** The high passes and the filter of a lane set, each lane the scalar path's operations on its
    voice, the coefficients refreshed lane by lane on the samples that voice's countdown gives. */
template <int Type, bool Option>
OVRA_ALWAYS_INLINE void runFiltersSideBySide (const LaneSet& set, int n, const Settings& s, std::uint64_t serial) noexcept
{
    static_assert (maxRun <= 64, "one bit per sample");

    alignas (16) float unused[maxRun + slack] = {};
    const float* in[4];
    float* out[4];
    for (int j = 0; j < 4; ++j)
    {
        in[j] = j < set.used ? set.run[j]->mixerOut : unused;
        out[j] = j < set.used ? set.run[j]->filterOut : unused;
    }

    lanes::Float4 x[maxRun + slack];
    lanes::interleave (x, in, n);

    LaneCoefficients coefficients;
    LaneStates<Type, Option> states;
    std::int32_t countdownAfter[4] = {};
    std::uint64_t refreshes[4] = {}, anyRefresh = 0;
    for (int j = 0; j < set.used; ++j)
    {
        const Voice& v = *set.voice[j];
        states.takeFrom (j, v);
        coefficients.take<Type> (j, v);
        countdownAfter[j] = refreshSchedule (v.filterCountdown, n, refreshes[j]);
        anyRefresh |= refreshes[j];
    }

    LaneFilters<Type, Option> filters;
    filters.load (states);
    filters.take (coefficients);

    for (int i = 0; i < n;)
    {
        if ((anyRefresh >> i) & 1)
        {
            for (int j = 0; j < set.used; ++j)
            {
                if (((refreshes[j] >> i) & 1) == 0)
                    continue;

                const float cutoff = std::clamp (set.run[j]->cutoffIn[i], 0.0f, 10.0f);
                Voice& v = *set.voice[j];
                if (v.moveCutoff (cutoff, s, serial))
                    coefficients.take<Type> (j, v);
            }
            filters.take (coefficients);
        }

        // Up to the next refresh in any lane.
        const std::uint64_t later = i + 1 < 64 ? anyRefresh & (~std::uint64_t { 0 } << (i + 1)) : 0;
        const int next = later != 0 ? std::min (__builtin_ctzll (later), n) : n;
        for (; i < next; ++i)
            x[i] = filters.tick (x[i]);
    }

    lanes::deinterleave (out, x, n);

    filters.store (states);
    for (int j = 0; j < set.used; ++j)
    {
        states.giveTo (j, *set.voice[j]);
        set.voice[j]->filterCountdown = countdownAfter[j];
    }
}

OVRA_TARGET_CLONES void runFiltersSideBySide (const LaneSet& set, int n, const Settings& s, std::uint64_t serial) noexcept
{
    const int type = s.filterType == 0 ? 0 : s.filterType == 1 ? 1 : 2;
    switch (type * 2 + (s.filterOption ? 1 : 0))
    {
        case 0:  runFiltersSideBySide<0, false> (set, n, s, serial); break;
        case 1:  runFiltersSideBySide<0, true> (set, n, s, serial); break;
        case 2:  runFiltersSideBySide<1, false> (set, n, s, serial); break;
        case 3:  runFiltersSideBySide<1, true> (set, n, s, serial); break;
        case 4:  runFiltersSideBySide<2, false> (set, n, s, serial); break;
        default: runFiltersSideBySide<2, true> (set, n, s, serial); break;
    }
}
#endif

} // namespace

VoiceConstants::VoiceConstants (const Settings& s) noexcept
{
    static std::atomic<std::uint64_t> made { 0 };
    serial = made.fetch_add (1, std::memory_order_relaxed) + 1;

    const float sr = s.sampleRate;
    sampleRate = sr;
    glideCoef = s.glideOn ? 1.0f - onePolePole (s.portamentoHz, sr) : 0.0f;
    autobendCoef = 1.0f - onePolePole (s.autobendHz, sr);
    env1 = Envelope::ratesFor (s.env1Attack, s.env1Decay, s.env1Sustain, s.env1Release, sr);
    env2 = Envelope::ratesFor (s.env2Attack, s.env2Decay, s.env2Sustain, s.env2Release, sr);
    highPassCoef = 1.0f - onePolePole (s.highPassHz, sr);
    lfo1Inc = s.lfo1Hz / sr;
    lfo2Inc = s.lfo2Hz / sr;

    driveGain = 0.15f * s.drive + 0.5f;
    driveLimit = 10.0f - 0.5f * s.drive;

    // Osc1A's footages and Osc2's wave cost more than the rest of the oscillators together. When
    // neither the mixer, the ring modulator nor the cutoff hears them, they are worked out only
    // where a result is read: on the call's last sample, whose outputs the voice keeps, and for
    // Osc2's phase modulation on that sample. Their phases still run every sample. A skipped
    // output can only turn non-finite through a phase, held LFO value or level that stays so, so
    // the last sample still hands it to the guard. The static ring input is a block buffer, not
    // voice state: it always meets Osc2, even at level 0.
    const bool fmFromOsc1A = s.osc2FmSource == 0;
    osc2Heard = s.mixOsc2 != 0.0f || s.mixRing != 0.0f || s.ringModSource == 2
             || (s.filterOscModSource != 0 && s.filterOscModSource != 1 && s.filterOscMod != 0.0f);
    osc1AHeard = s.mixOsc1A != 0.0f || (s.ringModSource == 0 && s.mixRing != 0.0f)
              || (s.filterOscModSource == 0 && s.filterOscMod != 0.0f)
              || (fmFromOsc1A && s.osc2FmAmount != 0.0f && osc2Heard);

    footagesFinite = std::isfinite (s.osc1AFootage[0]) && std::isfinite (s.osc1AFootage[1]) && std::isfinite (s.osc1AFootage[2])
                  && std::isfinite (s.osc1AFootage[3]) && std::isfinite (s.osc1AFootage[4]);

    plainPitches = s.osc1BLfo1Depth == 0.0f && s.osc1BLfo2Depth == 0.0f && s.osc1BAutobend == 0.0f
                && s.osc2Lfo1Depth == 0.0f && s.osc2Lfo2Depth == 0.0f && s.osc2Autobend == 0.0f;

    // An LFO is heard where its output is multiplied by something that may not be 0: a pitch
    // depth (or its envelope scaling, which a non-finite level would spoil), the cutoff, a pulse
    // width, LFO2's sync or S/H input. A saw, square or sine from a finite phase is finite, so
    // the 0 it meets elsewhere makes a zero. An S/H wave keeps its held value and always counts.
    const auto pulse = [] (int wave) { return wave >= 3 || wave < 0; };
    const auto widthReads = [&] (int lfo)
    {
        return (pulse (s.osc1BWave) && s.osc1BPwmSource == 0 && (s.osc1BPwmLfo == 0 ? 0 : 1) == lfo)
            || (pulse (s.osc2Wave) && s.osc2PwmSource == 0 && (s.osc2PwmLfo == 0 ? 0 : 1) == lfo);
    };
    const bool plainWave1 = s.lfo1Wave >= 0 && s.lfo1Wave <= 2;
    const bool plainWave2 = s.lfo2Wave >= 0 && s.lfo2Wave <= 2;
    lfo1Heard = ! plainPitches || ! plainWave1 || s.lfo1EnvOn || s.filterLfo1Mod != 0.0f || widthReads (0)
             || s.lfo2SyncToLfo1 != 0.0f || (! plainWave2 && s.lfo2ShSource != 0);
    lfo2Heard = ! plainPitches || ! plainWave2 || s.lfo2EnvOn || s.filterLfo2Mod != 0.0f || widthReads (1)
             || s.lfo2SyncToLfo1 != 0.0f;
}

void Voice::render (float* mix, int start, int count, const Settings& s) noexcept
{
    if (active)
        play (mix, start, count, s, VoiceConstants (s));
}

void Voice::play (float* mix, int start, int count, const Settings& s, const VoiceConstants& k) noexcept
{
    if (! active)
        return;

    const CallSetup c = beginCall (*this, s, k);
    Osc1ALink link;
    for (int from = start, end = start + count; from < end;)
    {
        const int n = std::min (end - from, maxRun);
        if (! renderRun (*this, mix, from, n, from + n == end, link, s, k, c))
            break;
        from += n;
    }

    endCall (*this);
}

//==============================================================================
struct VoiceEnsemble::Scratch
{
    struct Player
    {
        Voice* voice = nullptr;
        CallSetup call {};
        Osc1ALink link;
        bool started = false, playing = false;
        Run run;
    };

    Player players[capacity];
};

VoiceEnsemble::VoiceEnsemble() : scratch (std::make_unique<Scratch>()) {}
VoiceEnsemble::~VoiceEnsemble() = default;

#if OVRA_VECTORS
namespace
{
/** The phases of unheard LFOs up to the run's last sample, four voices at a time; a voice left
    over alone, or one that ends in the run, is left to runLfos. */
template <typename Player>
void advanceUnheardLfos (Player* players, int count, int n, const VoiceConstants& k) noexcept
{
    const auto advance = [&] (auto unheard, auto advanced, auto phaseOf, float inc)
    {
        float* phases[4];
        bool* done[4];
        int used = 0;
        const auto flush = [&]
        {
            if (used > 1)
            {
                lanes::Float4 phase {};
                for (int j = 0; j < used; ++j)
                    phase[j] = *phases[j];
                phase = lanes::advancePhases (phase, lanes::splat (inc), n - 1);
                for (int j = 0; j < used; ++j)
                {
                    *phases[j] = phase[j];
                    *done[j] = true;
                }
            }
            used = 0;
        };

        for (int p = 0; p < count; ++p)
        {
            auto& player = players[p];
            Run& r = player.run;
            if (! player.playing || ! (r.*unheard) || r.m != r.n)
                continue;

            phases[used] = &(player.voice->*phaseOf);
            done[used] = &(r.*advanced);
            if (++used == 4)
                flush();
        }
        flush();
    };

    advance (&Run::lfo1Unheard, &Run::lfo1Advanced, &Voice::lfo1Phase, k.lfo1Inc);
    advance (&Run::lfo2Unheard, &Run::lfo2Advanced, &Voice::lfo2Phase, k.lfo2Inc);
}
} // namespace
#endif

void VoiceEnsemble::play (Voice* const* voices, int count, float* mix, int start, int n,
                          const Settings& s, const VoiceConstants& k) noexcept
{
    auto* const players = scratch->players;
    count = std::min (count, capacity);

    for (int p = 0; p < count; ++p)
    {
        auto& player = players[p];
        player.voice = voices[p];
        player.playing = player.started = player.voice->active;
        if (player.started)
        {
            player.call = beginCall (*player.voice, s, k);
            player.link = {};
        }
    }

    // Where the filter's drive is not 1 the lanes, which leave it out, do not serve.
    const bool ladder = s.filterType != 0 && s.filterType != 1;

    for (int from = start, end = start + n; from < end;)
    {
        const int len = std::min (end - from, maxRun);

        for (int p = 0; p < count; ++p)
        {
            auto& player = players[p];
            if (! player.playing)
                continue;

            Run& r = player.run;
            r.from = from;
            r.n = len;
            r.finalRun = from + len == end;
            runControls (r, *player.voice, s, k, player.call);
        }

#if OVRA_VECTORS
        advanceUnheardLfos (players, count, len, k);
#endif
        for (int p = 0; p < count; ++p)
            if (players[p].playing)
                runSources (players[p].run, *players[p].voice, players[p].link, s, k);

        // Voices that play the whole run share registers four at a time; a voice that ends in
        // it, or one left over alone, takes the scalar path.
#if OVRA_VECTORS
        LaneSet set;
        const auto flush = [&]
        {
            if (set.used == 1)
            {
                runHighPasses (*set.run[0], *set.voice[0]);
                runVoiceFilter (*set.run[0], *set.voice[0], s, k.serial);
            }
            else if (set.used > 1)
            {
                runFiltersSideBySide (set, len, s, k.serial);
            }
            set.used = 0;
        };
#endif
        for (int p = 0; p < count; ++p)
        {
            auto& player = players[p];
            if (! player.playing)
                continue;

            Run& r = player.run;
            Voice& v = *player.voice;
#if OVRA_VECTORS
            if (r.m == r.n && ! (ladder && v.ladderDrive != 1.0f))
            {
                set.run[set.used] = &r;
                set.voice[set.used] = &v;
                if (++set.used == 4)
                    flush();
                continue;
            }
#endif
            runHighPasses (r, v);
            runVoiceFilter (r, v, s, k.serial);
        }
#if OVRA_VECTORS
        flush();
#endif

        for (int p = 0; p < count; ++p)
        {
            auto& player = players[p];
            if (! player.playing)
                continue;

            runAmplifier (player.run, mix, k);
            keepLastSample (player.run, *player.voice, player.link);
            player.playing = ! player.run.frees;
        }

        from += len;
    }

    for (int p = 0; p < count; ++p)
        if (players[p].started)
            endCall (*players[p].voice);
}

float Voice::tickFilter (float x, const Settings& s) noexcept
{
    // One sample through the run's filter, without a refresh: the countdown is held above 0.
    float out = 0.0f;
    const std::int32_t countdown = filterCountdown;
    filterCountdown = 1;
    const auto noCutoff = [] (int) { return 0.0f; };
    const int type = s.filterType == 0 ? 0 : s.filterType == 1 ? 1 : 2;
    switch (type * 2 + (s.filterOption ? 1 : 0))
    {
        case 0:  runFilter<0, false> (*this, &x, &out, 1, s, 0, noCutoff); break;
        case 1:  runFilter<0, true> (*this, &x, &out, 1, s, 0, noCutoff); break;
        case 2:  runFilter<1, false> (*this, &x, &out, 1, s, 0, noCutoff); break;
        case 3:  runFilter<1, true> (*this, &x, &out, 1, s, 0, noCutoff); break;
        case 4:  runFilter<2, false> (*this, &x, &out, 1, s, 0, noCutoff); break;
        default: runFilter<2, true> (*this, &x, &out, 1, s, 0, noCutoff); break;
    }
    filterCountdown = countdown;
    return out;
}

} // namespace Ovra
