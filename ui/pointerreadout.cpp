// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pointerreadout.h"
#include "core/text.h"

#include "core/geometry.h"
#include "aim/aim.h"
#include "ui/mapview.h"
#include "ui/qtext.h"
#include "ui/timage.h"

#include <QEvent>
#include <QMouseEvent>

#include <cmath>
#include <filesystem>

namespace zoravek {

namespace {
    constexpr int kMargin = 4;
} // namespace

std::string ReadoutTextAt(MapPoint design, QSize designSize, mapmaker::PixelPoint picture,
    const std::optional<mapmaker::MapGeoref>& georef)
{
    const auto azimuth
        = AzimuthFromPoint(design, MapCentre(designSize.width(), designSize.height()));
    if (!azimuth)
        return {};
    std::string text = std::to_string(*azimuth) + "°";
    if (georef) {
        const double metres = std::hypot(picture.x - georef->centre.x, picture.y - georef->centre.y)
            * georef->metresPerPixel;
        // Past the rim the picture shows no place.
        if (metres <= mapmaker::kWholeWorldKm * 1000.0)
            text = Text::tr("%1, %2, %3; длинный путь %4°", text, Kilometres(metres),
                LocatorOf(mapmaker::PlaceAt(*georef, picture), 6), Opposite(*azimuth));
    }
    return text;
}

std::string ReadoutText(
    QPoint at, QSize view, QPoint offset, const std::optional<mapmaker::MapGeoref>& georef)
{
    // Picture coordinates, as the map maker drew the place there.
    return ReadoutTextAt(MapPoint { static_cast<float>(at.x()), static_cast<float>(at.y()) }, view,
        mapmaker::PixelPoint {
            static_cast<double>(at.x() - offset.x()), static_cast<double>(at.y() - offset.y()) },
        georef);
}

PointerReadout::PointerReadout(TImage& view, const MapView& map)
    : QLabel(&view)
    , view_(view)
    , map_(map)
{
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 210));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setContentsMargins(4, 1, 4, 1);
    hide();
    view.setMouseTracking(true);
    view.installEventFilter(this);
    // Another size or scale: what it said was for a point that now shows elsewhere.
    connect(&view, &TImage::ViewChanged, this, &QWidget::hide);
}

bool PointerReadout::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        // Whole pixels as a click takes them.
        Follow(QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))));
        break;
    }
    case QEvent::Leave:
        hide();
        break;
    default:
        break;
    }
    return false;
}

std::string PointerReadout::TextAt(QPoint at)
{
    if (!view_.rect().contains(at))
        return {};
    // Read where a click there would land: Image1's design pixels, or on a zoomed map the very
    // point under the pointer, its distance read on the map as the view scales it.
    if (view_.Zoomed())
        return TextAtDesign(view_.DesignPointAt(at));
    return TextAtDesign(QPointF(view_.Viewport().ClickToDesign(at)));
}

std::string PointerReadout::TextAtDesign(QPointF design)
{
    const MapPoint point { static_cast<float>(design.x()), static_cast<float>(design.y()) };
    const QPointF map = design - QPointF(view_.Offset());
    std::string text = ReadoutTextAt(
        point, view_.DesignSize(), mapmaker::PixelPoint { map.x(), map.y() }, Georef());
    if (text.empty())
        return {};
    if (Turn) {
        const QSize size = view_.DesignSize();
        const auto azimuth = AzimuthFromPoint(point, MapCentre(size.width(), size.height()));
        if (const std::string turn = azimuth ? Turn(*azimuth) : std::string(); !turn.empty())
            text += "  " + turn;
    }
    return text;
}

void PointerReadout::Follow(QPoint at)
{
    const std::string text = TextAt(at);
    if (text.empty()) {
        hide();
        return;
    }
    const QString shown = Q(text);
    if (shown != this->text() || !isVisible()) {
        setText(shown);
        const QSize size = sizeHint();
        setGeometry(kMargin, view_.height() - size.height() - kMargin, size.width(), size.height());
        show();
    }
}

const std::optional<mapmaker::MapGeoref>& PointerReadout::Georef()
{
    const std::string& path = map_.MapFilePath();
    if (!georefRead_ || path != georefPath_ || view_.Generation() != georefGeneration_) {
        georefRead_ = true;
        georefPath_ = path;
        georefGeneration_ = view_.Generation();
        georef_.reset();
        // Only when the view shows that map: a map that could not be loaded is a blank picture.
        const QImage& shown = view_.MapBitmap();
        std::error_code error;
        if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
            georef_ = mapmaker::ReadGeoref(path);
            if (georef_
                && (std::lround(georef_->centre.x) != shown.width() / 2
                    || std::lround(georef_->centre.y) != shown.height() / 2))
                georef_.reset();
        }
    }
    return georef_;
}

} // namespace zoravek
