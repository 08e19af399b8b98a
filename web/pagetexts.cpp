// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/pagetexts.h"

#include "core/text.h"

namespace zoravek::web {

namespace {
    // Kept in step with web/page/: every data-text of its HTML and every T("…") of its scripts.
    constexpr const char* kPageTexts[] = {
        ZORAVEK_TEXT_NOOP("Text", "Зоравек"),
        // The login form.
        ZORAVEK_TEXT_NOOP("Text", "Имя"),
        ZORAVEK_TEXT_NOOP("Text", "Пароль"),
        ZORAVEK_TEXT_NOOP("Text", "Войти"),
        ZORAVEK_TEXT_NOOP("Text", "Неверное имя или пароль"),
        ZORAVEK_TEXT_NOOP("Text", "Слишком много попыток входа; подождите"),
        // The station.
        ZORAVEK_TEXT_NOOP("Text", "Цель:"),
        ZORAVEK_TEXT_NOOP("Text", "Повернуть"),
        ZORAVEK_TEXT_NOOP("Text", "Длинный путь"),
        ZORAVEK_TEXT_NOOP("Text", "СТОП"),
        ZORAVEK_TEXT_NOOP("Text", "Парковка"),
        ZORAVEK_TEXT_NOOP("Text", "Выйти"),
        ZORAVEK_TEXT_NOOP("Text", "Контроллер не открыт"),
        ZORAVEK_TEXT_NOOP("Text", "Контроллер открывается…"),
        ZORAVEK_TEXT_NOOP("Text", "Контроллер на связи"),
        ZORAVEK_TEXT_NOOP("Text", "Жду порт контроллера"),
        ZORAVEK_TEXT_NOOP("Text", "Контроллер открывается снова…"),
        ZORAVEK_TEXT_NOOP("Text", "Контроллер молчит"),
        ZORAVEK_TEXT_NOOP("Text", "На связи: %1"),
        ZORAVEK_TEXT_NOOP("Text", "%1 — оператор"),
        ZORAVEK_TEXT_NOOP("Text", "%1 — только просмотр"),
        ZORAVEK_TEXT_NOOP("Text", "Только просмотр: поворачивает оператор"),
        // The live line to the program.
        ZORAVEK_TEXT_NOOP("Text", "Связь с программой прервана, подключаюсь снова…"),
        ZORAVEK_TEXT_NOOP("Text", "Нет связи с программой: команда не отправлена"),
    };
} // namespace

std::span<const char* const> PageTexts()
{
    return kPageTexts;
}

} // namespace zoravek::web
