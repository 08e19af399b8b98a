// SPDX-License-Identifier: GPL-3.0-or-later
// The presets under the window: read from [Presets], aimed at by F1..F8 and by name in "Цель:",
// seen and edited in "Направления" (Ctrl+D).
#include "form1.h"
#include "core/text.h"

#include "aimentry.h"
#include "aimnotice.h"
#include "errorbox.h"
#include "presetsdialog.h"
#include "startup.h"

#include <QShortcut>

namespace zoravek {

namespace {
    const QKeySequence kPresetsShortcut(Qt::CTRL | Qt::Key_D);
} // namespace

void TForm1::WirePresets()
{
    LoadPresets(nullptr);
    for (int slot = 1; slot <= kPresetCount; ++slot) {
        auto* key = new QShortcut(QKeySequence(Qt::Key_F1 + slot - 1), this);
        connect(key, &QShortcut::activated, this, [this, slot] { AimPreset(slot); });
    }
    auto* dialog = new QShortcut(kPresetsShortcut, this);
    connect(dialog, &QShortcut::activated, this, [this] { OpenPresetsDialog(); });
}

void TForm1::LoadPresets(QWidget* parent)
{
    PresetList presets = PresetList::Read(settings_.ReadSection(kPresetsSection));
    if (!presets.Problems().empty())
        ShowErrorBox(parent, PresetProblemsText(presets.Problems()));
    TargetEntry->Presets = std::move(presets);
    TargetEntry->Replan();
    // The page shows them as buttons.
    WebChanged();
}

void TForm1::AimPreset(int slot)
{
    if (const Preset* preset = TargetEntry->Presets.Slot(slot)) {
        Guarded(this, [&] { TargetEntry->AimPreset(*preset); });
        return;
    }
    Notice->Show(Text::tr("%1: направление не задано (Ctrl+D)", PresetKey(slot)));
}

void TForm1::OpenPresetsDialog()
{
    if (findChild<PresetsDialog*>())
        return; // one at a time
    auto* dialog = new PresetsDialog(settings_.ReadSection(kPresetsSection), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Store = [this](const std::vector<Preset>& presets) { StorePresets(presets); };
    dialog->open();
}

void TForm1::StorePresets(const std::vector<Preset>& presets)
{
    // Every key the section holds now is replaced, in one replace of the file: a row emptied in
    // the dialog leaves the file with it.
    try {
        settings_.WriteSettings(PresetSettings(presets, settings_.ReadSection(kPresetsSection)));
    } catch (const EIniFileException& e) {
        throw Exception(SettingsNotSavedText(settings_, e));
    }
    LoadPresets(this);
}

} // namespace zoravek
