// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting in window tests: the window's thread keeps handling events (reports included) until
// the condition holds or a generous deadline passes.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <memory>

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

// Every call queued on the window's thread before now has run: a call queued last comes back.
inline bool RunQueued()
{
    auto back = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [back] { *back = true; }, Qt::QueuedConnection);
    return WaitFor([&] { return *back; });
}

// Waits until what `value` reads has stayed the same over `times` further reports, as `reports`
// counts them: a rotator at rest, not one between two reports. Reports counted together while
// the thread was busy count once, so a busy machine only makes the wait stricter.
template <class Reports, class Value>
bool WaitForSteady(Reports reports, Value value, int times = 8, int ms = 20000)
{
    auto seen = reports();
    auto held = value();
    int same = 0;
    return WaitFor(
        [&] {
            if (reports() == seen)
                return false;
            seen = reports();
            const auto now = value();
            same = now == held ? same + 1 : 0;
            held = now;
            return same >= times;
        },
        ms);
}

} // namespace zoravek::testing
