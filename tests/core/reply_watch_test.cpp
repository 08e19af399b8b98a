// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/reply_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zoravek {
namespace {

    using namespace std::chrono_literals;
    using Clock = ReplyWatch::Clock;

    TEST(ReplyWatch, SilenceTable)
    {
        const Clock::time_point t0 = Clock::now();
        enum class Step { Command, Valid };
        struct Row
        {
            const char* name;
            std::vector<std::pair<Step, Clock::duration>> steps;
            bool moving;
            std::optional<Clock::duration> silentFrom; // after t0
        };
        const Row rows[] = {
            { "nothing sent, standing: nothing awaited", {}, false, std::nullopt },
            { "command, no answer", { { Step::Command, 1s } }, true, 4s },
            { "command answered, still moving: three seconds after the answer",
                { { Step::Command, 1s }, { Step::Valid, 2s } }, true, 5s },
            { "command answered, arrived", { { Step::Command, 1s }, { Step::Valid, 2s } }, false,
                std::nullopt },
            { "command while a report is fresh: three seconds from the command",
                { { Step::Valid, 1s }, { Step::Command, 2s } }, false, 5s },
            { "a second command restarts the wait",
                { { Step::Command, 1s }, { Step::Command, 2500ms } }, true, 5500ms },
            { "report before any command, standing", { { Step::Valid, 1s } }, false, std::nullopt },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            ReplyWatch watch;
            for (const auto& [step, at] : row.steps) {
                if (step == Step::Command)
                    watch.CommandSent(t0 + at);
                else
                    watch.ValidReport(t0 + at);
            }
            const auto silent = watch.SilentFrom(row.moving);
            ASSERT_EQ(silent.has_value(), row.silentFrom.has_value());
            if (silent) {
                EXPECT_EQ(*silent - t0, *row.silentFrom);
            }
        }
    }

} // namespace
} // namespace zoravek
