// Ovra — plays patches through the instrument and measures what comes out.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchAudition.h"

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace OvraAudition
{

namespace
{
    int sampleAt (double seconds)
    {
        return (int) std::lround (seconds * sampleRate);
    }

    // Every take starts after a short silence: the loudness meter frames audio in 400 ms blocks,
    // and a note struck at the very first sample lands in fewer blocks than one struck later.
    constexpr double leadIn = 0.4;

    Take heldNote (int note, double holdSeconds, double renderSeconds)
    {
        Take take { { { leadIn, note, true } }, leadIn + renderSeconds };

        if (holdSeconds < renderSeconds)
            take.events.push_back ({ leadIn + holdSeconds, note, false });

        return take;
    }

    void addChord (Take& take, std::initializer_list<int> notes, double from, double to)
    {
        for (auto n : notes)
        {
            take.events.push_back ({ from, n, true });
            take.events.push_back ({ to, n, false });
        }
    }

    /** Single notes one after another, each held for hold of every step, then a tail. */
    Take line (std::initializer_list<int> notes, double step, double hold, double tail)
    {
        Take t { {}, 0.0 };
        double at = leadIn;
        for (auto n : notes)
        {
            addChord (t, { n }, at, at + hold);
            at += step;
        }
        t.seconds = at - step + hold + tail;
        return t;
    }

    double hertz (double note)
    {
        return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    }

    /** RMS of both channels over windows of a given length, one per millisecond. */
    struct Envelope
    {
        static constexpr int hop = (int) (sampleRate / 1000.0);

        explicit Envelope (const juce::AudioBuffer<float>& stereo, int windowMs = 10)
            : length (stereo.getNumSamples()), window (windowMs * hop)
        {
            sums.resize ((size_t) length + 1, 0.0);

            for (int i = 0; i < length; ++i)
            {
                double p = 0.0;
                for (int ch = 0; ch < stereo.getNumChannels(); ++ch)
                    p += juce::square ((double) stereo.getSample (ch, i));

                sums[(size_t) i + 1] = sums[(size_t) i] + p / juce::jmax (1, stereo.getNumChannels());
            }

            for (int centre = 0; centre < length; centre += hop)
                values.push_back (rms (centre - window / 2, centre + window / 2));
        }

        /** RMS over samples from..to, clipped to the buffer. */
        double rms (int from, int to) const
        {
            from = juce::jlimit (0, length, from);
            to = juce::jlimit (0, length, to);

            if (to <= from)
                return 0.0;

            // Running sums can dip a hair below zero after cancellation.
            return std::sqrt (juce::jmax (0.0, (sums[(size_t) to] - sums[(size_t) from]) / (to - from)));
        }

        int length, window;
        std::vector<double> sums;
        std::vector<double> values;   // one per millisecond
    };

    double toDb (double gain)
    {
        return 20.0 * std::log10 (juce::jmax (gain, 1.0e-15));
    }

    // The envelope figures are taken on one held note.
    constexpr double holdSeconds = 3.0;
    constexpr double keyUpAfterSeconds = 1.0;
    constexpr double keyUpWatchSeconds = 0.3;
    constexpr double rangeHoldSeconds = 1.5;

    void attackRingAndSwing (const juce::AudioBuffer<float>& held, Measures& m)
    {
        const Envelope env (held);
        const auto begin = env.values.begin();
        const auto first = begin + (std::ptrdiff_t) std::lround (leadIn * 1000.0);
        const auto top = std::max_element (first, env.values.end());

        if (top == env.values.end() || *top <= 0.0)
            return;

        const double minus3dB = std::pow (10.0, -3.0 / 20.0);
        const auto reached = std::find_if (first, env.values.end(), [&] (double x) { return x >= minus3dB * *top; });
        const auto fallen = std::find_if (top, env.values.end(), [&] (double x) { return x <= 0.1 * *top; });
        m.attackMs = (double) (reached - first);
        m.ringMs = fallen != env.values.end() ? (double) (fallen - first) : holdSeconds * 1000.0;

        // Beating and tremolo: how far the level moves once the note has settled.
        const Envelope slow (held, 50);
        const auto from = (std::ptrdiff_t) std::lround ((leadIn + 1.0) * 1000.0);
        const auto to = (std::ptrdiff_t) std::lround ((leadIn + holdSeconds) * 1000.0) - 25;
        const auto [lo, hi] = std::minmax_element (slow.values.begin() + from, slow.values.begin() + to);
        m.swingDb = toDb (*hi) - toDb (*lo);
    }

    juce::AudioBuffer<float> highFrequencies (const juce::AudioBuffer<float>& stereo)
    {
        juce::AudioBuffer<float> hf (1, stereo.getNumSamples());
        hf.clear();
        for (int ch = 0; ch < stereo.getNumChannels(); ++ch)
            hf.addFrom (0, 0, stereo, ch, 0, stereo.getNumSamples(), 0.5f);

        // Two second-order sections: a fourth-order slope below 4 kHz.
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::IIRFilter filter;
            filter.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 4000.0));
            filter.processSamples (hf.getWritePointer (0), hf.getNumSamples());
        }
        return hf;
    }

    /** Released against held: the fall is read from their ratio, so the note's own waveform
        and any reverb tail, present in both, cancel out. */
    void keyUp (const juce::AudioBuffer<float>& held, const juce::AudioBuffer<float>& released, Measures& m)
    {
        const int off = sampleAt (leadIn + keyUpAfterSeconds);
        const int window = sampleAt (0.005);
        const int watch = sampleAt (keyUpWatchSeconds);
        const Envelope h (held), r (released);

        m.keyUpFallMs = keyUpWatchSeconds * 1000.0;
        for (int t = off; t + window <= off + watch; t += Envelope::hop)
        {
            const double heldRms = h.rms (t, t + window);
            if (heldRms > 0.0 && r.rms (t, t + window) <= 0.1 * heldRms)
            {
                m.keyUpFallMs = (t - off) * 1000.0 / sampleRate;
                break;
            }
        }

        const Envelope e (highFrequencies (released));
        const int shortWindow = sampleAt (0.002);
        double after = 0.0;
        for (int t = off; t < off + sampleAt (0.02); t += Envelope::hop)
            after = juce::jmax (after, e.rms (t, t + shortWindow));
        // A dark note has next to nothing above 4 kHz; what it gains there only clicks once it
        // comes within 60 dB of the note's own level.
        const double floor = r.rms (off - sampleAt (0.02), off) * 1.0e-3;
        m.keyUpHfJumpDb = toDb (after) - toDb (juce::jmax (e.rms (off - sampleAt (0.02), off), floor));
    }

    constexpr int fftOrder = 16;
    constexpr int fftSize = 1 << fftOrder;
    constexpr double binHz = sampleRate / fftSize;

    /** Power spectrum of the mono sum over fftSize samples from a start, Blackman-Harris window. */
    std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& stereo, int start)
    {
        juce::dsp::FFT fft (fftOrder);
        std::vector<float> frame ((size_t) fftSize * 2, 0.0f);
        juce::dsp::WindowingFunction<float>::fillWindowingTables (frame.data(), (size_t) fftSize,
            juce::dsp::WindowingFunction<float>::blackmanHarris, false);

        for (int i = 0; i < fftSize; ++i)
        {
            float mono = 0.0f;
            for (int ch = 0; ch < stereo.getNumChannels(); ++ch)
                mono += start + i < stereo.getNumSamples() ? stereo.getSample (ch, start + i) : 0.0f;
            frame[(size_t) i] *= mono;
        }

        fft.performFrequencyOnlyForwardTransform (frame.data(), true);
        std::vector<double> power ((size_t) fftSize / 2);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] = juce::square ((double) frame[k]);
        return power;
    }

    constexpr int partialTolerance = 6;   // bins: the window's main lobe and slow filter motion

    struct Partials
    {
        std::vector<double> hz;
        double spreadHz = 0.0;   // how far a slow beat's sidebands reach on either side of each
    };

    /** The bins within partialTolerance and the spread of a listed frequency. */
    std::vector<bool> binsNear (const Partials& partials, size_t bins)
    {
        std::vector<bool> near (bins, false);
        const int tolerance = partialTolerance + (int) std::ceil (partials.spreadHz / binHz);
        auto centres = partials.hz;
        std::sort (centres.begin(), centres.end());

        for (size_t i = 0; i < centres.size(); ++i)
        {
            // Partials too close for the window to tell apart (a detuned pair) count as one,
            // with everything between them.
            const double to = i + 1 < centres.size() && centres[i + 1] - centres[i] < 3 * tolerance * binHz
                                  ? centres[i + 1] : centres[i];
            const int from = (int) std::lround (centres[i] / binHz) - tolerance;
            const int last = (int) std::lround (to / binHz) + tolerance;
            for (int k = juce::jmax (0, from); k <= last && k < (int) near.size(); ++k)
                near[(size_t) k] = true;
        }

        return near;
    }

    /** Energy more than partialTolerance bins away from every listed frequency, against all
        energy above 20 Hz, in dB. */
    double energyOff (const std::vector<double>& power, const Partials& partials)
    {
        const auto near = binsNear (partials, power.size());

        double off = 0.0, total = 0.0;
        for (size_t k = (size_t) (20.0 / binHz); k < power.size(); ++k)
        {
            total += power[k];
            if (! near[k])
                off += power[k];
        }

        return total > 0.0 ? toDb (std::sqrt (off / total)) : -HUGE_VAL;
    }

    /** The struck spectrum, just after the attack: the lowest peak within 20 dB of the strongest,
        as a multiple of the key's frequency, and how much energy lies off that peak's harmonic
        series (high for a bell, low for a string). */
    void partials (const juce::AudioBuffer<float>& held, int note, Measures& m)
    {
        const auto power = powerSpectrum (held, sampleAt (leadIn + 0.1));
        const auto first = (size_t) (20.0 / binHz);
        const double strongest = *std::max_element (power.begin() + (std::ptrdiff_t) first, power.end());

        for (size_t k = first; k + 1 < power.size(); ++k)
            if (power[k] >= 0.01 * strongest && power[k] >= power[k - 1] && power[k] >= power[k + 1])
            {
                m.lowestPartial = (double) k * binHz / hertz (note);
                break;
            }

        Partials series;
        if (const double f = m.lowestPartial * hertz (note); f > 0.0)
            for (double x = f; x < sampleRate / 2; x += f)
                series.hz.push_back (x);
        m.inharmonicDb = energyOff (power, series);
    }

    float value (const Ovra::Patch& p, Ovra::Param row)
    {
        return p.values[(size_t) Ovra::ids()[row]];
    }

    bool isItem (const Ovra::Patch& p, Ovra::Param row, int item)
    {
        return Ovra::listIndex (Ovra::ids()[row], value (p, row)) == item;
    }

    /** The frequencies a harmonic voice may hold at a note: every multiple of each sounding
        oscillator, and the sidebands of Osc2's phase modulation. */
    Partials expectedPartials (const Ovra::Patch& p, int note)
    {
        const double f = hertz (note);
        const double nyquist = sampleRate / 2;
        std::vector<double> bases;

        const bool fmFrom1A = isItem (p, Ovra::osc2FmSource, 0) && value (p, Ovra::osc2FmAmount) > 0.0f;
        if (value (p, Ovra::mixerOsc1A) > 0.0f || fmFrom1A)
            bases.push_back (value (p, Ovra::osc1A32) > 0.0f ? f / 4 : value (p, Ovra::osc1A16) > 0.0f ? f / 2 : f);

        const double f1B = f * std::pow (2.0, (double) std::round (value (p, Ovra::osc1BOctave)));
        bases.push_back (f1B);

        double detune = value (p, Ovra::osc2Detune);
        if (isItem (p, Ovra::osc2DetuneRange, 1))
            detune /= 12.0;
        if (isItem (p, Ovra::osc2DetuneFreeNote, 1))
            detune = std::round (detune * 12.0) / 12.0;

        const double f2 = f * std::pow (2.0, (double) std::round (value (p, Ovra::osc2Octave)) + detune);
        const bool synced = value (p, Ovra::osc2Sync) > 0.0f;
        if (! synced)
            bases.push_back (f2);

        Partials expected;
        auto& partials = expected.hz;
        for (auto base : bases)
            for (double x = base; x < nyquist; x += base)
                partials.push_back (x);

        // Two oscillators a few cents apart beat, and a saturating filter turns the beat into a
        // slow swell of every partial: sidebands at multiples of the beat, close to each one.
        if (! synced)
        {
            const double low = juce::jmin (f1B, f2), high = juce::jmax (f1B, f2);
            const double beat = std::abs (high - std::round (high / low) * low);
            if (beat < 0.05 * low)
                expected.spreadHz = 10.0 * beat;
        }

        // The filter's and the drive's saturation mix the two oscillators: their sums and
        // differences belong to the voice as much as their harmonics do.
        if (! synced)
            for (int m = -6; m <= 6; ++m)
                for (int n = -6; n <= 6; ++n)
                    if (const double x = std::abs (m * f1B + n * f2); x > 0.0 && x < nyquist)
                        partials.push_back (x);

        if (! synced && value (p, Ovra::osc2FmAmount) > 0.0f)
        {
            const double source = fmFrom1A ? bases.front() : f1B;
            for (int k = -64; k <= 64; ++k)
                if (const double x = std::abs (f2 + k * source); x < nyquist)
                    partials.push_back (x);
        }

        return expected;
    }

    /** The patch with its LFOs and autobend kept from pitch, pulse width and cutoff, so its
        partials stand still for the FFT and what lies between them is folding, not the
        sidebands of a slow modulation. */
    Ovra::Patch steadyVoice (Ovra::Patch p)
    {
        for (auto row : { Ovra::osc1BLfo1Mod, Ovra::osc1BLfo2Mod, Ovra::osc1BAutobend,
                          Ovra::osc2Lfo1Mod, Ovra::osc2Lfo2Mod, Ovra::osc2Autobend,
                          Ovra::filterLfo1Mod, Ovra::filterLfo2Mod })
            p.values[(size_t) Ovra::ids()[row]] = 0.0f;

        for (auto row : { Ovra::osc1BPwmSource, Ovra::osc2PwmSource })
            if (isItem (p, row, 0))
                p.values[(size_t) Ovra::ids()[row]] = Ovra::paramDefs[Ovra::ids()[row]].from
                    + (Ovra::paramDefs[Ovra::ids()[row]].to - Ovra::paramDefs[Ovra::ids()[row]].from) * 0.5f;
        return p;
    }

    /** Energy more than a few bins away from every expected partial, against all energy above
        20 Hz, in dB. */
    double offHarmonic (const Ovra::Patch& steady, int note, float trim)
    {
        const auto played = render (steady, heldNote (note, 2.5, 2.5), trim);
        return energyOff (powerSpectrum (played, sampleAt (leadIn + 1.0)), expectedPartials (steady, note));
    }

    struct RegisterRow
    {
        const char* name;
        Register reg;
    };

    // Each factory sound's register, as tools/banks/make_banks.py writes it.
    const RegisterRow factoryRegisters[] = {
#include "banks/registers.inc"
    };
} // namespace

