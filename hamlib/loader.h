// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hamlib/plugin.h"

#include <string>

namespace zoravek {

// The plugin file to load; empty looks beside the program, then where the package installs it.
// Tests name the one they built.
extern std::string HamlibPluginFile;

// Loads the plugin (and with it libhamlib) at the first call and keeps it for the process's
// life. Raises Exception with the reason when it cannot be loaded.
const hamlib::Plugin& HamlibPlugin();
// The plugin when it is loaded already, else nullptr; never loads it.
const hamlib::Plugin* LoadedHamlibPlugin();

} // namespace zoravek
