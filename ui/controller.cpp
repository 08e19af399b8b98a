// SPDX-License-Identifier: GPL-3.0-or-later
// The controller under the map, as the window names it; the station drives it. The operator's
// choice of controller is in controllerchoice.cpp.
#include "form1.h"
#include "core/text.h"

#include "qtext.h"
#include "station/hamlibline.h"

#include <QShortcut>

namespace zoravek {

namespace {
    const QKeySequence kControllerShortcut(Qt::CTRL | Qt::Key_K);
} // namespace

void TForm1::WireController()
{
    auto* shortcut = new QShortcut(kControllerShortcut, this);
    connect(shortcut, &QShortcut::activated, this, [this] { OpenControllerDialog(); });
}

void TForm1::ShowControllerTitle()
{
    std::string title = RotatorChoice::ThreeDigitName();
    if (station_->Controller().Hamlib()) {
        try {
            title = ModelTitle(station_->Controller().model);
        } catch (const Exception&) {
            title = "Hamlib " + std::to_string(station_->Controller().model);
        }
    }
    ComComboBox1->setToolTip(Q(Text::tr("Контроллер: %1", title)));
}

} // namespace zoravek
