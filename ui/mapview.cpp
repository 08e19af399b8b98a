// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mapview.h"

#include "core/geometry.h"

#include <QColor>

#include <utility>

namespace zoravek {

MapView::MapView(TImage& image)
    : image_(image)
{
}

void MapView::ShowDecoded(const std::string& path, LoadedBitmap map)
{
    unmarked_ = std::move(map.image);
    unmarkedOneBit_ = map.oneBit;
    unmarkedPath_ = path;
    unmarkedFile_ = map.file;
    // Shared with the kept map until the first line is drawn on it.
    image_.SetBitmap(unmarked_, unmarkedOneBit_);
    unmarkedGeneration_ = image_.Generation();
}

void MapView::LoadMapPicture(const std::string& path)
{
    // A view without a picture takes a 0 by 0 bitmap before the load, and keeps it if the load
    // fails.
    if (image_.Empty())
        image_.SetBitmap(QImage());
    // The view still holds its picture should the load fail; the kept map goes now, so that no
    // more than two maps are ever in memory.
    unmarked_ = QImage();
    unmarkedFile_.reset();
    ShowDecoded(path, LoadBitmapFile(path));
}

void MapView::DrawBearingLine(std::int32_t azimuth)
{
    const QSize design = image_.DesignSize();
    const MapPoint centre = MapCentre(design.width(), design.height());

    // Every line goes. Without a map, or with one that cannot be read, the operator still sees
    // the reported bearing: on a blank picture of the view's size.
    std::string error;
    bool onMap = false;
    if (!path_.empty()) {
        // A file that cannot be examined counts as changed: its load gives the error.
        const std::optional<FileIdentity> now = ExamineFile(path_);
        if (now && unmarkedFile_ && *now == *unmarkedFile_ && path_ == unmarkedPath_) {
            if (image_.Generation() == unmarkedGeneration_)
                image_.Restore(unmarked_);
            else
                ShowDecoded(path_, LoadedBitmap { unmarked_, unmarkedOneBit_, *unmarkedFile_ });
            onMap = true;
        } else {
            // Neither the kept map nor the view's picture is needed while the file is decoded.
            unmarked_ = QImage();
            unmarkedFile_.reset();
            image_.SetBitmap(QImage());
            try {
                ShowDecoded(path_, LoadBitmapFile(path_));
                onMap = true;
            } catch (const EMapLoadError& e) {
                error = e.what();
            }
        }
    }
    if (!onMap) {
        QImage blank(design, QImage::Format_RGB32);
        blank.fill(Qt::white);
        image_.SetBitmap(std::move(blank));
    }

    DrawLine(QColor(255, 0, 0), centre, BearingEndPoint(azimuth, centre));
    if (OnBearingLine)
        OnBearingLine(azimuth);
    if (!error.empty() && OnReloadError)
        OnReloadError(error);
}

void MapView::DrawTargetLine(MapPoint point)
{
    const QSize design = image_.DesignSize();
    const MapPoint centre = MapCentre(design.width(), design.height());
    DrawLine(QColor(0, 0, 255), centre, point);
}

void MapView::EraseLines()
{
    if (image_.Empty() || image_.MapBitmap().isNull())
        return; // nothing was drawn
    if (!unmarked_.isNull() && image_.Generation() == unmarkedGeneration_) {
        image_.Restore(unmarked_);
        return;
    }
    QImage blank(image_.MapBitmap().size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    image_.SetBitmap(std::move(blank));
}

void MapView::DrawLine(const QColor& colour, MapPoint from, MapPoint to)
{
    // An empty picture gets its white bitmap now.
    const QImage& bitmap = image_.Canvas();
    // Nothing to draw on, and QPainter would complain about the 0 by 0 bitmap.
    if (bitmap.isNull())
        return;
    // Truncated to the design frame's pixels first, then moved by the same centring offset the
    // painting uses, so a line shows on the very pixels it would on a map of the view's size.
    const QPoint offset = image_.Offset();
    const QPoint a = QPoint(static_cast<int>(from.x), static_cast<int>(from.y)) - offset;
    const QPoint b = QPoint(static_cast<int>(to.x), static_cast<int>(to.y)) - offset;
    // On a zoomed map a design pixel spans many of the view's: the line ends on the very point.
    if (image_.Zoomed())
        image_.DrawLine(colour, a, b, QPointF(from.x, from.y) - QPointF(offset),
            QPointF(to.x, to.y) - QPointF(offset));
    else
        image_.DrawLine(colour, a, b);
}

} // namespace zoravek
