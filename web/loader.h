// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/webhost.h"

#include <string>

namespace zoravek::web {

// The plugin file to load; empty looks beside the program, then where the package installs it.
// Tests name the one they built.
extern std::string PluginFile;

// Loads the web plugin (and with it Qt Network, Qt HttpServer, Qt WebSockets) at the first call
// and keeps it for the process's life. Raises Exception with the reason when it cannot be loaded.
const Plugin& WebPlugin();

} // namespace zoravek::web
