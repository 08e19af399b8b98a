// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/refusal.h"

#include "core/text.h"

#include <cerrno>
#include <cstring>

namespace zoravek {

Refusal RefusalOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return Refusal::NoRights;
    case EADDRINUSE:
        return Refusal::InUse;
    case EADDRNOTAVAIL:
        return Refusal::NoAddress;
    case ENOENT:
        return Refusal::Missing;
    case ENOTDIR:
        return Refusal::NotAFolder;
    case EBUSY:
        return Refusal::Busy;
    case EROFS:
        return Refusal::ReadOnlyDisk;
    case ENOSPC:
    case EDQUOT:
        return Refusal::DiskFull;
    case EFBIG:
        return Refusal::TooBig;
    default:
        return Refusal::Other;
    }
}

std::string ListenRefusal(int error, const std::string& where, Listener listener)
{
    const bool connections = listener == Listener::Connections;
    switch (RefusalOf(error)) {
    case Refusal::InUse:
        return connections
            ? Text::tr("адрес %1 уже занят другой программой (например, rotctld)", where)
            : Text::tr("адрес %1 уже занят другой программой", where);
    case Refusal::NoRights:
        return connections ? Text::tr("нет прав принимать соединения на %1", where)
                           : Text::tr("нет прав принимать датаграммы на %1", where);
    case Refusal::NoAddress:
        return Text::tr("адреса %1 нет на этом компьютере", where);
    default:
        return connections ? Text::tr("не удаётся принимать соединения на %1", where)
                           : where + ": " + std::strerror(error);
    }
}

} // namespace zoravek
