// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetsdialog.h"
#include "core/text.h"

#include "errorbox.h"
#include "qtext.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zoravek {

PresetsDialog::PresetsDialog(const std::vector<IniKeyValue>& stored, QWidget* parent)
    : QDialog(parent)
    , Problem(new QLabel(this))
{
    setWindowTitle(Q(Text::tr("Направления")));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Q(Text::tr("Имя")), this), 0, 1);
    grid->addWidget(new QLabel(Q(Text::tr("Цель: азимут, локатор или позывной")), this), 0, 2);
    for (int row = 0; row < kPresetCount; ++row) {
        auto* key = new QLabel(Q(PresetKey(row + 1)), this);
        Names[row] = new QLineEdit(this);
        Targets[row] = new QLineEdit(this);
        // No cap on what is typed: a cap would cut a longer stored line as it is shown, and OK
        // would store it cut. OK refuses a name or target longer than "Цель:" takes instead.
        grid->addWidget(key, row + 1, 0);
        grid->addWidget(Names[row], row + 1, 1);
        grid->addWidget(Targets[row], row + 1, 2);
    }
    Names[0]->setPlaceholderText(Q(Text::tr("Европа")));
    Targets[0]->setPlaceholderText(QStringLiteral("270, PM95, W1AW"));
    grid->setColumnStretch(2, 1);

    const std::vector<PresetFields> rows = PresetRows(stored);
    for (int row = 0; row < kPresetCount; ++row) {
        Names[row]->setText(Q(rows[row].name));
        Targets[row]->setText(Q(rows[row].target));
    }

    Problem->setTextFormat(Qt::PlainText);
    Problem->setWordWrap(true);
    QPalette palette = Problem->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    Problem->setPalette(palette);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Problem);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PresetsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Names[0]->setFocus();
}

void PresetsDialog::accept()
{
    std::vector<PresetFields> rows;
    for (int row = 0; row < kPresetCount; ++row)
        rows.push_back({ Names[row]->text().toStdString(), Targets[row]->text().toStdString() });
    std::vector<Preset> presets;
    try {
        presets = PresetsFromRows(rows);
    } catch (const EPresetError& e) {
        Problem->setText(Q(e.what()));
        return;
    }
    Problem->clear();
    try {
        if (Store)
            Store(presets);
    } catch (const Exception& e) {
        // The rows stay as typed: the operator may free the file and press OK again.
        ShowErrorBox(this, e.what());
        return;
    }
    QDialog::accept();
}

} // namespace zoravek
