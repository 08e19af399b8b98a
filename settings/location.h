// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/inifile.h"

#include <optional>
#include <string>

namespace zoravek {

// What the choice of the settings file needs to know about the file system; tests stand in
// their own answers.
class PathProbe
{
public:
    virtual ~PathProbe() = default;
    // The file or folder is there (a symbolic link counts by what it points to).
    virtual bool Exists(const std::string& path) const = 0;
    // This process may write the file, or create files in the folder.
    virtual bool CanWrite(const std::string& path) const = 0;
};

// Answers from the real file system, for this process's user.
class SystemPathProbe : public PathProbe
{
public:
    bool Exists(const std::string& path) const override;
    bool CanWrite(const std::string& path) const override;
};

// Everything the choice depends on besides the file system, read once at start-up.
struct LocationInputs
{
    std::string executableFolder; // the running program's folder, with its trailing separator
    // The install's program folder, with its trailing separator: a program run from there is an
    // installed one. Empty for none.
    std::string installedFolder;
    std::optional<std::string> settingsOption; // --settings FILE, as given
    std::optional<std::string> xdgConfigHome; // $XDG_CONFIG_HOME
    std::string home; // the user's home folder
    std::string workingFolder; // where a relative --settings FILE starts
};

// Where the settings are read and written for this run.
struct SettingsLocation
{
    std::string path;
    IniFileOptions options;

    bool operator==(const SettingsLocation&) const = default;
};

// options.ini beside the program where it can be written there (the portable layout); otherwise
// the user's own file under the configuration folder, starting from the program's read-only
// options.ini when there is one; --settings FILE overrides both. An installed program never
// writes beside itself, not even run by root: an options.ini there only gives starting values.
SettingsLocation ChooseSettingsLocation(const LocationInputs& inputs, const PathProbe& probe);

// Where the map maker puts the maps it makes: $XDG_DATA_HOME/zoravek/maps, or
// ~/.local/share/zoravek/maps when the variable is unset, empty or not an absolute path.
std::string MadeMapsFolder(const std::optional<std::string>& xdgDataHome, const std::string& home);
// The same for this process's environment and user.
std::string MadeMapsFolder();

// The inputs of this process: its environment, its user's home and its executable's folder.
LocationInputs CurrentLocationInputs(std::optional<std::string> settingsOption);

} // namespace zoravek
