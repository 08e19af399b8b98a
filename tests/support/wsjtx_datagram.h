// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// WSJT-X datagrams built field by field from its published network message format
// (big-endian QDataStream), for the tests and the benchmarks.

#include <cstdint>
#include <string>

namespace zoravek::testing {

class WsjtxDatagram
{
public:
    WsjtxDatagram& U32(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes_ += static_cast<char>(value >> shift & 0xff);
        return *this;
    }
    WsjtxDatagram& U64(std::uint64_t value)
    {
        U32(static_cast<std::uint32_t>(value >> 32));
        return U32(static_cast<std::uint32_t>(value));
    }
    WsjtxDatagram& Bool(bool value)
    {
        bytes_ += static_cast<char>(value);
        return *this;
    }
    WsjtxDatagram& Utf8(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes_ += text;
        return *this;
    }
    WsjtxDatagram& Null() { return U32(0xffffffff); }
    std::string bytes() const { return bytes_; }

private:
    std::string bytes_;
};

inline constexpr std::uint32_t kWsjtxMagic = 0xadbccbda;

// A Status message as WSJT-X sends it when the DX call or grid changes; an empty grid is null.
inline std::string WsjtxStatusDatagram(std::uint32_t schema, const std::string& dxCall,
    const std::string& dxGrid, std::uint32_t magic = kWsjtxMagic, std::uint32_t type = 1)
{
    WsjtxDatagram d;
    d.U32(magic).U32(schema).U32(type).Utf8("WSJT-X");
    d.U64(14074000).Utf8("FT8").Utf8(dxCall).Utf8("-10").Utf8("FT8");
    d.Bool(true).Bool(false).Bool(true).U32(1500).U32(1500).Utf8("KO85TS").Utf8("KO85");
    dxGrid.empty() ? d.Null() : d.Utf8(dxGrid);
    // What newer versions add after the DX grid.
    d.Bool(false).Null().Bool(false).Bool(false).U32(0).U32(15).Null().Utf8("JA1ABC KO85TS R-10");
    return d.bytes();
}

} // namespace zoravek::testing
