// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hamlib/plugin.h"

namespace zoravek::hamlib {

std::unique_ptr<Controller> OpenController(const OpenSettings& settings, ControllerEvents events);

} // namespace zoravek::hamlib
