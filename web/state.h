// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The state the page draws, as /api/state answers it and the live messages carry it.

#include "web/accounts.h"
#include "web/webhost.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace zoravek::web {

// connected: the names of everyone connected live, each once, in order.
QByteArray StateJson(
    const Shown& shown, const Account& who, const std::vector<std::string>& connected);

} // namespace zoravek::web