//==============================================================================
bool hasRegister (const juce::String& name)
{
    return std::any_of (std::begin (factoryRegisters), std::end (factoryRegisters),
                        [&] (const RegisterRow& row) { return name == row.name; });
}

Register registerOf (const juce::String& name)
{
    for (const auto& row : factoryRegisters)
        if (name == row.name)
            return row.reg;

    return Register::chords;
}

const char* registerName (Register r)
{
    switch (r)
    {
        case Register::bass:   return "bass";
        case Register::melody: return "melody";
        case Register::line:   return "line";
        case Register::hits:   return "hits";
        case Register::chords: break;
    }
    return "chords";
}

const Take& phrase (Register r)
{
    // Short on purpose: the factory-sound test plays every patch on its phrase.
    static const Take bass = line ({ 36, 24, 43, 48, 31, 36 }, 0.5, 0.4, 0.6);
    static const Take melody = line ({ 60, 64, 67, 72, 69, 62 }, 0.45, 0.38, 0.6);
    static const Take solo = line ({ 48, 55, 60, 64, 67, 72 }, 0.45, 0.38, 0.6);
    static const Take hits = line ({ 36, 43, 48, 55, 60 }, 0.4, 0.15, 0.6);
    static const Take chords = []
    {
        Take t { {}, 0.0 };
        const std::initializer_list<int> progression[] = { { 48, 55, 64 }, { 53, 60, 69 }, { 60, 64, 67, 72 } };
        double at = leadIn;
        for (const auto& notes : progression)
        {
            addChord (t, notes, at, at + 0.9);
            at += 1.0;
        }
        t.seconds = at - 1.0 + 0.9 + 0.8;
        return t;
    }();

    switch (r)
    {
        case Register::bass:   return bass;
        case Register::melody: return melody;
        case Register::line:   return solo;
        case Register::hits:   return hits;
        case Register::chords: break;
    }
    return chords;
}

