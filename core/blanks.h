// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace zoravek {

// Blanks around what the operator types and what files and datagrams carry: spaces, tabs and line
// ends.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace zoravek
