// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/location.h"

#include "core/path_exists.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zoravek {

namespace {

    constexpr const char* kFileName = "options.ini";

    std::string WithoutTrailingSeparators(std::string path)
    {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }

    // The XDG base directory rule: the variable's folder when it is an absolute path (the rules
    // ignore a relative one), else `underHome` in the home folder. Empty with neither; "" for "/".
    std::optional<std::string> BaseFolder(
        const std::optional<std::string>& variable, const std::string& home, const char* underHome)
    {
        std::string base;
        if (variable && !variable->empty() && variable->front() == '/')
            base = WithoutTrailingSeparators(*variable);
        else if (!home.empty())
            base = WithoutTrailingSeparators(home) + underHome;
        else
            return std::nullopt;
        if (base == "/")
            base.clear();
        return base;
    }

    // $XDG_CONFIG_HOME/zoravek/options.ini, or under ~/.config. Empty when there is no home
    // folder either.
    std::string UserFile(const LocationInputs& inputs)
    {
        const auto base = BaseFolder(inputs.xdgConfigHome, inputs.home, "/.config");
        return base ? *base + "/zoravek/" + kFileName : std::string();
    }

    // Made absolute once, so that the file stays the same one and the error text names it fully.
    std::string Absolute(const std::string& path, const std::string& workingFolder)
    {
        if (path.front() == '/' || workingFolder.empty())
            return path;
        return WithoutTrailingSeparators(workingFolder) + "/" + path;
    }

    // The folder of the running program, with its trailing separator; not the working folder.
    std::string ExecutableFolder()
    {
        std::string path(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
        if (n <= 0)
            return "./";
        path.resize(static_cast<std::size_t>(n));
        return path.substr(0, path.find_last_of('/') + 1);
    }

    std::string HomeFolder()
    {
        const char* home = std::getenv("HOME");
        if (home && *home)
            return home;
        std::vector<char> buffer(16384);
        passwd entry {};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
            && found->pw_dir)
            return found->pw_dir;
        return {};
    }

    std::string WorkingFolder()
    {
        std::vector<char> buffer(4096);
        return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
    }

} // namespace

bool SystemPathProbe::Exists(const std::string& path) const
{
    return PathExists(path);
}

bool SystemPathProbe::CanWrite(const std::string& path) const
{
    struct stat st
    {
    };
    // A folder takes a new file only if it can also be searched.
    const int mode = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK;
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

SettingsLocation ChooseSettingsLocation(const LocationInputs& inputs, const PathProbe& probe)
{
    if (inputs.settingsOption && !inputs.settingsOption->empty())
        return { Absolute(*inputs.settingsOption, inputs.workingFolder), {} };

    const std::string beside = inputs.executableFolder + kFileName;
    const bool besideExists = probe.Exists(beside);
    const bool installed = !inputs.installedFolder.empty()
        && WithoutTrailingSeparators(inputs.executableFolder)
            == WithoutTrailingSeparators(inputs.installedFolder);
    if (!installed
        && (besideExists ? probe.CanWrite(beside) : probe.CanWrite(inputs.executableFolder)))
        return { beside, {} };

    const std::string user = UserFile(inputs);
    // With no home folder there is nowhere better; a write then shows its error as before.
    if (user.empty())
        return { beside, {} };
    return { user, { besideExists ? beside : std::string(), true } };
}

std::string MadeMapsFolder(const std::optional<std::string>& xdgDataHome, const std::string& home)
{
    return BaseFolder(xdgDataHome, home, "/.local/share").value_or(std::string()) + "/zoravek/maps";
}

std::string MadeMapsFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return MadeMapsFolder(data ? std::optional<std::string>(data) : std::nullopt, HomeFolder());
}

LocationInputs CurrentLocationInputs(std::optional<std::string> settingsOption)
{
    LocationInputs inputs;
    inputs.executableFolder = ExecutableFolder();
    inputs.installedFolder = ZORAVEK_INSTALL_BINDIR "/";
    inputs.settingsOption = std::move(settingsOption);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"))
        inputs.xdgConfigHome = xdg;
    inputs.home = HomeFolder();
    inputs.workingFolder = WorkingFolder();
    return inputs;
}

} // namespace zoravek
