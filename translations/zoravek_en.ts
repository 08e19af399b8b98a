<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Text</name>
    <message>
        <source>%1 км</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Цель:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Локатор станции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Локатор станции (4, 6 или 8 знаков, например KO85ts):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл карты %1 больше %2: такую карту программа не загружает</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>показать эту справку и выйти</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>показать версию и выйти</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФАЙЛ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>АДРЕС:ПОРТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сетевое управление на этом адресе вместо [Network] Listen (на этот запуск; пусто — выключить)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>язык программы: ru — русский, en — английский (на этот запуск)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нужно ru или en</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>лишний аргумент %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметр %1 не принимает значения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметру %1 нужно значение %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметр %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Использование: %1 [ПАРАМЕТР]...
Наводит антенну на точку карты через контроллер поворотного устройства.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Зоравек %1
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Лицензия GPL-3.0-or-later &lt;https://www.gnu.org/licenses/gpl-3.0.html&gt;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Карты: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроллер открывается…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт ещё занят…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроллер: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Жду, пока прежний контроллер отпустит порт…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроллер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поиск: производитель, модель или номер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>как принято у модели</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>хост:порт, например 192.168.1.20:4533</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скорость, бит/с:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Опрос положения:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поправка азимута:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес rotctld:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (по умолчанию)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите модель контроллера.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите адрес rotctld: хост:порт.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Проверяю…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Зоравек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ВЫХОД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>КАРТА</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>СТОП</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Угол места: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Измените порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроллер не открыт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя файла карты не может содержать перевод строки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Создать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Создаётся…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Создать карту</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> точек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> км</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Локатор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Размер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Радиус</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сетевое управление недоступно: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rotctld → парковка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сетевое управление (rotctld): %1, подключено программ: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сетевое управление выключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Парковка не задана: [Rotator] Park</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Rotator] Park=%1: нужен азимут от 0 до 360. Парковки нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Антенна не запаркована: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2, %3; длинный путь %4°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Другой порт…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроллер…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите порт.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Это не порт.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет такого порта: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Это не порт: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес rotctld (хост:порт):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт (имя или путь, например /dev/serial/by-id/…):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт отключён, жду подключения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет связи с контроллером, жду</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Направления</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Цель: азимут, локатор или позывной</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Европа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: направление не задано (Ctrl+D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите карту</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл не читается как файл настроек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>папки %1 нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нет прав на запись в %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>диск открыт только для чтения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файлу не дают вырасти: на диске нет места или предел размера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>система отказала в записи (ошибка %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки не сохранены: %1. Файл %2 оставлен как был.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки не сохранены: %1. Файл %2 не создан.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N1MM: %1 — стоп</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет файла стран %1: установите пакет hamradio-files или укажите файл в [Station] CountryFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл стран %1 больше %2: это не файл стран</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл стран %1 — не обычный файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удаётся прочитать файл стран %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Станционные программы недоступны:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WSJT-X: поворот за DX-станцией включён</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WSJT-X: поворот за DX-станцией выключен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — читаю файл стран…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — страны с таким префиксом нет в файле стран</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Zoravek</name>
    <message>
        <source>хранить настройки в ФАЙЛЕ вместо options.ini (на этот запуск)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
