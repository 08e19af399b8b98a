// SPDX-License-Identifier: GPL-3.0-or-later
// Report bytes shown one character per byte, checked over all 256 byte values.
#include "core/reporttext.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <string>

namespace zoravek {
namespace {

    // The C library's own code page 1251 table, an independent reference for 0x80 to 0xFF.
    std::string Cp1251ByTheCLibrary(unsigned char byte)
    {
        const iconv_t cd = iconv_open("UTF-8", "CP1251");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return "?";
        char in[1] = { static_cast<char>(byte) };
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const std::size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        iconv_close(cd);
        if (done == static_cast<std::size_t>(-1))
            return "undefined";
        return std::string(out, sizeof out - outLeft);
    }

    TEST(ReportText, EveryByteIsOneCharacter)
    {
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << b);
            const std::string shown = ReportText(std::string(1, static_cast<char>(byte)));
            std::string want;
            if (b < 0x20) {
                // U+2400 + byte in UTF-8: E2 90 80+byte.
                want = { '\xE2', '\x90', static_cast<char>(0x80 + b) };
            } else if (b == 0x7F) {
                want = "\u2421";
            } else if (b < 0x80) {
                want = std::string(1, static_cast<char>(b));
            } else if (b == 0x98) {
                want = "\u0098"; // left undefined by the code page; Windows passes it through
            } else {
                want = Cp1251ByTheCLibrary(byte);
            }
            EXPECT_EQ(shown, want);
        }
    }

    TEST(ReportText, NamedBytesAndWholeReports)
    {
        const struct
        {
            const char* name;
            std::string bytes;
            std::string shown;
        } rows[] = {
            { "digits", "123", "123" },
            { "carriage return", "5\r", "5\u240D" },
            { "NUL keeps the rest visible",
                std::string("1\0"
                            "2",
                    3),
                "1\u24002" },
            { "delete", "\x7F", "\u2421" },
            { "capital A in 1251", "\xC0", "А" },
            { "small ya in 1251", "\xFF", "я" },
            { "numero sign", "\xB9", "№" },
            { "yo", "\xA8\xB8", "Ёё" },
            { "nothing", "", "" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(ReportText(row.bytes), row.shown);
        }
    }

} // namespace
} // namespace zoravek
