#include "ui/timage.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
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

void TImage::SetBitmap(QImage bitmap, bool oneBit)
{
    bitmap_ = std::move(bitmap);
    empty_ = false;
    oneBit_ = oneBit;
    Changed();
}

QImage& TImage::Canvas()
{
    if (empty_) {
        QImage blank(width(), height(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        SetBitmap(std::move(blank));
    }
    return bitmap_;
}

void TImage::Changed()
{
    stale_ = true;
    staleRects_.clear();
    update();
}

void TImage::Changed(const QRect& drawn)
{
    const QRect inside = drawn.intersected(bitmap_.rect());
    if (inside.isEmpty())
        return;
    if (!stale_)
        staleRects_.push_back(inside);
    // A line over the bottom-left pixel changes the see-through colour of the whole map.
    update(inside.translated(Offset()));
    if (inside.contains(0, bitmap_.height() - 1))
        update();
}

void TImage::Clear()
{
    bitmap_ = QImage();
    empty_ = true;
    oneBit_ = false;
    Changed();
}

QPoint TImage::Offset() const
{
    return QPoint((width() - bitmap_.width()) / 2, (height() - bitmap_.height()) / 2);
}

void TImage::paintEvent(QPaintEvent*)
{
    if (empty_ || bitmap_.isNull())
        return;
    const QPoint offset = Offset();
    // Only the part of a large map that the control shows is worth preparing.
    const QRect part = QRect(-offset, size()).intersected(bitmap_.rect());
    if (part.isEmpty())
        return;
    // The see-through colour is the bottom-left pixel's as the bitmap is now, so a line drawn
    // over that pixel changes it.
    const QRgb key = SeeThroughColour(bitmap_, oneBit_);
    if (stale_ || part != shownPart_ || key != shownKey_) {
        shown_ = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
        MaskSeeThrough(bitmap_, part, key, shown_, QPoint(0, 0));
        shownPart_ = part;
        shownKey_ = key;
        stale_ = false;
    } else {
        for (const QRect& rect : staleRects_) {
            const QRect piece = rect.intersected(part);
            if (!piece.isEmpty())
                MaskSeeThrough(bitmap_, piece, key, shown_, piece.topLeft() - part.topLeft());
        }
    }
    staleRects_.clear();
    QPainter painter(this);
    painter.drawImage(offset + part.topLeft(), shown_);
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
