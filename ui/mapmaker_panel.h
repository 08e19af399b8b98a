// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/inifile.h"
#include "settings/location.h"

#include <QFutureWatcher>
#include <QGroupBox>
#include <QString>

#include <string>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zoravek {

// "Создать карту": the station's locator, the map's size and radius, and a button that makes the
// map off the window thread (reports keep being handled meanwhile) into MadeMapsFolder(). The last
// locator used is kept in the settings file, [Station] Locator.
class MapMakerPanel : public QGroupBox
{
    Q_OBJECT
public:
    MapMakerPanel(TIniFile& settings, int defaultSize, QWidget* parent = nullptr);

    QLineEdit* LocatorEdit;
    QSpinBox* SizeBox;
    QSpinBox* RadiusBox;
    QPushButton* MakeButton;
    QLabel* StatusLabel; // what went wrong, in the program's red

    // From the button's press until the window thread has taken the result.
    bool Busy() const { return busy_; }

    struct Outcome
    {
        QString error; // the map was not made
        QString unplaced; // the map was made without its placing files for GIS tools
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The map is written; its full path.
    void MapMade(const QString& path);

private:
    void Start();
    void Finished();
    void SetBusy(bool busy);

    TIniFile& settings_;
    QString locator_; // of the map being made
    QFutureWatcher<Outcome> watcher_;
    QString path_;
    bool busy_ = false;
};

// Puts the panel beside the map dialog's preview. A made map is selected in the dialog and shown in
// its preview, so OK loads it like any chosen file.
MapMakerPanel* AddMapMakerPanel(QFileDialog* dialog, TIniFile& settings, int defaultSize);

} // namespace zoravek
