// SPDX-License-Identifier: GPL-3.0-or-later
// The editor without a display: controls, patch display, panel and window, and what they paint.
#include "PluginEditor.h"
#include "OvraAssets.h"
#include "Params.h"
#include "EditorTestUtils.h"
#include "MessageLoop.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace Ovra;
using OvraTest::setParam;
using OvraTest::controlFor;
using OvraTest::GestureEar;
using OvraTest::rowOfControl;
using OvraTest::pumpUntil;

namespace
{
/** A resource decoded here, independently of the editor's own loading. */
juce::Image decodeResource (const char* name)
{
    // getNamedResource fills size; a null pointer means no such resource, and the invalid Image
    // returned then lets callers test isValid.
    int size = 0;
    const auto* data = OvraAssets::getNamedResource (name, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

} // namespace

//==============================================================================
TEST (ArtControl, ShowsTheParameterAtItsPositionAndFrame)
{
    struct Case
    {
        int row;
        float value;   // panel units
        float position;
        int frame;
    };

    // Each case writes a plain value and expects a 0..1 position and a strip frame. Worked:
    // portamentoTime runs from 0 to -6, so -3 is position 0.5, and on the 61-frame knob (frames
    // 0..60) that is frame 30. Polyphony positions count from 2 to 12, so 7 gives (7 - 2) / 10 =
    // 0.5. osc1BOctave 0.4 gives 0.6, which is 2.4 of 4 steps and rounds to frame 2.
    const Case cases[] = {
        { portamentoTime, 0.0f, 0.0f, 0 },     // reversed row: its from value is position 0
        { portamentoTime, -6.0f, 1.0f, 60 },
        { portamentoTime, -3.0f, 0.5f, 30 },
        { lfo1KeySync, 5.0f, 0.5f, 0 },        // two frames on a continuous row: a half rounds down
        { lfo1KeySync, 0.0f, 1.0f, 1 },
        { glideGliss, 10.0f, 0.0f, 0 },        // reversed list
        { glideGliss, 0.0f, 1.0f, 1 },
        { lfo1Wave, 10.0f / 3.0f, 1.0f / 3.0f, 1 },
        { lfo1Wave, 10.0f, 1.0f, 3 },
        { polyphony, 1.0f, 0.0f, 0 },          // Voices: 1 and 2 both show as the lowest
        { polyphony, 2.0f, 0.0f, 0 },
        { polyphony, 7.0f, 0.5f, 30 },
        { polyphony, 12.0f, 1.0f, 60 },
        { bendRange, 6.0f, 0.5f, 30 },
        { mono, 1.0f, 1.0f, 1 },
        { osc1BOctave, 1.0f, 0.75f, 3 },       // five whole octaves on a continuous row
        { osc1BOctave, 0.4f, 0.6f, 2 },        // between octaves: the nearest frame
        { osc2Octave, -2.0f, 0.0f, 0 },
    };

    OvraProcessor p;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (paramDefs[c.row].name) + " at " + juce::String (c.value));
        // The control exists before the value is written, so position() and frameIndex() must
        // reflect a change made after construction.
        auto control = controlFor (p, c.row);
        setParam (p, c.row, c.value);
        EXPECT_NEAR (control->position(), c.position, 1.0e-5f);
        EXPECT_EQ (control->frameIndex(), c.frame);
    }
}

