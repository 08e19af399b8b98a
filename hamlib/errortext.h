// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hamlib's error codes (the numbers rigerror() takes) in the program's own words. Hamlib's words
// are English and do not fit the lower status line, where a refused command is said: these are
// short in both languages, and each code keeps a text of its own.

#include "core/text.h"

#include <string>

namespace zoravek::hamlib {

struct ErrorKind
{
    int code;
    const char* text;
};

inline constexpr ErrorKind kErrorKinds[] = {
    { 1, ZORAVEK_TEXT_NOOP("Text", "Неверный параметр команды") },
    { 2, ZORAVEK_TEXT_NOOP("Text", "Неверная настройка контроллера") },
    { 3, ZORAVEK_TEXT_NOOP("Text", "Не хватает памяти") },
    { 4, ZORAVEK_TEXT_NOOP("Text", "Hamlib этого пока не умеет") },
    { 5, ZORAVEK_TEXT_NOOP("Text", "Контроллер не ответил вовремя") },
    { 6, ZORAVEK_TEXT_NOOP("Text", "Нет связи с контроллером") },
    { 7, ZORAVEK_TEXT_NOOP("Text", "Внутренняя ошибка Hamlib") },
    { 8, ZORAVEK_TEXT_NOOP("Text", "Ошибка обмена с контроллером") },
    { 9, ZORAVEK_TEXT_NOOP("Text", "Контроллер отклонил команду") },
    { 10, ZORAVEK_TEXT_NOOP("Text", "Значение команды урезано") },
    { 11, ZORAVEK_TEXT_NOOP("Text", "Контроллер этого не умеет") },
    { 12, ZORAVEK_TEXT_NOOP("Text", "Цель команды недоступна") },
    { 13, ZORAVEK_TEXT_NOOP("Text", "Ошибка на шине связи") },
    { 14, ZORAVEK_TEXT_NOOP("Text", "Шина связи занята") },
    { 15, ZORAVEK_TEXT_NOOP("Text", "Неверный аргумент вызова Hamlib") },
    { 16, ZORAVEK_TEXT_NOOP("Text", "Неверный VFO") },
    { 17, ZORAVEK_TEXT_NOOP("Text", "Значение вне допустимых пределов") },
    { 18, ZORAVEK_TEXT_NOOP("Text", "Функция Hamlib устарела") },
    { 19, ZORAVEK_TEXT_NOOP("Text", "Ошибка защиты Hamlib") },
    { 20, ZORAVEK_TEXT_NOOP("Text", "Контроллер выключен") },
};

// A code Hamlib returned (negative, as its calls return it, or positive), in the language the
// program speaks; a code newer than this table by its number.
inline std::string ErrorKindText(int rc)
{
    const int code = rc < 0 ? -rc : rc;
    for (const ErrorKind& kind : kErrorKinds)
        if (kind.code == code)
            return Text::tr(kind.text);
    return Text::tr("Ошибка Hamlib %1", code);
}

} // namespace zoravek::hamlib
