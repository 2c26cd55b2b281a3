// Ovra — the Fazer (stereo notch phaser) and the output chain after the voice mix.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fazer.h"
#include "Silence.h"

#include "Tanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Ovra
{

namespace
{

// Coefficients follow the LFO once per this many samples; a sine, four exp2 and four tan per
// refresh would cost more than the eight stage ticks of a sample.
constexpr std::int32_t refreshInterval = 16;

// Sweep factor of each stage pair: its notch sits at 440 * 2^(q * v - 5) Hz for LFO value v.
// Pairs 0 and 1 are the left chain, pairs 2 and 3 the right.
constexpr float pairFactors[4] = { 1.0f, 0.8f, 0.6f, 1.3f };

OVRA_ALWAYS_INLINE void refreshStages (Svf* stages, float lfoPhase, float sampleRate, float k) noexcept
{
    const float v = 5.0f * std::sin (juce::MathConstants<float>::twoPi * lfoPhase) + 5.0f;

    for (int pair = 0; pair < 4; ++pair)
    {
        const float hz = 440.0f * std::exp2 (pairFactors[pair] * v - 5.0f);
        auto& first = stages[2 * pair];
        auto& second = stages[2 * pair + 1];

        first.setup (prewarp (hz, sampleRate), k);

        // Both stages of a pair share their coefficients; copying spares a second division.
        second.g = first.g;
        second.k = first.k;
        second.a1 = first.a1;
        second.a2 = first.a2;
        second.a3 = first.a3;
    }
}

// Four stages in series; the Fazer takes each stage's notch, lp + hp.
inline float runChain (Svf* stages, float x) noexcept
{
    for (int s = 0; s < 4; ++s)
    {
        stages[s].tick (x);
        x = stages[s].lp + stages[s].hp;
    }

    return x;
}

using detail::Float4;

/** The two chains side by side: stage j of the left chain in lane 0, stage 4 + j of the right
    chain in lane 1 (lanes 2 and 3 run on zeros). Each lane does exactly what Svf::tick does to
    its stage, and a notch's lp + hp feeds the next stage. */
struct StageLanes
{
    Float4 ic1[4], ic2[4], a1[4], a2[4], a3[4], k[4];
    Float4 lastIn[4], lastW1[4], lastW2[4];

    explicit StageLanes (const Svf* stages) noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            ic1[j] = Float4 { stages[j].ic1eq, stages[4 + j].ic1eq, 0.0f, 0.0f };
            ic2[j] = Float4 { stages[j].ic2eq, stages[4 + j].ic2eq, 0.0f, 0.0f };
        }
        loadCoefficients (stages);
    }

    void loadCoefficients (const Svf* stages) noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            a1[j] = Float4 { stages[j].a1, stages[4 + j].a1, 0.0f, 0.0f };
            a2[j] = Float4 { stages[j].a2, stages[4 + j].a2, 0.0f, 0.0f };
            a3[j] = Float4 { stages[j].a3, stages[4 + j].a3, 0.0f, 0.0f };
            k[j] = Float4 { stages[j].k, stages[4 + j].k, 0.0f, 0.0f };
        }
    }

    struct Pair { float left, right; };

    /** One sample through both chains; Keep holds on to what the stages' lp, bp and hp need. */
    template <bool Keep>
    Pair tick (float x) noexcept
    {
        const Float4 two { 2.0f, 2.0f, 2.0f, 2.0f };
        Float4 in { x, x, 0.0f, 0.0f };

        for (int j = 0; j < 4; ++j)
        {
            const Float4 w3 = in - ic2[j];
            const Float4 w1 = a1[j] * ic1[j] + a2[j] * w3;
            const Float4 w2 = ic2[j] + a2[j] * ic1[j] + a3[j] * w3;
            ic1[j] = two * w1 - ic1[j];
            ic2[j] = two * w2 - ic2[j];

            if constexpr (Keep)
            {
                lastIn[j] = in;
                lastW1[j] = w1;
                lastW2[j] = w2;
            }

            in = w2 + (in - k[j] * w1 - w2);
        }

        return { in[0], in[1] };
    }

    /** The lp, bp and hp of the last tick that kept them. */
    void storeOutputs (Svf* stages) const noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& stage = stages[j + 4 * lane];
                stage.lp = lastW2[j][lane];
                stage.bp = lastW1[j][lane];
                stage.hp = lastIn[j][lane] - stage.k * lastW1[j][lane] - lastW2[j][lane];
            }
        }
    }

    void storeStates (Svf* stages) const noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                stages[j + 4 * lane].ic1eq = ic1[j][lane];
                stages[j + 4 * lane].ic2eq = ic2[j][lane];
            }
        }
    }
};

