// Ovra — per-block engine settings derived from the parameters.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Ovra
{

/** The rate the engine runs at when asked for hostRate. Between 1 kHz and 768 kHz every delay
    length, filter limit and buffer size of the engine is well formed, so a rate outside is held
    to that range; a rate that is not a positive number leaves the engine at 44.1 kHz. */
inline double engineSampleRate (double hostRate) noexcept
{
    if (! (hostRate > 0.0) || ! std::isfinite (hostRate))
        return 44100.0;

    return std::clamp (hostRate, 1000.0, 768000.0);
}

/** The items of the list switches, by the index Settings holds (the order of the parameter
    table's item lists). An index outside the list, which only a Settings filled by hand can
    hold, plays as the last item. */
namespace FilterType  { constexpr std::int32_t korg = 0, roland = 1, ladder = 2; } // "Type 3 (Korg)" first
namespace OscWave     { constexpr std::int32_t triangle = 0, saw = 1, square = 2, pulse = 3; }
namespace LfoWave     { constexpr std::int32_t saw = 0, square = 1, sine = 2, sampleHold = 3; }
namespace PwmSource   { constexpr std::int32_t lfo = 0, manual = 1, env1 = 2; }
namespace PwmLfo      { constexpr std::int32_t lfo1 = 0, lfo2 = 1; }
namespace EnvSelect   { constexpr std::int32_t env1 = 0, env2 = 1; }
namespace ShSource    { constexpr std::int32_t noise = 0, lfo1 = 1; }
namespace Env1Trigger { constexpr std::int32_t key = 0, lfo = 1, both = 2; }
namespace FmSource    { constexpr std::int32_t osc1A = 0, osc1B = 1; }
namespace RingSource  { constexpr std::int32_t osc1A = 0, osc1B = 1, staticSine = 2; }
namespace CutoffOsc   { constexpr std::int32_t osc1A = 0, osc1B = 1, osc2 = 2; }   // "Filter Osc Mod Source"

/** Whether an OscWave index plays the pulse: the last item, and any index outside the list. */
constexpr bool isPulse (std::int32_t wave) noexcept { return wave < OscWave::triangle || wave >= OscWave::pulse; }

/** Whether an LfoWave index plays sample and hold: the last item, and any index outside the list. */
constexpr bool isSampleHold (std::int32_t wave) noexcept { return wave < LfoWave::saw || wave >= LfoWave::sampleHold; }

/** What the voices see of the parameters, in engine units; refilled at the start of every block.
    Frequencies in hertz, switches as item indices or flags, pitch offsets in octaves.

    Synth keeps what it works out from the settings for as long as their bytes up to the block
    buffers stay the same, so every one of those bytes holds a value: the `unused` fillers take
    the place of the padding a compiler would leave after the flags, and any padding there is an
    error. */
#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic error "-Wpadded"
#endif
struct Settings
{
    float sampleRate = 44100.0f;
    float bendOctaves = 0.0f;
    bool glideOn = false;
    bool gliss = false;
    std::uint8_t unused0[2] {};
    float portamentoHz = 0.0f;
    float autobendHz = 1.0f;
    bool autobendUp = false;
    std::uint8_t unused1[3] {};
    float osc1BAutobend = 0.0f;
    float osc2Autobend = 0.0f;
    std::int32_t lfo1Wave = 0;
    float lfo1Hz = 1.0f;
    float lfo1KeySync = 0.0f;
    bool lfo1Invert = false;
    bool lfo1EnvOn = false;
    std::uint8_t unused2[2] {};
    std::int32_t lfo1EnvSelect = 0;
    float lfo1EnvAmount = 0.0f;
    std::int32_t lfo2Wave = 0;
    float lfo2Hz = 1.0f;
    float lfo2SyncToLfo1 = 0.0f;
    std::int32_t lfo2ShSource = 0;
    bool lfo2EnvOn = false;
    std::uint8_t unused3[3] {};
    std::int32_t lfo2EnvSelect = 0;
    float lfo2EnvAmount = 0.0f;
    float osc1BLfo1Depth = 0.0f;
    float osc1BLfo2Depth = 0.0f;
    float osc2Lfo1Depth = 0.0f;
    float osc2Lfo2Depth = 0.0f;
    float osc1AFootage[5] = {};
    bool osc1ATriangle = false;
    std::uint8_t unused4[3] {};
    float osc1BOctave = 0.0f;
    std::int32_t osc1BWave = 0;
    float osc1BPulseWidth = 5.0f;
    std::int32_t osc1BPwmSource = 0;
    std::int32_t osc1BPwmLfo = 0;
    float osc2Octave = 0.0f;
    float osc2Detune = 0.0f;
    std::int32_t osc2Wave = 0;
    float osc2PulseWidth = 5.0f;
    std::int32_t osc2PwmSource = 0;
    std::int32_t osc2PwmLfo = 0;
    float osc2Sync = 0.0f;
    std::int32_t osc2FmSource = 0;
    float osc2FmAmount = 0.0f;
    std::int32_t ringModSource = 0;
    float mixOsc1A = 0.0f;
    float mixOsc1B = 0.0f;
    float mixOsc2 = 0.0f;
    float mixRing = 0.0f;
    float mixNoise = 0.0f;
    float highPassHz = 13.75f;
    std::int32_t env1Trigger = 0;
    float env1Attack = 0.0f;
    float env1Decay = 0.0f;
    float env1Sustain = 0.0f;
    float env1Release = 0.0f;
    float env2Attack = 0.0f;
    float env2Decay = 0.0f;
    float env2Sustain = 0.0f;
    float env2Release = 0.0f;
    float filterFreq = 10.0f;
    float filterRes = 0.0f;
    float filterEnv1Mod = 0.0f;
    float filterEnv2Mod = 0.0f;
    float filterLfo1Mod = 0.0f;
    float filterLfo2Mod = 0.0f;
    float filterOscMod = 0.0f;
    bool filterEnv1Negative = false;
    bool filterEnv2Negative = false;
    bool filterOption = false;
    std::uint8_t unused5[1] {};
    std::int32_t filterOscModSource = 0;
    std::int32_t filterType = 0;
    float drive = 1.7f;

    // Block-wide buffers shared by all voices, valid for the block that set them.
    const float* noise = nullptr;       // white noise, +-5
    const float* mixerNoise = nullptr;  // white or pink, +-5
    const float* ringStatic = nullptr;  // sine for the static ring-mod source, +-5
    const float* lfoTrigger = nullptr;  // envelope-trigger square, 0 or 10
};
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

} // namespace Ovra
