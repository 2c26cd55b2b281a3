// Ovra — the panel's images, decoded once, and the hit masks made from them.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArtImages.h"

#include "ControlTable.h"
#include "OvraAssets.h"

namespace Ovra
{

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
