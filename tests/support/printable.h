// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bytes as a failing test shows them: CR and LF by name (LF also breaks the line, so a file reads
// as a file), other control bytes and DEL by number, text (ASCII and UTF-8) as it is.

#include <string>

namespace zoravek::testing {

inline std::string Printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>\n";
        else if (c < 32 || c == 127) {
            // Appended piecewise: g++ 12 at -O3 warns falsely (-Wrestrict) on "<" + std::string.
            out += '<';
            out += std::to_string(c);
            out += '>';
        } else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace zoravek::testing
