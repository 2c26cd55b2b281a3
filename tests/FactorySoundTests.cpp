// SPDX-License-Identifier: GPL-3.0-or-later
// Every factory patch, played as a musician first hears it: a middle-C chord at its trim.
#include "PatchAudition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
class FactorySound : public ::testing::TestWithParam<int>
{
};

TEST_P (FactorySound, MiddleCChordIsAudibleFiniteAndAtTheCommonLoudness)
{
    const auto& bank = Ovra::factoryBanks()[(size_t) GetParam()];
    std::set<std::vector<float>> heard;   // a sound repeated in a bank is played once

    for (int k = 0; k < bank.patches.size(); ++k)
    {
        const auto& patch = bank.patches.getReference (k);
        std::vector<float> key (patch.values.begin(), patch.values.end());
        key.push_back (patch.trim);
        if (! heard.insert (key).second)
            continue;

        SCOPED_TRACE ((bank.name + " " + juce::String (k) + " " + patch.name).toStdString());
        const auto chord = OvraAudition::render (patch, OvraAudition::middleCChord(), patch.trim);

        bool finite = true;
        for (int ch = 0; ch < chord.getNumChannels(); ++ch)
            for (int i = 0; i < chord.getNumSamples(); ++i)
                finite = finite && std::isfinite (chord.getSample (ch, i));
        ASSERT_TRUE (finite);

        EXPECT_GT (OvraAudition::peak (chord), 0.01f);
        EXPECT_NEAR (OvraAudition::integratedLoudness (chord), OvraAudition::targetLoudness, 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P (Banks, FactorySound, ::testing::Range (0, 4));
} // namespace
