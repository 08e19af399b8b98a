// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mapzoom.h"

#include "mapmaker/projection.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace zoravek {

int MapZoom::RadiusAt(int level) const
{
    // Counted from Home each time, so that steps in and out again come back to the very radius.
    const double km = homeKm_ * std::pow(2.0, -level / 2.0);
    return static_cast<int>(
        std::clamp(std::lround(km), static_cast<long>(std::min(kClosestKm, homeKm_)),
            static_cast<long>(std::max(mapmaker::kWholeWorldKm, homeKm_))));
}

bool MapZoom::In()
{
    // A map made closer than the bound zooms in no further than it was made.
    if (homeKm_ <= 0 || RadiusKm() <= std::min(kClosestKm, homeKm_))
        return false;
    ++level_;
    return true;
}

bool MapZoom::Out()
{
    if (homeKm_ <= 0 || RadiusKm() >= mapmaker::kWholeWorldKm)
        return false;
    --level_;
    return true;
}

bool MapZoom::Home()
{
    if (level_ == 0)
        return false;
    level_ = 0;
    return true;
}

int MapSideFor(QSize view)
{
    return std::clamp(
        std::min(view.width(), view.height()), mapmaker::kMinSize, mapmaker::kMaxSize);
}

MapRedrawer::MapRedrawer(QObject* parent, mapmaker::MapRenderer::Draw draw)
    : QObject(parent)
{
    // The renderer's thread only posts: the map is taken and shown on the window thread. The
    // renderer goes before this object does, so nothing is posted to an object that is gone.
    renderer_ = std::make_unique<mapmaker::MapRenderer>(
        [this] { QMetaObject::invokeMethod(this, &MapRedrawer::TakeDrawn, Qt::QueuedConnection); },
        std::move(draw));
}

MapRedrawer::~MapRedrawer()
{
    renderer_.reset();
}

void MapRedrawer::TakeDrawn()
{
    // A newer request since the news was posted: its own news follows.
    if (auto map = renderer_->Take(); map && OnDrawn)
        OnDrawn(std::move(*map));
}

} // namespace zoravek
