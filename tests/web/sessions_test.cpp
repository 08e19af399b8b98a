// SPDX-License-Identifier: GPL-3.0-or-later
// Who is logged in and how failed logins slow down, with the time passed in.

#include "web/sessions.h"
#include "web/throttle.h"

#include <gtest/gtest.h>

#include <set>

namespace zoravek::web {
namespace {

    using namespace std::chrono_literals;
    using Clock = Sessions::Clock;
    // All times here are counted from this one and passed in by hand, so twelve hours go by
    // without waiting.
    const Clock::time_point t0 = Clock::time_point() + 1000h;
    // The third field only has to differ between the two accounts: no password is checked in these
    // tests, but Find must give the account back whole.
    const Account anna { "anna", Role::Operator, "$argon2id$anna" };
    const Account boris { "boris", Role::Viewer, "$argon2id$boris" };

    TEST(Sessions, TokensAre256RandomBitsInHex)
    {
        Sessions sessions;
        std::set<std::string> tokens;
        std::set<char> digits;
        for (int i = 0; i < 200; ++i) {
            const std::string token = sessions.Open(anna, t0);
            // Each hex digit carries 4 bits, so 256 bits take 64 digits.
            ASSERT_EQ(token.size(), 64u);
            for (const char c : token) {
                ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << token;
                digits.insert(c);
            }
            tokens.insert(token);
        }
        EXPECT_EQ(tokens.size(), 200u);
        // Among 12,800 random digits the chance that one of the sixteen never turns up is
        // practically nil, so this fails only if the tokens are not spread evenly.
        EXPECT_EQ(digits.size(), 16u);
    }

    TEST(Sessions, OpenFindClose)
    {
        Sessions sessions;
        const std::string a = sessions.Open(anna, t0);
        const std::string b = sessions.Open(boris, t0);
        EXPECT_EQ(sessions.Find(a, t0), anna);
        EXPECT_EQ(sessions.Find(b, t0), boris);
        // Near misses: a real token with its first digit gone, with one digit too many, and in
        // capitals. Only the exact text may find a session.
        for (const std::string& wrong :
            { std::string(), std::string(64, '0'), a.substr(1), a + "0", [&] {
                 std::string upper = a;
                 // toupper is defined only for values an unsigned char can hold, hence the casts.
                 for (char& c : upper)
                     c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                 return upper;
             }() })
            EXPECT_EQ(sessions.Find(wrong, t0), std::nullopt) << wrong;
        sessions.Close(a);
        EXPECT_EQ(sessions.Find(a, t0), std::nullopt);
        EXPECT_EQ(sessions.Find(b, t0), boris);
        sessions.Close(a); // twice is no fault
    }

    // Twelve hours without a request end a session; every request starts the twelve again.
    TEST(Sessions, TwelveHoursIdleEndOne)
    {
        Sessions sessions;
        const std::string token = sessions.Open(anna, t0);
        // A successful Find counts as a request. This one moves the end to 24h - 1ms, so the next,
        // at 24h - 2ms, just makes it and moves the end to 36h - 2ms, where the third comes too
        // late.
        EXPECT_EQ(sessions.Find(token, t0 + 12h - 1ms), anna);
        EXPECT_EQ(sessions.Find(token, t0 + 24h - 2ms), anna) << "refreshed a moment before";
        EXPECT_EQ(sessions.Find(token, t0 + 36h - 2ms), std::nullopt) << "twelve hours idle";
        // Asks for a time only 2 ms after the last refresh. The session would still be good then,
        // so this shows that the late Find has removed it.
        EXPECT_EQ(sessions.Find(token, t0 + 24h), std::nullopt) << "ended for good";

        const std::string other = sessions.Open(anna, t0);
        // The limit itself is already too late; the last good moment is a millisecond earlier.
        EXPECT_EQ(sessions.Find(other, t0 + 12h), std::nullopt) << "exactly twelve hours";
    }

    TEST(Sessions, ReplacingAnAccountEndsItsSessions)
    {
        Sessions sessions;
        const std::string a1 = sessions.Open(anna, t0);
        const std::string a2 = sessions.Open(anna, t0);
        const std::string b = sessions.Open(boris, t0);
        // Works by name and has to reach every session of the account, so anna has two here.
        sessions.CloseAllOf("anna");
        EXPECT_EQ(sessions.Find(a1, t0), std::nullopt);
        EXPECT_EQ(sessions.Find(a2, t0), std::nullopt);
        EXPECT_EQ(sessions.Find(b, t0), boris);
        EXPECT_EQ(sessions.Count(), 1u);
    }

    // Sessions left idle are forgotten when new ones open, not only when looked up again.
    TEST(Sessions, IdleSessionsDoNotPileUp)
    {
        Sessions sessions;
        for (int i = 0; i < 100; ++i)
            sessions.Open(anna, t0);
        // 13 hours is past the limit of twelve, so opening this session clears out the hundred old
        // ones and only boris's is left.
        sessions.Open(boris, t0 + 13h);
        EXPECT_EQ(sessions.Count(), 1u);
    }

