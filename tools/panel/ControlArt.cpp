// Ovra — the panel art: control strips, the display panel and its arrows.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelArt.h"

namespace OvraArt
{
namespace
{
    using juce::Colour;
    using juce::ColourGradient;
    using juce::Graphics;
    using juce::Path;
    using juce::Point;
    using juce::Rectangle;

    constexpr float pi = juce::MathConstants<float>::pi;

    // Images are created cleared to transparent, so every pixel a painter leaves untouched stays
    // see-through around the control.
    juce::Image blankStrip (int width, int height)
    {
        return juce::Image (juce::Image::ARGB, width, height, true);
    }

    // Frames stacked from the top, each painted in its own coordinates and clipped to its own
    // rows, so that no shadow spills into the next frame.
    template <typename PaintFrame>
    juce::Image drawStrip (int width, int frameHeight, int frames, PaintFrame&& paintFrame)
    {
        // One tall image holds all frames from top to bottom; for example, the three-stop switch
        // at 16×48 per frame gives a 16×144 strip.
        auto strip = blankStrip (width, frameHeight * frames);
        Graphics g (strip);

        for (int f = 0; f < frames; ++f)
        {
            // The state must be restored after every frame because setOrigin moves relative to the
            // current origin. Without the restore, frame 2 would start at row 3×frameHeight
            // instead of 2×frameHeight, and each clip would narrow the previous one.
            Graphics::ScopedSaveState state (g);
            g.setOrigin (0, frameHeight * f);
            // The clip is given in the frame's own coordinates, after the origin shift, so it
            // spans rows 0..frameHeight of the current frame.
            g.reduceClipRegion (0, 0, width, frameHeight);
            paintFrame (g, f);
        }

        return strip;
    }

    // Only the blurred shadow is drawn here; callers then fill the shape over it, so just the
    // offset fringe shows. The blur is rounded to whole pixels, so a 17 px knob's 4.25 becomes 4.
    void castShadow (Graphics& g, const Path& shape, float blur, Point<int> offset, float alpha = 0.55f)
    {
        juce::DropShadow (juce::Colours::black.withAlpha (alpha), juce::roundToInt (blur), offset).drawForPath (g, shape);
    }

    // Angles follow JUCE's convention: 0 points to 12 o'clock and positive values turn clockwise,
    // the same convention that knobAngle and rotaryAngle return.
    Point<float> onCircle (Point<float> centre, float radius, float angle)
    {
        return centre.getPointOnCircumference (radius, angle);
    }

    // A black plastic knob with a ridged skirt, a domed top and a cream pointer line.
    void paintKnob (Graphics& g, Point<float> c, float r, float angle)
    {
        Path body;
        body.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        // The shadow goes down first so that the body painted next covers all of it except the
        // offset fringe.
        castShadow (g, body, r * 0.25f, { 1, 2 });

        // The diagonal gradient runs light at the top left to dark at the bottom right, matching
        // the palette's light direction.
        g.setGradientFill (ColourGradient (Colour (0xff4a4644), c.x - r, c.y - r, Colour (0xff0b0a0a), c.x + r, c.y + r, false));
        g.fillPath (body);

        // Grip ridges turn with the knob, so every position reads differently even off the pointer.
        const int ridges = r > 12 ? 28 : 20;
        for (int i = 0; i < ridges; ++i)
        {
            const float a = angle + 2 * pi * (float) i / (float) ridges;
            // light runs from 0 to 1 and peaks when a is −π/4, a ridge on the upper-left of the
            // skirt. The blend is scaled by 0.7, so even the brightest ridge stays a dim grey.
            const float light = 0.5f + 0.5f * std::cos (a + pi / 4);   // facing the light at the top left
            g.setColour (Colour (0xff000000).interpolatedWith (Colour (0xff6a6562), light * 0.7f).withAlpha (0.8f));
            // Ridges span only the skirt, from 80% of the radius to just inside the rim; they
            // start outside the 72% cap, so the cap never covers them.
            g.drawLine ({ onCircle (c, r * 0.80f, a), onCircle (c, r - 0.6f, a) }, r > 12 ? 1.0f : 0.7f);
        }

        // For r = 17 the dome's radius is about 12.2 px.
        const float top = r * 0.72f;
        Path cap;
        cap.addEllipse (c.x - top, c.y - top, 2 * top, 2 * top);
        g.setGradientFill (ColourGradient (Colour (0xff3e3b3a), c.x - top, c.y - top, Colour (0xff141313), c.x + top * 0.6f, c.y + top, false));
        g.fillPath (cap);
        g.setColour (Colour (0x40ffffff));
        g.drawEllipse (c.x - top + 0.5f, c.y - top + 0.5f, 2 * top - 1, 2 * top - 1, 0.8f);

        // Soft highlight where the light strikes the dome.
        g.setGradientFill (ColourGradient (Colour (0x38ffffff), c.x - top * 0.45f, c.y - top * 0.55f, Colour (0x00ffffff), c.x, c.y, true));
        g.fillEllipse (c.x - top, c.y - top, 2 * top, 2 * top);

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // A thin dark ring just inside the body's edge separates the knob from the panel.
        g.drawEllipse (c.x - r + 0.3f, c.y - r + 0.3f, 2 * r - 0.6f, 2 * r - 0.6f, 0.8f);

        const float width = r > 12 ? 2.6f : 1.8f;
        g.setColour (Palette::pointer);
        // The pointer starts at 22% of the radius, leaving the cap centre clear, and ends 0.8 px
        // inside the rim.
        g.drawLine ({ onCircle (c, r * 0.22f, angle), onCircle (c, r - 0.8f, angle) }, width);
    }

