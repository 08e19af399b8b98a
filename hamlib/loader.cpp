// SPDX-License-Identifier: GPL-3.0-or-later
#include "hamlib/loader.h"

#include "core/errors.h"
#include "core/plugin_file.h"
#include "core/text.h"

#include <mutex>

namespace zoravek {

std::string HamlibPluginFile;

namespace {
    const char* const kFileName = "zoravek-hamlib.so";

    const hamlib::Plugin* Load(std::string& why)
    {
        const auto opened = OpenPlugin(
            HamlibPluginFile, kFileName, ZORAVEK_PLUGIN_RELATIVE_DIR, "zoravek_hamlib_plugin", why);
        if (!opened)
            return nullptr;
        using Entry = const hamlib::Plugin* (*)();
        const auto entry = reinterpret_cast<Entry>(opened->entry);
        const hamlib::Plugin* plugin = entry ? entry() : nullptr;
        if (plugin && plugin->version == hamlib::kPluginVersion)
            return plugin; // kept loaded: controllers run its code until the process ends
        RefusePlugin(*opened, why);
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
