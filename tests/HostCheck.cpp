// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built Ovra.vst3 through JUCE's own VST3 hosting, the path every real host takes.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "AutomatedPlay.h"
#include "BinaryXml.h"
#include "Measure.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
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

/** JUCE's VST3 host asserts when a plug-in restarts its component from a thread other than the
    host's. A JUCE plug-in on Linux is given no run loop unless its editor is open, so it runs a
    message thread of its own and restarts from there after it changed its program itself (a
    restored state); hosts that hand it their run loop never see this. Only that one report is
    held back; every other assertion still fails the test. */
class HostLog final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message != "JUCE Assertion failure in juce_VST3PluginFormat.cpp:3635")
            std::fprintf (stderr, "%s\n", message.toRawUTF8());
    }
};

/** Captures what is written to stderr while it lives (the plug-in's own copy of JUCE writes its
    reports there) and passes all of it on when it ends, except the one report expected. */
class ExpectedReport
{
public:
    explicit ExpectedReport (juce::String line) : expected (std::move (line))
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        dup2 (fileno (capture), STDERR_FILENO);
    }

    ~ExpectedReport()
    {
        std::fflush (stderr);
        dup2 (saved, STDERR_FILENO);
        close (saved);

        std::rewind (capture);
        char line[512];
        while (std::fgets (line, sizeof line, capture) != nullptr)
        {
            // Threads of the plug-in may write the report into one another's lines.
            const auto rest = juce::String (line).replace (expected, "").trim();
            if (rest.isNotEmpty())
                std::fprintf (stderr, "%s\n", rest.toRawUTF8());
        }
        std::fclose (capture);
    }

private:
    juce::String expected;
    std::FILE* capture = std::tmpfile();
    int saved = -1;
};

struct HostLogEnvironment final : ::testing::Environment
{
    void SetUp() override { juce::Logger::setCurrentLogger (&log); }
    void TearDown() override { juce::Logger::setCurrentLogger (nullptr); }
    HostLog log;
};

const auto* const hostLog = ::testing::AddGlobalTestEnvironment (new HostLogEnvironment);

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

        // A plain voice to measure: every parameter at its panel default, not the first patch.
        for (auto* p : ownParameters (player.get()))
            p->setValueNotifyingHost (p->getDefaultValue());
        play (0.05);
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

TEST_F (HostPlay, ANumberThatIsNotFiniteOnAnyParameterPlaysAsItsDefault)
{
    // JUCE's VST3 wrapper hands a host's value to the parameter as it comes, NaN included.
    const auto own = ownParameters (player.get());
    ASSERT_EQ (own.size(), 92);

    // In a Debug plug-in JUCE's parameter reports the value it cannot normalise: what this test sends.
    const ExpectedReport report ("JUCE Assertion failure in juce_NormalisableRange.h:253");
    for (auto* p : own)
    {
        SCOPED_TRACE (p->getName (64).toStdString());
        p->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        const auto chord = play (0.05, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                                         juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) });
        EXPECT_GT (OvraTest::peak (chord), 1.0e-3f);
        play (0.02, { juce::MidiMessage::allNotesOff (1) });
        p->setValueNotifyingHost (p->getDefaultValue());
    }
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

//==============================================================================
namespace
{
/** The plug-in's own state inside a host's VST3 state: the component's bytes up to our blob's end. */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* c = head->getChildByName ("IComponent"))
            component.fromBase64Encoding (c->getAllSubText());

    if (component.getSize() > 8)
        component.setSize (juce::jmin (component.getSize(), (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4)) + 9));

    return component;
}

juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock hostStateWith (const juce::MemoryBlock& component)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    return binaryOf (head);
}

/** The plug-in's own state, as XML, from what a host saves of it. */
std::unique_ptr<juce::XmlElement> savedStateXml (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto component = componentStateOf (saved);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

/** The lines of the first factory bank's text: a name, then the 92 values. */
juce::StringArray factoryLines()
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (juce::File (OVRA_ASSETS_DIR).getChildFile ("bank1_Default.csv").loadFileAsString()))
        if (line.isNotEmpty())
            lines.add (line);
    return lines;
}