    // A chrome bat-handle lever on a hex nut; up is the top of the travel.
    void paintLever (Graphics& g, Point<float> pivot, float reach, bool up)
    {
        Path nut;
        // A hexagon of radius 5.6 around the pivot, turned by π/6.
        nut.addPolygon (pivot, 6, 5.6f, pi / 6);
        castShadow (g, nut, 2.0f, { 1, 1 });
        g.setGradientFill (ColourGradient (Colour (0xffe4e2de), pivot.x - 5, pivot.y - 5, Colour (0xff55524f), pivot.x + 5, pivot.y + 5, false));
        g.fillPath (nut);
        g.setColour (Colour (0xff1a1817));
        g.fillEllipse (pivot.x - 2.6f, pivot.y - 2.6f, 5.2f, 5.2f);

        // Screen y grows downward, so an up lever extends toward smaller y. With reach 11.5 and
        // the pivot at row 17 of its frame, the tip lands at row 5.5 when up or 28.5 when down.
        const float dir = up ? -1.0f : 1.0f;
        const Point<float> tip (pivot.x, pivot.y + dir * reach);
        // The handle tapers from 2.8 px wide at the pivot to 4.2 px at the tip, where a ball 5.2
        // px across is added as a second sub-path.
        Path bat;
        bat.startNewSubPath (pivot.x - 1.4f, pivot.y);
        bat.lineTo (tip.x - 2.1f, tip.y);
        bat.lineTo (tip.x + 2.1f, tip.y);
        bat.lineTo (pivot.x + 1.4f, pivot.y);
        bat.closeSubPath();
        bat.addEllipse (tip.x - 2.6f, tip.y - 2.6f, 5.2f, 5.2f);
        // The shadow drops one pixel less when the lever points up.
        castShadow (g, bat, 2.0f, { 2, up ? 1 : 2 });
        g.setGradientFill (ColourGradient (Colour (0xfffbfaf8), tip.x - 2.5f, tip.y, Colour (0xff6b6764), tip.x + 2.5f, tip.y, false));
        g.fillPath (bat);
        g.setColour (Colour (0x80000000));
        g.strokePath (bat, juce::PathStrokeType (0.5f));
    }

