// Ovra — the patch list: the bank's patches in a menu opened at the patch name.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchDisplay.h"

#include "Popups.h"

juce::PopupMenu PatchDisplay::buildPatchMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (processor.bankName);

    for (int i = 0; i < processor.bankSize(); ++i)
    {
        // Every column starts with a header row, blank after the first, so that all columns'
        // rows stand level.
        if (i > 0 && i % 32 == 0)
        {
            menu.addColumnBreak();
            menu.addSectionHeader ({});
        }

        const auto text = juce::String (i + 1).paddedLeft ('0', 3) + "  " + processor.getProgramName (i);
        menu.addItem (i + 1, text, true, i == processor.currentPatch());
    }

    return menu;
}

void PatchDisplay::patchMenu()
{
    const std::uint32_t serial = processor.bankSerial.load();

    Ovra::showMenuFrom (*this, buildPatchMenu(), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (nameArea)),
                  [serial] (PatchDisplay& display, int result) { display.patchChosen (result, serial); });
}

void PatchDisplay::patchChosen (int result, std::uint32_t bankSerial)
{
    // Dismissed, or the list showed a bank that has been replaced while it was open.
    if (result <= 0 || bankSerial != processor.bankSerial.load())
        return;

    stepPatch ((result - 1) - processor.currentPatch());
}
