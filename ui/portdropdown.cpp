// SPDX-License-Identifier: GPL-3.0-or-later
// The port drop-down and its two handlers.
#include "form1.h"

#include "errorbox.h"

#include <QLabel>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

namespace zoravek {

namespace {
    // The last entry of the list: not a port, the way to the "Контроллер" dialog.
    const QString kControllerEntry = QStringLiteral("Контроллер…");
    constexpr int kEntryRole = Qt::UserRole + 1;
} // namespace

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
        if (ComComboBox1->itemData(index, kEntryRole).toBool()) {
            // The list stays on the port in use; the dialog opens once the list has closed.
            ComComboBox1->setCurrentIndex(lastPortIndex_);
            QMetaObject::invokeMethod(
                this, [this] { OpenControllerDialog(); }, Qt::QueuedConnection);
            return;
        }
        lastPortIndex_ = index;
        Guarded(this, [&] {
            // The operator's pick ends any wait for a lost device.
            EndWait();
            ComPort1->SetPort(ComComboBox1->currentText().toStdString());
            ComComboBox1Change();
        });
    });
}

void TForm1::FillPortList()
{
    auto ports = ListPorts();
    if (!ports)
        return;
    // A port reached by a path (a simulator's pseudo-terminal, a by-id link) is not in the
    // system's table; keep it choosable while it exists.
    const std::string& current = ComPort1->Port();
    if (current.find('/') != std::string::npos && std::filesystem::exists(current)
        && std::find(ports->begin(), ports->end(), current) == ports->end())
        ports->push_back(current);
    ComComboBox1->clear();
    for (const std::string& name : *ports) {
        ComComboBox1->addItem(QString::fromStdString(name));
        // Two adapters of one kind differ in their serial number and by-id name.
        const std::string about
            = PortDescription(name, "/sys/class/tty", deviceWatch_->Folders().byId);
        if (!about.empty())
            ComComboBox1->setItemData(
                ComComboBox1->count() - 1, QString::fromStdString(about), Qt::ToolTipRole);
    }
    ComComboBox1->insertSeparator(ComComboBox1->count());
    ComComboBox1->addItem(kControllerEntry);
    ComComboBox1->setItemData(ComComboBox1->count() - 1, true, kEntryRole);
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

void TForm1::ComComboBox1DropDown()
{
    FillPortList();
}

void TForm1::ComComboBox1Change()
{
    OpenLine();
    if (!LineOpening())
        Label1->setText(QString());
}

} // namespace zoravek
