// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/timage.h"

#include "core/geometry.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zoravek {

QRgb SeeThroughColour(const QImage& bitmap, bool oneBit)
{
    if (oneBit || bitmap.isNull())
        return qRgb(255, 255, 255);
    return bitmap.pixel(0, bitmap.height() - 1) | 0xff000000u;
}

QImage MaskReduced(const QImage& bitmap, const QRect& part, QRgb key, int block)
{
    if (block <= 1) {
        QImage shown(part.size(), QImage::Format_ARGB32_Premultiplied);
        MaskSeeThrough(bitmap, part, key, shown, {});
        return shown;
    }
    const QSize size((part.width() + block - 1) / block, (part.height() + block - 1) / block);
    QImage shown(size, QImage::Format_ARGB32_Premultiplied);
    // Sums of one row of blocks: alpha, red, green, blue, premultiplied (see-through pixels add
    // nothing but their count).
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(size.width()) * 4);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(size.width()));
    for (int by = 0; by < size.height(); ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int top = part.top() + by * block;
        const int bottom = std::min(top + block, part.top() + part.height());
        for (int y = top; y < bottom; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y)) + part.left();
            for (int x = 0; x < part.width(); ++x) {
                const std::size_t bx = static_cast<std::size_t>(x / block);
                ++counts[bx];
                const QRgb pixel = src[x] | 0xff000000u;
                if (pixel == key)
                    continue;
                sums[bx * 4] += 255;
                sums[bx * 4 + 1] += qRed(pixel);
                sums[bx * 4 + 2] += qGreen(pixel);
                sums[bx * 4 + 3] += qBlue(pixel);
            }
        }
        auto* dst = reinterpret_cast<QRgb*>(shown.scanLine(by));
        for (int bx = 0; bx < size.width(); ++bx) {
            const std::uint64_t n = counts[static_cast<std::size_t>(bx)];
            const std::uint64_t* sum = &sums[static_cast<std::size_t>(bx) * 4];
            auto mean = [n](std::uint64_t total) { return static_cast<int>((total + n / 2) / n); };
            dst[bx] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
        }
    }
    return shown;
}

void MaskSeeThrough(const QImage& bitmap, const QRect& part, QRgb key, QImage& shown, QPoint at)
{
    for (int y = 0; y < part.height(); ++y) {
        const auto* src
            = reinterpret_cast<const QRgb*>(bitmap.constScanLine(part.top() + y)) + part.left();
        auto* dst = reinterpret_cast<QRgb*>(shown.scanLine(at.y() + y)) + at.x();
        for (int x = 0; x < part.width(); ++x) {
            const QRgb pixel = src[x] | 0xff000000u;
            dst[x] = pixel == key ? 0 : pixel;
        }
    }
}

namespace {
    // Along a line, the pieces that mark it for repainting are this long: each is a rectangle
    // of the repaint, and a rectangle more costs more than the map pixels a longer piece adds.
    constexpr int kPieceLength = 48;
    // Past so many lines changed at once, their repaint is not sorted out line by line.
    constexpr std::size_t kMostCompared = 128;

