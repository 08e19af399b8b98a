// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace zoravek {

// Bytes from the line as the status lines show them, one character per byte, in UTF-8: 0x20 to
// 0x7E as they are, 0x80 to 0xFF as the Cyrillic Windows code page 1251 has them (0x98, which it
// leaves undefined, as U+0098 like Windows does), and the control bytes 0x00 to 0x1F and 0x7F as
// their Unicode control pictures (U+2400 + byte, U+2421), so line noise shows instead of cutting
// the line short.
std::string ReportText(std::string_view bytes);

} // namespace zoravek
