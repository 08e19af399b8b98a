// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/commandline.h"
#include "core/text.h"

#include "core/errors.h"
#include "mapmaker/worlddata.h"
#include "net/listen.h"
#include "web/accounts.h"
#include "web/webconfig.h"

#include <algorithm>
#include <vector>

namespace zoravek {

namespace {

    struct Flags
    {
        CommandLine line;
        bool help = false;
        bool version = false;
        bool addWebUser = false;
    };

    // One row per option; the usage text is made from this table.
    struct Option
    {
        std::string_view name;
        std::string_view valueName; // empty for an option without a value
        std::string_view help;
        // Gives the reason when the value does not fit, empty when it was taken.
        std::string (*apply)(Flags& flags, std::string_view value);
        bool emptyValue = false; // an empty value means something (rather than a missing one)
        std::string_view shortName = {}; // "-h" beside "--help"
    };

    constexpr Option kOptions[] = {
        { "--help", "", ZORAVEK_TEXT_NOOP("Text", "показать эту справку и выйти"),
            [](Flags& f, std::string_view) {
                f.help = true;
                return std::string();
            },
            false, "-h" },
        { "--version", "", ZORAVEK_TEXT_NOOP("Text", "показать версию и выйти"),
            [](Flags& f, std::string_view) {
                f.version = true;
                return std::string();
            } },
        { "--settings", ZORAVEK_TEXT_NOOP("Text", "ФАЙЛ"),
            ZORAVEK_TEXT_NOOP(
                "Text", "хранить настройки в ФАЙЛЕ вместо options.ini (на этот запуск)"),
            [](Flags& f, std::string_view v) {
                f.line.settingsFile = std::string(v);
                return std::string();
            } },
        { "--listen", ZORAVEK_TEXT_NOOP("Text", "АДРЕС:ПОРТ"),
            ZORAVEK_TEXT_NOOP("Text",
                "сетевое управление на этом адресе вместо [Network] Listen (на этот запуск; пусто "
                "— "
                "выключить)"),
            [](Flags& f, std::string_view v) {
                try {
                    rotctl::ParseListen(v);
                } catch (const Exception& e) {
                    return std::string(e.what());
                }
                f.line.listen = std::string(v);
                return std::string();
            },
            true },
        { "--web", ZORAVEK_TEXT_NOOP("Text", "АДРЕС:ПОРТ"),
            ZORAVEK_TEXT_NOOP("Text",
                "веб-страница на этом адресе вместо [Web] Listen (на этот запуск; пусто — "
                "выключить)"),
            [](Flags& f, std::string_view v) {
                try {
                    web::CheckWebListen(v);
                } catch (const Exception& e) {
                    return std::string(e.what());
                }
                f.line.web = std::string(v);
                return std::string();
            },
            true },
        { "--add-web-user", ZORAVEK_TEXT_NOOP("Text", "ИМЯ"),
            ZORAVEK_TEXT_NOOP("Text",
                "добавить или заменить учётную запись веб-страницы и выйти; пароль — строкой со "
                "стандартного ввода, с терминала — дважды без эха"),
            [](Flags& f, std::string_view v) {
                if (!web::ValidAccountName(v))
                    return Text::tr("нужно от 1 до 32 латинских букв, цифр, «.», «_» или «-»");
                f.addWebUser = true;
                f.line.webUser = std::string(v);
                return std::string();
            } },
        { "--viewer", "",
            ZORAVEK_TEXT_NOOP(
                "Text", "с --add-web-user: наблюдатель (только смотрит), а не оператор"),
            [](Flags& f, std::string_view) {
                f.line.webViewer = true;
                return std::string();
            } },
        { "--language", "ru|en",
            ZORAVEK_TEXT_NOOP(
                "Text", "язык программы: ru — русский, en — английский (на этот запуск)"),
            [](Flags& f, std::string_view v) {
                Language language = Language::Russian;
                if (!ParseLanguage(v, language))
                    return Text::tr("нужно ru или en");
                f.line.language = language;
                return std::string();
            } },
    };

