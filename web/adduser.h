// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/accounts.h"

#include <ostream>
#include <string>

namespace zoravek::web {

// The longest password taken: the login form's body is capped at a few KiB.
inline constexpr std::size_t kMaxPasswordBytes = 1024;

// zoravek --add-web-user NAME [--viewer], run without a window: the password from input (a file
// descriptor) as one line when it is not a terminal, else asked twice without echo on the
// terminal; the account stored in accountsFile (its folder made first when makeFolder). Tells out
// where it was stored; any refusal goes to err. Gives the exit status: 0, or 1.
int AddWebUser(const std::string& accountsFile, bool makeFolder, const std::string& name, Role role,
    int input, std::ostream& out, std::ostream& err, std::string_view programName);

} // namespace zoravek::web
