// SPDX-License-Identifier: GPL-3.0-or-later
#include "OvraAssets.h"
#include "PanelArt.h"
#include "ControlTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // One compiled-in image: its pixel size and how many frames of equal height are stacked down
    // it.
    struct ImageRow
    {
        const char* file;
        int width, height, frames;
    };

    // The knob strips are 61 frames each: 3904 / 61 = 64 pixels for knob_med and 1952 / 61 = 32
    // for knob_sm. OctaveSelector is 320 / 5 = 64 pixels per frame.
    const ImageRow imageTable[] = {
        { "Displaypanel.png", 262, 50, 1 }, { "F_N.png", 16, 28, 2 },
        { "H_L.png", 16, 28, 2 },           { "I_O.png", 16, 28, 2 },
        { "OctaveSelector.png", 64, 320, 5 }, { "WaveSelector.png", 64, 256, 4 },
        { "arrow_left.png", 13, 15, 1 },    { "arrow_right.png", 13, 15, 1 },
        { "background.png", 1000, 400, 1 }, { "button.png", 16, 144, 3 },
        { "button_sm_Toggle.png", 16, 68, 2 }, { "knob_med.png", 64, 3904, 61 },
        { "knob_sm.png", 32, 1952, 61 },    { "one_two.png", 16, 28, 2 },
        { "vslider_med.png", 24, 96, 1 },
    };

    // Resource names spell each dot as an underscore, so "knob_med.png" is looked up as
    // "knob_med_png".
    juce::String resourceName (const juce::String& file) { return file.replaceCharacter ('.', '_'); }

    // An empty block for a missing resource makes the size assertion fail instead of copying from
    // a null pointer.
    juce::MemoryBlock resourceBytes (const juce::String& file)
    {
        int size = 0;
        const auto* data = OvraAssets::getNamedResource (resourceName (file).toRawUTF8(), size);
        return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, (size_t) size);
    }

    // The images the build compiles in, decoded as the editor decodes them.
    std::vector<OvraArt::Resource> shippedImages()
    {
        std::vector<OvraArt::Resource> images;
        for (const auto& row : imageTable)
        {
            const auto bytes = resourceBytes (row.file);
            images.push_back ({ row.file, juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize()) });
        }
        return images;
    }

    // Frame f covers rows f*h to f*h + h - 1, where h = height / frames. For example, knob_med
    // frame 2 is rows 128 to 191.
    juce::Image frameOf (const juce::Image& strip, int frame, int frames)
    {
        const int h = strip.getHeight() / frames;
        return strip.getClippedImage ({ 0, frame * h, strip.getWidth(), h });
    }

    // Walks only a's size, so b must be at least as large as a. Callers pass two frames of the
    // same strip.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Every panel pixel that some frame of some control can cover: the strips' frames at their
    // places, and each slider's thumb anywhere along its travel.
    std::vector<bool> controlCoverage (const std::vector<OvraArt::Resource>& images)
    {
        // One flag per pixel of the 1000 by 400 background, at index y * 1000 + x. mark ignores
        // points off the panel.
        std::vector<bool> covered (1000 * 400, false);
        auto mark = [&] (int x, int y) { if (x >= 0 && x < 1000 && y >= 0 && y < 400) covered[(size_t) (y * 1000 + x)] = true; };

        for (const auto& c : Ovra::controlDefs)
        {
            const auto art = Ovra::artSpecFor (c.kind);
            // art.image uses the resource form, so it is turned back into a file name. The image
            // is dereferenced without a check, so every control's strip has to be among the
            // shipped images.
            const auto& strip = *OvraArt::findImage (images, juce::String (art.image).replace ("_png", ".png"));
            const bool slider = juce::String (c.kind) == "slider";
            // A slider's thumb is treated as a 15-pixel band. Its rows are read from 81 onward, so
            // 81 + 15 ends at row 96, the bottom of vslider_med.
            const int frameH = slider ? 15 : strip.getHeight() / art.frames;

            for (int f = 0; f < (slider ? 1 : art.frames); ++f)
                for (int y = 0; y < frameH; ++y)
                    for (int x = 0; x < strip.getWidth(); ++x)
                    {
                        // Pixels with alpha of 8 or less count as empty, so faint edges do not
                        // mark coverage.
                        if (strip.getPixelAt (x, (slider ? 81 : f * frameH) + y).getAlpha() <= 8)
                            continue;

                        // For sliders the thumb is stamped at every top offset from 6 to 64,
                        // covering its whole travel. Other controls are stamped once, at offset 0.
                        for (int top = slider ? 6 : 0; top <= (slider ? 64 : 0); ++top)
                            mark (c.x + x, c.y + top + y);
                    }
        }

        return covered;
    }

    // Clockwise angle from 12 o'clock of the pointer's bright pixels about the knob's centre.
    float pointerAngle (const juce::Image& frame, juce::Point<float> centre)
    {
        // Takes the centroid of opaque, bright, nearly grey pixels. n is held to at least 1 so
        // that no match does not divide by zero.
        juce::Point<float> sum;
        int n = 0;
        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
            {
                const auto c = frame.getPixelAt (x, y);
                if (c.getAlpha() > 200 && c.getBrightness() > 0.85f && c.getSaturation() < 0.2f)
                {
                    sum += { (float) x + 0.5f, (float) y + 0.5f };
                    ++n;
                }
            }

        const auto d = sum / (float) juce::jmax (1, n) - centre;
        // Because y grows downward, atan2 (d.x, -d.y) is 0 straight up and grows clockwise. A
        // pointer pointing right gives π/2.
        return std::atan2 (d.x, -d.y);
    }
} // namespace

