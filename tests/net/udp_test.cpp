// SPDX-License-Identifier: GPL-3.0-or-later
// The station's datagram sockets: a multicast group joined where it can be, the senders taken,
// and headings that go to a broadcast address.

#include "net/udp.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

namespace zoravek::stationnet {
namespace {

    // Runs the check on a thread of its own in a new network namespace that has only the
    // loopback, up: an offline station. False when the system does not let this process make one.
    bool OnAnOfflineStation(const std::function<void()>& check)
    {
        bool made = false;
        std::thread([&] {
            if (::unshare(CLONE_NEWNET) != 0)
                return;
            const UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            ifreq lo {};
            std::snprintf(lo.ifr_name, sizeof lo.ifr_name, "lo");
            lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
            ASSERT_EQ(::ioctl(control.Get(), SIOCSIFFLAGS, &lo), 0) << std::strerror(errno);
            made = true;
            check();
        }).join();
        return made;
    }

    bool Waiting(int fd)
    {
        pollfd p { fd, POLLIN, 0 };
        return ::poll(&p, 1, 10000) == 1;
    }

    TEST(MulticastGroup, IsJoinedOnTheLoopbackOfAStationWithNoRoute)
    {
        const bool made = OnAnOfflineStation([] {
            std::vector<std::string> joined;
            const UniqueFd listener = ListenUdp({ "224.0.0.1", 0 }, &joined);
            EXPECT_EQ(joined, std::vector<std::string> { "lo" });

            // WSJT-X on the same computer sends the group over the loopback.
            const rotctl::ListenAddress group { "224.0.0.1", LocalPort(listener.Get()) };
            const UniqueFd sender = OpenUdpSender(group);
            in_addr loopback {};
            loopback.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(
                ::setsockopt(sender.Get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback),
                0);
            EXPECT_EQ(SendDatagram(sender.Get(), group, "status"), 0);
            ASSERT_TRUE(Waiting(listener.Get()));
            EXPECT_EQ(ReceiveDatagram(listener.Get(), 64), "status");
        });
        if (!made)
            GTEST_SKIP() << "no network namespace for this user";
    }

    TEST(MulticastGroup, IsJoinedOnTheInterfacesThatTakeItAndFailsWhenNoneDoes)
    {
        const Interface lo { "lo", ::if_nametoindex("lo") };
        const Interface gone { "gone0", 999999 }; // no such interface: refused with ENODEV
        std::vector<std::string> joined;
        const UniqueFd listener
            = ListenUdp({ "224.0.0.1", 0 }, &joined, std::vector<Interface> { gone, lo });
        EXPECT_EQ(joined, std::vector<std::string> { "lo" });

        for (const auto& interfaces :
            { std::vector<Interface> { gone }, std::vector<Interface> {} })
            try {
                ListenUdp({ "224.0.0.1", 0 }, &joined, interfaces);
                ADD_FAILURE() << "a group no interface took";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "группу 224.0.0.1:0 не принимает ни один сетевой интерфейс");
            }
    }

    TEST(MulticastGroup, TheInterfacesFoundStartWithTheLoopback)
    {
        const auto interfaces = MulticastInterfaces();
        ASSERT_FALSE(interfaces.empty());
        EXPECT_EQ(interfaces.front().name, "lo");
    }

    HostAddress At(const char* text)
    {
        const auto address = ParseHostAddress(text);
        EXPECT_TRUE(address) << text;
        return address.value_or(HostAddress {});
    }

    TEST(Senders, AreThisComputerAndTheOnesNamed)
    {
        int reads = 0;
        Senders senders({ At("192.168.1.20"), At("fd00::20") }, [&] {
            ++reads;
            return std::vector<HostAddress> { At("192.168.1.5"), At("fe80::5") };
        });
        const struct
        {
            const char* from;
            bool taken;
        } cases[] = {
            { "127.0.0.1", true },
            { "127.3.2.1", true },
            { "::1", true },
            { "::ffff:127.0.0.1", true }, // an IPv4 sender heard on [::]
            { "192.168.1.5", true }, // this computer's interface
            { "fe80::5", true },
            { "192.168.1.20", true }, // named in the settings
            { "::ffff:192.168.1.20", true },
            { "fd00::20", true },
            { "192.168.1.21", false },
            { "10.0.0.1", false },
            { "::ffff:10.0.0.1", false },
            { "fd00::21", false },
            { "::", false },
        };
        for (const auto& c : cases)
            EXPECT_EQ(senders.Accept(At(c.from)), c.taken) << c.from;
        // A flood from another host does not read the interfaces for every datagram.
        EXPECT_LE(reads, 2);
    }

    TEST(Senders, AreReadFromTheSetting)
    {
        EXPECT_EQ(ParseSenders(""), std::vector<HostAddress> {});
        EXPECT_EQ(ParseSenders(" 192.168.1.20, 192.168.1.21 fd00::1,"),
            (std::vector<HostAddress> { At("192.168.1.20"), At("192.168.1.21"), At("fd00::1") }));
        for (const char* bad : { "192.168.1.20:2237", "logger-pc", "[fd00::1]", "192.168.1.300" })
            try {
                ParseSenders(std::string("10.0.0.1, ") + bad);
                ADD_FAILURE() << bad;
            } catch (const Exception& e) {
                EXPECT_EQ(std::string(e.what()),
                    std::string("неверный адрес «") + bad
                        + "» в [Network] Senders: нужны IP-адреса через запятую, например "
                          "192.168.1.20");
            }
    }

    TEST(Datagrams, NameTheirSender)
    {
        const UniqueFd listener = ListenUdp({ "127.0.0.1", 0 });
        const rotctl::ListenAddress to { "127.0.0.1", LocalPort(listener.Get()) };
        const UniqueFd sender = OpenUdpSender(to);
        ASSERT_EQ(SendDatagram(sender.Get(), to, "mast @ 2000"), 0);
        ASSERT_TRUE(Waiting(listener.Get()));
        const auto datagram = ReceiveDatagramFrom(listener.Get(), 64);
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->bytes, "mast @ 2000");
        EXPECT_EQ(datagram->from, At("127.0.0.1"));
    }

    TEST(Headings, GoToABroadcastAddress)
    {
        // Where loggers on the station's other computers listen. Without a route the send may
        // still fail, but never for want of the permission to broadcast.
        const rotctl::ListenAddress everyone { "255.255.255.255", 13010 };
        const UniqueFd sender = OpenUdpSender(everyone);
        EXPECT_NE(SendDatagram(sender.Get(), everyone, "mast @ 2000"), EACCES);
        // And a datagram the system refuses says why.
        const rotctl::ListenAddress noPort { "127.0.0.1", 0 };
        EXPECT_EQ(SendDatagram(sender.Get(), noPort, "mast @ 2000"), EINVAL);
    }

} // namespace
} // namespace zoravek::stationnet
