// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/filereader.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;

    // Every kind of thing that can stand where the program expects a file: only a regular file of
    // at most the cap is read, and nothing else may wait or read without end.
    TEST(FileReader, WhatStandsInTheFilesPlace)
    {
        const testing::TempFolder folder("filereader");
        const fs::path dir = folder.Path();
        std::ofstream(dir / "small") << "twelve bytes";
        std::ofstream(dir / "empty");
        std::ofstream(dir / "big") << std::string(4097, 'x');
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        fs::create_directory(dir / "folder");
        fs::create_symlink(dir / "small", dir / "link");
        fs::create_symlink(dir / "nowhere", dir / "dangling");
        fs::create_symlink(dir / "fifo", dir / "link-to-fifo");

        struct Row
        {
            const char* name;
            std::string path;
            std::size_t cap;
            FileFault fault;
            std::string contents;
        };
        const Row rows[] = {
            { "regular file", (dir / "small").string(), 4096, FileFault::None, "twelve bytes" },
            { "exactly the cap", (dir / "small").string(), 12, FileFault::None, "twelve bytes" },
            { "empty file", (dir / "empty").string(), 4096, FileFault::None, "" },
            { "no name at all", "", 4096, FileFault::Missing, "" },
            { "one byte over the cap", (dir / "small").string(), 11, FileFault::TooBig, "" },
            { "large file, small cap", (dir / "big").string(), 4096, FileFault::TooBig, "" },
            { "pipe without a writer", (dir / "fifo").string(), 4096, FileFault::NotRegular, "" },
            { "link to a pipe", (dir / "link-to-fifo").string(), 4096, FileFault::NotRegular, "" },
            { "folder", (dir / "folder").string(), 4096, FileFault::NotRegular, "" },
            { "endless device", "/dev/zero", 4096, FileFault::NotRegular, "" },
            { "missing file", (dir / "missing").string(), 4096, FileFault::Missing, "" },
            { "missing folder on the way", (dir / "none" / "file").string(), 4096,
                FileFault::Missing, "" },
            { "a file taken for a folder", (dir / "small" / "file").string(), 4096,
                FileFault::Missing, "" },
            { "link to a regular file", (dir / "link").string(), 4096, FileFault::None,
                "twelve bytes" },
            { "dangling link", (dir / "dangling").string(), 4096, FileFault::Missing, "" },
            // The kernel says 0 bytes but has more to give: the cap holds while reading too.
            { "file that claims no size", "/proc/self/status", 16, FileFault::TooBig, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            std::string contents = "left over";
            const FileRead read = ReadWholeFile(row.path, row.cap, contents);
            EXPECT_EQ(read.fault, row.fault);
            EXPECT_EQ(contents, row.contents);
            if (row.fault == FileFault::None) {
                EXPECT_TRUE(S_ISREG(read.opened.st_mode));
            }
        }
    }

    TEST(FileReader, CapsAreNamedInWholeUnits)
    {
        EXPECT_EQ(ByteCountText(1024 * 1024), "1 МиБ");
        EXPECT_EQ(ByteCountText(4096), "4 КиБ");
        EXPECT_EQ(ByteCountText(std::size_t { 1 } << 30), "1 ГиБ");
        EXPECT_EQ(ByteCountText(1000), "1000 байт");
    }

} // namespace
} // namespace zoravek