TEST (PanelArt, EveryImageIsAnRgbaPngOfItsTabledSizeAndFrames)
{
    for (const auto& row : imageTable)
    {
        SCOPED_TRACE (row.file);
        const auto bytes = resourceBytes (row.file);
        // A PNG needs at least 33 bytes: an 8-byte signature, then IHDR's 4-byte length, 4-byte
        // type, 13 data bytes and 4-byte CRC. Bit depth is at offset 24 and colour type at 25,
        // just after width and height.
        ASSERT_GT (bytes.getSize(), 33u);

        // IHDR: bit depth 8, colour type 6 (RGBA).
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        // Bytes 1 to 3 of the PNG signature are "PNG".
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) b + 1, 3), "PNG");
        EXPECT_EQ (b[24], 8);
        EXPECT_EQ (b[25], 6);

        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.width);
        EXPECT_EQ (image.getHeight(), row.height);
        EXPECT_EQ (row.height % row.frames, 0);
    }

    // The frame counts of the strips are the ones the controls cut them into.
    for (const auto& c : Ovra::controlDefs)
    {
        const auto art = Ovra::artSpecFor (c.kind);
        const auto file = juce::String (art.image).replace ("_png", ".png");
        const auto row = std::find_if (std::begin (imageTable), std::end (imageTable),
                                       [&] (const ImageRow& r) { return file == r.file; });
        ASSERT_NE (row, std::end (imageTable)) << art.image;
        EXPECT_EQ (row->frames, art.frames) << art.image;
    }
}

TEST (PanelArt, StripFramesDifferAndKnobPointersTurnClockwise)
{
    const auto images = shippedImages();

    for (const auto& row : imageTable)
    {
        SCOPED_TRACE (row.file);
        const auto& strip = *OvraArt::findImage (images, row.file);
        // Adjacent frames must differ; two equal frames would leave a control looking unchanged
        // across a step.
        for (int f = 1; f < row.frames; ++f)
            EXPECT_FALSE (samePixels (frameOf (strip, f - 1, row.frames), frameOf (strip, f, row.frames))) << "frame " << f;
    }

    for (const auto& [file, size, centreY] : { std::tuple { "knob_med.png", 64, OvraArt::knobCentreY },
                                               std::tuple { "knob_sm.png", 32, 15.5f } })
    {
        SCOPED_TRACE (file);
        const auto& strip = *OvraArt::findImage (images, file);
        const juce::Point<float> centre ((float) size * 0.5f, centreY);
        float previous = pointerAngle (frameOf (strip, 0, 61), centre);

        // The sweep runs from -0.75π to 0.75π, 270 degrees in all, with 0.2 radians of slack at
        // each end.
        EXPECT_NEAR (previous, -0.75f * juce::MathConstants<float>::pi, 0.2f);   // low end at 7:30

        for (int f = 1; f < 61; ++f)
        {
            const float angle = pointerAngle (frameOf (strip, f, 61), centre);
            // Angles must rise strictly from frame to frame. The sweep passes through 12 o'clock
            // and never reaches the ±π jump at 6 o'clock, so no unwrapping is needed.
            EXPECT_GT (angle, previous) << "frame " << f;
            previous = angle;
        }

        EXPECT_NEAR (previous, 0.75f * juce::MathConstants<float>::pi, 0.2f);    // high end at 4:30
    }
}

