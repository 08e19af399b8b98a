// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's accounts file: Argon2id hashes only, kept from everyone but its owner, replaced
// whole, a line that does not fit skipped.

#include "web/accounts.h"

#include "core/errors.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace zoravek::web {
namespace {

    namespace fs = std::filesystem;
    using testing::ReadFile;

    unsigned Mode(const fs::path& path)
    {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    }

    class AccountsTest : public ::testing::Test
    {
    protected:
        testing::TempFolder folder_ { "web-accounts" };
        fs::path file_ = folder_.Path() / "web-users";
    };

    TEST(AccountsFile, BesideTheSettings)
    {
        EXPECT_EQ(Accounts::FileBeside("/home/anna/.config/zoravek/options.ini"),
            "/home/anna/.config/zoravek/web-users");
        EXPECT_EQ(Accounts::FileBeside("/srv/rotator 2/station.ini"), "/srv/rotator 2/web-users");
        EXPECT_EQ(Accounts::FileBeside("options.ini"), "web-users");
    }

    TEST(AccountsFile, NameRules)
    {
        const struct
        {
            std::string name;
            bool valid;
        } rows[] = {
            { "anna", true },
            { "R3ABC", true },
            { "a.b_c-d", true },
            { std::string(32, 'x'), true },
            { "", false },
            { std::string(33, 'x'), false },
            { "anna boris", false },
            { "anna\tboris", false },
            { "анна", false },
            { "a:b", false },
            { "a/b", false },
            { "a%20", false },
            { std::string("a\0b", 3), false },
            { "a\n", false },
        };
        for (const auto& row : rows)
            EXPECT_EQ(ValidAccountName(row.name), row.valid) << row.name;
    }

    // What the reader skips, and what it keeps from the same text.
    TEST(AccountsFile, LinesThatDoNotFitAreSkipped)
    {
        const std::string hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaA";
        const std::string text = "anna operator " + hash + "\n" // kept
            + "boris viewer " + hash + "\r\n" // kept: a CR before the line feed
            + "\n" // an empty line
            + "# a comment\n" // three words, but not an account
            + "carol admin " + hash + "\n" // no such role
            + "dave operator\n" // no hash
            + "erin operator " + hash + " extra\n" // a field too many
            + "frank operator plaintext\n" // not a hash
            + "анна operator " + hash + "\n" // not a name
            + "gina viewer $argon2id$" + std::string(200, 'x') + "\n" // longer than any hash
            + "ivan viewer " + hash + "\rx\n" // a control character in the hash
            + "jack viewer " + hash + "\xd0\xb9\n" // not ASCII
            + "anna viewer " + hash + "\n" // the first line of a name counts
            + std::string("\0\xff\n", 3) // bytes
            + "\tharry   viewer\t" + hash; // blanks around, no line feed at the end
        const std::vector<Account> accounts = ParseAccounts(text);
        ASSERT_EQ(accounts.size(), 3u);
        EXPECT_EQ(accounts[0], (Account { "anna", Role::Operator, hash }));
        EXPECT_EQ(accounts[1], (Account { "boris", Role::Viewer, hash }));
        EXPECT_EQ(accounts[2], (Account { "harry", Role::Viewer, hash }));
    }

