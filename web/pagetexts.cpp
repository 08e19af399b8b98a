// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/pagetexts.h"

#include "core/text.h"

namespace zoravek::web {

namespace {
    // The page's own texts; the window's (the status lines, the notices) come translated already.
    const char* const kTexts[] = {
        ZORAVEK_TEXT_NOOP("Text", "Зоравек"),
        ZORAVEK_TEXT_NOOP("Text", "Имя"),
        ZORAVEK_TEXT_NOOP("Text", "Пароль"),
        ZORAVEK_TEXT_NOOP("Text", "Войти"),
        ZORAVEK_TEXT_NOOP("Text", "Выйти"),
        ZORAVEK_TEXT_NOOP("Text", "Цель:"),
        ZORAVEK_TEXT_NOOP("Text", "СТОП"),
        ZORAVEK_TEXT_NOOP("Text", "Неверное имя или пароль"),
        ZORAVEK_TEXT_NOOP("Text", "Слишком много попыток входа; подождите"),
    };
} // namespace

std::span<const char* const> PageTexts()
{
    return kTexts;
}

} // namespace zoravek::web
