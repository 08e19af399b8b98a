// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/inifile.h"
#include "aim/aim.h"
#include "aim/presets.h"

#include <QFrame>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace zoravek {

// "Цель:" over the top of the map view. Typing a digit, a letter or a minus sign anywhere in the
// window opens it holding that character (Ctrl+L opens it empty); Enter aims the short path,
// Shift+Enter the long path, Esc closes it. While typing, the line below says what Enter will do.
class AimEntry : public QFrame
{
    Q_OBJECT
public:
    // view: the map view it shows over; window: the window whose keys open it; point: commands
    // the antenna toward a whole azimuth as a click does (raises on a port error); mapStation: the
    // station's place as the shown map knows it, for when no station locator is stored.
    AimEntry(QWidget& view, QWidget& window, TIniFile& settings,
        std::function<void(std::int32_t azimuth)> point,
        std::function<std::optional<GeoPoint>()> mapStation);
    ~AimEntry() override;

    // Made when the entry first opens.
    QLineEdit* Edit = nullptr;
    QLabel* Hint = nullptr;

    // Asks the operator for the station's locator, saying why; nullopt when cancelled. Tests
    // replace it.
    std::function<std::optional<std::string>(const QString& why)> AskStationLocator;

    // Where a typed callsign lies; the window gives it the country file.
    CallsignFinder FindCallsign;
    // The operator's presets: a typed name aims at its preset. The window reads them.
    PresetList Presets;

    void Open(const QString& text);
    void Close();
    // What was typed is looked at again: a place that was being looked up may be known now.
    void Replan();
    // What WSJT-X's DX station names (its grid, else its callsign) planned from the station as
    // the entry knows it; never a preset's name. Throws EAimError as the entry's own hint would.
    AimPlan PlanDx(const std::string& call, const std::string& grid);
    // What Enter would aim at for text (a preset's name included), asking nothing: a missing
    // station is an EAimError as any other. For the web page.
    AimPlan PlanQuietly(const std::string& text);
    // What Enter does with the preset's target, the entry left open when it is refused.
    void AimPreset(const Preset& preset);
    // The Sun or the Moon when the last aim was at one of them (typed or a preset's target),
    // for Ctrl+T to follow.
    std::optional<SkyBody> LastSky;
    // The station as the entry aims from: [Station] Locator, else the shown map's; nullopt
    // without either.
    std::optional<GeoPoint> StationPlace();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    bool WindowKey(QObject* receiver, const QKeyEvent& key);
    bool EditKey(const QKeyEvent& key);
    void ShowHint(const QString& text, bool wrong);
    // Over the top left of the map, as wide as the view up to a limit.
    void Place();
    void Typed();
    void Aim(bool longPath);
    // Asks for the station's locator and stores it; nullopt when cancelled or not a locator.
    std::optional<std::string> NewStation(const QString& why);
    std::optional<std::string> AskDefault(const QString& why);
    // [Station] Locator, read when the entry opens and when the program writes the settings,
    // never per key.
    const std::string& StoredStation();
    AimPlan Plan(const std::string& text, const std::string& stationLocator);
    // The same, a preset's name included.
    AimPlan PlanTyped(const std::string& text, const std::string& stationLocator);

    QWidget& view_;
    QWidget& window_;
    TIniFile& settings_;
    std::function<void(std::int32_t)> point_;
    std::function<std::optional<GeoPoint>()> mapStation_;
    std::string station_;
    std::optional<std::uint64_t> stationAtWrites_; // the settings' write count it was read at
};

} // namespace zoravek
