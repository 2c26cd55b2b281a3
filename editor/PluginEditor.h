// Ovra — the editor: the art panel with its controls, patch display and read-out, and the
// resizable window around it.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ArtControl.h"
#include "ArtImages.h"
#include "PatchDisplay.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
