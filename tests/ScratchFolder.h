// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace OvraTest
{
/** A scratch folder for one test, removed afterwards. */
struct Scratch
{
    juce::TemporaryFile folderName;
    juce::File folder { folderName.getFile() };
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (text, false, false, "\r\n");
        return f;
    }
};
} // namespace OvraTest
