// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hamlib/choice.h"

#include <QDialog>

#include <memory>
#include <string>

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
// its speed, poll interval, offset and, on the network, its address; "Проверить" opens the
// choice once and shows what it reads.
class ControllerDialog : public QDialog
{
    Q_OBJECT
public:
    // port: the window's [ComPort] ComPort1, a device or HOST:PORT; devicePath: what it opens.
    ControllerDialog(const RotatorChoice& current, const std::string& port,
        const std::string& devicePath, QWidget* parent = nullptr);
    ~ControllerDialog() override;

    RotatorChoice Choice() const;
    // The port to use: the address typed for a controller on the network, else the window's.
    std::string Port() const;

    // Before the check opens the device, the window lets go of it.
    std::function<void()> OnReleaseLine;

    QLineEdit* Search;
    QTreeWidget* Models;
    QComboBox* Speed;
    QSpinBox* Poll;
    QSpinBox* Offset;
    QLineEdit* Address;
    QPushButton* CheckButton;
    QLabel* Result;

    void Check();
    void accept() override;
    void done(int result) override;
    void Select(int model);
    int SelectedModel() const;

private:
    void FillModels();
    void Filter(const QString& text);
    void ModelChanged();
    // Why the choice cannot work, or empty.
    std::string Problem() const;
    // Opens the port for a check of the three-digit protocol.
    void CheckThreeDigit();
    void EndCheck(const QString& text);

    std::string port_;
    std::string devicePath_;
    std::unique_ptr<HamlibLine> hamlib_;
    std::unique_ptr<QtDispatcher> dispatcher_;
    std::unique_ptr<TComPort> port1_;
    QTimer* patience_;
    QTimer* held_; // the port is looked at again until Hamlib lets go of it
};

} // namespace zoravek
