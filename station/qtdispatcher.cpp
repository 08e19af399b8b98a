// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/qtdispatcher.h"

#include <QMetaObject>

namespace zoravek {

QtDispatcher::QtDispatcher(QObject* parent)
    : QObject(parent)
{
}

void QtDispatcher::Post(std::function<void()> call)
{
    // Queued even when posted from this object's own thread, so the call runs from the event loop
    // and never inside Post.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void QtDispatcher::HandlerError(const std::exception& error)
{
    // Without a handler set, the error is dropped.
    if (OnHandlerError)
        OnHandlerError(error.what());
}

} // namespace zoravek
