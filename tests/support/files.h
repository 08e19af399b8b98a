// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files and folders as the tests look at them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace zoravek::testing {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of what a folder holds.
inline std::set<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace zoravek::testing
