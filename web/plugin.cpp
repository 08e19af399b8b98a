// SPDX-License-Identifier: GPL-3.0-or-later
// The web plugin's one entry: the only code linked against Qt Network, Qt HttpServer, Qt
// WebSockets and the shared libsodium, loaded by the window only when [Web] or --web asks.

#include "core/errors.h"
#include "web/server.h"
#include "web/webconfig.h"

namespace zoravek::web {

namespace {
    std::unique_ptr<WebServer> Start(WebHost& host, const StartOptions& options, std::string& why)
    {
        // The plugin's texts speak the program's language.
        Text::Use(options.language, options.translator);
        try {
            const auto config = ReadWebConfig(*options.settings, options.commandLine);
            if (!config)
                return nullptr;
            return std::make_unique<Server>(
                host, *config, Accounts::FileBeside(options.settingsFile));
        } catch (const Exception& e) {
            why = e.what();
            return nullptr;
        }
    }
} // namespace

} // namespace zoravek::web

extern "C" __attribute__((visibility("default"))) const zoravek::web::Plugin* zoravek_web_plugin()
{
    static const zoravek::web::Plugin plugin { zoravek::web::kPluginVersion, &zoravek::web::Start };
    return &plugin;
}
