// Ovra — reading and writing the user's patch and bank files on disk.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace Ovra
{

/** Reads a regular file, or a symbolic link to one, whole. A FIFO, device, folder or socket is
    refused without waiting on it, and nothing past `maxBytes` is ever read: a file larger than
    that is refused. False leaves `bytes` empty. */
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

/** Makes `target` hold exactly these bytes, or leaves it as it was. The bytes go to a hidden
    temporary file beside it, are checked written in full and synced, and only then is that file
    moved over the target; on any failure the temporary file is removed.

    The target must be missing, a writable regular file, or a symbolic link to one: a link is kept
    and the file it points at is replaced. A folder, device, FIFO, broken link or read-only file is
    refused unchanged. */
bool replaceFileContents (const juce::File& target, const void* data, size_t size);

/** The file a save writes when the user chose `chosen`: the name as typed with "." + `extension`
    after it, unless it already ends so. A name that ends in one of the other patch or bank
    extensions has that one replaced; no other part of a name is taken for an extension. */
juce::File withSaveExtension (const juce::File& chosen, const juce::String& extension);

} // namespace Ovra
