// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/errors.h"
#include "core/settingpairs.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zoravek {

// A write to the settings file that the system refused.
class EIniFileException : public Exception
{
public:
    // error: the errno of the step the system refused; 0 when the file as it stands or the value
    // itself could not be taken. fileRefused: the file there is not the operator's to write.
    explicit EIniFileException(const std::string& message, int error = 0, bool fileRefused = false)
        : Exception(message)
        , error_(error)
        , fileRefused_(fileRefused)
    {
    }
    int Error() const { return error_; }
    bool FileRefused() const { return fileRefused_; }

private:
    int error_;
    bool fileRefused_;
};

// How a settings file that is not beside the program comes into being.
struct IniFileOptions
{
    // Read while the file itself does not exist, and copied into it at the first write: the
    // program's own read-only settings as the user's starting point. Empty for none.
    std::string startingFile;
    // Missing folders on the way to the file are made (for the owner only) at the first write.
    bool createFolders = false;

    bool operator==(const IniFileOptions&) const = default;
};

// The largest settings file we read: a real one is a few hundred bytes. A larger file is left as it
// is: read as if empty (every setting at its default) and never written over.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t { 1 } << 20;

// The settings file "options.ini": holds only its path; every read and write goes to the file.
class TIniFile
{
public:
    explicit TIniFile(std::string path, IniFileOptions options = {});

    const std::string& FileName() const { return path_; }

    // The stored value, or def when the file, section or key is absent or the value is empty.
    // At most 2047 characters are returned.
    std::string ReadSetting(
        const std::string& section, const std::string& key, const std::string& def) const;

    // The stored value, an empty one included; nullopt when the file, section or key is absent.
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;

    // Every key of the section and its value, in the file's order, a key repeated included;
    // empty when the file or the section is absent.
    std::vector<IniKeyValue> ReadSection(const std::string& section) const;

    // Stores the value, creating file, section and key where missing and keeping every other line.
    // The file is replaced whole or not at all; only when its folder refuses new files is it
    // rewritten in place. A file the operator may not write is left as it is. Raises
    // EIniFileException "Unable to write to %s".
    void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

    // Stores every value in one replace of the file, as WriteSetting stores one, and takes out the
    // keys marked remove (an absent one is no error); nothing is stored when any is refused.
    void WriteSettings(const std::vector<IniSetting>& settings);

    // For a file over the cap: that it is not used and is kept as it is, in the operator's words.
    // Empty otherwise (a folder or a pipe in its place is said when a write is refused).
    std::string ReadProblem() const;

    // How many writes through this object have succeeded: a reader that keeps a value knows when
    // to read it again.
    std::uint64_t Writes() const { return writes_; }

private:
    // The file's contents as a reader sees them: the starting file while there is none.
    std::optional<std::string> Contents() const;

    std::string path_;
    IniFileOptions options_;
    std::uint64_t writes_ = 0;
};

} // namespace zoravek
