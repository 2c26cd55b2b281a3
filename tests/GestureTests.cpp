// SPDX-License-Identifier: GPL-3.0-or-later
// Playing the panel without a display: mouse gestures on the controls, their value menus, and
// the patch commands with real files.
#include "PluginEditor.h"
#include "Banks.h"
#include "Params.h"
#include "EditorTestUtils.h"
#include "MessageLoop.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Ovra;
using OvraTest::setParam;
using OvraTest::controlFor;
using OvraTest::GestureEar;
using OvraTest::TemporaryHome;

namespace
{
/** Drives a control with mouse events as JUCE delivers them: positions in the control's own
    coordinates, each event measured from the press. */
struct Hand
{
    ArtControl& control;
    juce::Point<float> downAt { 10.0f, 40.0f };
    juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier;

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &control, &control, now, downAt, now, clicks, at != downAt };
    }

    void press (juce::ModifierKeys extra = {}) { control.mouseDown (event (downAt, buttons.withFlags (extra.getRawFlags()))); }
    void dragBy (float dy, juce::ModifierKeys extra = {})
    {
        control.mouseDrag (event (downAt + juce::Point<float> (0.0f, dy), buttons.withFlags (extra.getRawFlags())));
    }
    void releaseAfter (float dx, float dy) { control.mouseUp (event (downAt + juce::Point<float> (dx, dy), buttons)); }

    void drag (float dy, juce::ModifierKeys extra = {})
    {
        press (extra);
        dragBy (dy, extra);
        releaseAfter (0.0f, dy);
    }

    void click() { drag (0.0f); }

    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        control.mouseWheelMove (event (downAt, {}), details);
    }
};

struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
};

std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSectionHeader && ! item.isSeparator && item.subMenu == nullptr)
            items.push_back ({ item.itemID, item.text, item.isTicked });
    }
    return items;
}

juce::String headerOf (const juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    return it.next() && it.getItem().isSectionHeader ? it.getItem().text : juce::String();
}

} // namespace

//==============================================================================
TEST (Gestures, ContinuousDragsFollowTheDistanceFromThePress)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    struct Case
    {
        int row;
        float start, dy;
        bool fine;
        float expected;
    } cases[] = {
        { ringModPitch, 0.2f, -75.0f, false, 0.7f },   // knob: 150 px over the range
        { ringModPitch, 0.2f, -75.0f, true, 0.3f },    // Shift: a fifth of the speed
        { volume, 0.2f, -29.0f, false, 0.7f },         // slider: 58 px, the thumb's own travel
        { volume, 0.5f, 100.0f, false, 0.0f },         // held at the low end
        { fazerTone, 0.0f, -30.0f, false, 0.2f },      // a reversed row moves the same way on the panel
    };

    for (const auto& c : cases)
    {
        OvraProcessor p;
        auto control = controlFor (p, c.row);
        control->setPosition (c.start, false);
        Hand hand { *control };
        hand.drag (c.dy, c.fine ? shift : juce::ModifierKeys());
        EXPECT_NEAR (control->position(), c.expected, 1.0e-3f) << paramDefs[c.row].name << " dy " << c.dy;
    }

    // Each event measures from the press: letting go of Shift mid-drag rescales the whole way.
    OvraProcessor p;
    auto knob = controlFor (p, ringModPitch);
    knob->setPosition (0.2f, false);
    Hand hand { *knob };
    hand.press (shift);
    hand.dragBy (-75.0f, shift);
    EXPECT_NEAR (knob->position(), 0.3f, 1.0e-3f);
    hand.dragBy (-75.0f);
    EXPECT_NEAR (knob->position(), 0.7f, 1.0e-3f);
    hand.releaseAfter (0.0f, -75.0f);
}

