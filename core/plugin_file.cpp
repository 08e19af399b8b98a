// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugin_file.h"

#include "core/text.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <vector>

namespace zoravek {

namespace {
    std::string ProgramFolder()
    {
        std::array<char, PATH_MAX> path {};
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
        if (n <= 0)
            return {};
        const std::string exe(path.data(), static_cast<std::size_t>(n));
        return exe.substr(0, exe.find_last_of('/'));
    }

    std::vector<std::string> Candidates(
        const std::string& given, const char* fileName, const char* relativeDir)
    {
        if (!given.empty())
            return { given };
        const std::string folder = ProgramFolder();
        if (folder.empty())
            return {};
        return { folder + "/" + fileName, folder + "/" + relativeDir + "/" + fileName };
    }
} // namespace

std::optional<OpenedPlugin> OpenPlugin(const std::string& given, const char* fileName,
    const char* relativeDir, const char* entryName, std::string& why)
{
    for (const std::string& file : Candidates(given, fileName, relativeDir)) {
        if (::access(file.c_str(), F_OK) != 0)
            continue;
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            why = ::dlerror();
            return std::nullopt;
        }
        return OpenedPlugin { file, handle, ::dlsym(handle, entryName) };
    }
    why = Text::tr("%1 не найден", fileName);
    return std::nullopt;
}

void RefusePlugin(const OpenedPlugin& plugin, std::string& why)
{
    ::dlclose(plugin.handle);
    why = Text::tr("%1: другая версия модуля", plugin.file);
}

} // namespace zoravek
