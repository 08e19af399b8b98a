// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace zoravek::mapmaker {

// The picture as a standard Windows bitmap: BITMAPINFOHEADER, 24 bits per pixel, uncompressed,
// bottom-up rows padded to four bytes, 2835 pixels per metre (72 per inch).
std::vector<std::uint8_t> EncodeBmp24(const QImage& image);

// Writes the bytes to a temporary file beside the path and renames it into place, so a program
// reading the map never sees half a file. Throws zoravek::Exception with the reason.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace zoravek::mapmaker
