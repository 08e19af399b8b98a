// SPDX-License-Identifier: GPL-3.0-or-later
#include "hamlib/loader.h"

#include "core/errors.h"
#include "core/text.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <mutex>

namespace zoravek {

std::string HamlibPluginFile;

namespace {
    const char* const kFileName = "zoravek-hamlib.so";

    std::string ProgramFolder()
    {
        std::array<char, PATH_MAX> path {};
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
        if (n <= 0)
            return {};
        const std::string exe(path.data(), static_cast<std::size_t>(n));
        return exe.substr(0, exe.find_last_of('/'));
    }

    // Only the program's own folders are searched, never the working folder or a variable of
    // the environment: the plugin is code that runs with the operator's rights.
    std::vector<std::string> Candidates()
    {
        if (!HamlibPluginFile.empty())
            return { HamlibPluginFile };
        const std::string folder = ProgramFolder();
        if (folder.empty())
            return {};
        return { folder + "/" + kFileName,
            folder + "/" + ZORAVEK_PLUGIN_RELATIVE_DIR + "/" + kFileName };
    }

    const hamlib::Plugin* Load(std::string& why)
    {
        for (const std::string& file : Candidates()) {
            if (::access(file.c_str(), F_OK) != 0)
                continue;
            void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                why = ::dlerror();
                return nullptr;
            }
            using Entry = const hamlib::Plugin* (*)();
            const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "zoravek_hamlib_plugin"));
            const hamlib::Plugin* plugin = entry ? entry() : nullptr;
            if (plugin && plugin->version == hamlib::kPluginVersion)
                return plugin; // kept loaded: controllers run its code until the process ends
            ::dlclose(handle);
            why = Text::tr("%1: другая версия модуля", file);
            return nullptr;
        }
        why = Text::tr("%1 не найден", kFileName);
        return nullptr;
    }

    // The plugin has a translator of its own; this one hands its texts to the program's, so
    // both speak the language chosen here.
    std::string ProgramText(const char* source)
    {
        return Text::tr(source);
    }

    std::mutex loading;
    const hamlib::Plugin* loaded = nullptr; // kept for the process's life once loaded
} // namespace

const hamlib::Plugin* LoadedHamlibPlugin()
{
    std::lock_guard lock(loading);
    return loaded;
}

const hamlib::Plugin& HamlibPlugin()
{
    std::lock_guard lock(loading);
    if (!loaded) {
        std::string why;
        loaded = Load(why);
        if (!loaded)
            throw Exception(
                Text::tr("Модуль Hamlib не загружается: %1\nУстановите пакет libhamlib4 "
                         "или выберите трёхзначный протокол.",
                    why));
    }
    loaded->useLanguage(Text::Current(), ProgramText);
    return *loaded;
}

} // namespace zoravek