TEST (ArtControl, SetsThePlainValueFromAPosition)
{
    struct Case
    {
        int row;
        float position;
        float value;   // panel units
    };

    // setPosition maps a position back to a plain value. Worked: bendRange 0..12 at 0.54 is 6.48
    // and lands on 6, while 0.55 is 6.6 and lands on 7. Polyphony position 0 gives 2, the lowest
    // value its positions reach, and a position of -3 is clamped to 0 first.
    const Case cases[] = {
        { portamentoTime, 0.0f, 0.0f },
        { portamentoTime, 1.0f, -6.0f },
        { polyphony, 0.0f, 2.0f },
        { polyphony, 0.5f, 7.0f },
        { polyphony, 1.0f, 12.0f },
        { polyphony, -3.0f, 2.0f },            // clamped to 0..1 first
        { bendRange, 0.5f, 6.0f },
        { bendRange, 0.54f, 6.0f },
        { bendRange, 0.55f, 7.0f },
        { bendRange, 2.0f, 12.0f },
        { mono, 0.4f, 0.0f },
        { mono, 0.6f, 1.0f },
        { glideGliss, 0.0f, 10.0f },
        { glideGliss, 1.0f, 0.0f },
        { volume, std::numeric_limits<float>::quiet_NaN(), 0.0f },   // never reaches the parameter as NaN
    };

    OvraProcessor p;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (paramDefs[c.row].name) + " from " + juce::String (c.position));
        auto control = controlFor (p, c.row);
        const auto& def = paramDefs[c.row];
        // The parameter first goes to the opposite end of its range from the expected value, so a
        // setPosition that changed nothing cannot pass by chance.
        setParam (p, c.row, c.value == def.from ? def.to : def.from);
        // false means no gesture is already open, so the control opens and closes one of its own.
        control->setPosition (c.position, false);
        EXPECT_NEAR (p.rawValue (c.row), c.value, 1.0e-4f);
    }
}

TEST (ArtControl, ChangesAreHostGesturesAndResetGoesToTheDefault)
{
    OvraProcessor p;
    GestureEar ear (p);
    auto volumeControl = controlFor (p, volume);

    // A single change outside a gesture is reported as exactly one begin and one end.
    volumeControl->setPosition (0.3f, false);
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 1);

    // Inside a gesture the caller has begun, a change opens no gesture of its own.
    volumeControl->setPosition (0.4f, true);
    EXPECT_EQ (ear.begins, 1);
    // Position 0.4 yields 4.0, so volume spans 0 to 10.
    EXPECT_NEAR (p.rawValue (volume), 4.0f, 1.0e-4f);

    // A reset is a change of its own: it writes the default inside a second begin/end pair.
    volumeControl->resetToDefault();
    EXPECT_NEAR (p.rawValue (volume), paramDefs[volume].defaultValue, 1.0e-4f);
    EXPECT_EQ (ear.begins, 2);
    EXPECT_EQ (ear.ends, 2);
}

TEST (ArtControl, SliderThumbTravelsFiftyEightPixels)
{
    OvraProcessor p;
    auto slider = controlFor (p, volume);
    EXPECT_EQ (slider->getWidth(), 24);
    EXPECT_EQ (slider->getHeight(), 80);

    // The thumb top moves from 64 at position 0 up to 6 at position 1, which is 58 pixels of
    // travel. Half of that puts it at 64 - 29 = 35.
    for (const auto& [position, top] : { std::pair { 0.0f, 64 }, { 1.0f, 6 }, { 0.5f, 35 } })
    {
        slider->setPosition (position, false);
        EXPECT_EQ (slider->thumbTop(), top) << position;
    }
}

TEST (ArtControl, SizeComesFromTheArtAndAnUnknownKindIsEmpty)
{
    OvraProcessor p;
    // A knob takes its 64 by 64 size from its art. An unknown kind gets an empty box at its
    // position and stays on frame 0.
    ArtControl knob (p, "knob", portamentoTime, { 8, 13 });
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (8, 13, 64, 64));

    ArtControl unknown (p, "dial", volume, { 3, 4 });
    EXPECT_EQ (unknown.getBounds(), juce::Rectangle<int> (3, 4, 0, 0));
    EXPECT_EQ (unknown.frameIndex(), 0);

    // Resources are looked up by identifiers such as knob_med_png, so a null name or a plain file
    // name finds nothing.
    EXPECT_FALSE (Ovra::loadImage (nullptr).isValid());
    EXPECT_FALSE (Ovra::loadImage ("background.png").isValid());
}

TEST (ArtControl, EachImageIsDecodedOnceWhileAShelfIsHeld)
{
    // Holding the shared ImageShelf keeps its cache alive across both calls, so the second load
    // returns the first decode's pixels.
    juce::SharedResourcePointer<ImageShelf> shelf;
    const auto first = loadImage ("knob_med_png");
    const auto second = loadImage ("knob_med_png");
    ASSERT_TRUE (first.isValid()) << "knob_med_png is compiled in";

    EXPECT_EQ (first.getPixelData(), second.getPixelData());
    // 3904 = 61 × 64: the knob strip stacks 61 frames of 64 by 64 vertically.
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 64, 3904));
}

