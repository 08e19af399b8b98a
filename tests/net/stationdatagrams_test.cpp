// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/stationdatagrams.h"

#include "core/errors.h"
#include "net/udp.h"
#include "tests/support/wsjtx_datagram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <poll.h>
#include <string>

namespace zoravek::stationnet {
namespace {

    using zoravek::testing::kWsjtxMagic;
    using zoravek::testing::WsjtxDatagram;
    using zoravek::testing::WsjtxStatusDatagram;

    TEST(WsjtxStatus, ReadsTheDxCallAndGridOfBothSchemas)
    {
        for (const std::uint32_t schema : { 2u, 3u }) {
            const auto status = ReadWsjtxStatus(WsjtxStatusDatagram(schema, "JA1ABC", "PM95"));
            ASSERT_TRUE(status) << schema;
            EXPECT_EQ(*status, (WsjtxStatus { "WSJT-X", "JA1ABC", "PM95" }));
        }
        const auto noGrid = ReadWsjtxStatus(WsjtxStatusDatagram(2, "JA1ABC", ""));
        ASSERT_TRUE(noGrid);
        EXPECT_EQ(noGrid->dxGrid, "");
    }

    TEST(WsjtxStatus, EndingAtTheDxGridIsEnoughAndEverythingElseIsIgnored)
    {
        const std::string full = WsjtxStatusDatagram(2, "JA1ABC", "PM95");
        // Up to and with the DX grid: old versions stop there.
        const std::size_t throughGrid = full.find("PM95") + 4;
        EXPECT_TRUE(ReadWsjtxStatus(full.substr(0, throughGrid)));
        struct Case
        {
            const char* name;
            std::string datagram;
        };
        const Case ignored[] = {
            { "cut inside the grid", full.substr(0, throughGrid - 1) },
            { "cut in the header", full.substr(0, 10) },
            { "empty", "" },
            { "bad magic", WsjtxStatusDatagram(2, "JA1ABC", "PM95", 0xadbccbdb) },
            { "schema 1", WsjtxStatusDatagram(1, "JA1ABC", "PM95") },
            { "schema 4", WsjtxStatusDatagram(4, "JA1ABC", "PM95") },
            { "decode message", WsjtxStatusDatagram(2, "JA1ABC", "PM95", kWsjtxMagic, 2) },
            { "heartbeat", WsjtxStatusDatagram(2, "JA1ABC", "PM95", kWsjtxMagic, 0) },
            { "oversized", full + std::string(kLargestDatagram, 'x') },
            { "length past the end",
                WsjtxDatagram().U32(kWsjtxMagic).U32(2).U32(1).U32(0x7fffffff).bytes() },
        };
        for (const Case& c : ignored)
            EXPECT_FALSE(ReadWsjtxStatus(c.datagram)) << c.name;
    }

    TEST(N1mmRotor, ReadsTurnsAndStopsWithOddSpacing)
    {
        const auto turn = ReadN1mmRotor("<N1MMRotor><rotor>mast</rotor><goazi>200.0</goazi>"
                                        "<offset>0.0</offset><bidirectional>0</bidirectional>"
                                        "<freqband>14.0</freqband></N1MMRotor>");
        ASSERT_TRUE(turn);
        EXPECT_FALSE(turn->stop);
        EXPECT_EQ(turn->rotor, "mast");
        EXPECT_EQ(turn->goazi, 200.0);
        EXPECT_EQ(N1mmRotorAzimuth(*turn), 200);

        const auto spaced
            = ReadN1mmRotor("\r\n<?xml version=\"1.0\"?>\r\n< N1MMRotor >\r\n"
                            "  <goazi> 45,5 </goazi>\r\n  <rotor> 20m Yagi </rotor>\r\n"
                            "  <offset>10</offset><bidirectional>1</bidirectional>\r\n"
                            "</ N1MMRotor >");
        ASSERT_TRUE(spaced);
        EXPECT_EQ(spaced->rotor, "20m Yagi");
        EXPECT_EQ(spaced->goazi, 45.5);
        EXPECT_TRUE(spaced->bidirectional);

        const auto stop
            = ReadN1mmRotor("<N1MMRotor><stop><rotor>mast</rotor><freqband>14</freqband>"
                            "</stop></N1MMRotor>");
        ASSERT_TRUE(stop);
        EXPECT_TRUE(stop->stop);
        EXPECT_EQ(stop->rotor, "mast");
    }

