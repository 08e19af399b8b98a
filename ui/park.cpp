// SPDX-License-Identifier: GPL-3.0-or-later
// The station's park: [Rotator] Park, Ctrl+P, the network's K, and parking on the way out.
#include "form1.h"
#include "core/text.h"

#include "aimnotice.h"
#include "core/blanks.h"
#include "core/numbers.h"
#include "errorbox.h"
#include "hamlibline.h"

#include <QShortcut>

namespace zoravek {

namespace {
    const QKeySequence kParkShortcut(Qt::CTRL | Qt::Key_P);
    std::string NoPark()
    {
        return Text::tr("Парковка не задана: [Rotator] Park");
    }
} // namespace

std::optional<std::int32_t> ParkSetting(const std::string& text)
{
    const auto value = ParseDecimal(TrimBlanks(text));
    return value ? CompassAzimuth(*value) : std::nullopt;
}

void TForm1::WirePark()
{
    park_.reset();
    if (const auto text = settings_.ReadValue("Rotator", "Park");
        text && !TrimBlanks(*text).empty()) {
        park_ = ParkSetting(*text);
        if (!park_)
            ShowErrorBox(nullptr,
                WithCommentAdvice(
                    Text::tr("[Rotator] Park=%1: нужен азимут от 0 до 360. Парковки нет", *text),
                    *text));
    }
    parkOnExit_ = park_ && settings_.ReadSetting("Rotator", "ParkOnExit", "0") == "1";
    auto* shortcut = new QShortcut(kParkShortcut, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        Guarded(this, [&] {
            if (!ParkAntenna())
                Notice1->Show(NoPark());
        });
    });
}

bool TForm1::ParkAntenna()
{
    if (!park_)
        return false;
    // A Hamlib controller that parks itself knows its own park best.
    if (rotator_.Hamlib() && Hamlib1->Parks())
        Hamlib1->SendPark();
    else
        PointAntenna(*park_);
    return true;
}

bool TForm1::ParkForClosing()
{
    if (!parkOnExit_ || !LineConnected())
        return false;
    try {
        ParkAntenna();
        return true;
    } catch (const Exception& e) {
        // Closing goes on: the operator is told the antenna stays where it is.
        ShowErrorBox(this, Text::tr("Антенна не запаркована: %1", e.what()));
        return false;
    }
}

} // namespace zoravek
