// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/mapviewport.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace zoravek {

// The see-through colour of a bitmap as it is now: its bottom-left pixel's, or white for a map
// of one bit per pixel.
QRgb SeeThroughColour(const QImage& bitmap, bool oneBit);

// Copies `part` of the bitmap (Format_RGB32) into `shown` (Format_ARGB32_Premultiplied) with its
// top-left at `at`, leaving pixels of the see-through colour out (fully transparent).
void MaskSeeThrough(const QImage& bitmap, const QRect& part, QRgb key, QImage& shown, QPoint at);

// `part` of the bitmap with its see-through colour left out, every block by block of its pixels
// averaged into one (Format_ARGB32_Premultiplied); a block of 1 is the part as it is.
QImage MaskReduced(const QImage& bitmap, const QRect& part, QRgb key, int block);

// The map control `Image1`: holds one bitmap (or none), paints it centred and leaves out its
// see-through colour, paints the lines over it, and reports every mouse release.
//
// The lines are a layer of their own: the map's bitmap is never drawn into, and a change of the
// lines repaints only the pixels of the lines that changed. What the view shows is what the map
// with the lines drawn into it would show, see-through colour included: a line over the
// bottom-left pixel makes its colour the see-through one.
//
// With Fit, the view grows with the control: the map is drawn scaled to fit, centred on the
// antenna, while clicks, the centre and the lines keep the coordinates of Image1 at its design
// size (the design frame of MapViewport); without it, the design frame is the control itself.
class TImage : public QWidget
{
    Q_OBJECT
public:
    // Image1's size in the window's design.
    static constexpr QSize kDesignSize { 400, 400 };

    explicit TImage(QWidget* parent = nullptr);

    // No bitmap yet.
    bool Empty() const { return empty_; }
    // The bitmap with every line drawn since it was set, as one picture (made when asked for:
    // only what reads the pixels pays for it).
    const QImage& Bitmap() const;
    // The bitmap as it was set: no line is ever drawn into it.
    const QImage& MapBitmap() const { return bitmap_; }
    // The bitmap came from a file of one bit per pixel: white is see-through.
    bool OneBit() const { return oneBit_; }
    // Replaces the bitmap (a null image is the 0 by 0 bitmap, not "empty"); marks the control for
    // repainting.
    void SetBitmap(QImage bitmap, bool oneBit = false);
    // The bitmap to draw on: an empty picture first gets a white bitmap of the design frame's
    // size.
    QImage& Canvas();
    // Call after drawing on Canvas(): the see-through colour is worked out again at the next
    // paint. With the bounds of what was drawn (bitmap pixels), only they are repainted.
    void Changed();
    void Changed(const QRect& drawn);
    // A line two pixels wide with square caps from a to b (bitmap pixels), as the map's lines are
    // drawn, over the lines drawn before it.
    void DrawLine(const QColor& colour, QPoint a, QPoint b);
    // The same shown from and to points between pixels (on a zoomed map); the picture that
    // Bitmap() makes has it from a to b.
    void DrawLine(const QColor& colour, QPoint a, QPoint b, QPointF shownA, QPointF shownB);
    // Back to no bitmap at all (start-up whose stored map cannot be loaded).
    void Clear();

    // Counts SetBitmap and Clear calls: the same number means the bitmap is the one set then, with
    // only lines drawn on it since.
    std::uint64_t Generation() const { return generation_; }
    // Erases every line, and copies back from the picture that was set (which must be the same
    // size) what was drawn on Canvas() since: the cost follows the drawing, not the map.
    void Restore(const QImage& unmarked);

    // Where the bitmap's top-left pixel is in the design frame: centred at its own size, each
    // halving truncating toward zero.
    QPoint Offset() const { return Viewport().Offset(); }

