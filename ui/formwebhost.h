// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/webhost.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <string>

namespace zoravek {

class Station;
class TForm1;

// What the window tells the web page and does for it (webwiring.cpp).
class FormWebHost : public web::WebHost
{
public:
    explicit FormWebHost(TForm1& form)
        : form_(form)
    {
    }

    web::Shown Show() const override;
    std::string MapPng() const override;
    web::Outcome Turn(std::int32_t azimuth, const std::string& who) override;
    web::Outcome Click(int x, int y, const std::string& who) override;
    web::Outcome Aim(const std::string& what, bool longPath, const std::string& who) override;
    web::Outcome Stop(const std::string& who) override;
    web::Outcome Park(const std::string& who) override;
    void Changed(std::function<void()> tell) override;
    std::string English(const char* source) const override;

private:
    static std::string ControllerState(const Station& station);
    // A turn that did not go: the controller still opens, or the line's trouble, which the
    // status line shows too.
    web::Outcome Refused() const;

    TForm1& form_;
    mutable std::string png_; // the map as PNG, encoded once per map
    mutable qint64 pngKey_ = 0;
};

} // namespace zoravek