TEST (ArtControl, TooltipFollowsTheParameterAlsoFromTheHost)
{
    OvraProcessor p;
    // The value is written before the panel is built, so the first tooltip already shows it.
    setParam (p, volume, 7.05f);
    OvraPanel panel (p);
    auto& control = *panel.getControls()[rowOfControl (volume)];
    EXPECT_EQ (control.getTooltip(), "Volume: 7.05");

    // A host writes from its own thread, which the editor leaves alone; the panel's poll takes
    // the change over on the message thread.
    std::thread host ([&p] { setParam (p, volume, 2.5f); });
    host.join();
    // Right after the host thread ends, the tooltip still shows the old value; pumpUntil runs the
    // message loop until the panel's poll takes the change over.
    EXPECT_EQ (control.getTooltip(), "Volume: 7.05");
    EXPECT_TRUE (pumpUntil ([&] { return control.getTooltip() == "Volume: 2.50"; })) << control.getTooltip();

    // On the message thread a change shows at once: the control's own and a program change.
    control.setPosition (1.0f, false);
    EXPECT_EQ (control.getTooltip(), "Volume: 10.00");
    // A program change made on the message thread updates the tooltip without any pump. The
    // expected text comes from the parameter's own text, whatever program 0 holds.
    p.setCurrentProgram (0);
    EXPECT_EQ (control.getTooltip(), "Volume: " + p.getParameters()[volume]->getCurrentValueAsText());
}

//==============================================================================
TEST (PatchDisplay, TooltipAndNameFollowTheProgramWithinAPoll)
{
    OvraProcessor p;
    PatchDisplay display (p);
    // The tooltip gives the bank name, the 1-based patch number and the bank size, then the help
    // text.
    EXPECT_EQ (display.getTooltip(),
               "Default, patch 1 of 128. Patch Commands: banks and files. Patch List or the name: this bank's patches.");
    EXPECT_TRUE (display.isTimerRunning());
    EXPECT_EQ (display.getTimerInterval(), 100);

    p.setCurrentProgram (9);
    // Calling timerCallback directly runs one poll at once. Program index 9 shows as patch 10.
    display.timerCallback();
    EXPECT_TRUE (display.getTooltip().startsWith ("Default, patch 10 of 128."));

    p.loadFactoryBank (2);
    display.timerCallback();
    // After the factory bank is loaded, the poll also picks up the new bank name.
    EXPECT_TRUE (display.getTooltip().startsWith ("Hx, patch 1 of "));
}

TEST (PatchDisplay, ArrowsWrapAroundTheBank)
{
    OvraProcessor p;
    PatchDisplay display (p);

    // Stepping back from the first patch wraps to index 127, the last of 128.
    display.stepPatch (-1);
    EXPECT_EQ (p.currentPatch(), 127);
    EXPECT_TRUE (display.getTooltip().startsWith ("Default, patch 128 of 128."));

    display.stepPatch (1);
    EXPECT_EQ (p.currentPatch(), 0);
    EXPECT_TRUE (display.getTooltip().startsWith ("Default, patch 1 of 128."));

    // A bank of one patch: either arrow applies it again, discarding a change on the panel.
    p.patches.removeRange (1, p.patches.size() - 1);
    const float stored = p.patches[0].values[(size_t) volume];
    for (const int delta : { 1, -1 })
    {
        // Volume goes far from the stored value (1 if stored is above 5, else 9), so reapplying
        // the patch is visible.
        setParam (p, volume, stored > 5.0f ? 1.0f : 9.0f);
        display.stepPatch (delta);
        EXPECT_EQ (p.currentPatch(), 0);
        EXPECT_NEAR (p.rawValue (volume), stored, 1.0e-4f);
    }
}

