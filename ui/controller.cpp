// SPDX-License-Identifier: GPL-3.0-or-later
// The controller under the map: the three-digit protocol on ComPort1, or a Hamlib model whose
// worker owns its line. Both feed the same report step and the same port health.
#include "form1.h"

#include "core/calibration.h"
#include "core/position_report.h"
#include "errorbox.h"
#include "hamlibline.h"
#include "controllerdialog.h"
#include "qtext.h"

#include <QComboBox>
#include <QLabel>
#include <QShortcut>
#include <QTimer>

#include <cerrno>
#include <utility>

namespace zoravek {

namespace {
    const char* const kThreeDigitTitle = "трёхзначный протокол";
    const QKeySequence kControllerShortcut(Qt::CTRL | Qt::Key_K);
} // namespace

void TForm1::WireController()
{
    Hamlib1 = new HamlibLine(this);
    Hamlib1->OnCommandSent = [this] { CommandSent(); };
    Hamlib1->OnOpened = [this] {
        OpenedPort();
        if (std::exchange(reopening_, false)) {
            FillPortList();
            ShowPortName(ComPort1->Port());
            Label1->setText(QString());
            Label2->setText(QString());
        }
    };
    Hamlib1->OnPosition = [this](double azimuth, double) {
        // As with the port's reports: trouble while one is shown goes to the status line.
        try {
            ShowReport(Calibrated(PositionReport(azimuth), tracking_.offset));
        } catch (const std::exception& e) {
            Label2->setText(Q(e.what()));
        }
    };
    Hamlib1->OnRefused = [this](const std::string& text) { Label2->setText(Q(text)); };
    Hamlib1->OnFailed = [this](const hamlib::Failure& failure) { ControllerFailed(failure); };
    networkRetry_ = new QTimer(this);
    networkRetry_->setSingleShot(true);
    connect(networkRetry_, &QTimer::timeout, this, [this] { PortMayBeBack(); });
    auto* shortcut = new QShortcut(kControllerShortcut, this);
    connect(shortcut, &QShortcut::activated, this, [this] { OpenControllerDialog(); });
}

void TForm1::OpenControllerDialog()
{
    if (findChild<ControllerDialog*>())
        return; // one at a time
    auto* dialog = new ControllerDialog(rotator_, ComPort1->Port(), ComPort1->DevicePath(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A check opens the device itself: the window lets go of it first, and takes it again if
    // the operator then cancels.
    auto released = std::make_shared<bool>(false);
    dialog->OnReleaseLine = [this, released] {
        if (std::exchange(*released, true))
            return;
        EndWait();
        CloseLine();
    };
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        Guarded(this, [&] { ApplyController(dialog->Choice(), dialog->Port()); });
    });
    connect(dialog, &QDialog::rejected, this, [this, released] {
        if (*released)
            Guarded(this, [&] { ReopenLine(); });
    });
    dialog->open();
}

void TForm1::ApplyController(const RotatorChoice& choice, const std::string& port)
{
    WriteRotatorChoice(settings_, choice);
    if (choice.model == RotatorChoice::kNetworkModel)
        settings_.WriteSetting("ComPort", "ComPort1", port);
    EndWait();
    CloseLine();
    rotator_ = choice;
    tracking_.offset = choice.offset;
    ComPort1->SetPort(port);
    ShowControllerTitle();
    FillPortList();
    ShowPortName(port);
    ReopenLine();
}

void TForm1::ReopenLine()
{
    try {
        OpenLine();
        Label1->setText(QString());
    } catch (const Exception&) {
        Label1->setText(kChangePort);
        throw;
    }
}

RotatorLine& TForm1::Line()
{
    if (rotator_.Hamlib())
        return *Hamlib1;
    return threeDigit_;
}

bool TForm1::LineConnected() const
{
    return rotator_.Hamlib() ? Hamlib1->Opened() : ComPort1->Connected();
}

void TForm1::OpenLine()
{
    if (!rotator_.Hamlib()) {
        Hamlib1->Close();
        ComPort1->Open();
        OpenedPort();
        return;
    }
    ComPort1->Close();
    hamlib::OpenSettings open;
    open.model = rotator_.model;
    open.port = rotator_.model == RotatorChoice::kNetworkModel ? ComPort1->Port()
                                                               : ComPort1->DevicePath();
    open.speed = rotator_.speed;
    open.pollMs = rotator_.pollMs;
    Hamlib1->Open(open);
}

void TForm1::CloseLine()
{
    Hamlib1->Close();
    ComPort1->Close();
}

void TForm1::ControllerFailed(const hamlib::Failure& failure)
{
    // Lost, or not back yet after a loss: wait for the device as for the default controller.
    if (failure.lost || std::exchange(reopening_, false)) {
        if (failure.lost)
            Label2->setText(Q(failure.text));
        AwaitPort();
        return;
    }
    const std::string message = OpenFailureText(rotator_.model, failure, ComPort1->DevicePath());
    ShowErrorBox(nullptr, message);
    if (failure.osError == ENOENT)
        AwaitPort();
    else
        Label1->setText(kChangePort);
}

void TForm1::ShowControllerTitle()
{
    std::string title = kThreeDigitTitle;
    if (rotator_.Hamlib()) {
        try {
            title = ModelTitle(rotator_.model);
        } catch (const Exception&) {
            title = "Hamlib " + std::to_string(rotator_.model);
        }
    }
    ComComboBox1->setToolTip(Q("Контроллер: " + title));
}

} // namespace zoravek
