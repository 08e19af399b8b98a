// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/text.h"

#include <optional>
#include <string_view>

namespace zoravek {

// The language to speak: the command line's, else the settings file's ([Form] Language, "ru" or
// "en"; anything else counts as absent), else the desktop's.
Language ChooseLanguage(std::optional<Language> commandLine, std::string_view setting);

// The desktop's language, read from this process's environment.
Language LanguageOfThisDesktop();

// Makes every text of the program speak the language: for English the translation built into the
// program, never a file from outside. Once per process, before any thread asks.
void SpeakLanguage(Language language);

// A text of the program in English, whatever language it speaks (the web page asks for a
// browser's language).
std::string EnglishText(const char* source);

} // namespace zoravek
