// Ovra — the editor: the art panel, its controls placed from one table, the patch display and the
// resizable window around them.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginEditor.h"

#include "Banks.h"
#include "FileAccess.h"
#include "OvraAssets.h"
#include "Params.h"

#include <cmath>
#include <limits>

namespace Ovra
{

// Rows are in creation order; the comment names the parameter each drives.
const ControlDef controlDefs[numControls] = {
    { "knob", 0, 8, 13 },         // Portamento Time
    { "toggle", 5, 100, 27 },     // LFO1 Key Sync
    { "toggle", 12, 166, 26 },    // LFO2 Sync to LFO1
    { "toggle", 20, 224, 28 },    // Autobend Direction
    { "knob", 19, 232, 12 },      // Autobend Time
    { "knob", 21, 295, 13 },      // Osc2 Detune
    { "slider", 24, 371, 13 },    // Osc1A 32'
    { "slider", 25, 388, 13 },    // Osc1A 16'
    { "slider", 26, 406, 13 },    // Osc1A 8'
    { "slider", 27, 423, 13 },    // Osc1A 4'
    { "slider", 28, 442, 13 },    // Osc1A 2'
    { "toggle", 29, 469, 15 },    // Osc1A Wave
    { "knob", 53, 504, 42 },      // Ring Mod Pitch
    { "switch3", 54, 560, 54 },   // Ring Mod Source
    { "toggle", 55, 600, 58 },    // Noise Type
    { "slider", 61, 674, 34 },    // High Pass
    { "switch3", 62, 721, 54 },   // Env1 Trigger
    { "slider", 63, 755, 33 },    // Env1 Attack
    { "slider", 64, 775, 33 },    // Env1 Decay
    { "slider", 65, 795, 33 },    // Env1 Sustain
    { "slider", 66, 814, 33 },    // Env1 Release
    { "slider", 67, 885, 33 },    // Env2 Attack
    { "slider", 68, 905, 33 },    // Env2 Decay
    { "slider", 69, 925, 33 },    // Env2 Sustain
    { "slider", 70, 944, 33 },    // Env2 Release
    { "toggle", 1, 43, 73 },      // Glide/Gliss
    { "wave", 6, 75, 67 },        // LFO1 Wave
    { "wave", 13, 144, 69 },      // LFO2 Wave
    { "slider", 30, 230, 102 },   // Osc1B LFO1 Mod
    { "slider", 32, 250, 103 },   // Osc1B Autobend
    { "slider", 33, 271, 102 },   // Osc1B LFO2 Mod
    { "octave", 35, 291, 115 },   // Osc1B Octave
    { "fn", 22, 303, 69 },        // Osc2 Detune Free/Note
    { "hl", 23, 340, 69 },        // Osc2 Detune Range
    { "wave", 36, 347, 116 },     // Osc1B Wave
    { "slider", 37, 408, 104 },   // Osc1B Pulse Width
    { "toggle", 2, 40, 126 },     // Mono
    { "slider", 7, 85, 161 },     // LFO1 Rate
    { "slider", 8, 105, 162 },    // LFO1 Env Amount
    { "io", 9, 110, 152 },        // LFO1 Env On
    { "slider", 14, 152, 160 },   // LFO2 Rate
    { "slider", 15, 172, 159 },   // LFO2 Env Amount
    { "io", 16, 177, 153 },       // LFO2 Env On
    { "switch3", 38, 437, 126 },  // Osc1B PWM Source
    { "slider", 56, 522, 160 },   // Mixer Osc1A
    { "slider", 57, 542, 160 },   // Mixer Osc1B
    { "slider", 58, 563, 160 },   // Mixer Osc2
    { "slider", 59, 583, 160 },   // Mixer Ring Mod
    { "slider", 60, 604, 160 },   // Mixer Noise
    { "slider", 71, 678, 161 },   // Filter Freq
    { "slider", 72, 700, 161 },   // Filter Res
    { "slider", 73, 752, 161 },   // Filter Env1 Mod
    { "slider", 75, 771, 161 },   // Filter Env2 Mod
    { "slider", 77, 791, 161 },   // Filter LFO1 Mod
    { "slider", 78, 812, 161 },   // Filter LFO2 Mod
    { "slider", 79, 832, 161 },   // Filter Osc Mod
    { "slider", 83, 907, 161 },   // Drive
    { "slider", 84, 945, 161 },   // Volume
    { "knob", 3, 9, 184 },        // Bend Range
    { "slider", 40, 229, 217 },   // Osc2 LFO1 Mod
    { "hl", 31, 236, 186 },       // Osc1B LFO1 Range
    { "slider", 42, 249, 218 },   // Osc2 Autobend
    { "slider", 43, 270, 218 },   // Osc2 LFO2 Mod
    { "hl", 34, 277, 186 },       // Osc1B LFO2 Range
    { "octave", 45, 291, 231 },   // Osc2 Octave
    { "toggle", 50, 326, 186 },   // Osc2 Sync
    { "toggle", 51, 345, 186 },   // Osc2 FM Source
    { "wave", 46, 347, 232 },     // Osc2 Wave
    { "knobSmall", 52, 360, 186 }, // Osc2 FM Amount
    { "slider", 47, 407, 220 },   // Osc2 Pulse Width
    { "onetwo", 39, 445, 182 },   // Osc1B PWM LFO
    { "knob", 4, 10, 252 },       // Polyphony
    { "toggle", 10, 90, 267 },    // LFO1 Invert
    { "toggle", 11, 112, 267 },   // LFO1 Env Select
    { "toggle", 17, 158, 266 },   // LFO2 Invert (S/H Source)
    { "toggle", 18, 179, 266 },   // LFO2 Env Select
    { "switch3", 48, 436, 240 },  // Osc2 PWM Source
    { "onetwo", 49, 448, 299 },   // Osc2 PWM LFO
    { "switch3", 81, 686, 262 },  // Filter Type
    { "io", 82, 707, 296 },       // Filter Option
    { "toggle", 74, 757, 266 },   // Filter Env1 Polarity
    { "toggle", 76, 776, 266 },   // Filter Env2 Polarity
    { "switch3", 80, 836, 260 },  // Filter Osc Mod Source
    { "hl", 41, 235, 301 },       // Osc2 LFO1 Range
    { "hl", 44, 276, 302 },       // Osc2 LFO2 Range
    { "knobSmall", 85, 718, 340 }, // Fazer Rate
    { "knobSmall", 86, 750, 340 }, // Fazer Tone
    { "knobSmall", 87, 782, 340 }, // Fazer Mix
    { "knobSmall", 88, 846, 340 }, // Reverb Size
    { "knobSmall", 89, 878, 340 }, // Reverb Width
    { "knobSmall", 90, 910, 340 }, // Reverb Damp
    { "knobSmall", 91, 942, 340 }, // Reverb Mix
};

ArtSpec artSpecFor (const juce::String& kind)
{
    struct Row
    {
        const char* kind;
        ArtSpec art;
    };

    static const Row rows[] = {
        { "slider", { "vslider_med_png", 1, false } },
        { "knob", { "knob_med_png", 61, false } },
        { "knobSmall", { "knob_sm_png", 61, false } },
        { "toggle", { "button_sm_Toggle_png", 2, true } },
        { "switch3", { "button_png", 3, true } },
        { "wave", { "WaveSelector_png", 4, true } },
        { "octave", { "OctaveSelector_png", 5, true } },
        { "io", { "I_O_png", 2, true } },
        { "hl", { "H_L_png", 2, true } },
        { "fn", { "F_N_png", 2, true } },
        { "onetwo", { "one_two_png", 2, true } },
    };

    for (const auto& row : rows)
        if (kind == row.kind)
            return row.art;

    return { nullptr, 1, false };
}

// JUCE's ImageCache is not used: its expiry timer runs on for seconds after the editor has gone,
// and a plug-in unloaded in that time destroys the running timer off the message thread. The
// shelf's pixels go with the last editor instead.
juce::Image loadImage (const char* resourceName)
{
    if (resourceName == nullptr)
        return {};

    juce::SharedResourcePointer<ImageShelf> shelf;
    auto& image = shelf->images[resourceName];

    if (! image.isValid())
    {
        int size = 0;
        if (const auto* data = OvraAssets::getNamedResource (resourceName, size))
            image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    return image;
}

namespace
{
// A pixel counts as drawn above this alpha; fainter ones are the art's anti-aliased fringe.
constexpr int drawnAlpha = 8;

// The slider's thumb: rows 81 to 95 of its image, drawn with its top from row 6 to row 64.
constexpr int thumbRow = 81;
constexpr int thumbHeight = 15;
constexpr int thumbHighest = 6;
constexpr int thumbLowest = 64;

HitMask makeHitMask (const juce::String& kind, const juce::Image& strip, int frames)
{
    const bool slider = kind == "slider";
    HitMask mask;
    mask.width = strip.getWidth();
    mask.height = slider ? 80 : strip.getHeight() / frames;
    mask.drawn.assign ((size_t) (mask.width * mask.height), false);

    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);
    const int sourceRows = slider ? thumbHeight : mask.height;
    const int firstRow = slider ? thumbRow : 0;

    for (int copy = 0; copy < (slider ? 1 : frames); ++copy)
        for (int y = 0; y < sourceRows; ++y)
            for (int x = 0; x < mask.width; ++x)
            {
                if (pixels.getPixelColour (x, firstRow + copy * mask.height + y).getAlpha() <= drawnAlpha)
                    continue;

                // A frame's pixel stays where it is; a thumb pixel sweeps the thumb's travel.
                for (int top = slider ? thumbHighest : 0; top <= (slider ? thumbLowest : 0); ++top)
                    mask.drawn[(size_t) ((top + y) * mask.width + x)] = true;
            }

    return mask;
}
} // namespace

std::shared_ptr<const HitMask> hitMaskFor (const juce::String& kind, const juce::Image& strip, int frames)
{
    if (! strip.isValid())
        return {};

    juce::SharedResourcePointer<ImageShelf> shelf;
    auto& mask = shelf->hitMasks[kind];

    if (mask == nullptr)
        mask = std::make_shared<const HitMask> (makeHitMask (kind, strip, frames));

    return mask;
}

} // namespace Ovra

