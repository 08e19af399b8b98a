<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Text</name>
    <message>
        <source>%1 км</source>
        <translation>%1 km</translation>
    </message>
    <message>
        <source>Цель:</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>Локатор станции</source>
        <translation>Station locator</translation>
    </message>
    <message>
        <source>

Локатор станции (4, 6 или 8 знаков, например KO85ts):</source>
        <translation>

Station locator (4, 6 or 8 characters, e.g. KO85ts):</translation>
    </message>
    <message>
        <source>Файл карты %1 больше %2: такую карту программа не загружает</source>
        <translation>Map file %1 is larger than %2: such a map is not loaded</translation>
    </message>
    <message>
        <source>показать эту справку и выйти</source>
        <translation>show this help and exit</translation>
    </message>
    <message>
        <source>показать версию и выйти</source>
        <translation>show the version and exit</translation>
    </message>
    <message>
        <source>ФАЙЛ</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>АДРЕС:ПОРТ</source>
        <translation>HOST:PORT</translation>
    </message>
    <message>
        <source>сетевое управление на этом адресе вместо [Network] Listen (на этот запуск; пусто — выключить)</source>
        <translation>network control on this address instead of [Network] Listen (for this run; empty turns it off)</translation>
    </message>
    <message>
        <source>язык программы: ru — русский, en — английский (на этот запуск)</source>
        <translation>the program&apos;s language: ru Russian, en English (for this run)</translation>
    </message>
    <message>
        <source>нужно ru или en</source>
        <translation>ru or en is needed</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>Использование: %1 [ПАРАМЕТР]...
Наводит антенну на точку карты через контроллер поворотного устройства.

</source>
        <translation>Usage: %1 [OPTION]...
Points the antenna at a point of the map through the rotator controller.

</translation>
    </message>
    <message>
        <source>Зоравек %1
</source>
        <translation>Zoravek %1
</translation>
    </message>
    <message>
        <source>Лицензия GPL-3.0-or-later &lt;https://www.gnu.org/licenses/gpl-3.0.html&gt;
</source>
        <translation>Licence GPL-3.0-or-later &lt;https://www.gnu.org/licenses/gpl-3.0.html&gt;
</translation>
    </message>
    <message>
        <source>Карты: </source>
        <translation>Maps: </translation>
    </message>
    <message>
        <source>Контроллер открывается…</source>
        <translation>Opening the controller…</translation>
    </message>
    <message>
        <source>Порт ещё занят…</source>
        <translation>Port still busy…</translation>
    </message>
    <message>
        <source>Контроллер: %1</source>
        <translation>Controller: %1</translation>
    </message>
    <message>
        <source>Жду, пока прежний контроллер отпустит порт…</source>
        <translation>Waiting for the previous controller to release the port…</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Контроллер</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>Поиск: производитель, модель или номер</source>
        <translation>Search: maker, model or number</translation>
    </message>
    <message>
        <source>как принято у модели</source>
        <translation>the model&apos;s default</translation>
    </message>
    <message>
        <source> мс</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>Скорость, бит/с:</source>
        <translation>Speed, bit/s:</translation>
    </message>
    <message>
        <source>Опрос положения:</source>
        <translation>Position poll:</translation>
    </message>
    <message>
        <source>Поправка азимута:</source>
        <translation>Azimuth offset:</translation>
    </message>
    <message>
        <source>Адрес rotctld:</source>
        <translation>rotctld address:</translation>
    </message>
    <message>
        <source> (по умолчанию)</source>
        <translation> (default)</translation>
    </message>
    <message>
        <source>Выберите модель контроллера.</source>
        <translation>Choose a controller model.</translation>
    </message>
    <message>
        <source>Укажите адрес rotctld: хост:порт.</source>
        <translation>Enter the rotctld address: host:port.</translation>
    </message>
    <message>
        <source>Проверяю…</source>
        <translation>Testing…</translation>
    </message>
    <message>
        <source>Зоравек</source>
        <translation>Zoravek</translation>
    </message>
    <message>
        <source>ВЫХОД</source>
        <translation>EXIT</translation>
    </message>
    <message>
        <source>КАРТА</source>
        <translation>MAP</translation>
    </message>
    <message>
        <source>СТОП</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>Угол места: %1</source>
        <translation>Elevation: %1</translation>
    </message>
    <message>
        <source>Измените порт</source>
        <translation>Change the port</translation>
    </message>
    <message>
        <source>Контроллер не открыт</source>
        <translation>Controller not open</translation>
    </message>
    <message>
        <source>Имя файла карты не может содержать перевод строки</source>
        <translation>A map file name cannot contain a line break</translation>
    </message>
    <message>
        <source>Создать</source>
        <translation>Make</translation>
    </message>
    <message>
        <source>Создаётся…</source>
        <translation>Making…</translation>
    </message>
    <message>
        <source>Создать карту</source>
        <translation>Make a map</translation>
    </message>
    <message>
        <source> точек</source>
        <translation> pixels</translation>
    </message>
    <message>
        <source> км</source>
        <translation> km</translation>
    </message>
    <message>
        <source>Локатор</source>
        <translation>Locator</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Радиус</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>rotctld → парковка</source>
        <translation>rotctld → park</translation>
    </message>
    <message>
        <source>Сетевое управление (rotctld): %1, подключено программ: %2</source>
        <translation>Network control (rotctld): %1, programs connected: %2</translation>
    </message>
    <message>
        <source>Сетевое управление выключено</source>
        <translation>Network control off</translation>
    </message>
    <message>
        <source>Парковка не задана: [Rotator] Park</source>
        <translation>No park set: [Rotator] Park</translation>
    </message>
    <message>
        <source>[Rotator] Park=%1: нужен азимут от 0 до 360. Парковки нет</source>
        <translation>[Rotator] Park=%1: an azimuth from 0 to 360 is needed. No park</translation>
    </message>
    <message>
        <source>Антенна не запаркована: %1</source>
        <translation>Antenna not parked: %1</translation>
    </message>
    <message>
        <source>%1, %2, %3; длинный путь %4°</source>
        <translation>%1, %2, %3; long path %4°</translation>
    </message>
    <message>
        <source>Другой порт…</source>
        <translation>Other port…</translation>
    </message>
    <message>
        <source>Контроллер…</source>
        <translation>Controller…</translation>
    </message>
    <message>
        <source>Укажите порт.</source>
        <translation>Enter a port.</translation>
    </message>
    <message>
        <source>Это не порт.</source>
        <translation>That is not a port.</translation>
    </message>
    <message>
        <source>Нет такого порта: %1</source>
        <translation>No such port: %1</translation>
    </message>
    <message>
        <source>Это не порт: %1</source>
        <translation>Not a port: %1</translation>
    </message>
    <message>
        <source>Адрес rotctld (хост:порт):</source>
        <translation>rotctld address (host:port):</translation>
    </message>
    <message>
        <source>Порт (имя или путь, например /dev/serial/by-id/…):</source>
        <translation>Port (name or path, e.g. /dev/serial/by-id/…):</translation>
    </message>
    <message>
        <source>Порт отключён, жду подключения</source>
        <translation>Port unplugged, waiting for it</translation>
    </message>
    <message>
        <source>Нет связи с контроллером, жду</source>
        <translation>Controller unreachable, waiting</translation>
    </message>
    <message>
        <source>Направления</source>
        <translation>Directions</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Цель: азимут, локатор или позывной</source>
        <translation>Target: azimuth, locator or callsign</translation>
    </message>
    <message>
        <source>Европа</source>
        <translation>Europe</translation>
    </message>
    <message>
        <source>%1: направление не задано (Ctrl+D)</source>
        <translation>%1: no direction set (Ctrl+D)</translation>
    </message>
    <message>
        <source>Выберите порт</source>
        <translation>Choose a port</translation>
    </message>
    <message>
        <source>Выберите карту</source>
        <translation>Choose a map</translation>
    </message>
    <message>
        <source>файл не читается как файл настроек</source>
        <translation>the file does not read as a settings file</translation>
    </message>
    <message>
        <source>папки %1 нет</source>
        <translation>folder %1 does not exist</translation>
    </message>
    <message>
        <source>нет прав на запись в %1</source>
        <translation>no permission to write in %1</translation>
    </message>
    <message>
        <source>диск открыт только для чтения</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>файлу не дают вырасти: на диске нет места или предел размера</source>
        <translation>the file may not grow: the disk is full or a size limit was reached</translation>
    </message>
    <message>
        <source>система отказала в записи (ошибка %1)</source>
        <translation>the system refused the write (error %1)</translation>
    </message>
    <message>
        <source>Настройки не сохранены: %1. Файл %2 оставлен как был.</source>
        <translation>Settings not saved: %1. File %2 was left as it was.</translation>
    </message>
    <message>
        <source>Настройки не сохранены: %1. Файл %2 не создан.</source>
        <translation>Settings not saved: %1. File %2 was not made.</translation>
    </message>
    <message>
        <source>N1MM: %1 — стоп</source>
        <translation>N1MM: %1 — stop</translation>
    </message>
    <message>
        <source>Нет файла стран %1: установите пакет hamradio-files или укажите файл в [Station] CountryFile</source>
        <translation>No country file %1: install the hamradio-files package or name the file in [Station] CountryFile</translation>
    </message>
    <message>
        <source>Файл стран %1 больше %2: это не файл стран</source>
        <translation>Country file %1 is larger than %2: it is no country file</translation>
    </message>
    <message>
        <source>Файл стран %1 — не обычный файл</source>
        <translation>Country file %1 is not a regular file</translation>
    </message>
    <message>
        <source>Не удаётся прочитать файл стран %1: %2</source>
        <translation>Cannot read country file %1: %2</translation>
    </message>
    <message>
        <source>Станционные программы недоступны:
