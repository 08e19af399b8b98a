// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/timage.h"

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

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
}

namespace {
    // A stream of lines the window never paints (hidden, no report to erase them) is drawn in
    // batches of this many.
    constexpr std::size_t kMostWaiting = 64;
    // Along a line, the pieces that mark it are this long.
    constexpr int kPieceLength = 16;
    // What has been drawn since the map was set is held as at most so many rectangles.
    constexpr int kMostPieces = 256;
} // namespace

const QImage& TImage::Bitmap() const
{
    DrawWaiting();
    return bitmap_;
}

void TImage::DrawLine(const QColor& colour, QPoint a, QPoint b)
{
    if (bitmap_.isNull())
        return;
    waiting_.push_back(Line { colour.rgb(), a, b });
    // A slanting line's bounds are mostly map: it is marked as short pieces along it, each the
    // bounds of its stretch. The pen's width and square caps reach at most two pixels past the
    // line; each piece's ends are whole pixels within one of it, hence the three.
    const QPoint d = b - a;
    const int pieces = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / kPieceLength);
    QRegion area;
    QPoint from = a;
    for (int i = 1; i <= pieces; ++i) {
        const QPoint to = a + QPoint(d.x() * i / pieces, d.y() * i / pieces);
        area += QRect(from, to).normalized().adjusted(-3, -3, 3, 3);
        from = to;
    }
    Mark(area);
    if (waiting_.size() >= kMostWaiting)
        DrawWaiting();
}

void TImage::DrawWaiting() const
{
    if (waiting_.empty())
        return;
    QPainter painter(&bitmap_);
    QPen pen(QColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    for (const Line& line : waiting_) {
        pen.setColor(QColor::fromRgb(line.colour));
        painter.setPen(pen);
        painter.drawLine(line.a, line.b);
    }
    waiting_.clear();
}

void TImage::SetBitmap(QImage bitmap, bool oneBit)
{
    // Lines on the bitmap that goes are never drawn.
    waiting_.clear();
    bitmap_ = std::move(bitmap);
    empty_ = false;
    oneBit_ = oneBit;
    ++generation_;
    drawn_ = QRegion();
    update();
}

QImage& TImage::Canvas()
{
    DrawWaiting();
    if (empty_) {
        QImage blank(width(), height(), QImage::Format_RGB32);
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
    Mark(QRegion(drawn));
}

void TImage::Mark(const QRegion& drawn)
{
    const QRegion inside = drawn.intersected(bitmap_.rect());
    if (inside.isEmpty())
        return;
    drawn_ += inside;
    // A long run of clicks must not grow the region without end: past so many pieces, its
    // bounds stand for it.
    if (drawn_.rectCount() > kMostPieces)
        drawn_ = drawn_.boundingRect();
    // A change of the bottom-left pixel changes the see-through colour of the whole map.
    if (inside.contains(QPoint(0, bitmap_.height() - 1)))
        update();
    else
        update(inside.translated(Offset()));
}

void TImage::Restore(const QImage& unmarked)
{
    if (unmarked.size() != bitmap_.size() || unmarked.format() != bitmap_.format()) {
        SetBitmap(unmarked, oneBit_);
        return;
    }
    // Lines not yet drawn are erased by never drawing them; their pieces are in drawn_ and are
    // copied back as well, which leaves those pixels as they are.
    waiting_.clear();
    const QRegion drawn = std::exchange(drawn_, QRegion());
    // Still the very pixels of the unmarked map: nothing was laid down to copy back.
    if (bitmap_.constBits() != unmarked.constBits()) {
        const int bytesPerPixel = bitmap_.depth() / 8;
        for (const QRect& rect : drawn)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                std::memcpy(bitmap_.scanLine(y) + rect.left() * bytesPerPixel,
                    unmarked.constScanLine(y) + rect.left() * bytesPerPixel,
                    static_cast<std::size_t>(rect.width() * bytesPerPixel));
    }
    Mark(drawn);
    drawn_ = QRegion();
}

void TImage::Clear()
{
    waiting_.clear();
    bitmap_ = QImage();
    empty_ = true;
    oneBit_ = false;
    ++generation_;
    drawn_ = QRegion();
    update();
}

QPoint TImage::Offset() const
{
    return QPoint((width() - bitmap_.width()) / 2, (height() - bitmap_.height()) / 2);
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (empty_ || bitmap_.isNull())
        return;
    DrawWaiting();
    // The see-through colour is the bottom-left pixel's as the bitmap is now, so a line drawn
    // over that pixel changes it. Only the parts of a large map that are being repainted are
    // prepared, and none is kept: a map is held once, with its lines.
    const QRgb key = SeeThroughColour(bitmap_, oneBit_);
    const QPoint offset = Offset();
    QPainter painter(this);
    for (const QRect& area : event->region()) {
        const QRect part = area.translated(-offset).intersected(bitmap_.rect());
        if (part.isEmpty())
            continue;
        QImage shown(part.size(), QImage::Format_ARGB32_Premultiplied);
        MaskSeeThrough(bitmap_, part, key, shown, QPoint(0, 0));
        painter.drawImage(part.topLeft() + offset, shown);
    }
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