    // The view grows with the control and the map is scaled to fit ([Map] Fit).
    void SetFit(bool fit);
    bool Fitted() const { return fit_; }
    // A scale of the fitted view other than the fit (view pixels per map pixel), kept until the
    // next SetFit, SetBitmap or Clear; nullopt fits again. Without Fit, ignored.
    void SetScale(std::optional<double> scale);
    // The fitted view has a scale of its own (a zoom): a click stands for the very point of the
    // map under it, not for the whole design pixel it falls in.
    bool Zoomed() const { return fit_ && scale_.has_value(); }
    // The point of the design frame a view pixel stands for, between pixels too: as far from the
    // antenna's pixel, in its direction, as the scale makes it. At 1:1 the pixel itself.
    QPointF DesignPointAt(QPoint view) const
    {
        const MapViewport viewport = Viewport();
        return QPointF(viewport.DesignAntenna())
            + QPointF(view - viewport.ViewAntenna()) / viewport.Scale();
    }
    // A sharper picture of the map to paint in its place (a made map drawn again for a zoom):
    // square, its station at its centre on the map's antenna, `mapPixels` map pixels to each of
    // its own. A null picture paints the map itself again. Kept until the next SetFit,
    // SetBitmap or Clear.
    void SetSharp(QImage picture, double mapPixels);
    const QImage& Sharp() const { return sharp_; }
    double SharpMapPixels() const { return sharpMapPixels_; }
    // The design frame: Image1 at its design size with Fit, else the control's own size.
    QSize DesignSize() const;
    // Where the map shows now, and the frames of clicks and lines.
    MapViewport Viewport() const;
    // Where the map's picture shows within the control: the map file's, or the one drawn again
    // for a zoom. The lines and the layers over the map stay on it.
    QRect PictureArea() const;
    // The antenna in the view, and the red line's length there.
    QPointF AntennaInView() const;
    double BearingRadiusInView() const;
    // Where the red line for that azimuth ends in the view.
    QPointF BearingEndInView(std::int32_t azimuth) const;

    // Nothing of the window lies under the view: it paints its background itself where the map
    // leaves it out (the window's background is a plain colour), and nothing under it is
    // painted first. On by default.
    void SetOpaque(bool opaque);

    // The region of the view that the last change of the lines asked to repaint (for tests
    // and benchmarks of what a report costs).
    const QRegion& LastLinesRepaint() const { return lastRepaint_; }

signals:
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // The transform changed: another size, map or scale. Layers over the view follow it.
    void ViewChanged();
    // Another picture painted for the map at the same transform: a zoom's map drawn again.
    void PictureChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A new picture (or none, when empty): the lines and every view of the old one go.
    void Replace(QImage bitmap, bool empty, bool oneBit);
    struct Line
    {
        QRgb colour;
        QPoint a;
        QPoint b;
        // Where it shows: a and b, or points between pixels.
        QPointF shownA;
        QPointF shownB;
        friend bool operator==(const Line&, const Line&) = default;
    };
    void AddLine(const Line& line);
    // The colour that is left out now.
    QRgb Key() const;
    // The view's pixels a line may cover.
    QRegion LineArea(const Line& line, const MapViewport& viewport) const;
    // The line covers the bitmap's bottom-left pixel.
    bool CoversCorner(const Line& line) const;
    // The lines changed: their repaint is worked out before the next paint, so that a line
    // erased and drawn again at the same place is not repainted.
    void LinesChanged();
    void RepaintLines();
    void RepaintAll();
    // The map as the view shows it, masked and scaled, for the part of the view it covers.
    void PrepareLayer(QRgb key);
    // How the view shows the picture painted for the map: the sharper one in its place, if any.
    MapViewport PictureViewport(const MapViewport& mapViewport) const;
    // The background the layer is laid on, when the view paints it itself.
    std::optional<QRgb> OpaqueBackground() const;
    void UpdateOpaque();
    void WatchWindow();
    void Transformed();

    QImage bitmap_;
    bool empty_ = true;
    bool oneBit_ = false; // the loaded file had one bit per pixel: white is see-through
    std::uint64_t generation_ = 0;
    // What was drawn on Canvas() since SetBitmap, in bitmap pixels, for Restore.
    QRegion drawn_;

    std::vector<Line> lines_;
    // The lines as the view was last asked to repaint them, and the colour left out then.
    std::vector<Line> repainted_;
    QRgb repaintedKey_ = 0;
    bool repaintPending_ = false;
    QRegion lastRepaint_;
    // The colour of the last line over the bottom-left pixel.
    std::optional<QRgb> cornerLine_;

    mutable QImage composed_;
    mutable bool composedValid_ = false;
    mutable std::uint64_t composedGeneration_ = 0;

    QImage layer_;
    QRect layerRect_; // where layer_ shows in the view
    bool layerValid_ = false;
    QRgb layerKey_ = 0;
    MapViewport layerViewport_;
    std::optional<QRgb> layerBackground_;
    bool opaque_ = true;

    bool fit_ = false;
    std::optional<double> scale_;
    QImage sharp_;
    double sharpMapPixels_ = 1.0;
    MapViewport shownViewport_; // as last told by ViewChanged
    QPointer<QWidget> watched_; // the window whose repaints the lines' repaint must precede
};

} // namespace zoravek
