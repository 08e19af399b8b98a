// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace zoravek {

// The caption of the error box: the executable's file name without folder and extension, every
// letter after the first in lower case.
std::string ApplicationTitle(const std::string& executablePath);
// The error's text with a full stop added when its last byte sorts after '.'.
std::string ErrorBoxText(const std::string& message);

// The error box for the message, not yet shown: caption, critical icon, one OK button and the
// text of ErrorBoxText, in which a word too wide for the screen (a long port name) keeps its two
// ends, so the box never grows wider than the screen.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const std::string& message);

// Shows the modal error box (critical icon, one OK button). Tests replace it to record the
// messages instead of blocking on a modal box.
extern std::function<void(QWidget* parent, const std::string& message)> ShowErrorBox;

// Runs one event handler; an error that leaves it is shown in the error box and the program
// goes on. Nothing is ever thrown into Qt's event loop.
void Guarded(QWidget* parent, const std::function<void()>& handler);

} // namespace zoravek
