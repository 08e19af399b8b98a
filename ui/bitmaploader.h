// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

namespace zoravek {

// A map picture that cannot be loaded: "Cannot open file %s", "Stream read error",
// "Bitmap image is not valid", or the system's error.
class EMapLoadError : public Exception
{
public:
    using Exception::Exception;
};

// Which file a path names and the state of its content: two equal identities mean the file was
// neither replaced nor written in between (times to the nanosecond, as the file system keeps them).
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at the path now; nullopt when it cannot be examined.
std::optional<FileIdentity> ExamineFile(const std::string& path);

// A decoded map: always QImage::Format_RGB32. A file of one bit per pixel has white as its
// see-through colour, whatever its bottom-left pixel is, so the control must know.
struct LoadedBitmap
{
    QImage image;
    bool oneBit = false;
    FileIdentity file; // the file as it was opened for this load (LoadBitmapFile only)
};

// The largest map we decode, in bytes of 32-bit pixels: big maps load, absurd headers do not.
inline constexpr std::int64_t kMaxMapBytes = std::int64_t { 1 } << 30;

// Lets Qt's image reader allocate as much as our own header checks allow: its default limit
// refuses ordinary large maps. Call once before the first decode (program start, test main).
void AllowLargeMaps();

// The text of a failure the system reports with its error code: "System Error.  Code: N.", a line
// break and the system's own text.
std::string SystemErrorText(int code);

// Reads a Windows bitmap file whole and decodes it into one 32-bit image. Raises EMapLoadError.
LoadedBitmap LoadBitmapFile(const std::string& path);
// The same on bytes already in memory.
LoadedBitmap DecodeBitmap(const QByteArray& bytes);

} // namespace zoravek
