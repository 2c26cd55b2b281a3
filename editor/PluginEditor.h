// Ovra — the editor: the art panel, its controls placed from one table, the patch display and the
// resizable window around them.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Ovra
{

/** One control on the 1000×400 panel: its kind, the parameter row it drives and its top-left
    corner in panel pixels. */
struct ControlDef
{
    const char* kind;
    std::int32_t paramIndex;
    std::int32_t x;
    std::int32_t y;
};

constexpr int numControls = 92;

/** Every parameter's control, in the order the panel creates them. The panel art is drawn from
    the same table, so controls and their labels cannot drift apart. */
extern const ControlDef controlDefs[numControls];

/** How a kind of control is drawn: its image strip (a resource name, or null), how many frames
    the strip holds, and whether the control has discrete states. */
struct ArtSpec
{
    const char* image;
    int frames;
    bool stepped;
};

/** The art of a kind text, compared exactly; an unknown kind has no image and one frame. */
ArtSpec artSpecFor (const juce::String& kind);

/** Where a kind's art can appear inside its control, whatever the control's state: the pixels
    that some frame draws, or for a slider those its thumb covers somewhere along its travel. */
struct HitMask
{
    int width = 0;
    int height = 0;
    std::vector<bool> drawn;

    bool contains (int x, int y) const noexcept
    {
        return juce::isPositiveAndBelow (x, width) && juce::isPositiveAndBelow (y, height)
               && drawn[(size_t) (y * width + x)];
    }
};

/** The hit mask of a kind's art, from its image strip of `frames` frames; null when the strip is
    null. Made once per kind and shelf. */
std::shared_ptr<const HitMask> hitMaskFor (const juce::String& kind, const juce::Image& strip, int frames);

/** Decoded panel images by resource name. While one is held through a
    juce::SharedResourcePointer (the panel holds one for its whole life), loadImage decodes each
    resource once and hands out that one image, so every control of a kind shares one strip. */
struct ImageShelf
{
    std::map<juce::String, juce::Image> images;
    std::map<juce::String, std::shared_ptr<const HitMask>> hitMasks;
};

/** An image resource by name, decoded once per shelf; a null image when the name is null or no
    resource has it. */
juce::Image loadImage (const char* resourceName);

} // namespace Ovra

//==============================================================================
/** Binds a control to its parameter without costing the audio thread anything. A change made on
    the message thread (the control's own gestures, a program change) is reported at once; one
    made on another thread, such as a host's automation on its audio thread, is left alone there
    and picked up by `follow`, which the panel calls every 100 ms. Setting a value tells the host,
    as one gesture or as part of a gesture the caller has begun. */
class ParameterLink final : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterLink (juce::RangedAudioParameter& parameter, std::function<void()> onChange);
    ~ParameterLink() override;

    void beginGesture();
    void endGesture();

    /** Set a plain value; nothing happens when it normalises to the current value. */
    void setValueAsPartOfGesture (float plainValue);
    void setValueAsCompleteGesture (float plainValue);

    /** Reports the value when it differs from the one last reported. */
    void follow();

    /** Reports the value now. */
    void sendUpdate();

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& parameter;
    std::function<void()> onChange;
    const juce::Thread::ThreadID messageThread;
    float reportedValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLink)
};

//==============================================================================
/** One parameter's control: a frame of its kind's image strip (a slider draws its thumb at a
    height instead), bound to the parameter so that it follows every change of it, and a tooltip
    with the parameter's name and value text. */
class ArtControl final : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    ArtControl (OvraProcessor& processor, const juce::String& kind, int paramIndex, juce::Point<int> topLeft);
    ~ArtControl() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** Where the parameter stands on the control, 0 to 1; 0 is the row's from value. */
    float position() const;

    /** Sets the parameter from a position; `partOfGesture` when the caller has begun a gesture,
        else the change is a complete gesture of its own. */
    void setPosition (float position, bool partOfGesture);

    /** The strip frame that shows the current position. */
    int frameIndex() const;

    /** A slider's thumb top: 64 at position 0 up to 6 at position 1. */
    int thumbTop() const;

    /** Sets the parameter to its default as a complete gesture. */
    void resetToDefault();

    /** The value menu a popup-menu click opens: the parameter's name as header, then one item per
        value the control offers (id = item + 1, the current one ticked), or the single item
        "Default value" for a control without states. `count` receives the number of values. */
    juce::PopupMenu buildValueMenu (int& count) const;

    /** A value-menu choice: item `result` of `count` values as a complete gesture; 0 or less
        (dismissed) changes nothing. */
    void valueChosen (int result, int count);

    /** A "Default value" menu choice: 1 resets the parameter, anything else changes nothing. */
    void defaultChosen (int result);

    /** Takes over a change of the parameter made off the message thread; the panel calls it on
        its poll. */
    void followParameter();

    /** True where the control's art is drawn in any of its states. */
    bool hitTest (int x, int y) override;

    const juce::String kind;
    const int paramIndex;

private:
    void parameterChanged();
    void showValueMenu();

    OvraProcessor& processor;
    juce::RangedAudioParameter* param = nullptr;
    std::unique_ptr<ParameterLink> link;
    juce::Image strip;
    std::shared_ptr<const Ovra::HitMask> hitArea;
    int frames = 1;
    int frameW = 0;
    int frameH = 0;
    bool stepped = false;
    bool reversed = false;
    bool dragging = false;
    float dragStartPos = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtControl)
};

