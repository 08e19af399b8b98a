// SPDX-License-Identifier: GPL-3.0-or-later
// Any accounts file reads without harm, and what it gives fits a line of the file; an account put
// into any file is the one read back for its name, and every other account and line stays.

#include "web/accounts.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using namespace zoravek::web;
    FuzzedDataProvider data(bytes, size);
    const std::string name = data.ConsumeRandomLengthString(40);
    const Role role = data.ConsumeBool() ? Role::Operator : Role::Viewer;
    const std::string text = data.ConsumeRemainingBytesAsString();

    const std::vector<Account> accounts = ParseAccounts(text);
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Account& account = accounts[i];
        Check(ValidAccountName(account.name));
        Check(account.hash.size() < kMaxHashBytes);
        Check(account.hash.find_first_of(std::string(" \t\r\n\0", 5)) == std::string::npos);
        for (std::size_t j = 0; j < i; ++j)
            Check(accounts[j].name != account.name);
        // What was read writes back as a line that reads the same.
        Check(ParseAccountLine(AccountLine(account).substr(0, AccountLine(account).size() - 1))
            == account);
    }

    if (!ValidAccountName(name))
        return 0;
    const Account put { name, role, "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA" };
    bool replaced = false;
    const std::string after = WithAccount(text, put, replaced);
    const std::vector<Account> read = ParseAccounts(after);
    bool found = false;
    for (const Account& account : read)
        found = found || account == put;
    Check(found);
    std::vector<Account> others, othersAfter;
    for (const Account& account : accounts)
        if (account.name != name)
            others.push_back(account);
        else
            Check(replaced);
    for (const Account& account : read)
        if (account.name != name)
            othersAfter.push_back(account);
    Check(others == othersAfter);
    // The lines of other names stay, in their order.
    std::vector<std::string_view> kept, keptAfter;
    for (const std::string_view line : SplitLines(text)) {
        const std::optional<Account> account = ParseAccountLine(line);
        if (!account || account->name != name)
            kept.push_back(line);
    }
    for (const std::string_view line : SplitLines(after)) {
        const std::optional<Account> account = ParseAccountLine(line);
        if (!account || account->name != name)
            keptAfter.push_back(line);
    }
    Check(kept == keptAfter);
    return 0;
}
