// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting without an event loop, for tests whose other side runs on threads of its own.

#include <time.h>
#include <unistd.h>

#include <chrono>

namespace zoravek::testing {

// Generous: the machine is shared, and only a broken program ever waits this long.
inline constexpr std::chrono::seconds kPatience { 10 };

// Waits for a condition another thread or process makes true, polling gently.
template <typename Condition> bool PollFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(2000);
    }
    return true;
}

inline double ProcessCpuSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace zoravek::testing