//==============================================================================
namespace
{
const juce::Colour lcdText { 0xff1c2604 };
const juce::Colour lcdDim { 0xff3d4f0c };

/** The panel's texts are set in Arial. JUCE finds a face by its family name alone, not through
    fontconfig's substitutes, so where Arial is missing the metric-compatible Liberation Sans
    stands in, and failing that the default sans-serif face: a label never vanishes. */
const juce::String& panelTypeface()
{
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        for (const char* candidate : { "Arial", "Liberation Sans" })
            if (installed.contains (candidate))
                return juce::String (candidate);

        return juce::Font::getDefaultSansSerifFontName();
    }();

    return name;
}

juce::Font boldPanelFont (float height)
{
    return juce::Font (panelTypeface(), height, juce::Font::bold);
}

/** Repaints the whole window a component lies in. Called as a menu or dialog closes, before its
    own window goes: JUCE on X11 may leave the system's "exposed" notice for the uncovered area
    unread until the next event of any kind comes, and meanwhile that area keeps a piece of the
    closed window. */
void repaintWindowOf (juce::Component& component)
{
    if (auto* peer = component.getPeer())
        peer->getComponent().repaint();
}

/** Shows a menu opened from `owner`; once it has closed, `chosen` gets the owner and the result,
    unless the owner has gone meanwhile (the editor was closed). Clicking an item focuses the
    menu's own window, and with no window manager nothing hands the focus back when that window
    goes: JUCE then counts the program as in the background and shows no tooltip until the next
    click. So the owner's window takes back the focus it had, and is repainted. */
