// Ovra — the panel art: the background.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelArt.h"

#include "Params.h"
#include "ControlTable.h"

namespace OvraArt
{
namespace
{
    using juce::Colour;
    using juce::ColourGradient;
    using juce::Graphics;
    using juce::Path;
    using juce::Rectangle;
    using juce::String;

    // Lays the panel's base: a vertical gradient over the full 400 px height, overlaid with
    // one-pixel rows across the 1000 px width.
    void paintPanelSurface (Graphics& g)
    {
        g.setGradientFill (ColourGradient (Palette::panelTop, 0, 0, Palette::panelBottom, 0, 400, false));
        g.fillAll();

        // Fine horizontal grain, like brushed and painted metal; fixed seed, so the art is reproducible.
        juce::Random grain (0x0f7a);
        for (int y = 0; y < 400; ++y)
        {
            // Each row is a faint light or faint dark line, chosen by the seeded generator, so
            // every run yields the same pattern.
            g.setColour (Colour (grain.nextBool() ? 0x05ffffff : 0x06000000));
            g.fillRect (0, y, 1000, 1);
        }
    }

    void paintFrame (Graphics& g, Rectangle<float> box)
    {
        // Insetting by half a pixel puts the one-pixel edge stroke on pixel centres, so it draws
        // sharp.
        box = box.reduced (0.5f);
        g.setColour (Palette::sectionFace.withAlpha (0.55f));
        g.fillRoundedRectangle (box, 4.0f);

        // Raised edge: lit along the top and left, shaded along the bottom and right.
        Path edge;
        edge.addRoundedRectangle (box, 4.0f);
        g.setGradientFill (ColourGradient (Palette::sectionEdgeLight, box.getX(), box.getY(), Palette::sectionEdgeDark,
                                           box.getRight(), box.getBottom(), false));
        g.strokePath (edge, juce::PathStrokeType (1.0f));
    }

    // Titles are letter-spaced, less so where the frame is narrow.
    juce::Font titleFont (const String& title, float room)
    {
        // The spaced font is used only if the title fits the room; otherwise the same size is used
        // without extra spacing.
        const auto spaced = legendFont (9.0f, false).withExtraKerningFactor (0.12f);
        return spaced.getStringWidthFloat (title) <= room ? spaced : legendFont (9.0f, false);
    }

    // A title centred in a band, with a thin rule running out to either side.
    void paintBandTitle (Graphics& g, const String& title, Rectangle<float> box, bool below)
    {
        const auto font = titleFont (title, box.getWidth() - 10.0f);
        const float w = font.getStringWidthFloat (title);
        // A title sits 1.5 px inside the top edge, or its 9.5 px box ends 2 px above the bottom
        // edge.
        const float y = below ? box.getBottom() - 11.5f : box.getY() + 1.5f;
        const Rectangle<float> titleBox (box.getCentreX() - w * 0.5f - 1.0f, y, w + 2.0f, 9.5f);

        g.setColour (Palette::accent);
        g.setFont (font);
        g.drawText (title, titleBox, juce::Justification::centred, false);

        g.setColour (Palette::accent.withAlpha (0.45f));
        // Rounding and then adding half a pixel centres the thin rule on a pixel row.
        const float ruleY = std::round (titleBox.getCentreY()) + 0.5f;
        // The rules are drawn only when there is room left of the title beyond the 6 px margin.
        // The title is centred, so the right side has the same room.
        if (titleBox.getX() - 4.0f > box.getX() + 6.0f)
        {
            g.drawLine (box.getX() + 6.0f, ruleY, titleBox.getX() - 4.0f, ruleY, 0.8f);
            g.drawLine (titleBox.getRight() + 4.0f, ruleY, box.getRight() - 6.0f, ruleY, 0.8f);
        }
    }

