// Ovra — the panel's images, decoded once while a panel lives, and the hit masks made from them.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <vector>

namespace Ovra
{

/** Where a kind's art can appear inside its control, whatever the control's state: the pixels
    that some frame draws, or for a slider those its thumb covers somewhere along its travel. */
struct HitMask
{
    int width = 0;
    int height = 0;
    std::vector<bool> drawn;

    bool contains (int x, int y) const noexcept
    {
        return juce::isPositiveAndBelow (x, width) && juce::isPositiveAndBelow (y, height)
               && drawn[(size_t) (y * width + x)];
    }
};

/** The hit mask of a kind's art, from its image strip of `frames` frames; null when the strip is
    null. Made once per kind and shelf. */
std::shared_ptr<const HitMask> hitMaskFor (const juce::String& kind, const juce::Image& strip, int frames);

/** Decoded panel images by resource name. While one is held through a
    juce::SharedResourcePointer (the panel holds one for its whole life), loadImage decodes each
    resource once and hands out that one image, so every control of a kind shares one strip. */
struct ImageShelf
{
    std::map<juce::String, juce::Image> images;
    std::map<juce::String, std::shared_ptr<const HitMask>> hitMasks;
};

/** An image resource by name, decoded once per shelf; a null image when the name is null or no
    resource has it. */
juce::Image loadImage (const char* resourceName);

} // namespace Ovra
