// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hamlib/choice.h"
#include "port/device_watch.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace zoravek {

class HamlibLine;
class QtDispatcher;
class TComPort;

// "Контроллер": the three-digit protocol or a Hamlib model (grouped by maker, found by typing),
// its port (one the port drop-down lists, or a path typed), speed, poll interval, offset and, on
// the network, its address; "Проверить" opens the choice once and shows what it reads, after the
// name of the port it opened.
class ControllerDialog : public QDialog
{
    Q_OBJECT
public:
    // port: the window's [ComPort] ComPort1, a device or HOST:PORT; ports: what the port drop-down
    // lists; folders: where kernel names are opened.
    ControllerDialog(const RotatorChoice& current, const std::string& port,
        const std::vector<std::string>& ports, DeviceFolders folders, QWidget* parent = nullptr);
    ~ControllerDialog() override;

    RotatorChoice Choice() const;
    // The port to use: the address typed for a controller on the network, else the port chosen.
    std::string Port() const;

    // Before the check opens the device, the window lets go of it.
    std::function<void()> OnReleaseLine;

    QLineEdit* Search;
    QTreeWidget* Models;
    QComboBox* PortName; // the ports listed, and a name or path typed
    QComboBox* Speed;
    QSpinBox* Poll;
    QSpinBox* Offset;
    // [Rotator] Range: empty for the compass as ever, else FROM..TO in the controller's count.
    QLineEdit* Range;
    QLineEdit* Address;
    QPushButton* CheckButton;
    QLabel* Result;

    void Check();
    void accept() override;
    void done(int result) override;
    void Select(int model);
    int SelectedModel() const;

private:
    // Each Hamlib model's azimuths, which bound the range that may be set for it.
    std::map<int, std::pair<double, double>> models_;
    void FillModels();
    void Filter(const QString& text);
    void ModelChanged();
    // Why the choice cannot work, or empty.
    std::string Problem() const;
    // Opens the port for a check of the three-digit protocol.
    void CheckThreeDigit();
    void EndCheck(const QString& text);
    // What the check says, after the name of the port it opened.
    QString Checked(const std::string& text) const;

    std::string port_;
    std::vector<std::string> listed_;
    DeviceFolders folders_;
    std::string checking_; // the port the running check opened
    std::unique_ptr<HamlibLine> hamlib_;
    std::unique_ptr<QtDispatcher> dispatcher_;
    std::unique_ptr<TComPort> port1_;
    QTimer* patience_;
    QTimer* held_; // the port is looked at again until Hamlib lets go of it
};

} // namespace zoravek
