// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/errors.h"
#include "core/protocol.h"
#include "tests/support/printable.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace zoravek {
namespace {

    using namespace std::string_literals;

    using testing::Printable;

    TEST(CommandFrame, ThreeDigitsAndCr)
    {
        const struct
        {
            std::int32_t azimuth;
            std::string frame;
        } rows[] = {
            { 0, "000\r" },
            { 7, "007\r" },
            { 45, "045\r" },
            { 90, "090\r" },
            { 270, "270\r" },
            { 359, "359\r" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE("azimuth " + std::to_string(row.azimuth));
            const CommandFrame frame = BuildCommandFrame(row.azimuth);
            EXPECT_EQ(Printable(std::string(frame.begin(), frame.end())), Printable(row.frame));
        }
    }

    // Records what reaches the port, in order.
    class RecordingLine : public SerialLine
    {
    public:
        void TransmitChar(char c) override { log += c; }
        void ClearBuffer(bool input, bool output) override
        {
            log += "<purge";
            log += input ? " in" : "";
            log += output ? " out" : "";
            log += ">";
        }
        void CommandFrameSent() override { log += "<sent>"; }
        std::string log;
    };

    TEST(CommandFrame, LeftoversPurgedBeforeTheFirstByteNeverAfterTheFrameThenToldSent)
    {
        RecordingLine line;
        SendCommandFrame(line, BuildCommandFrame(45));
        SendCommandFrame(line, BuildCommandFrame(90));
        EXPECT_EQ(Printable(line.log), "<purge out>045<CR><sent><purge out>090<CR><sent>");
    }

    TEST(StopFrame, LoneCrNoPurgeAndNoAnswerDue)
    {
        RecordingLine line;
        SendStopFrame(line);
        EXPECT_EQ(Printable(line.log), "<CR>");
    }

    TEST(WholeNumberText, Table)
    {
        const struct
        {
            std::string text;
            std::optional<std::int32_t> value;
        } rows[] = {
            { "45", 45 }, { " 45", 45 }, { "   -45", -45 }, { "+45", 45 }, { "-45", -45 },
            { "000", 0 }, { "0", 0 }, { "00000000002147483647", INT_MAX },
            { "2147483647", INT_MAX }, { "2147483648", std::nullopt }, { "-2147483648", INT_MIN },
            { "-2147483649", std::nullopt }, { "+2147483648", std::nullopt },
            { "99999999999999999999", std::nullopt }, { "$FF", 255 }, { "$ff", 255 }, { "xA", 10 },
            { "X1f", 31 }, { "0x10", 16 }, { "0X10", 16 }, { " $10", 16 }, { "$7FFFFFFF", INT_MAX },
            { "$80000000", INT_MIN }, { "$FFFFFFFF", -1 }, { "0xFFFFFFFE", -2 },
            { "$000000001", 1 }, // nine digits, eight significant
            { "$00000000FFFFFFFF", -1 }, { "$100000000", std::nullopt }, { "$", std::nullopt },
            { "0x", std::nullopt }, { "x", std::nullopt }, { "$FG", std::nullopt },
            { "0x0x1", std::nullopt }, { "-$FF", std::nullopt }, { "+0x10", std::nullopt },
            { "-", std::nullopt }, { "+", std::nullopt }, { "--1", std::nullopt },
            { "- 45", std::nullopt }, { "", std::nullopt }, { "   ", std::nullopt },
            { "45 ", std::nullopt }, { "\t45", std::nullopt }, { "4 5", std::nullopt },
            { "4.5", std::nullopt }, { "1e3", std::nullopt }, { "abc", std::nullopt },
            { "45\0"s, std::nullopt },
            { "\xD9\xA5", std::nullopt }, // a non-Latin digit is no digit
        };
        for (const auto& row : rows) {
            SCOPED_TRACE("text \"" + Printable(row.text) + "\"");
            EXPECT_EQ(TryStrToInt(row.text), row.value);
            if (row.value) {
                EXPECT_EQ(StrToInt(row.text), *row.value);
            } else {
                try {
                    StrToInt(row.text);
                    ADD_FAILURE() << "no EConvertError";
                } catch (const EConvertError& e) {
                    const std::string expected = "'" + row.text + "' is not a valid integer value";
                    EXPECT_STREQ(e.what(), expected.c_str());
                }
            }
        }
    }

    TEST(WholeNumberText, ConvertErrorIsTheProgramsError)
    {
        EXPECT_THROW(StrToInt("4 5"), Exception);
    }

    TEST(WholeNumberText, IntToStrPlainDecimal)
    {
        EXPECT_EQ(IntToStr(0), "0");
        EXPECT_EQ(IntToStr(833), "833");
        EXPECT_EQ(IntToStr(-5), "-5");
        EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
        for (std::int32_t v : { 0, 131, -1, INT_MAX, INT_MIN })
            EXPECT_EQ(StrToInt(IntToStr(v)), v);
    }

    struct ReportRow
    {
        const char* name;
        std::string read;
        ReportOutcome outcome;
        std::int32_t value;
        std::optional<std::string> label1;
        std::optional<std::string> label2;
    };

    TEST(Report, OutcomeTable)
    {
        const std::string az = "Азимут: ";
        const std::string big = "Азимут больше 360: ";
        const std::string bad = "Поступили некорректные данные: ";
        const std::string part = "Поступило неполное число: ";
        const ReportRow rows[] = {
            { "valid", "123\r", ReportOutcome::Valid, 123, az + "123", "" },
            { "lowest valid", "001\r", ReportOutcome::Valid, 1, az + "001", "" },
            { "360 is valid", "360\r", ReportOutcome::Valid, 360, az + "360", "" },
            { "fourth char dropped unseen", "1234", ReportOutcome::Valid, 123, az + "123", "" },
            { "hex", "$FF\r", ReportOutcome::Valid, 255, az + "$FF", "" },
            { "leading space kept in label", " 45\r", ReportOutcome::Valid, 45, az + " 45", "" },
            { "plus sign", "+45\r", ReportOutcome::Valid, 45, az + "+45", "" },
            { "361", "361\r", ReportOutcome::OutOfRange, 361, big + "361", std::nullopt },
            { "000", "000\r", ReportOutcome::OutOfRange, 0, big + "000", std::nullopt },
            { "negative", "-45\r", ReportOutcome::OutOfRange, -45, big + "-45", std::nullopt },
            { "x prefix", "x1F\r", ReportOutcome::Valid, 31, az + "x1F", "" },
            { "trailing space", "45 \r", ReportOutcome::NotANumber, 0, std::nullopt, bad + "45 " },
            { "letters", "abc\r", ReportOutcome::NotANumber, 0, std::nullopt, bad + "abc" },
            { "spaces", "   \r", ReportOutcome::NotANumber, 0, std::nullopt, bad + "   " },
            { "NUL byte",
                "1\0"s
                "2\r",
                ReportOutcome::NotANumber, 0, std::nullopt,
                bad
                    + "1\u2400"
                      "2" }, // control bytes show as their pictures
            { "two chars", "5\r", ReportOutcome::Incomplete, 0, std::nullopt, part + "5\u240D" },
            { "nothing read", "", ReportOutcome::Incomplete, 0, std::nullopt, part },
            { "two reports", "123\r456\r", ReportOutcome::Incomplete, 0, std::nullopt,
                part + "123\u240D456\u240D" },
            { "code page 1251", "\xC0\xE1\xB9\r", ReportOutcome::NotANumber, 0, std::nullopt,
                bad + "Аб№" },
        };
        for (const ReportRow& row : rows) {
            SCOPED_TRACE(row.name);
            const ReportDisplay display = JudgeReport(row.read);
            EXPECT_EQ(display.judgement.outcome, row.outcome);
            if (row.outcome == ReportOutcome::Valid || row.outcome == ReportOutcome::OutOfRange) {
                EXPECT_EQ(display.judgement.value, row.value);
            }
            EXPECT_EQ(display.label1, row.label1);
            EXPECT_EQ(display.label2, row.label2);
            EXPECT_EQ(display.runTrackingStep, row.outcome == ReportOutcome::Valid);
        }
    }

    TEST(Report, CountDecidesCompleteness)
    {
        EXPECT_EQ(ParseReportFrame("123\r", 3).outcome, ReportOutcome::Incomplete);
        EXPECT_EQ(ParseReportFrame("123\r", 5).outcome, ReportOutcome::Incomplete);
        const ReportJudgement j = ParseReportFrame("045\r", 4);
        EXPECT_EQ(j.outcome, ReportOutcome::Valid);
        EXPECT_EQ(j.value, 45);
        EXPECT_EQ(j.text, "045");
    }

} // namespace
} // namespace zoravek
