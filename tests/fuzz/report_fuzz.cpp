// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes read from the line give exactly one report outcome, and the whole-number text rule
// agrees with a small independent reading of it.

#include "core/protocol.h"
#include "core/reporttext.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The rule written out again, as plainly as possible.
std::optional<std::int32_t> Reference(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    s.remove_prefix(i);
    if (s.empty())
        return std::nullopt;
    bool hex = false;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    } else if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    if (hex) {
        std::uint64_t v = 0;
        int significant = 0;
        for (char c : s) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            if (v != 0 || d != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            v = v * 16 + static_cast<std::uint64_t>(d);
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (Reference(bytes) != zoravek::TryStrToInt(bytes))
        std::abort();

    const zoravek::ReportDisplay d = zoravek::JudgeReport(bytes);
    using zoravek::ReportOutcome;
    namespace text = zoravek::text;
    // The status line shows the bytes as they came, one character each: all of a short read, else
    // the first three.
    const std::string shown = zoravek::ReportText(bytes.substr(0, size == 4 ? 3 : size));
    const auto shows = [&](const std::optional<std::string>& label, std::string_view prefix) {
        return label && *label == std::string(prefix) + shown;
    };
    switch (d.judgement.outcome) {
    case ReportOutcome::Incomplete:
        if (size == 4 || d.runTrackingStep || d.label1 || !shows(d.label2, text::IncompletePrefix()))
            std::abort();
        break;
    case ReportOutcome::NotANumber:
        if (size != 4 || d.runTrackingStep || d.label1 || !shows(d.label2, text::NotANumberPrefix())
            || Reference(bytes.substr(0, 3)))
            std::abort();
        break;
    case ReportOutcome::OutOfRange:
        if (size != 4 || d.runTrackingStep || !shows(d.label1, text::OutOfRangePrefix()) || d.label2
            || Reference(bytes.substr(0, 3)) != d.judgement.value
            || (d.judgement.value >= 1 && d.judgement.value <= 360))
            std::abort();
        break;
    case ReportOutcome::Valid:
        if (size != 4 || !d.runTrackingStep || !shows(d.label1, text::AzimuthPrefix()) || !d.label2
            || !d.label2->empty() || d.judgement.value < 1 || d.judgement.value > 360
            || Reference(bytes.substr(0, 3)) != d.judgement.value)
            std::abort();
        break;
    default:
        std::abort();
    }
    return 0;
}