/** Fields of one line of the first factory bank's text. */
juce::StringArray factoryRow (int index)
{
    juce::StringArray fields;
    fields.addTokens (factoryLines()[index], ",", "");
    return fields;
}

/** A program's name as a host lists it, asked of the plug-in itself rather than of the list the
    hosting layer read once when it loaded the plug-in. */
juce::String liveProgramName (juce::AudioPluginInstance& plugin, int index)
{
    struct ComponentOf final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    auto* component = visitor.component;
    Steinberg::Vst::IUnitInfo* units = nullptr;

    if (component == nullptr || component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk)
        return "(no unit info)";

    juce::String name;
    Steinberg::Vst::ProgramListInfo list {};
    Steinberg::Vst::String128 text {};

    if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk
        && units->getProgramName (list.id, index, text) == Steinberg::kResultOk)
        name = juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text));

    units->release();
    return name;
}

juce::StringArray factoryNames()
{
    juce::StringArray names;
    for (const auto& line : factoryLines())
        names.add (line.upToFirstOccurrenceOf (",", false, false));
    return names;
}

int programNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int k = 0; k < plugin.getNumPrograms(); ++k)
        if (plugin.getProgramName (k) == name)
            return k;
    return -1;
}

/** Makes the call with a watchdog: a call that has not returned within the limit ends the whole
    run as a failure, since a hung call cannot be taken back. */
void callWithin (std::chrono::seconds limit, const juce::String& what, const std::function<void()>& call)
{
    std::promise<void> done;
    auto finished = done.get_future();

    std::thread watchdog ([&finished, limit, what]
    {
        if (finished.wait_for (limit) != std::future_status::ready)
        {
            std::fprintf (stderr, "FAILED: %s did not return within %d s\n", what.toRawUTF8(), (int) limit.count());
            std::_Exit (1);
        }
    });

    call();
    done.set_value();
    watchdog.join();
}
} // namespace

TEST_F (HostPlay, ProgramsAreTheFactoryBankByName)
{
    const auto names = factoryNames();
    ASSERT_EQ (names.size(), 128);
    ASSERT_EQ (player->getNumPrograms(), 128);

    for (int k = 0; k < 128; ++k)
        EXPECT_EQ (player->getProgramName (k), names[k]) << k;
}