template <typename Owner, typename Chosen>
void showMenuFrom (Owner& owner, juce::PopupMenu menu, const juce::PopupMenu::Options& options, Chosen chosen)
{
    const auto* peer = owner.getPeer();
    const bool hadFocus = peer != nullptr && peer->isFocused();
    juce::Component::SafePointer<Owner> safeOwner (&owner);

    menu.showMenuAsync (options, [safeOwner, hadFocus, chosen] (int result)
    {
        auto* survivor = safeOwner.getComponent();
        if (survivor == nullptr)
            return;

        if (auto* window = survivor->getPeer())
            if (hadFocus && ! window->isFocused())
                window->grabFocus();

        repaintWindowOf (*survivor);

        chosen (*survivor, result);
    });
}

/** Below 0 gives 0, above 1 gives 1; a NaN gives 0 rather than reaching a parameter. */
float clampUnit (float x) noexcept
{
    return x > 0.0f ? juce::jmin (x, 1.0f) : 0.0f;
}
} // namespace

//==============================================================================
// The link is made on the message thread; that is the thread whose changes it reports at once.
ParameterLink::ParameterLink (juce::RangedAudioParameter& p, std::function<void()> changed)
    : parameter (p),
      onChange (std::move (changed)),
      messageThread (juce::Thread::getCurrentThreadId()),
      reportedValue (std::numeric_limits<float>::quiet_NaN())
{
    parameter.addListener (this);
}

