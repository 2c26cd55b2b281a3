// Ovra — plays patches through the instrument and measures what comes out.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchAudition.h"

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace OvraAudition
{

namespace
{
    Take heldNote (int note, double holdSeconds, double renderSeconds)
    {
        Take take { { { 0.0, note, true } }, renderSeconds };

        if (holdSeconds < renderSeconds)
            take.events.push_back ({ holdSeconds, note, false });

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

    int sampleAt (double seconds)
    {
        return (int) std::lround (seconds * sampleRate);
    }

    // The notes the envelope measures are played on; the release take lets the longest tail
    // the instrument announces die away.
    constexpr int envelopeNote = 60;
    constexpr double holdSeconds = 2.0;
    constexpr double releaseOffSeconds = 1.0;
    constexpr double releaseRenderSeconds = releaseOffSeconds + 8.0;
    constexpr double centroidSeconds = 1.0;

    /** RMS of both channels over 10 ms windows centred on every whole millisecond. */
    struct Envelope
    {
        static constexpr int hop = (int) (sampleRate / 1000.0);
        static constexpr int window = 10 * hop;

        explicit Envelope (const juce::AudioBuffer<float>& stereo)
            : length (stereo.getNumSamples())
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

        int length;
        std::vector<double> sums;
        std::vector<double> values;   // one per millisecond
    };

    double attackAndDecay (const juce::AudioBuffer<float>& held, double& decayMs)
    {
        const Envelope env (held);
        const auto& v = env.values;
        const auto top = std::max_element (v.begin(), v.end());

        if (top == v.end() || *top <= 0.0)
        {
            decayMs = 0.0;
            return 0.0;
        }

        const auto reached = std::find_if (v.begin(), v.end(), [&] (double x) { return x >= 0.9 * *top; });
        const auto fallen = std::find_if (top, v.end(), [&] (double x) { return x <= 0.1 * *top; });
        decayMs = fallen != v.end() ? (double) (fallen - top) : holdSeconds * 1000.0;
        return (double) (reached - v.begin());
    }

    double release (const juce::AudioBuffer<float>& released)
    {
        const Envelope env (released);
        const int off = sampleAt (releaseOffSeconds);
        const double atOff = env.rms (off - Envelope::window, off);
        const double loudest = *std::max_element (env.values.begin(), env.values.end());

        // The reverb's tail never dies: its state settles into a limit cycle near -145 dBFS.
        // A plucked note that is nearly gone at key-up would otherwise be chased down to that
        // floor, so the level sought is never more than 90 dB below the loudest point.
        const double threshold = juce::jmax (atOff * 1.0e-3, loudest * std::pow (10.0, -90.0 / 20.0));

        if (atOff <= threshold)
            return 0.0;

        // Only windows that lie wholly after the note-off count.
        const int firstMs = (int) std::lround (releaseOffSeconds * 1000.0) + 5;

        for (size_t ms = (size_t) firstMs; ms < env.values.size(); ++ms)
            if (env.values[ms] <= threshold)
                return (double) ms - releaseOffSeconds * 1000.0;

        return (released.getNumSamples() - off) * 1000.0 / sampleRate;
    }

    /** Magnitude-weighted mean frequency of the Hann-windowed spectrum, averaged over frames. */
    double spectralCentroid (const juce::AudioBuffer<float>& stereo)
    {
        constexpr int order = 12;
        constexpr int size = 1 << order;
        constexpr int step = size / 4;

        const int length = stereo.getNumSamples();
        if (length < size)
            return 0.0;

        juce::dsp::FFT fft (order);
        std::vector<float> frame ((size_t) size * 2);
        std::vector<double> spectrum ((size_t) size / 2 + 1, 0.0);

        for (int start = 0; start + size <= length; start += step)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);

            for (int i = 0; i < size; ++i)
            {
                const float hann = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size);
                float mono = 0.0f;
                for (int ch = 0; ch < stereo.getNumChannels(); ++ch)
                    mono += stereo.getSample (ch, start + i);

                frame[(size_t) i] = mono * hann;
            }

            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            for (size_t k = 0; k < spectrum.size(); ++k)
                spectrum[k] += frame[k];
        }

        // DC says nothing about brightness.
        double weighted = 0.0, total = 0.0;
        for (size_t k = 1; k < spectrum.size(); ++k)
        {
            weighted += spectrum[k] * (double) k * sampleRate / size;
            total += spectrum[k];
        }

        return total > 0.0 ? weighted / total : 0.0;
    }
} // namespace

//==============================================================================
// Every take starts after a short silence: the loudness meter frames audio in 400 ms blocks, and
// a note struck at the very first sample lands in fewer blocks than one struck later, which
// would weigh a take's first attack less than the rest.
constexpr double leadIn = 0.4;

const Take& phrase()
{
    // A cadence of chords around middle C, as most sounds are played, starting with the
    // middle-C chord exactly as middleCChord() plays it and ending on the same chord broken:
    // its notes struck one by one and held together.
    static const Take take = []
    {
        Take t { {}, leadIn + 10.0 };
        const std::initializer_list<int> chords[] = { { 60, 64, 67 }, { 57, 60, 65 }, { 59, 62, 67 } };

        double at = leadIn;
        for (const auto& notes : chords)
        {
            addChord (t, notes, at, at + 1.5);
            at += 2.5;
        }

        const int broken[] = { 60, 64, 67 };
        for (int k = 0; k < 3; ++k)
            addChord (t, { broken[k] }, at + 0.06 * k, at + 1.5);

        return t;
    }();

    return take;
}

const Take& middleCChord()
{
    static const Take take = []
    {
        Take t { {}, leadIn + 2.5 };
        addChord (t, { 60, 64, 67 }, leadIn, leadIn + 1.5);
        return t;
    }();

    return take;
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

double integratedLoudness (const juce::AudioBuffer<float>& stereo)
{
    const int channels = stereo.getNumChannels();
    auto* state = ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_I);

    if (state == nullptr)
        return -HUGE_VAL;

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

    double lufs = -HUGE_VAL;
    if (ebur128_loudness_global (state, &lufs) != EBUR128_SUCCESS)
        lufs = -HUGE_VAL;

    ebur128_destroy (&state);
    return lufs;
}

float peak (const juce::AudioBuffer<float>& stereo)
{
    float m = 0.0f;

    for (int ch = 0; ch < stereo.getNumChannels(); ++ch)
        m = juce::jmax (m, stereo.getMagnitude (ch, 0, stereo.getNumSamples()));

    return m;
}

Measures measure (const Ovra::Patch& patch, float trim)
{
    Measures m {};

    const auto played = render (patch, phrase(), trim);
    m.loudness = integratedLoudness (played);
    m.peakDb = 20.0f * std::log10 (peak (played));
    m.chordLoudness = integratedLoudness (render (patch, middleCChord(), trim));

    m.centroidLowHz = spectralCentroid (render (patch, heldNote (36, centroidSeconds, centroidSeconds), trim));
    m.centroidHighHz = spectralCentroid (render (patch, heldNote (72, centroidSeconds, centroidSeconds), trim));

    m.attackMs = attackAndDecay (render (patch, heldNote (envelopeNote, holdSeconds, holdSeconds), trim), m.decayMs);
    m.releaseMs = release (render (patch, heldNote (envelopeNote, releaseOffSeconds, releaseRenderSeconds), trim));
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
