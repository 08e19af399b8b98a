// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <string_view>

namespace zoravek::mapmaker {

// Labels in a built-in 5 by 7 pixel face, so a map comes out the same on every machine and needs
// no font or display. Knows digits, Latin capitals, "к", "м", "k", "m" (the kilometres of either
// language), "-", the space, and the no-break space and "," that group thousands in either
// language; other lower-case Latin letters are drawn as capitals.

// Width and height in map pixels of the text at the given scale.
int TextWidth(std::string_view utf8, int scale);
int TextHeight(int scale);

// Draws the text with its top-left corner at (x, y), each glyph pixel a scale-by-scale block, over
// a one-pixel halo in the halo colour so it reads over lines.
void DrawText(QImage& image, int x, int y, std::string_view utf8, int scale, QRgb ink, QRgb halo);

} // namespace zoravek::mapmaker
