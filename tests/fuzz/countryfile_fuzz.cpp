// SPDX-License-Identifier: GPL-3.0-or-later
// Any country file: the entries that could be read, never a crash or a hang; every lookup of a
// callsign made from the same bytes lands on an entity of the file or on none.

#include "aim/countryfile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = zoravek::aim::CountryFile::Parse(text);
    for (const std::string_view call : { text.substr(0, 12), std::string_view("JA1ABC"),
             std::string_view("DL/G3ABC/P"), text.substr(size / 2, 8) }) {
        try {
            const auto found = file.Find(call);
            if (found.entity
                && (found.place.lat < -90 || found.place.lat > 90 || found.place.lon < -180
                    || found.place.lon > 180))
                std::abort();
        } catch (const zoravek::aim::ECallsignError&) {
        }
    }
    return 0;
}