%1</source>
        <translation>Station programs unavailable:
%1</translation>
    </message>
    <message>
        <source>WSJT-X: поворот за DX-станцией включён</source>
        <translation>WSJT-X: following the DX station on</translation>
    </message>
    <message>
        <source>WSJT-X: поворот за DX-станцией выключен</source>
        <translation>WSJT-X: following the DX station off</translation>
    </message>
    <message>
        <source>%1 — читаю файл стран…</source>
        <translation>%1 — reading the country file…</translation>
    </message>
    <message>
        <source>%1 — страны с таким префиксом нет в файле стран</source>
        <translation>%1 — no country with this prefix in the country file</translation>
    </message>
    <message>
        <source>%1 ГиБ</source>
        <translation>%1 GiB</translation>
    </message>
    <message>
        <source>%1 МиБ</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 КиБ</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 байт</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>Азимут: </source>
        <translation>Azimuth: </translation>
    </message>
    <message>
        <source>Азимут больше 360: </source>
        <translation>Azimuth over 360: </translation>
    </message>
    <message>
        <source>Поступило неполное число: </source>
        <translation>Incomplete number received: </translation>
    </message>
    <message>
        <source>Поступили некорректные данные: </source>
        <translation>Invalid data received: </translation>
    </message>
    <message>
        <source>Контроллер не отвечает</source>
        <translation>Controller not responding</translation>
    </message>
    <message>
        <source>Производитель</source>
        <translation>Manufacturer</translation>
    </message>
    <message>
        <source>Изделие</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Нет прав на %1: добавьте пользователя в группу %2 (sudo usermod -aG %2 %3) и войдите в систему заново.</source>
        <translation>No permission for %1: add the user to group %2 (sudo usermod -aG %2 %3) and log in again.</translation>
    </message>
    <message>
        <source>Нет прав на %1: открыть его может только владелец (%2). Обычно помогает правило udev, отдающее устройство группе dialout.</source>
        <translation>No permission for %1: only its owner (%2) may open it. A udev rule giving the device to group dialout usually helps.</translation>
    </message>
    <message>
        <source>Порт занят программой %1 (PID %2).</source>
        <translation>The port is held by %1 (PID %2).</translation>
    </message>
    <message>
        <source>Порт %1 не найден: проверьте, что адаптер подключён.</source>
        <translation>Port %1 not found: check that the adapter is plugged in.</translation>
    </message>
    <message>
        <source>Файл настроек %1 больше %2: программа работает с настройками по умолчанию и не изменит его</source>
        <translation>Settings file %1 is larger than %2: the program runs with the defaults and will not change it</translation>
    </message>
    <message>
        <source>адрес %1 уже занят другой программой (например, rotctld)</source>
        <translation>address %1 is already taken by another program (rotctld, for one)</translation>
    </message>
    <message>
        <source>нет прав принимать соединения на %1</source>
        <translation>no permission to accept connections on %1</translation>
    </message>
    <message>
        <source>адреса %1 нет на этом компьютере</source>
        <translation>address %1 is not on this computer</translation>
    </message>
    <message>
        <source>не удаётся принимать соединения на %1</source>
        <translation>cannot accept connections on %1</translation>
    </message>
    <message>
        <source>адрес %1 уже занят другой программой</source>
        <translation>address %1 is already taken by another program</translation>
    </message>
    <message>
        <source>нет прав принимать датаграммы на %1</source>
        <translation>no permission to receive datagrams on %1</translation>
    </message>
    <message>
        <source>Модели контроллера %1 нет в Hamlib.</source>
        <translation>Hamlib has no controller model %1.</translation>
    </message>
    <message>
        <source>Модель %1 не сообщает положение антенны: карте нечего показать.</source>
        <translation>Model %1 does not report the antenna&apos;s position: the map has nothing to show.</translation>
    </message>
    <message>
        <source>Скорость %1 бит/с не подходит модели %2: от %3 до %4 бит/с.</source>
        <translation>Speed %1 bit/s does not suit model %2: %3 to %4 bit/s.</translation>
    </message>
    <message>
        <source>Настройка [Rotator] %1=%2 не подходит: нужно целое число от %3 до %4. Взято %5.</source>
        <translation>Setting [Rotator] %1=%2 does not fit: a whole number from %3 to %4 is needed. %5 taken.</translation>
    </message>
    <message>
        <source>трёхзначный протокол</source>
        <translation>three-digit protocol</translation>
    </message>
    <message>
        <source>%1: другая версия модуля</source>
        <translation>%1: another version of the module</translation>
    </message>
    <message>
        <source>%1 не найден</source>
        <translation>%1 not found</translation>
    </message>
    <message>
        <source>Модуль Hamlib не загружается: %1
