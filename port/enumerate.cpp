// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/path_exists.h"
#include "core/text.h"
#include "port/comport.h"
#include "port/device_watch.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <climits>
#include <memory>
#include <string_view>

namespace zoravek {

namespace {
    namespace fs = std::filesystem;

    // Legacy 8250 ports get a ttyS entry each whether a UART answers or not; serial core marks
    // the ones with no UART found as type 0.
    bool IsUnknownUart(const std::string& entry)
    {
        std::ifstream type(entry + "/type");
        int value = -1;
        return type >> value && value == 0;
    }

    // The name in lower case, as wide text in the user's locale; bytes that are not valid text
    // in it stay as they are.
    std::wstring CaseFolded(const std::string& name)
    {
        std::wstring wide;
        std::mbstate_t state {};
        const char* p = name.data();
        const char* end = p + name.size();
        while (p < end) {
            wchar_t c = 0;
            const std::size_t n = std::mbrtowc(&c, p, static_cast<std::size_t>(end - p), &state);
            if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
                c = static_cast<wchar_t>(static_cast<unsigned char>(*p));
                state = {};
                ++p;
            } else {
                p += n;
            }
            wide.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
        }
        return wide;
    }

    std::string FirstLine(const fs::path& file)
    {
        std::string line;
        std::getline(std::ifstream(file), line);
        return line;
    }
} // namespace

std::string PortDescription(
    const std::string& name, const std::string& sysfsRoot, const std::string& byIdFolder)
{
    struct Item
    {
        const char* file;
        std::string label;
    };
    const Item items[] = {
        { "manufacturer", Text::tr("Производитель") },
        { "product", Text::tr("Изделие") },
        { "serial", Text::tr("Серийный номер") },
    };
    std::string text;
    std::error_code error;
    // The adapter's USB device lies a few folders above the terminal's: the first folder up
    // that names a manufacturer, a product or a serial number.
    fs::path folder = fs::canonical(fs::path(sysfsRoot) / name / "device", error);
    for (int up = 0; !error && up < 4 && !folder.empty() && folder != folder.root_path(); ++up) {
        bool found = false;
        for (const Item& item : items) {
            const std::string value = FirstLine(folder / item.file);
            if (value.empty())
                continue;
            found = true;
            text += item.label + ": " + value + "\n";
        }
        if (found)
            break;
        folder = folder.parent_path();
    }
    const std::string identity = StableIdentity(DeviceFolders { "", byIdFolder }, name);
    if (!identity.empty())
        text += "by-id: " + identity + "\n";
    if (!text.empty())
        text.pop_back();
    return text;
}

std::optional<std::vector<std::string>> EnumComPorts(const std::string& sysfsRoot)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(sysfsRoot.c_str()), ::closedir);
    if (!dir)
        return std::nullopt;

    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = sysfsRoot + "/" + name;
        // Virtual terminals and pseudo-terminals have no device behind them. The system links
        // them into its virtual devices, which have none: told by the link alone, without
        // asking sysfs for a "device" that is not there, slow as that is for each of the dozens.
        char link[PATH_MAX];
        const ssize_t length = ::readlinkat(::dirfd(dir.get()), entry->d_name, link, sizeof link);
        if (length > 0
            && std::string_view(link, static_cast<std::size_t>(length)).find("/virtual/")
                != std::string_view::npos)
            continue;
        if (!PathExists(path + "/device"))
            continue;
        if (name.rfind("ttyS", 0) == 0 && IsUnknownUart(path))
            continue;
        names.push_back(name);
    }

    // Text order without regard to case: ttyS10 lies between ttyS1 and ttyS2.
    std::vector<std::pair<std::wstring, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names)
        keyed.emplace_back(CaseFolded(name), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = std::wcscoll(a.first.c_str(), b.first.c_str());
        return order != 0 ? order < 0 : a.second < b.second;
    });
    names.clear();
    for (auto& [key, name] : keyed)
        names.push_back(std::move(name));
    return names;
}

} // namespace zoravek
