// SPDX-License-Identifier: GPL-3.0-or-later
// A plain reference of the synthesis engine: the voice and the output chain written straight from
// their formulas, one sample at a time, in the order the formulas are stated, with no shortcut.
// The engine must give the same bits. Only the tanh curve (fastTanh) and the reverb (juce::Reverb)
// are taken from where they are defined.
#pragma once

#include "Settings.h"
#include "Tanh.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Reference
{

using Ovra::Settings;

//==============================================================================
inline float frac (float x) { return x - std::floor (x); }

// Correction for a jump from +1 to -1 at t = 0, spread over one increment on each side; for t < dt
// it runs from -1 at t = 0 to 0 at t = dt, and near t = 1 it equals (x + 1)^2, rising to 1.
// Example with dt = 0.1 and t = 0.05: x = 0.5 gives -0.25.
inline float polyBlep (float t, float dt)
{
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

// The integrated form of polyBlep, for a corner in slope: a cubic worth 1/3 at t = 0 that falls to
// 0 one increment away on either side.
inline float polyBlamp (float t, float dt)
{
    if (t < dt)
    {
        const float x = t / dt - 1.0f;
        return -(x * x * x) / 3.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt + 1.0f;
        return x * x * x / 3.0f;
    }
    return 0.0f;
}

// The plain triangle 1 - 4|t - 0.5| goes from -1 at t = 0 to +1 at t = 0.5; both corners are
// corrected with polyBlamp scaled by 4dt, and the result is scaled to ±5.
inline float triangleWave (float t, float dt)
{
    return ((polyBlamp (t, dt) - polyBlamp (frac (t + 0.5f), dt)) * (4.0f * dt) + (1.0f - 4.0f * std::abs (t - 0.5f))) * 5.0f;
}

// The pulse is +1 below width w and -1 above it; subtracting 2w - 1, its mean, removes the offset,
// and the two polyBlep terms correct the edges at 0 and at w.
inline float pulseWave (float t, float dt, float w)
{
    const float s = t < w ? 1.0f : -1.0f;
    return (polyBlep (t, dt) - polyBlep (frac (t - w + 1.0f), dt) + s - (2.0f * w - 1.0f)) * 5.0f;
}

// Any wave value other than triangle, saw or square falls through to a pulse of width w; square
// always uses 0.5.
inline float oscWave (int wave, float t, float dt, float w)
{
    switch (wave)
    {
        case Ovra::OscWave::triangle: return triangleWave (t, dt);
        case Ovra::OscWave::saw:      return (2.0f * t - 1.0f - polyBlep (t, dt)) * 5.0f;
        case Ovra::OscWave::square:   return pulseWave (t, dt, 0.5f);
        default: return pulseWave (t, dt, w);
    }
}

// Pitch is in octaves, with 5 at 440 Hz: pitch 5 at 44100 Hz gives 0.00998 per sample. The step is
// capped at 0.5, which is the Nyquist limit.
inline float inc (float pitch, float sr) { return std::min (std::exp2 (pitch - 5.0f) * 440.0f / sr, 0.5f); }

// Increments are at most 0.5, so the phase stays under 1.5, and frac brings it back into [0, 1).
inline void advance (float& phase, float increment)
{
    phase += increment;
    if (phase >= 1.0f)
        phase = frac (phase);
}

// Returns the pole e^(-2πf/sr); callers use 1 minus it as a smoothing step. The frequency is held
// between 0.001 Hz and 0.45·sr.
inline float onePole (float hz, float sr)
{
    const float h = std::clamp (hz, 0.001f, 0.45f * sr);
    return std::exp (-6.28318530717958647f * h / sr);
}

// Bilinear prewarp tan(πf/sr), with the frequency held between 8 Hz and 0.45·sr.
inline float prewarp (float hz, float sr)
{
    const float h = std::clamp (hz, 8.0f, 0.45f * sr);
    return std::tan (3.14159265358979f * h / sr);
}

// Damping for the state-variable filters: resonance 0 gives k = 2, and resonance 10 gives 1/25.5,
// about 0.039.
inline float dampingFromResonance (float r) { return 1.0f / std::max (0.25f * r * r + 0.5f, 0.3f); }

//==============================================================================
struct Env
{
    int stage = 0;      // 0 Idle, 1 Attack, 2 Decay, 3 Sustain, 4 Release
    float level = 0.0f;
    // Levels run from 0 to 10, and the default sustain of 10 holds full level.
    float attackInc = 1.0f, decayCoef = 0.0f, releaseCoef = 0.0f, sustain = 10.0f;
    bool prev = false;

    // A time knob x means 10^(0.4x - 3) seconds, at least one sample: 1 ms at x = 0 and 10 s at x
    // = 10. At 48 kHz, x = 5 is 4800 samples. Attack climbs 10 in that many samples, while decay
    // and release multiply by e^(-6.9/n) each sample, which is about 1/1000 after n samples.
    void setParameters (float a, float d, float s, float r, float sr)
    {
        const auto samples = [sr] (float x) { return std::max (std::pow (10.0f, 0.4f * x - 3.0f) * sr, 1.0f); };
        attackInc = 10.0f / samples (a);
        decayCoef = std::exp (-6.9f / samples (d));
        releaseCoef = std::exp (-6.9f / samples (r));
        sustain = std::clamp (s, 0.0f, 10.0f);
    }

    // A rising condition restarts the attack from the current level, which is not cleared; a
    // falling condition starts release unless the envelope is idle.
    void edge (bool condition)
    {
        if (condition && ! prev)
            stage = 1;
        else if (! condition && prev && stage != 0)
            stage = 4;
        prev = condition;
    }

    // Decay snaps to sustain once within 0.01 of it, and release snaps to 0 and goes idle below
    // 0.01, so neither approaches its target forever.
    void step()
    {
        if (stage == 1)
        {
            level = attackInc + level;
            if (level >= 10.0f) { level = 10.0f; stage = 2; }
        }
        else if (stage == 2)
        {
            level = (level - sustain) * decayCoef + sustain;
            if (std::abs (level - sustain) < 0.01f) { level = sustain; stage = 3; }
        }
        else if (stage == 3)
        {
            level = sustain;
        }
        else if (stage == 4)
        {
            level = releaseCoef * level;
            if (level < 0.01f) { level = 0.0f; stage = 0; }
        }
    }
};

// A state-variable filter with trapezoidal integrators: g is the prewarped frequency, k the
// damping, and each tick gives low-pass, band-pass and high-pass outputs at once.
struct Sv
{
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f, lp = 0.0f, bp = 0.0f, hp = 0.0f;

    // a1 to a3 depend only on g and k, so they are worked out here once and not in every tick.
    void setup (float newG, float newK)
    {
        g = newG;
        k = newK;
        a1 = 1.0f / ((g + k) * g + 1.0f);
        a2 = g * a1;
        a3 = g * a2;
    }

    // ic1eq and ic2eq are the two integrator states; hp is found last as x - k·bp - lp, so the
    // three outputs always add up to the input.
    void tick (float x)
    {
        const float w3 = x - ic2eq;
        const float w1 = a1 * ic1eq + a2 * w3;
        const float w2 = ic2eq + a2 * ic1eq + a3 * w3;
        ic1eq = 2.0f * w1 - ic1eq;
        ic2eq = 2.0f * w2 - ic2eq;
        lp = w2;
        bp = w1;
        hp = x - k * w1 - w2;
    }

    void reset() { ic1eq = ic2eq = lp = bp = hp = 0.0f; }
};

// Saw, square and sine run between ±5; any other wave is sample-and-hold, which latches the source
// each time the phase enters the first half of its cycle, that is, once per cycle.
inline float lfoWave (int wave, float phase, float& held, bool& shPrev, float source)
{
    switch (wave)
    {
        case Ovra::LfoWave::saw:    return (2.0f * phase - 1.0f) * 5.0f;
        case Ovra::LfoWave::square: return phase < 0.5f ? 5.0f : -5.0f;
        case Ovra::LfoWave::sine:   return 5.0f * std::sin (6.28318530717958647f * phase);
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

//==============================================================================
/** One voice, every stage once per sample. */
struct Voice
{
    bool active = false, gate = false;
    int note = -1;
    // A pitch of -100 marks "no pitch yet": noteOn jumps straight to the note for any pitch below
    // -50. Target is in octaves, with note 69 at 5.
    float pitch = -100.0f, target = 5.0f;
    bool needsInit = true;
    Env env1, env2, autobendEnv;
    float autobendSmoothed = 0.0f;
    float lfo1Phase = 0.0f, lfo2Phase = 0.0f, lfo1Held = 0.0f, lfo2Held = 0.0f;
    bool lfo1ShPrev = false, lfo2ShPrev = false, lfo1SyncPrev = false, lfo2SyncPrev = false;
    float lfo1Out = 0.0f, lfo2Out = 0.0f;
    float osc1APhase = 0.0f, osc1BPhase = 0.0f, osc2Phase = 0.0f;
    float osc1AOut = 0.0f, osc1BOut = 0.0f, osc2Out = 0.0f;
    bool syncPrev = false;
    float hp1State = 0.0f, hp2State = 0.0f, hpCoef = 0.0f;
    Sv svf1, svf2;
    float ladder[4] = {}, ladderG = 0.0f, ladderK = 0.0f;
    float k35Alpha = 0.0f, k35K = 0.01f, k35Alpha0 = 1.0f, k35Beta2 = 0.0f, k35Beta3 = 0.0f;
    float k35S1 = 0.0f, k35S2 = 0.0f, k35S3 = 0.0f;
    bool k35Saturate = false;
    // Counts down to the next filter coefficient refresh; it carries over between render calls.
    int countdown = 0;

    // The first note ever, a pitch still at its "no pitch yet" value, or glide being off makes the
    // pitch jump to the note plus bend; otherwise render glides toward it. A new note while the
    // gate is still held clears the prev flags, so the next edge() calls see a rising edge and
    // retrigger the envelopes and LFO1 sync.
    void noteOn (int newNote, const Settings& s, bool legato)
    {
        note = newNote;
        target = (float) (newNote - 69) / 12.0f + 5.0f;
        if (needsInit)
        {
            pitch = target + s.bendOctaves;
            autobendEnv.setParameters (-2.0f, 0.0f, 10.0f, 4.0f, s.sampleRate);
            needsInit = false;
        }
        else if (pitch < -50.0f || ! s.glideOn)
        {
            pitch = target + s.bendOctaves;
        }

        if (! legato && gate)
            autobendEnv.prev = env1.prev = env2.prev = lfo1SyncPrev = false;
        active = gate = true;
    }

    // Clears the gate, envelopes, filter and high-pass states and the stored oscillator outputs,
    // but leaves the phases and pitch as they are.
    void reset()
    {
        active = gate = false;
        for (auto* e : { &env1, &env2, &autobendEnv })
            e->stage = 0, e->level = 0.0f, e->prev = false;
        autobendSmoothed = hp1State = hp2State = 0.0f;
        svf1.reset();
        svf2.reset();
        std::fill (std::begin (ladder), std::end (ladder), 0.0f);
        k35S1 = k35S2 = k35S3 = 0.0f;
        osc1AOut = osc1BOut = osc2Out = 0.0f;
    }

    // Returns the width as a fraction, held between 0.03 and 0.97. Manual uses pw directly, so 5
    // gives 0.5; the LFO source maps ±5 through (v + 6)/1.9; the envelope source follows env1 with
    // pw held between 1 and 9.
    float pwmWidth (int source, int lfoChoice, float pw) const
    {
        float raw;
        if (source == Ovra::PwmSource::lfo)
            raw = (((lfoChoice == Ovra::PwmLfo::lfo1 ? lfo1Out : lfo2Out) + 6.0f) / 1.9f) * pw * 0.1f + 5.0f;
        else if (source == Ovra::PwmSource::manual)
            raw = pw;
        else
            raw = ((env1.level + 2.0f) * 0.7f) * std::clamp (pw, 1.0f, 9.0f) * 0.1f;
        return std::clamp (raw * 0.1f, 0.03f, 0.97f);
    }

    // The oscillator term uses osc*Out, which render stores at the end of each sample, so it uses
    // the previous sample's oscillator output.
    float cutoff (const Settings& s) const
    {
        const float oscPrev = s.filterOscModSource == Ovra::CutoffOsc::osc1A ? osc1AOut : s.filterOscModSource == Ovra::CutoffOsc::osc1B ? osc1BOut : osc2Out;
        const auto envMod = [] (float level, bool negative, float amount) { return (negative ? 10.0f - level : level) * amount * 0.1f; };
        return s.filterOscMod * oscPrev * 0.1f + s.filterFreq + s.filterLfo2Mod * lfo2Out * 0.1f
             + s.filterLfo1Mod * lfo1Out * 0.1f + envMod (env2.level, s.filterEnv2Negative, s.filterEnv2Mod)
             + envMod (env1.level, s.filterEnv1Negative, s.filterEnv1Mod);
    }

    void refreshFilter (const Settings& s)
    {
        // The cutoff is held between 0 and 10 and mapped to 440·2^(v - 5) Hz: 5 is 440 Hz and 10
        // is 14080 Hz.
        const float v = std::clamp (cutoff (s), 0.0f, 10.0f);
        const float g = prewarp (440.0f * std::exp2 (v - 5.0f), s.sampleRate);
        const float r = s.filterRes;

        if (s.filterType == Ovra::FilterType::korg)
        {
            // On this filter type, filterOption cuts resonance by a factor of 1.5 and turns on
            // saturation, rather than adding the svf2 stage.
            const float r3 = s.filterOption ? r / 1.5f : r;
            const float G = g / (1.0f + g);
            // The feedback K runs from 0.01 at resonance 0 to 1.98 at resonance 10.
            const float K = std::clamp (r3, 0.0f, 10.0f) * 0.197f + 0.01f;
            k35Alpha = G;
            k35K = K;
            k35Saturate = s.filterOption;
            k35Beta2 = (K - K * G) / (1.0f + g);
            k35Beta3 = -1.0f / (1.0f + g);
            k35Alpha0 = 1.0f / (1.0f - K * G + K * G * G);
        }
        else if (s.filterType == Ovra::FilterType::roland)
        {
            svf1.setup (g, dampingFromResonance (std::clamp (r, 0.0f, 10.0f)));
            // The post stage uses the fixed damping 1/0.707, a Butterworth response.
            svf2.setup (g, 1.0f / 0.707f);
        }
        else
        {
            ladderG = g / (g + 1.0f);
            // The ladder feedback runs from 0 to 4, and the post stage gets 80% of the resonance.
            ladderK = std::clamp (r, 0.0f, 10.0f) * 0.4f;
            svf2.setup (g, dampingFromResonance (std::clamp (r * 0.8f, 0.0f, 10.0f)));
        }
    }

    float filter (float x, const Settings& s)
    {
        if (s.filterType == Ovra::FilterType::korg)
        {
            // Input is scaled by 0.2, taking ±5 to ±1, and the output is scaled back by 5. This
            // branch returns early, so svf2 is never applied to it.
            const float in = x * 0.2f;
            float v = (in - k35S1) * k35Alpha;
            const float y1 = v + k35S1;
            k35S1 = y1 + v;
            float u = ((k35Beta2 * k35S2 + y1) + k35Beta3 * k35S3) * k35Alpha0;
            if (k35Saturate)
                u = Ovra::fastTanh (2.0f * u) * 0.5f;
            v = (u - k35S2) * k35Alpha;
            const float y = v + k35S2;
            k35S2 = y + v;
            v = (k35K * y - k35S3) * k35Alpha;
            k35S3 = v + k35S3 + v;
            return y * 5.0f;
        }

        float out;
        if (s.filterType == Ovra::FilterType::roland)
        {
            svf1.tick (x);
            out = svf1.lp;
        }
        else
        {
            const float G = ladderG, K = ladderK;
            // The 1 + 0.25K term raises the input gain as the feedback K grows.
            const float in = x * 3.0f * 0.2f * (1.0f + 0.25f * K);
            // S is what the four stored stages would feed back with no new input; dividing by 1 +
            // K·G^4 solves the feedback loop within the same sample and needs no one-sample delay.
            const float S = G * G * G * (1.0f - G) * ladder[0] + G * G * (1.0f - G) * ladder[1]
                          + G * (1.0f - G) * ladder[2] + (1.0f - G) * ladder[3];
            float u = (in - K * S) / (1.0f + K * (G * G * G * G));
            u = Ovra::fastTanh (u);   // the drive of the saturation is always 1
            for (auto& state : ladder)
            {
                const float v = (u - state) * G;
                const float y = state + v;
                state = y + v;
                u = y;
            }
            out = u * 5.0f;
        }

        if (s.filterOption)
        {
            svf2.tick (out);
            out = svf2.lp;
        }
        return out;
    }

    // Adds into mix[start, start + count); the per-sample inputs in s (lfoTrigger, noise,
    // ringStatic, mixerNoise) are read at the same absolute index i.
    void render (float* mix, int start, int count, const Settings& s)
    {
        if (! active)
            return;

        const float sr = s.sampleRate;
        const float glideCoef = 1.0f - onePole (s.portamentoHz, sr);
        const float autobendCoef = 1.0f - onePole (s.autobendHz, sr);
        env1.setParameters (s.env1Attack, s.env1Decay, s.env1Sustain, s.env1Release, sr);
        env2.setParameters (s.env2Attack, s.env2Decay, s.env2Sustain, s.env2Release, sr);
        hpCoef = 1.0f - onePole (s.highPassHz, sr);
        const float glideTarget = target + s.bendOctaves;
        const float lfo1Inc = s.lfo1Hz / sr, lfo2Inc = s.lfo2Hz / sr;
        const float gateValue = gate ? 10.0f : 0.0f;

        for (int i = start; i < start + count; ++i)
        {
            // Envelopes.
            const bool lfoCondition = s.lfoTrigger[i] > 0.0f;
            // Env1 is driven by the key gate, by the LFO trigger, or by either of them, depending
            // on env1Trigger.
            env1.edge (s.env1Trigger == Ovra::Env1Trigger::key ? gate : s.env1Trigger == Ovra::Env1Trigger::lfo ? lfoCondition : (gate || lfoCondition));
            env2.edge (gate);
            autobendEnv.edge (gate);
            env1.step();
            env2.step();

            // Glide and gliss.
            pitch = s.glideOn ? (glideTarget - pitch) * glideCoef + pitch : glideTarget;
            // Gliss rounds the glided pitch to the nearest 1/12 octave, a semitone, while the
            // glide itself keeps moving smoothly.
            const float notePitch = s.gliss ? std::round (pitch * 12.0f) / 12.0f : pitch;

            // Autobend.
            autobendEnv.step();
            autobendSmoothed = (autobendEnv.level - autobendSmoothed) * autobendCoef + autobendSmoothed;
            // While the gate is on, autobend is 2·(10 - smoothed): 20 when the note starts,
            // falling to 0 as the autobend envelope reaches 10. When the gate is off it is 0.
            float autobend = (2.0f * gateValue) * (10.0f - autobendSmoothed) * 0.1f;
            if (s.autobendUp)
                autobend = -autobend;

            // LFO1.
            const bool sync1 = gateValue * s.lfo1KeySync > 0.0f;
            if (sync1 && ! lfo1SyncPrev)
                lfo1Phase = 0.0f;
            lfo1SyncPrev = sync1;
            // The wave is read before its phase moves forward; sample-and-hold on LFO1 always
            // takes the noise input.
            float v = lfoWave (s.lfo1Wave, lfo1Phase, lfo1Held, lfo1ShPrev, s.noise[i]);
            lfo1Phase += lfo1Inc;
            if (lfo1Phase >= 1.0f)
                lfo1Phase -= 1.0f;
            if (s.lfo1Invert)
                v = -v;
            lfo1Out = v;
            const float e1 = s.lfo1EnvSelect == Ovra::EnvSelect::env1 ? env1.level : env2.level;
            // With the envelope on, depth scales as level·amount/100: a level and amount of 10
            // give the full wave, and either at 0 gives none.
            const float lfo1Mod = s.lfo1EnvOn ? ((e1 * s.lfo1EnvAmount) * 0.1f * v) * 0.1f : v;

            // LFO2.
            const bool sync2 = lfo1Out * s.lfo2SyncToLfo1 > 0.0f;
            if (sync2 && ! lfo2SyncPrev)
                lfo2Phase = 0.0f;
            lfo2SyncPrev = sync2;
            const float w = lfoWave (s.lfo2Wave, lfo2Phase, lfo2Held, lfo2ShPrev, s.lfo2ShSource == Ovra::ShSource::noise ? s.noise[i] : lfo1Out);
            lfo2Out = w;
            lfo2Phase += lfo2Inc;
            if (lfo2Phase >= 1.0f)
                lfo2Phase -= 1.0f;
            const float e2 = s.lfo2EnvSelect == Ovra::EnvSelect::env1 ? env1.level : env2.level;
            const float lfo2Mod = s.lfo2EnvOn ? ((e2 * s.lfo2EnvAmount) * 0.1f * w) * 0.1f : w;

            // Pitches.
            const float osc1Pitch = lfo2Mod * s.osc1BLfo2Depth * 0.1f + notePitch + lfo1Mod * s.osc1BLfo1Depth * 0.1f
                                  + autobend * s.osc1BAutobend * 0.1f;
            const float osc2Pitch = lfo2Mod * s.osc2Lfo2Depth * 0.1f + notePitch + lfo1Mod * s.osc2Lfo1Depth * 0.1f
                                  + s.osc2Detune + autobend * s.osc2Autobend * 0.1f + s.osc2Octave;

            // Osc1A.
            const float masterInc = inc (osc1Pitch - 3.0f, sr);
            advance (osc1APhase, masterInc);
            float out1A = 0.0f;
            float J = 2.0f;
            for (int k = 0; k < 5; ++k, J *= 2.0f)
            {
                const float N = s.osc1AFootage[k];
                const float K = J * masterInc;
                if (N <= 0.0f || K >= 0.5f)
                    continue;
                const float L = frac (J * osc1APhase + 0.5f);
                const float wave = s.osc1ATriangle ? triangleWave (L, K) : pulseWave (frac (L - 0.25f), K, 0.5f);
                out1A += wave * N * 0.1f;
            }

            // Osc1B.
            const float incB = inc (std::clamp (osc1Pitch, 0.0f, 10.0f) + s.osc1BOctave, sr);
            advance (osc1BPhase, incB);
            const float out1B = oscWave (s.osc1BWave, osc1BPhase, incB, pwmWidth (s.osc1BPwmSource, s.osc1BPwmLfo, s.osc1BPulseWidth));

            // Osc2.
            const bool syncOn = out1B * s.osc2Sync > 0.0f;
            const float inc2 = inc (osc2Pitch, sr);
            advance (osc2Phase, inc2);
            if (syncOn && ! syncPrev)
                osc2Phase = 0.0f;
            syncPrev = syncOn;
            const float src = s.osc2FmSource == Ovra::FmSource::osc1A ? osc1AOut : osc1BOut;
            // Phase modulation is driven by the previous sample's osc1 output, because osc1AOut
            // and osc1BOut are only updated at the end of the sample.
            const float t2 = frac (src * s.osc2FmAmount * 0.1f * 0.1f + osc2Phase);
            const float out2 = oscWave (s.osc2Wave, t2, inc2, pwmWidth (s.osc2PwmSource, s.osc2PwmLfo, s.osc2PulseWidth));

            // Ring modulator and mixer.
            const float ringIn = s.ringModSource == Ovra::RingSource::osc1A ? out1A : s.ringModSource == Ovra::RingSource::osc1B ? out1B : s.ringStatic[i];
            const float ring = ringIn * out2 * 0.1f * 4.0f;
            const float mixerOut = (out1B * s.mixOsc1B + out1A * s.mixOsc1A + out2 * s.mixOsc2 + ring * s.mixRing
                                    + s.mixerNoise[i] * s.mixNoise) * 0.1f;

            // High passes.
            hp1State = (mixerOut - hp1State) * hpCoef + hp1State;
            const float y1 = mixerOut - hp1State;
            hp2State = (y1 - hp2State) * hpCoef + hp2State;
            const float hpOut = y1 - hp2State;

            // Filter.
            const int n = countdown;
            countdown = n - 1;
            if (n <= 0)
            {
                countdown = 3;
                refreshFilter (s);
            }
            const float filterOut = filter (hpOut, s);

            // Drive and amplifier.
            const float d = s.drive;
            // With drive 0 this is 10·tanh(0.05x); more drive raises the gain into tanh and lowers
            // the ceiling of 10 - 0.5d.
            const float y = Ovra::fastTanh ((0.15f * d + 0.5f) * filterOut / (10.0f - 0.5f * d)) * (10.0f - 0.5f * d);
            // Env2's level is squared as the amplitude curve: level 5 gives 0.25.
            const float t = std::clamp (env2.level * 0.1f, 0.0f, 1.0f);
            mix[i] = t * t * y + mix[i];

            osc1AOut = out1A;
            osc1BOut = out1B;
            osc2Out = out2;

            // Once the gate is off and env2 is idle, the voice stops and the rest of the block is
            // left untouched.
            if (! gate && env2.stage == 0)
            {
                active = false;
                break;
            }
        }

        // If any state has gone to NaN or infinity, the voice is reset rather than left to carry
        // the bad value into later blocks.
        if (! std::isfinite (osc1BOut + osc1AOut + osc2Out + k35S1 + ladder[3] + svf1.ic1eq))
            reset();
    }
};

//==============================================================================
/** The output chain: guard, Fazer, volume, reverb, DC blocker and tanh. */
struct OutputChain
{
    float sampleRate = 44100.0f, lfoPhase = 0.0f;
    Sv stages[8];
    int refreshCountdown = 0;
    juce::Reverb reverb;
    float dcLastIn[2] {}, dcLastOut[2] {};

    // Knobs from 0 to 10 map to 0 to 1. The mix knob is offset by 5, so -5 gives no wet and full
    // dry, and 5 gives wet 0.5 and dry 0.4.
    static juce::Reverb::Parameters reverbParameters (float size, float width, float damp, float mix)
    {
        const auto unit = [] (float x) { return std::clamp (x, 0.0f, 1.0f); };
        const float m = unit ((mix + 5.0f) * 0.1f);
        juce::Reverb::Parameters p;
        p.roomSize = unit (size * 0.1f);
        p.damping = unit (damp * 0.1f);
        p.wetLevel = 0.5f * m;
        p.dryLevel = 1.0f - 0.6f * m;
        p.width = unit (width * 0.1f);
        p.freezeMode = 0.0f;
        return p;
    }

    // Must run before process: it sets the rate the Fazer and reverb use and clears every state.
    void prepare (float rate, const juce::Reverb::Parameters& r)
    {
        sampleRate = rate;
        lfoPhase = 0.0f;
        for (auto& st : stages)
            st.reset();
        refreshCountdown = 0;
        reverb.setParameters (r);
        reverb.setSampleRate (rate);
        reverb.reset();
        dcLastIn[0] = dcLastIn[1] = dcLastOut[0] = dcLastOut[1] = 0.0f;
    }

    // lp + hp equals x - k·bp, a notch, so each channel is four notches in series: stages 0 to 3
    // on the left and 4 to 7 on the right.
    float chain (int first, float x)
    {
        for (int st = first; st < first + 4; ++st)
        {
            stages[st].tick (x);
            x = stages[st].lp + stages[st].hp;
        }
        return x;
    }

    void fazer (const float* in, float* left, float* right, int count, float rate, float tone, float mix)
    {
        const float m = std::clamp ((mix + 5.0f) * 0.1f, 0.0f, 1.0f);
        // With the mix at or below zero the input is copied to both sides and the notch states are
        // cleared, so turning the mix back up starts from silence.
        if (m <= 0.0f)
        {
            std::copy (in, in + count, left);
            std::copy (in, in + count, right);
            for (auto& st : stages)
                st.reset();
            return;
        }

        const float increment = 440.0f * std::exp2 (rate - 5.0f) / sampleRate;
        const float k = dampingFromResonance (std::clamp (tone, 0.0f, 10.0f));
        const float factors[4] = { 1.0f, 0.8f, 0.6f, 1.3f };

        for (int i = 0; i < count; ++i)
        {
            // Coefficients are refreshed on every sixteenth sample: one refresh, then 15
            // countdowns, carried over between calls.
            if (refreshCountdown <= 0)
            {
                refreshCountdown = 15;
                // The sweep v runs from 0 to 10. Pair p centres at 440·2^(factor·v - 5), and the
                // left channel gets factors 1.0 and 0.8 while the right gets 0.6 and 1.3, so the
                // two channels sweep differently.
                const float v = 5.0f * std::sin (juce::MathConstants<float>::twoPi * lfoPhase) + 5.0f;
                for (int pair = 0; pair < 4; ++pair)
                {
                    const float g = prewarp (440.0f * std::exp2 (factors[pair] * v - 5.0f), sampleRate);
                    stages[2 * pair].setup (g, k);
                    stages[2 * pair + 1].setup (g, k);
                }
            }
            else
            {
                --refreshCountdown;
            }

            lfoPhase += increment;
            if (lfoPhase >= 1.0f)
                lfoPhase -= 1.0f;

            const float x = in[i];
            const float dry = (1.0f - m) * x;
            left[i] = chain (0, x) * m + dry;
            right[i] = chain (4, x) * m + dry;
        }
    }

    // The order is: guard, mono Fazer into stereo, volume, reverb, then a DC blocker and tanh per
    // channel. knobs holds the volume, the Fazer rate, tone and mix, then the reverb size, width,
    // damping and mix.
    void process (float* mix, float* left, float* right, int n, const float (&knobs)[8], float trim)
    {
        for (int i = 0; i < n; ++i)
            mix[i] = std::isfinite (mix[i]) ? std::clamp (mix[i], -60.0f, 60.0f) : 0.0f;

        fazer (mix, left, right, n, knobs[1], knobs[2], knobs[3]);

        // Each multiply is its own statement, so the rounding matches step by step. A volume of 10
        // gives 0.05·trim, and 5 gives 0.0125·trim.
        float g = std::clamp (knobs[0] * 0.1f, 0.0f, 1.0f);
        g = g * g;
        g = g * 0.1f;
        g = g * 0.5f;
        g = g * trim;
        for (auto* ch : { left, right })
            for (int i = 0; i < n; ++i)
                ch[i] = g == 0.0f ? 0.0f : ch[i] * g;   // as juce::AudioBuffer::applyGain

        // The reverb parameters are reset on every call, and a zero-length block never reaches
        // processStereo.
        reverb.setParameters (reverbParameters (knobs[4], knobs[5], knobs[6], knobs[7]));
        if (n > 0)
            reverb.processStereo (left, right, n);

        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = ch == 0 ? left : right;
            for (int i = 0; i < n; ++i)
            {
                // DC blocker y = x - x[-1] + 0.9995·y[-1], with its state kept per channel across
                // calls.
                const float y = (x[i] - dcLastIn[ch]) + 0.9995f * dcLastOut[ch];
                dcLastOut[ch] = y;
                dcLastIn[ch] = x[i];
                x[i] = Ovra::fastTanh (y);
            }
        }
    }
};

} // namespace Reference
