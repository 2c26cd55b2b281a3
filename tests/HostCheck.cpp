// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built Ovra.vst3 through JUCE's own VST3 hosting, the path every real host takes.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "Measure.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Rows as the host must see them: id, name, default text. Kept independent of the plug-in's own
// table so a drift in either is caught.
struct Row
{
    const char* name;
    float from, to, defaultValue;
    const char* defaultText;
};

const Row expectedRows[] = {
#include "HostCheckRows.inc"
};

juce::String bundlePath()
{
    return OVRA_VST3_PATH;
}

class HostPath : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath());

        if (found.size() != 1)
        {
            loadError = "found " + juce::String (found.size()) + " plug-ins in " + bundlePath();
            return;
        }

        description = new juce::PluginDescription (*found[0]);
        instance = format.createInstanceFromDescription (*description, 48000.0, 256, loadError).release();
    }

    // A failure inside SetUpTestSuite only skips the tests; fail each one instead.
    void SetUp() override
    {
        ASSERT_NE (instance, nullptr) << loadError;
    }

    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
        delete description;
        description = nullptr;
    }

    /** The plug-in's own parameters, without the controller, bypass and program parameters a
        VST3 wrapper adds for hosts. */
    static juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor* plugin = instance)
    {
        juce::Array<juce::AudioProcessorParameter*> own;
        for (auto* p : plugin->getParameters())
        {
            const auto name = p->getName (1024);
            if (name.startsWith ("MIDI CC") || name == "Bypass" || name == "Program")
                continue;
            own.add (p);
        }
        return own;
    }

    static inline juce::String loadError;
    static inline juce::PluginDescription* description = nullptr;
    static inline juce::AudioPluginInstance* instance = nullptr;
};
} // namespace

TEST_F (HostPath, DescribesAnInstrument)
{
    EXPECT_EQ (description->name, "Ovra");
    EXPECT_EQ (description->manufacturerName, "Dorvel");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_TRUE (description->category.contains ("Instrument"));
    EXPECT_TRUE (description->category.contains ("Synth"));
    EXPECT_TRUE (instance->acceptsMidi());
}

TEST_F (HostPath, SeesTheParametersAsTabled)
{
    const auto own = ownParameters();
    constexpr int numRows = (int) (sizeof (expectedRows) / sizeof (expectedRows[0]));
    static_assert (numRows == 92);
    ASSERT_EQ (own.size(), numRows);

    for (int i = 0; i < numRows; ++i)
    {
        const auto& row = expectedRows[i];
        auto* p = own[i];
        EXPECT_EQ (p->getName (1024), row.name) << i;
        EXPECT_NEAR (p->getDefaultValue(),
                     (row.defaultValue - juce::jmin (row.from, row.to)) / std::abs (row.to - row.from), 1.0e-6) << row.name;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), row.defaultText) << row.name;
    }

    // Value texts across the ranges, as a host reads them from normalised values.
    auto* lfoWave = own[6];
    EXPECT_EQ (lfoWave->getText (0.17f, 64), "Square");
    EXPECT_EQ (lfoWave->getText (1.0f, 64), "S/H");
    auto* polyphony = own[4];
    EXPECT_EQ (polyphony->getText (0.0f, 64), "1 voices");
    EXPECT_EQ (polyphony->getText (1.0f, 64), "12 voices");
    auto* mono = own[2];
    EXPECT_EQ (mono->getText (1.0f, 64), "Mono");
    auto* octave = own[45];
    EXPECT_EQ (octave->getText (0.0f, 64), "-2");
}

