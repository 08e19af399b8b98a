// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zoravek::bench {

// Resident memory in kilobytes: the present size ("VmRSS") or the peak ("VmHWM"); -1 when
// /proc/self/status does not say.
long MemoryKb(const char* field);

// The controller's end of a pseudo-terminal in raw mode. The program opens SlavePath(); the far
// end keeps it open as well, so the line never hangs up between the program's opens.
class ControllerLine
{
public:
    ControllerLine(); // exits the benchmark when no pseudo-terminal can be had
    ~ControllerLine();
    ControllerLine(const ControllerLine&) = delete;
    ControllerLine& operator=(const ControllerLine&) = delete;

    int Fd() const { return master_; }
    const std::string& SlavePath() const { return slave_; }

private:
    int master_ = -1;
    int keep_ = -1;
    std::string slave_;
};

} // namespace zoravek::bench
