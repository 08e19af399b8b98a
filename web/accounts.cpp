// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/accounts.h"

#include "core/errors.h"
#include "core/filereader.h"
#include "core/text.h"
#include "settings/atomicfile.h"

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace zoravek::web {

namespace {

    // A hash of a random password, forgotten.
    static_assert(crypto_pwhash_STRBYTES == kMaxHashBytes);

    // An Argon2 string carries its own cost settings, and checking a password takes the time they
    // ask for. If the limits in Put change, this hash must be made again with the new ones, or
    // unknown names would answer at a different speed.
    constexpr const char* kDummyHash = "$argon2id$v=19$m=65536,t=2,p=1$LUwIy4kZl/kIjb33czl0aA$"
                                       "rGpSKpZgmClu9+Yb/bXw0DgW+bOtwmad2CgdGB3nsSA";

    // Size and modification time alone could miss an edit. The inode changes when the file is
    // replaced whole, and the change time moves even on a chmod, so a file that has just become
    // readable is read again.
    bool SameFile(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
            && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
            && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }

    // The file's text for a new version of it: empty when there is none yet; raises Exception
    // when it cannot be read, so that the accounts in it are never written over.
    std::string TextToReplace(const std::string& file)
    {
        // A missing file leaves this empty, and the new account then starts the file. The other
        // faults end in an exception before anything is written.
        std::string text;
        const FileRead read = ReadWholeFile(file, kMaxAccountsBytes, text);
        switch (read.fault) {
        case FileFault::None:
        case FileFault::Missing:
            return text;
        case FileFault::TooBig:
            throw Exception(Text::tr("Файл учётных записей %1 больше %2: он оставлен как есть",
                file, ByteCountText(kMaxAccountsBytes)));
        case FileFault::NotRegular:
            throw Exception(Text::tr("Файл учётных записей %1 — не обычный файл", file));
        case FileFault::Unreadable:
            break;
        }
        throw Exception(Text::tr(
            "Не удаётся прочитать файл учётных записей %1: %2", file, std::strerror(read.error)));
    }

} // namespace

std::string_view UnknownNameHash()
{
    return kDummyHash;
}

// The static is set once, even with several threads calling; after a failure it stays false, so
// each later call raises too. sodium_init gives 1 when already started, hence the test for 0 or
// more.
void StartSodium()
{
    static const bool started = sodium_init() >= 0;
    if (!started)
        throw Exception(Text::tr("Не удаётся запустить libsodium: нет источника случайных чисел"));
}

Accounts::Accounts(std::string file)
    : file_(std::move(file))
{
    StartSodium();
}

// "/etc/z/options.ini" gives "/etc/z/web-users"; a bare "options.ini" gives "web-users" in the
// working folder.
std::string Accounts::FileBeside(const std::string& settingsFile)
{
    const std::size_t slash = settingsFile.rfind('/');
    if (slash == std::string::npos)
        return "web-users";
    return settingsFile.substr(0, slash + 1) + "web-users";
}

// Returns a copy, so callers go on without the lock. A missing, unreadable or unfit file yields no
// accounts rather than the former ones, so nobody logs in on stale data.
std::vector<Account> Accounts::Current()
{
    const std::lock_guard lock(mutex_);
    struct stat now
    {
    };
    const bool there = ::stat(file_.c_str(), &now) == 0;
    if (!there) {
        cached_.clear();
        haveSeen_ = false;
        return cached_;
    }
    if (haveSeen_ && SameFile(now, seen_))
        return cached_;
    std::string text;
    const FileRead read = ReadWholeFile(file_, kMaxAccountsBytes, text);
    cached_ = read.Ok() ? ParseAccounts(text) : std::vector<Account>();
    // Remembered as opened: a change made while it was read is seen at the next look.
    seen_ = read.Ok() ? read.opened : now;
    haveSeen_ = true;
    return cached_;
}

// The hash is checked before found is looked at; returning early for an unknown name would undo
// the equal timing. The slow check runs outside the mutex, so logins do not wait for each other.
std::optional<Account> Accounts::Verify(const std::string& name, const std::string& password)
{
    const std::optional<Account> found = Find(name);
    const char* hash = found ? found->hash.c_str() : kDummyHash;
    const bool match = crypto_pwhash_str_verify(hash, password.data(), password.size()) == 0;
    if (!found || !match)
        return std::nullopt;
    return found;
}

std::optional<Account> Accounts::Find(const std::string& name)
{
    for (Account& account : Current()) {
        if (account.name == name)
            return std::move(account);
    }
    return std::nullopt;
}

bool Accounts::Put(const std::string& name, Role role, const std::string& password)
{
    if (!ValidAccountName(name))
        throw Exception(Text::tr(
            "Имя «%1» не годится: нужно от 1 до 32 латинских букв, цифр, «.», «_» или «-»", name));
    if (password.empty())
        throw Exception(Text::tr("Пароль пуст"));

    // Hashing is slow by design and is done before the lock is taken, so Verify and Find are not
    // held up by it.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Exception(Text::tr("Не хватает памяти, чтобы вычислить хеш пароля"));
    const Account account { name, role, hash };

    // One writer at a time within the program; the file itself is replaced whole.
    const std::lock_guard lock(mutex_);
    // Reading the old text and writing the new one share a single lock; otherwise two calls could
    // start from the same text and one account would be lost.
    bool replaced = false;
    const std::string text = WithAccount(TextToReplace(file_), account, replaced);
    try {
        WriteFileAtomically(file_, text, 0600);
    } catch (const FileWriteError& error) {
        throw Exception(Text::tr("Не удаётся записать файл учётных записей %1: %2", file_,
            std::strerror(error.Error())));
    }
    // Makes the next look read the file again, whatever its times say.
    haveSeen_ = false;
    return replaced;
}

} // namespace zoravek::web
