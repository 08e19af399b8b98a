// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hamlib/plugin.h"

namespace zoravek::hamlib {

std::unique_ptr<Controller> OpenController(const OpenSettings& settings, ControllerEvents events);
// A worker on this port has not let go of it yet.
bool DeviceHeld(const std::string& port);

} // namespace zoravek::hamlib
