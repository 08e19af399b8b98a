// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/loader.h"

#include "core/errors.h"
#include "core/text.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <vector>

namespace zoravek::web {

std::string PluginFile;

namespace {
    const char* const kFileName = "zoravek-web.so";

    std::string ProgramFolder()
    {
        std::array<char, PATH_MAX> path {};
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
        if (n <= 0)
            return {};
        const std::string exe(path.data(), static_cast<std::size_t>(n));
        return exe.substr(0, exe.find_last_of('/'));
    }

    // Only the program's own folders, never the working folder or a variable of the
    // environment: the plugin is code that runs with the operator's rights.
    std::vector<std::string> Candidates()
    {
        if (!PluginFile.empty())
            return { PluginFile };
        const std::string folder = ProgramFolder();
        if (folder.empty())
            return {};
        return { folder + "/" + kFileName,
            folder + "/" + ZORAVEK_PLUGIN_RELATIVE_DIR + "/" + kFileName };
    }

    const Plugin* Load(std::string& why)
    {
        for (const std::string& file : Candidates()) {
            if (::access(file.c_str(), F_OK) != 0)
                continue;
            void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                why = ::dlerror();
                return nullptr;
            }
            using Entry = const Plugin* (*)();
            const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "zoravek_web_plugin"));
            const Plugin* plugin = entry ? entry() : nullptr;
            if (plugin && plugin->version == kPluginVersion)
                return plugin; // kept loaded: its server runs until the process ends
            ::dlclose(handle);
            why = Text::tr("%1: другая версия модуля", file);
            return nullptr;
        }
        why = Text::tr("%1 не найден", kFileName);
        return nullptr;
    }

    const Plugin* loaded = nullptr; // the window's thread alone loads it
} // namespace

const Plugin& WebPlugin()
{
    if (!loaded) {
        std::string why;
        loaded = Load(why);
        if (!loaded)
            throw Exception(Text::tr("Модуль веб-страницы не загружается: %1", why));
    }
    return *loaded;
}

} // namespace zoravek::web
