// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Names, for the translation tools, the context every text of the program is filed under.
#define ZORAVEK_TRANSLATION_CONTEXT(name)
// Marks a text kept in a table, for the translation tools; Text::tr translates it where it is
// shown. The context is always "Text", the one every text is filed under.
#define ZORAVEK_TEXT_NOOP(context, source) source

namespace zoravek {

enum class Language { Russian, English };

// What the operator reads. The Russian texts in the code are the source; the window installs the
// translator for the chosen language once at start-up, and every room asks through here, so a
// room without Qt still speaks the operator's language. Until a translator is installed (and
// always with Russian) a text is returned as it stands.
class Text
{
    ZORAVEK_TRANSLATION_CONTEXT(Text)

public:
    // Returns the text in the chosen language; source stays valid for the whole run.
    using Translator = std::string (*)(const char* source);

    // Installed before any thread of the program asks; nullptr puts Russian back.
    static void Use(Language language, Translator translator);
    static Language Current();

    // The text in the chosen language, with %1..%9 filled in from args (numbers in full).
    static std::string tr(const char* source);
    template <typename... Args> static std::string tr(const char* source, const Args&... args)
    {
        return Fill(tr(source), { Piece(args)... });
    }

    // Replaces %1..%9 by the pieces in one pass, so a piece that holds a '%' stays as it is.
    static std::string Fill(
        std::string_view pattern, std::initializer_list<std::string_view> pieces);

    // A whole number with its thousands grouped as the chosen language writes them:
    // "32 549" in Russian (a no-break space, U+00A0), "32,549" in English.
    static std::string Grouped(std::int64_t number);

private:
    static std::string_view Piece(std::string_view text) { return text; }
    static std::string Piece(std::integral auto number) { return std::to_string(number); }
};

// The language the desktop asks for, as Qt and gettext read the environment: the first of
// LC_ALL, LC_MESSAGES and LANG that is set names the locale; LANGUAGE (a list, first choice first)
// counts only when that locale is not C. Russian for ru, English for en; any other language has
// no translation of its own and gets English; C, POSIX or no locale keep Russian, the source.
// Each argument may be nullptr (unset).
Language DesktopLanguage(
    const char* lcAll, const char* lcMessages, const char* lang, const char* language);

// "ru" or "en" (any case) to a language; anything else is none.
bool ParseLanguage(std::string_view code, Language& language);

// The message that refuses a settings value, with one more sentence when the value holds " ;":
// the settings file keeps a comment written after a value as part of it (as the Windows profile
// reader does), so the operator learns that comments go on a line of their own.
std::string WithCommentAdvice(std::string message, std::string_view value);

} // namespace zoravek
