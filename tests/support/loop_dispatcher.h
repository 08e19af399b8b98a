// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/comport.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zoravek {

// A dispatcher without a window: the thread that calls RunPending() or RunUntil() plays the
// window's thread. For tests, benchmarks and tools.
class LoopDispatcher : public Dispatcher
{
public:
    void Post(std::function<void()> call) override;
    void HandlerError(const std::exception& error) override;

    // Runs the calls posted so far, in order, on the calling thread; returns how many ran.
    int RunPending();
    // Runs posted calls on the calling thread as they come until done() holds or the timeout
    // has passed; returns done().
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Posted calls not run yet.
    std::size_t Queued() const;
    // Messages of the errors that left handed-over handlers, oldest first.
    std::vector<std::string> HandlerErrors() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::string> errors_;
};

} // namespace zoravek
