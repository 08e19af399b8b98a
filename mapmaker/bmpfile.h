// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace zoravek::mapmaker {

// The picture as a standard Windows bitmap: BITMAPINFOHEADER, 24 bits per pixel, uncompressed,
// bottom-up rows padded to four bytes, 2835 pixels per metre (72 per inch).
std::vector<std::uint8_t> EncodeBmp24(const QImage& image);

} // namespace zoravek::mapmaker
