// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a window test reads and presses, in the operator's terms: the status lines, the port in
// use, the drop-down, the map, the buttons, "Цель:" and the notice over the map, the dialogs.
// The tests name what they look at; the window keeps its controls, and what is the rotator's
// the tests read from the station.

#include "net/netcontrol.h"
#include "net/stationprograms.h"
#include "ui/aimentry.h"
#include "ui/aimnotice.h"
#include "ui/form1.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zoravek::testing {

class WindowView
{
public:
    explicit WindowView(TForm1& form)
        : form_(form)
    {
    }

    // The two status lines below the map: their texts, and the lines themselves for how they
    // look.
    std::string Label1() const { return form_.Label1->text().toStdString(); }
    std::string Label2() const { return form_.Label2->text().toStdString(); }
    QLabel& StatusLine1() const { return *form_.Label1; }
    QLabel& StatusLine2() const { return *form_.Label2; }
    // What Label1 shows beside a reported azimuth: the elevation read, or empty.
    QString Label1Aside() const { return form_.Label1Aside(); }
    // The strip around the status lines and the buttons.
    QFrame& Strip() const { return *form_.Bevel1; }

    // The controller's port is open, and its name (what closing stores).
    bool PortOpen() const { return form_.ComPort1->Connected(); }
    std::string PortName() const { return form_.ComPort1->Port(); }
    // The port component itself, for a test that listens in on its events.
    TComPort& Port() const { return *form_.ComPort1; }
    QtDispatcher& Dispatcher() const { return *form_.Dispatcher1; }
    bool Silent() const { return form_.TheStation().Silent(); }

    // The port drop-down; what it shows, and an entry picked as the operator picks it.
    TComComboBox& DropDown() const { return *form_.ComComboBox1; }
    std::string PortShown() const { return form_.ComComboBox1->currentText().toStdString(); }
    void Pick(int index) const
    {
        form_.ComComboBox1->setCurrentIndex(index);
        emit form_.ComComboBox1->activated(index);
    }
    // The drop-down's list about to open, and its choice changed.
    void DropDownOpened() const { form_.ComComboBox1DropDown(); }
    void PortChanged() const { form_.ComComboBox1Change(); }
    // Where the ports present come from.
    std::function<std::optional<std::vector<std::string>>()>& ListPorts() const
    {
        return form_.ListPorts;
    }

    // The map: its picture file, what is drawn, the view itself.
    std::string MapFile() const { return form_.Map.MapFilePath(); }
    MapView& Map() const { return form_.Map; }
    TImage& MapArea() const { return *form_.Image1; }
    const QImage& Bitmap() const { return form_.Image1->Bitmap(); }
    QColor Pixel(int x, int y) const { return form_.Image1->Bitmap().pixelColor(x, y); }
    bool MapEmpty() const { return form_.Image1->Empty(); }

    // A click released on the map at (x, y).
    void ClickMap(int x, int y, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseRelease(form_.Image1, button, Qt::NoModifier, QPoint(x, y));
    }

    // The three buttons, and what pressing them does.
    QPushButton& ExitButton() const { return *form_.Button2; }
    QPushButton& MapButton() const { return *form_.Button1; }
    QPushButton& StopButton() const { return *form_.Button3; }
    void PressMap() const { form_.Button1->click(); }
    void PressStop() const { QTest::mouseClick(form_.Button3, Qt::LeftButton); }
    void PressExit() const { QTest::mouseClick(form_.Button2, Qt::LeftButton); }
    // What КАРТА does, called as its handler.
    void MapButtonHandler() const { form_.Button1Click(); }

    // The map file dialog: the one the window shows, and the choice a test gives in its place.
    QFileDialog* MapDialog() const { return form_.OpenPictureDialog1; }
    std::function<std::optional<std::string>()>& ChooseMapFile() const
    {
        return form_.ChooseMapFile;
    }
    // The "Контроллер" dialog.
    void OpenControllerDialog() const { form_.OpenControllerDialog(); }

    // "Цель:" over the map, and who pointed the antenna from another program.
    AimEntry& Entry() const { return *form_.TargetEntry; }
    std::string Hint() const { return form_.TargetEntry->Hint->text().toStdString(); }
    AimNotice& Notice() const { return *form_.Notice; }
    std::string NoticeText() const { return form_.Notice->text().toStdString(); }

    // Network control and the station's programs the window started.
    NetworkControl& Network() const { return *form_.Network; }
    StationPrograms& Programs() const { return *form_.Programs; }

private:
    TForm1& form_;
};

inline WindowView View(TForm1& form)
{
    return WindowView(form);
}

} // namespace zoravek::testing
