// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/text.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zoravek {

// What the command line asks for; read before any window exists.
struct CommandLine
{
    enum class Action { Run, Help, Version, UsageError, AddWebUser };

    Action action = Action::Run;
    std::string error; // for UsageError: the argument that was wrong and why
    std::optional<std::string> settingsFile; // --settings FILE
    // --listen HOST:PORT: where network control listens on this run, in place of options.ini's
    // [Network] Listen; empty turns it off.
    std::optional<std::string> listen;
    std::optional<Language> language; // --language ru|en
    // --web HOST:PORT: where the web page listens on this run, in place of [Web] Listen; empty
    // turns it off.
    std::optional<std::string> web;
    // --add-web-user NAME [--viewer]: the account to add or replace, its password read from
    // standard input; no window.
    std::string webUser;
    bool webViewer = false;
};

// The arguments after the program's name. --help wins over --version, both over
// --add-web-user; any wrong argument wins over all.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

std::string UsageText(std::string_view programName);
std::string VersionText();

// Prints what --help, --version or a wrong argument asks for and gives the exit status (2 for a
// wrong argument, with the usage on err); none when the program is to run (or to add a web
// user, which the caller does).
std::optional<int> AnswerCommandLine(const CommandLine& commandLine, std::string_view programName,
    std::ostream& out, std::ostream& err);

} // namespace zoravek
