// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aim/aim.h"
#include "core/text.h"
#include "aim/countryfile.h"
#include "aim/presets.h"
#include "core/rotator_line.h"
#include "core/tracking.h"
#include "hamlib/choice.h"
#include "mapview.h"
#include "port/comport.h"
#include "port/device_watch.h"
#include "portdropdown.h"
#include "settings/inifile.h"
#include "station/station.h"
#include "startup.h"
#include "statuslabel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QTimer;
class QFrame;
class QLabel;
class QPushButton;

namespace zoravek {

class AimEntry;
class AimNotice;
class RangeOverlay;
class SkyLayer;
class BeamWedge;
class NetworkControl;
class PointerReadout;
class StationPrograms;
// What the window takes from its surroundings while it is built; tests give their own. An empty
// function takes the system's.
struct FormOptions
{
    // The ports present (the system's table of serial ports).
    std::function<std::optional<std::vector<std::string>>()> listPorts;
    // The screens to place the window on (the display's).
    std::function<ScreenLayout()> screens;
    // Where serial devices appear and come back (the system's /dev).
    DeviceFolders devices;
    // Where network control listens on this run (--listen), in place of [Network] Listen.
    std::optional<std::string> listen;
};

// The one main window: map view above, port drop-down, two status lines and three buttons below.
// The rotator itself is the window's Station: each handler turns its event into a call on it, and
// the window draws what the station tells.
class TForm1 : public QWidget, private StationListener
{
    Q_OBJECT
public:
    static constexpr int kDesignLeft = 833;
    static constexpr int kDesignTop = 131;
    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 491;
    // The frame around the client area: borders and title bar.
    static constexpr int kFrameWidth = kClientWidth + 16;
    static constexpr int kFrameHeight = kClientHeight + 39;

    // Builds the window and its controls, then applies the stored settings. The window is left
    // hidden; the caller shows it. The station tracks the antenna in tracking, which the caller
    // keeps for the window's life.
    TForm1(TIniFile& settings, TrackingState& tracking, FormOptions options = {},
        QWidget* parent = nullptr);
    ~TForm1() override;

    // The map file dialog; tests replace it. Returns the confirmed file, nullopt when cancelled.
    std::function<std::optional<std::string>()> ChooseMapFile;
    // Where the ports present come from; tests may replace it after construction too.
    std::function<std::optional<std::vector<std::string>>()> ListPorts;

    TImage* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QFrame* Bevel1;
    QPushButton* Button2;
    TComComboBox* ComComboBox1;
    QPushButton* Button1;
    QPushButton* Button3;
    // The port component of the window's design is the station's: the station owns it and the
    // dispatcher its events come through, and the window reaches them by these names.
    QtDispatcher* Dispatcher1;
    TComPort* ComPort1;
    QFileDialog* OpenPictureDialog1;
    MapView Map;
    NetworkControl* Network = nullptr; // the rotctld-compatible server; started last
    // Painted over the map view, never into the map: the readout under the pointer and "Цель:",
    // aiming by typing.
    PointerReadout* Readout = nullptr;
    AimEntry* TargetEntry = nullptr;
    // WSJT-X and contest loggers; who pointed the antenna from another program, over the view.
    StationPrograms* Programs = nullptr;
    AimNotice* Notice = nullptr;
    // [Map] Sky=1 (or Ctrl+G): the Sun, the Moon and the night over the view; none by default.
    SkyLayer* Sky = nullptr;

    void Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ComComboBox1DropDown();
    void ComComboBox1Change();
    void ComPort1RxFlag(TComPort& sender);
    // What Label1 shows beside a reported azimuth now: the elevation read, or empty.
    QString Label1Aside() const { return StatusLine1().ShownAside(); }

    // The rotator: its line, tracking, the line's life, the park, the controller chosen.
    Station& TheStation() { return *station_; }
    const Station& TheStation() const { return *station_; }
    // The controller's line is open and reports come.
    bool LineConnected() const { return station_->LineConnected(); }
    // The "Контроллер" dialog, from the drop-down's last entry or Ctrl+K; OK saves [Rotator]
    // and opens the new controller at once.
    void OpenControllerDialog();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The beam over the map view, never into the map.
    BeamWedge* Beam = nullptr;
    RangeOverlay* RangeLayer = nullptr;
    // A command toward a whole azimuth from outside the map (network control, aiming by typing):
    // what a click toward it does. An elevation within the range of a controller that has one
    // goes with it. Raises on a port error.
    void PointAntenna(std::int32_t azimuth, std::optional<double> elevation = std::nullopt)
    {
        station_->Point(azimuth, elevation);
    }
    // Turns toward [Rotator] Park as a click toward it does, or asks a Hamlib controller that
    // parks itself for its own park; false when no park is set. Raises on a port error.
    bool ParkAntenna() { return station_->ParkAntenna(); }
    bool LineOpening() const { return station_->LineOpening(); }
    // F1..F8: what Enter in "Цель:" does with that preset's target; a key with no preset only
    // says so over the map.
    void AimPreset(int slot);
    // "Направления", Ctrl+D: the presets to see and edit; OK stores [Presets] in one write.
    void OpenPresetsDialog();

