// Ovra — one parameter's image control on the panel.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ArtImages.h"
#include "ParameterLink.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
