// Ovra — the editor: the art panel with its controls, patch display and read-out, and the
// resizable window around it.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginEditor.h"

#include "ArtImages.h"
#include "ControlTable.h"
#include "PanelFont.h"
#include "Params.h"

OvraPanel::OvraPanel (OvraProcessor& owner)
    : display (owner), processor (owner)
{
    setSize (1000, 400);
    background = Ovra::loadImage ("background_png");

    for (const auto& def : Ovra::controlDefs)
        addAndMakeVisible (controls.add (new ArtControl (processor, def.kind, def.paramIndex, { def.x, def.y })));

    addAndMakeVisible (display);
    display.setBounds (13, 340, 262, 50);

    timerCallback();
    startTimer (100);
}

OvraPanel::~OvraPanel()
{
    stopTimer();
}

void OvraPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2b2523));

    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    g.setColour (juce::Colour (0xfff0f0f0));
    g.setFont (Ovra::boldPanelFont (12.0f));
    g.drawText (juce::String (shownVoices), voicesArea.toFloat(), juce::Justification::centred, true);
}

void OvraPanel::timerCallback()
{
    for (auto* control : controls)
        control->followParameter();

    const int voices = juce::roundToInt (processor.rawValue (Ovra::ids()[Ovra::polyphony]));
    if (voices == shownVoices)
        return;

    shownVoices = voices;
    repaint (voicesArea);
}

//==============================================================================
OvraEditor::OvraEditor (OvraProcessor& owner)
    : juce::AudioProcessorEditor (owner), panel (owner)
{
    addAndMakeVisible (panel);
    setResizable (true, true);
    setResizeLimits (500, 200, 2000, 800);
    getConstrainer()->setFixedAspectRatio (2.5);
    setSize (1000, 400);
}

OvraEditor::~OvraEditor() = default;

void OvraEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void OvraEditor::resized()
{
    // The panel stays 1000×400 in its own pixels; only its transform follows the window's width.
    panel.setBounds (0, 0, 1000, 400);
    panel.setTransform (juce::AffineTransform::scale ((float) getWidth() / 1000.0f));
}

// The processor's member, defined here so that plugin/ never includes the editor: the processor
// knows only juce::AudioProcessorEditor.
juce::AudioProcessorEditor* OvraProcessor::createEditor()
{
    return new OvraEditor (*this);
}
