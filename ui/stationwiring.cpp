// SPDX-License-Identifier: GPL-3.0-or-later
// The station's programs under the window: where their aims go, what shows who aimed, the country
// file they and "Цель:" share, and the key that stops and resumes following WSJT-X.
#include "form1.h"

#include "aimnotice.h"
#include "errorbox.h"
#include "netcontrol.h"
#include "qtext.h"
#include "stationprograms.h"
#include "ui/aim.h"

#include <QLabel>
#include <QMetaObject>
#include <QShortcut>

namespace zoravek {

namespace {
    const QKeySequence kFollowShortcut(Qt::CTRL | Qt::Key_F);
} // namespace

void TForm1::WireStationPrograms()
{
    Notice1 = new AimNotice(*Image1);
    Programs1 = new StationPrograms(*Network1, this);
    Programs1->Plan = [this](const std::string& target) { return ProgramAim(target); };
    Programs1->OnAim = [this](const std::string& text) { Notice1->Show(text); };
    Programs1->OnTrouble = [this](const std::string& text) { Label2->setText(Q(text)); };
    if (const std::string trouble = Programs1->Start(settings_); !trouble.empty())
        ShowErrorBox(nullptr, "Станционные программы недоступны:\n" + trouble);
    if (Programs1->WsjtxPort() != 0) {
        auto* follow = new QShortcut(kFollowShortcut, this);
        connect(follow, &QShortcut::activated, this, [this] {
            Programs1->SetFollowing(!Programs1->Following());
            Notice1->Show(Programs1->Following() ? "WSJT-X: поворот за DX-станцией включён"
                                                 : "WSJT-X: поворот за DX-станцией выключен");
        });
    }
}

std::int32_t TForm1::ProgramAim(const std::string& target)
{
    return PlanAim(target, settings_.ReadValue("Station", "Locator").value_or("")).azimuth;
}

} // namespace zoravek