Установите пакет libhamlib4 или выберите трёхзначный протокол.</source>
        <translation>The Hamlib module does not load: %1
Install the libhamlib4 package or choose the three-digit protocol.</translation>
    </message>
    <message>
        <source>Нет связи с контроллером</source>
        <translation>No connection to the controller</translation>
    </message>
    <message>
        <source>Контроллер не ответил вовремя</source>
        <translation>The controller did not answer in time</translation>
    </message>
    <message>
        <source>Ошибка обмена с контроллером</source>
        <translation>Exchange with the controller failed</translation>
    </message>
    <message>
        <source>Контроллер отклонил команду</source>
        <translation>The controller refused the command</translation>
    </message>
    <message>
        <source>Неверная настройка контроллера</source>
        <translation>Wrong controller setting</translation>
    </message>
    <message>
        <source>Контроллер этого не умеет</source>
        <translation>The controller cannot do that</translation>
    </message>
    <message>
        <source>Модели %1 нет в Hamlib</source>
        <translation>Hamlib has no model %1</translation>
    </message>
    <message>
        <source>Не понимаю «%1»: введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или широту и долготу (35.68 139.69)</source>
        <translation>Cannot read “%1”: type an azimuth (0–360), a locator (PM95), a callsign (JA1ABC) or a latitude and longitude (35.68 139.69)</translation>
    </message>
    <message>
        <source>Широта должна быть от -90 до 90: %1</source>
        <translation>Latitude must be from -90 to 90: %1</translation>
    </message>
    <message>
        <source>Долгота должна быть от -180 до 180: %1</source>
        <translation>Longitude must be from -180 to 180: %1</translation>
    </message>
    <message>
        <source>Азимут должен быть от 0 до 360: %1</source>
        <translation>Azimuth must be from 0 to 360: %1</translation>
    </message>
    <message>
        <source>Цель совпадает со станцией: направления нет</source>
        <translation>The target is the station itself: no direction</translation>
    </message>
    <message>
        <source>Азимут %1°; длинный путь %2°</source>
        <translation>Azimuth %1°; long path %2°</translation>
    </message>
    <message>
        <source>Неверный локатор станции «%1»: Enter — указать другой</source>
        <translation>Wrong station locator “%1”: Enter to give another</translation>
    </message>
    <message>
        <source>Не задан локатор станции: Enter — указать его</source>
        <translation>No station locator: Enter to give it</translation>
    </message>
    <message>
        <source>%1 (от центра карты): %2°, %3; длинный путь %4°, %5</source>
        <translation>%1 (from the map&apos;s centre): %2°, %3; long path %4°, %5</translation>
    </message>
    <message>
        <source>%1: %2°, %3; длинный путь %4°, %5</source>
        <translation>%1: %2°, %3; long path %4°, %5</translation>
    </message>
    <message>
        <source>«%1» — не позывной</source>
        <translation>“%1” is not a callsign</translation>
    </message>
    <message>
        <source>%1 — морская подвижная станция: страны нет</source>
        <translation>%1 is maritime mobile: no country</translation>
    </message>
    <message>
        <source>%1 — воздушная подвижная станция: страны нет</source>
        <translation>%1 is aeronautical mobile: no country</translation>
    </message>
    <message>
        <source>в файле стран %1 нет ни одной страны</source>
        <translation>country file %1 holds no country</translation>
    </message>
    <message>
        <source>имя «%1» уже у %2</source>
        <translation>name “%1” is already on %2</translation>
    </message>
    <message>
        <source>нет имени</source>
        <translation>no name</translation>
    </message>
    <message>
        <source>в имени не должно быть запятой</source>
        <translation>a name may not hold a comma</translation>
    </message>
    <message>
        <source>нет цели</source>
        <translation>no target</translation>
    </message>
    <message>
        <source>не понимаю цель «%1»: нужен азимут (0–360), локатор, позывной или широта и долгота</source>
        <translation>cannot read target “%1”: an azimuth (0–360), a locator, a callsign or a latitude and longitude is needed</translation>
    </message>
    <message>
        <source>нет запятой между именем и целью</source>
        <translation>no comma between name and target</translation>
    </message>
    <message>
        <source>%1 — ключ должен быть от 1 до 8</source>
        <translation>%1 — the key must be from 1 to 8</translation>
    </message>
    <message>
        <source>%1 — ключ %2 уже был выше</source>
        <translation>%1 — key %2 came earlier</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Направления из [Presets] пропущены:</source>
        <translation>Directions left out of [Presets]:</translation>
    </message>
    <message>
        <source>Карта записана без привязки для ГИС: %1</source>
        <translation>Map written without its GIS side files: %1</translation>
    </message>
    <message>
        <source>Неверный локатор: %1</source>
        <translation>Wrong locator: %1</translation>
    </message>
    <message>
        <source>Размер карты должен быть от %1 до %2 точек</source>
        <translation>The map&apos;s size must be from %1 to %2 pixels</translation>
    </message>
    <message>
        <source>Радиус карты должен быть от %1 до %2 км</source>
        <translation>The map&apos;s radius must be from %1 to %2 km</translation>
    </message>
    <message>
        <source>Не удалось записать карту %1: %2</source>
        <translation>Could not write map %1: %2</translation>
    </message>
    <message>
        <source>Данные карты повреждены</source>
        <translation>The map data are damaged</translation>
    </message>
    <message>
        <source>хранить настройки в ФАЙЛЕ вместо options.ini (на этот запуск)</source>
        <translation>keep the settings in FILE instead of options.ini (for this run)</translation>
    </message>
    <message>
        <source>лишний аргумент «%1»</source>
        <translation>extra argument “%1”</translation>
    </message>
    <message>
        <source>неизвестный параметр «%1»</source>
        <translation>unknown option “%1”</translation>
    </message>
    <message>
        <source>параметр «%1» не принимает значения</source>
        <translation>option “%1” takes no value</translation>
    </message>
    <message>
        <source>параметру «%1» нужно значение %2</source>
        <translation>option “%1” needs a value %2</translation>
    </message>
    <message>
        <source>параметр «%1»: %2</source>
        <translation>option “%1”: %2</translation>
    </message>
    <message>
        <source>%1: %2
