// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "errorbox.h"
#include "form1.h"
#include "settings/location.h"
#include "translation/translation.h"
#include "web/adduser.h"

#include <QApplication>

#include <iostream>
#include <unistd.h>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string_view ProgramName(const char* argv0)
{
    const std::string_view path = argv0 && *argv0 ? argv0 : "zoravek";
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

int main(int argc, char* argv[])
{
    // Read before Qt starts, so that --help, --version and a wrong argument need no display.
    const std::vector<std::string_view> arguments(argv + (argc > 0), argv + argc);
    zoravek::CommandLine commandLine = zoravek::ParseCommandLine(arguments);

    // Chosen once, before the window exists, and kept until the process ends.
    const zoravek::SettingsLocation location = zoravek::ChooseSettingsLocation(
        zoravek::CurrentLocationInputs(commandLine.settingsFile), zoravek::SystemPathProbe());
    zoravek::TIniFile settings(location.path, location.options);
    const zoravek::Language language = zoravek::ChooseLanguage(
        commandLine.language, settings.ReadSetting("Form", "Language", ""));
    zoravek::SpeakLanguage(language);
    // A wrong argument is told in the language just chosen.
    if (commandLine.action == zoravek::CommandLine::Action::UsageError)
        commandLine = zoravek::ParseCommandLine(arguments);
    if (const auto status = zoravek::AnswerCommandLine(
            commandLine, ProgramName(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr))
        return *status;
    // An account of the web page, beside the settings this run uses; no window.
    if (commandLine.action == zoravek::CommandLine::Action::AddWebUser)
        return zoravek::web::AddWebUser(zoravek::web::Accounts::FileBeside(location.path),
            location.options.createFolders, commandLine.webUser,
            commandLine.webViewer ? zoravek::web::Role::Viewer : zoravek::web::Role::Operator,
            STDIN_FILENO, std::cout, std::cerr, ProgramName(argc > 0 ? argv[0] : nullptr));

    // Qt sees no arguments: every one has been read above.
    char fallbackName[] = "zoravek";
    char* qtArgv[] = { argc > 0 ? argv[0] : fallbackName, nullptr };
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    zoravek::PrepareApplication(application, language);
    zoravek::TrackingState tracking;
    try {
        zoravek::FormOptions options;
        options.listen = commandLine.listen;
        zoravek::TForm1 form(settings, tracking, std::move(options));
        form.show();
        QApplication::exec();
    } catch (const zoravek::Exception& e) {
        zoravek::Form1 = nullptr;
        zoravek::ShowErrorBox(nullptr, e.what());
    } catch (const std::exception&) {
        zoravek::Form1 = nullptr;
        zoravek::ShowErrorBox(nullptr, "");
    }
    return 0;
}
