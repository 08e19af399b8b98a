// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/inifile.h"

#include "core/filereader.h"
#include "core/text.h"
#include "settings/atomicfile.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zoravek {

namespace {

    // What the Windows profile reader hands back at most.
    constexpr std::size_t kMaxValueLength = 2047;
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

    bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r';
    }

    std::string_view Trim(std::string_view s)
    {
        while (!s.empty() && IsBlank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && IsBlank(s.back()))
            s.remove_suffix(1);
        return s;
    }

    char LowerAscii(char c)
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }

    bool SameName(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (LowerAscii(a[i]) != LowerAscii(b[i]))
                return false;
        }
        return true;
    }

    bool HasLineBreakOrNul(std::string_view s)
    {
        return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    }

    enum class Found { Ok, Absent, Failed };

    // The whole file as bytes. Absent covers a missing file or folder; anything else that keeps
    // us from the contents (a folder or a pipe in its place, a file over the cap, a read error)
    // is Failed, and such a file is never written over.
    Found ReadSettingsFile(const std::string& path, std::string& contents)
    {
        switch (ReadWholeFile(path, kMaxSettingsBytes, contents).fault) {
        case FileFault::None:
            return Found::Ok;
        case FileFault::Missing:
            return Found::Absent;
        default:
            return Found::Failed;
        }
    }

    struct Line
    {
        std::size_t begin; // first byte of the line
        std::size_t end; // end of its text, before CR LF or LF
        std::size_t next; // first byte after its line end
    };

    std::vector<Line> SplitLines(std::string_view text, std::size_t start)
    {
        std::vector<Line> lines;
        std::size_t pos = start;
        while (pos < text.size()) {
            const std::size_t lf = text.find('\n', pos);
            const std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
            std::size_t end = stop;
            if (end > pos && text[end - 1] == '\r')
                --end;
            const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
            lines.push_back(Line { pos, end, next });
            pos = next;
        }
        return lines;
    }

    enum class LineKind { Other, Section, Key };

    struct ParsedLine
    {
        LineKind kind = LineKind::Other;
        std::string_view name; // section or key, blanks trimmed
        std::string_view value; // key value, blanks trimmed
    };

    ParsedLine ParseLine(std::string_view text)
    {
        ParsedLine parsed;
        const std::string_view line = Trim(text);
        if (line.empty() || line.front() == ';')
            return parsed;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            parsed.kind = LineKind::Section;
            parsed.name = Trim(line.substr(1, close == std::string_view::npos ? close : close - 1));
            return parsed;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return parsed;
        parsed.kind = LineKind::Key;
        parsed.name = Trim(line.substr(0, eq));
        parsed.value = Trim(line.substr(eq + 1));
        return parsed;
    }

    std::size_t BodyStart(std::string_view text)
    {
        return text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    }

    bool IsQuote(char c)
    {
        return c == '"' || c == '\'';
    }

    // A value with blanks at either end, or wrapped in a pair of quotes, would lose them on
    // reading; quoting it keeps it whole, and the Windows reader strips such quotes too.
    bool NeedsQuotes(std::string_view value)
    {
        if (value.empty())
            return false;
        if (IsBlank(value.front()) || IsBlank(value.back()))
            return true;
        return value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back();
    }

    std::string_view Unquote(std::string_view value)
    {
        if (value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back())
            return value.substr(1, value.size() - 2);
        return value;
    }

    bool ValidNames(std::string_view section, std::string_view key)
    {
        const std::string_view s = Trim(section);
        const std::string_view k = Trim(key);
        return !s.empty() && !k.empty() && s == section && k == key && !HasLineBreakOrNul(s)
            && !HasLineBreakOrNul(k) && s.find(']') == std::string_view::npos
            && k.find('=') == std::string_view::npos && k.front() != '[' && k.front() != ';';
    }

    std::string FolderOf(const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }

    // Makes the missing folders of path, for the owner only, as a per-user configuration folder is.
    bool MakeFolders(const std::string& path)
    {
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode);
        if (errno != ENOENT)
            return false;
        const std::string parent = FolderOf(path);
        if (parent != path && !MakeFolders(parent))
            return false;
        return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
    }

    std::string WithSetting(std::string_view text, std::string_view section, std::string_view key,
        std::string_view value)
    {
        // New lines follow the file's own line ends; a new file gets LF.
        const std::size_t firstLf = text.find('\n');
        const std::string_view eol
            = (firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r')
            ? "\r\n"
            : "\n";

        std::string entry(key);
        entry += '=';
        if (NeedsQuotes(value)) {
            entry += '"';
            entry += value;
            entry += '"';
        } else {
            entry += value;
        }

        const std::vector<Line> lines = SplitLines(text, BodyStart(text));
        std::optional<std::size_t> sectionLine;
        std::size_t lastFilled = 0; // last non-blank line of the section, its header at least
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view lineText
                = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
            const ParsedLine parsed = ParseLine(lineText);
            if (!sectionLine) {
                if (parsed.kind == LineKind::Section && SameName(parsed.name, section)) {
                    sectionLine = i;
                    lastFilled = i;
                }
                continue;
            }
            if (parsed.kind == LineKind::Section)
                break;
            if (parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
                std::string result(text.substr(0, lines[i].begin));
                result += entry;
                result += text.substr(lines[i].end);
                return result;
            }
            if (!Trim(lineText).empty())
                lastFilled = i;
        }

        std::string result;
        std::size_t insertAt = text.size();
        std::string addition;
        if (sectionLine) {
            const Line& after = lines[lastFilled];
            insertAt = after.next;
            // The file's last line without a line feed (a lone CR ends no line): end it, or the
            // new key would join it.
            if (after.next == text.size() && text.back() != '\n')
                addition += eol;
        } else {
            if (!text.empty() && text.back() != '\n')
                addition += eol;
            addition += '[';
            addition += section;
            addition += ']';
            addition += eol;
        }
        addition += entry;
        addition += eol;
        result.reserve(text.size() + addition.size());
        result += text.substr(0, insertAt);
        result += addition;
        result += text.substr(insertAt);
        return result;
    }

    // Calls visit(line, parsed) for each key of the first section of that name, in order, until it
    // returns true. Only the first section of a name counts, as the writer only ever updates that
    // one.
    template <class Visit>
    void ForEachKey(std::string_view text, std::string_view section, Visit visit)
    {
        bool inSection = false;
        bool sectionSeen = false;
        for (const Line& line : SplitLines(text, BodyStart(text))) {
            const ParsedLine parsed = ParseLine(text.substr(line.begin, line.end - line.begin));
            if (parsed.kind == LineKind::Section) {
                if (sectionSeen)
                    return;
                inSection = SameName(parsed.name, section);
                sectionSeen = inSection;
            } else if (inSection && parsed.kind == LineKind::Key && visit(line, parsed)) {
                return;
            }
        }
    }

    // The text without every line of the key in the first section of that name.
    std::string WithoutSetting(
        std::string_view text, std::string_view section, std::string_view key)
    {
        std::string result;
        std::size_t kept = 0; // text before this is in result or dropped
        ForEachKey(text, section, [&](const Line& line, const ParsedLine& parsed) {
            if (SameName(parsed.name, key)) {
                result += text.substr(kept, line.begin - kept);
                kept = line.next;
            }
            return false;
        });
        result += text.substr(kept);
        return result;
    }

} // namespace