TEST_F (HostPlay, AProgramChangeAppliesThePatchAndReleasesTheNotes)
{
    const int bass = programNamed (*player, "Square Bass");
    ASSERT_GT (bass, 0);

    // A held note on the plain voice sounds on and on.
    const auto held = play (0.5, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    EXPECT_GT (OvraTest::peak (held, held.size() / 2), 0.01f);

    player->setCurrentProgram (bass);
    const auto after = play (0.6);
    EXPECT_LT (OvraTest::peak (after, after.size() / 2), 1.0e-3f);   // released though the key is down
    EXPECT_EQ (player->getCurrentProgram(), bass);

    // The plug-in holds the patch's values, as the state the host saves shows. (JUCE's VST3 host
    // passes what a plug-in changes on its own to the edit controller, not to its own view.)
    juce::MemoryBlock saved;
    player->getStateInformation (saved);
    const auto component = componentStateOf (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program"), bass);

    const auto expected = factoryRow (bass);
    const std::pair<const char*, int> checked[] = { { "799242496", 2 }, { "1244917415", 36 }, { "1493792510", 71 } };   // Mono, Osc1B Wave, Filter Freq
    for (const auto& [id, row] : checked)
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_NEAR (param->getDoubleAttribute ("value"), expected[row + 1].getDoubleValue(), 1.0e-4) << expectedRows[row].name;
    }
}

TEST_F (HostPlay, StateRestoresIntoAFreshInstanceWithARenamedProgram)
{
    player->setCurrentProgram (9);
    play (0.05);
    juce::MemoryBlock saved;
    player->getStateInformation (saved);

    // Rename program 3 the way the plug-in stores a modified bank, then restore into a fresh instance.
    auto component = componentStateOf (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getIntAttribute ("factoryBank", -2), 0);
    EXPECT_EQ (xml->getIntAttribute ("program"), 9);

    juce::StringArray rows;
    const auto names = factoryNames();
    for (int k = 0; k < 128; ++k)
        rows.add ((k == 3 ? juce::String ("Renamed Pad") : names[k]) + ",1.0000");
    xml->setAttribute ("factoryBank", -1);
    xml->setAttribute ("bankName", "Mine");
    xml->setAttribute ("bankData", rows.joinIntoString ("\n"));
    juce::MemoryBlock modified;
    juce::AudioProcessor::copyXmlToBinary (*xml, modified);

    juce::VST3PluginFormat format;
    juce::String error;
    auto fresh = format.createInstanceFromDescription (*description, rate, blockSize, error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->setStateInformation (hostStateWith (modified).getData(), (int) hostStateWith (modified).getSize());
    fresh->enableAllBuses();
    fresh->prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    fresh->processBlock (buffer, midi);

    EXPECT_EQ (liveProgramName (*fresh, 3), "Renamed Pad");
    EXPECT_EQ (liveProgramName (*fresh, 4), names[4]);
    EXPECT_EQ (fresh->getCurrentProgram(), 9);

    // And what the fresh instance saves carries the renamed bank on.
    juce::MemoryBlock again;
    fresh->getStateInformation (again);
    const auto component2 = componentStateOf (again);
    const auto xml2 = juce::AudioProcessor::getXmlFromBinary (component2.getData(), (int) component2.getSize());
    ASSERT_NE (xml2, nullptr);
    EXPECT_EQ (xml2->getIntAttribute ("factoryBank"), -1);
    EXPECT_EQ (xml2->getStringAttribute ("bankName"), "Mine");
    EXPECT_TRUE (xml2->getStringAttribute ("bankData").startsWith (names[0] + ",1.0000,"));
    fresh->releaseResources();
}

TEST_F (HostPlay, StatesThatWouldHangOrCrashTheParserAreShrugOff)
{
    const std::string zero (1, '\0');
    std::string manyAttributes = "<Ovra";
    for (int k = 0; k < 800000; ++k)
        manyAttributes += " a" + std::to_string (k) + "=\"1\"";
    manyAttributes += "/>";

    const std::pair<const char*, std::string> traps[] = {
        { "a processing instruction", "<Ovra program=\"3\"><?x?>b</Ovra>" },
        { "30000 deep", std::string (juce::String::repeatedString ("<Ovra>", 30000).toRawUTF8()) },
        { "bad escape, zero byte, 200000 deep", "<Ovra>&#x" + zero + juce::String::repeatedString ("<a>", 200000).toStdString() },
        { "bad escape at the end", "<Ovra>&#x" },
        { "800000 attributes", manyAttributes },
        { "entity expansion", "<!DOCTYPE Ovra [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><Ovra bankName=\"&b;\"/>" },
        { "huge exponents", "<Ovra program=\"-2147483648\" trim=\"1e30000000000\"><PARAM id=\"1827257638\" value=\"1e30000000000\"/></Ovra>" },
    };

    for (const auto& [what, trap] : traps)
    {
        const auto state = hostStateWith (OvraTest::binaryXmlAround (trap.data(), trap.size()));
        callWithin (std::chrono::seconds (20), juce::String ("restoring a state with ") + what,
                    [&] { player->setStateInformation (state.getData(), (int) state.getSize()); });

        EXPECT_EQ (player->getNumPrograms(), 128) << what;
        const auto held = play (0.3, { juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) });
        EXPECT_NEAR (frequency (held), 440.0, 0.5) << what;
        play (0.3, { juce::MidiMessage::noteOff (1, 69) });
    }
}

namespace
{
/** A bank restored as a host restores a project: a factory bank by its index, or a bank of
    `size` patches of its own, "P0" to "P<size - 1>", told apart by their Volume. */
struct RestoredBank
{
    const char* what;
    int factoryBank;
    int size;
};

/** The patches of a restored bank: names and the 92 values. */
std::vector<std::pair<juce::String, std::vector<float>>> patchesOf (const RestoredBank& bank)
{
    std::vector<std::pair<juce::String, std::vector<float>>> patches;

    if (bank.factoryBank >= 0)
    {
        const auto csv = juce::File (OVRA_ASSETS_DIR).findChildFiles (juce::File::findFiles, false,
                                                                     "bank" + juce::String (bank.factoryBank + 1) + "_*.csv");
        for (const auto& line : juce::StringArray::fromLines (csv[0].loadFileAsString()))
        {
            juce::StringArray fields;
            fields.addTokens (line, ",", "");
            if (fields.size() < 93)
                continue;
            std::vector<float> values;
            for (int row = 0; row < 92; ++row)
                values.push_back (fields[row + 1].getFloatValue());
            patches.emplace_back (fields[0], values);
        }
        return patches;
    }

    for (int k = 0; k < bank.size; ++k)
    {
        std::vector<float> values;
        for (const auto& row : expectedRows)
            values.push_back (row.defaultValue);
        values[84] = (float) (k % 100) / 10.0f;   // Volume
        patches.emplace_back ("P" + juce::String (k), values);
    }
    return patches;
}

/** The plug-in's own state, made to hold the bank, as a host's project would. */
juce::MemoryBlock restoredBankState (juce::AudioPluginInstance& plugin, const RestoredBank& bank)
{
    const auto parsed = savedStateXml (plugin);
    auto& xml = *parsed;
    xml.removeAttribute ("bankName");
    xml.removeAttribute ("bankData");
    xml.setAttribute ("program", 0);
    xml.setAttribute ("factoryBank", bank.factoryBank);

    if (bank.factoryBank < 0)
    {
        juce::StringArray rows;
        for (const auto& [name, values] : patchesOf (bank))
        {
            juce::String row = name + ",1.0000";
            for (float v : values)
                row << "," << juce::String (v, 5);
            rows.add (row);
        }
        xml.setAttribute ("bankName", bank.what);
        xml.setAttribute ("bankData", rows.joinIntoString ("\n"));
    }

    return hostStateWith (binaryOf (xml));
}

/** The program the plug-in plays and its parameter values in the host's order, read from the
    state it saves. JUCE's wrapper gives each parameter the hash of its id as its VST3 id, top
    bit clear. */
std::pair<int, std::vector<float>> playedValues (juce::AudioPluginInstance& plugin, const juce::Array<juce::AudioProcessorParameter*>& own)
{
    const auto xml = savedStateXml (plugin);
    if (xml == nullptr)
        return {};

    std::vector<float> values;
    for (auto* p : own)
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (juce::String ((juce::uint32) param->getStringAttribute ("id").hashCode() & 0x7fffffffu) == dynamic_cast<juce::HostedAudioProcessorParameter*> (p)->getParameterID())
                values.push_back ((float) param->getDoubleAttribute ("value"));
    return { xml->getIntAttribute ("program", -1), values };
}

juce::AudioProcessorParameter* programParameterOf (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == "Program")
            return p;
    return nullptr;
}

/** A row's plain value as the host's normalised one. */
float normalised (int row, float value)
{
    const auto& r = expectedRows[row];
    return (value - juce::jmin (r.from, r.to)) / std::abs (r.to - r.from);
}
} // namespace

