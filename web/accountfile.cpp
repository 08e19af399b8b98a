// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/accounts.h"

#include <algorithm>
#include <utility>

// The accounts file's lines, read and written without libsodium: the command line checks a
// name with these alone.
namespace zoravek::web {

namespace {

    // Turns the text of the accounts file into Account values and back. ParseAccounts cuts the
    // text with SplitLines and gives each line to ParseAccountLine, which checks name, role and
    // hash and drops the line if one of them does not fit. WithAccount goes the other way,
    // building a new text with one account put in. The functions keep no state and touch no file;
    // reading and writing are left to the caller.
    constexpr std::size_t kMaxNameBytes = 32;

    std::optional<Role> RoleOf(std::string_view word)
    {
        if (word == "operator")
            return Role::Operator;
        if (word == "viewer")
            return Role::Viewer;
        return std::nullopt;
    }

    // What crypto_pwhash_str makes: an Argon2 string that fits its buffer, printable and
    // without blanks (base64 digits, '$', '=' and ',').
    bool ValidHash(std::string_view hash)
    {
        // The buffer size counts the ending zero, so 127 characters is the longest hash taken. The
        // prefix fits both "$argon2i$" and "$argon2id$".
        if (hash.size() >= kMaxHashBytes || hash.substr(0, 8) != "$argon2i")
            return false;
        for (const char c : hash) {
            if (c <= ' ' || c > '~')
                return false;
        }
        return true;
    }

    // The fields of a line split at spaces and tabs.
    std::vector<std::string_view> Fields(std::string_view line)
    {
        std::vector<std::string_view> fields;
        std::size_t at = 0;
        // Stopping at four is enough: the caller wants exactly three, and a fourth field already
        // proves the line wrong.
        while (fields.size() < 4) {
            at = line.find_first_not_of(" \t", at);
            if (at == std::string_view::npos)
                break;
            // The last field has no blank after it; min turns npos into the end of the line.
            const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
            fields.push_back(line.substr(at, end - at));
            at = end;
        }
        return fields;
    }

} // namespace

std::string_view RoleWord(Role role)
{
    return role == Role::Operator ? "operator" : "viewer";
}

bool ValidAccountName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameBytes)
        return false;
    for (const char c : name) {
        const bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '-';
        if (!fits)
            return false;
    }
    return true;
}

// With "op1 operator" on one line and "op1 viewer" on a later one, both with valid hashes, op1
// stays an operator.
std::vector<Account> ParseAccounts(std::string_view text)
{
    std::vector<Account> accounts;
    for (const std::string_view line : SplitLines(text)) {
        std::optional<Account> account = ParseAccountLine(line);
        if (!account)
            continue;
        bool seen = false;
        for (const Account& earlier : accounts)
            seen = seen || earlier.name == account->name;
        if (!seen)
            accounts.push_back(std::move(*account));
    }
    return accounts;
}

std::optional<Account> ParseAccountLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() != 3 || !ValidAccountName(fields[0]) || !ValidHash(fields[2]))
        return std::nullopt;
    const std::optional<Role> role = RoleOf(fields[1]);
    if (!role)
        return std::nullopt;
    return Account { std::string(fields[0]), *role, std::string(fields[2]) };
}

// The views point into text, which must outlive them. "a\n\nb\n" gives "a", "" and "b": an empty
// line counts, but the final line feed adds none.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string AccountLine(const Account& account)
{
    return account.name + " " + std::string(RoleWord(account.role)) + " " + account.hash + "\n";
}

// The first valid line of the name is exchanged where it stands and later ones are dropped, so an
// old password cannot linger in a duplicate. Lines that do not parse are copied through, so
// comments survive.
std::string WithAccount(std::string_view text, const Account& account, bool& replaced)
{
    std::string result;
    replaced = false;
    for (const std::string_view kept : SplitLines(text)) {
        const std::optional<Account> there = ParseAccountLine(kept);
        if (there && there->name == account.name) {
            if (!replaced)
                result += AccountLine(account);
            replaced = true;
            continue;
        }
        result += kept;
        result += '\n';
    }
    if (!replaced)
        result += AccountLine(account);
    return result;
}

} // namespace zoravek::web
