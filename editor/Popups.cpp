// Ovra — menus and dialogs over the panel.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Popups.h"

namespace Ovra
{

void repaintWindowOf (juce::Component& component)
{
    if (auto* peer = component.getPeer())
        peer->getComponent().repaint();
}

void keepFocusOn (juce::Component& dialog, juce::Component& target)
{
    dialog.setWantsKeyboardFocus (false);

    for (auto* c = &target; c != nullptr && c != &dialog; c = c->getParentComponent())
        c->setExplicitFocusOrder (1);

    if (target.isShowing())
        target.grabKeyboardFocus();
}

namespace
{
/** The first component of the type inside `parent`, depth first, that `wanted` accepts. */
template <typename ComponentType, typename Wanted>
ComponentType* findInside (juce::Component& parent, Wanted wanted)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child); found != nullptr && wanted (*found))
            return found;

        if (auto* found = findInside<ComponentType> (*child, wanted))
            return found;
    }

    return nullptr;
}

template <typename ComponentType>
ComponentType* findInside (juce::Component& parent)
{
    return findInside<ComponentType> (parent, [] (ComponentType&) { return true; });
}

/** The file name's editor keeps Escape to itself (it only drops the selection), so the chooser's
    Cancel button, which Escape works everywhere else in the chooser, never hears it there. */
void cancelOnEscape (juce::TextEditor& fileName, juce::Component& dialog)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    juce::Component::SafePointer<juce::Button> cancel (
        findInside<juce::Button> (dialog, [&] (juce::Button& b) { return b.isRegisteredForShortcut (escape); }));

    fileName.onEscapeKey = [cancel]
    {
        if (cancel != nullptr)
            cancel->triggerClick();
    };
}
} // namespace

void setUpFileChooserKeys (juce::Component* modal)
{
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (modal);
    auto* browser = dialog != nullptr ? findInside<juce::FileBrowserComponent> (*dialog) : nullptr;
    if (browser == nullptr)
        return;

    if (! browser->isSaveMode())
    {
        if (auto* list = dynamic_cast<juce::Component*> (browser->getDisplayComponent()))
            keepFocusOn (*dialog, *list);
        return;
    }

    if (auto* fileName = findInside<juce::TextEditor> (*browser))
    {
        cancelOnEscape (*fileName, *dialog);
        keepFocusOn (*dialog, *fileName);
    }
}

} // namespace Ovra
