// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/atomicfile.h"
#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;
    using testing::FolderEntries;
    using testing::ReadFile;
    using testing::TempFolder;

    class AtomicFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override { path_ = (folder_ / "файл.bmp").string(); }

        static mode_t Mode(const std::string& path)
        {
            struct stat st
            {
            };
            return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
        }

        TempFolder temp_ { "atomic" };
        const fs::path& folder_ = temp_.Path();
        std::string path_;
    };

    // One rule for every file written: a new file takes the umask, a replaced one keeps its mode.
    TEST_F(AtomicFileTest, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode)
    {
        const mode_t saved = ::umask(027);
        WriteFileAtomically(path_, "first");
        ::umask(saved);
        EXPECT_EQ(ReadFile(path_), "first");
        EXPECT_EQ(Mode(path_), 0640u);

        ::chmod(path_.c_str(), 0604);
        WriteFileAtomically(path_, std::string("second\0with nul", 15));
        EXPECT_EQ(ReadFile(path_), std::string("second\0with nul", 15));
        EXPECT_EQ(Mode(path_), 0604u);

        WriteFileAtomically(path_, "");
        EXPECT_EQ(ReadFile(path_), "");
        EXPECT_EQ(FolderEntries(folder_), std::set<std::string> { "файл.bmp" });
    }

    // A file kept from others (the web page's accounts) gets the mode asked for, new or not,
    // whatever the umask.
    TEST_F(AtomicFileTest, AModeGivenIsTheFilesMode)
    {
        const mode_t saved = ::umask(0);
        WriteFileAtomically(path_, "new", 0600);
        EXPECT_EQ(Mode(path_), 0600u);
        ::chmod(path_.c_str(), 0644);
        WriteFileAtomically(path_, "replaced", 0600);
        ::umask(saved);
        EXPECT_EQ(ReadFile(path_), "replaced");
        EXPECT_EQ(Mode(path_), 0600u);
        EXPECT_EQ(FolderEntries(folder_), std::set<std::string> { "файл.bmp" });
    }

    TEST_F(AtomicFileTest, ALinkIsFollowedAndKept)
    {
        const fs::path real = folder_ / "real";
        std::ofstream(real) << "old";
        fs::create_symlink(real, path_);
        WriteFileAtomically(path_, "new");
        EXPECT_TRUE(fs::is_symlink(path_));
        EXPECT_EQ(ReadFile(real), "new");
    }

    // Whatever step is refused, the old file stays whole and no temporary is left beside it.
    TEST_F(AtomicFileTest, RefusedWriteKeepsTheOldFileAndLeavesNoTemporary)
    {
        std::ofstream(path_) << "old";
        fs::create_directory(folder_ / "a folder");
        const struct
        {
            const char* name;
            std::string path;
            int error;
        } rows[] = {
            { "folder missing", (folder_ / "missing" / "x").string(), ENOENT },
            { "folder is a file", path_ + "/x", ENOTDIR },
            { "a folder in the file's place", (folder_ / "a folder").string(), EISDIR },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            try {
                WriteFileAtomically(row.path, "new");
                ADD_FAILURE() << "written";
            } catch (const FileWriteError& e) {
                EXPECT_EQ(e.Error(), row.error);
                EXPECT_FALSE(e.FolderRefusedNewFile());
            }
            EXPECT_EQ(FolderEntries(folder_), (std::set<std::string> { "файл.bmp", "a folder" }));
            EXPECT_TRUE(fs::is_empty(folder_ / "a folder"));
        }
        EXPECT_EQ(ReadFile(path_), "old");
    }

    // A write that runs out of room half-way (the file size limit stands in for a full disk).
    TEST_F(AtomicFileTest, WriteFailingHalfWayKeepsTheOldFile)
    {
        std::ofstream(path_) << "old";
        struct rlimit saved
        {
        };
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        int error = 0;
        try {
            WriteFileAtomically(path_, std::string(200, 'n'));
        } catch (const FileWriteError& e) {
            error = e.Error();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(ReadFile(path_), "old");
        EXPECT_EQ(FolderEntries(folder_), std::set<std::string> { "файл.bmp" });
    }

    // A folder that refuses new files is told apart, and the file in it can still be rewritten
    // in place to exactly the new contents, shorter or longer than the old.
    TEST_F(AtomicFileTest, FolderRefusingNewFilesFallsBackToRewritingInPlace)
    {
        std::ofstream(path_) << "old contents of medium length";
        ASSERT_TRUE(testing::GiveToUnprivilegedUser(path_.c_str()));
        ::chmod(folder_.c_str(), 0755);
        const std::string path = path_;
        const auto result = testing::AsUnprivilegedUser([&path] {
            try {
                WriteFileAtomically(path, "x");
                return 1;
            } catch (const FileWriteError& e) {
                if (!e.FolderRefusedNewFile() || e.Error() != EACCES)
                    return 2;
            }
            for (const std::string& contents :
                { std::string("short"), std::string(100, 'l'), std::string() }) {
                RewriteFileInPlace(path, contents);
                if (ReadFile(path) != contents)
                    return 3;
            }
            return 0;
        });
        if (!result)
            GTEST_SKIP() << "this machine does not let the test drop root";
        EXPECT_EQ(*result, 0);
        EXPECT_EQ(FolderEntries(folder_), std::set<std::string> { "файл.bmp" });
    }

    // A file with no write bit for anyone is not the operator's to write, root or not: neither
    // replaced through a rename nor rewritten in place, its bytes, mode and inode as they were.
    TEST_F(AtomicFileTest, AReadOnlyFileIsLeftAsItIs)
    {
        std::ofstream(path_) << "old";
        ::chmod(path_.c_str(), 0444);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(path_.c_str(), &before), 0);
        const struct
        {
            const char* name;
            void (*write)(const std::string&, std::string_view);
        } ways[] = { { "replaced", WriteFileAtomically }, { "in place", RewriteFileInPlace } };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            try {
                way.write(path_, "new");
                ADD_FAILURE() << "written";
            } catch (const FileWriteError& e) {
                EXPECT_EQ(e.Error(), EACCES);
                EXPECT_TRUE(e.FileRefused());
                EXPECT_FALSE(e.FolderRefusedNewFile());
            }
            struct stat after
            {
            };
            ASSERT_EQ(::stat(path_.c_str(), &after), 0);
            EXPECT_EQ(ReadFile(path_), "old");
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(Mode(path_), 0444u);
            EXPECT_EQ(FolderEntries(folder_), std::set<std::string> { "файл.bmp" });
        }
    }

    // Another user's file in the operator's own folder: the folder would take the rename, but the
    // file is not the operator's to write.
    TEST_F(AtomicFileTest, AnotherUsersFileIsNotReplaced)
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root makes a file that is another user's";
        std::ofstream(path_) << "old";
        ::chmod(path_.c_str(), 0644);
        ASSERT_TRUE(testing::GiveToUnprivilegedUser(folder_.c_str()));
        const std::string path = path_;
        const auto result = testing::AsUnprivilegedUser([&path] {
            try {
                WriteFileAtomically(path, "new");
                return 1;
            } catch (const FileWriteError& e) {
                return e.FileRefused() && e.Error() == EACCES ? 0 : 2;
            }
        });
        if (!result)
            GTEST_SKIP() << "this machine does not let the test drop root";
        EXPECT_EQ(*result, 0) << "1: replaced, 2: refused for another reason";
        EXPECT_EQ(ReadFile(path_), "old");
        EXPECT_EQ(FolderEntries(folder_), std::set<std::string> { "файл.bmp" });
    }

    TEST_F(AtomicFileTest, RewriteInPlaceRefusesWhatIsNotAFile)
    {
        EXPECT_THROW(RewriteFileInPlace((folder_ / "missing").string(), "x"), FileWriteError);
        EXPECT_THROW(RewriteFileInPlace(folder_.string(), "x"), FileWriteError);
        ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
        EXPECT_THROW(RewriteFileInPlace((folder_ / "fifo").string(), "x"), FileWriteError);
    }

} // namespace
} // namespace zoravek