Справка: «%1 --help».
</source>
        <translation>%1: %2
Try &apos;%1 --help&apos;.
</translation>
    </message>
    <message>
        <source>неверное значение %1: «%2»</source>
        <translation>bad value for %1: &apos;%2&apos;</translation>
    </message>
    <message>
        <source>%1: нужно значение</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>Использование: %1 [параметры] ССЫЛКА
</source>
        <translation>Usage: %1 [options] LINK
</translation>
    </message>
    <message>
        <source>неизвестный протокол «%1»</source>
        <translation>unknown protocol &apos;%1&apos;</translation>
    </message>
    <message>
        <source>больше одного пути ссылки</source>
        <translation>more than one link path</translation>
    </message>
    <message>
        <source>не задан путь ссылки</source>
        <translation>no link path given</translation>
    </message>
    <message>
        <source>псевдотерминал</source>
        <translation>pseudo-terminal</translation>
    </message>
    <message>
        <source>открытие дальнего конца</source>
        <translation>opening the far end</translation>
    </message>
    <message>
        <source>%1 существует и не является ссылкой</source>
        <translation>%1 exists and is not a link</translation>
    </message>
    <message>
        <source>создание ссылки</source>
        <translation>making the link</translation>
    </message>
    <message>
        <source>линия оборвалась</source>
        <translation>the line broke</translation>
    </message>
    <message>
        <source>чтение линии</source>
        <translation>reading the line</translation>
    </message>
    <message>
        <source>Использование: zoravek-map ЛОКАТОР [--size N] [--radius КМ] КАРТА.bmp
Строит азимутальную равнопромежуточную карту с центром в квадрате локатора
(4, 6 или 8 знаков) и записывает её 24-битным BMP, а рядом файлы привязки
для ГИС: КАРТА.bpw и КАРТА.bmp.aux.xml.
  --size N     сторона карты в точках, от 200 до 2000 (по умолчанию 400)
  --radius КМ  расстояние от центра до края карты, от 100 до 20004 км
               (по умолчанию 20004: весь мир)
</source>
        <translation>Usage: zoravek-map LOCATOR [--size N] [--radius KM] MAP.bmp
Makes an azimuthal equidistant map centred on the locator&apos;s square
(4, 6 or 8 characters) and writes it as a 24-bit BMP, with GIS side files
beside it: MAP.bpw and MAP.bmp.aux.xml.
  --size N     the map&apos;s side in pixels, 200 to 2000 (default 400)
  --radius KM  distance from the centre to the map&apos;s edge, 100 to 20004 km
               (default 20004: the whole world)
