// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own plugins (the Hamlib controllers, the web page): code loaded only when the
// operator asks for what it does, so that the usual start never pays for it.

#include <optional>
#include <string>

namespace zoravek {

struct OpenedPlugin
{
    std::string file;
    void* handle = nullptr;
    void* entry = nullptr; // the entry symbol; null when the file has none
};

// Opens the plugin: the file given (tests), else fileName beside the executable, else in the
// folder relativeDir names from there. Never the working folder nor a variable of the
// environment: the plugin is code that runs with the operator's rights. Nullopt with why when
// none is found or it cannot be opened.
std::optional<OpenedPlugin> OpenPlugin(const std::string& given, const char* fileName,
    const char* relativeDir, const char* entryName, std::string& why);

// Lets go of a plugin whose entry gave nothing or another version than the program's, and says so.
void RefusePlugin(const OpenedPlugin& plugin, std::string& why);

} // namespace zoravek
