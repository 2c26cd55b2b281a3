// SPDX-License-Identifier: GPL-3.0-or-later
// What a VST3 host's unit handler hears when the programs' names or count change.
#include "ProcessorTestUtils.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

namespace
{
/** A host's unit handler that counts the program list notices. */
struct UnitHandler final : Steinberg::Vst::IUnitHandler
{
    int notices = 0, references = 0;
    Steinberg::Vst::ProgramListID list = 0;
    Steinberg::int32 program = 0;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID id, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (id, Steinberg::Vst::IUnitHandler_iid)
            || Steinberg::FUnknownPrivate::iidEqual (id, Steinberg::FUnknown_iid))
        {
            *obj = this;
            addRef();
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    Steinberg::tresult PLUGIN_API notifyUnitSelection (Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API notifyProgramListChange (Steinberg::Vst::ProgramListID id, Steinberg::int32 index) override
    {
        ++notices;
        list = id;
        program = index;
        return Steinberg::kResultOk;
    }
};
} // namespace

TEST (ProgramListNotice, EveryChangeOfNamesOrBankTellsTheHost)
{
    UnitHandler host;
    {
        OvraProcessor p;
        p.setIComponentHandler (&host);
        EXPECT_EQ (host.references, 1);

        juce::MemoryBlock state;
        p.changeProgramName (2, "Renamed");
        p.getStateInformation (state);
        p.loadFactoryBank (1);
        p.initPatch();
        p.setStateInformation (state.getData(), (int) state.getSize());

        juce::TemporaryFile file (".xmlbank");
        ASSERT_TRUE (p.saveBankFile (file.getFile()));   // saving tells nobody
        juce::String error;
        ASSERT_TRUE (p.loadPatchFile (file.getFile(), error)) << error;

        // Rename, factory bank, initialise, restore, file load: the whole list each time, under
        // the id JUCE's wrapper gives it.
        EXPECT_EQ (host.notices, 5);
        EXPECT_EQ (host.list, 0x70727374);
        EXPECT_EQ (host.program, Steinberg::Vst::kAllProgramInvalid);

        // What changes nothing tells nothing.
        p.setCurrentProgram (3);
        p.changeProgramName (-1, "x");
        p.changeProgramName (0, "   ");
        p.loadFactoryBank (4);
        EXPECT_EQ (host.notices, 5);
    }
    EXPECT_EQ (host.references, 0);
}
