// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include "core/range.h"

#include <cstdint>
#include <optional>

namespace zoravek {

class Station;
class TImage;

// The rotator's range over the map view, once the operator has set one: the stop as a dashed
// line from the antenna, the overlap (the directions reachable two ways) lightly shaded, and a
// mark on the red line while the antenna is in the overlap, with its count. Painted over the
// view and never into the map; without a range nothing shows.
class RangeOverlay : public QWidget
{
    Q_OBJECT
public:
    RangeOverlay(TImage& view, const Station& station);

    // The range or the offset may have changed (another controller).
    void Refresh();
    // A red line has been drawn for the station's last report.
    void ShowAntenna();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Mark
    {
        std::int32_t azimuth;
        std::int32_t count;
        friend bool operator==(const Mark&, const Mark&) = default;
    };
    std::optional<Mark> MarkNow() const;
    QRect MarkRect(const Mark& mark) const;
    void Fit();
    // The stop and the overlap, drawn once for the range and the view's size: a repaint of the
    // lines under them then copies only what it needs.
    void DrawRange();

    TImage& view_;
    const Station& station_;
    std::optional<Mark> mark_;
    QPixmap range_;
    QRegion rangeArea_; // where range_ has anything to show
    std::optional<std::pair<RotatorRange, std::int32_t>> drawn_; // range_'s range and offset
};

} // namespace zoravek
