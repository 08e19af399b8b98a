// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks that build the window start it with.

#include "ui/errorbox.h"
#include "ui/form1.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zoravek::bench {

// The window lists no serial ports: a benchmark never touches a device of the machine.
inline FormOptions WithoutPorts()
{
    FormOptions options;
    options.listPorts
        = [] { return std::optional<std::vector<std::string>>(std::vector<std::string> {}); };
    return options;
}

// An error box would wait for a click no one gives: its text goes to standard error instead.
inline void PrintErrorBoxes(const char* who = "error box")
{
    ShowErrorBox = [who](QWidget*, const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", who, message.c_str());
    };
}

} // namespace zoravek::bench
