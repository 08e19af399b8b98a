// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace zoravek {

// The upper status line. Beside a reported azimuth it shows a second reading at its right end
// (the elevation of a controller that has one), only while the line shows a reported azimuth and
// both fit: any other text has the whole line to itself, as it always had.
class StatusLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Empty shows nothing beside the azimuth.
    void SetAside(const QString& text);
    // What the right end shows now: empty unless the line shows a reported azimuth with room.
    QString ShownAside() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect AsideRect() const;

    QString aside_;
};

} // namespace zoravek