TEST (PatchDisplay, ClicksHitTheirAreasWithExclusiveEdges)
{
    OvraProcessor p;
    PatchDisplay display (p);
    using T = PatchDisplay::Target;

    // The cases pin each area's edges. The previous arrow spans x 5..21 and y 26..44, and x 22, y
    // 45 or x 4 already fall to the patch list. The next arrow spans x 240..256. The commands area
    // spans (8,4) to (125,20). Every other point, the origin included, is the patch list.
    const std::pair<juce::Point<int>, T> cases[] = {
        { { 5, 26 }, T::previous },   { { 21, 44 }, T::previous },
        { { 22, 26 }, T::patchList }, { { 5, 45 }, T::patchList }, { { 4, 30 }, T::patchList },
        { { 240, 26 }, T::next },     { { 256, 44 }, T::next },    { { 257, 30 }, T::patchList },
        { { 8, 4 }, T::commands },    { { 125, 20 }, T::commands },
        { { 126, 10 }, T::patchList }, { { 8, 21 }, T::patchList },
        { { 200, 10 }, T::patchList }, { { 130, 35 }, T::patchList }, { { 0, 0 }, T::patchList },
    };

    for (const auto& [point, target] : cases)
        EXPECT_EQ (display.targetAt (point), target) << point.toString();
}

TEST (PatchDisplay, PatchListShowsTheBankInColumnsOf32)
{
    OvraProcessor p;
    // The bank is trimmed to 100 patches, so columns of 32 come out as 32, 32, 32 and 4.
    p.patches.removeRange (100, p.patches.size() - 100);
    p.setCurrentProgram (6);
    PatchDisplay display (p);
    auto menu = display.buildPatchMenu();

    juce::StringArray texts, headers;
    // Item counts per column, starting with the first column; each shouldBreakAfter opens the next
    // counter.
    juce::Array<int> columns { 0 };
    int ticked = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            // Each column opens with a header row, so that all columns have the same top.
            EXPECT_EQ (columns.getLast(), 0);
            headers.add (item.text);
            continue;
        }

        // Item IDs run 1..size in bank order, which leaves 0 free for a dismissed menu.
        EXPECT_EQ (item.itemID, texts.size() + 1);
        EXPECT_TRUE (item.isEnabled);
        texts.add (item.text);
        ticked += item.isTicked ? 1 : 0;
        columns.getReference (columns.size() - 1)++;
        if (item.shouldBreakAfter)
            columns.add (0);
    }

    // Only the first column's header carries the bank name; the other three are empty rows that
    // only align the tops.
    EXPECT_EQ (headers, juce::StringArray ({ "Default", "", "", "" }));
    EXPECT_EQ (columns, juce::Array<int> ({ 32, 32, 32, 4 }));
    // Exactly one item is ticked: the current patch, index 6.
    EXPECT_EQ (ticked, 1);
    ASSERT_EQ (texts.size(), 100);
    // Item text is the 1-based number padded to three digits, two spaces, then the patch name.
    EXPECT_EQ (texts[6], "007  " + p.getProgramName (6));
    EXPECT_EQ (texts[99], "100  " + p.getProgramName (99));
}

TEST (PatchDisplay, AChoiceSelectsItsPatchUnlessTheBankWasReplaced)
{
    OvraProcessor p;
    PatchDisplay display (p);
    // The serial stands for the bank the list was built from; patchChosen compares it with the
    // bank now held.
    const auto serial = p.bankSerial.load();

    // ID 0 means the menu was dismissed, so the current patch does not change.
    display.patchChosen (0, serial);   // dismissed
    EXPECT_EQ (p.currentPatch(), 0);

    // Item IDs are 1-based, so choice 5 selects index 4 and the tooltip follows at once.
    display.patchChosen (5, serial);
    EXPECT_EQ (p.currentPatch(), 4);
    EXPECT_TRUE (display.getTooltip().startsWith ("Default, patch 5 of"));

    // The list was opened on the old bank: its item 9 names a patch that is no longer there.
    p.loadFactoryBank (1);
    // The serial no longer matches, so the choice is ignored and patch 8 is not selected.
    display.patchChosen (9, serial);
    EXPECT_EQ (p.currentPatch(), 0);
}

