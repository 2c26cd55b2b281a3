// Ovra — reading and writing the user's patch and bank files on disk.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAccess.h"

#include <memory>
#include <utility>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdlib>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace Ovra
{

namespace
{
    /** A short hidden name for a file being saved: whatever its target is called, it stays far
        under any file system's name limit, and no chooser's pattern matches it. */
    juce::String temporaryName()
    {
        return ".ovra-save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
    }
} // namespace

juce::File withSaveExtension (const juce::File& chosen, const juce::String& extension)
{
    const auto name = chosen.getFileName();
    const auto wanted = "." + extension;

    if (name.endsWithIgnoreCase (wanted))
        return chosen;

    for (const juce::String own : { ".xmlpreset", ".xmlbank", ".vstpreset" })
        if (name.endsWithIgnoreCase (own) && name.length() > own.length())
            return chosen.getSiblingFile (name.dropLastCharacters (own.length()) + wanted);

    return chosen.getSiblingFile (name + wanted);
}

#if ! JUCE_WINDOWS
//==============================================================================
namespace
{
    struct FileDescriptor
    {
        int fd = -1;
        ~FileDescriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        /** Closes now, reporting whether the close succeeded (a failed close can mean lost data). */
        bool close()
        {
            const int result = ::close (std::exchange (fd, -1));
            return result == 0;
        }
    };

    /** Reads to the end, up to `limit` bytes, growing the buffer from its size as needed. */
    bool readUpTo (int fd, size_t limit, juce::MemoryBlock& buffer, size_t& total)
    {
        total = 0;

        for (;;)
        {
            if (total == buffer.getSize())
            {
                if (total >= limit)
                    return true;
                buffer.setSize (juce::jmin (limit, total * 2 + 4096));
            }

            const auto n = ::read (fd, static_cast<char*> (buffer.getData()) + total, buffer.getSize() - total);

            if (n == 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
            if (n > 0)
                total += (size_t) n;
        }
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            const auto n = ::write (fd, bytes, size);

            if (n < 0 && errno == EINTR)
                continue;
            // A full disk or a file size limit shows as a short write, then an error.
            if (n <= 0)
                return false;

            bytes += n;
            size -= (size_t) n;
        }

        return true;
    }

    /** False only when the system reports that the data may not have reached the disk; a file
        system that offers no syncing at all is taken as it is. */
    bool syncToDisk (int fd)
    {
       #if JUCE_MAC
        // fsync leaves the data in the drive's cache on macOS.
        if (::fcntl (fd, F_FULLFSYNC) == 0)
            return true;
       #endif
        return ::fsync (fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS;
    }

    /** Where a save to `target` goes: the target itself when it is missing or a writable regular
        file, the file a symbolic link leads to when that is one. False for anything else. An
        existing file's permissions go to `mode`; a new file gets 0 there. */
    bool resolveSaveTarget (const juce::File& target, std::string& destination, mode_t& mode)
    {
        destination = target.getFullPathName().toStdString();
        mode = 0;
        struct stat info {};

        if (::lstat (destination.c_str(), &info) != 0)
            return errno == ENOENT;

        if (S_ISLNK (info.st_mode))
        {
            std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (destination.c_str(), nullptr), &std::free);
            if (resolved == nullptr || ::stat (resolved.get(), &info) != 0)
                return false;
            destination = resolved.get();
        }

        // Root may write anything; a file nobody may write is still not overwritten.
        if (! S_ISREG (info.st_mode) || (info.st_mode & 0222) == 0 || ::access (destination.c_str(), W_OK) != 0)
            return false;

        mode = info.st_mode & 0777;
        return true;
    }

    /** A new hidden file beside `destination`, opened for writing; a new file's permissions are
        what the umask allows, as for any file the user creates. */
    bool createTemporaryBeside (const std::string& destination, std::string& path, FileDescriptor& out)
    {
        const auto folder = juce::File (destination).getParentDirectory();

        for (int attempt = 0; attempt < 8; ++attempt)
        {
            path = folder.getChildFile (temporaryName()).getFullPathName().toStdString();
            out.fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

            if (out.fd >= 0)
                return true;
            if (errno != EEXIST)
                return false;
        }

        return false;
    }

    /** Makes a finished rename survive a crash; a folder that cannot be synced is left as it is. */
    void syncFolderOf (const std::string& path)
    {
        const auto folder = juce::File (path).getParentDirectory().getFullPathName().toStdString();
        FileDescriptor dir { ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
        if (dir.fd >= 0)
            ::fsync (dir.fd);
    }
} // namespace

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto path = file.getFullPathName().toStdString();
    struct stat info {};

    // Look before opening, so no device is opened at all; then check what was opened, in case
    // the path changed in between. Opening without blocking keeps a FIFO from stalling.
    if (path.empty() || ::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    FileDescriptor in { ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };

    if (in.fd < 0 || ::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
        return false;

    // One byte past the cap shows a file that grew since it was measured.
    const auto limit = (size_t) maxBytes + 1;
    juce::MemoryBlock buffer (juce::jmin (limit, (size_t) info.st_size + 1));
    size_t total = 0;

    if (! readUpTo (in.fd, limit, buffer, total) || total > (size_t) maxBytes)
        return false;

    buffer.setSize (total);
    bytes.swapWith (buffer);
    return true;
}

bool replaceFileContents (const juce::File& target, const void* data, size_t size)
{
    std::string destination, temporary;
    mode_t mode = 0;
    FileDescriptor out;

    if (! resolveSaveTarget (target, destination, mode) || ! createTemporaryBeside (destination, temporary, out))
        return false;

    // A replaced file keeps its permissions where the file system holds them.
    if (mode != 0)
        ::fchmod (out.fd, mode);

    struct stat written {};
    bool ok = writeAll (out.fd, data, size) && syncToDisk (out.fd)
              && ::fstat (out.fd, &written) == 0 && written.st_size == (off_t) size;
    ok = out.close() && ok;
    ok = ok && ::rename (temporary.c_str(), destination.c_str()) == 0;

    if (! ok)
    {
        ::unlink (temporary.c_str());
        return false;
    }

    syncFolderOf (destination);
    return true;
}

#else
//==============================================================================
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);
    juce::MemoryBlock buffer;

    // At most one byte past the cap, which shows a file that grew since it was measured.
    if (! in.openedOk() || in.readIntoMemoryBlock (buffer, (juce::pointer_sized_int) maxBytes + 1) > (size_t) maxBytes
        || in.getStatus().failed())
        return false;

    bytes.swapWith (buffer);
    return true;
}

bool replaceFileContents (const juce::File& target, const void* data, size_t size)
{
    const auto destination = target.isSymbolicLink() ? target.getLinkedTarget() : target;

    if ((destination.exists() && (! destination.existsAsFile() || ! destination.hasWriteAccess()))
        || ! destination.getParentDirectory().isDirectory())
        return false;

    auto temporary = destination.getSiblingFile (temporaryName());
    for (int attempt = 0; attempt < 8 && temporary.exists(); ++attempt)
        temporary = destination.getSiblingFile (temporaryName());

    if (temporary.exists())
        return false;

    bool ok = false;
    {
        juce::FileOutputStream out (temporary);
        ok = out.openedOk() && out.write (data, size);
        out.flush();   // also asks the system to put the data on disk
        ok = ok && out.getStatus().wasOk();
    }

    ok = ok && temporary.getSize() == (juce::int64) size && temporary.replaceFileIn (destination);

    if (! ok)
        temporary.deleteFile();

    return ok;
}
#endif

} // namespace Ovra