TEST (Gestures, EveryPressAndReleaseIsExactlyOneHostGesture)
{
    OvraProcessor p;
    GestureEar ear (p);
    auto knob = controlFor (p, ringModPitch);
    auto wave = controlFor (p, lfo1Wave);
    auto toggle = controlFor (p, glideGliss);

    Hand knobHand { *knob };
    knobHand.press();
    for (float dy : { -5.0f, -20.0f, -40.0f, 10.0f })
        knobHand.dragBy (dy);
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 0);
    knobHand.releaseAfter (0.0f, 10.0f);
    EXPECT_EQ (ear.ends, 1);

    Hand { *wave }.drag (-40.0f);
    Hand { *toggle }.click();
    EXPECT_EQ (ear.begins, 3);
    EXPECT_EQ (ear.ends, 3);

    // A middle-button press is a press too.
    Hand middle { *knob };
    middle.buttons = juce::ModifierKeys::middleButtonModifier;
    middle.drag (-10.0f);
    EXPECT_EQ (ear.begins, 4);
    EXPECT_EQ (ear.ends, 4);

    // Without a press, drags and releases do nothing and end nothing.
    const float before = knob->position();
    knobHand.dragBy (-50.0f);
    knobHand.releaseAfter (0.0f, -50.0f);
    EXPECT_EQ (knob->position(), before);
    EXPECT_EQ (ear.ends, 4);
}

TEST (Gestures, SteppedControlsMoveSixteenPixelsPerStateAndClicksAdvance)
{
    OvraProcessor p;
    auto wave = controlFor (p, lfo1Wave);   // four states

    struct Case
    {
        int startFrame;
        float dy;
        int expectedFrame, afterRelease;
    } drags[] = {
        { 0, -3.0f, 0, 1 },   // inside the dead zone; released that close, it is a click
        { 0, -8.0f, 0, 0 },   { 0, -9.0f, 1, 1 },  { 0, -24.0f, 2, 2 }, { 0, -200.0f, 3, 3 },
        { 2, 9.0f, 1, 1 },    { 2, 200.0f, 0, 0 },
    };

    for (const auto& d : drags)
    {
        wave->setPosition ((float) d.startFrame / 3.0f, false);
        Hand hand { *wave };
        hand.press();
        hand.dragBy (d.dy);
        EXPECT_EQ (wave->frameIndex(), d.expectedFrame) << "from " << d.startFrame << " by " << d.dy;
        hand.releaseAfter (0.0f, d.dy);
        EXPECT_EQ (wave->frameIndex(), d.afterRelease) << "from " << d.startFrame << " by " << d.dy << ", released";
    }

    // A click advances, and from the last state wraps to the first.
    wave->setPosition (1.0f, false);
    Hand { *wave }.click();
    EXPECT_EQ (wave->frameIndex(), 0);

    // A two-state control never follows a drag; only a click (under 3.5 px) flips it.
    auto toggle = controlFor (p, glideGliss);
    const int start = toggle->frameIndex();
    Hand hand { *toggle };
    hand.drag (-40.0f);
    EXPECT_EQ (toggle->frameIndex(), start);
    hand.press();
    hand.releaseAfter (2.0f, 2.0f);   // 2.83 px
    EXPECT_EQ (toggle->frameIndex(), 1 - start);
    hand.press();
    hand.releaseAfter (3.0f, 2.0f);   // 3.61 px: rounds to 4, no click
    EXPECT_EQ (toggle->frameIndex(), 1 - start);
}

