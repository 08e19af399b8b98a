// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/text.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

class QCoreApplication;
class QString;
class QTranslator;

namespace zoravek {

class EIniFileException;
class TIniFile;

// The screens the window can be placed on: each screen's geometry and the primary screen's area
// left free of panels, in the desktop's coordinates.
struct ScreenLayout
{
    std::vector<QRect> screens;
    QRect primaryAvailable;
};

// The screens of the running display.
ScreenLayout ScreensOfThisDisplay();

// Where the window's frame goes: the stored position when it puts the title bar on a screen,
// else the design position when that does, else centred on the primary screen's free area (its
// title bar kept on it). With no screens known the stored position stands. A stored position
// beyond any desktop (a million pixels out) counts as the design position.
QPoint PlaceWindow(QPoint stored, QPoint design, QSize frame, const ScreenLayout& layout);

// The window's client size as ВЫХОД stored it ([Form] Form1Width and Form1Height), or the
// design size when none is stored, it cannot be read, or its frame fits on no screen.
QSize StoredWindowSize(const TIniFile& settings, const ScreenLayout& layout);

// Qt's own texts (the file dialog's labels and buttons, the standard buttons) in Russian like the
// rest of the window, from qtbase_ru.qm in the folder (by default Qt's translations folder).
// Returns the installed translator, or nullptr when there is no such file: the texts then stay
// in English and nothing else changes.
QTranslator* InstallQtTranslations(QCoreApplication& application, const QString& folder);
QTranslator* InstallQtTranslations(QCoreApplication& application);

// Why the settings file refused a write, and that it was left as it was (or not made), in the
// operator's words.
std::string SettingsNotSavedText(const TIniFile& settings, const EIniFileException& refusal);

// Once per process, before the window is made: Qt's own texts in the program's language and the
// map decoder's limit.
void PrepareApplication(QCoreApplication& application, Language language);

} // namespace zoravek
