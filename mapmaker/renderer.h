// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mapmaker/georef.h"
#include "mapmaker/mapmaker.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace zoravek::mapmaker {

// A map drawn again for the view: what it was drawn from (its radius and size among it) and the
// picture, or why there is none.
struct RenderedMap
{
    std::uint64_t ticket = 0; // as Request returned it
    MapRequest request;
    QImage image; // null when error says why
    std::string error;
};

// Draws made maps again on a thread of its own, so that the window keeps answering while the map
// maker works (tenths of a second at a large size). The newest request wins: one waiting is
// replaced by a newer one, and a map finished after a newer request is thrown away.
class MapRenderer
{
public:
    // How a map is drawn; the stop token tells that the renderer is being destroyed. MakeMap
    // unless a test puts in its own.
    using Draw = std::function<QImage(const MapRequest&, std::stop_token)>;

    // `ready` runs on the renderer's thread each time a map is there for Take. It must only pass
    // the news on (post to the window thread), never touch a widget.
    explicit MapRenderer(std::function<void()> ready, Draw draw = {});
    // Waits for the map being drawn, if any, and drops it: `ready` is not called again.
    ~MapRenderer();
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    // Asks for a map; returns its ticket, greater than every ticket before.
    std::uint64_t Request(MapRequest request);
    // The map of the newest request once it is drawn; std::nullopt before, after it was taken,
    // and for a map an even newer request has made stale.
    std::optional<RenderedMap> Take();

private:
    void Run(std::stop_token stop);

    std::function<void()> ready_;
    Draw draw_;
    std::mutex lock_;
    std::condition_variable_any wake_;
    std::uint64_t newest_ = 0; // the ticket of the last request
    std::optional<RenderedMap> waiting_; // asked for, not yet being drawn
    std::optional<RenderedMap> done_; // drawn, not yet taken
    // Last: started once everything it reads is there, stopped and joined first.
    std::jthread worker_;
};

// The request that made a map placed by these side files, for a picture of `size` pixels: the
// locator whose centre is the station (4, 6 or 8 characters), and the radius that gives the
// pixel's length. std::nullopt when no request of the map maker gives exactly this placing: the
// picture was not made from a locator, and is not drawn again.
std::optional<MapRequest> RequestOf(const MapGeoref& georef, int size);

// Where the map a request draws lies on the Earth, as its side files would say. Throws as
// CheckRequest does.
MapGeoref GeorefOf(const MapRequest& request);

} // namespace zoravek::mapmaker
