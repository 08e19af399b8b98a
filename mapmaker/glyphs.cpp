// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/glyphs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace zoravek::mapmaker {

namespace {

    constexpr int kGlyphWidth = 5;
    constexpr int kGlyphHeight = 7;
    constexpr int kAdvance = 6;

    struct Glyph
    {
        char32_t code;
        std::array<std::uint8_t, kGlyphHeight> rows; // bit 4 is the left column
    };

    constexpr Glyph kGlyphs[] = {
        { U' ', { 0, 0, 0, 0, 0, 0, 0 } },
        { U'\u00A0', { 0, 0, 0, 0, 0, 0, 0 } }, // between the thousands in Russian
        { U',', { 0, 0, 0, 0, 0b00110, 0b00010, 0b00100 } }, // between them in English
        { U'-', { 0, 0, 0, 0b11111, 0, 0, 0 } },
        { U'0', { 0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110 } },
        { U'1', { 0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110 } },
        { U'2', { 0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111 } },
        { U'3', { 0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110 } },
        { U'4', { 0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010 } },
        { U'5', { 0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110 } },
        { U'6', { 0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110 } },
        { U'7', { 0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000 } },
        { U'8', { 0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110 } },
        { U'9', { 0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100 } },
        { U'A', { 0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001 } },
        { U'B', { 0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110 } },
        { U'C', { 0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110 } },
        { U'D', { 0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100 } },
        { U'E', { 0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111 } },
        { U'F', { 0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000 } },
        { U'G', { 0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111 } },
        { U'H', { 0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001 } },
        { U'I', { 0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110 } },
        { U'J', { 0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100 } },
        { U'K', { 0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001 } },
        { U'L', { 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111 } },
        { U'M', { 0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001 } },
        { U'N', { 0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001 } },
        { U'O', { 0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110 } },
        { U'P', { 0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000 } },
        { U'Q', { 0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101 } },
        { U'R', { 0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001 } },
        { U'S', { 0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110 } },
        { U'T', { 0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100 } },
        { U'U', { 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110 } },
        { U'V', { 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100 } },
        { U'W', { 0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010 } },
        { U'X', { 0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001 } },
        { U'Y', { 0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100 } },
        { U'Z', { 0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111 } },
        { U'k', { 0b10000, 0b10000, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010 } },
        { U'm', { 0, 0, 0b11010, 0b10101, 0b10101, 0b10001, 0b10001 } },
        { U'к', { 0, 0, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010 } },
        { U'м', { 0, 0, 0b10001, 0b11011, 0b10101, 0b10001, 0b10001 } },
    };

    std::vector<char32_t> Decode(std::string_view utf8)
    {
        std::vector<char32_t> out;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            if (b < 0x80) {
                out.push_back(b);
                i += 1;
            } else if ((b & 0xe0) == 0xc0 && i + 1 < utf8.size()) {
                out.push_back(
                    char32_t((b & 0x1fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu)));
                i += 2;
            } else {
                out.push_back(U'?');
                i += 1;
            }
        }
        return out;
    }

    const Glyph* Find(char32_t c)
    {
        for (const Glyph& g : kGlyphs)
            if (g.code == c)
                return &g;
        if (c >= U'a' && c <= U'z')
            return Find(c - U'a' + U'A');
        return nullptr;
    }

    void Fill(QImage& image, int x, int y, int w, int h, QRgb colour)
    {
        const int x0 = std::max(x, 0), x1 = std::min(x + w, image.width());
        const int y0 = std::max(y, 0), y1 = std::min(y + h, image.height());
        for (int row = y0; row < y1; ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            std::fill(line + x0, line + std::max(x0, x1), colour);
        }
    }

    template <typename PixelFn> void ForEachPixel(std::string_view utf8, int scale, PixelFn fn)
    {
        int pen = 0;
        for (char32_t c : Decode(utf8)) {
            if (const Glyph* g = Find(c))
                for (int r = 0; r < kGlyphHeight; ++r)
                    for (int col = 0; col < kGlyphWidth; ++col)
                        if (g->rows[r] & (1u << (kGlyphWidth - 1 - col)))
                            fn(pen + col * scale, r * scale);
            pen += kAdvance * scale;
        }
    }

} // namespace

int TextWidth(std::string_view utf8, int scale)
{
    const auto n = static_cast<int>(Decode(utf8).size());
    return n == 0 ? 0 : (n * kAdvance - 1) * scale;
}

int TextHeight(int scale)
{
    return kGlyphHeight * scale;
}

void DrawText(QImage& image, int x, int y, std::string_view utf8, int scale, QRgb ink, QRgb halo)
{
    ForEachPixel(utf8, scale,
        [&](int dx, int dy) { Fill(image, x + dx - 1, y + dy - 1, scale + 2, scale + 2, halo); });
    ForEachPixel(
        utf8, scale, [&](int dx, int dy) { Fill(image, x + dx, y + dy, scale, scale, ink); });
}

} // namespace zoravek::mapmaker
