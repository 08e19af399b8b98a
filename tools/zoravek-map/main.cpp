// SPDX-License-Identifier: GPL-3.0-or-later
// Makes an azimuthal equidistant map for a station's Maidenhead locator and writes it as a 24-bit
// bitmap that Зоравек loads as its map.

#include "core/text.h"
#include "mapmaker/georef.h"
#include "mapmaker/mapmaker.h"
#include "mapmaker/worlddata.h"
#include "translation/translation.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using zoravek::Text;

std::string Usage()
{
    return Text::tr("Использование: zoravek-map ЛОКАТОР [--size N] [--radius КМ] КАРТА.bmp\n"
                    "Строит азимутальную равнопромежуточную карту с центром в квадрате локатора\n"
                    "(4, 6 или 8 знаков) и записывает её 24-битным BMP, а рядом файлы привязки\n"
                    "для ГИС: КАРТА.bpw и КАРТА.bmp.aux.xml.\n"
                    "  --size N     сторона карты в точках, от 200 до 2000 (по умолчанию 400)\n"
                    "  --radius КМ  расстояние от центра до края карты, от 100 до 20004 км\n"
                    "               (по умолчанию 20004: весь мир)\n");
}

struct Failure
{
    std::string message;
};

int Number(std::string_view option, std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw Failure { Text::tr("%1: не целое число: %2", option, text) };
    return value;
}

struct Arguments
{
    zoravek::mapmaker::MapRequest request;
    std::string out;
};

Arguments Parse(int argc, char* argv[])
{
    Arguments args;
    std::optional<std::string> locator;
    std::optional<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--size" || a == "--radius") {
            if (i + 1 >= argc)
                throw Failure { Text::tr("%1: нет значения", a) };
            (a == "--size" ? args.request.size : args.request.radiusKm) = Number(a, argv[++i]);
        } else if (a.size() > 1 && a.front() == '-') {
            throw Failure { Text::tr("Неизвестный параметр: %1", a) };
        } else if (!locator) {
            locator = a;
        } else if (!out) {
            out = a;
        } else {
            throw Failure { Text::tr("Лишний параметр: %1", a) };
        }
    }
    if (!locator || !out)
        throw Failure { Text::tr("Нужны локатор и имя файла карты") };
    // The bytes are a bitmap whatever the name says; another ending would mislead every viewer.
    if (!zoravek::mapmaker::HasBmpEnding(*out))
        throw Failure { Text::tr("Имя файла карты должно оканчиваться на .bmp: %1", *out) };
    args.request.locator = *locator;
    args.out = *out;
    return args;
}

} // namespace

int main(int argc, char* argv[])
{
    // Its help, complaints and the map's labels in the desktop's language.
    zoravek::SpeakLanguage(zoravek::LanguageOfThisDesktop());
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("zoravek-map %s\n", ZORAVEK_VERSION);
            std::puts(Text::tr("Карты: %1", zoravek::mapmaker::kWorldDataCredit).c_str());
            return 0;
        }
    }
    try {
        const Arguments args = Parse(argc, argv);
        const std::string unplaced = zoravek::mapmaker::MakeMapFile(args.request, args.out);
        std::puts(Text::tr("Карта записана: %1", args.out).c_str());
        if (unplaced.empty()) {
            const std::string world = zoravek::mapmaker::WorldFilePath(args.out);
            const std::string aux = zoravek::mapmaker::AuxXmlPath(args.out);
            std::puts(Text::tr("Привязка для ГИС: %1, %2", world, aux).c_str());
        } else {
            std::fprintf(stderr, "zoravek-map: %s\n", unplaced.c_str());
        }
    } catch (const Failure& f) {
        std::fprintf(stderr, "zoravek-map: %s\n\n%s", f.message.c_str(), Usage().c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoravek-map: %s\n", e.what());
        return 1;
    }
    return 0;
}
