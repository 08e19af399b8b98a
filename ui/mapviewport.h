// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace zoravek {

// Where the map shows in the map control, and back. Three frames:
// - the map's own pixels (the bitmap);
// - the design frame: Image1 at its design size, where clicks, the map centre and the lines are
//   worked out as the map has always been drawn at 1:1 (the bitmap centred, each halving
//   truncating toward zero);
// - the view: the control's pixels as painted.
// The antenna is the design frame's centre. In the view it stands at the view's centre, and the
// map is drawn around it at a scale: view pixels per map pixel. At scale 1 with the view of the
// design size, the three frames are the pixels of the map as it has always been shown.
// Coordinates are continuous: pixel (x, y) covers [x, x + 1) × [y, y + 1).
class MapViewport
{
public:
    MapViewport() = default;
    MapViewport(QSize design, QSize view, QSize map, double scale = 1.0);

    QSize Design() const { return design_; }
    QSize View() const { return view_; }
    QSize Map() const { return map_; }
    double Scale() const { return scale_; }

    void SetDesign(QSize design) { design_ = design; }
    void SetView(QSize view) { view_ = view; }
    void SetMap(QSize map) { map_ = map; }
    // Any scale above 0; others are ignored.
    void SetScale(double scale);
    // The scale that shows the whole map in the view, centred on the antenna; 1 without a map.
    static double FitScale(QSize view, QSize map);
    void Fit() { SetScale(FitScale(view_, map_)); }

    // Where the map's top-left pixel is in the design frame: centred at its own size.
    QPoint Offset() const;
    // The antenna: the design frame's centre, the map pixel under it, and where it shows.
    QPoint DesignAntenna() const;
    QPoint MapAntenna() const;
    QPoint ViewAntenna() const;

    QPointF MapToView(QPointF map) const;
    QPointF ViewToMap(QPointF view) const;
    QPointF DesignToView(QPointF design) const;
    QPointF ViewToDesign(QPointF view) const;
    // The design pixel a click on view pixel `view` stands for: the pixel that shows, at 1:1,
    // the map point under the click's centre.
    QPoint ClickToDesign(QPoint view) const;
    // Where the whole map shows in the view, in view pixels (its corners rounded at other
    // scales).
    QRect MapRect() const;
    // A length in design pixels as the view shows it.
    double ToView(double designLength) const { return designLength * scale_; }

    // The view shows the map's pixels as they are: scale 1, whole pixel offsets.
    bool OneToOne() const;

    friend bool operator==(const MapViewport&, const MapViewport&) = default;

private:
    QSize design_;
    QSize view_;
    QSize map_;
    double scale_ = 1.0;
};

} // namespace zoravek
