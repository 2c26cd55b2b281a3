// SPDX-License-Identifier: GPL-3.0-or-later
#include "JuceReports.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>

using Set = juce::AudioChannelSet;

// Checks what a host reads: no inputs, one stereo bus named Output, an 8 second tail, one
// parameter per table row, and a state tree of type "Ovra".
TEST (Processor, DescribesItselfToHosts)
{
    OvraProcessor p;
    EXPECT_EQ (p.getName(), "Ovra");
    EXPECT_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBusCount (true), 0);
    EXPECT_EQ (p.getParameters().size(), Ovra::numParams);
    EXPECT_EQ (p.apvts.state.getType().toString(), "Ovra");
}

// A new processor holds the first patch of factory bank 0, with one raw pointer per table row. The
// 1e-5 tolerance allows for float error in the round trip through normalised values.
TEST (Processor, RawPointersFollowTheTableRows)
{
    OvraProcessor p;
    const auto& first = Ovra::factoryBanks()[0].patches.getReference (0);
    for (int row = 0; row < Ovra::numParams; ++row)
    {
        ASSERT_NE (p.rawParams[(size_t) row], nullptr);
        EXPECT_NEAR (p.rawValue (row), first.values[(size_t) row], 1.0e-5f) << Ovra::paramDefs[row].name;
    }

    auto* volume = p.apvts.getParameter (Ovra::paramDefs[Ovra::volume].id);
    // A value set through the tree shows at once through rawValue, so rawValue reads the
    // parameter's live storage.
    volume->setValueNotifyingHost (volume->convertTo0to1 (3.0f));
    EXPECT_FLOAT_EQ (p.rawValue (Ovra::volume), 3.0f);
}

TEST (Processor, AcceptsOnlyAStereoMainOutput)
{
    OvraProcessor p;

    auto layoutWith = [] (std::initializer_list<Set> outs, std::initializer_list<Set> ins)
    {
        juce::AudioProcessor::BusesLayout l;
        l.outputBuses.addArray (outs);
        l.inputBuses.addArray (ins);
        return l;
    };

    // Extra input buses are accepted, and only the main output's set is judged.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layoutWith ({ Set::stereo() }, {})));
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith ({ Set::stereo() }, { Set::mono() })));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith ({ Set::mono() }, {})));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith ({ Set::create5point1() }, {})));
    // discreteChannels(2) has two channels but is not the stereo set, so the check compares
    // channel sets and not counts.
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith ({ Set::discreteChannels (2) }, {})));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith ({}, {})));
    // A refused layout leaves the processor at two output channels.
    EXPECT_FALSE (p.setBusesLayout (layoutWith ({ Set::mono() }, {})));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Processor, TwoInstancesKeepTheirOwnState)
{
    OvraProcessor a, b;
    auto* pa = a.apvts.getParameter (Ovra::paramDefs[Ovra::filterFreq].id);
    // Normalised 0.25 reads back as 2.5, so this linear range spans 10 units starting at 0.
    pa->setValueNotifyingHost (0.25f);

    const auto& first = Ovra::factoryBanks()[0].patches.getReference (0);
    EXPECT_FLOAT_EQ (a.rawValue (Ovra::filterFreq), 2.5f);
    EXPECT_NEAR (b.rawValue (Ovra::filterFreq), first.values[Ovra::filterFreq], 1.0e-5f);
    // Each instance has its own parameter storage, trim and program names; nothing is shared
    // between them.
    EXPECT_NE (a.rawParams[0], b.rawParams[0]);

    a.patchTrim = 0.5f;
    EXPECT_FLOAT_EQ (b.patchTrim.load(), first.trim);

    a.changeProgramName (3, "Mine");
    EXPECT_EQ (a.getProgramName (3), "Mine");
    EXPECT_EQ (b.getProgramName (3), Ovra::factoryBanks()[0].patches[3].name);
}

TEST (Processor, StateRoundTripsAndIgnoresWhatItCannotUse)
{
    OvraProcessor a, b;
    // Normalised 0.25 becomes Volume 2.5, which must survive the save and restore into b.
    a.apvts.getParameter (Ovra::paramDefs[Ovra::volume].id)->setValueNotifyingHost (0.25f);

    juce::MemoryBlock state;
    a.getStateInformation (state);
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (b.rawValue (Ovra::volume), 2.5f);

    // Garbage, an empty block and a foreign root leave the parameters alone.
    const char garbage[] = "VC2!\xff\xff\xff\x7fnot xml";
    // Each of the three unusable inputs must leave Volume at 2.5; the value is checked once after
    // all three.
    b.setStateInformation (garbage, (int) sizeof (garbage));
    b.setStateInformation (nullptr, 0);
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), foreign);
    b.setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_FLOAT_EQ (b.rawValue (Ovra::volume), 2.5f);

    // Values that are no finite number never reach a parameter.
    juce::XmlElement hostile ("Ovra");
    // Each state has the right root type and one PARAM for Volume with a non-finite value. Volume
    // must then read 7.05, not the 2.5 it held before and not the text it was sent.
    for (const auto* text : { "nan", "inf", "-inf", "1e999" })
    {
        auto* child = hostile.createNewChildElement ("PARAM");
        child->setAttribute ("id", Ovra::paramDefs[Ovra::volume].id);
        child->setAttribute ("value", text);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (hostile, block);
        b.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (b.rawValue (Ovra::volume), 7.05f) << text;
        // Clearing the children keeps each pass's state to a single PARAM.
        hostile.deleteAllChildElements();
    }
}

TEST (Processor, AHostValueThatIsNoNumberIsStoredAsTheRowsDefault)
{
    OvraProcessor p;
    p.setCurrentProgram (5);
    const auto& params = p.getParameters();

    {
        // A Debug build's range reports the value it cannot normalise: what this test sends.
        const OvraTest::ExpectedJuceReport report ("JUCE Assertion failure in juce_NormalisableRange.h:253");
        // NaN is sent to every parameter. The report scope above covers only these writes, so the
        // later checks run outside it.
        for (auto* param : params)
            param->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    }

    Ovra::Patch captured;
    p.captureCurrentValues (captured);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);

    for (int row = 0; row < Ovra::numParams; ++row)
    {
        const auto& def = Ovra::paramDefs[row];
        SCOPED_TRACE (def.name);
        auto* param = params[row];
        // The normalised value must equal the normalised default, the raw value must equal the
        // row's default, and the captured patch and the saved XML must hold that same default.
        EXPECT_EQ (param->getValue(), param->getDefaultValue());
        // As a host's reset to the default gives it, through the normalised value.
        EXPECT_FLOAT_EQ (*p.rawParams[(size_t) row], def.defaultValue);
        EXPECT_FLOAT_EQ (captured.values[(size_t) row], def.defaultValue);
        EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", def.id)->getDoubleAttribute ("value"), def.defaultValue);

        // The text a host shows for the value it sent is the text of what plays.
        const auto defaultText = param->getText (param->getDefaultValue(), 64);
        EXPECT_EQ (param->getCurrentValueAsText(), defaultText);
        // Text asked for NaN must read as the default's text, so what the host shows agrees with
        // what plays.
        EXPECT_EQ (param->getText (std::numeric_limits<float>::quiet_NaN(), 64), defaultText);
    }

    // The reproducer: the bank saved and restored gives the current patch its defaults back, not
    // Volume 0.
    p.captureCurrentValues (p.patches.getReference (5));
    p.factoryBank = -1;
    p.getStateInformation (state);
    OvraProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored.patches[5].values[Ovra::volume], Ovra::paramDefs[Ovra::volume].defaultValue);
}