    TEST(N1mmRotor, RefusesWhatIsNotARotorPacket)
    {
        const char* const refused[] = {
            "",
            "<N1MMRotor><rotor>mast</rotor></N1MMRotor>", // no goazi
            "<N1MMRotor><rotor>mast</rotor><goazi>abc</goazi></N1MMRotor>",
            "<N1MMRotor><rotor>mast</rotor><goazi>nan</goazi></N1MMRotor>",
            "<N1MMRotor><rotor>mast</rotor><goazi>1e300</goazi></N1MMRotor>",
            "<N1MMRotor><goazi>10</goazi></N1MMRotor>", // no rotor
            "<N1MMRotor><rotor>mast</rotor><goazi>10</goazi>", // not closed
            "<contactinfo><rotor>mast</rotor><goazi>10</goazi></contactinfo>",
            "<N1MMRotor><stop></stop></N1MMRotor>",
        };
        for (const char* packet : refused)
            EXPECT_FALSE(ReadN1mmRotor(packet)) << packet;
        std::string oversized = "<N1MMRotor><rotor>mast</rotor><goazi>10</goazi></N1MMRotor>";
        oversized += std::string(kLargestDatagram, ' ');
        EXPECT_FALSE(ReadN1mmRotor(oversized));
        // Entities are not expanded: the name is taken as it stands.
        const auto named
            = ReadN1mmRotor("<N1MMRotor><rotor>a&amp;b</rotor><goazi>1</goazi></N1MMRotor>");
        ASSERT_TRUE(named);
        EXPECT_EQ(named->rotor, "a&amp;b");
    }

    TEST(N1mmRotor, OffsetAndBothWayBeamsGiveTheRotorHeading)
    {
        struct Case
        {
            double goazi, offset;
            bool both;
            std::int32_t heading;
        };
        const Case cases[] = {
            { 200, 0, false, 200 },
            { 200, 90, false, 110 },
            { 10, 90, false, 280 },
            { 359.6, 0, false, 0 },
            { 200, 0, true, 20 },
            { 90, 0, true, 90 },
            { 180, 0, true, 0 },
            { -90, 0, false, 270 },
        };
        for (const Case& c : cases) {
            N1mmRotor packet;
            packet.goazi = c.goazi;
            packet.offset = c.offset;
            packet.bidirectional = c.both;
            EXPECT_EQ(N1mmRotorAzimuth(packet), c.heading) << c.goazi << " " << c.offset;
        }
        EXPECT_EQ(N1mmHeading("mast", 200), "mast @ 2000");
        EXPECT_EQ(N1mmHeading("mast", 0), "mast @ 0");
    }

    TEST(Pst, EachCommandAsGridTrackerSatDumpAndQLogSendIt)
    {
        using Kind = PstCommand::Kind;
        struct Row
        {
            const char* datagram;
            PstCommand command;
        };
        const Row rows[] = {
            { "<PST><TRACK>0</TRACK><AZIMUTH>123.0</AZIMUTH><ELEVATION>10.0</ELEVATION></PST>",
                { Kind::Turn, 123, 10.0 } },
            { "<PST><AZIMUTH>359.6</AZIMUTH></PST>", { Kind::Turn, 0, std::nullopt } },
            { "<PST><AZIMUTH>-90</AZIMUTH></PST>", { Kind::Turn, 270, std::nullopt } },
            { "<pst>\r\n <azimuth> 45,5 </azimuth><Elevation>+2</Elevation>\n</pst>\r\n",
                { Kind::Turn, 46, 2.0 } },
            { "<PST><STOP>1</STOP></PST>", { Kind::Stop, 0, std::nullopt } },
            { "<PST><PARK>1</PARK></PST>", { Kind::Park, 0, std::nullopt } },
            { "<PST>AZ?</PST>", { Kind::AzimuthAsked, 0, std::nullopt } },
            { "<PST> el? </PST>\r", { Kind::ElevationAsked, 0, std::nullopt } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.datagram);
            EXPECT_EQ(ReadPst(row.datagram), row.command);
        }
        EXPECT_EQ(PstAzimuthAnswer(123), "AZ:123");
        EXPECT_EQ(PstAzimuthAnswer(360), "AZ:0");
        EXPECT_EQ(PstElevationAnswer(9.6), "EL:10");
    }

