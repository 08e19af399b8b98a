// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/inifile.h"

#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace zoravek {

class TImage;

// [Rotator] BeamWidth in degrees, 0 (no wedge) when absent, not a number or not above 0; at most
// a whole turn.
double BeamWidthSetting(const TIniFile& settings);

// The antenna's beam: a light translucent wedge of the beam width around the red line, painted over
// the map view and never into the map. Hidden until the first red line, and always with no width.
class BeamWedge : public QWidget
{
    Q_OBJECT
public:
    BeamWedge(TImage& view, double width);

    double Width() const { return width_; }
    // The red line now points there.
    void ShowBearing(std::int32_t azimuth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath Wedge(std::int32_t azimuth) const;

    TImage& view_;
    double width_;
    std::optional<std::int32_t> azimuth_;
    QRegion painted_; // where the wedge shows now
};

} // namespace zoravek
