// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mapmaker/renderer.h"

#include <QObject>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

namespace zoravek {

// How far a made map is zoomed around the antenna: steps of √2 in radius from the map as it was
// made (Home), out to the whole Earth and in to about 500 km, where a map still shows a region's
// coastlines and beyond which the map data has no more detail to give.
class MapZoom
{
public:
    static constexpr int kClosestKm = 500;

    // A new map: its own radius is Home.
    void SetHome(int radiusKm)
    {
        homeKm_ = radiusKm;
        level_ = 0;
    }
    int HomeKm() const { return homeKm_; }
    bool AtHome() const { return level_ == 0; }
    // The radius at the rim now, whole kilometres.
    int RadiusKm() const { return RadiusAt(level_); }

    // One step; false (nothing changes) at the bound.
    bool In();
    bool Out();
    // Back to the map as made; false when it is there already.
    bool Home();

private:
    int RadiusAt(int level) const;

    int homeKm_ = 0;
    int level_ = 0; // steps in from Home; below zero, out
};

// The side of the square map drawn for a view: the view's shorter side, within what the map
// maker draws.
int MapSideFor(QSize view);

// The map renderer on the window's side: requests from the window thread, drawn maps back on it.
class MapRedrawer : public QObject
{
    Q_OBJECT
public:
    explicit MapRedrawer(QObject* parent = nullptr, mapmaker::MapRenderer::Draw draw = {});
    // Waits for a map being drawn (a fraction of a second at most) and drops it.
    ~MapRedrawer() override;

    std::uint64_t Request(mapmaker::MapRequest request)
    {
        return renderer_->Request(std::move(request));
    }
    // On the window thread, with the map of the newest request.
    std::function<void(mapmaker::RenderedMap map)> OnDrawn;

private:
    void TakeDrawn();

    std::unique_ptr<mapmaker::MapRenderer> renderer_;
};

} // namespace zoravek
