#include "ui/mapview.h"

#include "core/geometry.h"

#include <QPainter>
#include <QPen>

#include <utility>

namespace zoravek {

namespace {

    // Draws one 2-pixel line on the view's bitmap and marks its bounds for repainting.
    void DrawLine(TImage& image, const QColor& colour, MapPoint from, MapPoint to)
    {
        QImage& bitmap = image.Canvas();
        // Nothing to draw on, and QPainter would complain about the 0 by 0 bitmap.
        if (bitmap.isNull())
            return;
        const QPoint a(static_cast<int>(from.x), static_cast<int>(from.y));
        const QPoint b(static_cast<int>(to.x), static_cast<int>(to.y));
        {
            QPainter painter(&bitmap);
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawLine(a, b);
        }
        // The square caps and the pen's width reach at most two pixels past the end points.
        image.Changed(QRect(a, b).normalized().adjusted(-2, -2, 2, 2));
    }

} // namespace

MapView::MapView(TImage& image)
    : image_(image)
{
}

void MapView::LoadMapPicture(const std::string& path)
{
    // A view without a picture takes a 0 by 0 bitmap before the load, and keeps it if the load
    // fails.
    if (image_.Empty())
        image_.SetBitmap(QImage());
    LoadedBitmap map = LoadBitmapFile(path);
    image_.SetBitmap(std::move(map.image), map.oneBit);
}

void MapView::DrawBearingLine(std::int32_t azimuth)
{
    const MapPoint centre = MapCentre(image_.width(), image_.height());

    // The reload erases every line. Without a map, or with one that cannot be read, the operator
    // still sees the reported bearing: on a blank picture of the view's size.
    std::string error;
    bool loaded = false;
    if (!path_.empty()) {
        try {
            LoadedBitmap map = LoadBitmapFile(path_);
            image_.SetBitmap(std::move(map.image), map.oneBit);
            loaded = true;
        } catch (const EMapLoadError& e) {
            error = e.what();
        }
    }
    if (!loaded) {
        QImage blank(image_.width(), image_.height(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        image_.SetBitmap(std::move(blank));
    }

    DrawLine(image_, QColor(255, 0, 0), centre, BearingEndPoint(azimuth, centre));
    if (!error.empty() && OnReloadError)
        OnReloadError(error);
}

void MapView::DrawTargetLine(MapPoint point)
{
    const MapPoint centre = MapCentre(image_.width(), image_.height());
    DrawLine(image_, QColor(0, 0, 255), centre, point);
}

} // namespace zoravek
