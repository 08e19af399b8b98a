// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/translation.h"

#include <QString>
#include <QTranslator>

#include <cstdlib>

namespace zoravek {

extern const unsigned char kEnglishTexts[];
extern const std::size_t kEnglishTextsSize;

namespace {
    // Every text of the program is filed under this one context.
    constexpr const char* kContext = "Text";

    QTranslator* English = nullptr;

    std::string Translate(const char* source)
    {
        const QString text = English->translate(kContext, source);
        return text.isEmpty() ? std::string(source) : text.toStdString();
    }
} // namespace

Language ChooseLanguage(std::optional<Language> commandLine, std::string_view setting)
{
    if (commandLine)
        return *commandLine;
    Language language = Language::Russian;
    if (ParseLanguage(setting, language))
        return language;
    return LanguageOfThisDesktop();
}

Language LanguageOfThisDesktop()
{
    return DesktopLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
        std::getenv("LANGUAGE"));
}

namespace {
    void LoadEnglish()
    {
        if (English)
            return;
        // Lives as long as the process: texts are asked for until the last thread ends. Only the
        // texts built into the program: Qt trusts a translation file, so a damaged or planted one
        // beside the program could crash it at every start or fill its memory.
        English = new QTranslator;
        (void)English->load(kEnglishTexts, static_cast<int>(kEnglishTextsSize));
    }
} // namespace

void SpeakLanguage(Language language)
{
    if (language == Language::English)
        LoadEnglish();
    Text::Use(language, Translate);
}

std::string EnglishText(const char* source)
{
    LoadEnglish();
    return Translate(source);
}

} // namespace zoravek
