// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/comport.h"

#include <string>

namespace zoravek::testing {

// The text of the port error a call raises, "(no error)" when it raises none.
template <typename Call> std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const EComPort& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace zoravek::testing