TEST_F (HostPlay, AProgramPickedFromTheHostsListIsTheOneThatPlays)
{
    const RestoredBank banks[] = {
        { "Tessmar", 1, 20 },
        { "Hx", 2, 90 },
        { "More patches", 3, 91 },
        { "Default", 0, 128 },
        { "Seven hundred", -1, 700 },
        { "Ten thousand", -1, 10000 },
        { "Back to the default", 0, 128 },
    };

    auto* programParameter = programParameterOf (*player);
    ASSERT_NE (programParameter, nullptr);
    const auto own = ownParameters (player.get());

    for (const auto& bank : banks)
    {
        SCOPED_TRACE (bank.what);
        const auto patches = patchesOf (bank);
        ASSERT_EQ ((int) patches.size(), bank.size);
        const auto state = restoredBankState (*player, bank);
        player->setStateInformation (state.getData(), (int) state.getSize());

        // The list has as many programs as the program parameter has steps, and shows the
        // bank's names in them, the rest as empty slots.
        EXPECT_EQ (player->getNumPrograms(), 128);
        EXPECT_EQ (programParameter->getNumSteps(), 128);
        const auto listedName = [&] (int k) { return k < bank.size ? patches[(size_t) k].first : "Empty " + juce::String (k + 1); };
        for (int k = 0; k < 128; ++k)
            ASSERT_EQ (player->getProgramName (k), listedName (k)) << k;
        EXPECT_EQ (liveProgramName (*player, 127), listedName (127));

        const int listed = juce::jmin (bank.size, 128);
        for (const int pick : { listed - 1, 0, listed / 2, bank.size })
        {
            if (pick >= 128)
                continue;   // only empty slots lie past the bank's end in the list

            SCOPED_TRACE ("pick " + juce::String (pick));
            const int before = player->getCurrentProgram();
            player->setCurrentProgram (pick);
            const int plays = pick < bank.size ? pick : before;

            // The host sees the values the moment the pick returns; a pick of an empty slot is
            // answered with the program that still plays once the host's call is over.
            const auto& expected = patches[(size_t) plays].second;
            for (int row = 0; row < 92; ++row)
                EXPECT_NEAR (own[row]->getValue(), normalised (row, expected[(size_t) row]), 1.0e-4f) << expectedRows[row].name;
            EXPECT_TRUE (OvraTest::pumpUntil ([&] { return player->getCurrentProgram() == plays; }, 5000));

            const auto [program, values] = playedValues (*player, own);
            EXPECT_EQ (program, plays);
            ASSERT_EQ (values.size(), 92u);
            for (int row = 0; row < 92; ++row)
            {
                EXPECT_NEAR (values[(size_t) row], expected[(size_t) row], 1.0e-4f) << expectedRows[row].name;
                EXPECT_NEAR (own[row]->getValue(), normalised (row, values[(size_t) row]), 1.0e-4f) << expectedRows[row].name;
            }
            EXPECT_EQ (player->getCurrentProgram(), plays);
        }
    }
}

