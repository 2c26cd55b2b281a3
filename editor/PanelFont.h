// Ovra — the typeface of the panel's texts.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Ovra
{

/** The bold face the panel's labels, read-out and patch name are set in, at `height` pixels. */
juce::Font boldPanelFont (float height);

} // namespace Ovra
