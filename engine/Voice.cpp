// Ovra — one synthesizer voice.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Voice.h"

#include <iterator>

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
    float raw;

    if (source == 0)
    {
        const float lfo = lfoChoice == 0 ? lfo1Out : lfo2Out;
        raw = ((lfo + 6.0f) / 1.9f) * widthKnob * 0.1f + 5.0f;
    }
    else if (source == 1)
    {
        raw = widthKnob;
    }
    else
    {
        raw = ((env1.level + 2.0f) * 0.7f) * std::clamp (widthKnob, 1.0f, 9.0f) * 0.1f;
    }

    return std::clamp (raw * 0.1f, 0.03f, 0.97f);
}

void Voice::refreshFilter (const Settings& s, float sampleRate) noexcept
{
    const float oscPrev = s.filterOscModSource == 0 ? osc1AOut
                        : s.filterOscModSource == 1 ? osc1BOut
                                                    : osc2Out;

    const float v = s.filterOscMod * oscPrev * 0.1f + s.filterFreq
                  + s.filterLfo2Mod * lfo2Out * 0.1f + s.filterLfo1Mod * lfo1Out * 0.1f
                  + envelopeMod (env2.level, s.filterEnv2Negative, s.filterEnv2Mod)
                  + envelopeMod (env1.level, s.filterEnv1Negative, s.filterEnv1Mod);

    const float cutoff = 440.0f * std::exp2 (std::clamp (v, 0.0f, 10.0f) - 5.0f);
    const float g = prewarp (cutoff, sampleRate);
    setFilterCoefficients (s, g);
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

void Voice::render (float* mix, int start, int count, const Settings& s) noexcept
{
    if (! active)
        return;

    const float sr = s.sampleRate;
    const float glideCoef = 1.0f - onePolePole (s.portamentoHz, sr);
    const float autobendCoef = 1.0f - onePolePole (s.autobendHz, sr);
    env1.setParameters (s.env1Attack, s.env1Decay, s.env1Sustain, s.env1Release, sr);
    env2.setParameters (s.env2Attack, s.env2Decay, s.env2Sustain, s.env2Release, sr);
    hp1Coef = hp2Coef = 1.0f - onePolePole (s.highPassHz, sr);
    const float glideTarget = target + s.bendOctaves;
    const float lfo1Inc = s.lfo1Hz / sr;
    const float lfo2Inc = s.lfo2Hz / sr;
    const float gateValue = gate ? 10.0f : 0.0f;

    const float driveGain = 0.15f * s.drive + 0.5f;
    const float driveLimit = 10.0f - 0.5f * s.drive;

    const int end = start + count;

    for (int i = start; i < end; ++i)
    {
        // Envelope edges, then levels; everything below reads the new levels.
        const bool keyCondition = gate;
        bool env1Condition = keyCondition;
        if (s.env1Trigger != 0)
        {
            const bool lfoCondition = s.lfoTrigger[i] > 0.0f;
            env1Condition = s.env1Trigger == 1 ? lfoCondition : (keyCondition || lfoCondition);
        }

        env1.gate (env1Condition, env1PrevGate);
        env2.gate (gate, env2PrevGate);
        autobendEnv.gate (gate, autobendPrevGate);
        env1.step();
        env2.step();

        // Glide, then gliss steps in semitones on top of the glide.
        if (s.glideOn)
            pitch = (glideTarget - pitch) * glideCoef + pitch;
        else
            pitch = glideTarget;

        const float notePitch = s.gliss ? std::round (pitch * 12.0f) / 12.0f : pitch;

        // Autobend: an offset that starts at 20 on a key press and falls as the follower rises.
        autobendEnv.step();
        autobendSmoothed = (autobendEnv.level - autobendSmoothed) * autobendCoef + autobendSmoothed;
        float autobendOffset = (2.0f * gateValue) * (10.0f - autobendSmoothed) * 0.1f;
        if (s.autobendUp)
            autobendOffset = -autobendOffset;

        // LFO1, with key sync.
        {
            const bool sync = gateValue * s.lfo1KeySync > 0.0f;
            if (sync && ! lfo1SyncPrev)
                lfo1Phase = 0.0f;
            lfo1SyncPrev = sync;
        }

        float v = lfoWave (s.lfo1Wave, lfo1Phase, lfo1Held, lfo1ShPrev, s.noise[i]);
        lfo1Phase += lfo1Inc;
        if (lfo1Phase >= 1.0f)
            lfo1Phase -= 1.0f;
        if (s.lfo1Invert)
            v = -v;
        lfo1Out = v;

        float lfo1Mod = v;
        if (s.lfo1EnvOn)
        {
            const float e = s.lfo1EnvSelect == 0 ? env1.level : env2.level;
            lfo1Mod = ((e * s.lfo1EnvAmount) * 0.1f * v) * 0.1f;
        }

        // LFO2, synced to LFO1 turning positive.
        {
            const bool sync = lfo1Out * s.lfo2SyncToLfo1 > 0.0f;
            if (sync && ! lfo2SyncPrev)
                lfo2Phase = 0.0f;
            lfo2SyncPrev = sync;
        }

        const float shSource = s.lfo2ShSource == 0 ? s.noise[i] : lfo1Out;
        const float w = lfoWave (s.lfo2Wave, lfo2Phase, lfo2Held, lfo2ShPrev, shSource);
        lfo2Out = w;
        lfo2Phase += lfo2Inc;
        if (lfo2Phase >= 1.0f)
            lfo2Phase -= 1.0f;

        float lfo2Mod = w;
        if (s.lfo2EnvOn)
        {
            const float e = s.lfo2EnvSelect == 0 ? env1.level : env2.level;
            lfo2Mod = ((e * s.lfo2EnvAmount) * 0.1f * w) * 0.1f;
        }

        // Modulated pitches; Osc1A and Osc1B share osc1Pitch.
        const float osc1Pitch = lfo2Mod * s.osc1BLfo2Depth * 0.1f + notePitch
                              + lfo1Mod * s.osc1BLfo1Depth * 0.1f
                              + autobendOffset * s.osc1BAutobend * 0.1f;
        const float osc2Pitch = lfo2Mod * s.osc2Lfo2Depth * 0.1f + notePitch
                              + lfo1Mod * s.osc2Lfo1Depth * 0.1f + s.osc2Detune
                              + autobendOffset * s.osc2Autobend * 0.1f + s.osc2Octave;

        // Osc1A: five footages locked to one master phase three octaves down.
        const float masterInc = oscIncrement (osc1Pitch - 3.0f, sr);
        osc1APhase += masterInc;
        if (osc1APhase >= 1.0f)
            osc1APhase = frac (osc1APhase);

        float out1A = 0.0f;
        float multiple = 2.0f;
        for (int k = 0; k < 5; ++k, multiple *= 2.0f)
        {
            const float level = s.osc1AFootage[k];
            if (level <= 0.0f)
                continue;

            // A footage at or above half the sample rate drops out rather than aliasing.
            const float footInc = multiple * masterInc;
            if (footInc >= 0.5f)
                continue;

            const float footPhase = frac (multiple * osc1APhase + 0.5f);
            const float wave = s.osc1ATriangle ? triangleWave (footPhase, footInc)
                                               : pulseWave (frac (footPhase - 0.25f), footInc, 0.5f);
            out1A += wave * level * 0.1f;
        }

        // Osc1B.
        const float pitchB = std::clamp (osc1Pitch, 0.0f, 10.0f) + s.osc1BOctave;
        const float incB = oscIncrement (pitchB, sr);
        osc1BPhase += incB;
        if (osc1BPhase >= 1.0f)
            osc1BPhase = frac (osc1BPhase);

        const float out1B = oscWave (s.osc1BWave, osc1BPhase, incB,
                                     pwmWidth (s.osc1BPwmSource, s.osc1BPwmLfo, s.osc1BPulseWidth));

        // Osc2: hard sync to Osc1B turning positive, then phase modulation by last sample's source.
        const bool syncOn = out1B * s.osc2Sync > 0.0f;
        const float inc2 = oscIncrement (osc2Pitch, sr);
        osc2Phase += inc2;
        if (osc2Phase >= 1.0f)
            osc2Phase = frac (osc2Phase);
        if (syncOn && ! syncPrev)
            osc2Phase = 0.0f;
        syncPrev = syncOn;

        const float fmSource = s.osc2FmSource == 0 ? osc1AOut : osc1BOut;
        const float t2 = frac (fmSource * s.osc2FmAmount * 0.1f * 0.1f + osc2Phase);
        const float out2 = oscWave (s.osc2Wave, t2, inc2,
                                    pwmWidth (s.osc2PwmSource, s.osc2PwmLfo, s.osc2PulseWidth));

        // Ring modulator (always against Osc2) and mixer.
        const float ringIn = s.ringModSource == 0 ? out1A
                           : s.ringModSource == 1 ? out1B
                                                  : s.ringStatic[i];
        const float ring = ringIn * out2 * 0.1f * 4.0f;
        const float mixerOut = (out1B * s.mixOsc1B + out1A * s.mixOsc1A + out2 * s.mixOsc2
                                + ring * s.mixRing + s.mixerNoise[i] * s.mixNoise) * 0.1f;

        // Two one-pole high passes in series.
        hp1State = (mixerOut - hp1State) * hp1Coef + hp1State;
        const float y1 = mixerOut - hp1State;
        hp2State = (y1 - hp2State) * hp2Coef + hp2State;
        const float hpOut = y1 - hp2State;

        // Cutoff and coefficients only every fourth sample: they cost far more than a filter tick.
        const int n = filterCountdown;
        filterCountdown = n - 1;
        if (n <= 0)
        {
            filterCountdown = 3;
            refreshFilter (s, sr);
        }

        const float filterOut = tickFilter (hpOut, s);

        const float y = std::tanh (driveGain * filterOut / driveLimit) * driveLimit;
        mix[i] = ampTaper (env2.level) * y + mix[i];

        osc1AOut = out1A;
        osc1BOut = out1B;
        osc2Out = out2;

        if (! gate && env2.stage == EnvStage::Idle)
        {
            active = false;
            break;
        }
    }

    // A non-finite value anywhere in the loop ends up in one of these.
    const float guard = osc1BOut + osc1AOut + osc2Out + k35Lpf1State + ladderState[3] + svf1.ic1eq;
    if (! std::isfinite (guard))
        reset();
}

float Voice::tickFilter (float x, const Settings& s) noexcept
{
    if (s.filterType == 0)
        return tickKorg (x);

    float out;
    if (s.filterType == 1)
    {
        svf1.tick (x);
        out = svf1.lp;
    }
    else
    {
        out = tickLadder (x);
    }

    // The Option adds a further two-pole stage at the same cutoff.
    if (s.filterOption)
    {
        svf2.tick (out);
        out = svf2.lp;
    }

    return out;
}

float Voice::tickKorg (float x) noexcept
{
    // Two one-pole low passes with a one-pole high pass in the feedback path, solved without
    // a unit delay.
    const float in = x * 0.2f;

    float v = (in - k35Lpf1State) * k35Alpha;
    const float y1 = v + k35Lpf1State;
    k35Lpf1State = y1 + v;

    float u = ((k35Lpf2Beta * k35Lpf2State + y1) + k35Hpf3Beta * k35Hpf3State) * k35Alpha0;
    if (k35Saturate)
        u = std::tanh (2.0f * u) * 0.5f;

    v = (u - k35Lpf2State) * k35Alpha;
    const float y = v + k35Lpf2State;
    k35Lpf2State = y + v;

    v = (k35K * y - k35Hpf3State) * k35Alpha;
    k35Hpf3State = v + k35Hpf3State + v;

    return y * 5.0f;
}

float Voice::tickLadder (float x) noexcept
{
    const float G = ladderG;
    const float K = ladderK;
    const float in = x * 3.0f * 0.2f * (1.0f + 0.25f * K);

    // What the fourth stage would put out from the states alone; the feedback equation is
    // then solved for the input instead of delaying it a sample.
    const float oneMinusG = 1.0f - G;
    const float S = G * G * G * oneMinusG * ladderState[0] + G * G * oneMinusG * ladderState[1]
                  + G * oneMinusG * ladderState[2] + oneMinusG * ladderState[3];

    float u = (in - K * S) / (1.0f + K * (G * G * G * G));
    u = std::tanh (u * ladderDrive) / ladderDrive;

    for (auto& state : ladderState)
    {
        const float v = (u - state) * G;
        const float y = state + v;
        state = y + v;
        u = y;
    }

    return u * 5.0f;
}

} // namespace Ovra
