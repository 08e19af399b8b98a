// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/inifile.h"
#include "tests/support/files.h"
#include "tests/support/printable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;
    using namespace std::string_literals;

    using testing::Printable;

    // Each test gets its own folder, named with a space and non-Latin letters as a user's might be.
    class IniFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder_ = root_ / "мои настройки";
            fs::create_directory(folder_);
            path_ = (folder_ / "options.ini").string();
        }

        void Put(const std::string& contents) const
        {
            std::ofstream(path_, std::ios::binary) << contents;
        }
        std::string Get() const { return testing::ReadFile(path_); }

        testing::TempFolder temp_ { "settings" };
        const fs::path& root_ = temp_.Path();
        fs::path folder_;
        std::string path_;
    };

    TEST_F(IniFileTest, ValuesReadBackUnchanged)
    {
        const std::string rows[] = {
            "ttyUSB0",
            "/home/оператор/Карты/карта района №2.bmp",
            "C:\\Maps\\map one.bmp",
            "  blanks at both ends  ",
            "\ttab",
            "\"quoted\"",
            "'single'",
            "\"",
            "\"half",
            "a=b;c [d] # e",
            "-12",
            std::string(2047, 'x'),
            "\xff\xfe\x01 raw bytes",
        };
        TIniFile ini(path_);
        for (const std::string& value : rows) {
            SCOPED_TRACE(Printable(value));
            ini.WriteSetting("Image", "Image1", value);
            EXPECT_EQ(ini.ReadSetting("Image", "Image1", ""), value);
        }
        // A value longer than the reader hands back comes back cut.
        ini.WriteSetting("Image", "Image1", std::string(3000, 'y'));
        EXPECT_EQ(ini.ReadSetting("Image", "Image1", ""), std::string(2047, 'y'));
    }

    TEST_F(IniFileTest, FirstWriteCreatesTheFileAndLeavesNothingElse)
    {
        TIniFile ini(path_);
        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", "none"), "none");
        EXPECT_FALSE(fs::exists(path_));
        ini.WriteSetting("ComPort", "ComPort1", "ttyUSB0");
        ini.WriteSetting("Image", "Image1", "");
        ini.WriteSetting("Form", "Form1Top", "131");
        ini.WriteSetting("Form", "Form1Left", "-8");
        EXPECT_EQ(Printable(Get()),
            Printable("[ComPort]\nComPort1=ttyUSB0\n[Image]\nImage1=\n[Form]\nForm1Top=131\n"
                      "Form1Left=-8\n"));
        EXPECT_EQ(testing::FolderEntries(folder_), std::set<std::string> { "options.ini" });
        EXPECT_EQ(ini.ReadSetting("Image", "Image1", "def"), "def"); // empty reads as default
        EXPECT_EQ(ini.FileName(), path_);
    }

    // As the Windows profile functions leave the file: CRLF, blanks, comments, other sections.
    TEST_F(IniFileTest, ReadsWindowsFiles)
    {
        Put("; written on the old machine\r\n"
            "[ComPort]\r\n"
            "ComPort1=COM3\r\n"
            "\r\n"
            "[ image ]\r\n"
            ";Image1=commented out\r\n"
            "  Image1 =  C:\\Maps\\map one.bmp  \r\n"
            "[Form]\r\n"
            "Form1Top=\r\n"
            "Form1Left=\"  -5 \"\r\n"
            "Other=1\r\n"
            "[Form]\r\n"
            "Form1Top=999\r\n"
            "garbage line without equals\r\n"
            "[Last]\r\n"
            "Key=end without line end");
        const struct
        {
            const char* section;
            const char* key;
            std::string value;
        } rows[] = {
            { "ComPort", "ComPort1", "COM3" },
            { "COMPORT", "comport1", "COM3" },
            { "Image", "Image1", "C:\\Maps\\map one.bmp" },
            { "Form", "Form1Top", "def" }, // empty value; the second [Form] is not looked at
            { "Form", "Form1Left", "  -5 " },
            { "Form", "Missing", "def" },
            { "Missing", "Other", "def" },
            { "ComPort", "Image1", "def" },
            { "Last", "Key", "end without line end" },
        };
        TIniFile ini(path_);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.section) + "/" + row.key);
            EXPECT_EQ(ini.ReadSetting(row.section, row.key, "def"), row.value);
        }
    }

    // Network control tells a key left empty (turned off) from one that is absent (the default).
    TEST_F(IniFileTest, EmptyValueIsToldFromAbsentKey)
    {
        TIniFile ini(path_);
        EXPECT_EQ(ini.ReadValue("Network", "Listen"), std::nullopt); // no file
        Put("[Network]\r\nListen=\r\nOther=1\r\n[Form]\r\nForm1Top=5\r\n");
        EXPECT_EQ(ini.ReadValue("Network", "Listen"), "");
        EXPECT_EQ(ini.ReadSetting("Network", "Listen", "d"), "d");
        EXPECT_EQ(ini.ReadValue("network", "OTHER"), "1");
        EXPECT_EQ(ini.ReadValue("Network", "Missing"), std::nullopt);
        EXPECT_EQ(ini.ReadValue("Form", "Listen"), std::nullopt);
        EXPECT_EQ(ini.ReadValue("Nowhere", "Listen"), std::nullopt);
    }

    TEST_F(IniFileTest, LongStoredValueIsCut)
    {
        Put("[Image]\r\nImage1=" + std::string(2047, 'a') + "bcd\r\n");
        EXPECT_EQ(TIniFile(path_).ReadSetting("Image", "Image1", ""), std::string(2047, 'a'));
    }

    TEST_F(IniFileTest, EveryReadGoesToTheFile)
    {
        TIniFile ini(path_);
        ini.WriteSetting("ComPort", "ComPort1", "ttyS0");
        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", ""), "ttyS0");
        Put("[ComPort]\nComPort1=ttyACM0\n");
        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", ""), "ttyACM0");
        fs::remove(path_);
        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", ""), "");
    }

    struct EditRow
    {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };

    // Only the one entry changes; every other byte of the file stays, line ends included.
    TEST_F(IniFileTest, WriteKeepsEveryOtherLine)
    {
        const std::string junk = "\0\xff\xfe junk\x01"s;
        const EditRow rows[] = {
            { "replace, CRLF", "; note\r\n[A]\r\nk=old\r\nother=1\r\n[B]\r\nk=b\r\n", "A", "k",
                "new", "; note\r\n[A]\r\nk=new\r\nother=1\r\n[B]\r\nk=b\r\n" },
            { "replace, names in other case", "[comport]\r\n  comport1 = COM1 \r\n", "ComPort",
                "ComPort1", "ttyUSB0", "[comport]\r\nComPort1=ttyUSB0\r\n" },
            { "add key before the blank line", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k", "v",
                "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n" },
            { "add key to an empty last section", "[A]\nx=1\n[B]\n", "B", "k", "v",
                "[A]\nx=1\n[B]\nk=v\n" },
            { "add section, LF", "[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n[C]\nk=v\n" },
            { "add section, CRLF", "[A]\r\nx=1\r\n", "C", "k", "v",
                "[A]\r\nx=1\r\n[C]\r\nk=v\r\n" },
            { "no line end at the end, add key", "[A]\r\nx=1", "A", "k", "v",
                "[A]\r\nx=1\r\nk=v\r\n" },
            { "last line ends in a lone CR, add key", "[A]\nx=1\r", "A", "k", "v",
                "[A]\nx=1\r\nk=v\n" },
            { "no line end at the end, add section", "[A]\nx=1", "B", "k", "v",
                "[A]\nx=1\n[B]\nk=v\n" },
            { "replace last line without line end", "[A]\nk=1", "A", "k", "2", "[A]\nk=2" },
            { "only the first of two sections", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "3",
                "[A]\nk=3\n[A]\nk=2\n" },
            { "commented key is not the key", "[A]\n;k=1\n", "A", "k", "2", "[A]\n;k=1\nk=2\n" },
            { "byte order mark kept", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "2",
                "\xEF\xBB\xBF[A]\r\nk=2\r\n" },
            { "binary garbage kept", junk + "\n[A]\nk=1\n" + junk, "A", "k", "2",
                junk + "\n[A]\nk=2\n" + junk },
            { "garbage only", junk, "A", "k", "2", junk + "\n[A]\nk=2\n" },
            { "blanks kept by quotes", "[A]\nk=1\n", "A", "k", " x ", "[A]\nk=\" x \"\n" },
        };
        for (const EditRow& row : rows) {
            SCOPED_TRACE(row.name);
            Put(row.before);
            TIniFile(path_).WriteSetting(row.section, row.key, row.value);
            EXPECT_EQ(Printable(Get()), Printable(row.after));
            EXPECT_EQ(TIniFile(path_).ReadSetting(row.section, row.key, ""), row.value);
        }
    }

    // A whole section read at once: keys in the file's order, repeats kept, quotes taken off, the
    // first section of a name only.
    TEST_F(IniFileTest, SectionReadsEveryKeyInOrder)
    {
        Put("\xEF\xBB\xBF[A]\r\nx=1\r\n[b]\r\n; note\r\n 2 = \" two \"\r\n1=one\r\n2=again\r\n"
            "not a key\r\n[B]\r\n3=later\r\n");
        const TIniFile ini(path_);
        EXPECT_EQ(ini.ReadSection("B"),
            (std::vector<IniKeyValue> { { "2", " two " }, { "1", "one" }, { "2", "again" } }));
        EXPECT_TRUE(ini.ReadSection("C").empty());
        EXPECT_TRUE(TIniFile((folder_ / "none.ini").string()).ReadSection("A").empty());
    }

    // Keys taken out in the same replace as others are stored: every line of the key in the
    // section goes, every other byte stays.
    TEST_F(IniFileTest, RemovedKeysLeaveTheirSectionInTheSameWrite)
    {
        const struct
        {
            const char* name;
            std::string before;
            std::vector<IniSetting> settings;
            std::string after;
        } rows[] = {
            { "one of three, CRLF", "[P]\r\n1=a\r\n2=b\r\n3=c\r\n[Q]\r\n2=q\r\n",
                { { "P", "2", "", true } }, "[P]\r\n1=a\r\n3=c\r\n[Q]\r\n2=q\r\n" },
            { "a repeated key, in other case", "[P]\nk=1\n;c\nK=2\n", { { "p", "k", "", true } },
                "[P]\n;c\n" },
            { "last line without line end", "[P]\n1=a\n2=b", { { "P", "2", "", true } },
                "[P]\n1=a\n" },
            { "absent key or section", "[P]\n1=a\n",
                { { "P", "5", "", true }, { "R", "1", "", true } }, "[P]\n1=a\n" },
            { "removed, then stored again at the end", "[P]\n2=b\n1=a\n[Q]\n",
                { { "P", "1", "", true }, { "P", "2", "", true }, { "P", "1", "x" },
                    { "P", "2", "y" } },
                "[P]\n1=x\n2=y\n[Q]\n" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            Put(row.before);
            TIniFile ini(path_);
            ini.WriteSettings(row.settings);
            EXPECT_EQ(Printable(Get()), Printable(row.after));
            EXPECT_EQ(ini.Writes(), 1u);
        }
    }

    TEST_F(IniFileTest, GarbageFilesReadWithoutHarm)
    {
        std::string noise;
        unsigned state = 12345;
        for (int i = 0; i < 20000; ++i) {
            state = state * 1103515245u + 12345u;
            noise += static_cast<char>(state >> 16);
        }
        const std::string files[] = {
            noise,
            "[A\nk=1\n[\n]\n=\n=x\n[]\n" + noise.substr(0, 100),
            "\0\0\0[A]\0k=1\0"s,
            "[A]\nk=" + noise.substr(0, 5000),
        };
        for (const std::string& contents : files) {
            Put(contents);
            TIniFile ini(path_);
            ini.ReadSetting("A", "k", "");
            ini.WriteSetting("Z", "z", "1");
            EXPECT_EQ(ini.ReadSetting("Z", "z", ""), "1");
            EXPECT_EQ(Get().substr(0, contents.size()), contents);
        }
    }

    // The write is refused before a byte of the old file is touched, and no temporary is left.
    TEST_F(IniFileTest, RefusedWritesRaiseAndLeaveTheFileWhole)
    {
        Put("[A]\r\nk=1\r\n");
        fs::create_directory(folder_ / "a folder");
        const struct
        {
            const char* name;
            std::string path;
        } rows[] = {
            { "folder missing", (folder_ / "missing" / "options.ini").string() },
            { "folder is a file", path_ + "/options.ini" },
            { "a folder in the file's place", (folder_ / "a folder").string() },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            TIniFile ini(row.path);
            try {
                ini.WriteSetting("A", "k", "2");
                ADD_FAILURE() << "no EIniFileException";
            } catch (const EIniFileException& e) {
                EXPECT_EQ(e.what(), "Unable to write to " + row.path);
            }
            EXPECT_EQ(ini.ReadSetting("A", "k", "def"), "def");
            EXPECT_EQ(Get(), "[A]\r\nk=1\r\n");
            EXPECT_EQ(testing::FolderEntries(folder_),
                (std::set<std::string> { "options.ini", "a folder" }));
            EXPECT_TRUE(fs::is_empty(folder_ / "a folder"));
        }
    }

    // A file that is no settings file of ours (far too big, or a pipe in its place) is read as
    // empty and never written over; a file over the cap is explained, and one just within the cap
    // is an ordinary one.
    TEST_F(IniFileTest, FilesOverTheCapOrNotFilesAreKeptAndExplained)
    {
        const std::string tail = "[Station]\nLocator=KO85ts\n";
        const struct
        {
            const char* name;
            std::size_t blankLines; // before the tail; SIZE_MAX for a pipe
            const char* problem; // what ReadProblem says after the path; empty for none
        } rows[] = {
            { "just within the cap", kMaxSettingsBytes - tail.size(), "" },
            { "one byte over the cap", kMaxSettingsBytes - tail.size() + 1,
                " больше 1 МиБ: программа работает с настройками по умолчанию и не изменит его" },
            { "fifty megabytes of blank lines", 50u << 20,
                " больше 1 МиБ: программа работает с настройками по умолчанию и не изменит его" },
            { "a pipe in its place", SIZE_MAX, "" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            fs::remove(path_);
            const bool pipe = row.blankLines == SIZE_MAX;
            if (pipe)
                ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
            else
                Put(std::string(row.blankLines, '\n') + tail);
            const auto before = pipe ? 0 : fs::file_size(path_);
            TIniFile ini(path_);
            const bool usable = !pipe && *row.problem == '\0';
            EXPECT_EQ(ini.ReadProblem(),
                *row.problem == '\0' ? "" : "Файл настроек " + path_ + row.problem);
            EXPECT_EQ(ini.ReadSetting("Station", "Locator", "def"), usable ? "KO85ts" : "def");
            if (usable)
                continue;
            EXPECT_THROW(ini.WriteSetting("Form", "Form1Top", "10"), EIniFileException);
            if (!pipe) {
                EXPECT_EQ(fs::file_size(path_), before);
            }
            EXPECT_EQ(testing::FolderEntries(folder_), std::set<std::string> { "options.ini" });
        }
    }

    // A value or name that would break the file into other lines is refused, not written.
    TEST_F(IniFileTest, LineBreaksAreRefused)
    {
        Put("[A]\nk=1\n");
        const struct
        {
            const char* section;
            const char* key;
            std::string value;
        } rows[] = {
            { "A", "k", "two\nlines" },
            { "A", "k", "cr\rinside" },
            { "A", "k", "nul\0inside"s },
            { "A]\n[B", "k", "v" },
            { "A", "k=1\nj", "v" },
            { "A", "", "v" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(
                Printable(row.section) + "/" + Printable(row.key) + "=" + Printable(row.value));
            EXPECT_THROW(
                TIniFile(path_).WriteSetting(row.section, row.key, row.value), EIniFileException);
            EXPECT_EQ(Get(), "[A]\nk=1\n");
        }
    }

    // A write that fails half-way (here the file size limit, as a full disk would) leaves the old
    // file as it was and removes the temporary.
    TEST_F(IniFileTest, WriteFailingHalfWayKeepsTheOldFile)
    {
        const std::string old = "[Image]\nImage1=" + std::string(100, 'o') + "\n";
        Put(old);
        struct rlimit saved
        {
        };
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool refused = false;
        try {
            TIniFile(path_).WriteSetting("Image", "Image1", std::string(200, 'n'));
        } catch (const EIniFileException&) {
            refused = true;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_TRUE(refused);
        EXPECT_EQ(Get(), old);
        EXPECT_EQ(testing::FolderEntries(folder_), std::set<std::string> { "options.ini" });
    }

    // The program's read-only settings stand in until the user's file exists, and the first write
    // starts that file from them; the program's file is never touched.
    TEST_F(IniFileTest, StartingFileIsReadUntilTheFirstWriteCopiesIt)
    {
        const fs::path shipped = folder_ / "shipped.ini";
        const std::string shippedText = "; for every operator\r\n[ComPort]\r\nComPort1=ttyACM0\r\n"
                                        "[Image]\r\nImage1=/usr/share/карта.bmp\r\n";
        std::ofstream(shipped, std::ios::binary) << shippedText;
        fs::permissions(shipped, fs::perms::owner_read | fs::perms::group_read);
        TIniFile ini(path_, { shipped.string(), false });

        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", ""), "ttyACM0");
        EXPECT_EQ(ini.ReadSetting("Image", "Image1", ""), "/usr/share/карта.bmp");
        EXPECT_FALSE(fs::exists(path_)) << "reading creates nothing";

        ini.WriteSetting("ComPort", "ComPort1", "ttyUSB1");
        EXPECT_EQ(Printable(Get()),
            Printable("; for every operator\r\n[ComPort]\r\nComPort1=ttyUSB1\r\n"
                      "[Image]\r\nImage1=/usr/share/карта.bmp\r\n"));
        EXPECT_EQ(ini.ReadSetting("Image", "Image1", ""), "/usr/share/карта.bmp");
        EXPECT_NE(fs::status(path_).permissions() & fs::perms::owner_write, fs::perms::none)
            << "the user's file does not take the read-only mode of the program's";

        // From now on the user's file alone counts, also for keys it came without.
        Put("[ComPort]\nComPort1=ttyUSB2\n");
        EXPECT_EQ(ini.ReadSetting("Image", "Image1", "def"), "def");
        std::ifstream in(shipped, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), shippedText);
    }

    TEST_F(IniFileTest, MissingStartingFileStartsEmpty)
    {
        TIniFile ini(path_, { (folder_ / "gone.ini").string(), false });
        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", "def"), "def");
        ini.WriteSetting("ComPort", "ComPort1", "ttyS0");
        EXPECT_EQ(Get(), "[ComPort]\nComPort1=ttyS0\n");
    }

    // A per-user file comes into being with its folders, which only its owner may enter.
    TEST_F(IniFileTest, FirstWriteMakesTheMissingFoldersWhenAsked)
    {
        const fs::path nested = folder_ / ".config" / "zoravek" / "options.ini";
        TIniFile ini(nested.string(), { "", true });
        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", "def"), "def");
        EXPECT_FALSE(fs::exists(folder_ / ".config")) << "reading creates nothing";
        ini.WriteSetting("ComPort", "ComPort1", "ttyS0");
        EXPECT_EQ(ini.ReadSetting("ComPort", "ComPort1", ""), "ttyS0");
        EXPECT_EQ(fs::status(folder_ / ".config").permissions(), fs::perms::owner_all);
        EXPECT_EQ(fs::status(nested.parent_path()).permissions(), fs::perms::owner_all);

        // A file in the place of a folder still refuses the write.
        std::ofstream(folder_ / "blocker") << "x";
        TIniFile blocked((folder_ / "blocker" / "zoravek" / "options.ini").string(), { "", true });
        EXPECT_THROW(blocked.WriteSetting("A", "k", "v"), EIniFileException);
    }

    TEST_F(IniFileTest, ReplacingKeepsTheFilesModeAndLink)
    {
        const fs::path real = folder_ / "real.ini";
        std::ofstream(real) << "[A]\nk=1\n";
        fs::permissions(
            real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_symlink(real, path_);
        TIniFile(path_).WriteSetting("A", "k", "2");
        EXPECT_TRUE(fs::is_symlink(path_));
        EXPECT_EQ(TIniFile(real.string()).ReadSetting("A", "k", ""), "2");
        EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }

} // namespace
} // namespace zoravek
