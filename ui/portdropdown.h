// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

class QWheelEvent;

namespace zoravek {

// The port drop-down: a pick-only list of the ports present, refilled each time it opens. Only a
// pick in the open list or the arrow keys change the port; the mouse wheel does not.
class TComComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TComComboBox(QWidget* parent = nullptr);
    void showPopup() override;

signals:
    void DropDown();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace zoravek
