#pragma once

// The simulated rotator controller as a child process, ended when the test ends. ROTATOR_SIM is
// the built simulator's path, given by the build.

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace zoravek::testing {

class Simulator
{
public:
    explicit Simulator(std::vector<std::string> args)
    {
        args.insert(args.begin(), ROTATOR_SIM);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ROTATOR_SIM, nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    ~Simulator()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

} // namespace zoravek::testing
