// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mapzoom.h"

#include "mapmaker/projection.h"
#include "ui/mapviewport.h"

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
    const int side
        = std::clamp(std::min(view.width(), view.height()), mapmaker::kMinSize, mapmaker::kMaxSize);
    return side - side % 2;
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

MapZoomer::MapZoomer(QObject* parent, mapmaker::MapRenderer::Draw draw)
    : QObject(parent)
    , redrawer_(nullptr, std::move(draw))
{
    redrawer_.OnDrawn = [this](mapmaker::RenderedMap map) { Drawn(std::move(map)); };
}

void MapZoomer::SetMap(const QImage& picture, const std::optional<mapmaker::MapGeoref>& georef)
{
    asked_.reset();
    home_.reset();
    homePicture_ = QImage();
    if (georef && picture.width() == picture.height())
        home_ = mapmaker::RequestOf(*georef, picture.width());
    if (!home_) {
        picture_ = QImage();
        return;
    }
    homePicture_ = picture;
    homeMetres_ = georef->metresPerPixel;
    zoom_.SetHome(home_->radiusKm);
    Show(picture, *home_);
    Update();
}

void MapZoomer::Clear()
{
    SetMap(QImage(), std::nullopt);
}

void MapZoomer::SetView(QSize view)
{
    if (view == view_)
        return;
    view_ = view;
    Update();
}

bool MapZoomer::In()
{
    if (!home_ || !zoom_.In())
        return false;
    Update();
    return true;
}

bool MapZoomer::Out()
{
    if (!home_ || !zoom_.Out())
        return false;
    Update();
    return true;
}

bool MapZoomer::Home()
{
    if (!home_ || !zoom_.Home())
        return false;
    Update();
    return true;
}

mapmaker::MapRequest MapZoomer::Wanted() const
{
    if (!home_)
        return {};
    const int side = view_.isEmpty() ? home_->size : MapSideFor(view_);
    return mapmaker::MapRequest { home_->locator, side, zoom_.RadiusKm() };
}

void MapZoomer::Show(QImage picture, const mapmaker::MapRequest& drawnFrom)
{
    picture_ = std::move(picture);
    shown_ = drawnFrom;
    georef_ = mapmaker::GeorefOf(drawnFrom);
    pictureMetres_ = georef_.metresPerPixel;
}

void MapZoomer::Update()
{
    if (!home_)
        return;
    const mapmaker::MapRequest wanted = Wanted();
    const double fit
        = view_.isEmpty() ? 1.0 : MapViewport::FitScale(view_, QSize(wanted.size, wanted.size));
    // The view shows a kilometre as long as the map being drawn for it will, that map fitted.
    viewScale_ = homeMetres_ / mapmaker::GeorefOf(wanted).metresPerPixel * fit;
    if (wanted == *home_ || wanted == shown_) {
        // Nothing to draw: the map file's own picture, or the one drawn last.
        if (wanted == *home_)
            Show(homePicture_, *home_);
        asked_.reset();
    } else if (!asked_ || !(*asked_ == wanted)) {
        asked_ = wanted;
        ticket_ = redrawer_.Request(wanted);
    }
    if (OnChanged)
        OnChanged();
}

void MapZoomer::Drawn(mapmaker::RenderedMap map)
{
    // Drawn for a zoom or a view left since, or for a map no longer shown.
    if (!asked_ || map.ticket != ticket_)
        return;
    asked_.reset();
    if (map.image.isNull()) {
        if (OnError)
            OnError(map.error);
        return;
    }
    Show(std::move(map.image), map.request);
    Update();
}

} // namespace zoravek
