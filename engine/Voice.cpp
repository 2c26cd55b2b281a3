// Ovra — one synthesizer voice: notes, the reset after a non-finite value, and its calls.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Voice.h"

#include "VoiceRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
    return pulseWidth (source, lfoChoice == PwmLfo::lfo1 ? lfo1Out : lfo2Out, env1.level, widthKnob);
}

float Voice::cutoffInput (const Settings& s) const noexcept
{
    const float oscPrev = s.filterOscModSource == CutoffOsc::osc1A ? osc1AOut
                        : s.filterOscModSource == CutoffOsc::osc1B ? osc1BOut
                                                    : osc2Out;

    return cutoffFrom (s, oscPrev, lfo1Out, lfo2Out, env1.level, env2.level);
}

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
    const bool fmFromOsc1A = s.osc2FmSource == FmSource::osc1A;
    osc2Heard = s.mixOsc2 != 0.0f || s.mixRing != 0.0f || s.ringModSource == RingSource::staticSine
             || (s.filterOscModSource != CutoffOsc::osc1A && s.filterOscModSource != CutoffOsc::osc1B && s.filterOscMod != 0.0f);
    osc1AHeard = s.mixOsc1A != 0.0f || (s.ringModSource == RingSource::osc1A && s.mixRing != 0.0f)
              || (s.filterOscModSource == CutoffOsc::osc1A && s.filterOscMod != 0.0f)
              || (fmFromOsc1A && s.osc2FmAmount != 0.0f && osc2Heard);

    footagesFinite = std::isfinite (s.osc1AFootage[0]) && std::isfinite (s.osc1AFootage[1]) && std::isfinite (s.osc1AFootage[2])
                  && std::isfinite (s.osc1AFootage[3]) && std::isfinite (s.osc1AFootage[4]);

    plainPitches = s.osc1BLfo1Depth == 0.0f && s.osc1BLfo2Depth == 0.0f && s.osc1BAutobend == 0.0f
                && s.osc2Lfo1Depth == 0.0f && s.osc2Lfo2Depth == 0.0f && s.osc2Autobend == 0.0f;

    // An LFO is heard where its output is multiplied by something that may not be 0: a pitch
    // depth (or its envelope scaling, which a non-finite level would spoil), the cutoff, a pulse
    // width, LFO2's sync or S/H input. A saw, square or sine from a finite phase is finite, so
    // the 0 it meets elsewhere makes a zero. An S/H wave keeps its held value and always counts.
    const auto widthReads = [&] (int lfo)
    {
        const auto choice = [] (std::int32_t item) { return item == PwmLfo::lfo1 ? PwmLfo::lfo1 : PwmLfo::lfo2; };
        return (isPulse (s.osc1BWave) && s.osc1BPwmSource == PwmSource::lfo && choice (s.osc1BPwmLfo) == lfo)
            || (isPulse (s.osc2Wave) && s.osc2PwmSource == PwmSource::lfo && choice (s.osc2PwmLfo) == lfo);
    };
    const bool plainWave1 = ! isSampleHold (s.lfo1Wave);
    const bool plainWave2 = ! isSampleHold (s.lfo2Wave);
    lfo1Heard = ! plainPitches || ! plainWave1 || s.lfo1EnvOn || s.filterLfo1Mod != 0.0f || widthReads (PwmLfo::lfo1)
             || s.lfo2SyncToLfo1 != 0.0f || (! plainWave2 && s.lfo2ShSource != ShSource::noise);
    lfo2Heard = ! plainPitches || ! plainWave2 || s.lfo2EnvOn || s.filterLfo2Mod != 0.0f || widthReads (PwmLfo::lfo2)
             || s.lfo2SyncToLfo1 != 0.0f;
}

void Voice::render (float* mix, int start, int count, const Settings& s) noexcept
{
    if (active)
        play (mix, start, count, s, VoiceConstants (s));
}

void Voice::play (float* mix, int start, int count, const Settings& s, const VoiceConstants& k) noexcept
{
    // Calls of at most maxCall samples; a call of no samples still runs the check at its end.
    for (int from = start, end = start + count; active;)
    {
        const int n = std::min (end - from, maxCall);
        const stages::CallSetup c = stages::beginCall (*this, s, k);
        if (n > 0)
        {
            stages::Run r;
            r.from = from;
            r.n = n;
            stages::runControls (r, *this, s, k, c);
            stages::runSources (r, *this, s, k);
            stages::runFilters (r, *this, s, k.serial);
            stages::finishRun (r, *this, mix, k);
        }
        stages::endCall (*this);

        from += std::max (n, 0);
        if (from >= end)
            break;
    }
}

} // namespace Ovra
