// SPDX-License-Identifier: GPL-3.0-or-later
// The controller under the map: the three-digit protocol on ComPort1, or a Hamlib model whose
// worker owns its line. Both feed the same report step and the same port health. The operator's
// choice of controller is in controllerchoice.cpp.
#include "form1.h"
#include "core/text.h"

#include "core/calibration.h"
#include "core/position_report.h"
#include "errorbox.h"
#include "hamlibline.h"
#include "qtext.h"

#include <QComboBox>
#include <QLabel>
#include <QShortcut>
#include <QTimer>

#include <cerrno>
#include <utility>

namespace zoravek {

namespace {
    const QKeySequence kControllerShortcut(Qt::CTRL | Qt::Key_K);
    // Label1 is narrow: these stay short.
    std::string Opening()
    {
        return Text::tr("Контроллер открывается…");
    }
    std::string LineHeld()
    {
        return Text::tr("Порт ещё занят…");
    }
    // How often a port held by a closed Hamlib controller is looked at again.
    constexpr int kHeldRetryMs = 100;
} // namespace

void TForm1::WireController()
{
    Hamlib1 = new HamlibLine(this);
    Hamlib1->OnCommandSent = [this] { CommandSent(); };
    Hamlib1->OnWaiting = [this] {
        if (!reopening_)
            Label1->setText(Q(LineHeld()));
    };
    Hamlib1->OnOpened = [this] {
        const bool back = std::exchange(reopening_, false);
        OpenedPort();
        Label1->setText(QString());
        if (back) {
            FillPortList();
            ShowPortName(ComPort1->Port());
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
    heldRetry_ = new QTimer(this);
    heldRetry_->setSingleShot(true);
    connect(heldRetry_, &QTimer::timeout, this, [this] { Guarded(this, [&] { ReopenLine(); }); });
    auto* shortcut = new QShortcut(kControllerShortcut, this);
    connect(shortcut, &QShortcut::activated, this, [this] { OpenControllerDialog(); });
}

void TForm1::ReopenLine()
{
    try {
        OpenLine();
        if (!LineOpening())
            Label1->setText(QString());
    } catch (const Exception&) {
        Label1->setText(ChangePort());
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

bool TForm1::LineOpening() const
{
    return rotator_.Hamlib() ? Hamlib1->Opening() : heldRetry_->isActive();
}

void TForm1::OpenLine()
{
    heldRetry_->stop();
    if (!rotator_.Hamlib()) {
        Hamlib1->Close();
        // A Hamlib controller closed a moment ago may still be inside a call on this device:
        // its close would restore its own line settings over ours.
        if (HamlibHolds(ComPort1->DevicePath())) {
            Label1->setText(Q(LineHeld()));
            heldRetry_->start(kHeldRetryMs);
            return;
        }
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
    if (!reopening_)
        Label1->setText(Q(Opening()));
}

void TForm1::CloseLine(bool sendLast)
{
    heldRetry_->stop();
    Hamlib1->Close(sendLast);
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
        Label1->setText(ChangePort());
}

void TForm1::ShowControllerTitle()
{
    std::string title = RotatorChoice::ThreeDigitName();
    if (rotator_.Hamlib()) {
        try {
            title = ModelTitle(rotator_.model);
        } catch (const Exception&) {
            title = "Hamlib " + std::to_string(rotator_.model);
        }
    }
    ComComboBox1->setToolTip(Q(Text::tr("Контроллер: %1", title)));
}

} // namespace zoravek