TEST (PanelArt, ControlsLieOnThePanelWithoutCoveringOneAnother)
{
    // The bounds come back in the same order as controlDefs, which the size check and the
    // index-by-index tracing rely on.
    const auto art = OvraArt::controlArtBounds (shippedImages());
    const juce::Rectangle<int> panel (0, 0, 1000, 400);
    ASSERT_EQ (art.size(), std::size (Ovra::controlDefs));

    for (size_t i = 0; i < art.size(); ++i)
    {
        const auto& c = Ovra::controlDefs[i];
        SCOPED_TRACE (juce::String (c.kind) + " " + juce::String (c.paramIndex));
        EXPECT_FALSE (art[i].isEmpty());
        EXPECT_TRUE (panel.contains (art[i]));

        // Only pairs with j > i are tested, so each pair is compared once.
        for (size_t j = i + 1; j < art.size(); ++j)
            EXPECT_FALSE (art[i].intersects (art[j])) << "covers control of parameter " << Ovra::controlDefs[j].paramIndex;
    }
}

TEST (PanelArt, LabelsFitOnThePanelClearOfControlsAndEachOther)
{
    const auto images = shippedImages();
    const auto layout = OvraArt::layoutPanel (images);
    const auto covered = controlCoverage (images);
    EXPECT_TRUE (layout.problems.isEmpty()) << layout.problems.joinIntoString ("\n");

    const juce::Rectangle<float> panel (0.0f, 0.0f, 1000.0f, 400.0f);
    // The display rectangle has the 262 by 50 size of Displaypanel.png. Labels may cover neither
    // of these areas.
    const juce::Rectangle<float> display (13.0f, 340.0f, 262.0f, 50.0f), voices (29.0f, 304.0f, 25.0f, 19.0f);

    for (size_t i = 0; i < layout.legends.size(); ++i)
    {
        const auto& l = layout.legends[i];
        SCOPED_TRACE (l.text + " at " + l.box.toString());
        EXPECT_TRUE (panel.contains (l.box));
        EXPECT_FALSE (l.box.intersects (display) || l.box.intersects (voices));

        // The box is clipped to the panel before covered is indexed, so a box already failing the
        // contains check cannot index past the vector.
        const auto pixels = l.box.getSmallestIntegerContainer().getIntersection ({ 0, 0, 1000, 400 });
        int hidden = 0;
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                hidden += covered[(size_t) (y * 1000 + x)] ? 1 : 0;
        EXPECT_EQ (hidden, 0) << "pixels a control can cover";

        for (size_t j = i + 1; j < layout.legends.size(); ++j)
            EXPECT_FALSE (l.box.intersects (layout.legends[j].box)) << "overlaps " << layout.legends[j].text;
    }
}

// The committed images are what the generator draws today: edit the generator, then run
// `ovra_panel_art draw assets`.
TEST (PanelArt, CommittedImagesMatchTheirGenerator)
{
    // The comparison is on encoded PNG bytes, not pixels, so a change in the encoder's output
    // fails this too.
    for (const auto& r : OvraArt::drawAllImages())
    {
        SCOPED_TRACE (r.fileName);
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (r.image, png));
        EXPECT_TRUE (png.getMemoryBlock() == resourceBytes (r.fileName));
    }
}