TEST (PatchDisplay, SaveChoosersListFilesAndAskAboutTheNameSaved)
{
    // The temporary HOME gives patchFolder a fresh place, and the folder is deleted with the
    // object at the end of the test.
    OvraTest::TemporaryHome home;
    OvraProcessor p;
    PatchDisplay display (p);
    const auto folder = PatchDisplay::patchFolder();
    ASSERT_TRUE (folder.createDirectory());

    Patch old;
    old.name = "Old";
    const auto bass = folder.getChildFile ("Bass.xmlpreset");
    // An existing file named "Old" makes any overwrite show up in nameIn.
    ASSERT_TRUE (savePresetXml (bass, old));
    // Returns the first patch's name, or the loader's error text, so a failed load shows up in the
    // failure message.
    const auto nameIn = [] (const juce::File& file)
    {
        juce::Array<Patch> patches;
        juce::String error;
        return loadPresetFile (file, patches, error) ? patches[0].name : error;
    };

    const auto modal = [] { return juce::Component::getCurrentlyModalComponent(); };

    // Types a name into a fresh "Save patch" chooser and presses its Save button.
    const auto saveAs = [&] (const juce::String& typed)
    {
        // Command 2 opens the modal Save patch chooser that the lambda then drives.
        display.commandChosen (2);
        auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal());
        ASSERT_NE (box, nullptr);

        juce::FileBrowserComponent* browser = nullptr;
        juce::TextButton* saveButton = nullptr;
        // Walks the dialog's component tree depth first, picking out the file browser and the
        // button labelled Save.
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
                browser = b;
            if (auto* t = dynamic_cast<juce::TextButton*> (&c); t != nullptr && t->getButtonText() == "Save")
                saveButton = t;
            for (auto* child : c.getChildren())
                find (*child);
        };
        find (*box);
        ASSERT_NE (browser, nullptr);
        ASSERT_NE (saveButton, nullptr);

        // The patch files are listed, so the user sees what a name would replace.
        EXPECT_TRUE (browser->isFileSuitable (bass));
        browser->setFileName (typed);
        saveButton->triggerClick();
        // The chooser closes through the message loop, so the loop runs until it is no longer the
        // modal component.
        EXPECT_TRUE (pumpUntil ([&] { return modal() != box; }));
    };

    const auto answer = [&] (const char* button)
    {
        auto* question = dynamic_cast<juce::AlertWindow*> (modal());
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getName(), "File already exists");
        question->triggerButtonClick (button);
        EXPECT_TRUE (pumpUntil ([&] { return modal() == nullptr; }));
    };

    // "Bass" is saved as Bass.xmlpreset, which exists: the question comes first.
    saveAs ("Bass");
    // Cancel leaves the existing file untouched: it still holds "Old".
    answer ("Cancel");
    EXPECT_EQ (nameIn (bass), "Old");

    saveAs ("Bass");
    answer ("Overwrite");
    // After Overwrite, the file holds the current program's name.
    EXPECT_EQ (nameIn (bass), p.getProgramName (0));

    // A new name saves at once, whole.
    saveAs ("Vol. 1");
    // No question is modal after saving a new name. The dot inside "Vol. 1" is kept, and the
    // extension is appended after it.
    EXPECT_EQ (modal(), nullptr);
    EXPECT_EQ (nameIn (folder.getChildFile ("Vol. 1.xmlpreset")), p.getProgramName (0));
}

//==============================================================================
TEST (Panel, HoldsControlsInTableOrderThenTheDisplayWithTooltipsOnTop)
{
    OvraProcessor p;
    OvraPanel panel (p);
    // The panel holds one child per table row, then the patch display, then the tooltip window.
    ASSERT_EQ (panel.getNumChildComponents(), numControls + 2);

    // Children run from bottom to top; the tooltip window, added first, stays always on top.
    auto* tooltips = dynamic_cast<juce::TooltipWindow*> (panel.getChildComponent (numControls + 1));
    ASSERT_NE (tooltips, nullptr);
    EXPECT_TRUE (tooltips->isAlwaysOnTop());
    // The tooltip window stays hidden until a tip is shown.
    EXPECT_FALSE (tooltips->isVisible());

    for (int i = 0; i < numControls; ++i)
    {
        const auto* control = dynamic_cast<ArtControl*> (panel.getChildComponent (i));
        ASSERT_NE (control, nullptr) << i;
        EXPECT_EQ (control->paramIndex, controlDefs[i].paramIndex);
        EXPECT_EQ (control->kind, controlDefs[i].kind);
        EXPECT_EQ (control->getPosition(), juce::Point<int> (controlDefs[i].x, controlDefs[i].y));
        EXPECT_TRUE (control->isVisible());
    }

    // The display comes right after the last control, so it lies above every control and below the
    // tooltips.
    EXPECT_EQ (panel.getChildComponent (numControls), &panel.getDisplay());
    EXPECT_EQ (panel.getDisplay().getBounds(), juce::Rectangle<int> (13, 340, 262, 50));
}

