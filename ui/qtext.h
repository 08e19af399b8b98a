// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

namespace zoravek {

// The program's texts are UTF-8 strings; the widgets take QString.
inline QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace zoravek
