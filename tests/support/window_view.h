// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a window test reads and presses, in the operator's terms: the status lines, the port in
// use, the map, the buttons. The tests name what they look at; the window keeps its controls.

#include "ui/form1.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

namespace zoravek::testing {

class WindowView
{
public:
    explicit WindowView(TForm1& form)
        : form_(form)
    {
    }

    std::string Label1() const { return form_.Label1->text().toStdString(); }
    std::string Label2() const { return form_.Label2->text().toStdString(); }
    // The controller's port is open, and its name (what closing stores).
    bool PortOpen() const { return form_.ComPort1->Connected(); }
    std::string PortName() const { return form_.ComPort1->Port(); }
    bool Silent() const { return form_.ControllerSilent(); }
    std::string MapFile() const { return form_.Map.MapFilePath(); }
    QColor Pixel(int x, int y) const { return form_.Image1->Bitmap().pixelColor(x, y); }

    // A left click released on the map at (x, y).
    void ClickMap(int x, int y) const
    {
        QTest::mouseRelease(form_.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    void PressMap() const { form_.Button1->click(); }
    void PressStop() const { QTest::mouseClick(form_.Button3, Qt::LeftButton); }

private:
    TForm1& form_;
};

} // namespace zoravek::testing