    // A three-way slide switch: a dark slot and a ridged cap at one of three stops.
    void paintSlideSwitch (Graphics& g, int stop)
    {
        // The slot spans rows 3..45 of the 16×48 frame and is centred on column 8.
        const Rectangle<float> slot (5.5f, 3.0f, 5.0f, 42.0f);
        g.setColour (Palette::slot);
        g.fillRoundedRectangle (slot, 2.0f);
        g.setColour (Colour (0x30ffffff));
        g.drawLine (slot.getX() + 0.5f, slot.getBottom() - 0.5f, slot.getRight() - 0.5f, slot.getBottom() - 0.5f, 0.8f);

        // Stop 0 sits at the bottom: the cap centres at rows 38, 24 and 10 for stops 0, 1 and 2,
        // so the 11 px cap stays within rows 4.5..43.5. placeSwitchItems uses the same 38 −
        // 14·stop to line labels up with the stops.
        const float centreY = 38.0f - 14.0f * (float) stop;
        const Rectangle<float> cap (3.0f, centreY - 5.5f, 10.0f, 11.0f);
        Path capPath;
        capPath.addRoundedRectangle (cap, 1.8f);
        castShadow (g, capPath, 2.0f, { 1, 2 });
        g.setGradientFill (ColourGradient (Colour (0xff5a5654), 0, cap.getY(), Colour (0xff151414), 0, cap.getBottom(), false));
        g.fillPath (capPath);
        g.setColour (Colour (0x50ffffff));
        g.drawLine (cap.getX() + 1.5f, cap.getY() + 0.7f, cap.getRight() - 1.5f, cap.getY() + 0.7f, 0.8f);
        g.setColour (Palette::pointer);
        g.drawLine (cap.getX() + 1.5f, centreY, cap.getRight() - 1.5f, centreY, 1.6f);
    }

    // A chicken-head selector: a round base and a pointed bar that points at the chosen legend.
    void paintSelector (Graphics& g, Point<float> c, float angle)
    {
        Path base;
        base.addEllipse (c.x - 10, c.y - 10, 20, 20);
        castShadow (g, base, 3.0f, { 1, 2 });
        g.setGradientFill (ColourGradient (Colour (0xff4a4644), c.x - 10, c.y - 10, Colour (0xff0b0a0a), c.x + 10, c.y + 10, false));
        g.fillPath (base);

        Path head;
        // The head is built around the origin pointing straight up (tip at y = −14), then rotated
        // by angle and moved to c. At angle 0 it therefore points to 12 o'clock, like the pointer
        // line.
        head.startNewSubPath (0.0f, -14.0f);
        head.cubicTo (3.2f, -8.5f, 5.0f, 4.0f, 4.2f, 9.0f);
        head.quadraticTo (0.0f, 12.0f, -4.2f, 9.0f);
        head.cubicTo (-5.0f, 4.0f, -3.2f, -8.5f, 0.0f, -14.0f);
        head.closeSubPath();
        head.applyTransform (juce::AffineTransform::rotation (angle).translated (c));
        castShadow (g, head, 2.5f, { 1, 2 });
        g.setGradientFill (ColourGradient (Colour (0xff5c5856), c.x - 8, c.y - 8, Colour (0xff121111), c.x + 8, c.y + 8, false));
        g.fillPath (head);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.strokePath (head, juce::PathStrokeType (0.6f));

        g.setColour (Palette::pointer);
        // The cream line runs from 3 px to 12 px along the same angle, staying inside the head's
        // 14 px point.
        g.drawLine ({ onCircle (c, 3.0f, angle), onCircle (c, 12.0f, angle) }, 2.0f);
    }

