// SPDX-License-Identifier: GPL-3.0-or-later
#include "controllerdialog.h"
#include "core/text.h"

#include "core/calibration.h"
#include "core/position_report.h"
#include "core/reply_watch.h"
#include "form1.h"
#include "hamlib/loader.h"
#include "station/hamlibline.h"
#include "port/comport.h"
#include "station/qtdispatcher.h"
#include "qtext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace zoravek {

namespace {
    const int kSpeeds[] = { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800 };
    // How long "Проверить" waits for a position.
    constexpr int kCheckPatienceMs = 5000;
    // How often a port held by a closed Hamlib controller is looked at again.
    constexpr int kHeldRetryMs = 100;
    std::string WaitingForPort()
    {
        return Text::tr("Жду, пока прежний контроллер отпустит порт…");
    }
    constexpr int kModelRole = Qt::UserRole;
    constexpr int kNetworkRole = Qt::UserRole + 1;
} // namespace

ControllerDialog::ControllerDialog(const RotatorChoice& current, const std::string& port,
    const std::vector<std::string>& ports, DeviceFolders folders, QWidget* parent)
    : QDialog(parent)
    , Search(new QLineEdit(this))
    , Models(new QTreeWidget(this))
    , PortName(new QComboBox(this))
    , Speed(new QComboBox(this))
    , Poll(new QSpinBox(this))
    , Offset(new QSpinBox(this))
    , Range(new QLineEdit(this))
    , Address(new QLineEdit(this))
    , CheckButton(new QPushButton(Q(Text::tr("Проверить")), this))
    , Result(new QLabel(this))
    , port_(port)
    , listed_(ports)
    , folders_(std::move(folders))
    , patience_(new QTimer(this))
    , held_(new QTimer(this))
{
    setWindowTitle(Q(Text::tr("Контроллер")));
    Search->setPlaceholderText(Q(Text::tr("Поиск: производитель, модель или номер")));
    Search->setClearButtonEnabled(true);
    Models->setHeaderHidden(true);
    Models->setMinimumSize(360, 260);
    // The ports the drop-down lists, or any name typed; the window's own port to begin with.
    PortName->setEditable(true);
    PortName->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : listed_)
        PortName->addItem(Q(name));
    PortName->setCurrentText(current.model == RotatorChoice::kNetworkModel ? QString() : Q(port));
    Speed->addItem(Q(Text::tr("как принято у модели")), 0);
    for (int speed : kSpeeds)
        Speed->addItem(QString::number(speed), speed);
    if (Speed->findData(current.speed) < 0)
        Speed->addItem(QString::number(current.speed), current.speed);
    Speed->setCurrentIndex(Speed->findData(current.speed));
    Poll->setRange(RotatorChoice::kMinPollMs, RotatorChoice::kMaxPollMs);
    Poll->setSuffix(Q(Text::tr(" мс")));
    Poll->setValue(current.pollMs);
    Offset->setRange(-359, 359);
    Offset->setSuffix(QStringLiteral("°"));
    Offset->setValue(current.offset);
    Range->setPlaceholderText(Q(Text::tr("0..360, например 0..450 или -180..180")));
    if (current.range)
        Range->setText(Q(RangeText(*current.range)));
    Address->setPlaceholderText(Q(Text::tr("например 192.168.1.20:4533")));
    if (current.model == RotatorChoice::kNetworkModel)
        Address->setText(Q(port));
    Result->setTextFormat(Qt::PlainText);
    Result->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(Q(Text::tr("Порт:")), PortName);
    form->addRow(Q(Text::tr("Скорость, бит/с:")), Speed);
    form->addRow(Q(Text::tr("Опрос положения:")), Poll);
    form->addRow(Q(Text::tr("Поправка азимута:")), Offset);
    form->addRow(Q(Text::tr("Диапазон поворота:")), Range);
    form->addRow(Q(Text::tr("Адрес rotctld:")), Address);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(CheckButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Search);
    layout->addWidget(Models, 1);
    layout->addLayout(form);
    layout->addWidget(Result);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ControllerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(CheckButton, &QPushButton::clicked, this, &ControllerDialog::Check);
    connect(Search, &QLineEdit::textChanged, this, &ControllerDialog::Filter);
    connect(Models, &QTreeWidget::currentItemChanged, this, &ControllerDialog::ModelChanged);
    patience_->setSingleShot(true);
    connect(patience_, &QTimer::timeout, this, [this] { EndCheck(Checked(ControllerSilent())); });
    held_->setSingleShot(true);
    connect(held_, &QTimer::timeout, this, [this] {
        try {
            CheckThreeDigit();
        } catch (const Exception& e) {
            EndCheck(Checked(e.what()));
        }
    });

    FillModels();
    Select(current.model);
    Search->setFocus();
}