/** In place: a non-finite sample becomes 0, any other is held to -60 .. 60. Four at a time
    where the compiler offers vectors, with std::clamp's comparisons. */
OVRA_ALWAYS_INLINE void guardMix (float* mix, int n) noexcept
{
    int i = 0;
#if OVRA_VECTORS
    using namespace detail;
    const Float4 low = splat4 (-60.0f), high = splat4 (60.0f), zero = {};

    for (; i + 4 <= n; i += 4)
    {
        const Float4 x = load4 (mix + i);
        const Int4 finite = ((Int4) x & 0x7f800000) != 0x7f800000;
        Float4 held = select4 (x < low, low, x);
        held = select4 (high < held, high, held);
        store4 (mix + i, select4 (finite, held, zero));
    }
#endif
    for (; i < n; ++i)
    {
        const float x = mix[i];
        mix[i] = std::isfinite (x) ? std::clamp (x, -60.0f, 60.0f) : 0.0f;
    }
}

OVRA_ALWAYS_INLINE void dcBlockAndClip (float* samples, int n, float& lastIn, float& lastOut) noexcept
{
    // From +0 state, +0 in gives (+0 - +0) + 0.9995 * +0 = +0 and tanh (+0) = +0: the block
    // and the state stay as they are.
    const float state[2] = { lastIn, lastOut };
    if (allPlusZero (state, 2) && allPlusZero (samples, n))
        return;

    // Locals rather than the members, so the state stays in registers across the stores.
    float xPrev = lastIn;
    float yPrev = lastOut;

    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        const float y = (x - xPrev) + 0.9995f * yPrev;
        yPrev = y;
        xPrev = x;
        samples[i] = y;
    }

    lastIn = xPrev;
    lastOut = yPrev;

    // The clipper holds no state, so it runs over the whole block after the blocker.
    fastTanhRun (samples, n);
}

// As juce::AudioBuffer::applyGain: a gain of 0 clears, so no negative zeros reach the reverb.
OVRA_ALWAYS_INLINE void applyGain (float* samples, int n, float gain) noexcept
{
    if (gain == 0.0f)
        std::fill_n (samples, std::max (n, 0), 0.0f);
    else
        for (int i = 0; i < n; ++i)
            samples[i] *= gain;
}

} // namespace

//==============================================================================
void Fazer::prepare (double newSampleRate) noexcept
{
    sampleRate = (float) newSampleRate;
    lfoPhase = 0.0f;

    for (auto& stage : stages)
        stage.reset();

    refreshCountdown = 0;
}

bool Fazer::runsSilent (const float* in, int count, float inc, float k) const noexcept
{
    if (count <= 0 || ! std::isfinite (inc) || ! std::isfinite (k))
        return false;

    for (const auto& stage : stages)
    {
        const float state[2] = { stage.ic1eq, stage.ic2eq };
        if (! allPlusZero (state, 2) || ! (std::isfinite (stage.a1) && std::isfinite (stage.a2)
                                           && std::isfinite (stage.a3) && std::isfinite (stage.k)))
            return false;
    }

    return allPlusZero (in, count);
}

