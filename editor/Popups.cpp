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
template <typename ComponentType>
ComponentType* findInside (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;

        if (auto* found = findInside<ComponentType> (*child))
            return found;
    }

    return nullptr;
}
} // namespace

void focusFileChooser (juce::Component* modal)
{
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (modal);
    auto* browser = dialog != nullptr ? findInside<juce::FileBrowserComponent> (*dialog) : nullptr;
    if (browser == nullptr)
        return;

    auto* target = browser->isSaveMode() ? static_cast<juce::Component*> (findInside<juce::TextEditor> (*browser))
                                         : dynamic_cast<juce::Component*> (browser->getDisplayComponent());
    if (target != nullptr)
        keepFocusOn (*dialog, *target);
}

} // namespace Ovra
