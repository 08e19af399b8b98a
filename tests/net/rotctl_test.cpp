// SPDX-License-Identifier: GPL-3.0-or-later
// The rotctld protocol without sockets: what a client sends, what it gets back, and what reaches
// the antenna.

#include "net/listen.h"
#include "net/rotctl.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoravek::rotctl {

struct LineSplitterProbe
{
    static std::size_t Buffered(const LineSplitter& splitter) { return splitter.buffer_.size(); }
};

namespace {

    // Records every request as text; can act as a port that fails or has no report yet.
    class RecordingRotator : public Rotator
    {
    public:
        bool Point(std::int32_t azimuth, std::optional<double> elevation) override
        {
            log += "point " + std::to_string(azimuth);
            if (elevation)
                log += " elevation " + std::to_string(*elevation);
            log += ";";
            return !portFails;
        }
        bool Stop() override
        {
            log += "stop;";
            return !portFails;
        }
        Code Park() override
        {
            if (!parks)
                return kNotImplemented;
            log += "park;";
            return portFails ? kIoError : kOk;
        }
        std::optional<std::int32_t> Azimuth() const override { return azimuth; }
        bool Silent() const override { return silent; }
        std::optional<ElevationRange> Elevations() const override { return elevations; }
        std::optional<double> Elevation() const override { return elevation; }
        std::optional<RotatorRange> Range() const override { return range; }
        bool PointCount(std::int32_t count, std::optional<double> elevation) override
        {
            log += "count " + std::to_string(count);
            if (elevation)
                log += " elevation " + std::to_string(*elevation);
            log += ";";
            return !portFails;
        }

        std::string log;
        std::optional<RotatorRange> range; // none: the compass as ever
        bool portFails = false;
        bool silent = false;
        bool parks = true;
        std::optional<std::int32_t> azimuth = 100;
        std::optional<ElevationRange> elevations; // an azimuth-only controller
        std::optional<double> elevation;
    };

    const std::string kInfo(InfoText());
    const std::string kDumpState = "1\n1\nmin_az=0.000000\nmax_az=360.000000\nmin_el=0.000000\n"
                                   "max_el=90.000000\nsouth_zero=0\nrot_type=Az\ndone\n";
    const std::string kDumpStateExtended
        = "dump_state:\nrotctld Protocol Ver: 1\nRotor Model: 1\nMinimum Azimuth: 0.000000\n"
          "Maximum Azimuth: 360.000000\nMinimum Elevation: 0.000000\nMaximum Elevation: "
          "90.000000\nSouth Zero: 0\nrot_type=Az\ndone\nRPRT 0\n";

    // AzEl: a controller that turns in elevation between 5 and 80 degrees and last read 30.5.
    enum class Port { Reporting, NoReport, Failing, Silent, AzEl, NoPark };

    struct Row
    {
        const char* name;
        std::string input; // bytes as one client sends them
        std::string replies;
        std::string requests; // what reached the rotator
        Port port = Port::Reporting;
        bool closed = false;
        bool refused = false; // cut off as a web request
    };

