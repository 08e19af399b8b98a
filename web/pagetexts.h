// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

namespace zoravek::web {

// Every text the page shows, in Russian as the program's sources hold them: /api/texts gives
// each in the browser's language.
std::span<const char* const> PageTexts();

} // namespace zoravek::web