namespace
{
/** Where a control draws anything (alpha above 8, as the art counts it) in any state it can
    show, in its own pixels: each of its values is set and the control painted. */
std::vector<bool> drawnInAnyState (ArtControl& control)
{
    const int w = control.getWidth(), h = control.getHeight();
    // One flag per pixel, stored row by row at index y * w + x.
    std::vector<bool> drawn ((size_t) (w * h), false);

    // A slider's thumb moves a pixel per 1/58 of the travel; a strip shows one frame per value.
    const int states = control.kind == "slider" ? 59 : artSpecFor (control.kind).frames;

    for (int state = 0; state < states; ++state)
    {
        // States spread evenly over 0..1; a single-state control uses 0, which avoids dividing by
        // zero. A slider with 59 states steps by 1/58, one thumb pixel per state.
        control.setPosition (states > 1 ? (float) state / (float) (states - 1) : 0.0f, false);
        const auto shot = control.createComponentSnapshot (control.getLocalBounds(), false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (shot.getPixelAt (x, y).getAlpha() > 8)
                    drawn[(size_t) (y * w + x)] = true;
    }

    return drawn;
}
} // namespace

TEST (Panel, EveryDrawnPixelOfAControlTakesTheMouseForThatControl)
{
    OvraProcessor p;
    OvraPanel panel (p);
    panel.setVisible (true);
    const auto& controls = panel.getControls();

    // Without compiled-in art the controls draw nothing, and the test has nothing to check.
    if (! loadImage ("knob_med_png").isValid())
        GTEST_SKIP() << "no control art";

    // Controls whose boxes overlap share pixels: the later one lies above and must give the
    // earlier one every pixel where only the earlier one's art is drawn.
    int sharedPixels = 0;
    for (auto* control : controls)
    {
        const auto drawn = drawnInAnyState (*control);
        const auto box = control->getBounds();

        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
            {
                if (! drawn[(size_t) (y * box.getWidth() + x)])
                    continue;

                const auto point = box.getPosition() + juce::Point<int> (x, y);
                // getComponentAt returns the topmost child under the point, and it must be the
                // very control whose art is drawn there.
                auto* hit = dynamic_cast<ArtControl*> (panel.getComponentAt (point));
                ASSERT_EQ (hit, control) << paramDefs[control->paramIndex].name << " at " << point.toString()
                                         << " goes to " << (hit != nullptr ? paramDefs[hit->paramIndex].name : "no control");

                // Counts drawn pixels that also lie inside another control's box, so the check
                // below proves that overlaps were really tested.
                for (auto* other : controls)
                    if (other != control && other->getBounds().contains (point))
                        ++sharedPixels;
            }
    }
    EXPECT_GT (sharedPixels, 0);

    // The switch below the Autobend Time knob flips over its whole lever; the knob's square
    // corner, where nothing is drawn, takes no click.
    auto* autobendSwitch = controls[rowOfControl (autobendDirection)];
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (234, 45)), autobendSwitch);
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (229, 45)), autobendSwitch);
    // This point lies inside the knob's box where its art draws nothing, so the panel itself
    // receives it.
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (294, 14)), &panel);
}

TEST (Panel, ReadOutFollowsPolyphonyWithinAPoll)
{
    OvraProcessor p;
    setParam (p, polyphony, 6.0f);
    OvraPanel panel (p);
    // Polyphony is written before the panel exists, so the read-out shows it from the start.
    EXPECT_EQ (panel.getShownVoices(), 6);
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), 100);

    setParam (p, polyphony, 8.0f);
    // A single poll is enough to bring the read-out to the new value.
    panel.timerCallback();
    EXPECT_EQ (panel.getShownVoices(), 8);
}