//==============================================================================
namespace
{
/** Runs the host's message loop for a while, as a host's run loop would between events. */
void runMessages (int milliseconds)
{
    OvraTest::pumpUntil ([] { return false; }, milliseconds);
}

/** Deletes a host's editor once every message already pending has run. JUCE's host-side window
    for the plug-in's view queues a call to itself when its client window is configured, and
    would run it after the window is gone if it were still waiting. */
void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    editor.reset();
}

/** Renders blocks on a thread of its own, as a host's audio thread does, until destroyed. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocks() const { return rendered.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        int n = 0;
        while (running)
        {
            juce::MidiBuffer midi;
            if (n++ % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n % 24, (juce::uint8) 100), 0);
            buffer.clear();
            plugin.processBlock (buffer, midi);
            ++rendered;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::atomic<int> rendered { 0 };
    std::thread thread;
};
} // namespace

TEST_F (HostPlay, EditorOpensAt1000x400AndClosesAgain)
{
    ASSERT_TRUE (player->hasEditor());

    // Opened twice: the second editor is built afresh after the first has gone.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (player->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 400);
        closeEditor (editor);
        runMessages (50);
    }
}

TEST_F (HostPlay, EditorWindowOpensResizesAndClosesWhileAudioRuns)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the editor's window";

    AudioThread audio (*player);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (player->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // On the desktop the host embeds the plug-in's own window and attaches its view.
        editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        editor->setVisible (true);
        runMessages (300);
        EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 1000, 400));

        // A host's resize goes through the plug-in's own limits and ratio.
        const std::pair<juce::Point<int>, juce::Point<int>> sizes[] = {
            { { 1500, 600 }, { 1500, 600 } },
            { { 3000, 1200 }, { 2000, 800 } },
            { { 300, 120 }, { 500, 200 } },
            { { 1000, 400 }, { 1000, 400 } },
        };

        for (const auto& [asked, given] : sizes)
        {
            editor->setSize (asked.x, asked.y);
            runMessages (100);
            EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), given) << "asked " << asked.toString();
        }

        closeEditor (editor);
        runMessages (100);
    }

    EXPECT_GT (audio.blocks(), 10);
}

namespace
{
/** A host's automation, one of the plug-in's parameters in every block. */
OvraTest::AudioThreadCounts playAutomated (juce::AudioPluginInstance& plugin, const juce::Array<juce::AudioProcessorParameter*>& automated,
                                           int numBlocks)
{
    return OvraTest::playAutomated (plugin, numBlocks, [&automated] (int b)
                                    { automated[b % automated.size()]->setValue ((float) (b % 97) / 96.0f); })
        .cost;
}
} // namespace