</translation>
    </message>
    <message>
        <source>%1: не целое число: %2</source>
        <translation>%1: not a whole number: %2</translation>
    </message>
    <message>
        <source>%1: нет значения</source>
        <translation>%1: no value</translation>
    </message>
    <message>
        <source>Неизвестный параметр: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>Лишний параметр: %1</source>
        <translation>Extra argument: %1</translation>
    </message>
    <message>
        <source>Нужны локатор и имя файла карты</source>
        <translation>A locator and a map file name are needed</translation>
    </message>
    <message>
        <source>Имя файла карты должно оканчиваться на .bmp: %1</source>
        <translation>The map file name must end in .bmp: %1</translation>
    </message>
    <message>
        <source>Карты: %1</source>
        <translation>Maps: %1</translation>
    </message>
    <message>
        <source>Карта записана: %1</source>
        <translation>Map written: %1</translation>
    </message>
    <message>
        <source>Привязка для ГИС: %1, %2</source>
        <translation>GIS side files: %1, %2</translation>
    </message>
    <message>
        <source>Не удалось создать папку %1: %2</source>
        <translation>Could not make folder %1: %2</translation>
    </message>
    <message>
        <source>Сетевое управление недоступно: %1</source>
        <translation>Network control unavailable: %1</translation>
    </message>
    <message>
        <source>имя длиннее %1 знаков</source>
        <translation>the name is longer than %1 characters</translation>
    </message>
    <message>
        <source>цель длиннее %1 знаков</source>
        <translation>the target is longer than %1 characters</translation>
    </message>
    <message>
        <source>…и ещё %1</source>
        <translation>…and %1 more</translation>
    </message>
    <message>
        <source>%1 — не последовательный порт: это не терминальное устройство.</source>
        <translation>%1 is not a serial port: it is not a terminal device.</translation>
    </message>
    <message>
        <source>%1 — ведущая сторона псевдотерминала, а не порт: укажите его ведомую сторону, /dev/pts/N.</source>
        <translation>%1 is the master side of a pseudo-terminal, not a port: give its slave side, /dev/pts/N.</translation>
    </message>
    <message>
        <source>%1 — терминал самой программы, а не порт контроллера.</source>
        <translation>%1 is this program&apos;s own terminal, not the controller&apos;s port.</translation>
    </message>
    <message>
        <source>Адрес rotctld «%1» не подходит: нужно ХОСТ:ПОРТ с портом от 1 до 65535, адрес IPv6 в скобках, например localhost:4533 или [::1]:4533.</source>
        <translation>The rotctld address “%1” will not do: it takes HOST:PORT with a port from 1 to 65535, an IPv6 address in brackets, for example localhost:4533 or [::1]:4533.</translation>
    </message>
    <message>
        <source>группу %1 не принимает ни один сетевой интерфейс</source>
        <translation>no network interface takes the group %1</translation>
    </message>
    <message>
        <source>неверный адрес «%1» в [Network] Senders: нужны IP-адреса через запятую, например 192.168.1.20</source>
        <translation>wrong address “%1” in [Network] Senders: IP addresses separated by commas are needed, e.g. 192.168.1.20</translation>
    </message>
    <message>
        <source>%1 (группа на %2)</source>
        <translation>%1 (group on %2)</translation>
    </message>
    <message>
        <source>N1MM: курс не отправляется на %1: %2</source>
        <translation>N1MM: the heading cannot be sent to %1: %2</translation>
    </message>
    <message>
        <source>%1: датаграммы принимаются на %2</source>
        <translation>%1: datagrams received on %2</translation>
    </message>
    <message>
        <source>Отброшено датаграмм с чужих адресов: %1 (другие компьютеры станции — в [Network] Senders)</source>
        <translation>Datagrams dropped from other addresses: %1 (the station’s other computers go in [Network] Senders)</translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Комментарий после «;» пишется на отдельной строке.</source>
        <translation>A comment after “;” goes on a line of its own.</translation>
    </message>
    <message>
        <source>неверный адрес «%1» в [Network] %2: нужно АДРЕС:ПОРТ, например %3</source>
        <translation>wrong address “%1” in [Network] %2: HOST:PORT is needed, e.g. %3</translation>
    </message>
    <message>
        <source>Неверный параметр команды</source>
        <translation>Invalid command parameter</translation>
    </message>
    <message>
        <source>Не хватает памяти</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Hamlib этого пока не умеет</source>
        <translation>Hamlib cannot do that yet</translation>
    </message>
    <message>
        <source>Внутренняя ошибка Hamlib</source>
        <translation>Hamlib internal error</translation>
    </message>
    <message>
        <source>Значение команды урезано</source>
        <translation>Command value truncated</translation>
    </message>
    <message>
        <source>Цель команды недоступна</source>
        <translation>Command target unavailable</translation>
    </message>
    <message>
        <source>Ошибка на шине связи</source>
        <translation>Error on the bus</translation>
    </message>
    <message>
        <source>Шина связи занята</source>
        <translation>The bus is busy</translation>
    </message>
    <message>
        <source>Неверный аргумент вызова Hamlib</source>
        <translation>Invalid argument to Hamlib</translation>
    </message>
    <message>
        <source>Неверный VFO</source>
        <translation>Invalid VFO</translation>
    </message>
    <message>
        <source>Значение вне допустимых пределов</source>
        <translation>Value out of range</translation>
    </message>
    <message>
        <source>Функция Hamlib устарела</source>
        <translation>Hamlib function deprecated</translation>
    </message>
    <message>
        <source>Ошибка защиты Hamlib</source>
        <translation>Hamlib security error</translation>
    </message>
    <message>
        <source>Контроллер выключен</source>
        <translation>The controller is off</translation>
    </message>
    <message>
        <source>Ошибка Hamlib %1</source>
        <translation>Hamlib error %1</translation>
    </message>
    <message>
        <source>Введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или широту и долготу</source>
        <translation>Type an azimuth (0–360), a locator (PM95), a callsign (JA1ABC) or a latitude and longitude</translation>
    </message>
    <message>
        <source>например 192.168.1.20:4533</source>
        <translation>e.g. 192.168.1.20:4533</translation>
    </message>
    <message>
        <source>Вне диапазона %1: </source>
        <translation>Outside the range %1: </translation>
    </message>
    <message>
        <source>нужно ОТ..ДО, например 0..450 или -180..540</source>
        <translation>FROM..TO is needed, for example 0..450 or -180..540</translation>
    </message>
    <message>
        <source>Настройка [Rotator] Range=%1 не подходит: %2. Взято 0..360.</source>
        <translation>The setting [Rotator] Range=%1 does not fit: %2. 0..360 is taken.</translation>
    </message>
    <message>
        <source>трёхзначный протокол считает от 000 до 999</source>
        <translation>the three-digit protocol counts from 000 to 999</translation>
    </message>
    <message>
        <source>модель поворачивается только в пределах %1..%2</source>
        <translation>the model turns only within %1..%2</translation>
    </message>
    <message>
        <source>Кабель не закручен: %1 в первом обороте %2</source>
        <translation>The cable is not wound: %1 is in the first turn of %2</translation>
    </message>
    <message>
        <source>Разматываю кабель: %1 → %2</source>
        <translation>Unwinding the cable: %1 → %2</translation>
    </message>
    <message>
        <source>через север</source>
        <translation>through the north</translation>
    </message>
    <message>
        <source>через юг</source>
        <translation>through the south</translation>
    </message>
    <message>
        <source>через восток</source>
        <translation>through the east</translation>
    </message>
    <message>
        <source>через запад</source>
        <translation>through the west</translation>
    </message>
    <message>
        <source>0..360, например 0..450 или -180..180</source>
        <translation>0..360, for example 0..450 or -180..180</translation>
    </message>
    <message>
        <source>Диапазон поворота:</source>
        <translation>Rotation range:</translation>
    </message>
    <message>
        <source>Диапазон поворота: нужно ОТ..ДО, например 0..450 или -180..540.</source>
        <translation>Rotation range: FROM..TO is needed, for example 0..450 or -180..540.</translation>
    </message>
    <message>
        <source>Диапазон поворота %1: %2.</source>
        <translation>Rotation range %1: %2.</translation>
    </message>
    <message>
        <source>Размотка: диапазон не задан ([Rotator] Range)</source>
        <translation>Unwind: no range is set ([Rotator] Range)</translation>
    </message>
    <message>
        <source>Размотка: положение антенны ещё не известно</source>
        <translation>Unwind: where the antenna points is not known yet</translation>
    </message>
    <message>
        <source>PstRotator — стоп</source>
        <translation>PstRotator — stop</translation>
    </message>
    <message>
        <source>PstRotator: парковка не задана ([Rotator] Park)</source>
        <translation>PstRotator: no park is set ([Rotator] Park)</translation>
    </message>
    <message>
        <source>PstRotator → парковка</source>
        <translation>PstRotator → park</translation>
    </message>
    <message>
        <source>[Rotator] MoveTimeout=%1: нужно число секунд от 0 до 3600 (0 — выключено)</source>
        <translation>[Rotator] MoveTimeout=%1: a number of seconds from 0 to 3600 is needed (0: off)</translation>
    </message>
    <message>
        <source>[Rotator] ParkAfter=%1: нужно число минут от 0 до 1440 (0 — выключено)</source>
        <translation>[Rotator] ParkAfter=%1: a number of minutes from 0 to 1440 is needed (0: off)</translation>
    </message>
    <message>
        <source>[Rotator] ParkAfter=%1: парковка не задана ([Rotator] Park)</source>
        <translation>[Rotator] ParkAfter=%1: no park is set ([Rotator] Park)</translation>
    </message>
    <message>
        <source>Поворот не закончился за %1 с — стоп</source>
        <translation>The turn did not end within %1 s — stopped</translation>
    </message>
    <message>
        <source>Нет команд %1 мин — парковка</source>
        <translation>No command for %1 min — parking</translation>
    </message>
    <message>
        <source>