TEST (Editor, OpensAt1000x400AndScalesThePanelByItsWidth)
{
    OvraProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> made (p.createEditor());
    auto* editor = dynamic_cast<OvraEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    auto& panel = editor->getPanel();

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 400));
    // At its opening size the panel is drawn at its own scale, with no transform.
    EXPECT_TRUE (panel.getTransform().isIdentity());
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMinimumHeight(), 200);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 800);
    // Width 500..2000, height 200..800, and a fixed ratio of 2.5 = 1000 / 400.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 2.5);

    editor->setSize (1500, 600);
    // The panel keeps its 1000 by 400 bounds; only its transform grows, by 1500 / 1000 = 1.5.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1000, 400));
    EXPECT_EQ (panel.getTransform(), juce::AffineTransform::scale (1.5f));
    const auto* knob = panel.getControls()[0];
    // (12, 19.5) is the first control's panel position (8, 13) scaled by 1.5.
    EXPECT_EQ (editor->getLocalPoint (knob, juce::Point<float>()), juce::Point<float> (12.0f, 19.5f));

    // Requests through the constrainer stay within the limits and the ratio.
    for (const juce::Rectangle<int> request : { juce::Rectangle<int> (0, 0, 3000, 1200), { 0, 0, 200, 80 }, { 0, 0, 1200, 400 } })
    {
        // The three requests are too large, too small and off the ratio. Each must be pulled back
        // within the limits and onto the ratio.
        constrainer->setBoundsForComponent (editor, request, false, false, true, true);
        const auto bounds = editor->getBounds();
        SCOPED_TRACE (request.toString() + " gave " + bounds.toString());
        EXPECT_TRUE (bounds.getWidth() >= 500 && bounds.getWidth() <= 2000);
        // Width × 2 equal to height × 5 is the 2.5 ratio in whole numbers, as in 1000 by 400.
        EXPECT_EQ (bounds.getWidth() * 2, bounds.getHeight() * 5);
        // The panel's scale follows the editor's width divided by the panel's 1000.
        EXPECT_FLOAT_EQ (panel.getTransform().mat00, (float) bounds.getWidth() / 1000.0f);
    }

    constrainer->setBoundsForComponent (editor, { 0, 0, 3000, 1200 }, false, false, true, true);
    // An oversized request stops at the maximum and an undersized one at the minimum, both on the
    // ratio.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 2000, 800));
    constrainer->setBoundsForComponent (editor, { 0, 0, 200, 80 }, false, false, true, true);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 500, 200));
}

