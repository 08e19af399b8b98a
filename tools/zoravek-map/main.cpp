// SPDX-License-Identifier: GPL-3.0-or-later
// Makes an azimuthal equidistant map for a station's Maidenhead locator and writes it as a 24-bit
// bitmap that Зоравек loads as its map.

#include "mapmaker/georef.h"
#include "mapmaker/mapmaker.h"
#include "mapmaker/worlddata.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char kUsage[]
    = "Использование: zoravek-map ЛОКАТОР [--size N] [--radius КМ] КАРТА.bmp\n"
      "Строит азимутальную равнопромежуточную карту с центром в квадрате локатора\n"
      "(4, 6 или 8 знаков) и записывает её 24-битным BMP, а рядом файлы привязки\n"
      "для ГИС: КАРТА.bpw и КАРТА.bmp.aux.xml.\n"
      "  --size N     сторона карты в точках, от 200 до 2000 (по умолчанию 400)\n"
      "  --radius КМ  расстояние от центра до края карты, от 100 до 20004 км\n"
      "               (по умолчанию 20004: весь мир)\n";

struct Failure
{
    std::string message;
};

int Number(std::string_view option, std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw Failure { std::string(option) + ": не целое число: " + std::string(text) };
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
                throw Failure { std::string(a) + ": нет значения" };
            (a == "--size" ? args.request.size : args.request.radiusKm) = Number(a, argv[++i]);
        } else if (a.size() > 1 && a.front() == '-') {
            throw Failure { "Неизвестный параметр: " + std::string(a) };
        } else if (!locator) {
            locator = a;
        } else if (!out) {
            out = a;
        } else {
            throw Failure { "Лишний параметр: " + std::string(a) };
        }
    }
    if (!locator || !out)
        throw Failure { "Нужны локатор и имя файла карты" };
    // The bytes are a bitmap whatever the name says; another ending would mislead every viewer.
    if (!zoravek::mapmaker::HasBmpEnding(*out))
        throw Failure { "Имя файла карты должно оканчиваться на .bmp: " + *out };
    args.request.locator = *locator;
    args.out = *out;
    return args;
}

} // namespace

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("zoravek-map %s\nКарты: %s\n", ZORAVEK_VERSION,
                zoravek::mapmaker::kWorldDataCredit);
            return 0;
        }
    }
    try {
        const Arguments args = Parse(argc, argv);
        const std::string unplaced = zoravek::mapmaker::MakeMapFile(args.request, args.out);
        std::printf("Карта записана: %s\n", args.out.c_str());
        if (unplaced.empty())
            std::printf("Привязка для ГИС: %s, %s\n",
                zoravek::mapmaker::WorldFilePath(args.out).c_str(),
                zoravek::mapmaker::AuxXmlPath(args.out).c_str());
        else
            std::fprintf(stderr, "zoravek-map: %s\n", unplaced.c_str());
    } catch (const Failure& f) {
        std::fprintf(stderr, "zoravek-map: %s\n\n%s", f.message.c_str(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoravek-map: %s\n", e.what());
        return 1;
    }
    return 0;
}
