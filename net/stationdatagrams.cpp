// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/stationdatagrams.h"

#include "core/blanks.h"
#include "core/numbers.h"

#include <charconv>
#include <cmath>

namespace zoravek::stationnet {

namespace {

    constexpr std::uint32_t kWsjtxMagic = 0xadbccbda;
    constexpr std::uint32_t kStatusType = 1;
    constexpr std::uint32_t kNullBytes = 0xffffffff; // QDataStream's null QByteArray

    // A big-endian QDataStream, read as far as the datagram goes.
    class Stream
    {
    public:
        explicit Stream(std::string_view data)
            : data_(data)
        {
        }

        std::optional<std::uint32_t> U32()
        {
            if (data_.size() < 4)
                return std::nullopt;
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value = value << 8 | static_cast<unsigned char>(data_[static_cast<std::size_t>(i)]);
            data_.remove_prefix(4);
            return value;
        }

        bool Skip(std::size_t bytes)
        {
            if (data_.size() < bytes)
                return false;
            data_.remove_prefix(bytes);
            return true;
        }

        // A utf8 field: a QByteArray, its length first; null reads as empty.
        std::optional<std::string> Utf8()
        {
            const auto length = U32();
            if (!length)
                return std::nullopt;
            if (*length == kNullBytes)
                return std::string();
            if (*length > data_.size())
                return std::nullopt;
            std::string text(data_.substr(0, *length));
            data_.remove_prefix(*length);
            return text;
        }

    private:
        std::string_view data_;
    };

    char Lower(char c)
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }

    // The text between <name> and </name>, names in any case and blanks inside the brackets
    // allowed; the first such element from where the search starts.
    std::optional<std::string_view> Element(std::string_view text, std::string_view name)
    {
        auto tagAt = [&](std::size_t at, bool closing) -> std::size_t {
            // Returns the index past '>' when a tag of the name starts at 'at', else npos.
            std::size_t i = at + 1;
            while (i < text.size() && IsBlank(text[i]))
                ++i;
            if (closing) {
                if (i >= text.size() || text[i] != '/')
                    return std::string_view::npos;
                ++i;
                while (i < text.size() && IsBlank(text[i]))
                    ++i;
            }
            for (const char c : name) {
                if (i >= text.size() || Lower(text[i]) != c)
                    return std::string_view::npos;
                ++i;
            }
            while (i < text.size() && IsBlank(text[i]))
                ++i;
            return i < text.size() && text[i] == '>' ? i + 1 : std::string_view::npos;
        };
        for (std::size_t open = text.find('<'); open != std::string_view::npos;
             open = text.find('<', open + 1)) {
            const std::size_t start = tagAt(open, false);
            if (start == std::string_view::npos)
                continue;
            for (std::size_t close = text.find('<', start); close != std::string_view::npos;
                 close = text.find('<', close + 1)) {
                if (tagAt(close, true) != std::string_view::npos)
                    return text.substr(start, close - start);
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    // A number as loggers write it: C locale, '.' or ',' as the decimal point.
    std::optional<double> Number(std::string_view text)
    {
        std::string plain(TrimBlanks(text));
        for (char& c : plain)
            if (c == ',')
                c = '.';
        if (!plain.empty() && plain.front() == '+')
            plain.erase(0, 1);
        double value = 0;
        const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        if (plain.empty() || ec != std::errc() || end != plain.data() + plain.size()
            || !std::isfinite(value) || std::fabs(value) > 100000)
            return std::nullopt;
        return value;
    }

} // namespace

std::optional<WsjtxStatus> ReadWsjtxStatus(std::string_view datagram)
{
    if (datagram.size() > kLargestDatagram)
        return std::nullopt;
    Stream in(datagram);
    const auto magic = in.U32();
    const auto schema = in.U32();
    const auto type = in.U32();
    if (magic != kWsjtxMagic || !schema || (*schema != 2 && *schema != 3) || type != kStatusType)
        return std::nullopt;
    WsjtxStatus status;
    // Id, dial frequency, mode, DX call, report, Tx mode, Tx enabled, transmitting, decoding,
    // Rx DF, Tx DF, DE call, DE grid, DX grid; what follows is not needed.
    auto id = in.Utf8();
    if (!id || !in.Skip(8) || !in.Utf8())
        return std::nullopt;
    auto dxCall = in.Utf8();
    if (!dxCall || !in.Utf8() || !in.Utf8() || !in.Skip(3) || !in.U32() || !in.U32() || !in.Utf8()
        || !in.Utf8())
        return std::nullopt;
    auto dxGrid = in.Utf8();
    if (!dxGrid)
        return std::nullopt;
    status.id = std::move(*id);
    status.dxCall = std::string(TrimBlanks(*dxCall));
    status.dxGrid = std::string(TrimBlanks(*dxGrid));
    return status;
}

std::optional<N1mmRotor> ReadN1mmRotor(std::string_view datagram)
{
    if (datagram.size() > kLargestDatagram)
        return std::nullopt;
    const auto body = Element(datagram, "n1mmrotor");
    if (!body)
        return std::nullopt;
    N1mmRotor packet;
    if (const auto stop = Element(*body, "stop")) {
        const auto rotor = Element(*stop, "rotor");
        if (!rotor)
            return std::nullopt;
        packet.stop = true;
        packet.rotor = std::string(TrimBlanks(*rotor));
        return packet;
    }
    const auto rotor = Element(*body, "rotor");
    const auto goazi = Element(*body, "goazi");
    const auto azimuth = goazi ? Number(*goazi) : std::nullopt;
    if (!rotor || !azimuth)
        return std::nullopt;
    packet.rotor = std::string(TrimBlanks(*rotor));
    packet.goazi = *azimuth;
    if (const auto offset = Element(*body, "offset")) {
        const auto degrees = Number(*offset);
        if (!degrees)
            return std::nullopt;
        packet.offset = *degrees;
    }
    if (const auto both = Element(*body, "bidirectional"))
        packet.bidirectional = TrimBlanks(*both) == "1";
    return packet;
}

std::int32_t N1mmRotorAzimuth(const N1mmRotor& packet)
{
    double heading = std::fmod(packet.goazi - packet.offset, 360.0);
    if (heading < 0)
        heading += 360;
    auto whole = static_cast<std::int32_t>(std::lround(heading)) % 360;
    if (packet.bidirectional && whole >= 180)
        whole -= 180;
    return whole;
}

std::optional<PstCommand> ReadPst(std::string_view datagram)
{
    if (datagram.size() > kLargestDatagram)
        return std::nullopt;
    const auto body = Element(datagram, "pst");
    if (!body)
        return std::nullopt;
    PstCommand command;
    auto set = [&](std::string_view name) {
        const auto value = Element(*body, name);
        return value && TrimBlanks(*value) == "1";
    };
    if (set("stop")) {
        command.kind = PstCommand::Kind::Stop;
        return command;
    }
    if (set("park")) {
        command.kind = PstCommand::Kind::Park;
        return command;
    }
    if (const auto azimuth = Element(*body, "azimuth")) {
        const auto degrees = Number(*azimuth);
        const auto compass = degrees ? CompassAzimuth(*degrees) : std::nullopt;
        if (!compass)
            return std::nullopt;
        command.azimuth = *compass;
        if (const auto elevation = Element(*body, "elevation")) {
            command.elevation = Number(*elevation);
            if (!command.elevation)
                return std::nullopt;
        }
        return command;
    }
    std::string asked(TrimBlanks(*body));
    for (char& c : asked)
        c = Lower(c);
    if (asked == "az?")
        command.kind = PstCommand::Kind::AzimuthAsked;
    else if (asked == "el?")
        command.kind = PstCommand::Kind::ElevationAsked;
    else
        return std::nullopt;
    return command;
}

std::string PstAzimuthAnswer(std::int32_t azimuth)
{
    return "AZ:" + std::to_string(((azimuth % 360) + 360) % 360);
}

std::string PstElevationAnswer(double elevation)
{
    return "EL:" + std::to_string(std::lround(elevation));
}

std::string N1mmHeading(std::string_view rotor, std::int32_t azimuth)
{
    return std::string(rotor) + " @ " + std::to_string(azimuth * 10);
}

} // namespace zoravek::stationnet
