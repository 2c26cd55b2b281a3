// SPDX-License-Identifier: GPL-3.0-or-later
// Every factory patch, played where a musician plays it: its own phrase at its trim.
#include "PatchAudition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
class FactorySound : public ::testing::TestWithParam<int>
{
};

TEST_P (FactorySound, OwnPhraseIsFiniteAtTheCommonLoudnessAndBelowTheTruePeakCeiling)
{
    // A sound is played once, in the first bank that holds it: the banks share most of theirs.
    const auto soundOf = [] (const Ovra::Patch& patch)
    {
        std::vector<float> key (patch.values.begin(), patch.values.end());
        key.push_back (patch.trim);
        return key;
    };

    std::set<std::vector<float>> heard;
    for (int b = 0; b < GetParam(); ++b)
        for (const auto& patch : Ovra::factoryBanks()[(size_t) b].patches)
            heard.insert (soundOf (patch));

    const auto& bank = Ovra::factoryBanks()[(size_t) GetParam()];
    for (int k = 0; k < bank.patches.size(); ++k)
    {
        const auto& patch = bank.patches.getReference (k);
        if (! heard.insert (soundOf (patch)).second)
            continue;

        SCOPED_TRACE ((bank.name + " " + juce::String (k) + " " + patch.name).toStdString());
        const auto& take = OvraAudition::phrase (OvraAudition::registerOf (patch.name.trim()));
        const auto played = OvraAudition::render (patch, take, patch.trim);

        bool finite = true;
        for (int ch = 0; ch < played.getNumChannels(); ++ch)
            for (int i = 0; i < played.getNumSamples(); ++i)
                finite = finite && std::isfinite (played.getSample (ch, i));
        ASSERT_TRUE (finite);

        const auto level = OvraAudition::loudness (played);
        EXPECT_NEAR (level.lufs, OvraAudition::targetLoudness, 1.0);
        EXPECT_LT (level.truePeakDb, OvraAudition::truePeakCeilingDb);
    }
}

TEST (FactorySoundRegisters, EveryNameIsListedAndMonoPatchesPlaySingleNotes)
{
    // A name missing from the generator's list would be levelled on chords by default; a mono
    // patch plays one note of a chord, so it belongs to a register of single notes.
    for (const auto& bank : Ovra::factoryBanks())
        for (const auto& patch : bank.patches)
        {
            EXPECT_TRUE (OvraAudition::hasRegister (patch.name.trim())) << patch.name;
            const auto r = OvraAudition::registerOf (patch.name.trim());
            const bool mono = patch.values[(size_t) Ovra::ids()[Ovra::mono]] >= 0.5f;
            EXPECT_FALSE (mono && (r == OvraAudition::Register::chords || r == OvraAudition::Register::hits))
                << patch.name;
        }
}

INSTANTIATE_TEST_SUITE_P (Banks, FactorySound, ::testing::Range (0, 4));
} // namespace
