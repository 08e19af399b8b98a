#pragma once

#include "core/errors.h"

#include <optional>
#include <string>

namespace zoravek {

// A write to the settings file that the system refused.
class EIniFileException : public Exception
{
public:
    using Exception::Exception;
};

// The settings file "options.ini": holds only its path; every read and write goes to the file.
class TIniFile
{
public:
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    // The stored value, or def when the file, section or key is absent or the value is empty.
    // At most 2047 characters are returned.
    std::string ReadSetting(
        const std::string& section, const std::string& key, const std::string& def) const;

    // The stored value, an empty one included; nullopt when the file, section or key is absent.
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;

    // Stores the value, creating file, section and key where missing and keeping every other line.
    // The file is replaced whole or not at all. Raises EIniFileException "Unable to write to %s".
    void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string path_;
};

} // namespace zoravek