TIniFile::TIniFile(std::string path, IniFileOptions options)
    : path_(std::move(path))
    , options_(std::move(options))
{
}

std::string TIniFile::ReadSetting(
    const std::string& section, const std::string& key, const std::string& def) const
{
    const auto value = ReadValue(section, key);
    return value && !value->empty() ? *value : def;
}

std::optional<std::string> TIniFile::Contents() const
{
    std::string contents;
    Found read = ReadSettingsFile(path_, contents);
    if (read == Found::Absent && !options_.startingFile.empty())
        read = ReadSettingsFile(options_.startingFile, contents);
    if (read != Found::Ok)
        return std::nullopt;
    return contents;
}

std::optional<std::string> TIniFile::ReadValue(
    const std::string& section, const std::string& key) const
{
    const auto contents = Contents();
    if (!contents)
        return std::nullopt;
    const std::string_view wantedKey = Trim(key);
    std::optional<std::string> value;
    ForEachKey(*contents, Trim(section), [&](const Line&, const ParsedLine& parsed) {
        if (!SameName(parsed.name, wantedKey))
            return false;
        value = std::string(Unquote(parsed.value).substr(0, kMaxValueLength));
        return true;
    });
    return value;
}

std::vector<IniKeyValue> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<IniKeyValue> values;
    if (const auto contents = Contents()) {
        ForEachKey(*contents, Trim(section), [&](const Line&, const ParsedLine& parsed) {
            values.push_back({ std::string(parsed.name),
                std::string(Unquote(parsed.value).substr(0, kMaxValueLength)) });
            return false;
        });
    }
    return values;
}

void TIniFile::WriteSetting(
    const std::string& section, const std::string& key, const std::string& value)
{
    WriteSettings({ { section, key, value } });
}

void TIniFile::WriteSettings(const std::vector<IniSetting>& settings)
{
    // A value with a line break would split into lines of its own and corrupt the file.
    for (const IniSetting& setting : settings) {
        if (!ValidNames(setting.section, setting.key) || HasLineBreakOrNul(setting.value))
            throw EIniFileException("Unable to write to " + path_);
    }
    std::string contents;
    const Found read = ReadSettingsFile(path_, contents);
    if (read == Found::Failed)
        throw EIniFileException("Unable to write to " + path_);
    if (read == Found::Absent) {
        // The first write: the new file starts as a copy of the starting settings, if readable.
        if (!options_.startingFile.empty())
            ReadSettingsFile(options_.startingFile, contents);
        if (options_.createFolders)
            MakeFolders(FolderOf(path_));
    }
    for (const IniSetting& setting : settings) {
        contents = setting.remove
            ? WithoutSetting(contents, setting.section, setting.key)
            : WithSetting(contents, setting.section, setting.key, setting.value);
    }
    try {
        WriteFileAtomically(path_, contents);
        ++writes_;
        return;
    } catch (const FileWriteError& error) {
        if (read != Found::Ok || !error.FolderRefusedNewFile())
            throw EIniFileException(
                "Unable to write to " + path_, error.Error(), error.FileRefused());
    }
    // The folder takes no new file but the file itself may be writable: settings kept without
    // atomicity beat settings lost.
    try {
        RewriteFileInPlace(path_, contents);
        ++writes_;
    } catch (const FileWriteError& error) {
        throw EIniFileException("Unable to write to " + path_, error.Error(), error.FileRefused());
    }
}

std::string TIniFile::ReadProblem() const
{
    const OpenedFile file = OpenRegularFile(path_, kMaxSettingsBytes);
    if (file.read.fault != FileFault::TooBig)
        return {};
    return Text::tr(
        "Файл настроек %1 больше %2: программа работает с настройками по умолчанию и не "
        "изменит его",
        path_, ByteCountText(kMaxSettingsBytes));
}

} // namespace zoravek
