// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/loop_dispatcher.h"

#include <algorithm>
#include <utility>

namespace zoravek {

void LoopDispatcher::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(call));
    }
    posted_.notify_all();
}

void LoopDispatcher::HandlerError(const std::exception& error)
{
    std::lock_guard lock(mutex_);
    errors_.emplace_back(error.what());
}

int LoopDispatcher::RunPending()
{
    int ran = 0;
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return ran;
            call = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run without the lock: a call may post again or block on the poster.
        call();
        ++ran;
    }
}

bool LoopDispatcher::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        RunPending();
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // The condition may also turn true without a post (bytes on the far side), so look
        // again every few milliseconds.
        const auto wake = std::min(deadline, now + std::chrono::milliseconds(5));
        std::unique_lock lock(mutex_);
        posted_.wait_until(lock, wake, [this] { return !queue_.empty(); });
    }
}

std::size_t LoopDispatcher::Queued() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::vector<std::string> LoopDispatcher::HandlerErrors() const
{
    std::lock_guard lock(mutex_);
    return errors_;
}

} // namespace zoravek
