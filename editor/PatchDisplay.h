// Ovra — the patch display: the current patch, the arrows, the patch list and the patch commands.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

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

    /** Shows the patch list (see buildPatchMenu), opened at the patch name. */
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

    /** The patch list: a header with the bank name, then one item per patch of the bank (id =
        index + 1, the current one ticked), a column break after every 32nd. A bank of more than
        128 patches lists them in groups of 64, each a submenu laid out the same way but without
        a header, labelled with its first and last number (the current patch's group ticked); the
        groups stand in columns of 32 below the header. */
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
    /** Items for patches `first` to `end` − 1 in columns of 32; `headed` when the menu opened
        with a header row. */
    void addPatchItems (juce::PopupMenu& menu, int first, int end, bool headed);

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
