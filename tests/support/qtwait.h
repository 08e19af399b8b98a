// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting in window tests: the window's thread keeps handling events (reports included) until
// the condition holds or a generous deadline passes.

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace zoravek::testing {

template <class Predicate> bool WaitFor(Predicate done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace zoravek::testing
