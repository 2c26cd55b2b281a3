// Ovra — the processor that every deliverable's wrapper creates.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Banks.h"
#include "Params.h"
#include "Fazer.h"
#include "Noise.h"
#include "Settings.h"
#include "Synth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <map>

class OvraProcessor final : public juce::AudioProcessor,
                            public juce::VST3ClientExtensions,
                            private juce::AsyncUpdater
{
public:
    OvraProcessor();
    ~OvraProcessor() override;

    const juce::String getName() const override { return "Ovra"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** The programs a host lists: always `hostPrograms` slots, whatever the bank's size. A VST3
        host maps a pick through the list's count, while JUCE's wrapper maps it back through the
        step count its program parameter was made with; a fixed count keeps the two in step. Slots
        past the bank's end are named "Empty <number>" (a host may end its list at the first
        program without a name, and then count it short) and choosing one changes nothing; a
        longer bank shows its first `hostPrograms` patches, and a patch beyond them reports the
        last slot. */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The first factory bank's size, which every instance starts with. */
    static constexpr int hostPrograms = 128;

    /** The whole current bank as the editor shows it: its size (at least 1) and the index of the
        patch in effect. A host's program list may show fewer. */
    int bankSize() const noexcept { return juce::jmax (1, patches.size()); }
    int currentPatch() const noexcept { return currentProgram.load(); }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Patch operations (message thread).

    /** Makes a copy of factory bank `index` the current bank and applies its first patch. An
        index out of range, or a bank without patches, changes nothing. */
    void loadFactoryBank (int index);

    /** Puts a patch into effect: its trim, every parameter (each reported to the host), and a
        release of the sounding voices at the next block. */
    void applyPatch (const Ovra::Patch& patch);

    /** Replaces the current patch by the default "Init" patch and applies it. */
    void initPatch();

    /** Copies the live parameter values into the patch; its name and trim stay. */
    void captureCurrentValues (Ovra::Patch& patch) const;

    /** Loads a patch file (its one patch replaces the current one) or a bank file (it becomes the
        bank, named after the file). On false the error holds the reason and nothing changed. */
    bool loadPatchFile (const juce::File& file, juce::String& error);

    /** Captures the live values into the current patch and writes it; false when the file could
        not be written (the capture stays). */
    bool savePatchFile (const juce::File& file);

    /** Captures the live values into the current patch and writes the whole bank; on success the
        bank takes the file's name. */
    bool saveBankFile (const juce::File& file);

    /** Tells the host that the program changed, and a VST3 host also that the program list's
        names and count may have: after a bank or a name changed. */
    void announceProgramChange();

    /** The VST3 host's component handler, kept (with a reference) to tell it of program list
        changes. */
    void setIComponentHandler (Steinberg::FUnknown* handler) override;

    /** The raw value of a table row, in panel units; safe on any thread. A host can hand a
        parameter a value that is not a number; that reads as the row's default, so the engine
        only ever plays finite settings. */
    float rawValue (int row) const noexcept
    {
        const float value = rawParams[(size_t) row]->load();
        return std::isfinite (value) ? value : Ovra::paramDefs[row].defaultValue;
    }

    //==============================================================================
    // Program state (message thread, except the atomics).
    juce::AudioProcessorValueTreeState apvts;
    std::array<std::atomic<float>*, Ovra::numParams> rawParams {};
    juce::Array<Ovra::Patch> patches;
    juce::String bankName;
    /** Counts replacements of the whole bank, so that a choice made in a list of the old bank
        is not applied to the new one. */
    std::atomic<std::uint32_t> bankSerial { 0 };
    int factoryBank = 0;
    std::atomic<int> currentProgram { 0 };
    std::atomic<float> patchTrim { 1.0f };
    std::atomic<bool> voiceResetRequest { false };
    std::map<juce::String, float> trimsByName;
    Steinberg::FUnknown* componentHandler = nullptr;

    //==============================================================================
    // Engine state (audio thread; prepareToPlay never overlaps processBlock).
    Ovra::Settings settings;
    double engineRate = 44100.0;   // the rate prepareToPlay set the voices and the output chain up for
    Ovra::Synth synth;
    Ovra::NoiseSource noiseRandom { noiseStart };   // juce::Random's sequence
    float pinkState[7] {};
    float ringPhase = 0.0f;
    float triggerPhase = 0.0f;
    float pitchBend = 0.0f;
    float bendSemitones = 0.0f;    // "Bend Range" in semitones, read once per block
    bool sustainPedal = false;
    bool sustainedNotes[128] {};
    juce::AudioBuffer<float> workBuffer;
    Ovra::OutputChain output;   // guard, Fazer, volume, reverb, DC blocker, tanh

    static constexpr juce::int64 noiseStart = 0x4F7672;

    /** Work-buffer channels: the voice mix and the block-wide signals the voices share. */
    enum WorkChannel { mixChannel, whiteChannel, mixerNoiseChannel, ringChannel, triggerChannel, numWorkChannels };

private:
    /** On the message thread: reports every parameter's value to the host again after a patch
        was applied on another thread, and the current program after a pick of an empty slot. */
    void handleAsyncUpdate() override;
    std::atomic<bool> hostValuesStale { false }, hostProgramStale { false };
    juce::WaitableEvent hostValuesTold;
    static constexpr int hostEchoWaitMs = 250;

    /** Gives every parameter of a restored tree a child with the value it will hold. */
    void holdEveryValue (juce::ValueTree& tree) const;

    void ensureWorkBuffer (int samples);
    void updateSettings() noexcept;
    void fillBlockBuffers (int numSamples) noexcept;
    void handleMidi (const juce::MidiMessageMetadata& event, bool mono, int polyphony) noexcept;
    void releaseAllNotes() noexcept;
    float bendOctaves() const noexcept;
    Ovra::OutputKnobs outputKnobs() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvraProcessor)
};
