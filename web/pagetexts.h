// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

namespace zoravek::web {

// Every text the page shows, as its Russian source text: /api/texts serves them in the browser's
// language, keyed by the source, so the page speaks as the window does.
std::span<const char* const> PageTexts();

} // namespace zoravek::web