Имитирует контроллер поворотного устройства на псевдотерминале. ССЫЛКА становится символической
ссылкой на дальний конец терминала (старая ссылка на этом месте заменяется, при выходе ссылка
удаляется); откройте её как порт программы, например ComPort1=/tmp/rotator в разделе [ComPort]
файла options.ini.

Антенна поворачивается между механическими упорами на севере (0 и 360 градусов) и никогда не
проходит через север: от 350 к 10 она идёт обратно через 180. С --range ОТ..ДО упоры стоят на
ОТ и ДО в счёте контроллера: 0..450 — как Yaesu на 450 градусов, первая четверть за севером
достижима двумя путями; -180..180 — упор на юге; -180..540 — как считает SPID. Через упор
антенна не проходит никогда, и сообщает она счёт в этих пределах. Угол места, если он есть в
протоколе, меняется от 0 до 180 градусов с той же скоростью. Стоп останавливает её на месте.

Протоколы (--protocol ИМЯ), как на них говорят контроллеры (9600 8N1 на настоящей линии):
  digits (по умолчанию) собственный контроллер программы:
    принято &quot;NNN&quot; CR    повернуть к азимуту NNN (три цифры; больше 360 — до упора)
    принят один CR      остановиться, где стоит антенна
    всё остальное       не замечается
    послано &quot;NNN&quot; CR    текущий азимут, три цифры, каждые --interval мс; 1..360, север
                        передаётся как 360, никогда как 000; с --range дальше 360 — счёт
                        как есть, 000..ДО
  В digits и gs232b три цифры без знака: счёт ниже 0 передаётся азимутом (-90 как 270), и
  команда дальше ДО на диапазоне ниже 0 — азимут, который ищется ниже 0 (270 — это -90).
  gs232b                Yaesu GS-232B (модели Hamlib 603 и 611); команды кончаются CR:
    &quot;C2&quot;                ответ &quot;AZ=aaa  EL=eee&quot; CR LF (&quot;C&quot;: только азимут, &quot;B&quot;: только угол места)
    &quot;Waaa eee&quot;          повернуть к азимуту aaa и углу места eee (&quot;Maaa&quot;: только азимут)
    &quot;S&quot;                 стоп (&quot;A&quot;: только азимут, &quot;E&quot;: только угол места); &quot;R&quot;, &quot;L&quot;, &quot;U&quot;, &quot;D&quot;
                        поворачивают до упора; &quot;X1&quot;..&quot;X4&quot; принимаются; на всё остальное &quot;?&gt;&quot;
  rot2prog, md01        SPID Rot2Prog (модель Hamlib 901) и MD-01/02 в режиме Rot2Prog
                        (модель 903): 13-байтовые кадры команд &quot;W&quot; H1..H4 PH V1..V4 PV K &quot; &quot;
                        (K: 0x2F поворот, 0x1F чтение, 0x0F стоп); на чтение и стоп приходит
                        12-байтовый кадр положения в десятых долях градуса, на md01 и на поворот
  easycomm              Easycomm II (модель Hamlib 202); слова кончаются пробелом, строки — LF
                        или CR: на &quot;AZ EL&quot; ответ &quot;AZ180.0 EL10.0&quot; LF, на &quot;AZ&quot; или &quot;EL&quot; — одна
                        ось; &quot;AZ123.4&quot;, &quot;EL12.3&quot; поворачивают; &quot;SA&quot;, &quot;SE&quot; останавливают ось;
                        &quot;ML&quot;, &quot;MR&quot;, &quot;MU&quot;, &quot;MD&quot; поворачивают до упора
Во всех протоколах, кроме digits, контроллер говорит только в ответ, если не задан --flood.

Параметры:
  --protocol ИМЯ       протокол контроллера (по умолчанию digits)
  --range ОТ..ДО       упоры в счёте контроллера, в пределах -180..540 (по умолчанию 0..360)
  --start ГРАД         начальный азимут в пределах --range (по умолчанию 180, или ближайший
                       упор)
  --elevation ГРАД     начальный угол места, 0..180 (по умолчанию 0)
  --speed ГРАД         скорость поворота в градусах в секунду (по умолчанию 6)
  --interval МС        время между сообщениями без запроса в миллисекундах (по умолчанию 250)
  --malformed N        каждое N-е сообщение искажено (digits: &quot;x?!&quot; CR)
  --short N            в каждом N-м сообщении нет первого байта
  --flood              сообщать без запроса так часто, как позволяет линия 9600 бит/с (каждые
                       4.17 мс), в любом протоколе
  --hangup-after N     после N сообщений закрыть линию и выйти
  --come-back МС       вместе с --hangup-after: не выходить, а через МС миллисекунд вернуться
                       на той же ссылке с новой линией, как вынутый и снова вставленный
                       адаптер; и так после каждых N сообщений
  --silent             выполнять команды, но не посылать ни сообщений, ни ответов, как
                       выключенный контроллер за подключённым адаптером
  --garbage ТЕКСТ      послать ТЕКСТ один раз перед первым сообщением; понимаются \r, \n,
                       \\ и \xHH
  --verbose            писать команды и сообщения в стандартный поток ошибок
  -h, --help           показать этот текст
