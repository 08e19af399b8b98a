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
    // The aiming entry, which spans the top of the view while it is open: the notice then stands
    // just below it, so both can be read.
    void KeepBelow(QWidget& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QWidget& view_;
    QWidget* entry_ = nullptr;
    QTimer* hide_;
};

} // namespace zoravek
