// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <array>
#include <atomic>
#include <cctype>

namespace zoravek {

namespace {
    // Set once at start-up before any worker exists; atomic so a test that switches languages
    // between windows stays race-free.
    std::atomic<Text::Translator> installedTranslator { nullptr };
    std::atomic<Language> installedLanguage { Language::Russian };

    std::string Lower(std::string_view text)
    {
        std::string lower(text);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }

    // The language part of a locale name: "en" of "en_GB.UTF-8@euro".
    std::string LanguageOf(std::string_view locale)
    {
        const std::size_t end = locale.find_first_of("_.@");
        return Lower(locale.substr(0, end));
    }

    bool IsCLocale(std::string_view locale)
    {
        const std::string name = LanguageOf(locale);
        return name == "c" || name == "posix";
    }

    // How often each of %1..%9 stands in a text.
    std::array<std::size_t, 9> Placeholders(std::string_view text)
    {
        std::array<std::size_t, 9> counts {};
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
                ++counts[static_cast<std::size_t>(text[i + 1] - '1')];
        return counts;
    }

    const char* FirstSet(const char* a, const char* b, const char* c)
    {
        for (const char* value : { a, b, c })
            if (value && *value)
                return value;
        return nullptr;
    }
} // namespace

void Text::Use(Language language, Translator translator)
{
    installedLanguage.store(language);
    installedTranslator.store(language == Language::Russian ? nullptr : translator);
}

Language Text::Current()
{
    return installedLanguage.load();
}

std::string Text::tr(const char* source)
{
    const Translator translator = installedTranslator.load();
    if (!translator)
        return source;
    // A translation that fills in other pieces, or the same ones more often, than its source is
    // no translation of it: the source stands, and a piece is never repeated past what it says.
    std::string text = translator(source);
    if (Placeholders(text) != Placeholders(source))
        return source;
    return text;
}

std::string Text::Fill(std::string_view pattern, std::initializer_list<std::string_view> pieces)
{
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (index < pieces.size()) {
                text += *(pieces.begin() + index);
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

std::string Text::Grouped(std::int64_t number)
{
    // The magnitude unsigned, so the most negative number has one too.
    const std::uint64_t magnitude = number < 0
        ? std::uint64_t { 0 } - static_cast<std::uint64_t>(number)
        : static_cast<std::uint64_t>(number);
    const std::string digits = std::to_string(magnitude);
    // Russian groups with a no-break space, so "27 546 км" never breaks over two lines.
    const std::string_view separator = Current() == Language::English ? "," : "\u00A0";
    std::string text = number < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

Language DesktopLanguage(
    const char* lcAll, const char* lcMessages, const char* lang, const char* language)
{
    const char* locale = FirstSet(lcAll, lcMessages, lang);
    if (!locale || IsCLocale(locale))
        return Language::Russian;
    std::string_view choices = language ? language : "";
    while (!choices.empty()) {
        const std::size_t colon = choices.find(':');
        const std::string name = LanguageOf(choices.substr(0, colon));
        if (name == "ru")
            return Language::Russian;
        if (name == "en")
            return Language::English;
        choices = colon == std::string_view::npos ? std::string_view() : choices.substr(colon + 1);
    }
    return LanguageOf(locale) == "ru" ? Language::Russian : Language::English;
}

bool ParseLanguage(std::string_view code, Language& language)
{
    const std::string name = Lower(code);
    if (name == "ru")
        language = Language::Russian;
    else if (name == "en")
        language = Language::English;
    else
        return false;
    return true;
}

std::string WithCommentAdvice(std::string message, std::string_view value)
{
    if (value.find(" ;") == std::string_view::npos && value.find("\t;") == std::string_view::npos)
        return message;
    if (!message.empty() && message.back() != '.')
        message += '.';
    return message + " " + Text::tr("Комментарий после «;» пишется на отдельной строке.");
}

} // namespace zoravek
