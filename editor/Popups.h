// Ovra — menus and dialogs over the panel: opening a menu from a component, mending what a
// closed popup leaves on the window, and where a dialog's keyboard focus goes.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Ovra
{

/** Repaints the whole window a component lies in. Called as a menu or dialog closes, before its
    own window goes: JUCE on X11 may leave the system's "exposed" notice for the uncovered area
    unread until the next event of any kind comes, and meanwhile that area keeps a piece of the
    closed window. */
void repaintWindowOf (juce::Component& component);

/** Shows a menu opened from `owner`; once it has closed, `chosen` gets the owner and the result,
    unless the owner has gone meanwhile (the editor was closed). Clicking an item focuses the
    menu's own window, and with no window manager nothing hands the focus back when that window
    goes: JUCE then counts the program as in the background and shows no tooltip until the next
    click. So the owner's window takes back the focus it had, and is repainted. */
template <typename Owner, typename Chosen>
void showMenuFrom (Owner& owner, juce::PopupMenu menu, const juce::PopupMenu::Options& options, Chosen chosen)
{
    const auto* peer = owner.getPeer();
    const bool hadFocus = peer != nullptr && peer->isFocused();
    juce::Component::SafePointer<Owner> safeOwner (&owner);

    menu.showMenuAsync (options, [safeOwner, hadFocus, chosen] (int result)
    {
        auto* survivor = safeOwner.getComponent();
        if (survivor == nullptr)
            return;

        if (auto* window = survivor->getPeer())
            if (hadFocus && ! window->isFocused())
                window->grabFocus();

        repaintWindowOf (*survivor);

        chosen (*survivor, result);
    });
}

/** Sends a dialog's keyboard focus to `target`, now and whenever its window is focused again.
    When a window gains the system's focus, JUCE gives it to the window itself if the window wants
    focus, else to the first component in focus order. So the window is made to want none and
    the target is put first: the window's own focus notice, which may come late (with no window
    manager, only with the first key), then leaves the target focused or brings focus to it. */
void keepFocusOn (juce::Component& dialog, juce::Component& target);

/** JUCE's own file chooser (where the system offers none) opens with the focus on its window.
    A save chooser's focus goes to the file name, selected so that typing replaces it, and Escape
    there cancels the chooser; an open chooser's focus goes to the file list, so that the arrow
    keys move through it. */
void setUpFileChooserKeys (juce::Component* modal);

} // namespace Ovra
