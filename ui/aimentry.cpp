// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/aimentry.h"
#include "core/text.h"

#include "aim/aim.h"
#include "ui/errorbox.h"
#include "ui/qtext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace zoravek {

namespace {
    const char* const kStationSection = "Station";
    const char* const kStationKey = "Locator";
    constexpr int kMargin = 8;
    // The entry keeps to the corner of a window grown past the design size, so that it never
    // covers the top of the map, its north and its labels.
    constexpr int kWidest = 480;

    // Keys that open the entry: what starts an azimuth, a locator or a latitude.
    bool Starts(const QKeyEvent& key)
    {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = key.text();
        if (text.size() != 1)
            return false;
        const QChar c = text.front();
        return c.isLetterOrNumber() || c == u'-';
    }
} // namespace

AimEntry::AimEntry(QWidget& view, QWidget& window, TIniFile& settings,
    std::function<void(std::int32_t)> point, std::function<std::optional<GeoPoint>()> mapStation)
    : QFrame(&view)
    , view_(view)
    , window_(window)
    , settings_(settings)
    , point_(std::move(point))
    , mapStation_(std::move(mapStation))
{
    AskStationLocator = [this](const QString& why) { return AskDefault(why); };
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    hide();
    // Keys go to whatever has the focus (a button, the port list); the window's keys are looked at
    // before they get there.
    qApp->installEventFilter(this);
}

// The entry's own widgets, made when it first opens: a line edit lays its text out as it is made,
// which loads the whole font database, and the window's first paint must not wait for that.
void AimEntry::Build()
{
    if (Edit)
        return;
    Edit = new QLineEdit(this);
    Hint = new QLabel(this);
    auto* label = new QLabel(Q(Text::tr("Цель:")), this);
    Edit->setMaxLength(static_cast<int>(kPresetTextLength)); // a preset's name or target fits
    Edit->setPlaceholderText(QStringLiteral("54, PM95, 35.68 139.69"));
    Hint->setTextFormat(Qt::PlainText);
    Hint->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(Edit, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    column->addLayout(row);
    column->addWidget(Hint);
    connect(Edit, &QLineEdit::textEdited, this, [this] { Typed(); });
    Edit->installEventFilter(this);
    // A click on the entry's frame or hint keeps the focus in its line, not on the map beneath.
    setFocusProxy(Edit);
    setFocusPolicy(Qt::ClickFocus);
}

AimEntry::~AimEntry()
{
    qApp->removeEventFilter(this);
}

void AimEntry::Open(const QString& text)
{
    Build();
    // An edit of the file by hand shows from the next opening on.
    if (!isVisible())
        stationAtWrites_.reset();
    Place();
    Edit->setText(text);
    show();
    raise();
    // Not a shortcut's focus reason: that would select the first character, and the next key
    // would replace it.
    Edit->setFocus(Qt::OtherFocusReason);
    Edit->end(false);
    Typed();
}

void AimEntry::Close()
{
    hide();
    if (Edit)
        Edit->clear();
    // To the map, never back to a button: the Enter that aimed, or the next one, would press it
    // (ВЫХОД at start).
    view_.setFocus(Qt::OtherFocusReason);
}

bool AimEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (watched == Edit)
        return EditKey(key);
    return !isVisible() && WindowKey(watched, key);
}

bool AimEntry::WindowKey(QObject* receiver, const QKeyEvent& key)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != &window_)
        return false;
    if (key.key() == Qt::Key_L && key.modifiers() == Qt::ControlModifier) {
        Open(QString());
        return true;
    }
    if (!Starts(key))
        return false;
    Open(key.text());
    return true;
}

bool AimEntry::EditKey(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const bool longPath = key.modifiers() & Qt::ShiftModifier;
        Guarded(&window_, [&] { Aim(longPath); });
        return true;
    }
    case Qt::Key_Escape:
        Close();
        return true;
    default:
        return false;
    }
}

void AimEntry::ShowHint(const QString& text, bool wrong)
{
    QPalette palette = Hint->palette();
    palette.setColor(QPalette::WindowText, wrong ? QColor(Qt::red) : palette.color(QPalette::Text));
    Hint->setPalette(palette);
    Hint->setText(text);
    Place();
}

