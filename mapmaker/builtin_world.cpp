// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/worlddata.h"

namespace zoravek::mapmaker {

extern const std::uint8_t kWorldBytes[];
extern const std::size_t kWorldSize;

const WorldData& BuiltInWorld()
{
    static const WorldData world = DecodeWorld(std::span(kWorldBytes, kWorldSize));
    return world;
}

} // namespace zoravek::mapmaker