const std::vector<int>& rangeNotes (Register r)
{
    static const std::vector<int> bass { 24, 36, 48 }, high { 48, 60, 72, 84 }, solo { 48, 60, 72 },
                                  hits { 36, 48, 60 };
    switch (r)
    {
        case Register::bass:   return bass;
        case Register::line:   return solo;
        case Register::hits:   return hits;
        case Register::melody:
        case Register::chords: break;
    }
    return high;
}

int measuringNote (Register r)
{
    switch (r)
    {
        case Register::bass:   return 36;
        case Register::melody: return 72;
        case Register::hits:   return 48;
        case Register::line:
        case Register::chords: break;
    }
    return 60;
}

//==============================================================================
juce::AudioBuffer<float> render (const Ovra::Patch& patch, const Take& take, float trim)
{
    OvraProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);

    // As a program change puts it into effect, then at the trim asked for.
    processor.applyPatch (patch);
    processor.patchTrim = trim;
    processor.prepareToPlay (sampleRate, blockSize);

    const int total = sampleAt (take.seconds);
    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);

        // Offs before ons at the same sample, so a note struck again is not cut by its own off.
        for (const bool on : { false, true })
            for (const auto& e : take.events)
                if (e.on == on && sampleAt (e.seconds) >= start && sampleAt (e.seconds) < start + n)
                    midi.addEvent (on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 100)
                                      : juce::MidiMessage::noteOff (1, e.note),
                                   sampleAt (e.seconds) - start);

        block.setSize (2, n, false, false, true);
        processor.processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }

    return out;
}

