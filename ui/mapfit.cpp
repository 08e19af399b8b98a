// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "aimnotice.h"
#include "core/text.h"
#include "errorbox.h"

#include <QKeySequence>
#include <QShortcut>

namespace zoravek {

namespace {
    const QKeySequence kFitShortcut(Qt::CTRL | Qt::Key_M);
} // namespace

void TForm1::WireFit()
{
    auto* fit = new QShortcut(kFitShortcut, this);
    connect(fit, &QShortcut::activated, this, [this] {
        const bool fitted = !Image1->Fitted();
        SetMapFit(fitted);
        // Kept for the next start as the operator left it; a refusal is said and the view
        // stays as asked.
        Guarded(this, [&] { settings_.WriteSetting("Map", "Fit", fitted ? "1" : "0"); });
        if (Notice)
            Notice->Show(fitted ? Text::tr("Карта по размеру окна (Ctrl+M)")
                                : Text::tr("Карта в натуральную величину (Ctrl+M)"));
    });
}

void TForm1::SetMapFit(bool fit)
{
    Image1->SetFit(fit);
    PlaceStrip();
}

} // namespace zoravek
