// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zoravek {

// Appends a character of the Basic Multilingual Plane (below U+10000) as UTF-8.
inline void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text as it is when it has at most maxChars characters; else its middle gives way to "…"
// so that it has maxChars, keeping both ends (a path's folder and its device name). Counts and
// cuts whole UTF-8 characters.
inline std::string ElideMiddle(std::string_view text, std::size_t maxChars)
{
    auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t chars = 0;
    for (char c : text)
        chars += isLead(c) ? 1 : 0;
    if (chars <= maxChars || maxChars < 3)
        return std::string(text);
    const std::size_t tail = (maxChars - 1) / 2;
    const std::size_t head = maxChars - 1 - tail;
    // Byte offsets of the head's end and the tail's start, each at a character's lead byte.
    std::size_t headEnd = 0;
    for (std::size_t seen = 0; headEnd < text.size(); ++headEnd) {
        if (isLead(text[headEnd]) && seen++ == head)
            break;
    }
    std::size_t tailStart = text.size();
    for (std::size_t seen = 0; tailStart > 0 && seen < tail;) {
        --tailStart;
        if (isLead(text[tailStart]))
            ++seen;
    }
    std::string out(text.substr(0, headEnd));
    out += "\u2026";
    out += text.substr(tailStart);
    return out;
}

} // namespace zoravek
