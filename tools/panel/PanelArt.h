// Ovra — the panel art: draws the 15 images of the editor with JUCE's Graphics.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace OvraArt
{

/** The panel's palette and light: light falls from the top left, shadows go down and right. */
namespace Palette
{
    const juce::Colour panelTop { 0xff3d3532 };
    const juce::Colour panelBottom { 0xff2d2624 };
    const juce::Colour sectionFace { 0xff463d39 };
    const juce::Colour sectionEdgeLight { 0xff5c514c };
    const juce::Colour sectionEdgeDark { 0xff1d1917 };
    const juce::Colour legend { 0xffece4d6 };     // control labels
    const juce::Colour legendDim { 0xffb5aa9c };  // item labels and scale marks
    const juce::Colour accent { 0xfff0a04b };     // section titles
    const juce::Colour slot { 0xff0d0b0a };
    const juce::Colour pointer { 0xfff6f1e7 };
    const juce::Colour lcdLight { 0xffc3d08a };
    const juce::Colour lcdDark { 0xff9fb062 };
    const juce::Colour lcdInk { 0xff1c2604 };
}

/** One image resource: its file name in assets/ and its pixels (ARGB, written as 8-bit RGBA). */
struct Resource
{
    juce::String fileName;
    juce::Image image;
};

// Control strips, drawn frame by frame; frame 0 shows the low end of the control's travel.
juce::Image drawKnobStrip (int frameSize);
juce::Image drawSliderImage();
juce::Image drawToggleStrip();
juce::Image drawSwitch3Strip();
juce::Image drawRotaryStrip (int frames);
juce::Image drawLetterStrip (const juce::String& first, const juce::String& second);
juce::Image drawDisplayPanel();
juce::Image drawArrow (bool pointsLeft);

/** Angle of a rotary control's pointer for a frame, in radians clockwise from 12 o'clock. */
float knobAngle (int frame, int frames);
float rotaryAngle (int frame, int frames);

/** Where the medium knob's centre sits in its 64×64 frame; the small knob is centred in 32×32. */
constexpr float knobCentreY = 27.0f;
constexpr float knobRadius = 17.0f;
constexpr float smallKnobRadius = 11.0f;

/** The rotary selectors' knob centre in their 64×64 frames and the radius of their legends. */
constexpr float rotaryCentreX = 28.0f;
constexpr float rotaryCentreY = 36.0f;
constexpr float rotaryLegendRadius = 22.0f;

/** The slider's thumb: columns and rows of the image; the editor draws rows 81..95. */
const juce::Rectangle<int> sliderThumb { 6, 81, 12, 15 };

/** Labels, tracks, scales and sections of the background, laid out from the control table. */
struct Legend
{
    juce::String text;
    juce::Rectangle<float> box;
    bool isItem = false;   // item names are drawn smaller and dimmer than control names
    bool isIcon = false;   // text names a wave shape drawn as a small picture
};

enum class TitlePlace
{
    top,     // a band at the top of its frame
    bottom,  // a band at the bottom of its frame
    tab,     // written upwards at the left edge, without a frame of its own
    none     // a frame without a title
};

struct Section
{
    juce::String title;
    juce::Rectangle<float> box;
    TitlePlace place;
};

struct PanelLayout
{
    std::vector<Section> sections;
    std::vector<Legend> legends;
    std::vector<juce::Rectangle<int>> controlArt;   // opaque bounds of each control, table order
    juce::StringArray problems;                      // labels that found no free place
};

/** Opaque bounds of a control's art over all its frames, on the panel. */
std::vector<juce::Rectangle<int>> controlArtBounds (const std::vector<Resource>& images);

PanelLayout layoutPanel (const std::vector<Resource>& images);
juce::Image drawBackground (const PanelLayout& layout);

/** All 15 images in the order of the resource table; the background last-but-not-least placed. */
std::vector<Resource> drawAllImages (PanelLayout* layoutOut = nullptr);

const juce::Image* findImage (const std::vector<Resource>& images, const juce::String& fileName);

juce::Font legendFont (float height, bool narrow = true);

} // namespace OvraArt
