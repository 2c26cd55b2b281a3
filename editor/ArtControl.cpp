// Ovra — one parameter's image control: its state, its art and its gestures.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArtControl.h"

#include "ControlTable.h"
#include "Params.h"
#include "Popups.h"

#include <cmath>

namespace
{
/** Below 0 gives 0, above 1 gives 1; a NaN gives 0 rather than reaching a parameter. */
float clampUnit (float x) noexcept
{
    return x > 0.0f ? juce::jmin (x, 1.0f) : 0.0f;
}
} // namespace

ArtControl::ArtControl (OvraProcessor& owner, const juce::String& kindText, int index, juce::Point<int> topLeft)
    : kind (kindText), paramIndex (index), processor (owner)
{
    jassert (juce::isPositiveAndBelow (paramIndex, Ovra::numParams));

    const auto art = Ovra::artSpecFor (kind);
    strip = Ovra::loadImage (art.image);
    frames = art.frames;
    hitArea = Ovra::hitMaskFor (kind, strip, frames);
    stepped = art.stepped;

    // A slider keeps its size without its image, so it still takes the mouse over its track.
    if (kind == "slider")
    {
        frameW = 24;
        frameH = 80;
    }
    else if (strip.isValid())
    {
        frameW = strip.getWidth();
        frameH = strip.getHeight() / frames;
    }

    setBounds (topLeft.x, topLeft.y, frameW, frameH);

    const auto& def = Ovra::paramDefs[paramIndex];
    reversed = def.from > def.to;
    param = processor.apvts.getParameter (def.id);
    link = std::make_unique<ParameterLink> (*param, [this] { parameterChanged(); });
    link->sendUpdate();
}

ArtControl::~ArtControl() = default;

//==============================================================================
// Gestures. A press that is not a popup-menu click begins a host gesture and its release ends
// it; the value menu, the wheel and the double-click reset are complete gestures of their own.
namespace
{
constexpr float dragTravel = 150.0f;     // pixels over the whole range, all continuous kinds but sliders
constexpr float sliderTravel = 58.0f;    // the thumb's own travel, so it follows the pointer
constexpr float fineDragSpeed = 0.2f;    // with Shift held
constexpr int pixelsPerState = 16;
constexpr int stateDeadZone = 4;
constexpr int fewestDraggedStates = 3;
constexpr int clickDistance = 4;
constexpr float wheelStep = 1.0f / 60.0f;

/** Vertical distance from the press, negative when the pointer has moved up. */
int dragDistance (const juce::MouseEvent& e)
{
    return juce::roundToInt (e.position.y - e.mouseDownPosition.y);
}
} // namespace

void ArtControl::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showValueMenu();
        return;
    }

    link->beginGesture();
    dragging = true;
    dragStartPos = position();
}

void ArtControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const int dy = dragDistance (e);

    if (stepped)
    {
        if (frames < fewestDraggedStates || std::abs (dy) < stateDeadZone)
            return;

        const int state = juce::roundToInt (dragStartPos * (float) (frames - 1))
                        + juce::roundToInt ((float) -dy / (float) pixelsPerState);
        setPosition ((float) juce::jlimit (0, frames - 1, state) / (float) (frames - 1), true);
        return;
    }

    const float travel = kind == "slider" ? sliderTravel : dragTravel;
    const float speed = e.mods.isShiftDown() ? fineDragSpeed : 1.0f;
    setPosition (dragStartPos - (float) dy / travel * speed, true);
}

void ArtControl::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    dragging = false;

    // A click on a stepped control moves it on to its next state, from the last back to the first.
    if (stepped && frames > 1 && juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) < clickDistance)
        setPosition ((float) ((frameIndex() + 1) % frames) / (float) (frames - 1), true);

    link->endGesture();
}

void ArtControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! stepped)
        resetToDefault();
}

void ArtControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (stepped)
        return;

    setPosition (position() + (wheel.deltaY > 0.0f ? wheelStep : -wheelStep), false);
}

