// Any settings file reads without harm; after any writes each written value reads back unchanged
// and every other line of the file is still there, in order.

#include "settings/inifile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A name or value the program could write: printable, no line break, no blanks at either end.
std::string Token(FuzzedDataProvider& data, const char* forbidden, std::size_t max)
{
    std::string raw = data.ConsumeRandomLengthString(max);
    std::string out;
    for (char c : raw)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && !std::strchr(forbidden, c))
            out += c;
    out = Trim(out);
    while (!out.empty() && (out[0] == ';' || out[0] == '[' || out[0] == ' '))
        out.erase(0, 1);
    return Trim(out);
}

std::string Path()
{
    static const std::string path = "/tmp/zoravek-settings-fuzz-" + std::to_string(getpid()) + ".ini";
    return path;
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
    ini.ReadSetting(Token(data, "]", 16), Token(data, "=", 16), "");

    std::map<std::pair<std::string, std::string>, std::string> written;
    const int writes = data.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < writes; ++i) {
        const std::string section = Token(data, "]", 12);
        const std::string key = Token(data, "=", 12);
        const std::string value = Token(data, "", 64);
        if (section.empty() || key.empty())
            continue;
        ini.WriteSetting(section, key, value);
        written[{ Lower(section), Lower(key) }] = value;
        for (const auto& [name, expected] : written)
            if (ini.ReadSetting(name.first, name.second, "") != expected)
                std::abort();
    }

    // Lines that are not assignments to a written key stay, in their order.
    std::set<std::pair<std::string, std::string>> touched;
    for (const auto& entry : written)
        touched.insert(entry.first);
    std::vector<std::string> kept;
    std::string section;
    for (const std::string& line : Lines(original)) {
        const std::string t = Trim(line);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) {
            section = Lower(Trim(t.substr(1, t.find(']') - 1)));
        } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string::npos) {
            if (touched.count({ section, Lower(Trim(t.substr(0, t.find('=')))) }))
                continue;
        }
        kept.push_back(line);
    }
    std::ifstream in(Path(), std::ios::binary);
    std::stringstream now;
    now << in.rdbuf();
    const std::vector<std::string> after = Lines(now.str());
    auto it = after.begin();
    for (const std::string& line : kept) {
        it = std::find(it, after.end(), line);
        if (it == after.end())
            std::abort();
        ++it;
    }
    return 0;
}
