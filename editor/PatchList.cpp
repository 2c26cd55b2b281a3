// Ovra — the patch list: the bank's patches in a menu opened at the patch name.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchDisplay.h"

#include "Popups.h"

namespace
{
// A column holds 32 rows. A bank of up to 128 patches is one list; a larger one is offered in
// groups of 64, each a submenu of two such columns: two columns of names as long as a patch keeps
// fit a screen 1280 pixels wide where four would not, and the groups of the largest bank stand in
// five columns of labels. So every name is shown whole on such a screen, whatever the bank's size.
constexpr int rowsPerColumn = 32;
constexpr int largestSingleList = 128;
constexpr int patchesPerGroup = 64;

/** A patch's number as the list shows it: 001 to 999, then 1000 on. */
juce::String patchNumber (int index)
{
    return juce::String (index + 1).paddedLeft ('0', 3);
}

/** Adds `count` entries in columns of `rowsPerColumn`. When the menu opens with a header row,
    every later column opens with a blank one, so that all columns' rows stand level. */
template <typename AddEntry>
void addInColumns (juce::PopupMenu& menu, int count, bool headed, AddEntry addEntry)
{
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && i % rowsPerColumn == 0)
        {
            menu.addColumnBreak();
            if (headed)
                menu.addSectionHeader ({});
        }

        addEntry (i);
    }
}
} // namespace

void PatchDisplay::addPatchItems (juce::PopupMenu& menu, int first, int end, bool headed)
{
    const int current = processor.currentPatch();

    addInColumns (menu, end - first, headed, [&] (int row)
    {
        const int index = first + row;
        menu.addItem (index + 1, patchNumber (index) + "  " + processor.getProgramName (index), true, index == current);
    });
}

juce::PopupMenu PatchDisplay::buildPatchMenu()
{
    const int count = processor.bankSize();
    juce::PopupMenu menu;
    menu.addSectionHeader (processor.bankName);

    if (count <= largestSingleList)
    {
        addPatchItems (menu, 0, count, true);
        return menu;
    }

    const int current = processor.currentPatch();
    const int groups = (count + patchesPerGroup - 1) / patchesPerGroup;

    addInColumns (menu, groups, true, [&] (int group)
    {
        const int first = group * patchesPerGroup;
        const int end = juce::jmin (count, first + patchesPerGroup);

        juce::PopupMenu patches;
        addPatchItems (patches, first, end, false);
        const auto enDash = juce::String::charToString (0x2013);
        menu.addSubMenu (patchNumber (first) + enDash + patchNumber (end - 1),
                         std::move (patches), true, nullptr, current >= first && current < end);
    });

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
