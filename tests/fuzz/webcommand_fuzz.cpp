// SPDX-License-Identifier: GPL-3.0-or-later
// Any message a live client sends: read as one command or refused, never a command out of its
// bounds; and any bytes of a connection framed the same wherever the reads fall, within the caps.

#include "web/command.h"
#include "web/framer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

using namespace zoravek::web;

void CheckCommand(std::string_view message)
{
    const Command command = ReadCommand(message);
    if (const auto* turn = std::get_if<TurnCommand>(&command)) {
        if (turn->azimuth < 0 || turn->azimuth > 359)
            std::abort();
    } else if (const auto* click = std::get_if<ClickCommand>(&command)) {
        if (click->x < -32767 || click->x > 32767 || click->y < -32767 || click->y > 32767)
            std::abort();
    } else if (const auto* aim = std::get_if<AimCommand>(&command)) {
        if (aim->what.size() > 64)
            std::abort();
    } else if (const auto* wrong = std::get_if<NotACommand>(&command)) {
        if (wrong->why.empty())
            std::abort();
    }
    if (message.size() > kMaxMessage && !std::holds_alternative<NotACommand>(command))
        std::abort();
}

struct Framed
{
    int status;
    std::size_t whole;
    bool upgraded;
    bool operator==(const Framed&) const = default;
};

Framed Frame(std::string_view bytes, const std::uint8_t* cuts, std::size_t cutCount)
{
    RequestFramer framer;
    int status = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t n = cutCount
            ? std::min<std::size_t>(bytes.size() - at, 1 + cuts[i % cutCount] % 29)
            : bytes.size();
        status = framer.Take(bytes.substr(at, n));
        at += n;
    }
    return { status, framer.Whole(), framer.Upgraded() };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckCommand(bytes);
    const Framed whole = Frame(bytes, data, 0);
    if (Frame(bytes, data, size) != whole)
        std::abort();
    if (whole.status != 0 && whole.status != 400 && whole.status != 411 && whole.status != 413
        && whole.status != 414 && whole.status != 431)
        std::abort();
    return 0;
}