void Fazer::passSilence (float* left, float* right, int count, float inc, float k) noexcept
{
    // Stages at +0 with finite, positive coefficients turn +0 in into +0 out and keep their
    // zeros, so left and right are +0 and so is every output the stages keep. The LFO and the
    // refreshes run on as they would; only the last refresh's coefficients outlast the block.
    float phase = lfoPhase, refreshPhase = 0.0f;
    bool refreshed = false;

    for (int i = 0; i < count;)
    {
        if (refreshCountdown <= 0)
        {
            refreshPhase = phase;
            refreshed = true;
            refreshCountdown = refreshInterval;
        }

        const int run = std::min ((int) refreshCountdown, count - i);
        refreshCountdown -= run;

        for (const int end = i + run; i < end; ++i)
        {
            phase += inc;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
    }

    if (refreshed)
        refreshStages (stages, refreshPhase, sampleRate, k);

    for (auto& stage : stages)
        stage.lp = stage.bp = stage.hp = 0.0f;

    lfoPhase = phase;
    std::fill_n (left, count, 0.0f);
    std::fill_n (right, count, 0.0f);
}

float Fazer::chain (int first, float x) noexcept
{
    return runChain (stages + first, x);
}

OVRA_TARGET_CLONES void Fazer::process (const float* in, float* left, float* right, int count,
                     float rate, float tone, float mix) noexcept
{
    const float m = std::clamp ((mix + 5.0f) * 0.1f, 0.0f, 1.0f);

    if (m <= 0.0f)
    {
        // Bypassed: the LFO and the countdown stand still, so a Fazer that comes back resumes
        // its sweep where it stopped, on cleared stages.
        std::copy_n (in, std::max (count, 0), left);
        std::copy_n (in, std::max (count, 0), right);

        for (auto& stage : stages)
            stage.reset();

        return;
    }

    const float inc = 440.0f * std::exp2 (rate - 5.0f) / sampleRate;
    const float k = dampingFromResonance (std::clamp (tone, 0.0f, 10.0f));
    const float dryGain = 1.0f - m;

    if (runsSilent (in, count, inc, k))
    {
        passSilence (left, right, count, inc, k);
        return;
    }

    // The block runs on a local copy of the stages: the output stores cannot alias it, so the
    // filter state need not go back to memory after every sample.
    Svf local[8];
    std::copy (std::begin (stages), std::end (stages), local);
    float phase = lfoPhase;
    StageLanes lanes (local);

    // One sample through both chains; keep says whether the stages' outputs are held on to.
    auto step = [&] (int i, auto keep)
    {
        phase += inc;

        if (phase >= 1.0f)
            phase -= 1.0f;

        const float x = in[i];
        const float dry = dryGain * x;
        const auto notch = lanes.template tick<decltype (keep)::value> (x);
        left[i] = notch.left * m + dry;
        right[i] = notch.right * m + dry;
    };

    for (int i = 0; i < count;)
    {
        if (refreshCountdown <= 0)
        {
            refreshStages (local, phase, sampleRate, k);
            lanes.loadCoefficients (local);
            refreshCountdown = refreshInterval;
        }

        // The samples up to the next refresh run on fixed coefficients; the block's last sample
        // also leaves each stage's outputs behind.
        const int run = std::min ((int) refreshCountdown, count - i);
        refreshCountdown -= run;
        const int end = i + run;
        const int plainEnd = end == count ? end - 1 : end;

        for (; i < plainEnd; ++i)
            step (i, std::false_type {});

        for (; i < end; ++i)
        {
            step (i, std::true_type {});
            lanes.storeOutputs (local);
        }
    }

    lanes.storeStates (local);
    std::copy (std::begin (local), std::end (local), stages);
    lfoPhase = phase;
}

//==============================================================================
juce::Reverb::Parameters reverbParameters (float size, float width, float damp, float mix) noexcept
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

//==============================================================================
void OutputChain::prepare (double sampleRate, const juce::Reverb::Parameters& reverbSettings)
{
    fazer.prepare (sampleRate);

    // Parameters before the rate: setSampleRate snaps the reverb's smoothed gains to their
    // targets, so a fresh start does not ramp from the previous settings.
    reverb.setParameters (reverbSettings);
    reverb.setSampleRate (sampleRate);
    reverb.reset();

    dcLastIn[0] = dcLastIn[1] = 0.0f;
    dcLastOut[0] = dcLastOut[1] = 0.0f;
}

OVRA_TARGET_CLONES void OutputChain::process (float* mix, float* left, float* right, int n,
                           const OutputKnobs& knobs, float patchTrim) noexcept
{
    // The chain's only defence: whatever a voice produced, nothing non-finite and nothing
    // beyond +-60 reaches the Fazer.
    guardMix (mix, n);

    fazer.process (mix, left, right, n, knobs.fazerRate, knobs.fazerTone, knobs.fazerMix);

    float gain = std::clamp (knobs.volume * 0.1f, 0.0f, 1.0f);
    gain = gain * gain;
    gain = gain * 0.1f;
    gain = gain * 0.5f;
    gain = gain * patchTrim;
    applyGain (left, n, gain);
    applyGain (right, n, gain);

    // Set every block, even an empty one, so the reverb always holds the current knobs.
    reverb.setParameters (reverbParameters (knobs.reverbSize, knobs.reverbWidth,
                                            knobs.reverbDamp, knobs.reverbMix));

    if (n > 0)
        reverb.processStereo (left, right, n);

    dcBlockAndClip (left, n, dcLastIn[0], dcLastOut[0]);
    dcBlockAndClip (right, n, dcLastIn[1], dcLastOut[1]);
}

} // namespace Ovra