ControllerDialog::~ControllerDialog() = default;

void ControllerDialog::FillModels()
{
    QString name = Q(RotatorChoice::ThreeDigitName());
    name[0] = name[0].toUpper();
    auto* threeDigit = new QTreeWidgetItem(Models, { name + Q(Text::tr(" (по умолчанию)")) });
    threeDigit->setData(0, kModelRole, RotatorChoice::kThreeDigit);
    std::vector<hamlib::ModelInfo> models;
    try {
        models = HamlibPlugin().models();
    } catch (const Exception& e) {
        Result->setText(Q(e.what()));
    }
    std::sort(models.begin(), models.end(), [](const auto& a, const auto& b) {
        return std::tie(a.maker, a.name, a.model) < std::tie(b.maker, b.name, b.model);
    });
    std::map<std::string, QTreeWidgetItem*> makers;
    for (const hamlib::ModelInfo& info : models) {
        QTreeWidgetItem*& maker = makers[info.maker];
        if (!maker) {
            maker = new QTreeWidgetItem(Models, { Q(info.maker) });
            maker->setFlags(Qt::ItemIsEnabled);
        }
        auto* item = new QTreeWidgetItem(
            maker, { Q(info.name) + QStringLiteral(" (") + QString::number(info.model) + ")" });
        item->setData(0, kModelRole, info.model);
        item->setData(0, kNetworkRole, info.network);
        if (info.maxAz > info.minAz)
            models_[info.model] = { info.minAz, info.maxAz };
    }
}

void ControllerDialog::Filter(const QString& text)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < Models->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = Models->topLevelItem(i);
        const bool makerMatches = top->text(0).contains(wanted, Qt::CaseInsensitive);
        bool any = top->childCount() == 0 && makerMatches;
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem* item = top->child(j);
            const bool show = makerMatches || item->text(0).contains(wanted, Qt::CaseInsensitive);
            item->setHidden(!show);
            any = any || show;
        }
        top->setHidden(!any);
        top->setExpanded(!wanted.isEmpty());
    }
}

void ControllerDialog::Select(int model)
{
    for (QTreeWidgetItemIterator it(Models); *it; ++it)
        if ((*it)->data(0, kModelRole).isValid() && (*it)->data(0, kModelRole).toInt() == model) {
            Models->setCurrentItem(*it);
            Models->scrollToItem(*it);
            return;
        }
    Models->setCurrentItem(Models->topLevelItem(0));
}

int ControllerDialog::SelectedModel() const
{
    const QTreeWidgetItem* item = Models->currentItem();
    if (!item || !item->data(0, kModelRole).isValid())
        return -1;
    return item->data(0, kModelRole).toInt();
}

void ControllerDialog::ModelChanged()
{
    const QTreeWidgetItem* item = Models->currentItem();
    const bool network = item && item->data(0, kNetworkRole).toBool();
    const bool hamlib = SelectedModel() > 0;
    Address->setEnabled(network);
    PortName->setEnabled(!network);
    Speed->setEnabled(hamlib && !network);
    Poll->setEnabled(hamlib);
}

RotatorChoice ControllerDialog::Choice() const
{
    RotatorChoice choice;
    choice.model = std::max(SelectedModel(), 0);
    choice.speed = Speed->currentData().toInt();
    choice.pollMs = Poll->value();
    choice.offset = Offset->value();
    choice.range = ParseRange(Range->text().trimmed().toStdString());
    return choice;
}

std::string ControllerDialog::Port() const
{
    return (Address->isEnabled() ? Address->text() : PortName->currentText())
        .trimmed()
        .toStdString();
}