TEST_F (HostPlay, AutomationWithTheEditorOpenCostsTheAudioThreadNoAllocationOrWrite)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the editor's window";

    constexpr int numBlocks = 1200;
    player->releaseResources();
    player->prepareToPlay (rate, 64);

    const auto own = ownParameters (player.get());
    const juce::Array<juce::AudioProcessorParameter*> automated { own[71], own[21], own[84], own[85] };

    const auto closed = playAutomated (*player, automated, numBlocks);

    std::unique_ptr<juce::AudioProcessorEditor> editor (player->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    editor->setVisible (true);
    runMessages (300);
    const auto open = playAutomated (*player, automated, numBlocks);

    std::cout << "audio thread in " << numBlocks - 20 << " blocks of 64 samples: editor open " << open.allocations
              << " allocations, " << open.writes << " writes, " << open.locks << " locks; editor closed "
              << closed.allocations << " allocations, " << closed.writes << " writes, " << closed.locks << " locks" << std::endl;

    EXPECT_EQ (open.allocations, 0);
    EXPECT_EQ (open.writes, 0);
    EXPECT_EQ (closed.allocations, 0);
    EXPECT_EQ (closed.writes, 0);

    // JUCE's host and VST3 wrapper lock a few times per block, a little more or less from run to
    // run; a message posted per change would add three locks to every block.
    EXPECT_LE (open.locks, closed.locks + (numBlocks - 20) / 2);

    closeEditor (editor);
    runMessages (100);
}

//==============================================================================
namespace
{
using TimedEvents = std::vector<std::pair<juce::MidiMessage, int>>;

/** One process call of the given length with the events at their sample positions. A VST3
    host calls with no samples to hand on parameter changes, and may send events with it. */
void processWith (juce::AudioPluginInstance& plugin, int samples, const TimedEvents& events)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::MidiBuffer midi;
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    plugin.processBlock (buffer, midi);
}
} // namespace

