// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/beamwedge.h"

#include "core/geometry.h"
#include "core/numbers.h"
#include "ui/timage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zoravek {

double BeamWidthSetting(const TIniFile& settings)
{
    const auto width = ParseDecimal(settings.ReadSetting("Rotator", "BeamWidth", "0"));
    if (!width || !(*width > 0))
        return 0;
    return std::min(*width, 360.0);
}

BeamWedge::BeamWedge(TImage& view, double width)
    : QWidget(&view)
    , view_(view)
    , width_(width)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // Another size or scale of the view: the wedge goes where the red line now is.
    connect(&view_, &TImage::ViewChanged, this, [this] {
        if (!azimuth_)
            return;
        setGeometry(view_.rect());
        painted_ = QRegion(Wedge(*azimuth_).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1));
        update();
    });
}

QPainterPath BeamWedge::Wedge(std::int32_t azimuth) const
{
    // As long as the red line, from the antenna.
    const QPointF c = view_.AntennaInView();
    const double r = view_.BearingRadiusInView();
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath path(c);
    // Painter angles turn counter-clockwise from three o'clock; the compass turns clockwise from
    // north.
    path.arcTo(circle, 90.0 - azimuth - width_ / 2, width_);
    path.closeSubpath();
    return path;
}

void BeamWedge::ShowBearing(std::int32_t azimuth)
{
    if (width_ <= 0 || azimuth_ == azimuth)
        return;
    azimuth_ = azimuth;
    setGeometry(view_.rect());
    const QRegion now(Wedge(azimuth).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1));
    update(painted_ | now);
    painted_ = now;
    show();
}

void BeamWedge::paintEvent(QPaintEvent*)
{
    if (!azimuth_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 80, 80, 48));
    painter.drawPath(Wedge(*azimuth_));
}

} // namespace zoravek