</source>
        <translation>
Simulates a rotator controller on a pseudo-terminal. LINK becomes a symbolic link to the
terminal&apos;s far end (a stale link there is replaced; the link is removed at exit); open it as the
program&apos;s port, e.g. ComPort1=/tmp/rotator in the [ComPort] section of options.ini.

The rotator turns between mechanical end stops at north (0 and 360 degrees) and never wraps
around: from 350 to 10 it turns back through 180. With --range FROM..TO the end stops stand at
FROM and TO in the controller&apos;s count: 0..450 as a 450-degree Yaesu, the first quarter past north
reachable two ways; -180..180 a stop at south; -180..540 as SPID counts. The rotator never turns
through an end stop, and reports its count within them. Its elevation, where a protocol has one, turns
between 0 and 180 degrees at the same speed. A stop stops it where it is.

Protocols (--protocol NAME), as the controllers speak them (9600 8N1 on a real line):
  digits (the default)  the program&apos;s own controller:
    received &quot;NNN&quot; CR   turn toward azimuth NNN (three digits; above 360 goes to the end stop)
    received CR alone   stop where the antenna is
    anything else       ignored
    sent &quot;NNN&quot; CR       the present azimuth, three digits, every --interval ms; 1..360, north
                        is reported as 360, never 000; with a --range past 360 the count as it
                        stands, 000..TO
  In digits and gs232b three digits have no sign: a count below 0 is sent as the compass azimuth
  (-90 as 270), and on a range below 0 a command past TO is a compass azimuth, found below 0 (270
  is -90).
  gs232b                Yaesu GS-232B (Hamlib models 603 and 611); commands end with CR:
    &quot;C2&quot;                answers &quot;AZ=aaa  EL=eee&quot; CR LF (&quot;C&quot;: azimuth only, &quot;B&quot;: elevation only)
    &quot;Waaa eee&quot;          turn toward azimuth aaa and elevation eee (&quot;Maaa&quot;: azimuth only)
    &quot;S&quot;                 stop (&quot;A&quot;: azimuth only, &quot;E&quot;: elevation only); &quot;R&quot;, &quot;L&quot;, &quot;U&quot;, &quot;D&quot; turn
                        toward an end stop; &quot;X1&quot;..&quot;X4&quot; are accepted; anything else gets &quot;?&gt;&quot;
  rot2prog, md01        SPID Rot2Prog (Hamlib model 901) and MD-01/02 in its Rot2Prog mode
                        (model 903): 13-byte command frames &quot;W&quot; H1..H4 PH V1..V4 PV K &quot; &quot;
                        (K: 0x2F turn, 0x1F read, 0x0F stop); a read or a stop gets a 12-byte
                        position frame in tenths of a degree, and on md01 a turn gets one too
  easycomm              Easycomm II (Hamlib model 202); words end with a space, lines with LF
                        or CR: &quot;AZ EL&quot; answers &quot;AZ180.0 EL10.0&quot; LF, &quot;AZ&quot; or &quot;EL&quot; alone one
                        axis; &quot;AZ123.4&quot;, &quot;EL12.3&quot; turn; &quot;SA&quot;, &quot;SE&quot; stop an axis; &quot;ML&quot;, &quot;MR&quot;,
                        &quot;MU&quot;, &quot;MD&quot; turn toward an end stop
In every protocol but digits the controller speaks only when asked, unless --flood is given.

Options:
  --protocol NAME      the controller&apos;s protocol (default digits)
  --range FROM..TO     the end stops in the controller&apos;s count, within -180..540 (default
                       0..360)
  --start DEG          starting azimuth within --range (default 180, or the nearest end stop)
  --elevation DEG      starting elevation, 0..180 (default 0)
  --speed DEG          turning speed in degrees per second (default 6)
  --interval MS        time between unasked reports in milliseconds (default 250)
  --malformed N        every Nth report is garbled (digits: &quot;x?!&quot; CR)
  --short N            every Nth report lacks its first byte
  --flood              report unasked as fast as a 9600 bit/s line carries reports (every
                       4.17 ms), in every protocol
  --hangup-after N     close the line after N reports and exit
  --come-back MS       with --hangup-after: instead of exiting, come back on the same link MS
                       milliseconds later with a new line, as an adapter unplugged and plugged
                       in again; again after every N reports
  --silent             follow commands but send no reports or answers, as a controller switched
                       off behind an adapter still plugged in
  --garbage TEXT       send TEXT once before the first report; \r, \n, \\ and \xHH are
                       understood
  --verbose            log commands and reports to standard error
  -h, --help           show this text
