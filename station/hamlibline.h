// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rotator_line.h"
#include "hamlib/plugin.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zoravek {

// A Hamlib controller as the window drives it: targets and stops go to the plugin's worker at
// once, and what the worker tells comes back here on the window's thread.
class HamlibLine : public QObject, public RotatorLine
{
    Q_OBJECT
public:
    explicit HamlibLine(QObject* parent = nullptr);
    ~HamlibLine() override;

    // Starts opening the model on the port (a device path or HOST:PORT); the outcome arrives as
    // OnOpened or OnFailed. Raises Exception when the plugin cannot be loaded or the settings
    // cannot work.
    void Open(const hamlib::OpenSettings& settings);
    // Ends the controller; nothing it said before is delivered after this. With sendLast, the
    // target or park asked last still goes out first, if the controller has opened.
    void Close(bool sendLast = false);
    // Started and not open yet: a target waits for the open, and is dropped when it grows old.
    bool Opening() const { return controller_ && !opened_; }
    bool Opened() const { return opened_; }
    // The open controller's elevations; nullopt for one that turns in azimuth alone.
    const std::optional<hamlib::ElevationRange>& Elevations() const { return elevations_; }
    // The last elevation read since the open, when the controller has elevations.
    std::optional<double> Elevation() const;
    // The elevation the next target carries (within Elevations()); without one a target keeps
    // the elevation last read.
    void AimElevation(std::optional<double> elevation) { aim_ = elevation; }

    void SendTarget(std::int32_t azimuth) override;
    void SendStop() override;
    // The model has a park of its own, which SendPark asks for.
    bool Parks() const { return controller_ && parks_; }
    void SendPark();

    // The open waits until an earlier controller on the device has let go of it.
    std::function<void()> OnWaiting;
    std::function<void()> OnOpened;
    std::function<void(const hamlib::Failure&)> OnFailed; // the controller is closed by then
    std::function<void(double azimuth, double elevation)> OnPosition; // as read: not always numbers
    std::function<void(const std::string&)> OnRefused;

    // After each target handed to the worker: an answer is now due.
    std::function<void()> OnCommandSent;

private:
    std::unique_ptr<hamlib::Controller> controller_;
    unsigned generation_ = 0;
    bool opened_ = false;
    bool parks_ = false;
    std::optional<hamlib::ElevationRange> elevations_;
    std::optional<double> elevation_;
    std::optional<double> aim_;
};

// A Hamlib controller, open or closed but not yet ended, holds the port (a device path or
// HOST:PORT). Never loads the plugin: without it nothing can hold the port.
bool HamlibHolds(const std::string& port);

// "Hamlib 603 (Yaesu GS-232B)": a model as the window names it. Loads the plugin.
std::string ModelTitle(int model);

// An open that failed as the operator reads it: the model, what went wrong and, when the device
// itself refused, what to do about it (rights, busy, missing).
std::string OpenFailureText(int model, const hamlib::Failure& failure, const std::string& device);

} // namespace zoravek
