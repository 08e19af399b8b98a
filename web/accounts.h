// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoravek::web {

// An operator turns the antenna from the page; a viewer only sees it.
enum class Role { Operator, Viewer };

struct Account
{
    std::string name;
    Role role = Role::Viewer;
    std::string hash; // crypto_pwhash_str (Argon2id); never the password itself

    bool operator==(const Account&) const = default;
};

// "operator" or "viewer", as the accounts file writes a role.
std::string_view RoleWord(Role role);

// 1..32 of A-Z, a-z, 0-9, '.', '_', '-': a name that fits a line of the file, a cookie's
// account and a notice in the window.
bool ValidAccountName(std::string_view name);

// The longest hash libsodium writes (crypto_pwhash_STRBYTES), its ending zero included.
inline constexpr std::size_t kMaxHashBytes = 128;

// The accounts file's lines `NAME ROLE HASH`; a line that does not fit (a wrong name, role or
// hash, a field too many or too few) is skipped, the first line of a name counts.
std::vector<Account> ParseAccounts(std::string_view text);
// One line of it (a CR before its end ignored); nullopt when it does not fit.
std::optional<Account> ParseAccountLine(std::string_view line);
// The lines of text, each without its line feed.
std::vector<std::string_view> SplitLines(std::string_view text);
// The file's line for an account, with its line feed.
std::string AccountLine(const Account& account);
// The file's text with the account in it: in place of the lines of its name (replaced), else at
// the end; every other line kept as it was, each ending in a line feed.
std::string WithAccount(std::string_view text, const Account& account, bool& replaced);

// The largest accounts file read: a line is about 120 bytes.
inline constexpr std::size_t kMaxAccountsBytes = std::size_t { 1 } << 20;

// What Verify checks a password against for a name it does not know, so that a wrong name costs
// what a wrong password does: a hash made with the limits Put uses.
std::string_view UnknownNameHash();

// Starts libsodium once for the whole process; raises Exception when it cannot start (no source
// of random numbers).
void StartSodium();

// The web page's accounts, kept in a file only its owner can read (`web-users` beside the
// settings file). Safe to use from several threads.
class Accounts
{
public:
    explicit Accounts(std::string file);

    // `web-users` in the folder of the settings file (options.ini, or --settings FILE).
    static std::string FileBeside(const std::string& settingsFile);

    const std::string& File() const { return file_; }

    // The account when name and password match; nullopt otherwise, in about the same time
    // whether or not the name exists. Reads the file again when it changed on disk, so an
    // account added while the program runs counts at once.
    std::optional<Account> Verify(const std::string& name, const std::string& password);

    // The account of that name as the file holds it now (read again when it changed), without a
    // password: a session whose account's hash or role differs from this one belongs to an
    // account replaced since its login, and Sessions::CloseAllOf ends it.
    std::optional<Account> Find(const std::string& name);

    // Adds the account or replaces the one of that name (true: one was replaced), every other
    // line of the file kept as it was. The file is replaced whole, mode 0600. Raises Exception
    // with the reason: a wrong name, an empty password, a file that cannot be read or written.
    bool Put(const std::string& name, Role role, const std::string& password);

private:
    // The file's accounts as they are now on disk (the cache read again when it changed).
    std::vector<Account> Current();

    std::string file_;
    std::mutex mutex_;
    std::vector<Account> cached_;
    struct stat seen_
    {
    };
    bool haveSeen_ = false;
};

} // namespace zoravek::web