ParameterLink::~ParameterLink()
{
    parameter.removeListener (this);
}

void ParameterLink::beginGesture()
{
    parameter.beginChangeGesture();
}

void ParameterLink::endGesture()
{
    parameter.endChangeGesture();
}

void ParameterLink::setValueAsPartOfGesture (float plainValue)
{
    const float normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void ParameterLink::setValueAsCompleteGesture (float plainValue)
{
    const float normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.getValue() == normalised)
        return;

    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

void ParameterLink::follow()
{
    if (parameter.getValue() != reportedValue)
        sendUpdate();
}

void ParameterLink::sendUpdate()
{
    reportedValue = parameter.getValue();
    onChange();
}

// On any other thread this does nothing at all: the audio thread may call it inside its block.
void ParameterLink::parameterValueChanged (int, float)
{
    if (juce::Thread::getCurrentThreadId() == messageThread)
        sendUpdate();
}

//==============================================================================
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

    showMenuFrom (*this, menu, juce::PopupMenu::Options().withTargetComponent (this),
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

//==============================================================================
PatchDisplay::PatchDisplay (OvraProcessor& owner)
    : processor (owner)
{
    displayImage = Ovra::loadImage ("Displaypanel_png");
    arrowLeftImage = Ovra::loadImage ("arrow_left_png");
    arrowRightImage = Ovra::loadImage ("arrow_right_png");

    timerCallback();
    startTimer (100);
}

PatchDisplay::~PatchDisplay()
{
    stopTimer();
}

namespace
{
/** An arrow image drawn at 13×15 in the middle of its hit area. */
void drawArrow (juce::Graphics& g, const juce::Image& arrow, juce::Rectangle<int> area)
{
    if (! arrow.isValid())
        return;

    const juce::Rectangle<int> place (area.getX() + (area.getWidth() - 13) / 2, area.getY() + (area.getHeight() - 15) / 2, 13, 15);
    g.drawImage (arrow, place.toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace

void PatchDisplay::paint (juce::Graphics& g)
{
    const int width = getWidth();

    if (displayImage.isValid())
        g.drawImage (displayImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (lcdDim);
    if (width - 6 > 6)
        g.drawHorizontalLine (22, 6.0f, (float) (width - 6));

    g.setColour (lcdText);
    g.setFont (boldPanelFont (11.0f));
    g.drawText ("Patch Commands", commandsArea.toFloat(), juce::Justification::centredLeft, true);
    g.drawText ("Patch List", listArea.toFloat(), juce::Justification::centredRight, true);

    drawArrow (g, arrowLeftImage, prevArea);
    drawArrow (g, arrowRightImage, nextArea);

    g.setFont (boldPanelFont (14.0f));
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

    processor.setCurrentProgram ((processor.currentPatch() + delta + count) % count);
    timerCallback();
}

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

    showMenuFrom (*this, buildPatchMenu(), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (nameArea)),
                  [serial] (PatchDisplay& display, int result) { display.patchChosen (result, serial); });
}

void PatchDisplay::patchChosen (int result, std::uint32_t bankSerial)
{
    // Dismissed, or the list showed a bank that has been replaced while it was open.
    if (result <= 0 || bankSerial != processor.bankSerial.load())
        return;

    stepPatch ((result - 1) - processor.currentPatch());
}

//==============================================================================
// Patch commands: factory banks, patch and bank files, rename and initialise. The work is the
// processor's; the display shows the outcome on its next poll.
namespace
{
enum CommandId
{
    loadCommand = 1,
    savePatchCommand,
    saveBankCommand,
    renameCommand,
    initialiseCommand,
    firstFactoryBank = 100
};

// Save choosers list the files too, so the user sees what exists and can pick one to replace.
constexpr int saveChooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting;

/** Sends a dialog's keyboard focus to `target`, now and whenever its window is focused again.
    When a window gains the system's focus, JUCE gives it to the window itself if the window wants
    focus, else to the first component in focus order. So the window is made to want none and
    the target is put first: the window's own focus notice, which may come late (with no window
    manager, only with the first key), then leaves the target focused or brings focus to it. */
void keepFocusOn (juce::Component& dialog, juce::Component& target)
{
    dialog.setWantsKeyboardFocus (false);

    for (auto* c = &target; c != nullptr && c != &dialog; c = c->getParentComponent())
        c->setExplicitFocusOrder (1);

    if (target.isShowing())
        target.grabKeyboardFocus();
}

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

/** JUCE's own file chooser (where the system offers none) opens with the focus on its window.
    A save chooser's focus goes to the file name, selected so that typing replaces it; an open
    chooser's to the file list, so that the arrow keys move through it. */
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
} // namespace

juce::File PatchDisplay::patchFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ovra");
}

juce::PopupMenu PatchDisplay::buildCommandsMenu() const
{
    juce::PopupMenu banks;
    const auto& factory = Ovra::factoryBanks();

    for (int b = 0; b < (int) factory.size(); ++b)
        banks.addItem (firstFactoryBank + b,
                       factory[(size_t) b].name + " (" + juce::String (factory[(size_t) b].patches.size()) + " patches)",
                       true, processor.factoryBank == b);

    juce::PopupMenu menu;
    menu.addSubMenu ("Factory banks", banks);
    menu.addSeparator();
    menu.addItem (loadCommand, "Load patch or bank (.vstpreset, .xmlpreset, .xmlbank)...");
    menu.addItem (savePatchCommand, "Save patch (.xmlpreset)...");
    menu.addItem (saveBankCommand, "Save bank (.xmlbank)...");
    menu.addSeparator();
    menu.addItem (renameCommand, "Rename patch...");
    menu.addItem (initialiseCommand, "Initialise patch");
    return menu;
}

void PatchDisplay::commandsMenu()
{
    showMenuFrom (*this, buildCommandsMenu(), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (commandsArea)),
                  [] (PatchDisplay& display, int result) { display.commandChosen (result); });
}

void PatchDisplay::commandChosen (int result)
{
    const auto folder = patchFolder();
    folder.createDirectory();

    if (result >= firstFactoryBank)
    {
        processor.loadFactoryBank (result - firstFactoryBank);
        return;
    }

    switch (result)
    {
        case loadCommand:
            launchChooser ("Load patch or bank", folder, "*.vstpreset;*.xmlpreset;*.xmlbank",
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [this] (const juce::File& file) { showErrorIfAny (loadChosenFile (file)); });
            break;

        case savePatchCommand:
            launchChooser ("Save patch", folder.getChildFile (juce::File::createLegalFileName (shownName) + ".xmlpreset"),
                           "*.xmlpreset", saveChooserFlags,
                           [this] (const juce::File& file) { saveAfterAsking (file, "xmlpreset", &PatchDisplay::savePatchTo); });
            break;

        case saveBankCommand:
            launchChooser ("Save bank", folder.getChildFile (juce::File::createLegalFileName (processor.bankName) + ".xmlbank"),
                           "*.xmlbank", saveChooserFlags,
                           [this] (const juce::File& file) { saveAfterAsking (file, "xmlbank", &PatchDisplay::saveBankTo); });
            break;

        case renameCommand:     renamePatch(); break;
        case initialiseCommand: processor.initPatch(); break;
        default:                break;
    }
}

// The chooser lives in the display: closing the editor destroys it, and its callback never runs.
void PatchDisplay::launchChooser (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                  int chooserFlags, std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, initial, patterns);
    chooser->launchAsync (chooserFlags, [this, chosen] (const juce::FileChooser& fc)
                          {
                              repaintWindowOf (*this);
                              chosen (fc.getResult());
                          });
    focusFileChooser (juce::Component::getCurrentlyModalComponent());
}

juce::String PatchDisplay::loadChosenFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::String error;
    return processor.loadPatchFile (file, error) ? juce::String() : error;
}

