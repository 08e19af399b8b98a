// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings live: beside the program where they can be written there, else in the user's
// configuration folder; --settings FILE for one run.

#include "settings/location.h"

#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;
    using zoravek::testing::AsUnprivilegedUser;
    using zoravek::testing::GiveToUnprivilegedUser;
    using zoravek::testing::ReadFile;

    // Stands in for the disk in the table tests: a path exists or is writable when its exact text
    // is in the matching set. The sets are independent, so a row can describe a writable file
    // inside a folder that is not. The match is by characters, not by path: "/opt/зоравек/bin" is
    // not found when a row lists "/opt/зоравек/bin/". The tests on real files further down use
    // SystemPathProbe instead.
    class FakeProbe : public PathProbe
    {
    public:
        FakeProbe(std::set<std::string> existing, std::set<std::string> writable)
            : existing_(std::move(existing))
            , writable_(std::move(writable))
        {
        }
        bool Exists(const std::string& path) const override { return existing_.count(path) > 0; }
        bool CanWrite(const std::string& path) const override { return writable_.count(path) > 0; }

    private:
        std::set<std::string> existing_;
        std::set<std::string> writable_;
    };

    const std::string kFolder = "/opt/зоравек/bin/";
    // Needs kFolder above it, since globals in one source file are initialised from top to bottom,
    // and needs the separator at the end of kFolder, since this is plain concatenation.
    const std::string kBeside = kFolder + "options.ini";
    const std::string kUserFile = "/home/оператор/.config/zoravek/options.ini";

    // One case: the disk as FakeProbe shows it, the user's surroundings and the answer wanted. An
    // unset optional and an empty string are different inputs, and the rows try both for
    // XDG_CONFIG_HOME.
    struct LocationRow
    {
        const char* name;
        std::set<std::string> existing;
        std::set<std::string> writable;
        std::optional<std::string> xdgConfigHome;
        std::string home;
        std::optional<std::string> settingsOption;
        SettingsLocation expected;
    };

    TEST(SettingsLocation, Rules)
    {
        // The options the rows expect. portable keeps the defaults; the two user-file sets ask for
        // missing folders to be created, and userFileFromBeside also names the file beside the
        // program as the source of the first values.
        const IniFileOptions portable {};
        const IniFileOptions userFile { "", true };
        const IniFileOptions userFileFromBeside { kBeside, true };
        const std::string home = "/home/оператор";
        // Where options.ini already exists beside the program, the right to write that file
        // decides, not the right to the folder: a writable file in a closed folder stays portable,
        // a read-only file in an open folder sends the settings to the user's file. With no file
        // there, the folder's right decides. "/srv/cfg//" loses both its separators before
        // "/zoravek/options.ini" is added.
        const LocationRow rows[] = {
            { "portable: no file yet, folder writable", { kFolder }, { kFolder }, {}, home, {},
                { kBeside, portable } },
            { "portable: file and folder writable", { kFolder, kBeside }, { kFolder, kBeside }, {},
                home, {}, { kBeside, portable } },
            { "file writable in a folder that is not", { kFolder, kBeside }, { kBeside }, {}, home,
                {}, { kBeside, portable } },
            { "read-only file and folder", { kFolder, kBeside }, {}, {}, home, {},
                { kUserFile, userFileFromBeside } },
            { "read-only file in a writable folder", { kFolder, kBeside }, { kFolder }, {}, home,
                {}, { kUserFile, userFileFromBeside } },
            { "no file and no rights", { kFolder }, {}, {}, home, {}, { kUserFile, userFile } },
            { "XDG_CONFIG_HOME set", { kFolder }, {}, "/srv/конфиг", home, {},
                { "/srv/конфиг/zoravek/options.ini", userFile } },
            { "XDG_CONFIG_HOME with a trailing separator", { kFolder }, {}, "/srv/cfg//", home, {},
                { "/srv/cfg/zoravek/options.ini", userFile } },
            { "XDG_CONFIG_HOME empty", { kFolder }, {}, "", home, {}, { kUserFile, userFile } },
            { "XDG_CONFIG_HOME relative, which the base directory rules ignore", { kFolder }, {},
                "cfg", home, {}, { kUserFile, userFile } },
            { "XDG_CONFIG_HOME set but the program folder writable", { kFolder }, { kFolder },
                "/srv/cfg", home, {}, { kBeside, portable } },
            { "no home and no XDG_CONFIG_HOME: nowhere better", { kFolder }, {}, {}, "", {},
                { kBeside, portable } },
            { "--settings wins over the portable layout", { kFolder, kBeside },
                { kFolder, kBeside }, {}, home, "/media/второй ротатор.ini",
                { "/media/второй ротатор.ini", portable } },
            { "--settings wins over the user file", { kFolder }, {}, "/srv/cfg", home,
                "/tmp/r2.ini", { "/tmp/r2.ini", portable } },
            { "--settings relative starts at the working folder", { kFolder }, {}, {}, home,
                "rotator 2/options.ini",
                { "/home/оператор/work/rotator 2/options.ini", portable } },
        };
        // Installed, the program's folder is writable only to root, and root (sudo) can write
        // anything: the settings never go beside the program.
        const LocationRow installedRows[] = {
            { "installed: no file, folder writable", { kFolder }, { kFolder }, {}, home, {},
                { kUserFile, userFile } },
            { "installed: a writable file there is only read", { kFolder, kBeside },
                { kFolder, kBeside }, {}, home, {}, { kUserFile, userFileFromBeside } },
            { "installed: --settings still wins", { kFolder }, { kFolder }, {}, home, "/tmp/r2.ini",
                { "/tmp/r2.ini", portable } },
        };
        // The checks are EXPECTs under a SCOPED_TRACE, so a failing row is named and the rows
        // after it still run.
        const auto check = [](const LocationRow& row, const std::string& installedFolder) {
            SCOPED_TRACE(row.name);
            LocationInputs inputs;
            inputs.executableFolder = kFolder;
            inputs.installedFolder = installedFolder;
            inputs.settingsOption = row.settingsOption;
            inputs.xdgConfigHome = row.xdgConfigHome;
            inputs.home = row.home;
            inputs.workingFolder = "/home/оператор/work/";
            const SettingsLocation got
                = ChooseSettingsLocation(inputs, FakeProbe(row.existing, row.writable));
            EXPECT_EQ(got.path, row.expected.path);
            EXPECT_EQ(got.options.startingFile, row.expected.options.startingFile);
            EXPECT_EQ(got.options.createFolders, row.expected.options.createFolders);
        };
        // This installed folder is not the program's, so the ordinary rules apply to these rows.
        for (const LocationRow& row : rows)
            check(row, "/usr/bin/");
        // The same folder as kFolder without its last separator. A plain string comparison would
        // take the program for one that is not installed, and the first two rows would come out
        // portable.
        for (const LocationRow& row : installedRows)
            check(row, "/opt/зоравек/bin");
    }

    // Made maps follow the same base directory rule as the user's settings file.
    TEST(MadeMapsFolder, DataHomeWhenAbsoluteElseUnderHome)
    {
        // The last row is the edge case of trimming separators: "/" has to give "/zoravek/maps",
        // with neither a doubled separator nor a relative path left over.
        struct Row
        {
            std::optional<std::string> xdgDataHome;
            std::string home;
            std::string expected;
        } rows[] = {
            { "/data/", "/home/оператор", "/data/zoravek/maps" },
            { std::nullopt, "/home/оператор/", "/home/оператор/.local/share/zoravek/maps" },
            { "", "/home/оператор", "/home/оператор/.local/share/zoravek/maps" },
            { "relative/data", "/home/оператор", "/home/оператор/.local/share/zoravek/maps" },
            { "/", "/home/оператор", "/zoravek/maps" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.xdgDataHome.value_or("(unset)"));
            EXPECT_EQ(MadeMapsFolder(row.xdgDataHome, row.home), row.expected);
        }
    }

    // A program folder of real files, handed to a user whom permissions bind (root's rights would
    // make every file writable).
    class RealLocationTest : public ::testing::Test
    {
    protected:
        // The home is handed to the unprivileged user, while the program folder stays with whoever
        // runs the tests; each test closes it after putting options.ini inside. A failed ASSERT
        // here keeps the test body from running.
        void SetUp() override
        {
            // mkdtemp writes the name it chose over the XXXXXX, so it needs a modifiable string,
            // and root_ is taken from it afterwards.
            std::string pattern = (fs::temp_directory_path() / "zoravek-location-XXXXXX").string();
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
            root_ = pattern;
            // mkdtemp makes the folder for its owner alone (0700). Without these rights another
            // user could not reach the two folders inside it.
            fs::permissions(root_,
                fs::perms::owner_all | fs::perms::group_exec | fs::perms::group_read
                    | fs::perms::others_exec | fs::perms::others_read);
            program_ = root_ / "program folder";
            fs::create_directory(program_);
            home_ = root_ / "домашняя";
            fs::create_directory(home_);
            ASSERT_TRUE(GiveToUnprivilegedUser(home_.c_str()));
            beside_ = program_ / "options.ini";
        }
        void TearDown() override
        {
            // The tests leave this folder without write permission, and a user who is not root
            // cannot delete entries from such a folder.
            fs::permissions(program_, fs::perms::owner_all);
            fs::remove_all(root_);
        }

        // The other inputs keep their defaults, so the XDG_CONFIG_HOME of whoever runs the tests
        // has no say.
        LocationInputs Inputs() const
        {
            LocationInputs inputs;
            inputs.executableFolder = program_.string() + "/";
            inputs.home = home_.string();
            return inputs;
        }

        fs::path root_;
        fs::path program_;
        fs::path home_;
        fs::path beside_;
    };

    // The four writes of the exit button, as the program makes them.
    void SaveAll(TIniFile& ini)
    {
        // A refused write throws EIniFileException, which the caller turns into a result code. The
        // order shows in the saved file: ComPort1 is replaced where it stands, [Image] and then
        // [Form] are added at the end, and Form1Left joins the section made by the write before
        // it.
        ini.WriteSetting("ComPort", "ComPort1", "ttyUSB0");
        ini.WriteSetting("Image", "Image1", "/home/оператор/карта.bmp");
        ini.WriteSetting("Form", "Form1Top", "131");
        ini.WriteSetting("Form", "Form1Left", "-8");
    }

    // A folder that refuses new files keeps its writable options.ini: the portable layout, with
    // the file rewritten in place since no temporary can be made beside it.
    TEST_F(RealLocationTest, FolderRefusingNewFilesKeepsItsWritableFile)
    {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before its rights are changed and its inode is noted.
        std::ofstream(beside_) << "; station notes\n[ComPort]\nComPort1=ttyS0\n";
        fs::permissions(beside_,
            fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec
                & ~fs::perms::others_exec);
        // 0555: the files inside can be opened, but none can be created, renamed or removed. The
        // owner's write bit goes too, so it does not matter which class the user falls in.
        fs::permissions(program_,
            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(beside_.c_str(), &before), 0);

        // The choice and the writes both run inside the callback, since the rights SystemPathProbe
        // meets have to be the unprivileged user's. The outcome comes back as a number, explained
        // in the ASSERT below.
        const std::optional<int> result = AsUnprivilegedUser([&] {
            const SettingsLocation location = ChooseSettingsLocation(Inputs(), SystemPathProbe());
            if (location.path != beside_.string())
                return 1;
            TIniFile ini(location.path, location.options);
            try {
                SaveAll(ini);
            } catch (const EIniFileException&) {
                return 2;
            }
            return 0;
        });
        // Has to come before *result, as an empty optional must not be dereferenced. GTEST_SKIP
        // leaves the body at once; TearDown still runs.
        if (!result)
            GTEST_SKIP() << "this machine does not let a test process give up root's rights";
        ASSERT_EQ(*result, 0) << "1: not the file beside the program, 2: the write was refused";

        EXPECT_EQ(ReadFile(beside_),
            "; station notes\n[ComPort]\nComPort1=ttyUSB0\n[Image]\nImage1=/home/оператор/"
            "карта.bmp\n[Form]\nForm1Top=131\nForm1Left=-8\n");
        struct stat after
        {
        };
        ASSERT_EQ(::stat(beside_.c_str(), &after), 0);
        // Writing a new file and renaming it over the old one would show here as a different inode
        // number.
        EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten in place, not replaced";
        EXPECT_EQ(std::distance(fs::directory_iterator(program_), fs::directory_iterator()), 1)
            << "nothing but options.ini in the program folder";
        EXPECT_FALSE(fs::exists(home_ / ".config"));
    }

    // A read-only options.ini in a read-only folder (a system install): its values start the
    // user's own file, which is created with its folders.
    TEST_F(RealLocationTest, ReadOnlyProgramFileStartsTheUsersFile)
    {
        const std::string shipped = "; shipped with the program\n[ComPort]\nComPort1=ttyACM0\n";
        std::ofstream(beside_) << shipped;
        fs::permissions(
            beside_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(program_,
            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        const fs::path userFile = home_ / ".config" / "zoravek" / "options.ini";

        const std::optional<int> result = AsUnprivilegedUser([&] {
            const SettingsLocation location = ChooseSettingsLocation(Inputs(), SystemPathProbe());
            if (location.path != userFile.string())
                return 1;
            TIniFile ini(location.path, location.options);
            // The user's file does not exist yet, so ttyACM0 has to come from the shipped one.
            if (ini.ReadSetting("ComPort", "ComPort1", "") != "ttyACM0")
                return 2;
            try {
                // The first write creates the user's file and its folders. An empty value is still
                // saved as a key, so the file ends in "Image1=".
                ini.WriteSetting("Image", "Image1", "");
            } catch (const EIniFileException&) {
                return 3;
            }
            return 0;
        });
        if (!result)
            GTEST_SKIP() << "this machine does not let a test process give up root's rights";
        ASSERT_EQ(*result, 0) << "1: not the user's file, 2: starting value not read, 3: refused";

        EXPECT_EQ(ReadFile(userFile), shipped + "[Image]\nImage1=\n");
        EXPECT_EQ(ReadFile(beside_), shipped);
        // 0700 on the zoravek folder: group and others get no access.
        EXPECT_EQ(fs::status(userFile.parent_path()).permissions(), fs::perms::owner_all);
    }

} // namespace
} // namespace zoravek