    QPen LinePen()
    {
        return QPen(QColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    }

    // The union of a few rectangles, made band by band at once: adding them to a region one at
    // a time costs more than painting what they cover. Pieces of a line overlap only their
    // neighbours, so few are open in any band.
    QRegion Union(std::vector<QRect> rects)
    {
        std::sort(rects.begin(), rects.end(),
            [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        std::vector<int> edges;
        edges.reserve(rects.size() * 2);
        for (const QRect& rect : rects) {
            edges.push_back(rect.top());
            edges.push_back(rect.bottom() + 1);
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        std::vector<QRect> banded;
        std::vector<const QRect*> open;
        std::vector<std::pair<int, int>> spans, last;
        std::size_t next = 0;
        for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
            const int top = edges[k], bottom = edges[k + 1];
            while (next < rects.size() && rects[next].top() <= top)
                open.push_back(&rects[next++]);
            std::erase_if(open, [&](const QRect* rect) { return rect->bottom() < top; });
            spans.clear();
            for (const QRect* rect : open)
                spans.emplace_back(rect->left(), rect->right() + 1);
            std::sort(spans.begin(), spans.end());
            std::size_t merged = 0;
            for (std::size_t i = 0; i < spans.size(); ++i) {
                if (merged > 0 && spans[i].first <= spans[merged - 1].second)
                    spans[merged - 1].second = std::max(spans[merged - 1].second, spans[i].second);
                else
                    spans[merged++] = spans[i];
            }
            spans.resize(merged);
            if (!spans.empty() && spans == last && banded.size() >= last.size()
                && banded.back().bottom() + 1 == top) {
                // The band below is the same: the one above grows into it.
                for (std::size_t i = banded.size() - last.size(); i < banded.size(); ++i)
                    banded[i].setBottom(bottom - 1);
                continue;
            }
            for (const auto& [left, right] : spans)
                banded.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
            last = spans;
        }
        QRegion region;
        region.setRects(banded.data(), static_cast<int>(banded.size()));
        return region;
    }
} // namespace

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    WatchWindow();
}

QSize TImage::DesignSize() const
{
    return fit_ ? kDesignSize : size();
}

MapViewport TImage::Viewport() const
{
    MapViewport viewport(DesignSize(), size(), bitmap_.size());
    if (fit_) {
        if (scale_)
            viewport.SetScale(*scale_);
        else
            viewport.Fit();
    }
    return viewport;
}

QPointF TImage::AntennaInView() const
{
    return QPointF(Viewport().ViewAntenna());
}

double TImage::BearingRadiusInView() const
{
    const MapViewport viewport = Viewport();
    return viewport.ToView(std::trunc(viewport.DesignAntenna().x() - 20.0));
}

QPointF TImage::BearingEndInView(std::int32_t azimuth) const
{
    const MapViewport viewport = Viewport();
    const QPoint centre = viewport.DesignAntenna();
    const MapPoint end = BearingEndPoint(
        azimuth, MapPoint { static_cast<float>(centre.x()), static_cast<float>(centre.y()) });
    return viewport.DesignToView(QPointF(end.x, end.y));
}

void TImage::SetFit(bool fit)
{
    if (fit_ == fit)
        return;
    fit_ = fit;
    scale_.reset();
    sharp_ = QImage();
    Transformed();
}

void TImage::SetScale(std::optional<double> scale)
{
    scale_ = scale;
    Transformed();
}

void TImage::SetSharp(QImage picture, double mapPixels)
{
    if (picture.isNull() && sharp_.isNull())
        return;
    sharp_ = std::move(picture);
    sharpMapPixels_ = mapPixels;
    layerValid_ = false;
    update();
    emit PictureChanged();
}

void TImage::Transformed()
{
    const MapViewport viewport = Viewport();
    if (viewport == shownViewport_)
        return;
    shownViewport_ = viewport;
    layerValid_ = false;
    RepaintAll();
    emit ViewChanged();
}

const QImage& TImage::Bitmap() const
{
    if (lines_.empty() || bitmap_.isNull())
        return bitmap_;
    if (!composedValid_) {
        // Within one map the same picture is drawn again, as lines on a map always were.
        if (composedGeneration_ == generation_ && composed_.size() == bitmap_.size()
            && composed_.format() == bitmap_.format())
            std::memcpy(composed_.bits(), bitmap_.constBits(),
                static_cast<std::size_t>(bitmap_.sizeInBytes()));
        else
            composed_ = bitmap_.copy();
        composedGeneration_ = generation_;
        QPainter painter(&composed_);
        QPen pen = LinePen();
        for (const Line& line : lines_) {
            pen.setColor(QColor::fromRgb(line.colour));
            painter.setPen(pen);
            painter.drawLine(line.a, line.b);
        }
        composedValid_ = true;
    }
    return composed_;
}

bool TImage::CoversCorner(const Line& line) const
{
    const QPoint corner(0, bitmap_.height() - 1);
    if (!QRect(line.a, line.b).normalized().adjusted(-3, -3, 3, 3).contains(corner))
        return false;
    // The very pixel as the line would lay it on the bitmap.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(0);
    QPainter painter(&pixel);
    painter.translate(-corner);
    QPen pen = LinePen();
    pen.setColor(Qt::white);
    painter.setPen(pen);
    painter.drawLine(line.a, line.b);
    painter.end();
    return pixel.pixel(0, 0) != qRgb(0, 0, 0);
}

void TImage::DrawLine(const QColor& colour, QPoint a, QPoint b)
{
    AddLine(Line { colour.rgb(), a, b, QPointF(a), QPointF(b) });
}

void TImage::DrawLine(const QColor& colour, QPoint a, QPoint b, QPointF shownA, QPointF shownB)
{
    AddLine(Line { colour.rgb(), a, b, shownA, shownB });
}

void TImage::AddLine(const Line& line)
{
    if (bitmap_.isNull())
        return;
    // Drawn again over itself, a line changes no pixel.
    if (!lines_.empty() && lines_.back() == line)
        return;
    lines_.push_back(line);
    if (!oneBit_ && CoversCorner(line))
        cornerLine_ = line.colour;
    LinesChanged();
}

void TImage::LinesChanged()
{
    composedValid_ = false;
    if (repaintPending_)
        return;
    repaintPending_ = true;
    // The window's next paint, whether a report asks for it at once or the event loop brings
    // it, first hears which lines changed.
    WatchWindow();
    QCoreApplication::postEvent(window(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TImage::WatchWindow()
{
    QWidget* top = window();
    if (top == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = top == this ? nullptr : top;
    if (watched_)
        watched_->installEventFilter(this);
}

bool TImage::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && repaintPending_)
        RepaintLines();
    else if (event->type() == QEvent::ParentChange)
        WatchWindow();
    return QWidget::event(event);
}

bool TImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && event->type() == QEvent::UpdateRequest && repaintPending_)
        RepaintLines();
    return QWidget::eventFilter(watched, event);
}

QRegion TImage::LineArea(const Line& line, const MapViewport& viewport) const
{
    // A slanting line's bounds are mostly map: it is marked as short pieces along it, each the
    // bounds of its stretch. The pen's width and square caps reach at most two pixels past the
    // line; each piece's ends are whole pixels within one of it, hence the three.
    const QPointF a = viewport.MapToView(line.shownA);
    const QPointF d = viewport.MapToView(line.shownB) - a;
    const int pieces
        = std::max(1, static_cast<int>(std::max(std::abs(d.x()), std::abs(d.y()))) / kPieceLength);
    std::vector<QRect> area;
    area.reserve(static_cast<std::size_t>(pieces));
    QPointF from = a;
    for (int i = 1; i <= pieces; ++i) {
        const QPointF to = a + d * i / pieces;
        area.push_back(QRectF(from, to).normalized().toAlignedRect().adjusted(-3, -3, 3, 3));
        from = to;
    }
    return Union(std::move(area));
}

void TImage::RepaintLines()
{
    repaintPending_ = false;
    const QRgb key = Key();
    if (key != repaintedKey_) {
        // Another colour left out changes what shows everywhere.
        RepaintAll();
        lastRepaint_ = rect();
        return;
    }
    // Only the lines that went or came: one erased and drawn again in its place, in the same
    // order among those kept, shows the very pixels it showed.
    const std::vector<Line>& before = repainted_;
    std::size_t same = 0;
    while (same < before.size() && same < lines_.size() && before[same] == lines_[same])
        ++same;
    const std::size_t gone = before.size() - same;
    const std::size_t come = lines_.size() - same;
    std::vector<bool> kept(gone, false);
    std::vector<bool> found(come, false);
    if (gone + come <= kMostCompared) {
        std::size_t last = 0;
        bool ordered = true;
        for (std::size_t i = 0; i < come; ++i)
            for (std::size_t j = 0; j < gone; ++j)
                if (!kept[j] && before[same + j] == lines_[same + i]) {
                    kept[j] = found[i] = true;
                    ordered = ordered && j + 1 > last;
                    last = j + 1;
                    break;
                }
        if (!ordered) {
            kept.assign(gone, false);
            found.assign(come, false);
        }
    }
    const MapViewport viewport = Viewport();
    QRegion dirty;
    for (std::size_t j = 0; j < gone; ++j)
        if (!kept[j])
            dirty += LineArea(before[same + j], viewport);
    for (std::size_t i = 0; i < come; ++i)
        if (!found[i])
            dirty += LineArea(lines_[same + i], viewport);
    repainted_ = lines_;
    lastRepaint_ = dirty.intersected(rect());
    if (!lastRepaint_.isEmpty())
        update(lastRepaint_);
}

void TImage::RepaintAll()
{
    repainted_ = lines_;
    repaintedKey_ = Key();
    update();
}

void TImage::SetBitmap(QImage bitmap, bool oneBit)
{
    Replace(std::move(bitmap), false, oneBit);
}

void TImage::Replace(QImage bitmap, bool empty, bool oneBit)
{
    lines_.clear();
    cornerLine_.reset();
    bitmap_ = std::move(bitmap);
    empty_ = empty;
    oneBit_ = oneBit;
    ++generation_;
    drawn_ = QRegion();
    composed_ = QImage();
    composedValid_ = false;
    layerValid_ = false;
    scale_.reset();
    sharp_ = QImage();
    UpdateOpaque();
    Transformed();
    RepaintAll();
}

QImage& TImage::Canvas()
{
    if (empty_) {
        QImage blank(DesignSize(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        SetBitmap(std::move(blank));
    }
    return bitmap_;
}

void TImage::Changed()
{
    Changed(bitmap_.rect());
}

void TImage::Changed(const QRect& drawn)
{
    const QRect inside = drawn.intersected(bitmap_.rect());
    if (inside.isEmpty())
        return;
    drawn_ += inside;
    composedValid_ = false;
    layerValid_ = false;
    // A change of the bottom-left pixel changes the see-through colour of the whole map.
    if (inside.contains(QPoint(0, bitmap_.height() - 1))) {
        RepaintAll();
        return;
    }
    const MapViewport viewport = Viewport();
    update(QRectF(viewport.MapToView(QPointF(inside.topLeft())),
        viewport.MapToView(QPointF(inside.bottomRight() + QPoint(1, 1))))
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1));
}

void TImage::Restore(const QImage& unmarked)
{
    if (unmarked.size() != bitmap_.size() || unmarked.format() != bitmap_.format()) {
        SetBitmap(unmarked, oneBit_);
        return;
    }
    if (!lines_.empty()) {
        lines_.clear();
        cornerLine_.reset();
        LinesChanged();
    }
    const QRegion drawn = std::exchange(drawn_, QRegion());
    // Still the very pixels of the unmarked map: nothing was drawn on it to copy back.
    if (drawn.isEmpty() || bitmap_.constBits() == unmarked.constBits())
        return;
    const int bytesPerPixel = bitmap_.depth() / 8;
    for (const QRect& rect : drawn)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::memcpy(bitmap_.scanLine(y) + rect.left() * bytesPerPixel,
                unmarked.constScanLine(y) + rect.left() * bytesPerPixel,
                static_cast<std::size_t>(rect.width() * bytesPerPixel));
    for (const QRect& rect : drawn)
        Changed(rect);
    drawn_ = QRegion();
}

void TImage::Clear()
{
    Replace(QImage(), true, false);
}

QRgb TImage::Key() const
{
    if (oneBit_ || bitmap_.isNull())
        return qRgb(255, 255, 255);
    // The bitmap's bottom-left pixel as the lines leave it.
    if (cornerLine_)
        return *cornerLine_ | 0xff000000u;
    return SeeThroughColour(bitmap_, false);
}

void TImage::SetOpaque(bool opaque)
{
    if (opaque_ == opaque)
        return;
    opaque_ = opaque;
    UpdateOpaque();
}

void TImage::UpdateOpaque()
{
    // Without a map there is nothing to lay the background under: the window paints it.
    const bool opaque = !empty_ && !bitmap_.isNull() && OpaqueBackground();
    if (testAttribute(Qt::WA_OpaquePaintEvent) != opaque)
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    layerValid_ = false;
    update();
}

void TImage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        UpdateOpaque();
}

std::optional<QRgb> TImage::OpaqueBackground() const
{
    const QBrush& brush = palette().brush(QPalette::Window);
    if (!opaque_ || brush.style() != Qt::SolidPattern || brush.color().alpha() != 255)
        return std::nullopt;
    return brush.color().rgb();
}

MapViewport TImage::PictureViewport(const MapViewport& mapViewport) const
{
    // A sharper picture of the map shows where the map would, around the same antenna.
    if (sharp_.isNull())
        return mapViewport;
    double scale = mapViewport.Scale() * sharpMapPixels_;
    // Drawn for this view: its own pixels, not a scaling off by a rounding.
    if (std::abs(scale - 1.0) < 1e-9)
        scale = 1.0;
    return MapViewport(mapViewport.Design(), mapViewport.View(), sharp_.size(), scale);
}

QRect TImage::PictureArea() const
{
    return PictureViewport(Viewport()).MapRect().intersected(rect());
}

void TImage::PrepareLayer(QRgb key)
{
    const MapViewport mapViewport = Viewport();
    const std::optional<QRgb> background = OpaqueBackground();
    if (layerValid_ && layerKey_ == key && layerViewport_ == mapViewport
        && layerBackground_ == background)
        return;
    layerValid_ = true;
    layerKey_ = key;
    layerViewport_ = mapViewport;
    layerBackground_ = background;
    const QImage& picture = sharp_.isNull() ? bitmap_ : sharp_;
    const MapViewport viewport = PictureViewport(mapViewport);
    const QRect mapRect = viewport.MapRect();
    layerRect_ = mapRect.intersected(rect());
    if (layerRect_.isEmpty()) {
        layer_ = QImage();
        return;
    }
    // Over a plain background, what is left out shows that background: the layer is then laid
    // down as it is, and nothing under the map need be painted first.
    const QImage::Format format
        = background ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (layer_.size() != layerRect_.size() || layer_.format() != format)
        layer_ = QImage(layerRect_.size(), format);
    if (viewport.OneToOne()) {
        MaskSeeThrough(picture, layerRect_.translated(-mapRect.topLeft()), key, layer_, {});
        if (background)
            for (int y = 0; y < layer_.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(layer_.scanLine(y));
                std::replace(row, row + layer_.width(), QRgb { 0 }, *background);
            }
        return;
    }
    // The part of the map under the view, a pixel more around it for the filter, left out where
    // see-through and then scaled smoothly: no blocks when scaled down, no steps when up.
    const QPointF from = viewport.ViewToMap(QPointF(layerRect_.topLeft()));
    const QPointF to = viewport.ViewToMap(QPointF(layerRect_.bottomRight() + QPoint(1, 1)));
    const QRect source
        = QRectF(from, to).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(picture.rect());
    // Far down, blocks of whole pixels are averaged first: the map is never held twice, and
    // what is left to scale is small.
    const int block = std::max(1, static_cast<int>(1.0 / viewport.Scale()) / 2);
    const QImage masked = MaskReduced(picture, source, key, block);
    const QPointF start = viewport.MapToView(QPointF(source.topLeft()));
    const QPointF end = viewport.MapToView(QPointF(source.bottomRight() + QPoint(1, 1)));
    const QPoint at(
        static_cast<int>(std::lround(start.x())), static_cast<int>(std::lround(start.y())));
    const QSize size(static_cast<int>(std::lround(end.x())) - at.x(),
        static_cast<int>(std::lround(end.y())) - at.y());
    if (background)
        layer_.fill(*background);
    else
        layer_.fill(Qt::transparent);
    if (size.isEmpty())
        return;
    const QImage scaled = masked.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&layer_);
    if (!background)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at - layerRect_.topLeft(), scaled);
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (empty_ || bitmap_.isNull())
        return;
    const QRgb key = Key();
    PrepareLayer(key);
    QPainter painter(this);
    for (const QRect& area : event->region()) {
        const QRect part = area.intersected(layerRect_);
        if (!part.isEmpty())
            painter.drawImage(part.topLeft(), layer_, part.translated(-layerRect_.topLeft()));
    }
    // Painting every pixel itself, the view lays the background beside a smaller map.
    if (layerBackground_ && !layerRect_.contains(event->region().boundingRect()))
        for (const QRect& area : event->region() - QRegion(layerRect_))
            painter.fillRect(area, QColor::fromRgb(*layerBackground_));
    if (lines_.empty())
        return;