</translation>
    </message>
    <message>
        <source>неверное значение %1: «%2» (нужно ОТ..ДО в пределах -180..540, ОТ меньше ДО, например 0..450)</source>
        <translation>bad value for %1: &apos;%2&apos; (FROM..TO is needed within -180..540, FROM below TO, e.g. 0..450)</translation>
    </message>
    <message>
        <source>начальный азимут %1 вне --range %2..%3</source>
        <translation>starting azimuth %1 outside --range %2..%3</translation>
    </message>
    <message>
        <source> (от центра карты)</source>
        <translation> (from the map&apos;s centre)</translation>
    </message>
    <message>
        <source>%1%2, за горизонтом; длинный путь %3°</source>
        <translation>%1%2, below the horizon; long path %3°</translation>
    </message>
    <message>
        <source>%1%2, над горизонтом; длинный путь %3°</source>
        <translation>%1%2, above the horizon; long path %3°</translation>
    </message>
    <message>
        <source>Солнце</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>Луна</source>
        <translation>Moon</translation>
    </message>
    <message>
        <source>Ctrl+T: сначала наведите антенну на Солнце или Луну (в «Цель:» СОЛНЦЕ или ЛУНА)</source>
        <translation>Ctrl+T: first aim the antenna at the Sun or the Moon (SUN or MOON in “Target:”)</translation>
    </message>
    <message>
        <source>Ctrl+T: не задан локатор станции ([Station] Locator)</source>
        <translation>Ctrl+T: no station locator is set ([Station] Locator)</translation>
    </message>
    <message>
        <source>Слежение за Солнцем: антенна поворачивается вслед; СТОП или щелчок — прекратить</source>
        <translation>Following the Sun: the antenna turns after it; STOP or a click ends it</translation>
    </message>
    <message>
        <source>Слежение за Луной: антенна поворачивается вслед; СТОП или щелчок — прекратить</source>
        <translation>Following the Moon: the antenna turns after it; STOP or a click ends it</translation>
    </message>
    <message>
        <source>Слежение за Солнцем прекращено</source>
        <translation>Following the Sun stopped</translation>
    </message>
    <message>
        <source>Слежение за Луной прекращено</source>
        <translation>Following the Moon stopped</translation>
    </message>
    <message>
        <source>веб-страница на этом адресе вместо [Web] Listen (на этот запуск; пусто — выключить)</source>
        <translation>the web page on this address instead of [Web] Listen (for this run; empty turns it off)</translation>
    </message>
    <message>
        <source>ИМЯ</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>нужно от 1 до 32 латинских букв, цифр, «.», «_» или «-»</source>
        <translation>it takes 1 to 32 Latin letters, digits, “.”, “_” or “-”</translation>
    </message>
    <message>
        <source>с --add-web-user: наблюдатель (только смотрит), а не оператор</source>
        <translation>with --add-web-user: a viewer (only watches), not an operator</translation>
    </message>
    <message>
        <source>параметр «--viewer» нужен только с --add-web-user</source>
        <translation>option “--viewer” goes only with --add-web-user</translation>
    </message>
    <message>
        <source>Файл учётных записей %1 больше %2: он оставлен как есть</source>
        <translation>The accounts file %1 is larger than %2: it is left as it is</translation>
    </message>
    <message>
        <source>Файл учётных записей %1 — не обычный файл</source>
        <translation>The accounts file %1 is not a regular file</translation>
    </message>
    <message>
        <source>Не удаётся прочитать файл учётных записей %1: %2</source>
        <translation>Cannot read the accounts file %1: %2</translation>
    </message>
    <message>
        <source>Не удаётся запустить libsodium: нет источника случайных чисел</source>
        <translation>Cannot start libsodium: no source of random numbers</translation>
    </message>
    <message>
        <source>Имя «%1» не годится: нужно от 1 до 32 латинских букв, цифр, «.», «_» или «-»</source>
        <translation>The name “%1” does not fit: it takes 1 to 32 Latin letters, digits, “.”, “_” or “-”</translation>
    </message>
    <message>
        <source>Пароль пуст</source>
        <translation>The password is empty</translation>
    </message>
    <message>
        <source>Не хватает памяти, чтобы вычислить хеш пароля</source>
        <translation>Not enough memory to hash the password</translation>
    </message>
    <message>
        <source>Не удаётся записать файл учётных записей %1: %2</source>
        <translation>Cannot write the accounts file %1: %2</translation>
    </message>
    <message>
        <source>не удаётся прочитать пароль: %1</source>
        <translation>cannot read the password: %1</translation>
    </message>
    <message>
        <source>пароль длиннее %1 байт — учётная запись не сохранена</source>
        <translation>the password is longer than %1 bytes; the account was not stored</translation>
    </message>
    <message>
        <source>Пароль для «%1»: </source>
        <translation>Password for “%1”: </translation>
    </message>
    <message>
        <source>Повторите пароль: </source>
        <translation>The password again: </translation>
    </message>
    <message>
        <source>пароли не совпадают — учётная запись не сохранена</source>
        <translation>the passwords differ; the account was not stored</translation>
    </message>
    <message>
        <source>пароль пуст — учётная запись не сохранена</source>
        <translation>the password is empty; the account was not stored</translation>
    </message>
    <message>
        <source>Учётная запись оператора «%1» сохранена в %2
</source>
        <translation>Operator account “%1” stored in %2
</translation>
    </message>
    <message>
        <source>Учётная запись наблюдателя «%1» сохранена в %2
</source>
        <translation>Viewer account “%1” stored in %2
</translation>
    </message>
    <message>
        <source>неверный адрес «%1» в [Web] Listen: нужно АДРЕС:ПОРТ, например %2</source>
        <translation>wrong address “%1” in [Web] Listen: it takes HOST:PORT, for example %2</translation>
    </message>
    <message>
        <source>Веб-страница на %1 не открыта: нет файла [Web] %2 %3</source>
        <translation>The web page on %1 is not open: there is no file [Web] %2 %3</translation>
    </message>
    <message>
        <source>Веб-страница на %1 не открыта: файл [Web] %2 %3 больше %4</source>
        <translation>The web page on %1 is not open: the file [Web] %2 %3 is larger than %4</translation>
    </message>
    <message>
        <source>Веб-страница на %1 не открыта: [Web] %2 %3 — не обычный файл</source>
        <translation>The web page on %1 is not open: [Web] %2 %3 is not a regular file</translation>
    </message>
    <message>
        <source>Веб-страница на %1 не открыта: не удаётся прочитать [Web] %2 %3: %4</source>
        <translation>The web page on %1 is not open: cannot read [Web] %2 %3: %4</translation>
    </message>
    <message>
        <source>Веб-страница на %1 не открыта: без шифрования она открывается только на этом компьютере (127.0.0.1, ::1 или localhost), для другого адреса нужны [Web] Certificate= и [Web] Key= (файлы PEM)</source>
        <translation>The web page on %1 is not open: without encryption it opens only on this computer (127.0.0.1, ::1 or localhost); another address needs [Web] Certificate= and [Web] Key= (PEM files)</translation>
    </message>
    <message>
        <source>добавить или заменить учётную запись веб-страницы и выйти; пароль — строкой со стандартного ввода, с терминала — дважды без эха</source>
        <translation>add or replace an account of the web page and exit; the password as a line on standard input, or twice without echo from a terminal</translation>
    </message>
    <message>
        <source>Небо над картой скрыто</source>
        <translation>The sky over the map hidden</translation>
    </message>
    <message>
        <source>Небо над картой: Солнце, Луна и серая линия (Ctrl+G — скрыть)</source>
        <translation>The sky over the map: the Sun, the Moon and the grey line (Ctrl+G hides it)</translation>
    </message>
</context>
</TS>
