// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aim/presets.h"
#include "settings/inifile.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;

namespace zoravek {

// "Направления": the eight presets as rows of name and target, filled from [Presets] as stored
// (a wrong line shows as it is, to be put right). OK checks every row and names the first wrong
// one instead of storing; otherwise Store gets them all at once.
class PresetsDialog : public QDialog
{
    Q_OBJECT
public:
    // stored: [Presets] as read.
    explicit PresetsDialog(const std::vector<IniKeyValue>& stored, QWidget* parent = nullptr);

    // Stores the presets; raises when the settings file refuses them, and the dialog stays open.
    std::function<void(const std::vector<Preset>&)> Store;

    std::array<QLineEdit*, kPresetCount> Names {};
    std::array<QLineEdit*, kPresetCount> Targets {};
    QLabel* Problem;

    void accept() override;
};

} // namespace zoravek