    // A title written upwards along the left edge of a shared frame, with a rule along its run.
    void paintTab (Graphics& g, const String& title, Rectangle<float> box)
    {
        // The room is the box's height, because the title runs along that side once rotated.
        const auto font = titleFont (title, box.getHeight());
        const float w = font.getStringWidthFloat (title) + 2.0f;
        // The saved state restores the transform when the function returns.
        juce::Graphics::ScopedSaveState state (g);
        // A quarter turn anticlockwise about the box centre makes the text read upward. run is the
        // box with width and height swapped, centred on the same point, so in the rotated frame it
        // spans the box's full height.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, box.getCentreX(), box.getCentreY()));
        const auto run = Rectangle<float> (box.getHeight(), box.getWidth()).withCentre (box.getCentre());
        const auto titleBox = Rectangle<float> (w, 9.5f).withCentre (run.getCentre());

        g.setColour (Palette::accent);
        g.setFont (font);
        g.drawText (title, titleBox, juce::Justification::centred, false);

        g.setColour (Palette::accent.withAlpha (0.45f));
        const float ruleY = titleBox.getCentreY();
        g.drawLine (run.getX() + 2.0f, ruleY, titleBox.getX() - 4.0f, ruleY, 0.8f);
        g.drawLine (titleBox.getRight() + 4.0f, ruleY, run.getRight() - 2.0f, ruleY, 0.8f);
    }

    void paintSection (Graphics& g, const Section& s)
    {
        // A tab section draws only its title and no frame of its own. drawBackground paints tabs
        // after all other sections, so they lie over the frame they share.
        switch (s.place)
        {
            case TitlePlace::tab:    paintTab (g, s.title, s.box); break;
            case TitlePlace::none:   paintFrame (g, s.box); break;
            case TitlePlace::top:
            case TitlePlace::bottom:
                paintFrame (g, s.box);
                paintBandTitle (g, s.title, s.box, s.place == TitlePlace::bottom);
                break;
        }
    }

    // Draws the dark slot with a faint lighter line under its bottom and along its right side, so
    // it reads as cut into the panel.
    void paintSlot (Graphics& g, Rectangle<float> slot)
    {
        g.setColour (Palette::slot);
        g.fillRoundedRectangle (slot, 1.5f);
        g.setColour (Colour (0x22ffffff));
        g.drawLine (slot.getX() + 0.5f, slot.getBottom() + 0.4f, slot.getRight() - 0.5f, slot.getBottom() + 0.4f, 0.8f);
        g.drawLine (slot.getRight() + 0.4f, slot.getY() + 1.0f, slot.getRight() + 0.4f, slot.getBottom() - 0.5f, 0.6f);
    }

    // A slider's slot and scale: eleven marks, from the thumb's centre at the bottom to the top.
    void paintSliderTrack (Graphics& g, const Ovra::ControlDef& c)
    {
        const float x = (float) c.x, y = (float) c.y;
        paintSlot (g, { x + 10.0f, y + 9.0f, 4.0f, 66.0f });

        for (int k = 0; k <= 10; ++k)
        {
            // Marks run from y + 71.5 at k = 0 up to y + 13.5 at k = 10, 5.8 px apart and rounded
            // to whole pixels. Marks k = 0, 5 and 10 are major: longer, set further left and
            // brighter.
            const float cy = y + (float) juce::roundToInt (64.0f - 5.8f * (float) k) + 7.5f;
            const bool major = k % 5 == 0;
            g.setColour (major ? Palette::legend.withAlpha (0.9f) : Palette::legendDim.withAlpha (0.8f));
            g.fillRect (Rectangle<float> (x + (major ? 1.5f : 2.5f), cy - 0.5f, major ? 4.0f : 3.0f, 1.0f));
        }
    }

    void paintKnobScale (Graphics& g, juce::Point<float> centre, float inner, float outer, int marks)
    {
        for (int k = 0; k < marks; ++k)
        {
            // Mark k sits at frame k·60/(marks−1) of 61, using integer division. Eleven marks land
            // on frames 0, 6 … 60, and seven on 0, 10 … 60. marks must be at least two. The major
            // marks are the two ends and the middle, which is frame 30 for both counts.
            const float a = knobAngle (k * 60 / (marks - 1), 61);
            const bool major = k == 0 || k == marks - 1 || k == marks / 2;
            g.setColour (major ? Palette::legend : Palette::legendDim);
            g.drawLine ({ centre.getPointOnCircumference (inner, a), centre.getPointOnCircumference (major ? outer + 1.0f : outer, a) },
                        major ? 1.3f : 1.0f);
        }
    }

    // Draws one tick for each frame of the rotary strip, between radii 12.5 and 15.5 around the
    // rotary's centre.
    void paintRotaryMarks (Graphics& g, const Ovra::ControlDef& c, int frames)
    {
        const juce::Point<float> centre ((float) c.x + rotaryCentreX, (float) c.y + rotaryCentreY);
        g.setColour (Palette::legendDim);
        for (int f = 0; f < frames; ++f)
        {
            const float a = rotaryAngle (f, frames);
            g.drawLine ({ centre.getPointOnCircumference (12.5f, a), centre.getPointOnCircumference (15.5f, a) }, 1.0f);
        }
    }

