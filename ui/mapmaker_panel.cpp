// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker_panel.h"
#include "core/text.h"
#include "qtext.h"

#include "errorbox.h"

#include "mapmaker/mapmaker.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>

namespace zoravek {

namespace {
    const char* const kSection = "Station";
    const char* const kKey = "Locator";
    QString MakeCaption()
    {
        return Q(Text::tr("Создать"));
    }
    QString BusyCaption()
    {
        return Q(Text::tr("Создаётся…"));
    }

    // Runs on a worker thread: touches nothing but its own arguments.
    MapMakerPanel::Outcome MakeInto(
        mapmaker::MapRequest request, std::string folder, std::string path)
    {
        try {
            mapmaker::CheckRequest(request);
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (error)
                return { Q(Text::tr("Не удалось создать папку %1: %2", folder, error.message())),
                    {} };
            return { {}, QString::fromStdString(mapmaker::MakeMapFile(request, path)) };
        } catch (const std::exception& e) {
            return { QString::fromStdString(e.what()), {} };
        }
    }
} // namespace

MapMakerPanel::MapMakerPanel(TIniFile& settings, int defaultSize, QWidget* parent)
    : QGroupBox(Q(Text::tr("Создать карту")), parent)
    , LocatorEdit(new QLineEdit(this))
    , SizeBox(new QSpinBox(this))
    , RadiusBox(new QSpinBox(this))
    , MakeButton(new QPushButton(MakeCaption(), this))
    , StatusLabel(new QLabel(this))
    , settings_(settings)
{
    LocatorEdit->setMaxLength(8);
    LocatorEdit->setPlaceholderText(QStringLiteral("KO85ts"));
    LocatorEdit->setText(QString::fromStdString(settings_.ReadSetting(kSection, kKey, "")));
    SizeBox->setRange(mapmaker::kMinSize, mapmaker::kMaxSize);
    SizeBox->setValue(defaultSize);
    SizeBox->setSuffix(Q(Text::tr(" точек")));
    RadiusBox->setRange(mapmaker::kMinRadiusKm, mapmaker::kWholeWorldKm);
    RadiusBox->setValue(mapmaker::kWholeWorldKm);
    RadiusBox->setSingleStep(500);
    RadiusBox->setSuffix(Q(Text::tr(" км")));
    StatusLabel->setWordWrap(true);
    StatusLabel->setTextFormat(Qt::PlainText);
    QPalette palette = StatusLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    StatusLabel->setPalette(palette);

    auto* form = new QFormLayout;
    form->addRow(Q(Text::tr("Локатор")), LocatorEdit);
    form->addRow(Q(Text::tr("Размер")), SizeBox);
    form->addRow(Q(Text::tr("Радиус")), RadiusBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeButton);
    layout->addWidget(StatusLabel);
    layout->addStretch(1);

    connect(MakeButton, &QPushButton::clicked, this, &MapMakerPanel::Start);
    // Enter in the locator box makes the map; it must not also press the dialog's Open button.
    LocatorEdit->installEventFilter(this);
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &MapMakerPanel::Finished);
}

bool MapMakerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LocatorEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Start();
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void MapMakerPanel::Start()
{
    if (Busy())
        return;
    mapmaker::MapRequest request;
    request.locator = LocatorEdit->text().trimmed().toStdString();
    request.size = SizeBox->value();
    request.radiusKm = RadiusBox->value();
    std::string path;
    try {
        mapmaker::CheckRequest(request);
        path = MadeMapsFolder() + "/" + mapmaker::MapFileName(request);
    } catch (const std::exception& e) {
        StatusLabel->setText(QString::fromStdString(e.what()));
        return;
    }
    StatusLabel->clear();
    locator_ = QString::fromStdString(CanonicalLocator(request.locator));
    path_ = QString::fromStdString(path);
    SetBusy(true);
    watcher_.setFuture(QtConcurrent::run(MakeInto, request, MadeMapsFolder(), path));
}

void MapMakerPanel::Finished()
{
    SetBusy(false);
    const Outcome outcome = watcher_.result();
    if (!outcome.error.isEmpty()) {
        StatusLabel->setText(outcome.error);
        return;
    }
    // The picture is made and chosen even when its placing files could not be written.
    StatusLabel->setText(outcome.unplaced);
    LocatorEdit->setText(locator_);
    // A settings file that refuses the locator is shown like every other refused write; the map
    // is made all the same and is chosen.
    Guarded(this, [this] { settings_.WriteSetting(kSection, kKey, locator_.toStdString()); });
    emit MapMade(path_);
}

void MapMakerPanel::SetBusy(bool busy)
{
    busy_ = busy;
    MakeButton->setText(busy ? BusyCaption() : MakeCaption());
    for (QWidget* w :
        std::initializer_list<QWidget*> { LocatorEdit, SizeBox, RadiusBox, MakeButton })
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

MapMakerPanel* AddMapMakerPanel(QFileDialog* dialog, TIniFile& settings, int defaultSize)
{
    auto* panel = new MapMakerPanel(settings, defaultSize, dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(panel, &MapMakerPanel::MapMade, dialog, [dialog, panel](const QString& path) {
        // The dialog leaves its file name box alone while that box has the focus.
        panel->MakeButton->setFocus();
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(path);
        // The file may be newer than the dialog's listing: show it in the preview now.
        emit dialog->currentChanged(path);
    });
    return panel;
}

} // namespace zoravek
