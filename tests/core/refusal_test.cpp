// SPDX-License-Identifier: GPL-3.0-or-later
// One reading of a refused call's errno for every message that names it.

#include "core/refusal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zoravek {
namespace {

    // The error chooses the sentence and the kind of listener adjusts its wording. Only the
    // connections text suggests rotctld, which listens on TCP and so would not be holding a
    // datagram port. EACCES and EPERM must read alike, since both mean missing rights.
    TEST(Refusal, SaysWhyAnAddressWasNotTakenAsEachListenerDoes)
    {
        const struct
        {
            int error;
            const char* connections;
            const char* datagrams;
        } cases[] = {
            { EADDRINUSE, "адрес 127.0.0.1:4533 уже занят другой программой (например, rotctld)",
                "адрес 127.0.0.1:4533 уже занят другой программой" },
            { EACCES, "нет прав принимать соединения на 127.0.0.1:4533",
                "нет прав принимать датаграммы на 127.0.0.1:4533" },
            { EPERM, "нет прав принимать соединения на 127.0.0.1:4533",
                "нет прав принимать датаграммы на 127.0.0.1:4533" },
            { EADDRNOTAVAIL, "адреса 127.0.0.1:4533 нет на этом компьютере",
                "адреса 127.0.0.1:4533 нет на этом компьютере" },
        };
        for (const auto& c : cases) {
            EXPECT_EQ(
                ListenRefusal(c.error, "127.0.0.1:4533", Listener::Connections), c.connections);
            EXPECT_EQ(ListenRefusal(c.error, "127.0.0.1:4533", Listener::Datagrams), c.datagrams);
        }
        // ENODEV has no sentence of its own, so it shows the two fallbacks: connections get a
        // general text without the reason, datagrams get the address and the system's description.
        EXPECT_EQ(ListenRefusal(ENODEV, "224.0.0.1:2237", Listener::Connections),
            "не удаётся принимать соединения на 224.0.0.1:2237");
        // The expected text calls strerror itself because its wording depends on the C library and
        // locale.
        EXPECT_EQ(ListenRefusal(ENODEV, "224.0.0.1:2237", Listener::Datagrams),
            std::string("224.0.0.1:2237: ") + std::strerror(ENODEV));
    }

    // An exhausted quota, EDQUOT, counts as a full disk. Errors without a group, and 0 as well,
    // fall to Other, so the result is always a usable category.
    TEST(Refusal, GroupsTheErrorsThatMeanTheSame)
    {
        EXPECT_EQ(RefusalOf(EACCES), Refusal::NoRights);
        EXPECT_EQ(RefusalOf(EPERM), Refusal::NoRights);
        EXPECT_EQ(RefusalOf(ENOSPC), Refusal::DiskFull);
        EXPECT_EQ(RefusalOf(EDQUOT), Refusal::DiskFull);
        // A path through a file is not a missing port; the settings say both the same way.
        EXPECT_EQ(RefusalOf(ENOENT), Refusal::Missing);
        EXPECT_EQ(RefusalOf(ENOTDIR), Refusal::NotAFolder);
        EXPECT_EQ(RefusalOf(0), Refusal::Other);
        EXPECT_EQ(RefusalOf(EIO), Refusal::Other);
    }

} // namespace
} // namespace zoravek
