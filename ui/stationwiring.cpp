// SPDX-License-Identifier: GPL-3.0-or-later
// The station's programs under the window: where their aims go, what shows who aimed, the country
// file they and "Цель:" share, and the key that stops and resumes following WSJT-X.
#include "form1.h"
#include "core/text.h"

#include "aimentry.h"
#include "aimnotice.h"
#include "beamwedge.h"
#include "errorbox.h"
#include "net/netcontrol.h"
#include "pointerreadout.h"
#include "qtext.h"
#include "skylayer.h"
#include "startup.h"
#include "net/stationprograms.h"

#include "aim/aim.h"
#include "aim/countryfile.h"
#include "core/filereader.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTimer>

#include <cstring>

namespace zoravek {

namespace {
    const QKeySequence kFollowShortcut(Qt::CTRL | Qt::Key_F);
    const QKeySequence kSkyShortcut(Qt::CTRL | Qt::Key_T);
    const QKeySequence kSkyLayerShortcut(Qt::CTRL | Qt::Key_G);
    // How often the Sun or the Moon followed is looked at: the Sun moves a quarter of a degree a
    // minute at most, so no step is missed by more than a fraction.
    constexpr int kSkyLookMs = 10'000;
    // The published file is a third of a megabyte; a file of this size is something else.
    constexpr std::size_t kMaxCountryFileBytes = std::size_t { 16 } << 20;

