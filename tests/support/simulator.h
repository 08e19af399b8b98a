// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The built simulated rotator controller as a child process on a link of its own, ended when the
// test ends.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zoravek::testing {

class Simulator
{
public:
    // Starts it with `options` on `link`; with no link given, on one in a new temporary folder.
    explicit Simulator(std::vector<std::string> options, std::string link = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool Running() const { return pid_ > 0; }
    // Running, and its link is there within the tests' patience.
    bool Ready() const;
    const std::string& Link() const { return link_; }

    // Ends it as the operator would, with Ctrl-C or a kill; returns its exit status.
    int Stop();
    // Waits for it to end by itself; returns its exit status.
    int Wait();

private:
    std::filesystem::path folder_; // the temporary folder it made, if any
    std::string link_;
    pid_t pid_ = -1;
};

} // namespace zoravek::testing