TEST_F (HostPlay, ANoteOffAtTheBlockEdgeOrInACallWithoutSamplesEndsItsNote)
{
    using juce::MidiMessage;
    const auto pedalDown = MidiMessage::controllerEvent (1, 64, 127);

    struct Case
    {
        const char* what;
        std::vector<MidiMessage> struck;   // at the start of the first block
        int samples;
        TimedEvents edge;
    };

    const Case cases[] = {
        { "note-off at the block's end", {}, blockSize, { { MidiMessage::noteOff (1, 69), blockSize } } },
        { "note-off past the block's end", {}, blockSize, { { MidiMessage::noteOff (1, 69), 10 * blockSize } } },
        { "note-off in a call without samples", {}, 0, { { MidiMessage::noteOff (1, 69), 0 } } },
        { "note-off past the end of a call without samples", {}, 0, { { MidiMessage::noteOff (1, 69), 100 } } },
        // Controllers come to a VST3 plug-in as parameter changes, which JUCE turns back into MIDI.
        { "pedal up in a call without samples", { pedalDown, MidiMessage::noteOff (1, 69) }, 0,
          { { MidiMessage::controllerEvent (1, 64, 0), 0 } } },
        { "all notes off in a call without samples", {}, 0, { { MidiMessage::allNotesOff (1), 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TimedEvents first { { MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0 } };
        for (const auto& e : c.struck)
            first.emplace_back (e, 0);
        processWith (*player, blockSize, first);

        const auto held = play (0.2);
        ASSERT_GT (OvraTest::peak (held, held.size() / 2), 0.01f) << "the note sounds before the edge";

        processWith (*player, c.samples, c.edge);
        const auto after = play (0.3);
        EXPECT_LT (OvraTest::peak (after, after.size() / 2), 1.0e-3f);
    }
}

TEST_F (HostPlay, ANoteStruckInACallWithoutSamplesPlaysFromTheNextBlock)
{
    processWith (*player, 0, { { juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0 } });
    const auto held = play (0.5);
    EXPECT_GT (OvraTest::peak (held), 0.01f);
    EXPECT_NEAR (frequency (held), 440.0, 0.5);

    processWith (*player, 0, { { juce::MidiMessage::noteOff (1, 69), 0 } });
    const auto released = play (0.3);
    EXPECT_LT (OvraTest::peak (released, released.size() / 2), 1.0e-3f);
}

//==============================================================================
namespace
{
/** Restores the plug-in's own state, wrapped as a host wraps it, under a watchdog. */
void restoreState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component, const juce::String& what)
{
    const auto state = hostStateWith (component);
    callWithin (std::chrono::seconds (60), "restoring " + what, [&] { plugin.setStateInformation (state.getData(), (int) state.getSize()); });
}
} // namespace

TEST_F (HostPlay, NamesAnEarlierBuildSavedWithCharactersXmlCannotHoldComeBackAsSpaces)
{
    // A rename to "Lead" ESC "[1m", a bank file named "Bank" U+0001 and Volume 3, saved as an
    // earlier build saved them: JUCE wrote the two characters as references no XML reader takes.
    auto xml = savedStateXml (*player);
    ASSERT_NE (xml, nullptr);
    const auto names = factoryNames();
    juce::StringArray rows;
    for (int k = 0; k < 128; ++k)
        rows.add ((k == 3 ? "Lead" + juce::String::charToString (0x1b) + "[1m" : names[k]) + ",1.0000");
    xml->setAttribute ("factoryBank", -1);
    xml->setAttribute ("bankName", "Bank" + juce::String::charToString (1));
    xml->setAttribute ("bankData", rows.joinIntoString ("\n"));
    xml->getChildByAttribute ("id", "2057059481")->setAttribute ("value", 3.0);   // Volume
    const auto old = binaryOf (*xml);
    ASSERT_NE (std::string (static_cast<const char*> (old.getData()), old.getSize()).find ("Lead&#27;[1m"), std::string::npos);

    juce::VST3PluginFormat format;
    juce::String error;
    auto fresh = format.createInstanceFromDescription (*description, rate, blockSize, error);
    ASSERT_NE (fresh, nullptr) << error;
    restoreState (*fresh, old, "names with characters XML cannot hold");

    EXPECT_EQ (liveProgramName (*fresh, 3), "Lead [1m");
    EXPECT_EQ (liveProgramName (*fresh, 4), names[4]);
    EXPECT_EQ (ownParameters (fresh.get())[84]->getCurrentValueAsText(), "3.00");

    // What it saves now reads anywhere.
    const auto again = savedStateXml (*fresh);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getStringAttribute ("bankName"), "Bank ");
    EXPECT_TRUE (juce::StringArray::fromLines (again->getStringAttribute ("bankData"))[3].startsWith ("Lead [1m,"));
}

TEST_F (HostPlay, AStateKeepsOnlyWhatTheInstrumentKnows)
{
    // The reproducer: 1,999,999 elements no state of ours holds, within the reader's element cap.
    restoreState (*player, OvraTest::binaryXmlRepeating ("<Ovra program=\"3\">", "<a b=\"1\" c=\"1\" d=\"1\"/>", 1'999'999, "</Ovra>"),
                  "a state of unknown elements");

    EXPECT_EQ (player->getCurrentProgram(), 3);
    juce::MemoryBlock saved;
    player->getStateInformation (saved);
    const auto component = componentStateOf (saved);
    EXPECT_LT (component.getSize(), 10'000u);   // an ordinary state, not 44 MB
    const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getNumChildElements(), 92);
    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");
}

TEST_F (HostPlay, ABankTextLongerThanAnyBankIsRefusedAndBankNamesAreCut)
{
    // The reproducer: 20 million empty rows, 100 MB as JUCE's writer writes them. The bank stays.
    restoreState (*player, OvraTest::binaryXmlRepeating ("<Ovra factoryBank=\"-1\" bankData=\"", "&#10;", 20'000'000, "\"/>"),
                  "20 million empty bank rows");
    EXPECT_EQ (player->getNumPrograms(), 128);
    EXPECT_EQ (savedStateXml (*player)->getIntAttribute ("factoryBank", -2), 0);

    // A bank name of a megabyte keeps its first 40 characters, and line breaks become spaces.
    juce::XmlElement xml ("Ovra");
    xml.setAttribute ("bankName", "Two\nlines" + juce::String::repeatedString ("n", 1'000'000));
    xml.setAttribute ("bankData", factoryNames()[0] + ",1.0000");
    restoreState (*player, binaryOf (xml), "a bank name of a megabyte");
    EXPECT_EQ (player->getProgramName (0), factoryNames()[0]);
    EXPECT_EQ (player->getProgramName (1), "Empty 2");
    EXPECT_EQ (savedStateXml (*player)->getStringAttribute ("bankName"), "Two lines" + juce::String::repeatedString ("n", 31));
}

TEST_F (HostPlay, AValueThatIsNoNumberIsStoredAsTheDefaultAndAnOddTrimAsNeutral)
{
    // Every parameter at its default, as the host set it.
    const auto defaults = savedStateXml (*player);
    ASSERT_NE (defaults, nullptr);
    const auto own = ownParameters (player.get());
    ASSERT_EQ (own.size(), 92);

    {
        // In a Debug plug-in JUCE's parameter reports the value it cannot normalise: what this test sends.
        const ExpectedReport report ("JUCE Assertion failure in juce_NormalisableRange.h:253");
        for (auto* p : own)
            p->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        play (0.05);
    }

    // The state holds each row's default, and the host shows the text of what plays.
    const auto xml = savedStateXml (*player);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 92);
    for (auto* param : xml->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        EXPECT_EQ (param->getDoubleAttribute ("value"), defaults->getChildByAttribute ("id", id)->getDoubleAttribute ("value")) << id;
    }
    for (int row = 0; row < 92; ++row)
        EXPECT_EQ (own[row]->getCurrentValueAsText(), expectedRows[row].defaultText) << expectedRows[row].name;

    // A trim beyond any factory patch's, which would play every note at full scale, reads as 1.
    for (const char* trim : { "1e30", "nan", "0" })
    {
        auto state = savedStateXml (*player);
        state->setAttribute ("trim", trim);
        restoreState (*player, binaryOf (*state), juce::String ("trim ") + trim);
        EXPECT_EQ (savedStateXml (*player)->getDoubleAttribute ("trim"), 1.0) << trim;
    }
}
