// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a section of the settings file holds and what is written back, as plain pairs: the code
// that reads or builds settings needs no file for it.

#include <string>

namespace zoravek {

// One key's new value, for writing several in one go.
struct IniSetting
{
    std::string section;
    std::string key;
    std::string value;
    bool remove = false; // the key's line is taken out of the file instead; value unused
};

// A key of a section and its value, as read.
struct IniKeyValue
{
    std::string key;
    std::string value;

    bool operator==(const IniKeyValue&) const = default;
};

} // namespace zoravek
