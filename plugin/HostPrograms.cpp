// Ovra — what a host hears when the programs change.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wextra", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
/** JUCE's VST3 wrapper gives its program list the id of its program parameter, 'prst'. It reads
    the list's count and names afresh from the processor each time the host asks. */
constexpr Steinberg::Vst::ProgramListID programListId = 0x70727374;
} // namespace

OvraProcessor::~OvraProcessor()
{
    cancelPendingUpdate();
    setIComponentHandler (nullptr);
}

void OvraProcessor::setIComponentHandler (Steinberg::FUnknown* handler)
{
    if (handler != nullptr)
        handler->addRef();
    if (componentHandler != nullptr)
        componentHandler->release();
    componentHandler = handler;
}

void OvraProcessor::announceProgramChange()
{
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    // JUCE's wrapper has no word for a changed program list; a VST3 host hears of it through
    // its unit handler and then reads the names again. The count stays: see getNumPrograms.
    if (componentHandler == nullptr)
        return;

    Steinberg::Vst::IUnitHandler* units = nullptr;
    if (componentHandler->queryInterface (Steinberg::Vst::IUnitHandler_iid, reinterpret_cast<void**> (&units)) == Steinberg::kResultOk
        && units != nullptr)
    {
        units->notifyProgramListChange (programListId, Steinberg::Vst::kAllProgramInvalid);
        units->release();
    }
}
