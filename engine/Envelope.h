// Ovra — the voice's envelope generator.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Ovra
{

enum class EnvStage : std::int32_t
{
    Idle    = 0,
    Attack  = 1,
    Decay   = 2,
    Sustain = 3,
    Release = 4
};

/** Linear attack, exponential decay and release, levels 0 to 10. */
struct Envelope
{
    EnvStage stage = EnvStage::Idle;
    float level = 0.0f;
    float attackInc = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustain = 10.0f;

    /** What the knobs and the sample rate make of a stage's pace, worked out once for every
        voice that shares them. */
    struct Rates
    {
        float attackInc, decayCoef, releaseCoef, sustain;
    };

    /** Knob values 0..10 map to 10^(0.4x - 3) seconds. */
    static Rates ratesFor (float attack, float decay, float newSustain, float release, float sampleRate) noexcept
    {
        // A stage shorter than one sample still takes one sample.
        const auto samples = [sampleRate] (float knob)
        {
            return std::max (std::pow (10.0f, 0.4f * knob - 3.0f) * sampleRate, 1.0f);
        };

        // 6.9 brings the distance down to about a thousandth within the stage time.
        return { 10.0f / samples (attack), std::exp (-6.9f / samples (decay)),
                 std::exp (-6.9f / samples (release)), std::clamp (newSustain, 0.0f, 10.0f) };
    }

    /** Stage and level are left alone. */
    void setRates (const Rates& r) noexcept
    {
        attackInc = r.attackInc;
        decayCoef = r.decayCoef;
        releaseCoef = r.releaseCoef;
        sustain = r.sustain;
    }

    void setParameters (float attack, float decay, float newSustain, float release, float sampleRate) noexcept
    {
        setRates (ratesFor (attack, decay, newSustain, release, sampleRate));
    }

    void step() noexcept
    {
        switch (stage)
        {
            case EnvStage::Attack:
                level = attackInc + level;
                if (level >= 10.0f)
                {
                    level = 10.0f;
                    stage = EnvStage::Decay;
                }
                break;

            case EnvStage::Decay:
                level = (level - sustain) * decayCoef + sustain;
                if (std::abs (level - sustain) < 0.01f)
                {
                    level = sustain;
                    stage = EnvStage::Sustain;
                }
                break;

            case EnvStage::Sustain:
                // A moved sustain knob jumps, no ramp.
                level = sustain;
                break;

            case EnvStage::Release:
                level = releaseCoef * level;
                if (level < 0.01f)
                {
                    level = 0.0f;
                    stage = EnvStage::Idle;
                }
                break;

            case EnvStage::Idle:
            default:
                break;
        }
    }

    /** Applies a trigger condition against last sample's: a rise restarts the attack from the
        current level (no click), a fall releases unless already idle. */
    void gate (bool condition, bool& previous) noexcept
    {
        if (condition && ! previous)
            stage = EnvStage::Attack;
        else if (! condition && previous && stage != EnvStage::Idle)
            stage = EnvStage::Release;

        previous = condition;
    }
};

} // namespace Ovra