    const Option* FindOption(std::string_view name)
    {
        for (const Option& option : kOptions) {
            if (option.name == name || (!option.shortName.empty() && option.shortName == name))
                return &option;
        }
        return nullptr;
    }

    // Counts characters, not bytes, so that Russian value names line up.
    std::size_t Width(std::string_view utf8)
    {
        std::size_t n = 0;
        for (const char c : utf8)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    }

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments)
{
    Flags flags;
    const auto fail = [](std::string error) {
        CommandLine wrong;
        wrong.action = CommandLine::Action::UsageError;
        wrong.error = std::move(error);
        return wrong;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument.substr(0, 1) != "-")
            return fail(Text::tr("лишний аргумент «%1»", argument));
        const std::size_t eq = argument.find('=');
        const std::string_view name = argument.substr(0, eq);
        const Option* option = FindOption(name);
        if (!option)
            return fail(Text::tr("неизвестный параметр «%1»", name));
        std::optional<std::string_view> value;
        if (eq != std::string_view::npos)
            value = argument.substr(eq + 1);
        if (option->valueName.empty()) {
            if (value)
                return fail(Text::tr("параметр «%1» не принимает значения", name));
        } else {
            if (!value && i + 1 < arguments.size())
                value = arguments[++i];
            if (!value || (value->empty() && !option->emptyValue))
                return fail(Text::tr(
                    "параметру «%1» нужно значение %2", name, Text::tr(option->valueName.data())));
        }
        if (std::string reason = option->apply(flags, value.value_or("")); !reason.empty())
            return fail(Text::tr("параметр «%1»: %2", name, reason));
    }
    if (flags.line.webViewer && !flags.addWebUser)
        return fail(Text::tr("параметр «--viewer» нужен только с --add-web-user"));
    if (flags.help)
        flags.line.action = CommandLine::Action::Help;
    else if (flags.version)
        flags.line.action = CommandLine::Action::Version;
    else if (flags.addWebUser)
        flags.line.action = CommandLine::Action::AddWebUser;
    return flags.line;
}

std::string UsageText(std::string_view programName)
{
    std::string text
        = Text::tr("Использование: %1 [ПАРАМЕТР]...\n"
                   "Наводит антенну на точку карты через контроллер поворотного устройства.\n\n",
            programName);
    std::vector<std::string> lefts;
    std::size_t column = 0;
    for (const Option& option : kOptions) {
        std::string left = "  ";
        if (!option.shortName.empty()) {
            left += option.shortName;
            left += ", ";
        }
        left += option.name;
        if (!option.valueName.empty()) {
            left += ' ';
            left += Text::tr(option.valueName.data());
        }
        column = std::max(column, Width(left) + 2);
        lefts.push_back(std::move(left));
    }
    // One column for every option's help, past the widest option in this language.
    for (std::size_t i = 0; i < lefts.size(); ++i) {
        text += lefts[i];
        text.append(column - Width(lefts[i]), ' ');
        text += Text::tr(kOptions[i].help.data());
        text += '\n';
    }
    return text;
}

std::string VersionText()
{
    std::string text = Text::tr("Зоравек %1\n", ZORAVEK_VERSION);
    text += Text::tr("Лицензия GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\n");
    // Credits for data shipped with the program, one line each.
    text += Text::tr("Карты: ");
    text += mapmaker::kWorldDataCredit;
    text += "\n";
    return text;
}

std::optional<int> AnswerCommandLine(const CommandLine& commandLine, std::string_view programName,
    std::ostream& out, std::ostream& err)
{
    switch (commandLine.action) {
    case CommandLine::Action::Run:
    case CommandLine::Action::AddWebUser:
        return std::nullopt;
    case CommandLine::Action::Help:
        out << UsageText(programName);
        return 0;
    case CommandLine::Action::Version:
        out << VersionText();
        return 0;
    case CommandLine::Action::UsageError:
        err << programName << ": " << commandLine.error << "\n" << UsageText(programName);
        return 2;
    }
    return 2;
}

} // namespace zoravek
