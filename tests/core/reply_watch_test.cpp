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
        enum class Step { Command, Valid, Opened };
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
            { "a second command does not restart the wait",
                { { Step::Command, 1s }, { Step::Command, 2500ms } }, true, 4s },
            { "commands every 1.2 s, never answered: three seconds from the first",
                { { Step::Command, 1s }, { Step::Command, 2200ms }, { Step::Command, 3400ms },
                    { Step::Command, 4600ms }, { Step::Command, 5800ms } },
                false, 4s },
            { "answered, then a new command: three seconds from that command",
                { { Step::Command, 1s }, { Step::Valid, 2s }, { Step::Command, 6s },
                    { Step::Command, 7s } },
                false, 9s },
            { "moving, answered, then commands unanswered: from the first of them",
                { { Step::Command, 1s }, { Step::Valid, 1500ms }, { Step::Command, 2s },
                    { Step::Command, 3s } },
                true, 5s },
            { "unanswered before the line was opened again: from the new command",
                { { Step::Command, 1s }, { Step::Opened, 10s }, { Step::Command, 11s } }, false,
                14s },
            { "opened again while moving: three seconds from the opening",
                { { Step::Command, 1s }, { Step::Valid, 2s }, { Step::Opened, 10s } }, true, 13s },
            { "report before any command, standing", { { Step::Valid, 1s } }, false, std::nullopt },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            ReplyWatch watch;
            for (const auto& [step, at] : row.steps) {
                if (step == Step::Command)
                    watch.CommandSent(t0 + at);
                else if (step == Step::Valid)
                    watch.ValidReport(t0 + at);
                else
                    watch.LineOpened(t0 + at);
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
