// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mapviewport.h"

#include <algorithm>
#include <cmath>

namespace zoravek {

// Converts points between the map, design and view frames. The scaled conversions take a point's
// distance from the antenna in one frame, multiply or divide it by scale_ and add the antenna's
// place in the other, so the antenna stays fixed at any scale. Offsets are worked out from the
// current sizes on each call, so nothing needs refreshing after a size changes.
MapViewport::MapViewport(QSize design, QSize view, QSize map, double scale)
    : design_(design)
    , view_(view)
    , map_(map)
{
    SetScale(scale);
}

void MapViewport::SetScale(double scale)
{
    // Keeps scale_ finite and above zero, as ViewToMap and ViewToDesign divide by it.
    if (std::isfinite(scale) && scale > 0)
        scale_ = scale;
}

double MapViewport::FitScale(QSize view, QSize map)
{
    if (map.width() <= 0 || map.height() <= 0 || view.width() <= 0 || view.height() <= 0)
        return 1.0;
    // The smaller ratio fits both sides: a 600 by 400 view of a 1000 by 1000 map gives 0.4.
    return std::min(static_cast<double>(view.width()) / map.width(),
        static_cast<double>(view.height()) / map.height());
}

QPoint MapViewport::Offset() const
{
    // Negative for a map larger than the design: 500 against 503 gives -3 / 2 = -1, which puts
    // MapAntenna at 250 + 1 = 251.
    return QPoint((design_.width() - map_.width()) / 2, (design_.height() - map_.height()) / 2);
}

QPoint MapViewport::DesignAntenna() const
{
    return QPoint(design_.width() / 2, design_.height() / 2);
}

QPoint MapViewport::MapAntenna() const
{
    return DesignAntenna() - Offset();
}

QPoint MapViewport::ViewAntenna() const
{
    return QPoint(view_.width() / 2, view_.height() / 2);
}

QPointF MapViewport::MapToView(QPointF map) const
{
    return (map - QPointF(MapAntenna())) * scale_ + QPointF(ViewAntenna());
}

QPointF MapViewport::ViewToMap(QPointF view) const
{
    return (view - QPointF(ViewAntenna())) / scale_ + QPointF(MapAntenna());
}

QPointF MapViewport::DesignToView(QPointF design) const
{
    return (design - QPointF(DesignAntenna())) * scale_ + QPointF(ViewAntenna());
}

QPointF MapViewport::ViewToDesign(QPointF view) const
{
    return (view - QPointF(ViewAntenna())) / scale_ + QPointF(DesignAntenna());
}

QPoint MapViewport::ClickToDesign(QPoint view) const
{
    if (OneToOne())
        return view - ViewAntenna() + DesignAntenna();
    const QPointF at = ViewToDesign(QPointF(view) + QPointF(0.5, 0.5));
    // floor, not a bare cast, which would turn -0.25 into pixel 0 instead of -1.
    return QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

QRect MapViewport::MapRect() const
{
    if (OneToOne())
        return QRect(ViewAntenna() - MapAntenna(), map_);
    const QPointF topLeft = MapToView(QPointF(0, 0));
    const QPointF bottomRight = MapToView(QPointF(map_.width(), map_.height()));
    const QPoint from(
        static_cast<int>(std::lround(topLeft.x())), static_cast<int>(std::lround(topLeft.y())));
    const QPoint to(static_cast<int>(std::lround(bottomRight.x())),
        static_cast<int>(std::lround(bottomRight.y())));
    // The size comes from the rounded corners, so both edges lie where their own corners round to.
    return QRect(from, QSize(to.x() - from.x(), to.y() - from.y()));
}

bool MapViewport::OneToOne() const
{
    return scale_ == 1.0;
}

} // namespace zoravek
