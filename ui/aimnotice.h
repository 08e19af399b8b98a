// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

#include <string>

class QTimer;

namespace zoravek {

// Who pointed the antenna, for a few seconds in the top-right corner of the map view: an aim
// from another program ("WSJT-X: JA1ABC PM95 → 60°"). Painted over the view, never into the map.
class AimNotice : public QLabel
{
    Q_OBJECT
public:
    explicit AimNotice(QWidget& view);
    void Show(const std::string& text);

private:
    QWidget& view_;
    QTimer* hide_;
};

} // namespace zoravek
