// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rangeoverlay.h"

#include "core/calibration.h"
#include "core/geometry.h"
#include "core/position_report.h"
#include "core/range.h"
#include "station/station.h"
#include "ui/qtext.h"
#include "ui/timage.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <cmath>

namespace zoravek {

namespace {
    const QColor kOverlap(255, 190, 0, 44);
    const QColor kStop(60, 60, 60);
    const QColor kMark(255, 140, 0);
    constexpr int kMarkRadius = 6;

    QPointF Towards(QPointF centre, double azimuth, double length)
    {
        const double a = azimuth * 3.14159265 / 180.0;
        return { centre.x() + length * std::sin(a), centre.y() - length * std::cos(a) };
    }
} // namespace

RangeOverlay::RangeOverlay(TImage& view, const Station& station)
    : QWidget(&view)
    , view_(view)
    , station_(station)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Refresh();
    // Another size or scale of the view: the range is drawn again for it.
    connect(&view_, &TImage::ViewChanged, this, [this] {
        drawn_.reset();
        Refresh();
    });
}

void RangeOverlay::Fit()
{
    if (geometry() != view_.rect())
        setGeometry(view_.rect());
}

void RangeOverlay::Refresh()
{
    if (!station_.Range()) {
        mark_.reset();
        hide();
        return;
    }
    Fit();
    mark_ = MarkNow();
    update();
    show();
}

std::optional<RangeOverlay::Mark> RangeOverlay::MarkNow() const
{
    const auto& range = station_.Range();
    const auto count = station_.ReportedCount();
    const auto azimuth = station_.ReportedAzimuth();
    if (!range || !count || !azimuth || !InOverlap(*range, CountHeading(*count)))
        return std::nullopt;
    return Mark { *azimuth, *count };
}

QRect RangeOverlay::MarkRect(const Mark& mark) const
{
    const QPointF end = view_.BearingEndInView(mark.azimuth);
    // The ring and the count beside it, whichever side of the end it falls.
    return QRect(static_cast<int>(end.x()) - 40, static_cast<int>(end.y()) - 20, 80, 40);
}

void RangeOverlay::ShowAntenna()
{
    if (!station_.Range())
        return;
    Fit();
    const auto now = MarkNow();
    if (now == mark_)
        return;
    QRegion dirty;
    if (mark_)
        dirty += MarkRect(*mark_);
    if (now)
        dirty += MarkRect(*now);
    mark_ = now;
    update(dirty);
}

void RangeOverlay::DrawRange()
{
    const auto& range = station_.Range();
    const std::int32_t offset = station_.Tracking().offset;
    const qreal ratio = devicePixelRatioF();
    if (drawn_ && range && drawn_->first == *range && drawn_->second == offset
        && range_.size() == size() * ratio)
        return;
    range_ = QPixmap(size() * ratio);
    range_.setDevicePixelRatio(ratio);
    range_.fill(Qt::transparent);
    rangeArea_ = QRegion();
    drawn_.reset();
    if (!range)
        return;
    drawn_ = std::pair { *range, offset };
    const QPointF c = view_.AntennaInView();
    // As long as the red line.
    const double r = view_.BearingRadiusInView();
    QPainter painter(&range_);
    painter.setRenderHint(QPainter::Antialiasing);

    const std::int32_t start = MapAzimuth(range->from, offset) % 360;
    const std::int32_t overlap = range->to - range->from - 360;
    if (overlap > 0) {
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPainterPath path(c);
        // Painter angles turn counter-clockwise from three o'clock; the compass clockwise from
        // north.
        path.arcTo(circle, 90.0 - start, -std::min(overlap, 360));
        path.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kOverlap);
        painter.drawPath(path);
        rangeArea_ += path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    }

    QPen stop(kStop, 1.5, Qt::DashLine);
    painter.setPen(stop);
    const std::int32_t end = MapAzimuth(range->to, offset) % 360;
    for (const std::int32_t azimuth : { start, end }) {
        const QLineF line(c, Towards(c, azimuth, r));
        painter.drawLine(line);
        rangeArea_
            += QRectF(line.p1(), line.p2()).normalized().toAlignedRect().adjusted(-2, -2, 2, 2);
    }
}

void RangeOverlay::paintEvent(QPaintEvent* event)
{
    if (!station_.Range())
        return;
    DrawRange();
    const QPointF c = view_.AntennaInView();
    // A repaint of the lines far from the range and the mark has nothing here to show.
    const QRegion wanted = event->region() & (mark_ ? rangeArea_ + MarkRect(*mark_) : rangeArea_);
    if (wanted.isEmpty())
        return;
    QPainter painter(this);
    for (const QRect& rect : wanted)
        painter.drawPixmap(rect, range_,
            QRectF(rect.topLeft() * range_.devicePixelRatio(),
                rect.size() * range_.devicePixelRatio()));

    if (mark_) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF at = view_.BearingEndInView(mark_->azimuth);
        painter.setPen(QPen(kMark, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at, kMarkRadius, kMarkRadius);
        const QRect box = MarkRect(*mark_);
        painter.setPen(Qt::black);
        const int x = static_cast<int>(at.x());
        const bool right = at.x() < c.x();
        painter.drawText(right
                ? QRect(x + kMarkRadius + 2, box.top(), box.right() - x, box.height())
                : QRect(box.left(), box.top(), x - kMarkRadius - 2 - box.left(), box.height()),
            Qt::AlignVCenter | (right ? Qt::AlignLeft : Qt::AlignRight),
            Q(AzimuthText(mark_->count)));
    }
}

} // namespace zoravek
