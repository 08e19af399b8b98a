// SPDX-License-Identifier: GPL-3.0-or-later
#include "aim/countryfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace zoravek::aim {
namespace {

    // Written for these tests: longitudes are west-positive as in the published file, so Japan's
    // 138.38 east is -138.38 here.
    constexpr std::string_view kFixture
        = "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\n"
          "    7J,JA,JD1(27)[90]<20.00/-136.00>,=JA1ZZZ(24),=8N60HAM/OKA{OC};\n"
          "Ogasawara:                27:  45:  AS:   27.05:  -142.20:    -9.0:  JD/o:\n"
          "    JD1,=JD1BIG;\n"
          "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
          "    DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,DM,DN,DO,DP,DQ,DR;\n"
          "England:                  14:  27:  EU:   52.77:     1.47:     0.0:  G:\n"
          "    2E,G,M,=G3ABC/LH~1.0~;\n"
          "United States:            05:  08:  NA:   37.53:    91.67:     5.0:  K:\n"
          "    AA,K,N,W,KH6(31)[61]<21.12/157.48>{OC}~10.0~;\n";

    CountryFile Fixture()
    {
        return CountryFile::Parse(kFixture);
    }

    TEST(CountryFile, ReadsEveryRecordOfTheFixture)
    {
        const CountryFile file = Fixture();
        EXPECT_EQ(file.Entities(), 5u);
        EXPECT_EQ(file.Skipped(), 0u);
    }

    struct Row
    {
        const char* name;
        const char* call;
        const char* entity;
        double lat, lon; // east positive
        int cq, itu;
        const char* continent;
        double offset; // east positive
    };

    class Lookup : public testing::TestWithParam<Row>
    {
    };

    TEST_P(Lookup, FindsTheEntityAndItsPlace)
    {
        static const CountryFile file = Fixture();
        const Row& row = GetParam();
        const CallsignPlace found = file.Find(row.call);
        ASSERT_NE(found.entity, nullptr) << row.call;
        EXPECT_EQ(found.entity->name, row.entity);
        EXPECT_DOUBLE_EQ(found.place.lat, row.lat);
        EXPECT_DOUBLE_EQ(found.place.lon, row.lon);
        EXPECT_EQ(found.cqZone, row.cq);
        EXPECT_EQ(found.ituZone, row.itu);
        EXPECT_EQ(found.continent, row.continent);
        EXPECT_DOUBLE_EQ(found.utcOffset, row.offset);
    }

