#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

namespace zoravek {

// A map picture that cannot be loaded: "Cannot open file %s", "Stream read error",
// "Bitmap image is not valid", or the system's error.
class EMapLoadError : public Exception
{
public:
    using Exception::Exception;
};

// A decoded map: always QImage::Format_RGB32. A file of one bit per pixel has white as its
// see-through colour, whatever its bottom-left pixel is, so the control must know.
struct LoadedBitmap
{
    QImage image;
    bool oneBit = false;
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
