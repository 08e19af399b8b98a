// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window and the web page say to each other. The page is a second view of the window's
// station: the window tells what it shows and carries out the page's commands as its own, and the
// web plugin (loaded only when [Web] or --web asks) serves them. Both are built together, so C++
// types cross freely; nothing here needs Qt, so the window includes it without Qt Network.

#include "core/text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zoravek {
class TIniFile;
}

namespace zoravek::web {

inline constexpr int kPluginVersion = 1;

// What the window shows of the station now, for the page.
struct Shown
{
    std::optional<std::int32_t> azimuth; // the compass azimuth last reported
    std::optional<std::int32_t> count; // the controller's own count
    std::optional<std::int32_t> target; // where it was sent, while there is a target
    bool moving = false;
    std::string status, problem; // Label1 and Label2, as they read
    std::string controller; // closed, opening, open, awaiting, reopening, silent
    std::string who; // the last notice of who pointed it; empty when none
    // The map picture as loaded (without lines), the antenna's pixel on it, and a number that
    // changes whenever another picture is shown.
    int mapWidth = 0, mapHeight = 0;
    int antennaX = 0, antennaY = 0;
    std::uint64_t mapVersion = 0;
    int image1Width = 0, image1Height = 0; // the window's map control
    std::optional<int> beam; // the beam width shown as a wedge
    std::optional<std::pair<std::int32_t, std::int32_t>> range; // the controller's counts
};

// A command from the page: carried out, or refused with the reason the page shows.
struct Outcome
{
    std::optional<std::string> refused;
    std::string hint; // what "Цель:" tells of an aim carried out
};

// The window's side. who is the notice's name ("Web (anna)"). No command opens a box.
class WebHost
{
public:
    virtual ~WebHost() = default;
    virtual Shown Show() const = 0;
    // The map as loaded, as PNG (empty without a map); its version is Show().mapVersion.
    virtual std::string MapPng() const = 0;
    // Toward a whole compass azimuth, as a program's turn.
    virtual Outcome Turn(std::int32_t azimuth, const std::string& who) = 0;
    // What a click at the map control's (x, y) does.
    virtual Outcome Click(int x, int y, const std::string& who) = 0;
    // "Цель:": an azimuth, a locator, a callsign, a position, the Sun or the Moon, a preset.
    virtual Outcome Aim(const std::string& what, bool longPath, const std::string& who) = 0;
    virtual Outcome Stop(const std::string& who) = 0;
    virtual Outcome Park(const std::string& who) = 0;
    // tell is called whenever anything the page shows may have changed.
    virtual void Changed(std::function<void()> tell) = 0;
    // A text of the program in English, whatever language the window speaks.
    virtual std::string English(const char* source) const = 0;
};

class WebServer
{
public:
    virtual ~WebServer() = default;
    // "http://127.0.0.1:8073" as it listens, for the window's tooltip.
    virtual std::string Address() const = 0;
};

struct StartOptions
{
    const TIniFile* settings = nullptr;
    std::optional<std::string> commandLine; // --web, in place of [Web] Listen
    std::string settingsFile; // the accounts file lies beside it
    Language language = Language::Russian;
    Text::Translator translator = nullptr; // the program's, so the plugin speaks its language
};

struct Plugin
{
    int version = kPluginVersion;
    // Listens as [Web] or --web asks; nullptr with why set (the error box's text) when it cannot.
    std::unique_ptr<WebServer> (*start)(
        WebHost& host, const StartOptions& options, std::string& why);
};

} // namespace zoravek::web

// The plugin's one entry point.
extern "C" const zoravek::web::Plugin* zoravek_web_plugin();
