// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a system call's refusal (its errno) means to the operator. Each message that names a
// refusal asks here which kind it is, and says it in its own words.

#include <string>

namespace zoravek {

enum class Refusal {
    Other,
    NoRights, // EACCES, EPERM
    InUse, // EADDRINUSE
    NoAddress, // EADDRNOTAVAIL
    Missing, // ENOENT
    NotAFolder, // ENOTDIR: a part of the path is a file
    Busy, // EBUSY
    ReadOnlyDisk, // EROFS
    DiskFull, // ENOSPC, EDQUOT
    TooBig, // EFBIG
};

Refusal RefusalOf(int error);

// Why an address could not be taken, by network control (connections) or by a listener of the
// station's programs (datagrams); where is the address as the operator writes it.
enum class Listener { Connections, Datagrams };
std::string ListenRefusal(int error, const std::string& where, Listener listener);

} // namespace zoravek
