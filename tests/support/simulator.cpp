// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/simulator.h"

#include "tests/support/waiting.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zoravek::testing {

namespace fs = std::filesystem;

Simulator::Simulator(std::vector<std::string> options, std::string link)
    : link_(std::move(link))
{
    if (link_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "zoravek-sim-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        link_ = (folder_ / "rotator").string();
    }
    options.insert(options.begin(), ROTATOR_SIM);
    options.push_back(link_);
    std::vector<char*> argv;
    for (auto& option : options)
        argv.push_back(option.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that dies (a sanitizer's halt) takes its simulator along: an orphan would keep
        // the test runner waiting on its output for as long as it runs.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(127);
        ::execve(ROTATOR_SIM, argv.data(), environ);
        ::_exit(127);
    }
}

Simulator::~Simulator()
{
    Stop();
    if (!folder_.empty())
        fs::remove_all(folder_);
}

bool Simulator::Ready() const
{
    struct stat st
    {
    };
    return Running() && PollFor([&] { return ::lstat(link_.c_str(), &st) == 0; });
}

int Simulator::Stop()
{
    if (pid_ > 0)
        ::kill(pid_, SIGTERM);
    return Wait();
}

int Simulator::Wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace zoravek::testing
