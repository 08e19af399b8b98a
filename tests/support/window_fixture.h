// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window tests set up again and again: a folder of their own, a plain map picture in it,
// the error boxes kept for the test to read instead of shown, a port list with nothing in it, and
// the language spoken for one test.

#include "tests/support/files.h"
#include "tests/support/window_view.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "translation/translation.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zoravek::testing {

// A map picture of one colour, as the window loads it.
inline bool SavePlainMap(const std::string& path, QColor colour, int width = 400, int height = 400)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(QString::fromStdString(path), "BMP");
}

// Every error box the window shows from now on, in order; at the end the boxes go quiet.
class ErrorBoxes
{
public:
    ErrorBoxes()
    {
        ShowErrorBox
            = [this](QWidget*, const std::string& message) { messages.push_back(message); };
    }
    ~ErrorBoxes()
    {
        ShowErrorBox = [](QWidget*, const std::string&) {};
    }
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

    std::vector<std::string> messages;
};

// Label1's text is whole, not hidden under СТОП beside it, in the label's own font.
inline bool Label1FitsBesideStop(TForm1& form)
{
    const WindowView view(form);
    const QLabel& label = view.StatusLine1();
    const int room = view.StopButton().x() - label.x();
    return QFontMetrics(label.font()).horizontalAdvance(label.text()) <= room;
}

// The program speaks the language while this lives, and Russian again after it.
struct SpokenLanguage
{
    explicit SpokenLanguage(Language language) { SpeakLanguage(language); }
    ~SpokenLanguage() { SpeakLanguage(Language::Russian); }
    SpokenLanguage(const SpokenLanguage&) = delete;
    SpokenLanguage& operator=(const SpokenLanguage&) = delete;
};

// This machine's serial ports as the tests see them: none, so the port comes from the settings
// file alone.
inline std::optional<std::vector<std::string>> NoHostPorts()
{
    return std::vector<std::string> {};
}

// The window's options with that port list.
inline FormOptions WithNoHostPorts()
{
    FormOptions options;
    options.listPorts = NoHostPorts;
    return options;
}

} // namespace zoravek::testing