//==============================================================================
namespace
{
/** What the panel paints at its own scale. */
juce::Image snapshot (juce::Component& c)
{
    // Scale 1 keeps the snapshot's pixels aligned with the panel's coordinates and the art's own
    // pixels.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// except lets a control's own box count as uncovered, so its art can be compared there.
bool coveredByAControl (const OvraPanel& panel, juce::Point<int> point, const ArtControl* except = nullptr)
{
    for (const auto* control : panel.getControls())
        if (control != except && control->getBounds().contains (point))
            return true;
    return false;
}

/** Compares the opaque pixels of `art` (its area `source`) with what `shot` shows at `origin`,
    skipping what a control other than `owner` covers; returns the number compared. */
int compareOpaque (const juce::Image& shot, juce::Point<int> origin, const juce::Image& art, juce::Rectangle<int> source,
                   const OvraPanel& panel, const ArtControl* owner)
{
    int compared = 0;
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
        {
            const auto expected = art.getPixelAt (source.getX() + x, source.getY() + y);
            const juce::Point<int> at (origin.x + x, origin.y + y);
            // Only fully opaque art pixels are compared, since partly transparent ones blend with
            // what lies beneath. Pixels under any other control are skipped, because that control
            // may paint over them.
            if (expected.getAlpha() != 255 || coveredByAControl (panel, at, owner))
                continue;

            EXPECT_EQ (shot.getPixelAt (at.x, at.y).getARGB(), expected.getARGB()) << at.toString();
            ++compared;
        }
    return compared;
}
} // namespace

TEST (EditorPaint, BackgroundArtOrThePanelColourShowsBetweenTheControls)
{
    OvraProcessor p;
    OvraPanel panel (p);
    const auto shot = snapshot (panel);
    const auto background = decodeResource ("background_png");
    if (! background.isValid())
        std::printf ("background_png absent: comparing with the panel colour\n");

    const auto displayArea = panel.getDisplay().getBounds();
    int compared = 0;

    // Every third pixel in each direction is sampled across the whole 1000 by 400 panel.
    for (int y = 0; y < 400; y += 3)
        for (int x = 0; x < 1000; x += 3)
        {
            const juce::Point<int> at (x, y);
            // Controls, the patch display and the voices read-out paint over the background, so
            // their areas are skipped.
            if (coveredByAControl (panel, at) || displayArea.contains (at) || panel.voicesArea.contains (at))
                continue;

            // Without the background art, the plain panel colour is expected instead.
            const auto expected = background.isValid() ? background.getPixelAt (x, y) : juce::Colour (0xff2b2523);
            if (expected.getAlpha() != 255)
                continue;

            if (shot.getPixelAt (x, y) != expected)
            {
                ADD_FAILURE() << "at " << at.toString() << ": " << shot.getPixelAt (x, y).toString() << ", art "
                              << expected.toString();
                // The test stops at the first mismatch instead of reporting thousands of them.
                return;
            }
            ++compared;
        }

    // More than 10000 matching samples show that the comparison covered most of the open panel.
    EXPECT_GT (compared, 10000);
}

TEST (EditorPaint, AKnobShowsItsFrameAndASliderItsThumb)
{
    const auto knobArt = decodeResource ("knob_med_png");
    const auto sliderArt = decodeResource ("vslider_med_png");
    ASSERT_TRUE (knobArt.isValid() && sliderArt.isValid()) << "knob_med_png and vslider_med_png are compiled in";

    OvraProcessor p;
    setParam (p, portamentoTime, -3.0f);   // position 0.5: frame 30
    setParam (p, volume, 5.0f);            // position 0.5: thumb at 35
    OvraPanel panel (p);
    const auto shot = snapshot (panel);

    const auto* knob = panel.getControls()[rowOfControl (portamentoTime)];
    ASSERT_EQ (knob->frameIndex(), 30);
    // Frame 30 occupies rows 30 × 64 to 30 × 64 + 63 of the vertical strip. Passing the knob as
    // owner skips only pixels that other controls cover.
    EXPECT_GT (compareOpaque (shot, knob->getPosition(), knobArt, { 0, 30 * 64, 64, 64 }, panel, knob), 100);

    const auto* slider = panel.getControls()[rowOfControl (volume)];
    ASSERT_EQ (slider->thumbTop(), 35);
    // The thumb image is the 24 by 15 area starting at row 81 of the slider art, drawn from the
    // thumb top at 35.
    EXPECT_GT (compareOpaque (shot, slider->getPosition() + juce::Point<int> (0, 35), sliderArt, { 0, 81, 24, 15 }, panel, slider), 20);
}

TEST (EditorPaint, ReadOutAndPatchNameAreDrawnInTheirAreas)
{
    OvraProcessor p;
    setParam (p, polyphony, 6.0f);
    OvraPanel panel (p);
    const auto six = snapshot (panel);

    setParam (p, polyphony, 12.0f);
    panel.timerCallback();
    // Renaming the current patch changes the display's name; the following poll picks it up.
    p.changeProgramName (p.currentPatch(), "Zz");
    panel.getDisplay().timerCallback();
    const auto changed = snapshot (panel);

    // The digits differ inside the read-out's area and nowhere else but on the Polyphony knob and
    // the display's name: a face was found for the text, and the change touched only its places.
    const auto knobArea = panel.getControls()[rowOfControl (polyphony)]->getBounds();
    // nameArea is in the display's own coordinates and is moved by the display's position into
    // panel coordinates.
    const auto nameArea = panel.getDisplay().nameArea + panel.getDisplay().getPosition();
    int inReadOut = 0, inName = 0;

    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 1000; ++x)
        {
            if (six.getPixelAt (x, y) == changed.getPixelAt (x, y))
                continue;

            const juce::Point<int> at (x, y);
            if (panel.voicesArea.contains (at))
                ++inReadOut;
            else if (nameArea.contains (at))
                ++inName;
            else
                EXPECT_TRUE (knobArea.contains (at)) << at.toString();
        }

    // More than ten changed pixels in each area show that text was actually drawn there.
    EXPECT_GT (inReadOut, 10);
    EXPECT_GT (inName, 10);
}