TEST_F (HostPath, ProcessesABlockAndRoundTripsItsState)
{
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    instance->processBlock (buffer, midi);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    auto own = ownParameters();
    own[84]->setValueNotifyingHost (0.25f); // Volume

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    own[84]->setValueNotifyingHost (0.9f);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (own[84]->getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (own[84]->getCurrentValueAsText(), "2.50");

    instance->releaseResources();
}

// The module's own factory, read through the exported entry point as a host's scanner does.
TEST (HostModule, FactoryAndClassesNameTheMaker)
{
    const auto binary = bundlePath() + "/Contents/x86_64-linux/Ovra.so";
    void* module = dlopen (binary.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();

    // Linux modules export ModuleEntry/ModuleExit where Windows ones export InitDll/ExitDll.
    EXPECT_NE (dlsym (module, "ModuleEntry"), nullptr);
    EXPECT_NE (dlsym (module, "ModuleExit"), nullptr);

    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Dorvel");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);
    ASSERT_EQ (factory2->countClasses(), 2);

    juce::StringArray categories;
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 c;
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.name, "Ovra");
        EXPECT_STREQ (c.vendor, "Dorvel");
        EXPECT_STREQ (c.version, "1.0.0");
        EXPECT_EQ (std::strncmp (c.sdkVersion, "VST 3.", 6), 0) << c.sdkVersion;
        categories.add (c.category);

        if (juce::String (c.category) == "Audio Module Class")
            EXPECT_STREQ (c.subCategories, "Instrument|Synth");
    }

    EXPECT_TRUE (categories.contains ("Audio Module Class"));
    EXPECT_TRUE (categories.contains ("Component Controller Class"));

    factory2->release();
    factory->release();
    dlclose (module);
}

namespace
{
/** A fresh instance per test, played through the host's MIDI path. */
class HostPlay : public HostPath
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 256;

    void SetUp() override
    {
        HostPath::SetUp();
        juce::VST3PluginFormat format;
        juce::String error;
        player = format.createInstanceFromDescription (*description, rate, blockSize, error);
        ASSERT_NE (player, nullptr) << error;
        player->enableAllBuses();
        player->prepareToPlay (rate, blockSize);
    }

    void TearDown() override
    {
        if (player != nullptr)
            player->releaseResources();
    }

    /** Renders the given time with the events at the start of the first block; returns the left channel. */
    std::vector<float> play (double seconds, std::initializer_list<juce::MidiMessage> events = {})
    {
        std::vector<float> left;
        const int blocks = (int) std::ceil (seconds * rate / blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (const auto& e : events)
                    midi.addEvent (e, 0);

            buffer.clear();
            player->processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
            {
                const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
                EXPECT_TRUE (std::isfinite (l) && std::isfinite (r) && std::abs (l) <= 1.0f && std::abs (r) <= 1.0f);
                left.push_back (l);
            }
        }

        return left;
    }

    /** Measured on the second half, away from the attack. */
    static double frequency (const std::vector<float>& x) { return OvraTest::zeroCrossingHz (x, rate, x.size() / 2); }

    std::unique_ptr<juce::AudioPluginInstance> player;
};
} // namespace

TEST_F (HostPlay, PlaysANoteAtItsPitchAndStopsAfterRelease)
{
    const auto held = play (0.5, { juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) });
    EXPECT_NEAR (frequency (held), 440.0, 0.5);
    EXPECT_GT (OvraTest::peak (held, held.size() / 2), 0.01f);

    const auto released = play (0.3, { juce::MidiMessage::noteOff (1, 69) });
    EXPECT_LT (OvraTest::peak (released, released.size() / 2), 1.0e-3f);
}

TEST_F (HostPlay, PitchBendAndSustainPedalReachTheEngine)
{
    // Bend Range 12 semitones: the wheel fully up is (almost) an octave.
    ownParameters (player.get())[3]->setValueNotifyingHost (1.0f);

    play (0.1, { juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) });
    const auto bent = play (0.5, { juce::MidiMessage::pitchWheel (1, 16383) });
    EXPECT_NEAR (frequency (bent), 220.0 * std::exp2 (8191.0 / 8192.0), 1.0);

    const auto centred = play (0.5, { juce::MidiMessage::pitchWheel (1, 8192) });
    EXPECT_NEAR (frequency (centred), 220.0, 0.5);

    // Pedal down, key up: the note keeps sounding until the pedal comes up.
    const auto sustained = play (0.4, { juce::MidiMessage::controllerEvent (1, 64, 127),
                                        juce::MidiMessage::noteOff (1, 57) });
    EXPECT_GT (OvraTest::peak (sustained, sustained.size() / 2), 0.01f);
    EXPECT_NEAR (frequency (sustained), 220.0, 0.5);

    const auto lifted = play (0.3, { juce::MidiMessage::controllerEvent (1, 64, 0) });
    EXPECT_LT (OvraTest::peak (lifted, lifted.size() / 2), 1.0e-3f);
}