void AimEntry::Place()
{
    setGeometry(
        kMargin, kMargin, std::min(view_.width(), kWidest) - 2 * kMargin, sizeHint().height());
}

const std::string& AimEntry::StoredStation()
{
    if (stationAtWrites_ != settings_.Writes()) {
        station_ = settings_.ReadSetting(kStationSection, kStationKey, "");
        stationAtWrites_ = settings_.Writes();
    }
    return station_;
}

AimPlan AimEntry::Plan(const std::string& text, const std::string& stationLocator)
{
    // The map is asked only when no locator is stored: its side files are read once per map.
    return PlanAim(text, stationLocator,
        stationLocator.empty() && mapStation_ ? mapStation_() : std::nullopt, FindCallsign);
}

AimPlan AimEntry::PlanTyped(const std::string& text, const std::string& stationLocator)
{
    if (const Preset* preset = Presets.Named(text)) {
        return PlanPreset(
            *preset, [&](const std::string& target) { return Plan(target, stationLocator); });
    }
    return Plan(text, stationLocator);
}

void AimEntry::Typed()
{
    try {
        ShowHint(Q(PlanTyped(Edit->text().toStdString(), StoredStation()).hint), false);
    } catch (const EAimError& e) {
        // Half a locator is not yet wrong: said quietly until Enter.
        ShowHint(Q(e.what()), false);
    }
}

AimPlan AimEntry::PlanDx(const std::string& call, const std::string& grid)
{
    const std::string& station = StoredStation();
    const AimTarget target = DxTarget(call, grid, FindCallsign);
    return PlanTarget(
        target, station, station.empty() && mapStation_ ? mapStation_() : std::nullopt);
}

AimPlan AimEntry::PlanQuietly(const std::string& text)
{
    return PlanTyped(text, StoredStation());
}

void AimEntry::Replan()
{
    if (isVisible())
        Typed();
}

void AimEntry::Aim(bool longPath)
{
    const std::string text = Edit->text().toStdString();
    std::optional<AimPlan> plan;
    try {
        try {
            plan = PlanTyped(text, StoredStation());
        } catch (const EStationMissing& e) {
            const auto station = NewStation(Q(e.what()));
            if (!station)
                return;
            plan = PlanTyped(text, *station);
        }
    } catch (const EAimError& e) {
        ShowHint(Q(e.what()), true);
        return;
    }
    Close();
    const Preset* preset = Presets.Named(text);
    LastSky = SkyNamed(preset ? preset->target : text);
    point_(longPath ? plan->longAzimuth : plan->azimuth);
}

std::optional<GeoPoint> AimEntry::StationPlace()
{
    const std::string& station = StoredStation();
    if (!station.empty()) {
        try {
            return LocatorCentre(station);
        } catch (const ELocatorError&) {
            return std::nullopt;
        }
    }
    return mapStation_ ? mapStation_() : std::nullopt;
}

void AimEntry::AimPreset(const Preset& preset)
{
    // Its name when typing the name reaches it, so that a refusal still names the preset; else
    // (a name that reads as an azimuth or a locator) its target.
    const Preset* named = Presets.Named(preset.name);
    Open(Q(named && *named == preset ? preset.name : preset.target));
    Aim(false);
}

std::optional<std::string> AimEntry::NewStation(const QString& why)
{
    const auto answer = AskStationLocator(why);
    if (!answer)
        return std::nullopt;
    std::string locator;
    try {
        locator = CanonicalLocator(Q(*answer).trimmed().toStdString());
    } catch (const ELocatorError& e) {
        ShowHint(Q(e.what()), true);
        return std::nullopt;
    }
    settings_.WriteSetting(kStationSection, kStationKey, locator);
    return locator;
}

std::optional<std::string> AimEntry::AskDefault(const QString& why)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(&window_, Q(Text::tr("Локатор станции")),
        why + Q(Text::tr("\n\nЛокатор станции (4, 6 или 8 знаков, например KO85ts):")),
        QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return answer.toStdString();
}

} // namespace zoravek
