// Ovra — the patch display: the shown patch, its poll, clicks and the arrows.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchDisplay.h"

#include "ArtImages.h"
#include "PanelFont.h"

namespace
{
const juce::Colour lcdText { 0xff1c2604 };
const juce::Colour lcdDim { 0xff3d4f0c };

/** An arrow image drawn at 13×15 in the middle of its hit area. */
void drawArrow (juce::Graphics& g, const juce::Image& arrow, juce::Rectangle<int> area)
{
    // An image that failed to load is not valid, so that arrow is simply left out.
    if (! arrow.isValid())
        return;

    // Centres the 13×15 arrow in its area: for prevArea (5, 26, 17×19) it lands at x = 5 + (17 −
    // 13) / 2 = 7 and y = 26 + (19 − 15) / 2 = 28.
    const juce::Rectangle<int> place (area.getX() + (area.getWidth() - 13) / 2, area.getY() + (area.getHeight() - 15) / 2, 13, 15);
    g.drawImage (arrow, place.toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace

PatchDisplay::PatchDisplay (OvraProcessor& owner)
    : processor (owner)
{
    displayImage = Ovra::loadImage ("Displaypanel_png");
    arrowLeftImage = Ovra::loadImage ("arrow_left_png");
    arrowRightImage = Ovra::loadImage ("arrow_right_png");

    // Runs once before the first tick, so the name and tooltip are in place for the first paint.
    // shownIndex starts at −1, so this call takes over the processor's state unless it reports −1.
    timerCallback();
    startTimer (100);
}

PatchDisplay::~PatchDisplay()
{
    stopTimer();
}

void PatchDisplay::paint (juce::Graphics& g)
{
    const int width = getWidth();

    if (displayImage.isValid())
        g.drawImage (displayImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (lcdDim);
    // The separator runs from x 6 to width − 6 at y 22, just below the labels, and is drawn only
    // when the component is wider than 12.
    if (width - 6 > 6)
        g.drawHorizontalLine (22, 6.0f, (float) (width - 6));

    g.setColour (lcdText);
    g.setFont (Ovra::boldPanelFont (11.0f));
    g.drawText ("Patch Commands", commandsArea.toFloat(), juce::Justification::centredLeft, true);
    g.drawText ("Patch List", listArea.toFloat(), juce::Justification::centredRight, true);

    drawArrow (g, arrowLeftImage, prevArea);
    drawArrow (g, arrowRightImage, nextArea);

    g.setFont (Ovra::boldPanelFont (14.0f));
    g.drawFittedText (shownName, nameArea, juce::Justification::centred, 1, 0.7f);
}

void PatchDisplay::timerCallback()
{
    const int index = processor.currentPatch();
    const auto name = processor.getProgramName (index);
    const auto bank = processor.bankName;

    if (index == shownIndex && name == shownName && bank == shownBank)
        return;

    shownIndex = index;
    shownName = name;
    shownBank = bank;

    // The shown number is 1-based: index 4 in a bank of 128 reads "patch 5 of 128".
    setTooltip (bank + ", patch " + juce::String (index + 1) + " of " + juce::String (processor.bankSize())
                + ". Patch Commands: banks and files. Patch List or the name: this bank's patches.");
    repaint();
}

PatchDisplay::Target PatchDisplay::targetAt (juce::Point<int> point) const
{
    if (prevArea.contains (point))
        return Target::previous;

    if (nextArea.contains (point))
        return Target::next;

    if (commandsArea.contains (point))
        return Target::commands;

    // Anything else, the name, the Patch List label or empty space included, opens the patch list.
    return Target::patchList;
}

void PatchDisplay::mouseDown (const juce::MouseEvent& event)
{
    switch (targetAt (event.getPosition()))
    {
        case Target::previous:  stepPatch (-1); break;
        case Target::next:      stepPatch (1); break;
        case Target::commands:  commandsMenu(); break;
        case Target::patchList: patchMenu(); break;
    }
}

void PatchDisplay::stepPatch (int delta)
{
    const int count = processor.bankSize();
    if (count <= 0)
        return;

    // Adding count keeps the dividend non-negative for any delta down to −count. For example, with
    // current 0, delta −1 and count 128, this gives 127.
    processor.setCurrentProgram ((processor.currentPatch() + delta + count) % count);
    // Takes the new patch over at once instead of up to 100 ms later.
    timerCallback();
}