    // A wrong name costs what a wrong password does: the hash verified for it has the same limits.
    TEST(AccountsFile, TheUnknownNameHashIsAsDearAsAnAccounts)
    {
        const std::string hash(UnknownNameHash());
        EXPECT_EQ(crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                      crypto_pwhash_MEMLIMIT_INTERACTIVE),
            0);
        EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    }

    TEST_F(AccountsTest, PutThenVerify)
    {
        Accounts accounts(file_.string());
        EXPECT_EQ(accounts.Verify("anna", "секрет 1"), std::nullopt) << "no file yet";
        EXPECT_FALSE(accounts.Put("anna", Role::Operator, "секрет 1"));
        EXPECT_FALSE(accounts.Put("boris", Role::Viewer, "hunter2"));
        EXPECT_EQ(Mode(file_), 0600u);

        const std::optional<Account> anna = accounts.Verify("anna", "секрет 1");
        ASSERT_TRUE(anna);
        EXPECT_EQ(anna->name, "anna");
        EXPECT_EQ(anna->role, Role::Operator);
        EXPECT_EQ(anna->hash.rfind("$argon2id$", 0), 0u);
        const std::optional<Account> boris = accounts.Verify("boris", "hunter2");
        ASSERT_TRUE(boris);
        EXPECT_EQ(boris->role, Role::Viewer);

        const struct
        {
            const char* name;
            const char* password;
        } wrong[] = {
            { "anna", "секрет 2" },
            { "anna", "" },
            { "anna", "hunter2" }, // another account's password
            { "Anna", "секрет 1" }, // names are exact
            { "nobody", "секрет 1" },
            { "", "" },
        };
        for (const auto& row : wrong)
            EXPECT_EQ(accounts.Verify(row.name, row.password), std::nullopt)
                << row.name << " / " << row.password;

        // Only the hashes are kept.
        const std::string text = ReadFile(file_);
        EXPECT_EQ(text.find("секрет"), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("anna operator $argon2id$", 0), 0u) << text;
    }

    TEST_F(AccountsTest, ReplacingKeepsEveryOtherLine)
    {
        Accounts accounts(file_.string());
        accounts.Put("anna", Role::Operator, "old");
        accounts.Put("boris", Role::Operator, "boris's");
        // The operator's own notes and a line the reader skips stay where they were.
        std::ofstream(file_, std::ios::app) << "# the club station\nnot an account line\n";
        const std::string before = ReadFile(file_);

        EXPECT_TRUE(accounts.Put("anna", Role::Viewer, "new"));
        EXPECT_EQ(accounts.Verify("anna", "old"), std::nullopt);
        const std::optional<Account> anna = accounts.Verify("anna", "new");
        ASSERT_TRUE(anna);
        EXPECT_EQ(anna->role, Role::Viewer);
        EXPECT_TRUE(accounts.Verify("boris", "boris's"));

        const std::string after = ReadFile(file_);
        EXPECT_EQ(after.rfind("anna viewer $argon2id$", 0), 0u) << after;
        EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n'))) << after;
        EXPECT_EQ(Mode(file_), 0600u);
    }

    // However the file was left or the umask is set, the new file is the owner's alone.
    TEST_F(AccountsTest, OnlyItsOwnerCanReadIt)
    {
        std::ofstream(file_) << "";
        ::chmod(file_.c_str(), 0644);
        const mode_t umask = ::umask(0);
        Accounts(file_.string()).Put("anna", Role::Operator, "pw");
        ::umask(umask);
        EXPECT_EQ(Mode(file_), 0600u);
        EXPECT_EQ(testing::FolderEntries(folder_.Path()), std::set<std::string> { "web-users" });
    }

    // A running program counts an account another process added or changed, at once.
    TEST_F(AccountsTest, VerifyReadsTheFileAgainWhenItChanged)
    {
        Accounts running(file_.string());
        EXPECT_EQ(running.Verify("anna", "one"), std::nullopt);
        Accounts(file_.string()).Put("anna", Role::Operator, "one");
        const std::optional<Account> first = running.Verify("anna", "one");
        ASSERT_TRUE(first);
        EXPECT_EQ(running.Find("anna"), first);
        Accounts(file_.string()).Put("anna", Role::Operator, "two");
        EXPECT_EQ(running.Verify("anna", "one"), std::nullopt);
        EXPECT_TRUE(running.Verify("anna", "two"));
        // What tells a running server that a session's account was replaced.
        ASSERT_TRUE(running.Find("anna"));
        EXPECT_NE(running.Find("anna")->hash, first->hash);
        fs::remove(file_);
        EXPECT_EQ(running.Verify("anna", "two"), std::nullopt);
        EXPECT_EQ(running.Find("anna"), std::nullopt);
    }

    TEST_F(AccountsTest, PutRefuses)
    {
        Accounts accounts(file_.string());
        const auto refused = [&](const std::string& name, const std::string& password) {
            try {
                accounts.Put(name, Role::Operator, password);
            } catch (const Exception& e) {
                return std::string(e.what());
            }
            return std::string();
        };
        EXPECT_NE(refused("анна", "pw").find("не годится"), std::string::npos);
        EXPECT_NE(refused("a b", "pw").find("не годится"), std::string::npos);
        EXPECT_NE(refused("anna", "").find("Пароль пуст"), std::string::npos);
        EXPECT_FALSE(fs::exists(file_));

        // A file too big to read is never written over with the one account.
        const std::string big(kMaxAccountsBytes + 1, '#');
        std::ofstream(file_) << big;
        EXPECT_NE(refused("anna", "pw").find("больше"), std::string::npos);
        EXPECT_EQ(ReadFile(file_), big);

        // A folder in the file's place.
        fs::remove(file_);
        fs::create_directory(file_);
        EXPECT_NE(refused("anna", "pw").find("не обычный файл"), std::string::npos);
        EXPECT_EQ(accounts.Verify("anna", "pw"), std::nullopt);

        // A folder that is not there.
        Accounts nowhere((folder_.Path() / "missing" / "web-users").string());
        EXPECT_THROW(nowhere.Put("anna", Role::Operator, "pw"), Exception);
    }

} // namespace
} // namespace zoravek::web
