// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/stationfollow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zoravek::stationnet {
namespace {

    using namespace std::chrono_literals;

    // What WSJT-X sends while its operator types, and what the antenna follows of it.
    class Typing
    {
    public:
        // A Status a keystroke later than the last one.
        void Key(const std::string& call, const std::string& grid)
        {
            now += 250ms;
            Hear(call, grid);
        }
        void Hear(const std::string& call, const std::string& grid)
        {
            settle.Heard(WsjtxStatus { "WSJT-X", call, grid }, now);
            Poll();
        }
        // Every call and grid followed by the time given, asked as the window's timer would.
        void Wait(Clock::duration time)
        {
            const Clock::time_point until = now + time;
            while (const auto due = settle.Due()) {
                if (*due > until)
                    break;
                now = *due;
                Poll();
            }
            now = until;
            Poll();
        }

        Clock::time_point now {};
        DxSettle settle;
        std::vector<std::string> followed;

    private:
        void Poll()
        {
            if (const auto status = settle.Settled(now))
                followed.push_back(status->dxCall + "|" + status->dxGrid);
        }
    };

    TEST(DxSettle, FollowsWhatWasTypedOnceItSettledAndNothingOnTheWay)
    {
        Typing wsjtx;
        for (const char* call : { "R", "R1", "R1F", "R1FJ", "R1FJL" })
            wsjtx.Key(call, "");
        EXPECT_TRUE(wsjtx.followed.empty()) << "nothing while typing";
        wsjtx.Wait(kDxSettle - 1ms);
        EXPECT_TRUE(wsjtx.followed.empty()) << "not yet settled";
        wsjtx.Wait(1ms);
        EXPECT_EQ(wsjtx.followed, std::vector<std::string> { "R1FJL|" });

        // Repeats of the same Status, for minutes: nothing more.
        for (int i = 0; i < 100; ++i) {
            wsjtx.Wait(2s);
            wsjtx.Hear("R1FJL", "");
        }
        EXPECT_EQ(wsjtx.followed.size(), 1u);

        // Another call, its grid cleared and a six-character grid typed, with the empty grid
        // WSJT-X sends half way: one aim, at the whole grid.
        wsjtx.followed.clear();
        for (const char* call : { "V", "VK", "VK2", "VK2A", "VK2AB", "VK2ABC" })
            wsjtx.Key(call, "");
        for (const char* grid : { "Q", "QF", "QF5", "QF56", "", "QF56od" })
            wsjtx.Key("VK2ABC", grid);
        wsjtx.Wait(10s);
        EXPECT_EQ(wsjtx.followed, std::vector<std::string> { "VK2ABC|QF56od" });
    }

    TEST(DxSettle, TheSameDxTypedOverItselfIsNotFollowedAgain)
    {
        Typing wsjtx;
        wsjtx.Hear("JA1ABC", "PM95");
        wsjtx.Wait(5s);
        for (const char* call : { "J", "JA", "JA1", "JA1A", "JA1AB", "JA1ABC" })
            wsjtx.Key(call, "");
        for (const char* grid : { "P", "PM", "PM9", "PM95" })
            wsjtx.Key("JA1ABC", grid);
        wsjtx.Wait(5s);
        EXPECT_EQ(wsjtx.followed, std::vector<std::string> { "JA1ABC|PM95" });

        // Emptied and left empty, the same station typed again is followed anew; an emptied
        // DX itself aims nothing.
        wsjtx.Key("", "");
        wsjtx.Wait(5s);
        wsjtx.Key("JA1ABC", "PM95");
        wsjtx.Wait(5s);
        EXPECT_EQ(wsjtx.followed, (std::vector<std::string> { "JA1ABC|PM95", "JA1ABC|PM95" }));

        // Following resumed: the DX already followed is followed again at the next Status.
        wsjtx.settle.Forget();
        EXPECT_FALSE(wsjtx.settle.Due());
        wsjtx.Key("JA1ABC", "PM95");
        wsjtx.Wait(5s);
        EXPECT_EQ(wsjtx.followed.size(), 3u);
    }

    TEST(DxSettle, KeepsChangingAndNothingIsFollowed)
    {
        // Two DX stations in turn faster than they settle: the antenna stays where it is.
        Typing wsjtx;
        for (int i = 0; i < 1000; ++i)
            wsjtx.Key(i % 2 ? "JA1ABC" : "DL1ABC", "");
        EXPECT_TRUE(wsjtx.followed.empty());
        wsjtx.Wait(kDxSettle);
        EXPECT_EQ(wsjtx.followed, std::vector<std::string> { "JA1ABC|" });
    }

    TEST(TurnPace, AFloodTurnsAFewTimesASecondAndTheNewestWins)
    {
        TurnPace pace;
        Clock::time_point now {};
        std::vector<std::int32_t> sent;
        auto poll = [&] {
            if (const auto turn = pace.Release(now))
                sent.push_back(turn->azimuth);
        };
        // Two directions in turn, a thousand a second for five seconds.
        for (int i = 0; i < 5000; ++i) {
            now += 1ms;
            poll();
            if (const auto turn = pace.Offer({ i % 2 ? 200 : 10, "N1MM: mast", std::nullopt }, now))
                sent.push_back(turn->azimuth);
        }
        now += kTurnGap;
        poll();
        EXPECT_FALSE(pace.Due()) << "the last one went";
        EXPECT_EQ(sent.front(), 10) << "the first goes at once";
        EXPECT_EQ(sent.back(), 200) << "the newest wins";
        EXPECT_LE(sent.size(), 5s / kTurnGap + 2);

        // After a quiet spell a turn goes at once; one that comes close behind waits its turn,
        // and a stop drops it.
        now += 1s;
        ASSERT_TRUE(pace.Offer({ 90, "WSJT-X: JA1ABC", std::nullopt }, now));
        EXPECT_FALSE(pace.Offer({ 100, "WSJT-X: VK2ABC", std::nullopt }, now + 10ms));
        EXPECT_EQ(pace.Due(), now + kTurnGap);
        EXPECT_FALSE(pace.Release(now + kTurnGap - 1ms));
        pace.Drop();
        EXPECT_FALSE(pace.Due());
        EXPECT_FALSE(pace.Release(now + kTurnGap));
        const auto next = pace.Offer({ 120, "N1MM: mast", std::nullopt }, now + kTurnGap);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->who, "N1MM: mast");
    }

} // namespace
} // namespace zoravek::stationnet