    TEST(Pst, BrokenAndOversizedDatagramsAreNothing)
    {
        const char* const refused[] = {
            "",
            "AZ?",
            "<PST></PST>",
            "<PST><TRACK>0</TRACK></PST>",
            "<PST><AZIMUTH>north</AZIMUTH></PST>",
            "<PST><AZIMUTH>400</AZIMUTH></PST>",
            "<PST><AZIMUTH>-181</AZIMUTH></PST>",
            "<PST><AZIMUTH>nan</AZIMUTH></PST>",
            "<PST><AZIMUTH>123</AZIMUTH><ELEVATION>up</ELEVATION></PST>",
            "<PST><AZIMUTH>123</PST>",
            "<PST><AZIMUTH>123</AZIMUTH>",
            "<PST><STOP>0</STOP></PST>",
            "<PST><PARK></PARK></PST>",
            "<PST>AZ</PST>",
            "<PST>AZ?EL?</PST>",
            "<N1MMRotor><rotor>mast</rotor><goazi>10</goazi></N1MMRotor>",
        };
        for (const char* datagram : refused)
            EXPECT_FALSE(ReadPst(datagram)) << datagram;
        std::string oversized = "<PST><AZIMUTH>123</AZIMUTH></PST>";
        oversized += std::string(kLargestDatagram, ' ');
        EXPECT_FALSE(ReadPst(oversized));
        EXPECT_TRUE(ReadPst(oversized.substr(0, kLargestDatagram)));
    }

} // namespace
} // namespace zoravek::stationnet

namespace zoravek::stationnet {
namespace {

    bool Readable(int fd)
    {
        pollfd p { fd, POLLIN, 0 };
        return ::poll(&p, 1, 10000) == 1;
    }

    TEST(Udp, ADatagramArrivesWholeAndALongerOneShowsTooLong)
    {
        const UniqueFd listener = ListenUdp({ "127.0.0.1", 0 });
        const rotctl::ListenAddress to { "127.0.0.1", LocalPort(listener.Get()) };
        ASSERT_NE(to.port, 0);
        const UniqueFd sender = OpenUdpSender(to);
        SendDatagram(sender.Get(), to, "mast @ 2000");
        ASSERT_TRUE(Readable(listener.Get()));
        EXPECT_EQ(ReceiveDatagram(listener.Get(), 64), "mast @ 2000");
        SendDatagram(sender.Get(), to, std::string(100, 'x'));
        ASSERT_TRUE(Readable(listener.Get()));
        EXPECT_EQ(ReceiveDatagram(listener.Get(), 64)->size(), 65u);
        EXPECT_FALSE(ReceiveDatagram(listener.Get(), 64)); // nothing more waits
    }

    TEST(Udp, AnAddressInUseIsRefusedWithItsReason)
    {
        const UniqueFd first = ListenUdp({ "127.0.0.1", 0 });
        const rotctl::ListenAddress taken { "127.0.0.1", LocalPort(first.Get()) };
        try {
            ListenUdp(taken);
            ADD_FAILURE();
        } catch (const zoravek::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("уже занят"), std::string::npos) << e.what();
        }
    }

} // namespace
} // namespace zoravek::stationnet