    // The lines over the map, in the order drawn, only where the map is. A line of the colour
    // left out shows what is behind the map, as it would drawn into the map.
    const MapViewport viewport = layerViewport_;
    const QRect painted = event->region().boundingRect();
    // Zoomed in, the map file reaches far past the picture drawn for the view: the lines end
    // where that picture does, as they end at the map's edge at 1:1.
    const QRect onMap = PictureViewport(viewport).MapRect().intersected(rect());
    const QRgb background = palette().color(QPalette::Window).rgb();
    const bool whole = viewport.OneToOne();
    const QPointF shift = viewport.MapToView(QPointF(0, 0));
    if (whole)
        painter.translate(shift.toPoint());
    QPen pen = LinePen();
    bool clipped = false;
    for (const Line& line : lines_) {
        const QPointF a = viewport.MapToView(line.shownA);
        const QPointF b = viewport.MapToView(line.shownB);
        const QRect bounds = QRectF(a, b).normalized().toAlignedRect().adjusted(-3, -3, 3, 3);
        if (!bounds.intersects(painted))
            continue;
        if (!clipped && !onMap.contains(bounds)) {
            painter.setClipRect(whole ? onMap.translated(-shift.toPoint()) : onMap);
            clipped = true;
        }
        pen.setColor(QColor::fromRgb(line.colour == key ? background : line.colour));
        painter.setPen(pen);
        if (whole)
            painter.drawLine(line.a, line.b);
        else
            painter.drawLine(QLineF(a, b));
    }
}

void TImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Transformed();
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    // The release goes to the control where the button went down, so a drag that ends outside
    // the map reports a point outside it, negative coordinates included.
    const QPointF at = event->position();
    emit MouseUp(event->button(), event->modifiers(), static_cast<int>(std::floor(at.x())),
        static_cast<int>(std::floor(at.y())));
}

} // namespace zoravek