juce::PopupMenu ArtControl::buildValueMenu (int& count) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (param->getName (64));
    count = stepped ? frames : Ovra::itemCount (paramIndex);

    if (! stepped && count <= 1)
    {
        menu.addItem (1, "Default value", true, false);
        return menu;
    }

    const int current = frameIndex();
    for (int i = 0; i < count; ++i)
    {
        const float t = count > 1 ? (float) i / (float) (count - 1) : 0.0f;
        menu.addItem (i + 1, param->getText (reversed ? 1.0f - t : t, 64), true, i == current);
    }

    return menu;
}

void ArtControl::valueChosen (int result, int count)
{
    if (result <= 0)
        return;

    setPosition (count < 2 ? 0.0f : (float) (result - 1) / (float) (count - 1), false);
}

void ArtControl::defaultChosen (int result)
{
    if (result == 1)
        resetToDefault();
}

void ArtControl::showValueMenu()
{
    int count = 0;
    auto menu = buildValueMenu (count);
    const bool defaultOnly = ! stepped && count <= 1;

    Ovra::showMenuFrom (*this, menu, juce::PopupMenu::Options().withTargetComponent (this),
                        [count, defaultOnly] (ArtControl& control, int result)
                        {
                            if (defaultOnly)
                                control.defaultChosen (result);
                            else
                                control.valueChosen (result, count);
                        });
}

// Controls may overlap where their art does not: a knob's square corners lie over the switch
// beside it. Without its image a slider still takes its whole box, so it can be worked.
bool ArtControl::hitTest (int x, int y)
{
    return hitArea == nullptr || hitArea->contains (x, y);
}

void ArtControl::followParameter()
{
    link->follow();
}

void ArtControl::parameterChanged()
{
    setTooltip (param->getName (64) + ": " + param->getCurrentValueAsText());
    repaint();
}

float ArtControl::position() const
{
    const float v = param->getValue();
    const float real = param->convertFrom0to1 (v);

    switch (Ovra::paramDefs[paramIndex].kind)
    {
        case Ovra::Semitones: return real / 12.0f;
        case Ovra::Voices:    return clampUnit (real * 0.1f - 0.2f);
        case Ovra::PolyMono:  return real;
        case Ovra::Continuous:
        case Ovra::List:      break;
    }

    return reversed ? 1.0f - v : v;
}

void ArtControl::setPosition (float newPosition, bool partOfGesture)
{
    const float p = clampUnit (newPosition);
    float value = 0.0f;

    switch (Ovra::paramDefs[paramIndex].kind)
    {
        case Ovra::Semitones: value = std::round (p * 12.0f); break;
        case Ovra::Voices:    value = (float) juce::jlimit (1, 12, juce::roundToInt ((p + 0.2f) * 10.0f)); break;
        case Ovra::PolyMono:  value = std::round (p); break;
        case Ovra::Continuous:
        case Ovra::List:      value = param->convertFrom0to1 (reversed ? 1.0f - p : p); break;
    }

    if (partOfGesture)
        link->setValueAsPartOfGesture (value);
    else
        link->setValueAsCompleteGesture (value);
}

int ArtControl::frameIndex() const
{
    return juce::jlimit (0, frames - 1, juce::roundToInt (position() * (float) (frames - 1)));
}

int ArtControl::thumbTop() const
{
    return juce::roundToInt ((float) Ovra::thumbLowest - (float) (Ovra::thumbLowest - Ovra::thumbHighest) * position());
}

void ArtControl::resetToDefault()
{
    link->setValueAsCompleteGesture (param->convertFrom0to1 (param->getDefaultValue()));
}

void ArtControl::paint (juce::Graphics& g)
{
    if (! strip.isValid())
        return;

    // The slider's thumb is the strip's rows 81 to 95; it travels 58 pixels inside the control.
    if (kind == "slider")
    {
        g.drawImage (strip, 0, thumbTop(), 24, Ovra::thumbHeight, 0, Ovra::thumbRow, 24, Ovra::thumbHeight);
        return;
    }

    g.drawImage (strip, 0, 0, frameW, frameH, 0, frameIndex() * frameH, frameW, frameH);
}
