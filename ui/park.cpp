// SPDX-License-Identifier: GPL-3.0-or-later
// The station's park: [Rotator] Park, Ctrl+P, the network's K, and parking on the way out; the
// cable's unwind, Ctrl+U; the guards (a turn that takes too long, the park after a long rest).
#include "form1.h"
#include "core/text.h"

#include "aimnotice.h"
#include "errorbox.h"

#include <QShortcut>

namespace zoravek {

namespace {
    const QKeySequence kParkShortcut(Qt::CTRL | Qt::Key_P);
    const QKeySequence kUnwindShortcut(Qt::CTRL | Qt::Key_U);
    std::string NoPark()
    {
        return Text::tr("Парковка не задана: [Rotator] Park");
    }
} // namespace

void TForm1::WirePark()
{
    if (const auto problem = station_->ReadPark(settings_))
        ShowErrorBox(nullptr, *problem);
    // After the park: the idle park goes there.
    if (const auto problem = station_->ReadSafety(settings_))
        ShowErrorBox(nullptr, *problem);
    auto* shortcut = new QShortcut(kParkShortcut, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        StopFollowingSky();
        Guarded(this, [&] {
            if (!ParkAntenna())
                Notice->Show(NoPark());
        });
    });
    auto* unwind = new QShortcut(kUnwindShortcut, this);
    connect(unwind, &QShortcut::activated, this, [this] {
        StopFollowingSky();
        Guarded(this, [&] {
            if (const auto notice = station_->Unwind())
                Notice->Show(*notice);
            else if (!station_->Range())
                Notice->Show(Text::tr("Размотка: диапазон не задан ([Rotator] Range)"));
            else
                Notice->Show(Text::tr("Размотка: положение антенны ещё не известно"));
        });
    });
}

bool TForm1::ParkForClosing()
{
    try {
        return station_->ParkForClosing();
    } catch (const Exception& e) {
        // Closing goes on: the operator is told the antenna stays where it is.
        ShowErrorBox(this, Text::tr("Антенна не запаркована: %1", e.what()));
        return false;
    }
}

} // namespace zoravek
