// Ovra — one synthesizer voice.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Voice.h"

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

#if defined (__GNUC__) || defined (__clang__)
/** value into a[from .. to - 1], and possibly into up to three elements after those. */
void fillRun (float* a, int from, int to, float value) noexcept
{
    const detail::Float4 four = { value, value, value, value };
    for (int i = from; i < to; i += 4)
        std::memcpy (a + i, &four, sizeof four);
}
#else
void fillRun (float* a, int from, int to, float value) noexcept
{
    for (int i = from; i < to; i += 4)
        a[i] = a[i + 1] = a[i + 2] = a[i + 3] = value;
}
#endif

/** Whether every value is finite: x * 0 is 0 for those and NaN for the rest. */
bool allFinite (const float* x, int n) noexcept
{
    float probe = 0.0f;
    for (int i = 0; i < n; ++i)
        probe += x[i] * 0.0f;
    return probe == 0.0f;
}

/** Whether a sum of values shows them all finite; one that overflowed only says no. */
bool finiteSum (float sum) noexcept
{
    return sum - sum == 0.0f;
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

/** LFO1 over a run; returns the sum of its outputs. */
template <int Wave, bool Invert>
float runLfo (float* out, int n, float& phaseRef, float inc, float& heldRef, bool& shPrevRef,
              const float* source) noexcept
{
    float phase = phaseRef, held = heldRef, sum = 0.0f;
    bool shPrev = shPrevRef;

    for (int i = 0; i < n; ++i)
    {
        float x = lfoWave (Wave, phase, held, shPrev, source[i]);
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        if constexpr (Invert)
            x = -x;
        out[i] = x;
        sum += x;
    }

    phaseRef = phase;
    heldRef = held;
    shPrevRef = shPrev;
    return sum;
}

float runLfo (int wave, float* out, int n, float& phase, float inc, float& held, bool& shPrev,
              const float* source, bool invert) noexcept
{
    switch (wave)
    {
        case 0:  return invert ? runLfo<0, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<0, false> (out, n, phase, inc, held, shPrev, source);
        case 1:  return invert ? runLfo<1, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<1, false> (out, n, phase, inc, held, shPrev, source);
        case 2:  return invert ? runLfo<2, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<2, false> (out, n, phase, inc, held, shPrev, source);
        default: return invert ? runLfo<3, true> (out, n, phase, inc, held, shPrev, source)
                        : runLfo<3, false> (out, n, phase, inc, held, shPrev, source);
    }
}

/** LFO2: restarted whenever LFO1 turns positive (with its sync on), else as runLfo. */
template <int Wave>
float runLfo2 (float* out, int n, Voice& v, float inc, float syncAmount, const float* lfo1,
               const float* source) noexcept
{
    float phase = v.lfo2Phase, held = v.lfo2Held, sum = 0.0f;
    bool shPrev = v.lfo2ShPrev, syncPrev = v.lfo2SyncPrev;

    for (int i = 0; i < n; ++i)
    {
        const bool sync = lfo1[i] * syncAmount > 0.0f;
        if (sync && ! syncPrev)
            phase = 0.0f;
        syncPrev = sync;

        const float x = lfoWave (Wave, phase, held, shPrev, source[i]);
        out[i] = x;
        sum += x;
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    v.lfo2Phase = phase;
    v.lfo2Held = held;
    v.lfo2ShPrev = shPrev;
    v.lfo2SyncPrev = syncPrev;
    return sum;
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

template <int Wave>
void runOsc (float* out, int n, float& phaseRef, const float* inc, const float* width) noexcept
{
    float phase = phaseRef;

    for (int i = 0; i < n; ++i)
    {
        phase += inc[i];
        if (phase >= 1.0f)
            phase = frac (phase);
        out[i] = oscWave (Wave, phase, inc[i], Wave >= 3 ? width[i] : 0.5f);
    }

    phaseRef = phase;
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
struct Ladder
{
    float G, K, inputGain, drive, f0, f1, f2, f3, norm;
    bool unitDrive;
    float s0, s1, s2, s3;

    explicit Ladder (const Voice& v) noexcept
        : s0 (v.ladderState[0]), s1 (v.ladderState[1]), s2 (v.ladderState[2]), s3 (v.ladderState[3])
    {
        load (v);
    }

    OVRA_ALWAYS_INLINE void load (const Voice& v) noexcept
    {
        G = v.ladderG;
        K = v.ladderK;
        inputGain = 1.0f + 0.25f * v.ladderK;
        drive = v.ladderDrive;
        unitDrive = v.ladderDrive == 1.0f;

        // What the fourth stage would put out from each state alone.
        const float oneMinusG = 1.0f - G;
        f0 = G * G * G * oneMinusG;
        f1 = G * G * oneMinusG;
        f2 = G * oneMinusG;
        f3 = oneMinusG;
        norm = 1.0f + K * (G * G * G * G);
    }

    OVRA_ALWAYS_INLINE float tick (float x) noexcept
    {
        const float in = x * 3.0f * 0.2f * inputGain;

        // The feedback equation is solved for the input instead of delaying it a sample.
        const float S = f0 * s0 + f1 * s1 + f2 * s2 + f3 * s3;
        float u = (in - K * S) / norm;
        // Scaling by a drive of exactly 1 changes nothing, and it is always 1.
        u = unitDrive ? fastTanh (u) : fastTanh (u * drive) / drive;

        for (float* state : { &s0, &s1, &s2, &s3 })
        {
            const float v = (u - *state) * G;
            const float y = *state + v;
            *state = y + v;
            u = y;
        }

        return u * 5.0f;
    }

    void store (Voice& v) const noexcept
    {
        v.ladderState[0] = s0;
        v.ladderState[1] = s1;
        v.ladderState[2] = s2;
        v.ladderState[3] = s3;
    }
};

/** Two one-pole low passes with a one-pole high pass in the feedback path, solved without a
    unit delay; coefficients and states in registers. */
struct Korg
{
    float alpha, K, alpha0, beta2, beta3;
    bool saturate;
    float s1, s2, s3;

    explicit Korg (const Voice& v) noexcept
        : s1 (v.k35Lpf1State), s2 (v.k35Lpf2State), s3 (v.k35Hpf3State)
    {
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

    OVRA_ALWAYS_INLINE float tick (float x) noexcept
    {
        const float in = x * 0.2f;

        float v = (in - s1) * alpha;
        const float y1 = v + s1;
        s1 = y1 + v;

        float u = ((beta2 * s2 + y1) + beta3 * s3) * alpha0;
        if (saturate)
            u = fastTanh (2.0f * u) * 0.5f;

        v = (u - s2) * alpha;
        const float y = v + s2;
        s2 = y + v;

        v = (K * y - s3) * alpha;
        s3 = v + s3 + v;

        return y * 5.0f;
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

/** A run's cutoff input per sample, from the arrays the earlier stages filled. */
struct CutoffInputs
{
    const Settings& s;
    const float *lfo1, *lfo2, *env1, *env2;
    float start = 0.0f;                 // the oscillator's output before the run
    const float* heard = nullptr;       // its outputs, when worked out every sample
    int special = -1;                   // a sample that reads specialValue instead of start
    float specialValue = 0.0f;

    OVRA_ALWAYS_INLINE float operator() (int i) const noexcept
    {
        const float oscPrev = i == special ? specialValue
                            : heard != nullptr && i > 0 ? heard[i - 1]
                                                        : start;
        return cutoffFrom (s, oscPrev, lfo1[i], lfo2[i], env1[i], env2[i]);
    }
};

/** The selected filter type over a run, with the refresh of its coefficients every fourth
    sample; cutoffAt (i) is the cutoff input of sample i. */
template <int Type, bool Option, typename CutoffAt>
void runFilter (Voice& v, const float* in, float* out, int n, const Settings& s, CutoffAt cutoffAt) noexcept
{
    Korg korg (v);
    Ladder ladder (v);
    SvfLowPass main (v.svf1);
    SvfLowPass extra (v.svf2);

    float lastCutoff = std::numeric_limits<float>::quiet_NaN();
    auto refresh = [&] (int i)
    {
        const float cutoff = std::clamp (cutoffAt (i), 0.0f, 10.0f);
        if (cutoff == lastCutoff)
            return;

        lastCutoff = cutoff;
        v.setCutoff (cutoff, s);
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

/** One run of n samples from index from; false when the voice freed itself in it. finalRun
    tells whether the run ends the call. */
bool renderRun (Voice& v, float* mix, int from, int n, bool finalRun, Osc1ALink& link,
                const Settings& s, const VoiceConstants& k, const CallSetup& c) noexcept
{
    float env1[maxRun + slack], env2[maxRun + slack], autobendLevel[maxRun + slack];

    // Envelope edges, then levels; every later stage reads these. The voice ends on the sample
    // in which the key is up and Env2 has run out.
    int m = n;
    bool frees = false;
    int settledFrom = n;
    {
        const int trigger = s.env1Trigger;
        const float* lfoTrigger = s.lfoTrigger + from;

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
            env1[i] = v.env1.level;
            env2[i] = v.env2.level;
            autobendLevel[i] = v.autobendEnv.level;

            if (! c.gate && v.env2.stage == EnvStage::Idle)
            {
                m = i + 1;
                frees = true;
                break;
            }

            // With every condition fixed for the call, Sustain and Idle hold their levels and see
            // no further edge.
            if (trigger == 0 && settled (v.env1) && settled (v.env2) && settled (v.autobendEnv))
            {
                settledFrom = i;
                fillRun (env1, i + 1, n, env1[i]);
                fillRun (env2, i + 1, n, env2[i]);
                break;
            }
        }
    }

    // Glide, then gliss steps in semitones on top of the glide.
    float notePitch[maxRun + slack];
    {
        const auto noteOf = [gliss = s.gliss] (float p) { return gliss ? std::round (p * 12.0f) / 12.0f : p; };

        if (s.glideOn)
        {
            float pitch = v.pitch;
            for (int i = 0; i < m; ++i)
            {
                pitch = (c.glideTarget - pitch) * k.glideCoef + pitch;
                notePitch[i] = noteOf (pitch);
            }
            v.pitch = pitch;
        }
        else
        {
            v.pitch = c.glideTarget;
            fillRun (notePitch, 0, m, noteOf (c.glideTarget));
        }
    }

    // Autobend: an offset that starts at 20 on a key press and falls as the follower rises.
    float autobend[maxRun + slack];
    int autobendSteadyFrom = m;     // from here on autobend[] holds one value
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
        for (; i < m; ++i)
        {
            const float level = autobendLevel[std::min (i, settledFrom)];
            const float next = (level - smoothed) * k.autobendCoef + smoothed;
            // On a level that no longer moves, a smoother that stands still stays so.
            if (i >= settledFrom && sameBits (next, smoothed))
                break;
            smoothed = next;
            autobend[i] = offsetOf (smoothed);
        }
        autobendSteadyFrom = i;
        if (i < m)
            autobend[i] = offsetOf (smoothed);
        v.autobendSmoothed = smoothed;
    }

    // LFO1; its key sync holds for the whole call, so only a call's first sample can restart it.
    float lfo1[maxRun + slack], lfo1ModStore[maxRun + slack], lfo1Sum;
    {
        if (c.lfo1SyncOn && ! v.lfo1SyncPrev)
            v.lfo1Phase = 0.0f;
        v.lfo1SyncPrev = c.lfo1SyncOn;

        lfo1Sum = runLfo (s.lfo1Wave, lfo1, m, v.lfo1Phase, k.lfo1Inc, v.lfo1Held, v.lfo1ShPrev, s.noise + from, s.lfo1Invert);
    }
    const float* lfo1Mod = lfoMod (lfo1, s.lfo1EnvOn, s.lfo1EnvSelect == 0 ? env1 : env2, s.lfo1EnvAmount, lfo1ModStore, m);

    // LFO2, restarted when LFO1 turns positive.
    float lfo2[maxRun + slack], lfo2ModStore[maxRun + slack], lfo2Sum;
    {
        const float* source = s.lfo2ShSource == 0 ? s.noise + from : lfo1;
        switch (s.lfo2Wave)
        {
            case 0:  lfo2Sum = runLfo2<0> (lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, lfo1, source); break;
            case 1:  lfo2Sum = runLfo2<1> (lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, lfo1, source); break;
            case 2:  lfo2Sum = runLfo2<2> (lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, lfo1, source); break;
            default: lfo2Sum = runLfo2<3> (lfo2, m, v, k.lfo2Inc, s.lfo2SyncToLfo1, lfo1, source); break;
        }
    }
    const float* lfo2Mod = lfoMod (lfo2, s.lfo2EnvOn, s.lfo2EnvSelect == 0 ? env1 : env2, s.lfo2EnvAmount, lfo2ModStore, m);

    // Modulated pitches and their increments; Osc1A and Osc1B share osc1Pitch. An increment is
    // worked out again only when its pitch moves.
    float incA[maxRun + slack], incB[maxRun + slack], inc2[maxRun + slack];
    bool osc2IncsFinite = true;
    {
        constexpr float none = std::numeric_limits<float>::quiet_NaN();
        float lastOsc1Pitch = none, masterInc = 0.0f, bInc = 0.0f;
        float lastOsc2Pitch = none, osc2Inc = 0.0f;
        const float sr = k.sampleRate;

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

            incA[i] = masterInc;
            incB[i] = bInc;
            inc2[i] = osc2Inc;
        };

        // With every depth at 0, each modulation term is a zero when its source is finite; the
        // sums then equal the plain pitches, and the sign of a zero pitch reaches no increment.
        const bool plain = k.plainPitches
                        && (s.lfo1EnvOn ? allFinite (lfo1Mod, m) : finiteSum (lfo1Sum))
                        && (s.lfo2EnvOn ? allFinite (lfo2Mod, m) : finiteSum (lfo2Sum))
                        && allFinite (autobend, std::min (autobendSteadyFrom + 1, m));
        if (plain && ! s.glideOn)
        {
            increments (0, notePitch[0], notePitch[0] + s.osc2Detune + s.osc2Octave);
            fillRun (incA, 1, m, incA[0]);
            fillRun (incB, 1, m, incB[0]);
            fillRun (inc2, 1, m, inc2[0]);
        }
        else if (plain)
        {
            for (int i = 0; i < m; ++i)
                increments (i, notePitch[i], notePitch[i] + s.osc2Detune + s.osc2Octave);
        }
        else
        {
            if (autobendSteadyFrom < m)
                fillRun (autobend, autobendSteadyFrom + 1, m, autobend[autobendSteadyFrom]);

            for (int i = 0; i < m; ++i)
            {
                const float osc1Pitch = lfo2Mod[i] * s.osc1BLfo2Depth * 0.1f + notePitch[i]
                                      + lfo1Mod[i] * s.osc1BLfo1Depth * 0.1f
                                      + autobend[i] * s.osc1BAutobend * 0.1f;
                const float osc2Pitch = lfo2Mod[i] * s.osc2Lfo2Depth * 0.1f + notePitch[i]
                                      + lfo1Mod[i] * s.osc2Lfo1Depth * 0.1f + s.osc2Detune
                                      + autobend[i] * s.osc2Autobend * 0.1f + s.osc2Octave;
                increments (i, osc1Pitch, osc2Pitch);
            }
        }
    }

    const int last = m - 1;
    const bool lastKept = finalRun || frees;

    // Osc1B, held to the keyboard's range before its octave switch.
    float out1B[maxRun + slack], widthB[maxRun + slack];
    if (s.osc1BWave >= 3 || s.osc1BWave < 0)
        pulseWidths (widthB, m, s.osc1BPwmSource, s.osc1BPwmLfo, s.osc1BPulseWidth, lfo1, lfo2, env1);
    switch (s.osc1BWave)
    {
        case 0:  runOsc<0> (out1B, m, v.osc1BPhase, incB, widthB); break;
        case 1:  runOsc<1> (out1B, m, v.osc1BPhase, incB, widthB); break;
        case 2:  runOsc<2> (out1B, m, v.osc1BPhase, incB, widthB); break;
        default: runOsc<3> (out1B, m, v.osc1BPhase, incB, widthB); break;
    }
    // Its phase, like Osc1A's, stays non-finite once it is; finite phases and widths give finite outputs.
    const bool osc1BFinite = std::isfinite (v.osc1BPhase) && (! (s.osc1BWave >= 3 || s.osc1BWave < 0) || allFinite (widthB, m));

    // Osc1A: five footages locked to one master phase three octaves down. Its phase runs every
    // sample; its output is worked out where something hears it and on a kept last sample. An
    // output not worked out is 0 and meets a level of 0.
    float phaseA[maxRun + slack], out1A[maxRun + slack];
    bool osc1AHeard, osc1AFinite;
    {
        float phase = v.osc1APhase;
        for (int i = 0; i < m; ++i)
        {
            phase += incA[i];
            if (phase >= 1.0f)
                phase = frac (phase);
            phaseA[i] = phase;
        }
        v.osc1APhase = phase;

        const auto& footage = s.osc1AFootage;
        const bool triangle = s.osc1ATriangle;
        // An unheard output still reaches the mix as NaN times a level of 0 when it is not finite;
        // it is worked out then, so the mix carries the NaN the formulas give. A non-finite
        // increment or phase leaves the phase non-finite to the end of the run, and from finite
        // phases, increments and levels every footage is finite.
        osc1AFinite = std::isfinite (phase) && k.footagesFinite;
        osc1AHeard = k.osc1AHeard || ! osc1AFinite;
        if (osc1AHeard)
        {
            footageMixRun (out1A, phaseA, incA, m, footage, triangle);
        }
        else
        {
            fillRun (out1A, 0, last, 0.0f);
            out1A[last] = lastKept ? footageMix (phaseA[last], incA[last], footage, triangle) : 0.0f;
        }
    }

    // Osc2: hard sync to Osc1B turning positive, then phase modulation by last sample's source.
    // Worked out where heard and on a kept last sample; its phase runs every sample.
    const bool fmFromOsc1A = s.osc2FmSource == 0;
    float out2[maxRun + slack], fmSource[maxRun + slack], width2[maxRun + slack];
    bool osc2Heard;
    {
        const int wave = s.osc2Wave;
        if (wave >= 3 || wave < 0)
            pulseWidths (width2, m, s.osc2PwmSource, s.osc2PwmLfo, s.osc2PulseWidth, lfo1, lfo2, env1);

        // The source's output of the previous sample; Osc1A's is worked out here if unheard.
        const auto sourceAt = [&] (int i)
        {
            if (! fmFromOsc1A)
                return i == 0 ? v.osc1BOut : out1B[i - 1];
            if (i == 0)
                return link.outCurrent ? v.osc1AOut : footageMix (link.phase, link.inc, s.osc1AFootage, s.osc1ATriangle);
            return osc1AHeard ? out1A[i - 1] : footageMix (phaseA[i - 1], incA[i - 1], s.osc1AFootage, s.osc1ATriangle);
        };

        const float sync = s.osc2Sync;
        const float fm = s.osc2FmAmount;
        float phase = v.osc2Phase;
        bool syncPrev = v.syncPrev;

        const auto advance = [&] (int i)
        {
            const bool syncOn = out1B[i] * sync > 0.0f;
            phase += inc2[i];
            if (phase >= 1.0f)
                phase = frac (phase);
            if (syncOn && ! syncPrev)
                phase = 0.0f;
            syncPrev = syncOn;
        };

        const auto play = [&] (int i)
        {
            const float src = sourceAt (i);
            fmSource[i] = src;
            const float t2 = frac (src * fm * 0.1f * 0.1f + phase);
            out2[i] = oscWave (wave, t2, inc2[i], wave >= 3 || wave < 0 ? width2[i] : 0.5f);
        };

        // As for Osc1A: from a finite start and finite increments every phase is finite (a sync
        // only sets it to 0), and with finite widths and modulation so is every output; unheard,
        // it then meets its level of 0. Otherwise it is worked out.
        const bool sourceFinite = fmFromOsc1A
            ? osc1AFinite && std::isfinite (v.osc1AOut) && (link.outCurrent || (std::isfinite (link.phase) && std::isfinite (link.inc)))
            : osc1BFinite && std::isfinite (v.osc1BOut);
        osc2Heard = k.osc2Heard
                 || ! (std::isfinite (phase) && osc2IncsFinite && std::isfinite (fm) && sourceFinite
                       && (! (wave >= 3 || wave < 0) || allFinite (width2, m)));

        if (osc2Heard)
        {
            for (int i = 0; i < m; ++i)
            {
                advance (i);
                play (i);
            }
        }
        else
        {
            for (int i = 0; i < m; ++i)
                advance (i);
            fillRun (out2, 0, last, 0.0f);
            if (lastKept)
                play (last);
            else
                out2[last] = 0.0f;
        }

        v.osc2Phase = phase;
        v.syncPrev = syncPrev;
    }

    // Ring modulator (always against Osc2), mixer, then two one-pole high passes in series.
    float hpOut[maxRun + slack];
    {
        const float* ringIn = s.ringModSource == 0 ? out1A
                            : s.ringModSource == 1 ? out1B
                                                   : s.ringStatic + from;
        const float* noise = s.mixerNoise + from;
        const float mixOsc1A = s.mixOsc1A, mixOsc1B = s.mixOsc1B, mixOsc2 = s.mixOsc2;
        const float mixRing = s.mixRing, mixNoise = s.mixNoise;

        float mixerOut[maxRun + slack];
        for (int i = 0; i < m; ++i)
        {
            const float ring = ringIn[i] * out2[i] * 0.1f * 4.0f;
            mixerOut[i] = (out1B[i] * mixOsc1B + out1A[i] * mixOsc1A + out2[i] * mixOsc2
                           + ring * mixRing + noise[i] * mixNoise) * 0.1f;
        }

        float hp1 = v.hp1State, hp2 = v.hp2State;
        const float hp1Coef = v.hp1Coef, hp2Coef = v.hp2Coef;
        for (int i = 0; i < m; ++i)
        {
            const float x = mixerOut[i];
            hp1 = (x - hp1) * hp1Coef + hp1;
            const float y1 = x - hp1;
            hp2 = (y1 - hp2) * hp2Coef + hp2;
            hpOut[i] = y1 - hp2;
        }
        v.hp1State = hp1;
        v.hp2State = hp2;
    }

    // The filter. Its cutoff reads each oscillator's output as the voice held it at the end of
    // the previous sample: an unheard output is only ever the one the run started with, or
    // Osc1A's as worked out for Osc2's phase modulation on the same sample.
    float filterOut[maxRun + slack];
    {
        // oscPrev of sample i: from the array where the oscillator is heard, else the value the
        // run started with, except on one sample that reads Osc1A as Osc2's modulation made it.
        CutoffInputs cutoffAt { s, lfo1, lfo2, env1, env2 };
        const int source = s.filterOscModSource;
        if (source == 0)
        {
            cutoffAt.start = v.osc1AOut;
            if (osc1AHeard)
                cutoffAt.heard = out1A;
            else if (fmFromOsc1A && osc2Heard)
                cutoffAt.start = fmSource[0], cutoffAt.heard = fmSource + 1;
            else if (fmFromOsc1A && lastKept)
                cutoffAt.special = last, cutoffAt.specialValue = fmSource[last];
        }
        else if (source == 1)
        {
            cutoffAt.start = v.osc1BOut;
            cutoffAt.heard = out1B;
        }
        else
        {
            cutoffAt.start = v.osc2Out;
            if (osc2Heard)
                cutoffAt.heard = out2;
        }

        const int type = s.filterType == 0 ? 0 : s.filterType == 1 ? 1 : 2;
        switch (type * 2 + (s.filterOption ? 1 : 0))
        {
            case 0:  runFilter<0, false> (v, hpOut, filterOut, m, s, cutoffAt); break;
            case 1:  runFilter<0, true> (v, hpOut, filterOut, m, s, cutoffAt); break;
            case 2:  runFilter<1, false> (v, hpOut, filterOut, m, s, cutoffAt); break;
            case 3:  runFilter<1, true> (v, hpOut, filterOut, m, s, cutoffAt); break;
            case 4:  runFilter<2, false> (v, hpOut, filterOut, m, s, cutoffAt); break;
            default: runFilter<2, true> (v, hpOut, filterOut, m, s, cutoffAt); break;
        }
    }

    // Drive, then the amplifier from Env2.
    {
        const float driveGain = k.driveGain, driveLimit = k.driveLimit;
        float* out = mix + from;
        const int varying = std::min (settledFrom, m);
        for (int i = 0; i < varying; ++i)
        {
            const float y = fastTanh (driveGain * filterOut[i] / driveLimit) * driveLimit;
            out[i] = ampTaper (env2[i]) * y + out[i];
        }

        const float gain = ampTaper (env2[varying < m ? varying : 0]);
        for (int i = varying; i < m; ++i)
        {
            const float y = fastTanh (driveGain * filterOut[i] / driveLimit) * driveLimit;
            out[i] = gain * y + out[i];
        }
    }

    // What the voice keeps of the run's last sample.
    v.lfo1Out = lfo1[last];
    v.lfo2Out = lfo2[last];
    v.osc1BOut = out1B[last];
    link.outCurrent = osc1AHeard || lastKept;
    if (link.outCurrent)
        v.osc1AOut = out1A[last];
    if (osc2Heard || lastKept)
        v.osc2Out = out2[last];
    link.phase = phaseA[last];
    link.inc = incA[last];

    if (frees)
        v.active = false;

    return ! frees;
}

} // namespace

VoiceConstants::VoiceConstants (const Settings& s) noexcept
{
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

    env1.setRates (k.env1);
    env2.setRates (k.env2);
    hp1Coef = hp2Coef = k.highPassCoef;

    CallSetup c;
    c.glideTarget = target + s.bendOctaves;
    c.gate = gate;
    c.gateValue = gate ? 10.0f : 0.0f;
    c.lfo1SyncOn = c.gateValue * s.lfo1KeySync > 0.0f; // the gate holds for the whole call

    Osc1ALink link;
    for (int from = start, end = start + count; from < end;)
    {
        const int n = std::min (end - from, maxRun);
        if (! renderRun (*this, mix, from, n, from + n == end, link, s, k, c))
            break;
        from += n;
    }

    // A non-finite value anywhere in the loop ends up in one of these.
    const float guard = osc1BOut + osc1AOut + osc2Out + k35Lpf1State + ladderState[3] + svf1.ic1eq;
    if (! std::isfinite (guard))
        reset();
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
        case 0:  runFilter<0, false> (*this, &x, &out, 1, s, noCutoff); break;
        case 1:  runFilter<0, true> (*this, &x, &out, 1, s, noCutoff); break;
        case 2:  runFilter<1, false> (*this, &x, &out, 1, s, noCutoff); break;
        case 3:  runFilter<1, true> (*this, &x, &out, 1, s, noCutoff); break;
        case 4:  runFilter<2, false> (*this, &x, &out, 1, s, noCutoff); break;
        default: runFilter<2, true> (*this, &x, &out, 1, s, noCutoff); break;
    }
    filterCountdown = countdown;
    return out;
}

} // namespace Ovra