namespace
{
    /** EBU R128 integrated loudness, and the true peak when the mode asks for it. */
    Loudness meter (const juce::AudioBuffer<float>& stereo, int mode)
    {
        const int channels = stereo.getNumChannels();
        auto* state = ebur128_init ((unsigned) channels, (unsigned long) sampleRate, mode);
        Loudness result { -HUGE_VAL, -HUGE_VAL };

        if (state == nullptr)
            return result;

        constexpr int chunk = 4096;
        std::vector<float> interleaved ((size_t) chunk * (size_t) channels);

        for (int start = 0; start < stereo.getNumSamples(); start += chunk)
        {
            const int n = juce::jmin (chunk, stereo.getNumSamples() - start);

            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    interleaved[(size_t) (i * channels + ch)] = stereo.getSample (ch, start + i);

            ebur128_add_frames_float (state, interleaved.data(), (size_t) n);
        }

        if (ebur128_loudness_global (state, &result.lufs) != EBUR128_SUCCESS)
            result.lufs = -HUGE_VAL;

        if ((mode & EBUR128_MODE_TRUE_PEAK) == EBUR128_MODE_TRUE_PEAK)
        {
            double top = 0.0;
            for (int ch = 0; ch < channels; ++ch)
                if (double tp = 0.0; ebur128_true_peak (state, (unsigned) ch, &tp) == EBUR128_SUCCESS)
                    top = juce::jmax (top, tp);
            result.truePeakDb = toDb (top);
        }

        ebur128_destroy (&state);
        return result;
    }
} // namespace

