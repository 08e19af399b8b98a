// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace zoravek {

// The program's error class: every failure the operator sees is one of these, carrying the text the
// error box shows.
class Exception : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a whole number (stored window position, report text).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace zoravek