    using Throttle = LoginThrottle;

    TEST(LoginThrottle, WaitsDoubleFromOneSecondToAMinute)
    {
        Throttle throttle;
        Clock::time_point now = t0;
        EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", now), 0ms);
        // Doubling would give 64 s after 32 s, which is cut to 60 s, and there it stays.
        const std::chrono::milliseconds expected[] = { 1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s };
        for (const auto wait : expected) {
            throttle.Failed("192.0.2.1", "anna", now);
            EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", now), wait);
            // Wait gives what is left and not the full length: a millisecond before the end, 1 ms.
            EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", now + wait - 1ms), 1ms);
            // The next failure comes just as the wait is over. Sitting it out does not reset the
            // count, or the waits would not double.
            now += wait;
            EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", now), 0ms);
        }
    }

    // The address and the name each wait: another name from the same address waits, and so does
    // the same name from elsewhere.
    TEST(LoginThrottle, PerAddressAndPerName)
    {
        Throttle throttle;
        throttle.Failed("192.0.2.1", "anna", t0);
        throttle.Failed("192.0.2.1", "anna", t0 + 1s); // 2 s for both now
        throttle.Failed("198.51.100.7", "boris", t0 + 1s); // 1 s
        const struct
        {
            const char* address;
            const char* name;
            std::chrono::milliseconds wait;
        } rows[] = {
            { "192.0.2.1", "anna", 2s },
            { "192.0.2.1", "carol", 2s },
            { "203.0.113.9", "anna", 2s },
            { "198.51.100.7", "anna", 2s },
            { "198.51.100.7", "carol", 1s },
            { "203.0.113.9", "boris", 1s },
            { "203.0.113.9", "carol", 0s },
        };
        for (const auto& row : rows)
            EXPECT_EQ(throttle.Wait(row.address, row.name, t0 + 1s), row.wait)
                << row.address << " " << row.name;
    }

    TEST(LoginThrottle, SuccessClearsTheNameAndTheAddress)
    {
        Throttle throttle;
        // Five failures bring the wait to 16 s, so the zero after the success cannot be a wait
        // that has simply run out.
        for (int i = 0; i < 5; ++i)
            throttle.Failed("192.0.2.1", "anna", t0);
        throttle.Failed("198.51.100.7", "boris", t0);
        throttle.Succeeded("192.0.2.1", "anna");
        EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", t0), 0ms);
        EXPECT_EQ(throttle.Wait("198.51.100.7", "boris", t0), 1s);
        // Without the success this would be the sixth failure and cost 32 s.
        throttle.Failed("192.0.2.1", "anna", t0);
        EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", t0), 1s) << "counting from one again";
    }

    // A quarter of an hour without a failure forgets the count.
    TEST(LoginThrottle, AQuietSpellForgetsTheCount)
    {
        Throttle throttle;
        for (int i = 0; i < 6; ++i)
            throttle.Failed("192.0.2.1", "anna", t0);
        // Exactly kForget after the last failure is enough to forget it. The next failure then
        // costs 1 s; as the seventh in a row it would cost 60 s.
        const Clock::time_point later = t0 + Throttle::kForget;
        EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", later), 0ms);
        throttle.Failed("192.0.2.1", "anna", later);
        EXPECT_EQ(throttle.Wait("192.0.2.1", "anna", later), 1s);
    }

    // Failures from ever new addresses and names take no more than the cap; the newest are kept.
    TEST(LoginThrottle, MemoryIsBounded)
    {
        Throttle throttle;
        const int many = static_cast<int>(Throttle::kMaxEntries) * 2;
        // Each round brings a new address and a new name, a millisecond after the last, so it is
        // clear which entries are the oldest.
        for (int i = 0; i < many; ++i)
            throttle.Failed("10.0." + std::to_string(i), "name" + std::to_string(i), t0 + 1ms * i);
        EXPECT_LE(throttle.Entries(), Throttle::kMaxEntries);
        const auto now = t0 + 1ms * many;
        // The name "x" has never failed, so the answer depends on the address alone.
        EXPECT_GT(throttle.Wait("10.0." + std::to_string(many - 1), "x", now), 0ms);
        EXPECT_EQ(throttle.Wait("10.0.0", "x", now), 0ms) << "the oldest forgotten";
        throttle.Failed("10.0.0", std::string(100000, 'n'), now);
        EXPECT_LE(throttle.Entries(), Throttle::kMaxEntries);
        // The other way round: this address has no failures, so the wait comes from the name,
        // which must be recognised even at 100,000 letters.
        EXPECT_GT(throttle.Wait("192.0.2.1", std::string(100000, 'n'), now), 0ms);
    }

} // namespace
} // namespace zoravek::web
