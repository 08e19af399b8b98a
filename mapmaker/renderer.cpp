// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/renderer.h"

#include "core/locator.h"

#include <cmath>
#include <exception>
#include <utility>

namespace zoravek::mapmaker {

MapRenderer::MapRenderer(std::function<void()> ready, Draw draw)
    : ready_(std::move(ready))
    , draw_(draw ? std::move(draw) : Draw([](const MapRequest& request, std::stop_token) {
        return MakeMap(request);
    }))
    , worker_([this](std::stop_token stop) { Run(stop); })
{
}

MapRenderer::~MapRenderer()
{
    worker_.request_stop();
    // The stop request also ends the wait in Run, which was given this token, so an idle worker
    // returns at once. A draw that ignores the token, as the default one does, runs to its end
    // before join returns.
    worker_.join();
}

std::uint64_t MapRenderer::Request(MapRequest request)
{
    std::uint64_t ticket = 0;
    {
        const std::lock_guard guard(lock_);
        ticket = ++newest_;
        waiting_ = RenderedMap { ticket, std::move(request), {}, {} };
        // A map drawn for an older request is of no use any more.
        done_.reset();
    }
    wake_.notify_one();
    return ticket;
}

std::optional<RenderedMap> MapRenderer::Take()
{
    const std::lock_guard guard(lock_);
    std::optional<RenderedMap> out = std::move(done_);
    done_.reset();
    return out;
}

void MapRenderer::Run(std::stop_token stop)
{
    std::unique_lock guard(lock_);
    for (;;) {
        // False means a stop with nothing waiting. A request already waiting is still taken and
        // drawn, then dropped at the stop check below.
        if (!wake_.wait(guard, stop, [this] { return waiting_.has_value(); }))
            return;
        RenderedMap map = std::move(*waiting_);
        waiting_.reset();
        // Unlocked while drawing, so that Request and Take need not wait for the picture.
        guard.unlock();
        try {
            map.image = draw_(map.request, stop);
        } catch (const std::exception& e) {
            map.image = QImage();
            map.error = e.what();
        }
        guard.lock();
        if (stop.stop_requested())
            return;
        // If Request hands out ticket 2 while map 1 is drawn, map 1 is dropped here and the next
        // wait finds request 2 without sleeping.
        if (map.ticket != newest_)
            continue;
        done_ = std::move(map);
        guard.unlock();
        // Called unlocked so that it can call Take without deadlock. A newer Request may have
        // emptied done_ by then, so Take can still give nothing.
        ready_();
        guard.lock();
    }
}

std::optional<MapRequest> RequestOf(const MapGeoref& georef, int size)
{
    if (size < kMinSize || size > kMaxSize || !(georef.metresPerPixel > 0))
        return std::nullopt;
    for (int length : { 4, 6, 8 }) {
        const std::string locator = LocatorOf(georef.station, length);
        const GeoPoint centre = LocatorCentre(locator);
        if (centre.lat != georef.station.lat || centre.lon != georef.station.lon)
            continue;
        // The rim lies as many pixels from the centre whatever the radius.
        const double rim = MapProjection(centre, size, kWholeWorldKm).RimPixels();
        // At size 400 the rim is 200 - 26 = 174 pixels, so 5747.126 m per pixel comes to 999.9999
        // km and rounds to 1000.
        const long radius = std::lround(georef.metresPerPixel * rim / 1000.0);
        if (radius < kMinRadiusKm || radius > kWholeWorldKm)
            return std::nullopt;
        const MapProjection made(centre, size, static_cast<int>(radius));
        const MapGeoref again = GeorefOf(made);
        // Catches a radius that was not whole kilometres: 1000.4 rounds to 1000 above, and the
        // pixel length is then off by far more than the tolerance.
        if (std::abs(again.metresPerPixel - georef.metresPerPixel) > 1e-9 * georef.metresPerPixel
            || again.centre.x != georef.centre.x || again.centre.y != georef.centre.y)
            return std::nullopt;
        return MapRequest { CanonicalLocator(locator), size, static_cast<int>(radius) };
    }
    return std::nullopt;
}

MapGeoref GeorefOf(const MapRequest& request)
{
    // Must come first, as MapProjection checks nothing: a radius of 0 would divide by zero in its
    // scale.
    CheckRequest(request);
    return GeorefOf(MapProjection(LocatorCentre(request.locator), request.size, request.radiusKm));
}

} // namespace zoravek::mapmaker
