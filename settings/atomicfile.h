// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/errors.h"

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zoravek {

// The system refused to write a file. Callers word their own message; this one carries the path,
// the errno of the step that failed and the system's text for it.
class FileWriteError : public Exception
{
public:
    FileWriteError(
        const std::string& path, int error, bool folderRefused, bool fileRefused = false);
    int Error() const { return error_; }
    // No file could be made beside the path: its folder takes no new files (no right to it, or
    // mounted read-only), which says nothing about the file already there.
    bool FolderRefusedNewFile() const { return folderRefused_; }
    // The file already there is not the operator's to write, and was left as it is.
    bool FileRefused() const { return fileRefused_; }

private:
    int error_;
    bool folderRefused_;
    bool fileRefused_;
};

// Makes bytes the whole contents of path: written to a temporary file beside it, synced, renamed
// over it, then the folder synced, so that a crash or a full disk leaves the old file or the new
// one, never a mix. A symbolic link is followed and the file it names replaced. An existing file
// keeps its mode; a new one gets 0666 less the process umask. An existing file the operator may
// not write (no write bit for anyone, or no right to it) is not replaced: FileRefused(), EACCES.
// Throws FileWriteError.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// The same with the file's mode given, whether or not one was there (the temporary file is made
// for the owner alone, so a file kept from others is never readable on the way).
void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// The fallback for an existing file whose folder refuses new files: not atomic, so the whole new
// contents are written over the old before the file is cut to their length, then synced; a
// failure part-way leaves at worst old bytes after the new ones, never a shortened file. A file
// with no write bit for anyone is left as it is, as above. Throws FileWriteError.
void RewriteFileInPlace(const std::string& path, std::string_view bytes);

} // namespace zoravek