// The chooser asked about the name as typed; when the extension makes it another file that
// exists, that file is asked about too.
void PatchDisplay::saveAfterAsking (const juce::File& chosen, const juce::String& extension,
                                    juce::String (PatchDisplay::*save) (const juce::File&))
{
    const auto target = Ovra::withSaveExtension (chosen, extension);

    if (chosen == juce::File() || target == chosen || ! target.exists())
    {
        showErrorIfAny ((this->*save) (chosen));
        return;
    }

    juce::Component::SafePointer<PatchDisplay> safeThis (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                        "There's already a file called: " + target.getFullPathName()
                                            + "\n\nAre you sure you want to overwrite it?",
                                        "Overwrite", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([safeThis, chosen, save] (int result)
                                        {
                                            if (auto* display = safeThis.getComponent(); display != nullptr && result != 0)
                                                display->showErrorIfAny ((display->*save) (chosen));
                                        }));
}

juce::String PatchDisplay::savePatchTo (const juce::File& file)
{
    if (file == juce::File())
        return {};

    return processor.savePatchFile (Ovra::withSaveExtension (file, "xmlpreset")) ? juce::String()
                                                                                 : "The patch could not be saved there.";
}

juce::String PatchDisplay::saveBankTo (const juce::File& file)
{
    if (file == juce::File())
        return {};

    return processor.saveBankFile (Ovra::withSaveExtension (file, "xmlbank")) ? juce::String()
                                                                              : "The bank could not be saved there.";
}