TEST (Gestures, DoubleClickResetsOnlyContinuousControls)
{
    OvraProcessor p;
    GestureEar ear (p);
    auto knob = controlFor (p, ringModPitch);
    auto toggle = controlFor (p, glideGliss);
    knob->setPosition (0.9f, false);
    toggle->setPosition (1.0f, false);
    const int beginsBefore = ear.begins;

    Hand knobHand { *knob };
    knob->mouseDoubleClick (knobHand.event (knobHand.downAt, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR (p.rawValue (ringModPitch), paramDefs[ringModPitch].defaultValue, 1.0e-4f);
    EXPECT_EQ (ear.begins, beginsBefore + 1);
    EXPECT_EQ (ear.ends, ear.begins);

    Hand toggleHand { *toggle };
    toggle->mouseDoubleClick (toggleHand.event (toggleHand.downAt, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (toggle->frameIndex(), 1);
}

TEST (Gestures, TheWheelStepsContinuousControlsByASixtieth)
{
    OvraProcessor p;
    GestureEar ear (p);
    auto knob = controlFor (p, ringModPitch);
    knob->setPosition (0.5f, false);
    const int beginsBefore = ear.begins;
    Hand hand { *knob };

    hand.wheel (0.9f);
    EXPECT_NEAR (knob->position(), 0.5f + 1.0f / 60.0f, 1.0e-4f);
    hand.wheel (0.01f);   // only the sign counts
    EXPECT_NEAR (knob->position(), 0.5f + 2.0f / 60.0f, 1.0e-4f);
    hand.wheel (0.0f);    // a horizontal-only wheel counts as down
    EXPECT_NEAR (knob->position(), 0.5f + 1.0f / 60.0f, 1.0e-4f);
    EXPECT_EQ (ear.begins, beginsBefore + 3);
    EXPECT_EQ (ear.ends, ear.begins);

    // Too small a step to move a knob of whole semitones; Polyphony leaves 1 for 2.
    auto bend = controlFor (p, bendRange);
    setParam (p, bendRange, 5.0f);
    Hand { *bend }.wheel (1.0f);
    EXPECT_EQ (p.rawValue (bendRange), 5.0f);

    auto voices = controlFor (p, polyphony);
    setParam (p, polyphony, 1.0f);
    Hand { *voices }.wheel (1.0f);
    EXPECT_EQ (p.rawValue (polyphony), 2.0f);

    // Stepped controls ignore the wheel.
    auto wave = controlFor (p, lfo1Wave);
    const int frame = wave->frameIndex();
    Hand { *wave }.wheel (1.0f);
    EXPECT_EQ (wave->frameIndex(), frame);
}

TEST (Gestures, ValueMenusOfferTheControlsValuesOrItsDefault)
{
    OvraProcessor p;
    GestureEar ear (p);

    auto knob = controlFor (p, ringModPitch);
    int count = -1;
    const auto knobMenu = knob->buildValueMenu (count);
    EXPECT_EQ (headerOf (knobMenu), "Ring Mod Pitch");
    const auto knobItems = itemsOf (knobMenu);
    ASSERT_EQ (knobItems.size(), 1u);
    EXPECT_EQ (knobItems[0].text, "Default value");
    knob->setPosition (0.9f, false);
    knob->defaultChosen (0);
    EXPECT_NEAR (knob->position(), 0.9f, 1.0e-4f);
    knob->defaultChosen (1);
    EXPECT_NEAR (p.rawValue (ringModPitch), paramDefs[ringModPitch].defaultValue, 1.0e-4f);

    // A reversed two-state row: the first item is the row's from value, the current one ticked.
    auto toggle = controlFor (p, glideGliss);
    toggle->setPosition (0.0f, false);
    const auto toggleItems = itemsOf (toggle->buildValueMenu (count));
    EXPECT_EQ (count, 2);
    ASSERT_EQ (toggleItems.size(), 2u);
    EXPECT_EQ (toggleItems[0].text, "Gliss");
    EXPECT_EQ (toggleItems[1].text, "Glide");
    EXPECT_TRUE (toggleItems[0].ticked);
    EXPECT_FALSE (toggleItems[1].ticked);

    const int beginsBefore = ear.begins;
    toggle->valueChosen (0, count);   // dismissed
    EXPECT_EQ (toggle->frameIndex(), 0);
    toggle->valueChosen (2, count);
    EXPECT_EQ (p.getParameters()[glideGliss]->getCurrentValueAsText(), "Glide");
    EXPECT_EQ (ear.begins, beginsBefore + 1);
    EXPECT_EQ (ear.ends, ear.begins);

    // The octave selector lists its five whole octaves.
    auto octave = controlFor (p, osc1BOctave);
    const auto octaves = itemsOf (octave->buildValueMenu (count));
    ASSERT_EQ (octaves.size(), 5u);
    EXPECT_EQ (octaves.front().text, "-2");
    EXPECT_EQ (octaves.back().text, "2");
}

//==============================================================================
TEST (PatchCommands, MenuListsFactoryBanksWithTheCurrentOneTicked)
{
    TemporaryHome home;
    OvraProcessor p;
    PatchDisplay display (p);

    auto items = itemsOf (display.buildCommandsMenu());
    const std::vector<std::pair<int, juce::String>> expected {
        { 100, "Default (128 patches)" },  { 101, "Tessmar (20 patches)" }, { 102, "Hx (90 patches)" },
        { 103, "More patches (91 patches)" },
        { 1, "Load patch or bank (.vstpreset, .xmlpreset, .xmlbank)..." },
        { 2, "Save patch (.xmlpreset)..." }, { 3, "Save bank (.xmlbank)..." },
        { 4, "Rename patch..." }, { 5, "Initialise patch" },
    };
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first);
        EXPECT_EQ (items[i].text, expected[i].second);
        EXPECT_EQ (items[i].ticked, items[i].id == 100);
    }

    // A dismissed menu makes the patch folder and changes nothing else.
    EXPECT_FALSE (PatchDisplay::patchFolder().exists());
    display.commandChosen (0);
    EXPECT_TRUE (PatchDisplay::patchFolder().isDirectory());
    EXPECT_TRUE (PatchDisplay::patchFolder().isAChildOf (home.folder.getFile()));
    EXPECT_EQ (p.factoryBank, 0);

    display.commandChosen (102);
    EXPECT_EQ (p.bankName, "Hx");
    EXPECT_EQ (p.factoryBank, 2);
    EXPECT_TRUE (itemsOf (display.buildCommandsMenu())[2].ticked);

    display.commandChosen (5);
    EXPECT_EQ (p.getProgramName (p.currentPatch()), "Init");
    EXPECT_EQ (p.factoryBank, -1);
    for (const auto& item : itemsOf (display.buildCommandsMenu()))
        EXPECT_FALSE (item.ticked) << item.text;

    display.commandChosen (104);   // no such factory bank
    EXPECT_EQ (p.factoryBank, -1);
}

TEST (PatchCommands, FilesLoadAndSaveWithTheirErrorTexts)
{
    TemporaryHome home;
    OvraProcessor p;
    PatchDisplay display (p);

    // Nothing chosen, or a folder: nothing happens and nothing is said.
    EXPECT_EQ (display.loadChosenFile (juce::File()), "");
    EXPECT_EQ (display.loadChosenFile (home.folder.getFile()), "");
    EXPECT_EQ (display.savePatchTo (juce::File()), "");
    EXPECT_EQ (display.saveBankTo (juce::File()), "");

    const auto notAPatch = home.file ("notes.txt");
    notAPatch.replaceWithText ("hello");
    EXPECT_EQ (display.loadChosenFile (notAPatch), "This is not an Ovra preset or bank (.vstpreset, .xmlpreset or .xmlbank).");

    // The extension is added to the name as typed, or put in place of another patch or bank one.
    EXPECT_EQ (display.savePatchTo (home.file ("Vol. 1")), "");
    EXPECT_TRUE (home.file ("Vol. 1.xmlpreset").existsAsFile());
    EXPECT_EQ (display.savePatchTo (home.file ("Lead.xmlbank")), "");
    EXPECT_TRUE (home.file ("Lead.xmlpreset").existsAsFile());
    EXPECT_FALSE (home.file ("Lead.xmlbank").exists());

    EXPECT_EQ (display.saveBankTo (home.file ("My Bank")), "");
    EXPECT_TRUE (home.file ("My Bank.xmlbank").existsAsFile());
    EXPECT_EQ (p.bankName, "My Bank");

    // Under a regular file there is no folder to save into.
    EXPECT_EQ (display.savePatchTo (notAPatch.getChildFile ("x.xmlpreset")), "The patch could not be saved there.");
    EXPECT_EQ (display.saveBankTo (notAPatch.getChildFile ("x.xmlbank")), "The bank could not be saved there.");

    p.loadFactoryBank (1);
    EXPECT_EQ (display.loadChosenFile (home.file ("My Bank.xmlbank")), "");
    EXPECT_EQ (p.bankName, "My Bank");
    EXPECT_EQ (p.bankSize(), 128);
}

TEST (PatchCommands, RenameGoesToThePatchItWasOpenedFor)
{
    OvraProcessor p;
    PatchDisplay display (p);
    p.setCurrentProgram (2);
    const auto serial = p.bankSerial.load();
    const auto before = p.getProgramName (2);

    display.renameChosen (0, "Cancelled", 2, serial);
    EXPECT_EQ (p.getProgramName (2), before);

    // Another patch selected while the dialog was open: the name still goes to patch 2.
    p.setCurrentProgram (5);
    display.renameChosen (1, "My, Pad", 2, serial);
    EXPECT_EQ (p.getProgramName (2), "My  Pad");
    EXPECT_EQ (p.getProgramName (5), Ovra::factoryBanks()[0].patches[5].name);

    display.renameChosen (1, "   ", 2, serial);   // blank names are refused by the processor
    EXPECT_EQ (p.getProgramName (2), "My  Pad");

    // The bank was replaced meanwhile: the answer belongs to a bank that is gone.
    p.loadFactoryBank (3);
    display.renameChosen (1, "Stale", 2, serial);
    EXPECT_NE (p.getProgramName (2), "Stale");
}

TEST (PatchCommands, DialogsOpenWithTheFocusWhereTypingGoes)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the dialogs' windows";

    TemporaryHome home;
    OvraProcessor p;
    OvraEditor editor (p);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& display = editor.getPanel().getDisplay();
    auto modal = [] { return juce::Component::getCurrentlyModalComponent(); };

    // Rename: the old name is focused and selected, so that typing replaces it.
    display.renamePatch();
    auto* rename = dynamic_cast<juce::AlertWindow*> (modal());
    ASSERT_NE (rename, nullptr);
    auto* name = rename->getTextEditor ("name");
    EXPECT_TRUE (OvraTest::pumpUntil ([&] { return name->hasKeyboardFocus (false); }));
    EXPECT_EQ (name->getHighlightedText(), name->getText());

    // The window's own "focused" notice, however late it comes, leaves the focus there.
    rename->getPeer()->handleFocusGain();
    EXPECT_TRUE (name->hasKeyboardFocus (false));
    rename->exitModalState (0);
    EXPECT_TRUE (OvraTest::pumpUntil ([&] { return modal() == nullptr; }));

    // Load: the file list has the focus, so that the arrow keys move through it. Where the
    // system offers a file chooser of its own, JUCE's is not used.
    display.commandChosen (1);
    if (auto* chooser = dynamic_cast<juce::FileChooserDialogBox*> (modal()))
    {
        auto listHasFocus = [] { return dynamic_cast<juce::FileListComponent*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; };
        EXPECT_TRUE (OvraTest::pumpUntil (listHasFocus));
        chooser->getPeer()->handleFocusGain();
        EXPECT_TRUE (listHasFocus());
        chooser->exitModalState (0);
        EXPECT_TRUE (OvraTest::pumpUntil ([&] { return modal() == nullptr; }));
    }
}

TEST (PatchCommands, EscapeInTheFileNameCancelsTheSaveChoosers)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the choosers' windows";

    TemporaryHome home;
    OvraProcessor p;
    PatchDisplay display (p);
    auto modal = [] { return juce::Component::getCurrentlyModalComponent(); };

    // The file name's editor holds the focus, and Escape goes to it.
    for (const int saveCommand : { 2, 3 })
    {
        display.commandChosen (saveCommand);
        auto* chooser = dynamic_cast<juce::FileChooserDialogBox*> (modal());
        if (chooser == nullptr)
            GTEST_SKIP() << "the system's own file chooser is used";

        juce::TextEditor* fileName = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            if (auto* t = dynamic_cast<juce::TextEditor*> (&c))
                fileName = t;
            for (auto* child : c.getChildren())
                find (*child);
        };
        find (*chooser);
        ASSERT_NE (fileName, nullptr);

        fileName->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (OvraTest::pumpUntil ([&] { return modal() == nullptr; })) << "command " << saveCommand;
    }

    // Nothing saved, and so the bank is neither renamed nor marked as the user's.
    OvraTest::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (PatchDisplay::patchFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (p.bankName, "Default");
    EXPECT_EQ (p.factoryBank, 0);
}