    INSTANTIATE_TEST_SUITE_P(Calls, Lookup,
        testing::Values(Row { "PrefixWestLongitudeTurnedEast", "JA1ABC", "Japan", 36.40, 138.38, 25,
                            45, "AS", 9 },
            Row { "AnyCase", "ja1abc", "Japan", 36.40, 138.38, 25, 45, "AS", 9 },
            Row { "LongestPrefixWins", "JD1XYZ", "Ogasawara", 27.05, 142.20, 27, 45, "AS", 9 },
            Row { "ExactCallOverPrefix", "JD1BIG", "Ogasawara", 27.05, 142.20, 27, 45, "AS", 9 },
            Row { "ExactCallOverride", "JA1ZZZ", "Japan", 36.40, 138.38, 24, 45, "AS", 9 },
            Row { "ExactCallWithSlash", "8N60HAM/OKA", "Japan", 36.40, 138.38, 25, 45, "OC", 9 },
            Row { "ExactCallOffset", "G3ABC/LH", "England", 52.77, -1.47, 14, 27, "EU", -1 },
            Row {
                "PrefixOverridesAll", "KH6XX", "United States", 21.12, -157.48, 31, 61, "OC", -10 },
            Row { "PrefixBeforeCall", "DL/G3ABC", "Fed. Rep. of Germany", 51, 10, 14, 28, "EU", 1 },
            Row { "PrefixAfterCall", "G3ABC/DL", "Fed. Rep. of Germany", 51, 10, 14, 28, "EU", 1 },
            Row { "Portable", "G3ABC/P", "England", 52.77, -1.47, 14, 27, "EU", 0 },
            Row { "Mobile", "g3abc/m", "England", 52.77, -1.47, 14, 27, "EU", 0 },
            Row { "Qrp", "W1AW/QRP", "United States", 37.53, -91.67, 5, 8, "NA", -5 },
            Row { "LoneDigit", "W1AW/6", "United States", 37.53, -91.67, 5, 8, "NA", -5 },
            Row { "PrefixAndPortable", "DL/G3ABC/P", "Fed. Rep. of Germany", 51, 10, 14, 28, "EU",
                1 }),
        [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

    TEST(CountryFile, MaritimeAndAeronauticalMobileHaveNoCountry)
    {
        const CountryFile file = Fixture();
        for (const char* call : { "G3ABC/MM", "W1AW/AM" }) {
            try {
                file.Find(call);
                ADD_FAILURE() << call;
            } catch (const ECallsignError& e) {
                EXPECT_NE(std::string(e.what()).find("страны нет"), std::string::npos) << e.what();
            }
        }
    }

    TEST(CountryFile, TextThatIsNoCallsignIsRefusedAndAnUnknownPrefixFindsNothing)
    {
        const CountryFile file = Fixture();
        for (const char* text : { "", "ABC", "123", "JA1/", "/JA1", "JA1 ABC", "JA//1", "Ж1ABC" })
            EXPECT_THROW(file.Find(text), ECallsignError) << text;
        EXPECT_EQ(file.Find("VK2ABC").entity, nullptr);
    }

    TEST(Callsigns, OnlyTextShapedAsACallsignIsOne)
    {
        struct Row
        {
            const char* text;
            const char* canonical; // empty: no callsign
        };
        for (const Row row : {
                 // A prefix of one to three, a letter among its first two; the area digit; a
                 // suffix that ends in a letter.
                 Row { "K1A", "K1A" },
                 Row { " ja1abc ", "JA1ABC" },
                 Row { "R1FJL", "R1FJL" },
                 Row { "2E0ABC", "2E0ABC" },
                 Row { "4U1ITU", "4U1ITU" },
                 Row { "1A0KM", "1A0KM" },
                 Row { "3DA0RS", "3DA0RS" },
                 Row { "T32AB", "T32AB" },
                 Row { "LZ1000A", "LZ1000A" },
                 Row { "8N60HAM/OKA", "8N60HAM/OKA" },
                 // Portable parts of up to four letters and digits, before or after.
                 Row { "DL/G3ABC/P", "DL/G3ABC/P" },
                 Row { "G3ABC/QRP", "G3ABC/QRP" },
                 Row { "W1AW/6", "W1AW/6" },
                 Row { "VP2E/W1AW", "VP2E/W1AW" },
                 // Words, devices and numbers with digits in them are no callsigns.
                 Row { "ttyUSB7", "" },
                 Row { "ttyS0", "" },
                 Row { "COM1", "" },
                 Row { "dev/ttyUSB7", "" },
                 Row { "Moscow", "" },
                 Row { "ABCD1E", "" },
                 Row { "12A3B", "" },
                 Row { "JA1", "" },
                 Row { "JA", "" },
                 Row { "270", "" },
                 Row { "G3ABC/PORTABLE", "" },
                 Row { "JA1/", "" },
                 Row { "JA1ABC//P", "" },
             }) {
            EXPECT_EQ(CanonicalCallsign(row.text), row.canonical) << row.text;
        }
    }

    TEST(CountryFile, DamagedRecordsAreSkippedAndTheRestRead)
    {
        const std::string text = std::string("Nowhere: 1: 2: EU: 95.0: 0: 0: QQ:\n    QQ;\n")
            + "Cut short: 1: 2\n    XX;\n"
            + "Bad alias: 1: 2: EU: 10: 10: 0: BA:\n  BA(7,BB<1/2,BC;\n" + std::string(kFixture)
            + "Trailing without end: 1: 2: EU: 1: 1: 0: TE:\n TE,TF";
        const CountryFile file = CountryFile::Parse(text);
        EXPECT_EQ(file.Find("JA1ABC").entity->name, "Japan");
        EXPECT_EQ(file.Find("BC1A").entity->name, "Bad alias");
        EXPECT_EQ(file.Find("BA1A").entity, nullptr);
        EXPECT_EQ(file.Find("QQ1A").entity, nullptr);
        EXPECT_EQ(file.Find("TF1A").entity->name, "Trailing without end");
        EXPECT_EQ(file.Skipped(), 4u); // two records, two aliases
    }

    // A name of megabytes would go into "Цель:"'s hint; such a record is skipped as damaged, and
    // the rest of the file, its trailing blanks and all, still reads.
    TEST(CountryFile, FieldsLongerThanAnyInUseAreSkippedAndTheRestRead)
    {
        const std::string huge(std::size_t { 10 } << 20, 'N');
        const std::string name64(64, 'L');
        const std::string text = huge + ": 1: 2: EU: 10: 10: 0: XA:\n    XA;\n" // name
            + name64 + ": 1: 2: EU: 10: 10: 0: XB:\n    XB;\n" // kept
            + "Wide: 1: 2: " + std::string(65, 'E') + ": 10: 10: 0: XC:\n    XC;\n" // continent
            + "Long main: 1: 2: EU: 10: 10: 0: " + std::string(22, 'P') + ":\n    XD;\n"
            + "Aliases: 1: 2: EU: 10: 10: 0: XE:\n    XE," + std::string(21, 'Q') + ",=XE1"
            + std::string(1 << 20, '1') + ",XF{" + std::string(65, 'C') + "},XG;\n"
            + std::string(kFixture) + std::string(1 << 20, ' ');
        const CountryFile file = CountryFile::Parse(text);
        EXPECT_EQ(file.Entities(), 5u + 2u);
        EXPECT_EQ(file.Skipped(), 3u + 3u); // three records, three aliases
        EXPECT_EQ(file.Find("XA1A").entity, nullptr);
        EXPECT_EQ(file.Find("XB1A").entity->name, name64);
        EXPECT_EQ(file.Find("XC1A").entity, nullptr);
        EXPECT_EQ(file.Find("XD1A").entity, nullptr);
        EXPECT_EQ(file.Find("XE1A").entity->name, "Aliases");
        EXPECT_EQ(file.Find("XF1A").entity, nullptr);
        EXPECT_EQ(file.Find("XG1A").entity->name, "Aliases");
        EXPECT_EQ(file.Find("JA1ABC").entity->name, "Japan");
        EXPECT_EQ(file.Find("W1AW").entity->name, "United States");
    }

    TEST(CountryFile, DebiansFileKnowsTheWellKnownCalls)
    {
        const std::filesystem::path path = "/usr/share/hamradio-files/cty.dat";
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "hamradio-files is not installed";
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const CountryFile file = CountryFile::Parse(text.str());
        EXPECT_GT(file.Entities(), 340u);
        EXPECT_EQ(file.Skipped(), 0u);
        EXPECT_EQ(file.Find("JA1ABC").entity->name, "Japan");
        EXPECT_EQ(file.Find("DL1ABC").entity->name, "Fed. Rep. of Germany");
        EXPECT_EQ(file.Find("UA3ABC").entity->name, "European Russia");
        EXPECT_EQ(file.Find("UA0ABC").entity->name, "Asiatic Russia");
        EXPECT_EQ(file.Find("VK2ABC").entity->name, "Australia");
        const CallsignPlace w1aw = file.Find("W1AW");
        EXPECT_EQ(w1aw.entity->name, "United States of America");
        EXPECT_LT(w1aw.place.lon, -60); // west of Greenwich
    }

} // namespace
} // namespace zoravek::aim

namespace zoravek::aim {
namespace {