    // A small square button with its state's letter lit; it keeps to rows 0..11 so that a slider
    // thumb right below it never touches it.
    void paintLetterButton (Graphics& g, const juce::String& letter)
    {
        // The bezel covers rows 0.5..10.5; with a 1 px blur and a sideways-only shadow offset, all
        // ink stays within rows 0..11 of the 14-row frame.
        const Rectangle<float> bezel (1.0f, 0.5f, 14.0f, 10.0f);
        Path outer;
        outer.addRoundedRectangle (bezel, 2.0f);
        castShadow (g, outer, 1.0f, { 1, 0 }, 0.45f);
        g.setColour (Colour (0xff0f0e0d));
        g.fillPath (outer);

        // The face is inset 1.2 px, so a dark border from the outer fill remains around it.
        const auto face = bezel.reduced (1.2f);
        g.setGradientFill (ColourGradient (Colour (0xff4b4745), 0, face.getY(), Colour (0xff1c1a19), 0, face.getBottom(), false));
        g.fillRoundedRectangle (face, 1.4f);
        g.setColour (Colour (0x40ffffff));
        g.drawLine (face.getX() + 1, face.getY() + 0.5f, face.getRight() - 1, face.getY() + 0.5f, 0.7f);

        g.setColour (Palette::accent.brighter (0.2f));
        // The letter uses the regular-width bold face at 9.5 px and is nudged 0.4 px down when
        // drawn.
        g.setFont (legendFont (9.5f, false));
        g.drawText (letter, face.translated (0.0f, 0.4f), juce::Justification::centred, false);
    }
} // namespace

// Frame 0 maps to −135° (7:30) and the last frame to +135°. With 61 frames each step is 4.5° and
// frame 30 points to 12 o'clock. frames must be at least 2, since the step divides by frames − 1.
float knobAngle (int frame, int frames)
{
    const float travel = 1.5f * pi;   // 270 degrees, from 7:30 to 4:30
    return -0.5f * travel + travel * (float) frame / (float) (frames - 1);
}

// Stops are spread symmetrically about 12 o'clock. Five frames give −60°, −30°, 0°, 30° and 60°;
// four give −54°, −18°, 18° and 54°. Any count above four uses 30° steps.
float rotaryAngle (int frame, int frames)
{
    const float step = frames > 4 ? pi / 6 : pi / 5;   // 30 degrees between five stops, 36 between four
    return step * ((float) frame - 0.5f * (float) (frames - 1));
}

juce::Image drawKnobStrip (int frameSize)
{
    constexpr int frames = 61;
    // The frames are painted straight into one image at row offsets f·frameSize, without
    // drawStrip's per-frame clipping.
    auto strip = blankStrip (frameSize, frameSize * frames);
    Graphics g (strip);

    for (int f = 0; f < frames; ++f)
    {
        // A 64 px frame puts the knob at row 27 with radius 17. Any other size centres it; 32 px
        // gives row 15.5 and radius 11, which footprint mirrors.
        const float centreY = frameSize == 64 ? knobCentreY : 0.5f * (float) frameSize - 0.5f;
        const Point<float> c (0.5f * (float) frameSize, (float) (f * frameSize) + centreY);
        paintKnob (g, c, frameSize == 64 ? knobRadius : smallKnobRadius, knobAngle (f, frames));
    }

    return strip;
}

juce::Image drawSliderImage()
{
    // The 24×96 image holds the track in rows 0..79 and the thumb in rows 81..95 (sliderThumb).
    // controlArtBounds scans the thumb rows to size the slider.
    auto image = blankStrip (24, 96);
    Graphics g (image);

    // Rows 0..79: the track as the panel shows it, kept with the thumb for reference.
    g.setColour (Palette::slot);
    g.fillRoundedRectangle (10.0f, 9.0f, 4.0f, 66.0f, 1.5f);

    const auto thumb = sliderThumb.toFloat();
    Path body;
    // The body is shrunk 0.5 px at top and bottom so that its outline stays inside the thumb rows.
    body.addRoundedRectangle (thumb.reduced (0.0f, 0.5f), 2.0f);
    castShadow (g, body, 1.0f, { 1, 1 }, 0.6f);
    g.setGradientFill (ColourGradient (Colour (0xff5f5b58), 0, thumb.getY(), Colour (0xff121110), 0, thumb.getBottom(), false));
    g.fillPath (body);
    g.setColour (Colour (0x60ffffff));
    g.drawLine (thumb.getX() + 1.5f, thumb.getY() + 1.2f, thumb.getRight() - 1.5f, thumb.getY() + 1.2f, 0.8f);
    g.setColour (juce::Colours::black);
    g.strokePath (body, juce::PathStrokeType (0.6f));
    g.setColour (Palette::pointer);
    g.drawLine (thumb.getX() + 1.0f, thumb.getCentreY(), thumb.getRight() - 1.0f, thumb.getCentreY(), 1.8f);
    return image;
}

juce::Image drawToggleStrip()
{
    // Two 34-row frames: frame 0 has the lever down (the low end) and frame 1 has it up, each
    // pivoting at row 17 of its frame.
    auto strip = blankStrip (16, 68);
    Graphics g (strip);

    for (int f = 0; f < 2; ++f)
        paintLever (g, { 8.0f, 34.0f * (float) f + 17.0f }, 11.5f, f == 1);

    return strip;
}

juce::Image drawSwitch3Strip()
{
    // The frame index is used directly as the switch stop, so frame 0 is the bottom stop.
    return drawStrip (16, 48, 3, [] (Graphics& g, int f) { paintSlideSwitch (g, f); });
}

juce::Image drawRotaryStrip (int frames)
{
    return drawStrip (64, 64, frames, [frames] (Graphics& g, int f)
    {
        // Every selector is painted at the same centre in its 64×64 frame; only the angle changes
        // per frame.
        paintSelector (g, { rotaryCentreX, rotaryCentreY }, rotaryAngle (f, frames));
    });
}

juce::Image drawLetterStrip (const juce::String& first, const juce::String& second)
{
    // Frame 0 shows first and frame 1 shows second. The strings are captured by reference, which
    // holds because drawStrip paints everything before returning.
    return drawStrip (16, 14, 2, [&] (Graphics& g, int f) { paintLetterButton (g, f == 0 ? first : second); });
}

juce::Image drawDisplayPanel()
{
    // The image matches the 262×50 display area that the layout keeps free of labels.
    auto image = blankStrip (262, 50);
    Graphics g (image);
    const Rectangle<float> all (0, 0, 262, 50);

    g.setColour (Colour (0xff0c0b0a));
    g.fillRoundedRectangle (all, 4.0f);

    // The glass is the panel inset by 2 px, 258×46, leaving a dark bezel ring around it.
    const auto glass = all.reduced (2.0f);
    g.setGradientFill (ColourGradient (Palette::lcdLight, 0, glass.getY(), Palette::lcdDark, 0, glass.getBottom(), false));
    g.fillRoundedRectangle (glass, 3.0f);

    // The glass sits below the bezel: a soft shade along its top and left edges.
    g.setGradientFill (ColourGradient (Colour (0x50000000), 0, glass.getY(), Colour (0x00000000), 0, glass.getY() + 5, false));
    // Both shades fill the whole rounded glass shape but fade to clear within 5 px of the top and
    // 4 px of the left.
    g.fillRoundedRectangle (glass, 3.0f);
    g.setGradientFill (ColourGradient (Colour (0x38000000), glass.getX(), 0, Colour (0x00000000), glass.getX() + 4, 0, false));
    g.fillRoundedRectangle (glass, 3.0f);

    // A faint sheen across the upper half.
    g.setGradientFill (ColourGradient (Colour (0x22ffffff), 0, glass.getY(), Colour (0x00ffffff), 0, glass.getCentreY(), false));
    // The sheen covers only the upper half and is inset 3 px on each side.
    g.fillRect (glass.withHeight (glass.getHeight() * 0.5f).reduced (3.0f, 0.0f));
    return image;
}

juce::Image drawArrow (bool pointsLeft)
{
    auto image = blankStrip (13, 15);
    Graphics g (image);

    Path arrow;
    // The triangle's point is at x 2.5 on the left. Mirroring x to 13 − x puts it at 10.5 for a
    // right arrow, still inside the 13 px width.
    arrow.addTriangle (10.5f, 2.0f, 10.5f, 13.0f, 2.5f, 7.5f);
    if (! pointsLeft)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (13.0f, 0.0f));

    // A faint light copy, shifted down and right, is drawn first and the ink goes on top of it.
    g.setColour (Colour (0x30ffffff));
    g.fillPath (arrow, juce::AffineTransform::translation (0.6f, 0.8f));
    g.setColour (Palette::lcdInk);
    g.fillPath (arrow);
    return image;
}

juce::Font legendFont (float height, bool narrow)
{
    // Both faces are bold; narrow picks the condensed family, and narrow is the default.
    return juce::Font (narrow ? "Liberation Sans Narrow" : "Liberation Sans", height, juce::Font::bold);
}

} // namespace OvraArt