Loudness loudness (const juce::AudioBuffer<float>& stereo)
{
    return meter (stereo, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
}

double integratedLoudness (const juce::AudioBuffer<float>& stereo)
{
    return meter (stereo, EBUR128_MODE_I).lufs;
}

Loudness phraseLoudness (const Ovra::Patch& patch, float trim)
{
    return loudness (render (patch, phrase (registerOf (patch.name.trim())), trim));
}

std::vector<OffPartial> strongestOffHarmonic (const Ovra::Patch& patch, int note, float trim, int count)
{
    const auto steady = steadyVoice (patch);
    const auto power = powerSpectrum (render (steady, heldNote (note, 2.5, 2.5), trim), sampleAt (leadIn + 1.0));
    const auto near = binsNear (expectedPartials (steady, note), power.size());
    double total = 0.0;
    for (size_t k = (size_t) (20.0 / binHz); k < power.size(); ++k)
        total += power[k];

    std::vector<OffPartial> found;
    for (size_t k = (size_t) (20.0 / binHz); k + 1 < power.size(); ++k)
    {
        if (! near[k] && total > 0.0 && (count > 1000 || (power[k] >= power[k - 1] && power[k] >= power[k + 1])))
            found.push_back ({ (double) k * binHz, toDb (std::sqrt (power[k] / total)) });
    }

    std::sort (found.begin(), found.end(), [] (const OffPartial& a, const OffPartial& b) { return a.levelDb > b.levelDb; });
    found.resize (juce::jmin (found.size(), (size_t) count));
    return found;
}

bool harmonicByDesign (const Ovra::Patch& patch)
{
    return value (patch, Ovra::mixerRingMod) <= 0.0f && value (patch, Ovra::mixerNoise) <= 0.0f;
}

Measures measure (const Ovra::Patch& patch, float trim, Register r)
{
    Measures m {};
    m.phrase = loudness (render (patch, phrase (r), trim));

    for (auto note : rangeNotes (r))
        m.rangeLufs.push_back (integratedLoudness (render (patch, heldNote (note, rangeHoldSeconds, rangeHoldSeconds + 0.5), trim)));

    const auto [lo, hi] = std::minmax_element (m.rangeLufs.begin(), m.rangeLufs.end());
    m.rangeSpan = *hi - *lo;

    const int note = measuringNote (r);
    const auto held = render (patch, heldNote (note, holdSeconds, holdSeconds), trim);
    attackRingAndSwing (held, m);
    keyUp (held, render (patch, heldNote (note, keyUpAfterSeconds, keyUpAfterSeconds + keyUpWatchSeconds + 0.01), trim), m);
    const auto steady = steadyVoice (patch);
    partials (render (steady, heldNote (note, 2.0, 2.0), trim), note, m);

    for (auto n : rangeNotes (r))
        m.rangeOffHarmonicDb.push_back (offHarmonic (steady, n, trim));
    m.offHarmonicDb = *std::max_element (m.rangeOffHarmonicDb.begin(), m.rangeOffHarmonicDb.end());

    return m;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& stereo)
{
    if (! file.getParentDirectory().createDirectory() || (file.exists() && ! file.deleteFile()))
        return false;

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                          (unsigned) stereo.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release();   // the writer owns it now
    return writer->writeFromAudioSampleBuffer (stereo, 0, stereo.getNumSamples());
}

} // namespace OvraAudition
