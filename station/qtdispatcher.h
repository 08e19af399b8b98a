// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/comport.h"

#include <QObject>

#include <functional>
#include <string>

namespace zoravek {

// Hands the port's line events to the window's thread through Qt's queued calls. Posted calls
// die with this object, so it must outlive the port that uses it.
class QtDispatcher : public QObject, public Dispatcher
{
    Q_OBJECT
public:
    explicit QtDispatcher(QObject* parent = nullptr);
    void Post(std::function<void()> call) override;
    void HandlerError(const std::exception& error) override;

    // Where an error that left a report handler goes; it must not open a modal box, since
    // reports keep coming.
    std::function<void(const std::string& message)> OnHandlerError;
};

} // namespace zoravek