    TEST(Rotctl, LinesAndReplies)
    {
        const std::string overlong(kMaxLineLength + 1, 'x');
        const std::string longest = "P " + std::string(kMaxLineLength - 5, '0') + "1 0";
        const Row rows[] = {
            // Positions.
            { "set_pos", "P 100 0\n", "RPRT 0\n", "point 100;" },
            { "set_pos by long name", "\\set_pos 100 0\n", "RPRT 0\n", "point 100;" },
            { "decimal point", "P 123.4 45.6\n", "RPRT 0\n", "point 123;" },
            { "decimal comma", "P 123,6 45,6\n", "RPRT 0\n", "point 124;" },
            { "plus sign and exponent", "P +1.8e2 0\n", "RPRT 0\n", "point 180;" },
            { "half rounds up", "P 10.5 0\n", "RPRT 0\n", "point 11;" },
            { "just below half rounds down", "P 10.49 0\n", "RPRT 0\n", "point 10;" },
            { "359.5 rounds to north", "P 359.5 0\n", "RPRT 0\n", "point 0;" },
            { "360 is north", "P 360 0\n", "RPRT 0\n", "point 0;" },
            { "zero", "P 0 0\n", "RPRT 0\n", "point 0;" },
            { "-180..0 counts from north", "P -90 0\n", "RPRT 0\n", "point 270;" },
            { "-180 is south", "P -180 0\n", "RPRT 0\n", "point 180;" },
            { "-179.5 rounds away from zero", "P -179.5 0\n", "RPRT 0\n", "point 180;" },
            { "-0.4 is north", "P -0.4 0\n", "RPRT 0\n", "point 0;" },
            { "negative comma", "P -10,5 0\n", "RPRT 0\n", "point 349;" },
            { "lowest elevation", "P 10 0\n", "RPRT 0\n", "point 10;" },
            { "highest elevation", "P 10 90\n", "RPRT 0\n", "point 10;" },
            { "elevation below the horizon", "P 10 -0.1\n", "RPRT -1\n", "" },
            { "elevation past the zenith", "P 10 90.01\n", "RPRT -1\n", "" },
            { "past 360", "P 360.01 0\n", "RPRT -1\n", "" },
            { "below -180", "P -180.1 0\n", "RPRT -1\n", "" },
            { "nan azimuth", "P nan 0\n", "RPRT -1\n", "" },
            { "inf azimuth", "P inf 0\n", "RPRT -1\n", "" },
            { "nan elevation", "P 10 nan\n", "RPRT -1\n", "" },
            { "infinite elevation", "P 10 -infinity\n", "RPRT -1\n", "" },
            { "huge exponent", "P 1e999 0\n", "RPRT -1\n", "" },
            { "not a number", "P north 0\n", "RPRT -1\n", "" },
            { "trailing letters", "P 10deg 0\n", "RPRT -1\n", "" },
            { "two decimal marks", "P 1,2.3 0\n", "RPRT -1\n", "" },
            { "two commas", "P 1,2,3 0\n", "RPRT -1\n", "" },
            { "two signs", "P +-10 0\n", "RPRT -1\n", "" },
            { "hexadecimal", "P 0x10 0\n", "RPRT -1\n", "" },
            { "missing elevation", "P 100\n", "RPRT -1\n", "" },
            { "missing both", "P\n", "RPRT -1\n", "" },
            { "one argument too many", "P 100 0 0\n", "RPRT -1\n", "" },
            { "no port", "P 100 0\n", "RPRT -6\n", "point 100;", Port::Failing },
            // An azimuth-elevation controller.
            { "elevation reaches an az/el controller", "P 100 45,5\n", "RPRT 0\n",
                "point 100 elevation 45.500000;", Port::AzEl },
            { "its lowest elevation", "P 100 5\n", "RPRT 0\n", "point 100 elevation 5.000000;",
                Port::AzEl },
            { "its highest elevation", "P 100 80\n", "RPRT 0\n", "point 100 elevation 80.000000;",
                Port::AzEl },
            { "below its range", "P 100 4.9\n", "RPRT -1\n", "", Port::AzEl },
            { "past its range", "P 100 80.1\n", "RPRT -1\n", "", Port::AzEl },
            { "past ours as well", "P 100 91\n", "RPRT -1\n", "", Port::AzEl },
            { "get_pos answers its elevation", "p\n", "100.00\n30.50\n", "", Port::AzEl },
            { "extended get_pos answers its elevation", "+p\n",
                "get_pos:\nAzimuth: 100.00\nElevation: 30.50\nRPRT 0\n", "", Port::AzEl },
            { "dump_state names it", "\\dump_state\n",
                "1\n1\nmin_az=0.000000\nmax_az=360.000000\nmin_el=0.000000\nmax_el=90.000000\n"
                "south_zero=0\nrot_type=AzEl\ndone\n",
                "", Port::AzEl },
            { "get_pos", "p\n", "100.00\n0.00\n", "" },
            { "get_pos by long name", "\\get_pos\n", "100.00\n0.00\n", "" },
            { "get_pos before a report", "p\n", "RPRT -6\n", "", Port::NoReport },
            { "get_pos from a silent controller", "p\n", "RPRT -5\n", "", Port::Silent },
            { "set_pos to a silent controller still sends", "P 5 0\n", "RPRT 0\n", "point 5;",
                Port::Silent },
            { "get_pos takes no arguments", "p 1\n", "RPRT -1\n", "" },
            { "stop", "S\n", "RPRT 0\n", "stop;" },
            { "stop by long name", "\\stop\n", "RPRT 0\n", "stop;" },
            { "stop on a failing port", "S\n", "RPRT -6\n", "stop;", Port::Failing },
            { "get_info", "_\n", kInfo + "\n", "" },
            { "get_info by long name", "\\get_info\n", kInfo + "\n", "" },
            { "dump_state", "\\dump_state\n", kDumpState, "" },
            { "park", "K\n", "RPRT 0\n", "park;" },
            { "park by long name", "\\park\n", "RPRT 0\n", "park;" },
            { "park on a failing port", "K\n", "RPRT -6\n", "park;", Port::Failing },
            { "no park set", "K\n", "RPRT -4\n", "", Port::NoPark },
            { "park takes no arguments", "K 1\n", "RPRT -1\n", "" },
            // Not served.
            { "move", "M 2 5\n", "RPRT -4\n", "" },
            { "move by long name", "\\move 2 5\n", "RPRT -4\n", "" },
            { "reset", "R 1\n", "RPRT -4\n", "" },
            { "reset by long name", "\\reset 1\n", "RPRT -4\n", "" },
            { "configuration", "C foo\n", "RPRT -4\n", "" },
            { "unknown letter", "X\n", "RPRT -4\n", "" },
            { "unknown long name", "\\frobnicate\n", "RPRT -4\n", "" },
            { "short name glued to its argument", "P100 0\n", "RPRT -4\n", "" },
            { "lone backslash", "\\\n", "RPRT -4\n", "" },
            { "lone prefix", "+\n", "RPRT -4\n", "" },
            { "control bytes", std::string("\x01\x7f\0\n", 4), "RPRT -4\n", "" },
            // Extended replies.
            { "extended set_pos", "+P 100 0\n", "set_pos: 100 0\nRPRT 0\n", "point 100;" },
            { "extended set_pos keeps the arguments as typed", "+\\set_pos  100,5\t0\n",
                "set_pos: 100,5 0\nRPRT 0\n", "point 101;" },
            { "extended set_pos refused", "+P 400 0\n", "set_pos: 400 0\nRPRT -1\n", "" },
            { "extended set_pos on no port", "+P 1 0\n", "set_pos: 1 0\nRPRT -6\n", "point 1;",
                Port::Failing },
            { "extended get_pos", "+p\n", "get_pos:\nAzimuth: 100.00\nElevation: 0.00\nRPRT 0\n",
                "" },
            { "extended get_pos before a report", "+p\n", "get_pos:\nRPRT -6\n", "",
                Port::NoReport },
            { "extended get_pos from a silent controller", "+p\n", "get_pos:\nRPRT -5\n", "",
                Port::Silent },
            { "extended stop", "+S\n", "stop:\nRPRT 0\n", "stop;" },
            { "extended get_info", "+_\n", "get_info:\nInfo: " + kInfo + "\nRPRT 0\n", "" },
            { "extended dump_state", "+\\dump_state\n", kDumpStateExtended, "" },
            { "extended park", "+K\n", "park:\nRPRT 0\n", "park;" },
            { "extended unknown", "+X\n", "RPRT -4\n", "" },
            { "prefix apart from the command", "+ p\n",
                "get_pos:\nAzimuth: 100.00\nElevation: 0.00\nRPRT 0\n", "" },
            { "semicolon", ";p\n", "get_pos:;Azimuth: 100.00;Elevation: 0.00;RPRT 0\n", "" },
            { "bar", "|p\n", "get_pos:|Azimuth: 100.00|Elevation: 0.00|RPRT 0\n", "" },
            { "comma", ",p\n", "get_pos:,Azimuth: 100.00,Elevation: 0.00,RPRT 0\n", "" },
            { "semicolon set_pos", ";P 100 0\n", "set_pos: 100 0;RPRT 0\n", "point 100;" },
            { "bar dump_state", "|\\dump_state\n",
                "dump_state:|rotctld Protocol Ver: 1|Rotor Model: 1|Minimum Azimuth: 0.000000|"
                "Maximum Azimuth: 360.000000|Minimum Elevation: 0.000000|Maximum Elevation: "
                "90.000000|South Zero: 0|rot_type=Az|done|RPRT 0\n",
                "" },
            { "comma get_info", ",_\n", "get_info:,Info: " + kInfo + ",RPRT 0\n", "" },
            // Lines.
            { "CR ends a line", "p\rS\r", "100.00\n0.00\nRPRT 0\n", "stop;" },
            { "CRLF ends a line once", "p\r\nS\r\n", "100.00\n0.00\nRPRT 0\n", "stop;" },
            { "blank lines get no reply", "\n\r\n  \t \n\rp\n", "100.00\n0.00\n", "" },
            { "leading and trailing blanks", "  P 5 0  \n", "RPRT 0\n", "point 5;" },
            { "no line end yet: no reply", "P 5 0", "", "" },
            { "longest line", longest + "\n", "RPRT 0\n", "point 1;" },
            { "overlong line refused once", overlong + "\n", "RPRT -1\n", "" },
            { "overlong line skipped up to its end", "P 1 0" + overlong + " 2 0\nS\n",
                "RPRT -1\nRPRT 0\n", "stop;" },
            { "overlong without an end", overlong + overlong + overlong, "RPRT -1\n", "" },
            { "quit", "q\n", "", "", Port::Reporting, true },
            { "Quit", "Q\n", "", "", Port::Reporting, true },
            { "replies before a quit, nothing after", "S\nq\nS\np\n", "RPRT 0\n", "stop;",
                Port::Reporting, true },
            // A web page's cross-origin POST: its body must never run.
            { "browser POST with commands in its body",
                "POST / HTTP/1.1\r\nHost: 127.0.0.1:4533\r\nContent-Type: text/plain\r\n"
                "Content-Length: 7\r\n\r\nP 90 0\n",
                "", "", Port::Reporting, true, true },
            { "request line after a command", "S\nGET / HTTP/1.1\r\nS\n", "RPRT 0\n", "stop;",
                Port::Reporting, true, true },
            { "every method", "PUT /\nP 1 0\n", "", "", Port::Reporting, true, true },
            { "method in lower case", "options * HTTP/1.1\nP 1 0\n", "", "", Port::Reporting, true,
                true },
            { "a Host header alone", " host:x\nP 1 0\n", "", "", Port::Reporting, true, true },
            { "overlong request line, then its Host header",
                "POST /" + overlong + " HTTP/1.1\r\nHost: x\r\n\r\nP 1 0\n", "RPRT -1\n", "",
                Port::Reporting, true, true },
            { "a method name without its space is a command", "GET\nDELETEx\n",
                "RPRT -4\nRPRT -4\n", "" },
            { "several at once keep their order", "P 1 0\np\nS\n+P 2 0\n",
                "RPRT 0\n100.00\n0.00\nRPRT 0\nset_pos: 2 0\nRPRT 0\n", "point 1;stop;point 2;" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Whole, and byte by byte: where the reads fall never changes the replies.
            for (const bool byteByByte : { false, true }) {
                RecordingRotator rotator;
                rotator.portFails = row.port == Port::Failing;
                rotator.silent = row.port == Port::Silent;
                rotator.parks = row.port != Port::NoPark;
                if (row.port == Port::NoReport)
                    rotator.azimuth.reset();
                if (row.port == Port::AzEl) {
                    rotator.elevations = ElevationRange { 5, 80 };
                    rotator.elevation = 30.5;
                }
                Session session(rotator);
                std::string replies;
                if (byteByByte)
                    for (char c : row.input)
                        replies += session.Receive(std::string_view(&c, 1));
                else
                    replies = session.Receive(row.input);
                EXPECT_EQ(replies, row.replies) << (byteByByte ? "byte by byte" : "whole");
                EXPECT_EQ(rotator.log, row.requests);
                EXPECT_EQ(session.Closed(), row.closed);
                EXPECT_EQ(session.Refused(), row.refused);
            }
            // A line not taken for one that turns the antenna is answered away from the rotator's
            // thread: it must ask nothing of the rotator.
            LineSplitter splitter;
            splitter.Feed(
                row.input,
                [](std::string_view line) {
                    RecordingRotator rotator;
                    if (!Turns(line)) {
                        Execute(line, rotator);
                        EXPECT_EQ(rotator.log, "") << line;
                    }
                },
                [] {});
        }
    }

    // The queries are the ones answered off the rotator's thread, in every reply mode.
    TEST(Rotctl, QueriesDoNotTurn)
    {
        for (const char* line : { "p", "\\get_pos", "+p", ";\\get_pos", "\\dump_state", "_",
                 "|\\get_info", "q", "", "x", "GET / HTTP/1.1" })
            EXPECT_FALSE(Turns(line)) << line;
        for (const char* line : { "P 1 0", "+\\set_pos 1 0", "S", ",\\stop", "K", "; \\park" })
            EXPECT_TRUE(Turns(line)) << line;
    }

    TEST(Rotctl, AzimuthReplyShowsTheReport)
    {
        RecordingRotator rotator;
        for (const int azimuth : { 1, 9, 360 }) {
            rotator.azimuth = azimuth;
            EXPECT_EQ(Execute("p", rotator).text, std::to_string(azimuth) + ".00\n0.00\n");
        }
    }

    TEST(Rotctl, ARangeIsAnnouncedAndItsCountsGoAsAsked)
    {
        const struct
        {
            const char* name;
            std::optional<RotatorRange> range;
            const char* input;
            std::string reply;
            const char* requests;
        } rows[] = {
            { "into the overlap as asked", RotatorRange { 0, 450 }, "P 400 0", "RPRT 0\n",
                "count 400;" },
            { "the short way round as asked", RotatorRange { 0, 450 }, "P 10 0", "RPRT 0\n",
                "count 10;" },
            { "west below north on a stop at south", RotatorRange { -180, 180 }, "P -90 0",
                "RPRT 0\n", "count -90;" },
            { "outside the range: the compass direction, the nearest count",
                RotatorRange { 0, 450 }, "P -90 0", "RPRT 0\n", "point 270;" },
            { "no range: past 360 is refused as ever", std::nullopt, "P 400 0", "RPRT -1\n", "" },
            { "no range: -90 is west as ever", std::nullopt, "P -90 0", "RPRT 0\n", "point 270;" },
            { "dump_state names the range", RotatorRange { -180, 540 }, "\\dump_state",
                "1\n1\nmin_az=-180.000000\nmax_az=540.000000\nmin_el=0.000000\n"
                "max_el=90.000000\nsouth_zero=0\nrot_type=Az\ndone\n",
                "" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            RecordingRotator rotator;
            rotator.range = row.range;
            EXPECT_EQ(Execute(row.input, rotator).text, row.reply);
            EXPECT_EQ(rotator.log, row.requests);
        }
    }

    TEST(Rotctl, LineBufferStaysSmall)
    {
        LineSplitter splitter;
        int overlong = 0;
        const std::string megabyte(1 << 20, 'A');
        splitter.Feed(
            megabyte, [](std::string_view) { FAIL() << "no line ended"; }, [&] { ++overlong; });
        EXPECT_EQ(overlong, 1);
        EXPECT_LE(LineSplitterProbe::Buffered(splitter), kMaxLineLength);
    }

    struct ListenRow
    {
        const char* name;
        const char* value;
        std::optional<std::string> host; // nullopt: off
        int port = 0;
    };

    TEST(Rotctl, ListenSetting)
    {
        const ListenRow rows[] = {
            { "default", "127.0.0.1:4533", "127.0.0.1", 4533 },
            { "empty turns it off", "", std::nullopt },
            { "blanks turn it off", "  ", std::nullopt },
            { "blanks around", " 127.0.0.1:4533 ", "127.0.0.1", 4533 },
            { "any address", "0.0.0.0:4533", "0.0.0.0", 4533 },
            { "bracketed IPv6", "[::1]:4534", "::1", 4534 },
            { "localhost", "localhost:4533", "localhost", 4533 },
            { "any free port", "127.0.0.1:0", "127.0.0.1", 0 },
        };
        for (const ListenRow& row : rows) {
            SCOPED_TRACE(row.name);
            const auto address = ParseListen(row.value);
            ASSERT_EQ(address.has_value(), row.host.has_value());
            if (address) {
                EXPECT_EQ(address->host, *row.host);
                EXPECT_EQ(address->port, row.port);
            }
        }
        EXPECT_EQ(ShowListen({ "::1", 4534 }), "[::1]:4534");
        EXPECT_EQ(ShowListen({ "127.0.0.1", 4533 }), "127.0.0.1:4533");

        for (const char* bad : { "4533", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536",
                 "127.0.0.1:-1", "127.0.0.1:45x", "::1:4533", "[::1:4533", "[127.0.0.1]:4533",
                 "256.0.0.1:4533", "example.org:4533", "[fe80::1%eth0]:4533" }) {
            SCOPED_TRACE(bad);
            try {
                ParseListen(bad);
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
            }
        }
    }

} // namespace
} // namespace zoravek::rotctl
