// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program and the Hamlib plugin say to each other. The plugin is the only thing linked
// against libhamlib; the program loads it when [Rotator] Model names a Hamlib model, so the default
// start-up never loads Hamlib. Both are built together, so C++ types cross freely.

#include "core/text.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoravek::hamlib {

inline constexpr int kPluginVersion = 4;

struct ModelInfo
{
    int model = 0;
    std::string maker;
    std::string name;
    bool network = false; // reached as HOST:PORT, not on a serial device
    bool serial = false;
    bool readsPosition = false;
    bool parks = false; // has a park of its own
    int minSpeed = 0, maxSpeed = 0; // bit/s, serial models
    double minAz = 0, maxAz = 0; // the azimuths the model counts, as its caps give them
};

struct OpenSettings
{
    int model = 0;
    std::string port; // a device path, or HOST:PORT
    int speed = 0; // 0: 9600 where the model allows it, else its own rate
    int pollMs = 250;
};

// Speed the line is opened at: the operator's, else 9600 where the model allows it, else the
// model's own highest rate (Hamlib's own default, its highest, is wrong for most hardware).
inline int LineSpeed(int wanted, int minSpeed, int maxSpeed)
{
    constexpr int kUsual = 9600;
    if (wanted > 0)
        return wanted;
    return (kUsual >= minSpeed && kUsual <= maxSpeed) || maxSpeed <= 0 ? kUsual : maxSpeed;
}

// Why a controller could not be opened, or went away.
struct Failure
{
    std::string text; // what went wrong, in the program's language
    int osError = 0; // errno where the device itself refused (missing, rights, busy), else 0
    bool lost = false; // an open controller's line broke: wait for the device to come back
};

// The elevations an opened controller can be sent to, in its own degrees.
struct ElevationRange
{
    double min = 0;
    double max = 0;
};

// What a controller tells the window. Called on the controller's own thread, one at a time, never
// after the controller is destroyed; each must return at once.
struct ControllerEvents
{
    // The device is still held by an earlier controller that was closed: the open waits for it.
    std::function<void()> waiting;
    // Its elevations, nullopt for a controller that turns in azimuth alone.
    std::function<void(std::optional<ElevationRange>)> opened;
    std::function<void(const Failure&)> failed; // the worker has closed the handle and stopped
    // Each read, in the controller's degrees, as Hamlib gave it: not always a number.
    std::function<void(double azimuth, double elevation)> position;
    std::function<void(const std::string&)> refused; // a command Hamlib did not carry out
};

// One rotator through Hamlib. One worker thread owns the handle: opening, commands and position
// reads all happen there, so no call here ever waits for the line.
class Controller
{
public:
    // Returns at once, even on a dead line; the worker tells nothing more, and the next controller
    // opened on the same device waits until this one has let go of it.
    virtual ~Controller() = default;
    // Azimuth 0..359 and, for a controller with elevation, an elevation within its range; without
    // one the elevation last read stays (0 before any read). Replaces a target not sent yet.
    virtual void Target(double azimuth, std::optional<double> elevation) = 0;
    // The controller's own park (for a model that parks); replaces a target not sent yet.
    virtual void Park() = 0;
    // Goes ahead of everything queued.
    virtual void Stop() = 0;
    // The target or park asked last is still sent when the controller is then destroyed, if it
    // has opened by then; the worker ends right after it.
    virtual void SendLastOnClose() = 0;
};

struct Plugin
{
    int version = kPluginVersion;
    // Every rotator model Hamlib offers.
    std::vector<ModelInfo> (*models)();
    // Why these settings cannot work (unknown model, speed out of its range, no position read, an
    // address for rotctld that is not HOST:PORT), in the program's language; nullopt when they
    // can. Touches no device and looks up no host.
    std::optional<std::string> (*check)(const OpenSettings&);
    // Starts the worker, which opens the controller and then reports.
    std::unique_ptr<Controller> (*open)(const OpenSettings&, ControllerEvents);
    // A controller's worker, open or closed but not yet ended, holds this port (a device path or
    // HOST:PORT).
    bool (*held)(const std::string& port);
    // The language the program speaks and a translator into it; the program tells the plugin
    // before each use, so its texts follow the program's choice.
    void (*useLanguage)(Language, Text::Translator);
};

} // namespace zoravek::hamlib

// The plugin's one entry point.
extern "C" const zoravek::hamlib::Plugin* zoravek_hamlib_plugin();
