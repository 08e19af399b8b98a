// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/geometry.h"
#include "mapmaker/georef.h"

#include <QLabel>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zoravek {

class MapView;
class TImage;

// What the readout says for a point of the view (Image1's coordinates): the azimuth a click there
// sends; on a map that knows where it lies, also the distance, the locator of the place and the
// long path's bearing. Empty at the centre, which has no direction. offset: where the picture's
// top-left pixel shows in the view.
std::string ReadoutText(
    QPoint at, QSize view, QPoint offset, const std::optional<mapmaker::MapGeoref>& georef);
// The same for a point of the design frame (between pixels on a zoomed map) and the picture's
// point under it.
std::string ReadoutTextAt(MapPoint design, QSize designSize, mapmaker::PixelPoint picture,
    const std::optional<mapmaker::MapGeoref>& georef);

// The readout in the bottom-left corner of the map view while the pointer is over it, painted over
// the view and never into the map.
class PointerReadout : public QLabel
{
    Q_OBJECT
public:
    PointerReadout(TImage& view, const MapView& map);

    // The place of the map the view shows, from its side files; read again only when another map
    // file is shown.
    const std::optional<mapmaker::MapGeoref>& Georef();
    // Which way and how far a click toward the azimuth would turn the antenna ("↻ 30°"); empty
    // when there is nothing to say.
    std::function<std::string(std::int32_t azimuth)> Turn;
    // What it says with the pointer at that point of the view; empty where it shows nothing.
    std::string TextAt(QPoint at);
    // What it says at that point of Image1 at its design size, the map unzoomed (the web page
    // shows the map so).
    std::string TextAtDesign(QPointF design);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QPoint at);

    TImage& view_;
    const MapView& map_;
    std::string georefPath_;
    std::uint64_t georefGeneration_ = 0;
    bool georefRead_ = false;
    std::optional<mapmaker::MapGeoref> georef_;
};

} // namespace zoravek
