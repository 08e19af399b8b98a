// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mapmaker/renderer.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zoravek {

// How far a made map is zoomed around the antenna: steps of √2 in radius from the map as it was
// made (Home), out to the whole Earth and in to about 500 km: a region's coastlines, about as
// close as the map data's own detail bears.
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
// maker draws, and even, so that its station falls on the antenna as the view centres it.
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

// Zoom on a made map that fills the view: which map the view shows for its size and zoom, drawn
// again from the locator off the window thread so that coastlines stay sharp, and meanwhile the
// picture shown before, scaled around the antenna. A picture whose side files do not say it was
// made from a locator is not zoomed.
class MapZoomer : public QObject
{
    Q_OBJECT
public:
    explicit MapZoomer(QObject* parent = nullptr, mapmaker::MapRenderer::Draw draw = {});

    // The map file now in the view, its picture and where its side files place it (nullopt: none,
    // or not the map maker's). The zoom goes back to the map as made.
    void SetMap(const QImage& picture, const std::optional<mapmaker::MapGeoref>& georef);
    // No map is zoomed any more.
    void Clear();
    // The map in the view was made from a locator: it zooms and is drawn again.
    bool Zoomable() const { return home_.has_value(); }
    // The view's size: a map of its shorter side is drawn for it.
    void SetView(QSize view);

    // One step, or back to the map as made; false when nothing changes.
    bool In();
    bool Out();
    bool Home();
    int RadiusKm() const { return zoom_.RadiusKm(); }
    bool AtHome() const { return zoom_.AtHome(); }

    // How the view shows the map file now: this many view pixels to each of its pixels, the
    // antenna at the view's centre. Distances, clicks and the lines go through it.
    double ViewScale() const { return viewScale_; }
    // The picture painted in the file's place (the map drawn again, or, until the one wanted is
    // drawn, the one drawn before), and the map file's pixels to each of its own; null when the
    // map file's own picture is what shows.
    QImage SharpPicture() const { return !home_ || shown_ == *home_ ? QImage() : picture_; }
    double SharpMapPixels() const { return pictureMetres_ / homeMetres_; }
    // What is painted, whichever it is, at this many view pixels per picture pixel, and where
    // it lies on the Earth.
    const QImage& Picture() const { return picture_; }
    double Scale() const { return viewScale_ * SharpMapPixels(); }
    const mapmaker::MapGeoref& Georef() const { return georef_; }
    // The picture is drawn for the view's size and the zoom's radius, not scaled from another.
    bool Sharp() const { return shown_ == Wanted(); }
    // After every change of the picture or its scale, on the window thread.
    std::function<void()> OnChanged;
    // A map that could not be drawn, with the map maker's reason.
    std::function<void(const std::string& message)> OnError;

private:
    mapmaker::MapRequest Wanted() const;
    // Shows what is wanted: the map file's own picture, or the shown one scaled while the wanted
    // one is drawn.
    void Update();
    void Drawn(mapmaker::RenderedMap map);
    void Show(QImage picture, const mapmaker::MapRequest& drawnFrom);

    MapZoom zoom_;
    QSize view_;
    std::optional<mapmaker::MapRequest> home_; // what the map file was made from
    QImage homePicture_;
    QImage picture_;
    mapmaker::MapRequest shown_; // what picture_ was drawn from
    mapmaker::MapGeoref georef_;
    double viewScale_ = 1.0;
    double homeMetres_ = 1.0; // per pixel of the map file
    double pictureMetres_ = 1.0; // per pixel of picture_
    std::optional<mapmaker::MapRequest> asked_; // being drawn
    std::uint64_t ticket_ = 0;
    // Last: destroyed first, so no drawn map comes back to a zoom that is going.
    MapRedrawer redrawer_;
};

} // namespace zoravek