void PatchDisplay::renamePatch()
{
    const int index = processor.currentPatch();
    const std::uint32_t serial = processor.bankSerial.load();

    auto* window = new juce::AlertWindow ("Rename patch", "Name for patch " + juce::String (index + 1) + ":",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", shownName, {}, false);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The name goes to the patch the dialog was opened for, whatever is selected meanwhile; the
    // safe pointer is empty when the editor has closed first.
    juce::Component::SafePointer<PatchDisplay> safeThis (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, window, index, serial] (int result)
                             {
                                 if (auto* display = safeThis.getComponent())
                                 {
                                     repaintWindowOf (*display);
                                     display->renameChosen (result, window->getTextEditorContents ("name"), index, serial);
                                 }
                             }),
                             true);

    // Typing replaces the old name at once.
    keepFocusOn (*window, *window->getTextEditor ("name"));
}

void PatchDisplay::renameChosen (int result, const juce::String& newName, int programIndex, std::uint32_t bankSerial)
{
    if (result != 1 || bankSerial != processor.bankSerial.load())
        return;

    processor.changeProgramName (programIndex, newName);
}

void PatchDisplay::showError (const juce::String& message)
{
    // Like a menu, the box may leave a piece of itself painted over the panel as it closes.
    juce::Component::SafePointer<PatchDisplay> display (this);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ovra", message, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([display] (int)
                                            {
                                                if (display != nullptr)
                                                    repaintWindowOf (*display);
                                            }));
}

//==============================================================================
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
    g.setFont (boldPanelFont (12.0f));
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
