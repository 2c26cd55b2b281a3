// Ovra — the voice's envelope generator.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Ovra
{

/** The last results of one pure float function, by argument. Voices ask for the same envelope
    and smoother coefficients at every call, and a look-up costs a fraction of pow or exp; the
    result is the function's own, so nothing changes. Shared by all voices and instances without
    a lock: each slot is one 64-bit atomic holding argument and result together, so a reader
    sees a whole entry or none, and a race only costs a recomputation. */
template <float (*function) (float)>
struct Remembered
{
    static float of (float x) noexcept
    {
        if (x != x)
            return function (x); // NaN is never kept

        std::uint32_t key;
        std::memcpy (&key, &x, sizeof key);
        ++key; // an empty slot (0) then matches no argument but NaN
        auto& slot = slots[(key * 2654435761u) >> 26];

        const std::uint64_t entry = slot.load (std::memory_order_relaxed);
        std::uint32_t resultBits = static_cast<std::uint32_t> (entry);
        float result;

        if (static_cast<std::uint32_t> (entry >> 32) != key)
        {
            result = function (x);
            std::memcpy (&resultBits, &result, sizeof resultBits);
            slot.store ((static_cast<std::uint64_t> (key) << 32) | resultBits, std::memory_order_relaxed);
            return result;
        }

        std::memcpy (&result, &resultBits, sizeof result);
        return result;
    }

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
    static inline std::atomic<std::uint64_t> slots[64] {};
};

inline float powerOfTen (float x) noexcept { return std::pow (10.0f, x); }
inline float exponential (float x) noexcept { return std::exp (x); }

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

    /** Knob values 0..10 map to 10^(0.4x - 3) seconds; stage and level are left alone. */
    void setParameters (float attack, float decay, float newSustain, float release, float sampleRate) noexcept
    {
        // A stage shorter than one sample still takes one sample.
        const auto samples = [sampleRate] (float knob)
        {
            return std::max (Remembered<powerOfTen>::of (0.4f * knob - 3.0f) * sampleRate, 1.0f);
        };

        attackInc = 10.0f / samples (attack);
        // 6.9 brings the distance down to about a thousandth within the stage time.
        decayCoef = Remembered<exponential>::of (-6.9f / samples (decay));
        releaseCoef = Remembered<exponential>::of (-6.9f / samples (release));
        sustain = std::clamp (newSustain, 0.0f, 10.0f);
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
