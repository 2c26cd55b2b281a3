// Ovra — one synthesizer voice.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Voice.h"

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

float Voice::cutoffInput (const Settings& s) const noexcept
{
    const float oscPrev = s.filterOscModSource == 0 ? osc1AOut
                        : s.filterOscModSource == 1 ? osc1BOut
                                                    : osc2Out;

    return s.filterOscMod * oscPrev * 0.1f + s.filterFreq
         + s.filterLfo2Mod * lfo2Out * 0.1f + s.filterLfo1Mod * lfo1Out * 0.1f
         + envelopeMod (env2.level, s.filterEnv2Negative, s.filterEnv2Mod)
         + envelopeMod (env1.level, s.filterEnv1Negative, s.filterEnv1Mod);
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

    // The loop's settings as locals: stores to the voice and the mix cannot touch them, so they
    // stay in registers.
    const int env1Trigger = s.env1Trigger;
    const bool glideOn = s.glideOn;
    const bool gliss = s.gliss;
    const bool autobendUp = s.autobendUp;
    const int lfo1Wave = s.lfo1Wave;
    const int lfo2Wave = s.lfo2Wave;
    const bool lfo1SyncOn = gateValue * s.lfo1KeySync > 0.0f; // the gate holds for the whole call
    const float lfo2SyncToLfo1 = s.lfo2SyncToLfo1;
    const bool lfo1Invert = s.lfo1Invert;
    const bool lfo1EnvOn = s.lfo1EnvOn;
    const bool lfo2EnvOn = s.lfo2EnvOn;
    const int lfo1EnvSelect = s.lfo1EnvSelect;
    const int lfo2EnvSelect = s.lfo2EnvSelect;
    const float lfo1EnvAmount = s.lfo1EnvAmount;
    const float lfo2EnvAmount = s.lfo2EnvAmount;
    const bool lfo2FromNoise = s.lfo2ShSource == 0;
    const float osc1BLfo1Depth = s.osc1BLfo1Depth;
    const float osc1BLfo2Depth = s.osc1BLfo2Depth;
    const float osc1BAutobend = s.osc1BAutobend;
    const float osc2Lfo1Depth = s.osc2Lfo1Depth;
    const float osc2Lfo2Depth = s.osc2Lfo2Depth;
    const float osc2Autobend = s.osc2Autobend;
    const float osc2Detune = s.osc2Detune;
    const float osc2Octave = s.osc2Octave;
    const float osc1BOctave = s.osc1BOctave;
    const bool osc1ATriangle = s.osc1ATriangle;
    const int osc1BWave = s.osc1BWave;
    const int osc2Wave = s.osc2Wave;
    const float osc2Sync = s.osc2Sync;
    const bool fmFromOsc1A = s.osc2FmSource == 0;
    const float osc2FmAmount = s.osc2FmAmount;
    const int ringSource = s.ringModSource;
    const float mixOsc1A = s.mixOsc1A;
    const float mixOsc1B = s.mixOsc1B;
    const float mixOsc2 = s.mixOsc2;
    const float mixRing = s.mixRing;
    const float mixNoise = s.mixNoise;
    const int filterType = s.filterType;
    const bool filterOption = s.filterOption;
    const float* const noise = s.noise;
    const float* const mixerNoise = s.mixerNoise;
    const float* const ringStatic = s.ringStatic;
    const float* const lfoTrigger = s.lfoTrigger;

    // Osc1A's footages and Osc2's wave cost more than the rest of the oscillators together. When
    // neither the mixer, the ring modulator nor the cutoff hears them, they are worked out only
    // where a result is read: on the call's last sample, whose outputs the voice keeps, and for
    // Osc2's phase modulation on that sample. Their phases still run every sample. A skipped
    // output can only turn non-finite through a phase, held LFO value or level that stays so, so
    // the last sample still hands it to the guard. The static ring input is a block buffer, not
    // voice state: it always meets Osc2, even at level 0.
    const bool osc2Heard = mixOsc2 != 0.0f || mixRing != 0.0f || ringSource == 2
                        || (s.filterOscModSource == 2 && s.filterOscMod != 0.0f);
    const bool osc1AHeard = mixOsc1A != 0.0f || (ringSource == 0 && mixRing != 0.0f)
                         || (s.filterOscModSource == 0 && s.filterOscMod != 0.0f)
                         || (fmFromOsc1A && osc2FmAmount != 0.0f && osc2Heard);
    bool osc1AOutCurrent = true;         // whether osc1AOut holds the previous sample's output
    float previousAPhase = osc1APhase;   // what that output is made from
    float previousAInc = 0.0f;

    // Exact results kept while their input repeats, which between glides and modulation is
    // most of the time.
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    float lastOsc1Pitch = none, masterInc = 0.0f, incB = 0.0f;
    float lastOsc2Pitch = none, inc2 = 0.0f;
    float lastCutoff = none;
    LadderTerms ladder (*this);

    const int end = start + count;

    for (int i = start; i < end; ++i)
    {
        // Envelope edges, then levels; everything below reads the new levels.
        bool env1Condition = gate;
        if (env1Trigger != 0)
        {
            const bool lfoCondition = lfoTrigger[i] > 0.0f;
            env1Condition = env1Trigger == 1 ? lfoCondition : (gate || lfoCondition);
        }

        env1.gate (env1Condition, env1PrevGate);
        env2.gate (gate, env2PrevGate);
        autobendEnv.gate (gate, autobendPrevGate);
        env1.step();
        env2.step();

        // The voice ends on this sample when the key is up and Env2 has run out.
        const bool freesHere = ! gate && env2.stage == EnvStage::Idle;
        const bool lastSample = freesHere || i == end - 1;

        // Glide, then gliss steps in semitones on top of the glide.
        if (glideOn)
            pitch = (glideTarget - pitch) * glideCoef + pitch;
        else
            pitch = glideTarget;

        const float notePitch = gliss ? std::round (pitch * 12.0f) / 12.0f : pitch;

        // Autobend: an offset that starts at 20 on a key press and falls as the follower rises.
        autobendEnv.step();
        autobendSmoothed = (autobendEnv.level - autobendSmoothed) * autobendCoef + autobendSmoothed;
        float autobendOffset = (2.0f * gateValue) * (10.0f - autobendSmoothed) * 0.1f;
        if (autobendUp)
            autobendOffset = -autobendOffset;

        // LFO1, restarted by a key press when key sync is on.
        if (lfo1SyncOn && ! lfo1SyncPrev)
            lfo1Phase = 0.0f;
        lfo1SyncPrev = lfo1SyncOn;

        float v = lfoWave (lfo1Wave, lfo1Phase, lfo1Held, lfo1ShPrev, noise[i]);
        lfo1Phase += lfo1Inc;
        if (lfo1Phase >= 1.0f)
            lfo1Phase -= 1.0f;
        if (lfo1Invert)
            v = -v;
        lfo1Out = v;

        float lfo1Mod = v;
        if (lfo1EnvOn)
        {
            const float e = lfo1EnvSelect == 0 ? env1.level : env2.level;
            lfo1Mod = ((e * lfo1EnvAmount) * 0.1f * v) * 0.1f;
        }

        // LFO2, restarted when LFO1 turns positive.
        {
            const bool sync = lfo1Out * lfo2SyncToLfo1 > 0.0f;
            if (sync && ! lfo2SyncPrev)
                lfo2Phase = 0.0f;
            lfo2SyncPrev = sync;
        }

        const float w = lfoWave (lfo2Wave, lfo2Phase, lfo2Held, lfo2ShPrev, lfo2FromNoise ? noise[i] : lfo1Out);
        lfo2Out = w;
        lfo2Phase += lfo2Inc;
        if (lfo2Phase >= 1.0f)
            lfo2Phase -= 1.0f;

        float lfo2Mod = w;
        if (lfo2EnvOn)
        {
            const float e = lfo2EnvSelect == 0 ? env1.level : env2.level;
            lfo2Mod = ((e * lfo2EnvAmount) * 0.1f * w) * 0.1f;
        }

        // Modulated pitches; Osc1A and Osc1B share osc1Pitch.
        const float osc1Pitch = lfo2Mod * osc1BLfo2Depth * 0.1f + notePitch
                              + lfo1Mod * osc1BLfo1Depth * 0.1f
                              + autobendOffset * osc1BAutobend * 0.1f;
        const float osc2Pitch = lfo2Mod * osc2Lfo2Depth * 0.1f + notePitch
                              + lfo1Mod * osc2Lfo1Depth * 0.1f + osc2Detune
                              + autobendOffset * osc2Autobend * 0.1f + osc2Octave;

        if (! (osc1Pitch == lastOsc1Pitch))
        {
            lastOsc1Pitch = osc1Pitch;
            masterInc = oscIncrement (osc1Pitch - 3.0f, sr);
            incB = oscIncrement (std::clamp (osc1Pitch, 0.0f, 10.0f) + osc1BOctave, sr);
        }

        if (! (osc2Pitch == lastOsc2Pitch))
        {
            lastOsc2Pitch = osc2Pitch;
            inc2 = oscIncrement (osc2Pitch, sr);
        }

        // Osc1A: five footages locked to one master phase three octaves down.
        osc1APhase += masterInc;
        if (osc1APhase >= 1.0f)
            osc1APhase = frac (osc1APhase);

        const bool osc1AHere = osc1AHeard || lastSample;
        const float out1A = osc1AHere ? footageMix (osc1APhase, masterInc, s.osc1AFootage, osc1ATriangle) : 0.0f;

        // Osc1B, held to the keyboard's range before its octave switch.
        osc1BPhase += incB;
        if (osc1BPhase >= 1.0f)
            osc1BPhase = frac (osc1BPhase);

        const float out1B = oscWave (osc1BWave, osc1BPhase, incB,
                                     pwmWidth (s.osc1BPwmSource, s.osc1BPwmLfo, s.osc1BPulseWidth));

        // Osc2: hard sync to Osc1B turning positive, then phase modulation by last sample's source.
        const bool syncOn = out1B * osc2Sync > 0.0f;
        osc2Phase += inc2;
        if (osc2Phase >= 1.0f)
            osc2Phase = frac (osc2Phase);
        if (syncOn && ! syncPrev)
            osc2Phase = 0.0f;
        syncPrev = syncOn;

        const bool osc2Here = osc2Heard || lastSample;
        float out2 = 0.0f;
        if (osc2Here)
        {
            if (fmFromOsc1A && ! osc1AOutCurrent)
                osc1AOut = footageMix (previousAPhase, previousAInc, s.osc1AFootage, osc1ATriangle);

            const float fmSource = fmFromOsc1A ? osc1AOut : osc1BOut;
            const float t2 = frac (fmSource * osc2FmAmount * 0.1f * 0.1f + osc2Phase);
            out2 = oscWave (osc2Wave, t2, inc2, pwmWidth (s.osc2PwmSource, s.osc2PwmLfo, s.osc2PulseWidth));
        }

        // Ring modulator (always against Osc2) and mixer. An output not worked out here is 0
        // and meets a level of 0.
        const float ringIn = ringSource == 0 ? out1A
                           : ringSource == 1 ? out1B
                                             : ringStatic[i];
        const float ring = ringIn * out2 * 0.1f * 4.0f;
        const float mixerOut = (out1B * mixOsc1B + out1A * mixOsc1A + out2 * mixOsc2
                                + ring * mixRing + mixerNoise[i] * mixNoise) * 0.1f;

        // Two one-pole high passes in series.
        hp1State = (mixerOut - hp1State) * hp1Coef + hp1State;
        const float y1 = mixerOut - hp1State;
        hp2State = (y1 - hp2State) * hp2Coef + hp2State;
        const float hpOut = y1 - hp2State;

        // Cutoff and coefficients only every fourth sample, and only when the cutoff moved.
        const int n = filterCountdown;
        filterCountdown = n - 1;
        if (n <= 0)
        {
            filterCountdown = 3;
            const float cutoff = std::clamp (cutoffInput (s), 0.0f, 10.0f);
            if (! (cutoff == lastCutoff))
            {
                lastCutoff = cutoff;
                setCutoff (cutoff, s);
                ladder = LadderTerms (*this);
            }
        }

        const float filterOut = tickFilter (hpOut, filterType, filterOption, ladder);

        const float y = fastTanh (driveGain * filterOut / driveLimit) * driveLimit;
        mix[i] = ampTaper (env2.level) * y + mix[i];

        if (osc1AHere)
            osc1AOut = out1A;
        osc1AOutCurrent = osc1AHere;
        previousAPhase = osc1APhase;
        previousAInc = masterInc;
        osc1BOut = out1B;
        if (osc2Here)
            osc2Out = out2;

        if (freesHere)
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
    return tickFilter (x, s.filterType, s.filterOption, LadderTerms (*this));
}

float Voice::tickFilter (float x, int type, bool option, const LadderTerms& ladder) noexcept
{
    if (type == 0)
        return tickKorg (x);

    float out;
    if (type == 1)
    {
        svf1.tick (x);
        out = svf1.lp;
    }
    else
    {
        out = tickLadder (x, ladder);
    }

    // The Option adds a further two-pole stage at the same cutoff.
    if (option)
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
        u = fastTanh (2.0f * u) * 0.5f;

    v = (u - k35Lpf2State) * k35Alpha;
    const float y = v + k35Lpf2State;
    k35Lpf2State = y + v;

    v = (k35K * y - k35Hpf3State) * k35Alpha;
    k35Hpf3State = v + k35Hpf3State + v;

    return y * 5.0f;
}

Voice::LadderTerms::LadderTerms (const Voice& v) noexcept
    : G (v.ladderG),
      K (v.ladderK),
      inputGain (1.0f + 0.25f * v.ladderK),
      drive (v.ladderDrive),
      unitDrive (v.ladderDrive == 1.0f)
{
    // What the fourth stage would put out from each state alone.
    const float oneMinusG = 1.0f - G;
    fromState[0] = G * G * G * oneMinusG;
    fromState[1] = G * G * oneMinusG;
    fromState[2] = G * oneMinusG;
    fromState[3] = oneMinusG;
    feedbackNorm = 1.0f + K * (G * G * G * G);
}

float Voice::tickLadder (float x, const LadderTerms& t) noexcept
{
    const float in = x * 3.0f * 0.2f * t.inputGain;

    // The feedback equation is solved for the input instead of delaying it a sample.
    const float S = t.fromState[0] * ladderState[0] + t.fromState[1] * ladderState[1]
                  + t.fromState[2] * ladderState[2] + t.fromState[3] * ladderState[3];

    float u = (in - t.K * S) / t.feedbackNorm;
    // Scaling by a drive of exactly 1 changes nothing, and it is always 1.
    u = t.unitDrive ? fastTanh (u) : fastTanh (u * t.drive) / t.drive;

    const float G = t.G;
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
