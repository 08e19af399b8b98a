// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skylayer.h"

#include "aim/aim.h"
#include "mapmaker/projection.h"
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

double SkyLayer::RimMetres(const mapmaker::MapGeoref& georef) const
{
    // The picture painted now: a zoom's, drawn again for the view, or the map file's own.
    const bool sharp = !view_.Sharp().isNull();
    const QImage& picture = sharp ? view_.Sharp() : view_.MapBitmap();
    if (picture.isNull())
        return 0;
    const double metresPerPixel = georef.metresPerPixel * (sharp ? view_.SharpMapPixels() : 1.0);
    // The map maker lays the rim as many pixels from the centre whatever the radius.
    const mapmaker::MapProjection drawn(georef.station, picture.width(), mapmaker::kWholeWorldKm);
    return metresPerPixel * drawn.RimPixels();
}

SkyLayer::SkyLayer(TImage& view, Station station, Georef georef)
    : QWidget(&view)
    , view_(view)
    , station_(std::move(station))
    , georef_(std::move(georef))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    minute_.setInterval(60'000);
    connect(&minute_, &QTimer::timeout, this, [this] { Refresh(Now()); });
    minute_.start();
    // Another size or scale of the view: the night and the marks are placed again.
    connect(&view_, &TImage::ViewChanged, this, [this] { Refresh(Now()); });
    // A zoom's map drawn again has a rim of its own: the night ends there.
    connect(&view_, &TImage::PictureChanged, this, [this] { Refresh(Now()); });
}

std::optional<QPointF> SkyLayer::ViewPoint(
    const mapmaker::MapGeoref& georef, GeoPoint place, double rimMetres) const
{
    double x = georef.centre.x, y = georef.centre.y;
    try {
        // Azimuthal equidistant: the distance along the geodesic, in its initial direction.
        const GeoPaths paths = PathsTo(georef.station, place);
        // Beyond the rim the map shows no Earth: no mark.
        if (paths.metres > rimMetres)
            return std::nullopt;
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
            // The night and the marks only on the Earth as the map shows it, within its rim.
            const double rim = RimMetres(*georef);
            sunAt_ = ViewPoint(*georef, sun.under, rim);
            moonAt_ = ViewPoint(*georef, moon.under, rim);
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
                    if (std::hypot(map.x() - georef->centre.x, map.y() - georef->centre.y)
                            * georef->metresPerPixel
                        > rim)
                        continue;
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
            this, [this] { Refresh(Now()); }, Qt::QueuedConnection);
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
