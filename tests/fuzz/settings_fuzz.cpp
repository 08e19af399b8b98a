// SPDX-License-Identifier: GPL-3.0-or-later
// Any settings file reads without harm; after any writes each written value reads back unchanged
// (names in any letter case, values with blanks at either end too) and every other line of the
// file is still there, in order; a value with a line break or a NUL is refused, the file untouched.

#include "settings/inifile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The lines without their line ends (LF or CR LF). A last line without a line feed keeps a CR it
// ends in: it may get a line feed, which makes that CR part of its line end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        std::string line = text.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = lf + 1;
    }
    return lines;
}

// Printable bytes, no line break.
std::string Printable(FuzzedDataProvider& data, const char* forbidden, std::size_t max)
{
    std::string raw = data.ConsumeRandomLengthString(max);
    std::string out;
    for (char c : raw)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && !std::strchr(forbidden, c))
            out += c;
    return out;
}

// A section or key name the program could write: no blanks at either end, and a key that does not
// look like a comment or a section header.
std::string Name(FuzzedDataProvider& data, const char* forbidden, std::size_t max)
{
    std::string out = Trim(Printable(data, forbidden, max));
    while (!out.empty() && (out[0] == ';' || out[0] == '[' || out[0] == ' '))
        out.erase(0, 1);
    return Trim(out);
}

// A value: anything printable. Blanks at either end are kept by quoting, so they may be there too.
std::string Value(FuzzedDataProvider& data)
{
    return Printable(data, "", 64);
}

// A line as the reader sees it: a section header starts with '[' (its name ends at ']' or at the
// end of the line), a key line holds '='; comments start with ';'.
bool SectionName(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    const std::size_t close = t.find(']');
    name = Lower(Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
    return true;
}

// A UTF-8 byte order mark before the first line is not part of it.
std::string WithoutBom(const std::string& text)
{
    return text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
}

void RemoveFile();

std::string Path()
{
    // In memory where there is such a folder: every write syncs the file.
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static const std::string path
        = folder + "/zoravek-settings-fuzz-" + std::to_string(getpid()) + ".ini";
    static const bool cleanup = std::atexit(RemoveFile) == 0;
    (void)cleanup;
    return path;
}

void RemoveFile()
{
    std::remove(Path().c_str());
}

std::string FileText()
{
    std::ifstream in(Path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string original = data.ConsumeRandomLengthString(4096);
    {
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << original;
    }
    zoravek::TIniFile ini(Path());
    ini.ReadSetting(Name(data, "]", 16), Name(data, "=", 16), "");

    std::map<std::pair<std::string, std::string>, std::string> written;
    const int writes = data.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < writes; ++i) {
        const std::string section = Name(data, "]", 12);
        const std::string key = Name(data, "=", 12);
        const std::string value = Value(data);
        if (section.empty() || key.empty())
            continue;
        ini.WriteSetting(section, key, value);
        written[{ Lower(section), Lower(key) }] = value;
        for (const auto& [name, expected] : written)
            if (ini.ReadSetting(name.first, name.second, "") != expected) {
                std::fprintf(stderr, "[%s] %s reads back other than [%s]\n", name.first.c_str(),
                    name.second.c_str(), expected.c_str());
                std::abort();
            }
    }

    // A value with a line break or a NUL would corrupt the file: the write is refused and the file
    // stays as it was.
    if (data.ConsumeBool()) {
        const std::string section = Name(data, "]", 12);
        const std::string key = Name(data, "=", 12);
        std::string value = Value(data);
        const char breaks[] = { '\r', '\n', '\0' };
        value.insert(data.ConsumeIntegralInRange<std::size_t>(0, value.size()), 1,
            breaks[data.ConsumeIntegralInRange(0, 2)]);
        const std::string before = FileText();
        bool refused = false;
        try {
            ini.WriteSetting(section.empty() ? "s" : section, key.empty() ? "k" : key, value);
        } catch (const zoravek::EIniFileException&) {
            refused = true;
        }
        if (!refused || FileText() != before)
            std::abort();
    }

    // Lines that are not assignments to a written key stay, in their order.
    std::set<std::pair<std::string, std::string>> touched;
    for (const auto& entry : written)
        touched.insert(entry.first);
    std::vector<std::string> kept;
    std::string section;
    const std::vector<std::string> before = Lines(WithoutBom(original));
    bool openLastLineKept = false; // the file's last line, without a line feed, is in kept
    for (const std::string& line : before) {
        const std::string t = Trim(line);
        if (!SectionName(line, section) && !t.empty() && t.front() != ';'
            && t.find('=') != std::string::npos
            && touched.count({ section, Lower(Trim(t.substr(0, t.find('=')))) }))
            continue;
        kept.push_back(line);
        openLastLineKept = &line == &before.back() && original.back() != '\n';
    }
    const std::vector<std::string> after = Lines(WithoutBom(FileText()));
    auto it = after.begin();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::string& line = kept[i];
        const bool last = openLastLineKept && i + 1 == kept.size();
        it = std::find_if(it, after.end(), [&](const std::string& got) {
            return got == line
                || (last && !line.empty() && line.back() == '\r'
                    && got == line.substr(0, line.size() - 1));
        });
        if (it == after.end())
            std::abort();
        ++it;
    }
    return 0;
}
