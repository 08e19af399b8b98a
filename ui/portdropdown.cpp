// SPDX-License-Identifier: GPL-3.0-or-later
// The port drop-down and its two handlers.
#include "form1.h"
#include "core/text.h"

#include "errorbox.h"

#include "core/path_exists.h"
#include "hamlib/choice.h"
#include "qtext.h"

#include <QInputDialog>
#include <QLabel>
#include <QWheelEvent>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace zoravek {

namespace {
    // The last entries of the list: not ports, but a port typed by name and the way to the
    // "Контроллер" dialog.
    QString TypedEntry()
    {
        return Q(Text::tr("Другой порт…"));
    }
    QString ControllerEntry()
    {
        return Q(Text::tr("Контроллер…"));
    }
    enum Entry { kPort, kTyped, kController };
    constexpr int kEntryRole = Qt::UserRole + 1;
} // namespace

std::optional<std::string> TypedPortProblem(
    const std::string& name, const std::string& path, bool network)
{
    if (name.empty())
        return network ? Text::tr("Укажите адрес rotctld: хост:порт.") : Text::tr("Укажите порт.");
    if (std::any_of(
            name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return Text::tr("Это не порт.");
    if (network)
        return name.find(':') == std::string::npos
            ? std::optional<std::string>(Text::tr("Укажите адрес rotctld: хост:порт."))
            : std::nullopt;
    // Only a terminal device is opened as a port: never a file, a folder or a pipe.
    using Stat = struct stat;
    Stat about {};
    if (::stat(path.c_str(), &about) != 0)
        return Text::tr("Нет такого порта: %1", path);
    if (!S_ISCHR(about.st_mode))
        return Text::tr("Это не порт: %1", path);
    return std::nullopt;
}

TComComboBox::TComComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(8);
    setCursor(Qt::PointingHandCursor);
}

void TComComboBox::showPopup()
{
    emit DropDown();
    QComboBox::showPopup();
}

void TComComboBox::wheelEvent(QWheelEvent* event)
{
    // A wheel notch over the closed list would close the working port and open the next device,
    // raising its modem lines: only a pick or the arrow keys choose a port.
    event->ignore();
}

void TForm1::WirePortDropDown()
{
    connect(ComComboBox1, &TComComboBox::DropDown, this,
        [this] { Guarded(this, [&] { ComComboBox1DropDown(); }); });
    connect(ComComboBox1, &QComboBox::activated, this, [this](int index) {
        // Only a change of the selected entry counts, by mouse or by arrow keys.
        if (index == lastPortIndex_)
            return;
        if (const int entry = ComComboBox1->itemData(index, kEntryRole).toInt(); entry != kPort) {
            // The list shows the port in use, whatever the dialog then does; it opens once the
            // list has closed.
            ShowPortName(ComPort1->Port());
            QMetaObject::invokeMethod(
                this,
                [this, entry] {
                    if (entry == kTyped)
                        AskPortName();
                    else
                        OpenControllerDialog();
                },
                Qt::QueuedConnection);
            return;
        }
        lastPortIndex_ = index;
        Guarded(this, [&] {
            // The operator's pick ends any wait for a lost device.
            station_->EndWait();
            ComPort1->SetPort(ComComboBox1->currentText().toStdString());
            ComComboBox1Change();
        });
    });
}

std::optional<std::vector<std::string>> TForm1::PortNames(bool network) const
{
    auto ports = ListPorts();
    if (!ports)
        return ports;
    auto add = [&](const std::string& name) {
        if (std::find(ports->begin(), ports->end(), name) == ports->end())
            ports->push_back(name);
    };
    // A port reached by a path (a simulator's pseudo-terminal, a by-id link) is not in the
    // system's table; keep it choosable while it exists, and the port in use always. A rotctld's
    // address is shown as well.
    const std::string& current = ComPort1->Port();
    const bool sameKind = (station_->Controller().model == RotatorChoice::kNetworkModel) == network;
    if (!current.empty() && sameKind
        && (network || LineConnected() || LineOpening()
            || (current.find('/') != std::string::npos && std::filesystem::exists(current))))
        add(current);
    for (const NamedPort& named : namedPorts_)
        if (named.network == network
            && (network || PathExists(DevicePathIn(station_->Devices(), named.name))))
            add(named.name);
    return ports;
}

std::vector<std::string> TForm1::SerialPortNames() const
{
    if (auto names = PortNames(false))
        return std::move(*names);
    // The system's table cannot be read: the serial ports the drop-down lists now.
    const bool network = station_->Controller().model == RotatorChoice::kNetworkModel;
    std::vector<std::string> ports;
    for (int i = 0; i < ComComboBox1->count(); ++i) {
        const std::string name = ComComboBox1->itemText(i).toStdString();
        if (ComComboBox1->itemData(i, kEntryRole).toInt() == kPort && !name.empty()
            && !(network && name == ComPort1->Port()))
            ports.push_back(name);
    }
    return ports;
}

void TForm1::RememberPort(const std::string& name, bool network)
{
    for (const NamedPort& named : namedPorts_)
        if (named.name == name && named.network == network)
            return;
    namedPorts_.push_back({ name, network });
}

void TForm1::FillPortList()
{
    const auto ports = PortNames(station_->Controller().model == RotatorChoice::kNetworkModel);
    if (!ports)
        return;
    ComComboBox1->clear();
    for (const std::string& name : *ports) {
        ComComboBox1->addItem(QString::fromStdString(name));
        // Two adapters of one kind differ in their serial number and by-id name.
        const std::string about = PortDescription(name, "/sys/class/tty", station_->Devices().byId);
        if (!about.empty())
            ComComboBox1->setItemData(
                ComComboBox1->count() - 1, QString::fromStdString(about), Qt::ToolTipRole);
    }
    ComComboBox1->insertSeparator(ComComboBox1->count());
    ComComboBox1->addItem(TypedEntry());
    ComComboBox1->setItemData(ComComboBox1->count() - 1, kTyped, kEntryRole);
    ComComboBox1->addItem(ControllerEntry());
    ComComboBox1->setItemData(ComComboBox1->count() - 1, kController, kEntryRole);
    ComComboBox1->setCurrentIndex(-1);
    lastPortIndex_ = -1;
}

void TForm1::ShowPortName(const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    int index = -1;
    for (int i = 0; i < ComComboBox1->count(); ++i)
        if (ComComboBox1->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    ComComboBox1->setCurrentIndex(index);
    lastPortIndex_ = index;
}

void TForm1::AskPortName()
{
    if (findChild<QInputDialog*>(QStringLiteral("PortNameDialog")))
        return; // one at a time
    const bool network = station_->Controller().model == RotatorChoice::kNetworkModel;
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("PortNameDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(TypedEntry().chopped(1));
    dialog->setLabelText(network
            ? Q(Text::tr("Адрес rotctld (хост:порт):"))
            : Q(Text::tr("Порт (имя или путь, например /dev/serial/by-id/…):")));
    dialog->setTextValue(Q(ComPort1->Port()));
    connect(dialog, &QInputDialog::textValueSelected, this, [this, network](const QString& text) {
        Guarded(this, [&] { PickTypedPort(text.trimmed().toStdString(), network); });
    });
    dialog->open();
}

void TForm1::PickTypedPort(const std::string& name, bool network)
{
    if (const auto problem
        = TypedPortProblem(name, DevicePathIn(station_->Devices(), name), network))
        throw Exception(*problem);
    RememberPort(name, network);
    // What a pick in the list does.
    station_->EndWait();
    ComPort1->SetPort(name);
    FillPortList();
    ShowPortName(name);
    ComComboBox1Change();
}

void TForm1::ComComboBox1DropDown()
{
    FillPortList();
}

void TForm1::ComComboBox1Change()
{
    station_->OpenPort();
}

} // namespace zoravek
