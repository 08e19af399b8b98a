// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/device_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>

namespace zoravek {

namespace {
    namespace fs = std::filesystem;

    bool IsPath(const std::string& port)
    {
        return port.find('/') != std::string::npos;
    }

    // A device node that opens, following links (a by-id link, a test's link to a
    // pseudo-terminal).
    bool Exists(const std::string& path)
    {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0;
    }

    // The last part of what a link holds ("../../ttyUSB1" gives "ttyUSB1"); empty for no link.
    std::string LinkLeaf(const std::string& link)
    {
        std::array<char, 4096> target {};
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
        if (n <= 0)
            return {};
        return fs::path(std::string(target.data(), static_cast<std::size_t>(n)))
            .filename()
            .string();
    }

    // Creation, a finished rename, and udev's change of owner and mode after creation (before it
    // an operator's account may not open the node).
    constexpr std::uint32_t kEvents = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
} // namespace

std::string DevicePathIn(const DeviceFolders& folders, const std::string& port)
{
    return IsPath(port) ? port : folders.dev + "/" + port;
}

std::string StableIdentity(const DeviceFolders& folders, const std::string& port)
{
    if (IsPath(port))
        return {};
    DIR* dir = ::opendir(folders.byId.c_str());
    if (dir == nullptr)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && LinkLeaf(folders.byId + "/" + name) == port) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

DeviceWatch::DeviceWatch(DeviceFolders folders)
    : folders_(std::move(folders))
    , inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

void DeviceWatch::Await(const std::string& port, const std::string& identity)
{
    Stop();
    port_ = port;
    identity_ = identity;
    waiting_ = true;
    Watch(folders_.dev);
    Watch(fs::path(folders_.byId).parent_path().string());
    Watch(folders_.byId);
    if (IsPath(port))
        Watch(fs::path(port).parent_path().string());
}

void DeviceWatch::Stop()
{
    for (int wd : watches_)
        ::inotify_rm_watch(inotify_.Get(), wd);
    watches_.clear();
    watched_.clear();
    Drain();
    waiting_ = false;
}

void DeviceWatch::Watch(const std::string& folder)
{
    if (!inotify_ || folder.empty()
        || std::find(watched_.begin(), watched_.end(), folder) != watched_.end())
        return;
    // A folder that is not there yet (no adapter has made /dev/serial) is watched once its
    // parent shows it.
    const int wd = ::inotify_add_watch(inotify_.Get(), folder.c_str(), kEvents | IN_ONLYDIR);
    if (wd < 0)
        return;
    watches_.push_back(wd);
    watched_.push_back(folder);
}

void DeviceWatch::Drain()
{
    alignas(inotify_event) std::array<char, 4096> events;
    while (inotify_ && ::read(inotify_.Get(), events.data(), events.size()) > 0) { }
}

std::optional<std::string> DeviceWatch::Check()
{
    Drain();
    if (!waiting_)
        return std::nullopt;
    // The by-id folder and its parent may have come with the first adapter.
    Watch(fs::path(folders_.byId).parent_path().string());
    Watch(folders_.byId);
    return Present();
}

std::optional<std::string> DeviceWatch::Present() const
{
    if (!identity_.empty()) {
        const std::string link = folders_.byId + "/" + identity_;
        const std::string kernelName = LinkLeaf(link);
        if (kernelName.empty() || !Exists(DevicePathIn(folders_, kernelName)))
            return std::nullopt;
        return kernelName;
    }
    if (!Exists(DevicePathIn(folders_, port_)))
        return std::nullopt;
    return port_;
}

} // namespace zoravek
