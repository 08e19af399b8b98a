// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/loader.h"

#include "core/errors.h"
#include "core/plugin_file.h"
#include "core/text.h"

namespace zoravek::web {

std::string PluginFile;

namespace {
    const char* const kFileName = "zoravek-web.so";

    const Plugin* Load(std::string& why)
    {
        const auto opened = OpenPlugin(
            PluginFile, kFileName, ZORAVEK_PLUGIN_RELATIVE_DIR, "zoravek_web_plugin", why);
        if (!opened)
            return nullptr;
        using Entry = const Plugin* (*)();
        const auto entry = reinterpret_cast<Entry>(opened->entry);
        // The version is compared before anything else of the plugin is used, since another
        // version may lay the structure out differently. A missing entry takes the same way out
        // through RefusePlugin.
        const Plugin* plugin = entry ? entry() : nullptr;
        if (plugin && plugin->version == kPluginVersion)
            return plugin; // kept loaded: its server runs until the process ends
        RefusePlugin(*opened, why);
        return nullptr;
    }

    const Plugin* loaded = nullptr; // the window's thread alone loads it
} // namespace

const Plugin& WebPlugin()
{
    // A failure leaves loaded null, so the next call tries again; after a success the same plugin
    // is given each time, without another load.
    if (!loaded) {
        std::string why;
        loaded = Load(why);
        if (!loaded)
            throw Exception(Text::tr("Модуль веб-страницы не загружается: %1", why));
    }
    return *loaded;
}

} // namespace zoravek::web