    std::string ReadCountryFile(const std::string& path)
    {
        std::string text;
        const FileRead read = ReadWholeFile(path, kMaxCountryFileBytes, text);
        switch (read.fault) {
        case FileFault::None:
            return text;
        case FileFault::Missing:
            throw Exception(WithCommentAdvice(
                Text::tr("Нет файла стран %1: установите пакет hamradio-files или укажите файл "
                         "в [Station] CountryFile",
                    path),
                path));
        case FileFault::TooBig:
            throw Exception(Text::tr("Файл стран %1 больше %2: это не файл стран", path,
                ByteCountText(kMaxCountryFileBytes)));
        case FileFault::NotRegular:
            throw Exception(Text::tr("Файл стран %1 — не обычный файл", path));
        case FileFault::Unreadable:
            break;
        }
        throw Exception(
            Text::tr("Не удаётся прочитать файл стран %1: %2", path, std::strerror(read.error)));
    }
} // namespace

void TForm1::WireStationPrograms()
{
    const auto countries = settings_.ReadValue("Station", "CountryFile");
    countries_ = std::make_unique<aim::CountryFileCache>(
        countries && !countries->empty() ? *countries : aim::kDebianCountryFile, ReadCountryFile);
    TargetEntry->FindCallsign = [this](const std::string& call) { return FindCallsign(call); };
    Notice = new AimNotice(*Image1);
    Notice->KeepBelow(*TargetEntry);
    Programs = new StationPrograms(*station_, this);
    Programs->Plan = [this](const std::string& call, const std::string& grid) {
        return TargetEntry->PlanDx(call, grid).azimuth;
    };
    Programs->OnStop = [this](const std::string& text) { Notice->Show(WithSkyEnded(text)); };
    Programs->OnTrouble = [this](const std::string& text) { Label2->setText(Q(text)); };
    if (const std::string trouble = Programs->Start(settings_); !trouble.empty())
        ShowErrorBox(nullptr, Text::tr("Станционные программы недоступны:\n%1", trouble));
    Network->StationState
        = [programs = QPointer(Programs)] { return programs ? programs->State() : ""; };
    Programs->OnStateChanged = [this] { Network->ShowState(); };
    Network->ShowState();
    if (Programs->WsjtxPort() != 0) {
        auto* follow = new QShortcut(kFollowShortcut, this);
        connect(follow, &QShortcut::activated, this, [this] {
            Programs->SetFollowing(!Programs->Following());
            Notice->Show(Programs->Following()
                    ? Text::tr("WSJT-X: поворот за DX-станцией включён")
                    : Text::tr("WSJT-X: поворот за DX-станцией выключен"));
        });
    }
}

void TForm1::MakeSky()
{
    Sky = new SkyLayer(
        *Image1, [this] { return TargetEntry ? TargetEntry->StationPlace() : std::nullopt; },
        [this]() -> const std::optional<mapmaker::MapGeoref>& {
            static const std::optional<mapmaker::MapGeoref> none;
            return Readout ? Readout->Georef() : none;
        });
}

void TForm1::ToggleSky()
{
    if (Sky) {
        delete Sky;
        Sky = nullptr;
        Notice->Show(Text::tr("Небо над картой скрыто"));
    } else {
        MakeSky();
        // Placed, stacked and shown by its first look at the sky, as at start.
        Sky->Refresh(std::chrono::system_clock::now());
        Notice->Show(Text::tr("Небо над картой: Солнце, Луна и серая линия (Ctrl+G — скрыть)"));
    }
    // Shown or hidden as asked even when the file refuses the choice; the box says so.
    Guarded(this, [this] { StoreSky(); });
}

void TForm1::StoreSky()
{
    try {
        settings_.WriteSetting("Map", "Sky", Sky ? "1" : "0");
    } catch (const EIniFileException& e) {
        throw Exception(SettingsNotSavedText(settings_, e));
    }
}

void TForm1::WireSkyFollow()
{
    skyTimer_ = new QTimer(this);
    skyTimer_->setInterval(kSkyLookMs);
    connect(skyTimer_, &QTimer::timeout, this, [this] { TurnAfterSky(); });
    auto* follow = new QShortcut(kSkyShortcut, this);
    connect(follow, &QShortcut::activated, this, [this] {
        if (skyFollow_)
            StopFollowingSky();
        else
            FollowSky();
    });
    auto* sky = new QShortcut(kSkyLayerShortcut, this);
    connect(sky, &QShortcut::activated, this, [this] { ToggleSky(); });
    // Whoever else commands the controller takes the antenna from the following: a program's
    // turn or stop (network control, WSJT-X, a logger), or the guards' stop or park.
    connect(station_.get(), &Station::Commanding, this, [this] {
        if (!skyFollow_ || skyTurning_)
            return;
        skyEnded_ = SkyEndedText(skyFollow_->Body());
        skyFollow_.reset();
        skyTimer_->stop();
        // After what the command itself tells, which says it along with who turned; alone when
        // nobody tells (a program's stop on the network).
        QMetaObject::invokeMethod(
            Notice,
            [this] {
                if (skyEnded_)
                    Notice->Show(*std::exchange(skyEnded_, std::nullopt));
            },
            Qt::QueuedConnection);
    });
}

std::string TForm1::WithSkyEnded(const std::string& notice)
{
    if (!skyEnded_)
        return notice;
    return *std::exchange(skyEnded_, std::nullopt) + "\n" + notice;
}

void TForm1::FollowSky()
{
    if (!TargetEntry->LastSky) {
        Notice->Show(Text::tr("Ctrl+T: сначала наведите антенну на Солнце или Луну (в «Цель:» "
                              "СОЛНЦЕ или ЛУНА)"));
        return;
    }
    const auto station = TargetEntry->StationPlace();
    if (!station) {
        Notice->Show(Text::tr("Ctrl+T: не задан локатор станции ([Station] Locator)"));
        return;
    }
    skyFollow_.emplace(*TargetEntry->LastSky, *station, BeamWidthSetting(settings_));
    Notice->Show(skyFollow_->Body() == SkyBody::Sun
            ? Text::tr("Слежение за Солнцем: антенна поворачивается вслед; СТОП или щелчок — "
                       "прекратить")
            : Text::tr("Слежение за Луной: антенна поворачивается вслед; СТОП или щелчок — "
                       "прекратить"));
    skyTimer_->start();
    TurnAfterSky();
}

void TForm1::TurnAfterSky()
{
    if (!skyFollow_)
        return;
    const auto turn = skyFollow_->Due(std::chrono::system_clock::now());
    if (!turn)
        return;
    try {
        const QScopedValueRollback own(skyTurning_, true);
        PointAntenna(turn->azimuth, turn->elevation);
    } catch (const std::exception& e) {
        // A port that fails stops the following; the next Ctrl+T starts it again.
        skyFollow_.reset();
        skyTimer_->stop();
        Problem(e.what());
    }
}

void TForm1::StopFollowingSky()
{
    if (!skyFollow_)
        return;
    const SkyBody body = skyFollow_->Body();
    skyFollow_.reset();
    skyTimer_->stop();
    Notice->Show(SkyEndedText(body));
}

std::string TForm1::SkyEndedText(SkyBody body)
{
    return body == SkyBody::Sun ? Text::tr("Слежение за Солнцем прекращено")
                                : Text::tr("Слежение за Луной прекращено");
}

AimTarget TForm1::FindCallsign(const std::string& call)
{
    // Read at the first callsign and off this thread; whoever waits is asked again once it is in.
    const auto file = countries_->Get([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                TargetEntry->Replan();
                Programs->CountriesReady();
            },
            Qt::QueuedConnection);
    });
    if (!file) {
        if (const auto failure = countries_->Failure())
            throw EAimError(*failure);
        throw ENotYet(Text::tr("%1 — читаю файл стран…", call));
    }
    try {
        const aim::CallsignPlace place = file->Find(call);
        if (!place.entity)
            throw EAimError(Text::tr("%1 — страны с таким префиксом нет в файле стран", call));
        return AimTarget { place.place, 0, call + " — " + place.entity->name, {} };
    } catch (const aim::ECallsignError& e) {
        throw EAimError(e.what());
    }
}

} // namespace zoravek