    // Small wave pictures for the wave legends, drawn into a box about 10×6.
    void paintWaveIcon (Graphics& g, const String& wave, Rectangle<float> box)
    {
        // The shape is drawn in an 8.5 by 5.5 area centred in box, and every shape spans the
        // area's full width.
        const auto r = box.withSizeKeepingCentre (8.5f, 5.5f);
        const float l = r.getX(), t = r.getY(), w = r.getWidth(), h = r.getHeight(), b = r.getBottom(), m = r.getCentreY();
        Path p;

        if (wave == "~saw")
        {
            p.startNewSubPath (l, b);
            p.lineTo (l + w * 0.5f, t);
            p.lineTo (l + w * 0.5f, b);
            p.lineTo (l + w, t);
            p.lineTo (l + w, b);
        }
        else if (wave == "~square" || wave == "~pulse")
        {
            // Square and pulse share one outline; duty sets where each high stretch ends, 0.5 for
            // square and 0.25 for pulse.
            const float duty = wave == "~square" ? 0.5f : 0.25f;
            p.startNewSubPath (l, b);
            p.lineTo (l, t);
            p.lineTo (l + w * duty, t);
            p.lineTo (l + w * duty, b);
            p.lineTo (l + w * 0.5f, b);
            p.lineTo (l + w * 0.5f, t);
            p.lineTo (l + w * (0.5f + duty), t);
            p.lineTo (l + w * (0.5f + duty), b);
            p.lineTo (l + w, b);
        }
        else if (wave == "~triangle")
        {
            p.startNewSubPath (l, b);
            p.lineTo (l + w * 0.25f, t);
            p.lineTo (l + w * 0.5f, b);
            p.lineTo (l + w * 0.75f, t);
            p.lineTo (l + w, b);
        }
        else if (wave == "~sine")
        {
            p.startNewSubPath (l, m);
            // Draws one full sine cycle as 18 straight segments, swinging half the height above
            // and below the middle.
            for (int i = 1; i <= 18; ++i)
            {
                const float u = (float) i / 18.0f;
                p.lineTo (l + w * u, m - 0.5f * h * std::sin (u * 2.0f * juce::MathConstants<float>::pi));
            }
        }
        else // sample and hold: random steps
        {
            // Any other text, sample and hold included, is drawn as four held levels with vertical
            // steps between them. The levels are fractions of the height, measured from the top.
            const float levels[] = { 0.7f, 0.1f, 0.9f, 0.4f };
            p.startNewSubPath (l, t + h * levels[0]);
            for (int i = 0; i < 4; ++i)
            {
                p.lineTo (l + w * (float) (i + 1) / 4.0f, t + h * levels[i]);
                if (i < 3)
                    p.lineTo (l + w * (float) (i + 1) / 4.0f, t + h * levels[i + 1]);
            }
        }

        g.strokePath (p, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    void paintLegends (Graphics& g, const std::vector<Legend>& legends)
    {
        for (const auto& l : legends)
        {
            // Item legends are drawn dimmer than other legends; icons take the same colour as
            // text.
            g.setColour (l.isItem ? Palette::legendDim : Palette::legend);

            if (l.isIcon)
            {
                paintWaveIcon (g, l.text, l.box);
                continue;
            }

            const float h = l.box.getHeight();
            // The font height equals the box height, and the second argument is false only for
            // item legends of one or two characters. The box is widened so glyphs have room, and
            // drawText is told not to shorten text with an ellipsis.
            g.setFont (legendFont (h, ! (l.isItem && l.text.length() <= 2)));
            g.drawText (l.text, l.box.expanded (2.0f, 1.0f), juce::Justification::centred, false);
        }
    }

    // Recessed windows for the patch display and the voice count.
    void paintWindows (Graphics& g)
    {
        // These windows sit at fixed positions on the 1000 × 400 panel: the patch display bezel
        // along the lower left and the voice-count window above it.
        auto bezel = Rectangle<float> (9.0f, 336.0f, 270.0f, 58.0f);
        g.setColour (Colour (0xff161312));
        g.fillRoundedRectangle (bezel, 5.0f);
        g.setColour (Colour (0x30ffffff));
        g.drawRoundedRectangle (bezel.reduced (0.5f), 5.0f, 1.0f);

        const Rectangle<float> voices (27.0f, 302.0f, 29.0f, 23.0f);
        g.setColour (Colour (0xff0e0c0b));
        g.fillRoundedRectangle (voices, 3.0f);
        g.setColour (Colour (0x28ffffff));
        g.drawLine (voices.getX() + 2.0f, voices.getBottom() + 0.5f, voices.getRight() - 2.0f, voices.getBottom() + 0.5f, 1.0f);
    }

    void paintNameplate (Graphics& g)
    {
        const Rectangle<float> plate (300.0f, 340.0f, 392.0f, 52.0f);
        const auto logo = legendFont (34.0f, false).withExtraKerningFactor (0.32f);
        g.setFont (logo);
        // A dark copy drawn 1 px right and 1.5 px down goes first, leaving a drop shadow under the
        // logo.
        g.setColour (Colour (0x60000000));
        g.drawText ("OVRA", plate.withTrimmedBottom (14.0f).translated (1.0f, 1.5f), juce::Justification::centred, false);
        g.setColour (Palette::legend);
        g.drawText ("OVRA", plate.withTrimmedBottom (14.0f), juce::Justification::centred, false);

        g.setColour (Palette::accent);
        g.setFont (legendFont (8.5f, false).withExtraKerningFactor (0.25f));
        g.drawText ("12-VOICE VIRTUAL ANALOGUE SYNTHESIZER", plate.withTrimmedTop (40.0f), juce::Justification::centred, false);
    }

} // namespace

// Paints the whole background at the panel's 1000 × 400 size, layer by layer: the surface, the
// framed sections, the tabs over them, the windows and nameplate, the scales and marks around each
// control, and the legends last so nothing covers them.
juce::Image drawBackground (const PanelLayout& layout)
{
    juce::Image image (juce::Image::ARGB, 1000, 400, true);
    Graphics g (image);
    paintPanelSurface (g);

    for (const auto& s : layout.sections)
        if (s.place != TitlePlace::tab)
            paintSection (g, s);

    for (const auto& s : layout.sections)
        if (s.place == TitlePlace::tab)
            paintSection (g, s);

    paintWindows (g);
    paintNameplate (g);

    for (const auto& c : Ovra::controlDefs)
    {
        // Control kinds are compared as strings, and kinds not listed here get no marks on the
        // background.
        const String kind (c.kind);
        if (kind == "slider")
            paintSliderTrack (g, c);
        else if (kind == "knob")
            paintKnobScale (g, { (float) c.x + 32.0f, (float) c.y + knobCentreY }, knobRadius + 2.5f, knobRadius + 5.0f, 11);
        else if (kind == "knobSmall")
            paintKnobScale (g, { (float) c.x + 16.0f, (float) c.y + 15.5f }, smallKnobRadius + 1.5f, smallKnobRadius + 3.5f, 7);
        else if (kind == "wave" || kind == "octave")
            paintRotaryMarks (g, c, Ovra::artSpecFor (c.kind).frames);
    }

    paintLegends (g, layout.legends);
    return image;
}

std::vector<Resource> drawAllImages (PanelLayout* layoutOut)
{
    // background.png is listed with an empty image so it keeps its place in the list; it is filled
    // in once the layout exists.
    std::vector<Resource> images {
        { "Displaypanel.png", drawDisplayPanel() },
        { "F_N.png", drawLetterStrip ("F", "N") },
        { "H_L.png", drawLetterStrip ("H", "L") },
        { "I_O.png", drawLetterStrip ("I", "O") },
        { "OctaveSelector.png", drawRotaryStrip (5) },
        { "WaveSelector.png", drawRotaryStrip (4) },
        { "arrow_left.png", drawArrow (true) },
        { "arrow_right.png", drawArrow (false) },
        { "background.png", {} },
        { "button.png", drawSwitch3Strip() },
        { "button_sm_Toggle.png", drawToggleStrip() },
        { "knob_med.png", drawKnobStrip (64) },
        { "knob_sm.png", drawKnobStrip (32) },
        { "one_two.png", drawLetterStrip ("1", "2") },
        { "vslider_med.png", drawSliderImage() },
    };

    // The background's labels are placed around the controls' drawn art, so it comes last.
    auto layout = layoutPanel (images);
    for (auto& r : images)
        if (r.fileName == "background.png")
            r.image = drawBackground (layout);

    // A caller that passes null gets only the images; otherwise the layout used for the background
    // is moved out to it.
    if (layoutOut != nullptr)
        *layoutOut = std::move (layout);

    return images;
}

} // namespace OvraArt