//==============================================================================
/** The LCD strip at the panel's lower left: the current patch's name, arrows that step through
    the bank, the bank's patch list and the commands menu. It keeps no patch data; it polls the
    processor every 100 ms and repaints only when the program, its name or the bank changed. */
class PatchDisplay final : public juce::Component,
                           public juce::SettableTooltipClient,
                           public juce::Timer
{
public:
    explicit PatchDisplay (OvraProcessor& processor);
    ~PatchDisplay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Takes over a changed program index, name or bank name, with tooltip and repaint. */
    void timerCallback() override;

    /** Selects the program `delta` places from the current one, wrapping around the bank. */
    void stepPatch (int delta);

    /** Shows the bank's programs in columns of 32, opened at the patch name. */
    void patchMenu();

    /** The commands menu at the "Patch Commands" label: factory banks, file commands, rename
        and initialise. */
    void commandsMenu();

    /** A dialog asking for the current patch's new name, pre-filled with the shown name. */
    void renamePatch();

    /** An asynchronous warning box titled "Ovra". */
    void showError (const juce::String& message);

    /** The commands menu's items: the "Factory banks" submenu (ids 100 + bank, the current
        factory bank ticked), then the file commands 1 to 3, then rename (4) and initialise (5). */
    juce::PopupMenu buildCommandsMenu() const;

    /** What a commands-menu choice does; every result, a dismissal included, first makes sure
        the patch folder exists. */
    void commandChosen (int result);

    /** Loads a chosen patch or bank file; returns the text to show, empty when it loaded or when
        the choice was no file (a cancelled chooser, a folder). */
    juce::String loadChosenFile (const juce::File& file);

    /** Saves the current patch, or the bank, to a chosen file with the right extension (added,
        or put in place of another patch or bank extension); returns the text to show, empty when
        saved or when the chooser was cancelled. */
    juce::String savePatchTo (const juce::File& file);
    juce::String saveBankTo (const juce::File& file);

    /** The rename dialog's answer: `result` 1 renames program `programIndex` of the bank that
        was current when the dialog opened (`bankSerial`); a cancel, or a bank replaced since,
        changes nothing. */
    void renameChosen (int result, const juce::String& newName, int programIndex, std::uint32_t bankSerial);

    /** The "Ovra" folder in the user's documents, where every file chooser starts. */
    static juce::File patchFolder();

    /** What a click at a local point does; the areas are tested in this order, edges as
        juce::Rectangle counts them (right and bottom exclusive). */
    enum class Target { previous, next, commands, patchList };
    Target targetAt (juce::Point<int> point) const;

    /** The patch list's items: a header with the bank name, then one item per program (id =
        index + 1), a column break after every 32nd. */
    juce::PopupMenu buildPatchMenu();

    /** What a choice in a patch list opened on bank `bankSerial` does: nothing when dismissed or
        when the bank has been replaced since, else it selects program result − 1. */
    void patchChosen (int result, std::uint32_t bankSerial);

    const juce::Rectangle<int> commandsArea { 8, 4, 118, 17 };
    const juce::Rectangle<int> listArea { 132, 4, 122, 17 };
    const juce::Rectangle<int> prevArea { 5, 26, 17, 19 };
    const juce::Rectangle<int> nextArea { 240, 26, 17, 19 };
    const juce::Rectangle<int> nameArea { 24, 24, 214, 22 };

private:
    void showErrorIfAny (const juce::String& message)
    {
        if (message.isNotEmpty())
            showError (message);
    }

    /** Runs `save` on a save chooser's file, first asking before an existing file is replaced
        that the chooser did not ask about. */
    void saveAfterAsking (const juce::File& chosen, const juce::String& extension,
                          juce::String (PatchDisplay::*save) (const juce::File&));

    void launchChooser (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                        int chooserFlags, std::function<void (const juce::File&)> chosen);

    OvraProcessor& processor;
    juce::Image displayImage;
    juce::Image arrowLeftImage;
    juce::Image arrowRightImage;
    juce::String shownName;
    juce::String shownBank;
    int shownIndex = -1;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchDisplay)
};

//==============================================================================
/** The fixed 1000×400 art panel: background, the 92 controls in table order, the patch display,
    the polyphony read-out and the tooltip window. The editor scales it as a whole. */
class OvraPanel final : public juce::Component,
                        public juce::Timer
{
public:
    explicit OvraPanel (OvraProcessor& processor);
    ~OvraPanel() override;

    void paint (juce::Graphics&) override;

    /** Keeps the polyphony read-out current: a repaint of its area only when the rounded value
        changed. */
    void timerCallback() override;

    int getShownVoices() const noexcept { return shownVoices; }
    const juce::OwnedArray<ArtControl>& getControls() const noexcept { return controls; }
    PatchDisplay& getDisplay() noexcept { return display; }

    const juce::Rectangle<int> voicesArea { 29, 304, 25, 19 };

private:
    juce::SharedResourcePointer<Ovra::ImageShelf> images;
    juce::OwnedArray<ArtControl> controls;
    PatchDisplay display;
    OvraProcessor& processor;
    juce::Image background;
    int shownVoices = -1;
    juce::TooltipWindow tooltips { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvraPanel)
};

//==============================================================================
/** The window the plug-in wrappers show: the panel, scaled uniformly by the window's width,
    resizable from 500×200 to 2000×800 at the panel's ratio 2.5. */
class OvraEditor final : public juce::AudioProcessorEditor
{
public:
    explicit OvraEditor (OvraProcessor& processor);
    ~OvraEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    OvraPanel& getPanel() noexcept { return panel; }

private:
    OvraPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvraEditor)
};