    TEST(CountryFileCache, ReadsOnceOffTheCallersThreadAndKeepsAFailure)
    {
        std::mutex mutex;
        std::condition_variable ended;
        int reads = 0;
        bool done = false;
        CountryFileCache cache("fixture", [&](const std::string&) {
            std::lock_guard lock(mutex);
            ++reads;
            return std::string(kFixture);
        });
        EXPECT_EQ(cache.Get([&] {
            std::lock_guard lock(mutex);
            done = true;
            ended.notify_all();
        }),
            nullptr);
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(ended.wait_for(lock, std::chrono::seconds(30), [&] { return done; }));
        }
        const auto file = cache.Get();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Find("JA1ABC").entity->name, "Japan");
        EXPECT_EQ(cache.Get(), file);
        EXPECT_EQ(reads, 1);
        EXPECT_FALSE(cache.Failure());

        CountryFileCache missing(
            "nowhere", [](const std::string&) -> std::string { throw Exception("нет файла"); });
        bool failed = false;
        EXPECT_EQ(missing.Get([&] {
            std::lock_guard lock(mutex);
            failed = true;
            ended.notify_all();
        }),
            nullptr);
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(ended.wait_for(lock, std::chrono::seconds(30), [&] { return failed; }));
        }
        EXPECT_EQ(missing.Failure(), "нет файла");
        EXPECT_EQ(missing.Get(), nullptr);
    }

} // namespace
} // namespace zoravek::aim
