// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skylayer.h"

#include "aim/aim.h"
#include "ui/qtext.h"
#include "ui/timage.h"

#include <QPainter>

#include <cmath>

namespace zoravek {

namespace {
    constexpr int kCell = 4; // view pixels per shading cell: the grey line needs no finer
    constexpr int kMargin = 6;
    constexpr double kRad = 3.14159265358979323846 / 180.0;

    // The Sun above the horizon at that place: within 90° of arc of the point under it.
    bool Daylight(GeoPoint place, GeoPoint underSun)
    {
        const double f1 = place.lat * kRad, f2 = underSun.lat * kRad;
        const double cosArc = std::sin(f1) * std::sin(f2)
            + std::cos(f1) * std::cos(f2) * std::cos((underSun.lon - place.lon) * kRad);
        return cosArc >= 0;
    }
} // namespace

SkyLayer::SkyLayer(TImage& view, Station station, Georef georef)
    : QWidget(&view)
    , view_(view)
    , station_(std::move(station))
    , georef_(std::move(georef))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    minute_.setInterval(60'000);
    connect(
        &minute_, &QTimer::timeout, this, [this] { Refresh(std::chrono::system_clock::now()); });
    minute_.start();
    // Another size or scale of the view: the night and the marks are placed again.
    connect(
        &view_, &TImage::ViewChanged, this, [this] { Refresh(std::chrono::system_clock::now()); });
}

std::optional<QPointF> SkyLayer::ViewPoint(const mapmaker::MapGeoref& georef, GeoPoint place) const
{
    double x = georef.centre.x, y = georef.centre.y;
    try {
        // Azimuthal equidistant: the distance along the geodesic, in its initial direction.
        const GeoPaths paths = PathsTo(georef.station, place);
        const double pixels = paths.metres / georef.metresPerPixel;
        x += pixels * std::sin(paths.azimuth * kRad);
        y -= pixels * std::cos(paths.azimuth * kRad);
    } catch (const EAimError&) {
        // Overhead at the station: its own pixel.
    }
    const QPointF at = view_.Viewport().MapToView(QPointF(x, y));
    if (!QRectF(view_.rect()).contains(at))
        return std::nullopt;
    return at;
}

void SkyLayer::Refresh(std::chrono::system_clock::time_point at)
{
    setGeometry(view_.rect());
    generation_ = view_.Generation();
    text_.clear();
    night_ = QImage();
    sunAt_.reset();
    moonAt_.reset();
    if (const auto station = station_()) {
        const SkyPlace sun = WhereIs(SkyBody::Sun, *station, at);
        const SkyPlace moon = WhereIs(SkyBody::Moon, *station, at);
        text_ = Q(SkyLine(SkyBody::Sun, sun)) + u'\n' + Q(SkyLine(SkyBody::Moon, moon));
        if (const auto& georef = georef_()) {
            sunAt_ = ViewPoint(*georef, sun.under);
            moonAt_ = ViewPoint(*georef, moon.under);
            const int columns = (width() + kCell - 1) / kCell,
                      rows = (height() + kCell - 1) / kCell;
            night_ = QImage(columns, rows, QImage::Format_ARGB32_Premultiplied);
            night_.fill(Qt::transparent);
            const MapViewport viewport = view_.Viewport();
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i) {
                    const QPointF map
                        = viewport.ViewToMap(QPointF((i + 0.5) * kCell, (j + 0.5) * kCell));
                    const mapmaker::PixelPoint pixel { map.x(), map.y() };
                    if (!Daylight(mapmaker::PlaceAt(*georef, pixel), sun.under))
                        night_.setPixelColor(i, j, QColor(0, 0, 40, 60));
                }
        }
    }
    show();
    raise();
    update();
}

bool SkyLayer::ShadedAt(QPoint at) const
{
    const QPoint cell(at.x() / kCell, at.y() / kCell);
    return !night_.isNull() && night_.valid(cell) && night_.pixelColor(cell).alpha() > 0;
}

void SkyLayer::paintEvent(QPaintEvent*)
{
    if (generation_ != view_.Generation() || size() != view_.size()) {
        // Another map: placed again at the next turn, not inside this paint.
        QMetaObject::invokeMethod(
            this, [this] { Refresh(std::chrono::system_clock::now()); }, Qt::QueuedConnection);
    }
    QPainter painter(this);
    // Cells smoothed into a soft grey line.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!night_.isNull())
        painter.drawImage(QRect(0, 0, night_.width() * kCell, night_.height() * kCell), night_);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto mark = [&](const std::optional<QPointF>& at, QColor colour) {
        if (!at)
            return;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(colour);
        painter.drawEllipse(*at, 5, 5);
    };
    mark(sunAt_, QColor(255, 210, 0));
    mark(moonAt_, QColor(220, 220, 220));
    if (text_.isEmpty())
        return;
    const QRect box = painter.fontMetrics()
                          .boundingRect(QRect(0, 0, width(), height()), Qt::AlignLeft, text_)
                          .adjusted(-4, -2, 4, 2);
    // Bottom right: the readout has the bottom left, the entry and the notices the top.
    const QRect placed(width() - box.width() - kMargin, height() - box.height() - kMargin,
        box.width(), box.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawRect(placed);
    painter.setPen(Qt::black);
    painter.drawText(placed.adjusted(4, 2, -4, -2), Qt::AlignLeft, text_);
}

} // namespace zoravek