    void FormClose();
    // Saves on the way out; a refusal is said, in the error box, and closing goes on.
    void SaveForClosing(const std::vector<IniSetting>& settings);
    void ConstructionSteps();
    void PlaceOnScreen();
    void WirePortDropDown();
    // What the drop-down lists: the ports present, the port in use and the ports typed this run,
    // serial ones or rotctld addresses; nullopt when the system's table cannot be read.
    std::optional<std::vector<std::string>> PortNames(bool network) const;
    // The serial ports to choose from now: PortNames(false), or those the drop-down lists when
    // the table cannot be read.
    std::vector<std::string> SerialPortNames() const;
    void FillPortList();
    void ShowPortName(const std::string& name);
    // "Другой порт…": a port typed by name, checked, then taken as a pick in the list is.
    void AskPortName();
    void PickTypedPort(const std::string& name, bool network);
    // A port named by the operator stays listed for the run (a device while it exists).
    void RememberPort(const std::string& name, bool network);
    struct NamedPort
    {
        std::string name;
        bool network = false;
    };
    std::vector<NamedPort> namedPorts_;
    void PlaceStrip();
    std::optional<std::string> RunMapDialog();

    // What the station tells, drawn.
    void StatusChanged(const std::string& text) override;
    void Problem(const std::string& text) override;
    void ElevationRead(std::optional<double> elevation) override;
    void PortBack(const std::string& port) override;
    void OpenRefused(const std::string& message) override;
    void Aimed(const std::string& notice) override;
    // Label1, which shows beside a report the elevation of a controller that has one.
    StatusLabel& StatusLine1() const { return *static_cast<StatusLabel*>(Label1); }

    // [Rotator] Park and ParkOnExit, Ctrl+P, and the unwind, Ctrl+U (park.cpp).
    void WirePark();
    // With ParkOnExit, the park goes out before the line closes; true when it did.
    bool ParkForClosing();

    // The station's programs (stationwiring.cpp): started after network control.
    void WireStationPrograms();
    // A callsign's country from the country file, for "Цель:" and the programs.
    AimTarget FindCallsign(const std::string& call);
    std::unique_ptr<aim::CountryFileCache> countries_;

    // The sky over the view (stationwiring.cpp): made at start with [Map] Sky=1; Ctrl+G shows or
    // hides it and stores the choice there.
    void MakeSky();
    void ToggleSky();
    void StoreSky();
    // Ctrl+T: following the Sun or the Moon last aimed at, until СТОП, a click, another aim or
    // any turn that is not its own (stationwiring.cpp).
    void WireSkyFollow();
    void FollowSky();
    void TurnAfterSky();
    void StopFollowingSky();
    static std::string SkyEndedText(SkyBody body);
    // A notice of who turned or stopped the antenna, after the following it ended, if any.
    std::string WithSkyEnded(const std::string& notice);
    std::optional<SkyFollow> skyFollow_;
    QTimer* skyTimer_ = nullptr;
    bool skyTurning_ = false; // the following's own turn is on its way to the station
    // Why the following ended, when another's command ended it: shown with who turned.
    std::optional<std::string> skyEnded_;

    // The presets (presetwiring.cpp): read at start and after the dialog stores them.
    void WirePresets();
    // Reads [Presets]; the entries left out are said in one error box.
    void LoadPresets(QWidget* parent);
    // Raises with the reason when the settings file refuses them; nothing changes then.
    void StorePresets(const std::vector<Preset>& presets);

    // The chosen controller (controller.cpp).
    void WireController();
    // The drop-down's tooltip names the controller.
    void ShowControllerTitle();
    void ApplyController(const RotatorChoice& choice, const std::string& port);

    TIniFile& settings_;
    std::unique_ptr<Station> station_;
    std::function<ScreenLayout()> screens_;
    int lastPortIndex_ = -1;
    bool exitSaved_ = false; // ВЫХОД has just stored what closing would store again
};

// Why a typed port cannot be taken (empty, not a terminal device at path, not HOST:PORT for a
// rotctld); nullopt when it can.
std::optional<std::string> TypedPortProblem(
    const std::string& name, const std::string& path, bool network);

// Label1's text when the port cannot be used and another is to be picked.
inline QString ChangePort()
{
    return QString::fromStdString(ChangePortText());
}

// The one main window while it exists.
extern TForm1* Form1;

} // namespace zoravek
