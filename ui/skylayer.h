// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aim/sky.h"
#include "mapmaker/georef.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace zoravek {

class TImage;

// [Map] Sky=1: the Sun and the Moon over the map view, never into the map. In the bottom-right
// corner their azimuth and elevation from the station ("Солнце 132° ↑24°"); on a map made from a
// locator, whose projection is known, also the night half of the Earth lightly shaded and the
// points under the Sun and the Moon marked. Looked at again every minute and when the map changes.
class SkyLayer : public QWidget
{
    Q_OBJECT
public:
    using Station = std::function<std::optional<GeoPoint>()>;
    using Georef = std::function<const std::optional<mapmaker::MapGeoref>&()>;
    SkyLayer(TImage& view, Station station, Georef georef);

    // Where the Sun and the Moon stand at that moment, drawn.
    void Refresh(std::chrono::system_clock::time_point at);
    // The moment the layer looks at the sky for by itself: every minute, and when the view or its
    // picture changes.
    std::function<std::chrono::system_clock::time_point()> Now
        = [] { return std::chrono::system_clock::now(); };

    // What the corner says, one line for each; empty without a station.
    const QString& CornerText() const { return text_; }
    // The view's points under the Sun and the Moon; nothing without a made map, or off the view.
    std::optional<QPointF> SunPoint() const { return sunAt_; }
    std::optional<QPointF> MoonPoint() const { return moonAt_; }
    // Whether the shading covers that point of the view: the Sun under the horizon there.
    bool ShadedAt(QPoint at) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QPointF> ViewPoint(
        const mapmaker::MapGeoref& georef, GeoPoint place, double rimMetres) const;
    // How far from the station the rim of the picture painted now lies.
    double RimMetres(const mapmaker::MapGeoref& georef) const;

    TImage& view_;
    Station station_;
    Georef georef_;
    QTimer minute_;
    QString text_;
    QImage night_; // one pixel for each cell of the view, shaded where night
    std::optional<QPointF> sunAt_, moonAt_;
    std::uint64_t generation_ = 0; // the view's map it was drawn for
};

} // namespace zoravek