std::string ControllerDialog::Problem() const
{
    const int model = SelectedModel();
    if (model < 0)
        return Text::tr("Выберите модель контроллера.");
    if (!Address->isEnabled()) {
        // A port the drop-down lists, or the window's own, is taken as a pick in the list is; a
        // typed one is checked as "Другой порт…" checks it.
        const std::string name = Port();
        const bool listed = std::find(listed_.begin(), listed_.end(), name) != listed_.end();
        if (name.empty() || (!listed && name != port_))
            if (auto problem = TypedPortProblem(name, DevicePathIn(folders_, name), false))
                return *problem;
    }
    if (const std::string range = Range->text().trimmed().toStdString(); !range.empty()) {
        const auto read = ParseRange(range);
        if (!read)
            return Text::tr("Диапазон поворота: нужно ОТ..ДО, например 0..450 или -180..540.");
        const auto limits = models_.find(model);
        const auto problem = limits == models_.end()
            ? RangeProblem(*read, model)
            : RangeProblem(*read, model, limits->second.first, limits->second.second);
        if (problem)
            return Text::tr("Диапазон поворота %1: %2.", range, *problem);
    }
    if (model == RotatorChoice::kThreeDigit)
        return {};
    if (Address->isEnabled() && Port().find(':') == std::string::npos)
        return Text::tr("Укажите адрес rotctld: хост:порт.");
    try {
        hamlib::OpenSettings settings;
        settings.model = model;
        settings.speed = Choice().speed;
        return HamlibPlugin().check(settings).value_or(std::string());
    } catch (const Exception& e) {
        return e.what();
    }
}

void ControllerDialog::Check()
{
    EndCheck(QString());
    if (const std::string problem = Problem(); !problem.empty()) {
        Result->setText(Q(problem));
        return;
    }
    if (OnReleaseLine)
        OnReleaseLine();
    checking_ = Port();
    Result->setText(Checked(Text::tr("Проверяю…")));
    CheckButton->setEnabled(false);
    patience_->start(kCheckPatienceMs);
    const RotatorChoice choice = Choice();
    try {
        if (!choice.Hamlib()) {
            CheckThreeDigit();
            return;
        }
        hamlib_ = std::make_unique<HamlibLine>();
        hamlib_->OnWaiting = [this] { Result->setText(Checked(WaitingForPort())); };
        hamlib_->OnPosition = [this](double azimuth, double) {
            const ReportDisplay display = Calibrated(PositionReport(azimuth), Offset->value());
            if (display.judgement.outcome == ReportOutcome::Valid)
                EndCheck(Checked(display.label1.value_or(std::string())));
        };
        const std::string device
            = Address->isEnabled() ? checking_ : DevicePathIn(folders_, checking_);
        hamlib_->OnFailed = [this, model = choice.model, device](const hamlib::Failure& failure) {
            EndCheck(Checked(OpenFailureText(model, failure, device)));
        };
        hamlib::OpenSettings settings;
        settings.model = choice.model;
        settings.port = device;
        settings.speed = choice.speed;
        settings.pollMs = choice.pollMs;
        hamlib_->Open(settings);
    } catch (const Exception& e) {
        EndCheck(Checked(e.what()));
    }
}

void ControllerDialog::CheckThreeDigit()
{
    // A Hamlib controller closed a moment ago (the window's, or an earlier check) may still be
    // inside a call on the device: the port is opened once it has let go.
    if (HamlibHolds(DevicePathIn(folders_, checking_))) {
        Result->setText(Checked(WaitingForPort()));
        held_->start(kHeldRetryMs);
        return;
    }
    dispatcher_ = std::make_unique<QtDispatcher>();
    port1_ = std::make_unique<TComPort>(*dispatcher_);
    port1_->OnRxFlag = [this](TComPort& sender) {
        std::string read;
        sender.ReadStr(read, line::kReportReadCount);
        sender.ClearBuffer(true, false);
        const ReportDisplay display = Calibrated(JudgeReport(read), Offset->value());
        if (display.judgement.outcome == ReportOutcome::Valid)
            EndCheck(Checked(display.label1.value_or(std::string())));
    };
    port1_->SetDeviceFolder(folders_.dev);
    port1_->SetPort(checking_);
    port1_->Open();
}

void ControllerDialog::EndCheck(const QString& text)
{
    patience_->stop();
    held_->stop();
    // Closed, not destroyed: this may run inside the line's own handler.
    if (hamlib_)
        hamlib_->Close();
    if (port1_)
        port1_->Close();
    CheckButton->setEnabled(true);
    if (!text.isEmpty())
        Result->setText(text);
}

QString ControllerDialog::Checked(const std::string& text) const
{
    return Q(checking_ + ": " + text);
}

void ControllerDialog::done(int result)
{
    // Every way out (OK, Cancel, Esc, the window's close) ends the check first: the window
    // takes the line back only once the check has let go of it.
    EndCheck(QString());
    QDialog::done(result);
}

void ControllerDialog::accept()
{
    if (const std::string problem = Problem(); !problem.empty()) {
        Result->setText(Q(problem));
        return;
    }
    EndCheck(QString());
    QDialog::accept();
}

} // namespace zoravek
