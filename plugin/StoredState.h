// Ovra — what a host state holds that Ovra knows.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace Ovra
{

/** The tree of a state in JUCE's binary XML, keeping only what Ovra knows of it:
    - the root, whose tag must equal `type` but for letter case, and keeps its own;
    - of its properties, "program", "trim", "factoryBank", "bankName" and "bankData", as text;
    - one "PARAM" child (a tag in any letter case) per parameter whose "id" Ovra knows, in the order
      in which the ids first come, with the "value" of the last as a number, and none where that
      is no finite float, so the parameter takes its default.
    Everything else is left unread, so that it costs a restore nothing beyond the parse and is
    never written into a later state. Nothing when the data is not such a document. */
std::optional<juce::ValueTree> readStoredState (const void* data, int sizeInBytes, const juce::Identifier& type);

} // namespace Ovra
