// SPDX-License-Identifier: GPL-3.0-or-later
// The port's health: a device that went away is waited for and opened again when it comes back,
// and a controller that stops answering is shown as silent.
#include "form1.h"
#include "netcontrol.h"
#include "qtext.h"

#include "core/text.h"

#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>

namespace zoravek {

namespace {
    // Short enough to fit beside СТОП.
    std::string AwaitingPortText()
    {
        return Text::tr("Порт отключён, жду подключения");
    }
    // A controller on the network has no port to unplug.
    std::string AwaitingNetwork()
    {
        return Text::tr("Нет связи с контроллером, жду");
    }
    // A controller on the network has no device to watch: it is tried again at this pace.
    constexpr int kNetworkRetryMs = 3000;
} // namespace

void TForm1::WirePortHealth(const DeviceFolders& devices)
{
    ComPort1->SetDeviceFolder(devices.dev);
    deviceWatch_ = std::make_unique<DeviceWatch>(devices);
    // Waiting costs nothing: the window's event loop wakes only when a watched folder changes.
    if (deviceWatch_->Fd() >= 0) {
        deviceNotifier_ = new QSocketNotifier(deviceWatch_->Fd(), QSocketNotifier::Read, this);
        deviceNotifier_->setEnabled(false);
        connect(deviceNotifier_, &QSocketNotifier::activated, this, [this] { PortMayBeBack(); });
    }
    replyTimer_ = new QTimer(this);
    replyTimer_->setSingleShot(true);
    connect(replyTimer_, &QTimer::timeout, this, [this] { WatchReplies(); });
    ComPort1->OnCommandSent = [this](TComPort&) { CommandSent(); };
}

void TForm1::OpenedPort()
{
    silent_ = false;
    replies_.LineOpened(ReplyWatch::Clock::now());
    if (Network1)
        Network1->PortOpened();
    EndWait();
    portIdentity_ = StableIdentity(deviceWatch_->Folders(), ComPort1->Port());
}

void TForm1::AwaitPort()
{
    if (rotator_.model == RotatorChoice::kNetworkModel) {
        Label1->setText(Q(AwaitingNetwork()));
        networkRetry_->start(kNetworkRetryMs);
        return;
    }
    // A pseudo-terminal never comes back as the same line: its number goes to the next one made.
    if (ComPort1->DevicePath().rfind("/dev/pts/", 0) == 0) {
        Label1->setText(ChangePort());
        return;
    }
    Label1->setText(Q(AwaitingPortText()));
    deviceWatch_->Await(ComPort1->Port(), portIdentity_);
    if (deviceNotifier_)
        deviceNotifier_->setEnabled(true);
}

void TForm1::PortMayBeBack()
{
    const auto name = rotator_.model == RotatorChoice::kNetworkModel
        ? std::optional<std::string>(ComPort1->Port())
        : deviceWatch_->Check();
    if (!name)
        return;
    if (rotator_.Hamlib()) {
        // Opened on the worker: the outcome comes back as the controller's open or failure.
        ComPort1->SetPort(*name);
        reopening_ = true;
        try {
            OpenLine();
        } catch (const Exception&) {
            reopening_ = false;
            AwaitPort();
        }
        return;
    }
    try {
        ComPort1->SetPort(*name);
        ComPort1->Open();
    } catch (const Exception&) {
        // Not yet: udev gives a new node its group a moment after making it, or another program
        // holds the device; the watch wakes again when either changes.
        deviceWatch_->Refused(*name);
        return;
    }
    OpenedPort();
    FillPortList();
    ShowPortName(*name);
    Label1->setText(QString());
    Label2->setText(QString());
}

bool TForm1::AwaitingPort() const
{
    return reopening_ || (networkRetry_ && networkRetry_->isActive())
        || (deviceNotifier_ && deviceNotifier_->isEnabled());
}

void TForm1::EndWait()
{
    // A pick or a new controller ends a reopen too: its failure is then the operator's to see.
    reopening_ = false;
    if (networkRetry_)
        networkRetry_->stop();
    deviceWatch_->Stop();
    if (deviceNotifier_)
        deviceNotifier_->setEnabled(false);
}

void TForm1::CommandSent()
{
    if (Network1)
        Network1->LineCommanded();
    replies_.CommandSent(ReplyWatch::Clock::now());
    WatchReplies();
}

void TForm1::ValidReport()
{
    silent_ = false;
    replies_.ValidReport(ReplyWatch::Clock::now());
    WatchReplies();
}

bool TForm1::ControllerSilent() const
{
    return silent_;
}

void TForm1::WatchReplies()
{
    const auto silentFrom = replies_.SilentFrom(tracking_.moving != 0);
    if (!silentFrom || !LineConnected()) {
        replyTimer_->stop();
        return;
    }
    const auto left = *silentFrom - ReplyWatch::Clock::now();
    if (left > ReplyWatch::Clock::duration::zero()) {
        replyTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(left));
        return;
    }
    silent_ = true;
    Label1->setText(Q(zoravek::ControllerSilent()));
}

} // namespace zoravek
