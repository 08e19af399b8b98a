// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace zoravek {

// The see-through colour of a bitmap as it is now: its bottom-left pixel's, or white for a map
// of one bit per pixel.
QRgb SeeThroughColour(const QImage& bitmap, bool oneBit);

// Copies `part` of the bitmap (Format_RGB32) into `shown` (Format_ARGB32_Premultiplied) with its
// top-left at `at`, leaving pixels of the see-through colour out (fully transparent).
void MaskSeeThrough(const QImage& bitmap, const QRect& part, QRgb key, QImage& shown, QPoint at);

// The map control `Image1`: holds one bitmap (or none), paints it centred and leaves out its
// see-through colour, and reports every mouse release.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // No bitmap yet.
    bool Empty() const { return empty_; }
    // With every line drawn so far on it.
    const QImage& Bitmap() const;
    // The bitmap came from a file of one bit per pixel: white is see-through.
    bool OneBit() const { return oneBit_; }
    // Replaces the bitmap (a null image is the 0 by 0 bitmap, not "empty"); marks the control for
    // repainting.
    void SetBitmap(QImage bitmap, bool oneBit = false);
    // The bitmap to draw on: an empty picture first gets a white bitmap of the control's size.
    QImage& Canvas();
    // Call after drawing on Canvas(): the see-through colour is worked out again at the next
    // paint. With the bounds of what was drawn (bitmap pixels), only they are repainted.
    void Changed();
    void Changed(const QRect& drawn);
    // A line two pixels wide with square caps from a to b (bitmap pixels), as the map's lines are
    // drawn. Its pixels are laid down when the bitmap is next read or painted, all waiting lines
    // with one painter, so that whoever asked for the line is answered before the drawing.
    void DrawLine(const QColor& colour, QPoint a, QPoint b);
    // Back to no bitmap at all (start-up whose stored map cannot be loaded).
    void Clear();

    // Counts SetBitmap and Clear calls: the same number means the bitmap is the one set then, with
    // only lines drawn on it since.
    std::uint64_t Generation() const { return generation_; }
    // Erases everything drawn since SetBitmap by copying those pixels back from the picture that
    // was set, which must be the same size: the cost follows the lines, not the map.
    void Restore(const QImage& unmarked);

    // Where the bitmap's top-left pixel shows in the control: centred at its own size, each
    // halving truncating toward zero.
    QPoint Offset() const;

signals:
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Line
    {
        QRgb colour;
        QPoint a;
        QPoint b;
    };
    // Lays down the lines that wait.
    void DrawWaiting() const;

    // Mutable: the lines that wait are drawn when the bitmap is read.
    mutable QImage bitmap_;
    mutable std::vector<Line> waiting_;
    bool empty_ = true;
    bool oneBit_ = false; // the loaded file had one bit per pixel: white is see-through
    std::uint64_t generation_ = 0;
    // Marks the pixels drawn (bitmap pixels) for Restore and repaints them.
    void Mark(const QRegion& drawn);
    // Every pixel drawn since SetBitmap lies in it, in bitmap pixels.
    QRegion drawn_;
};

} // namespace zoravek
