// SPDX-License-Identifier: GPL-3.0-or-later
// The map button and its picture file dialog.
#include "form1.h"
#include "core/text.h"

#include "core/errors.h"
#include "mapmaker_panel.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>

namespace zoravek {

namespace {
    // The map dialog's filter: every picture kind the dialog previews, though only bitmaps load.
    const QStringList kMapFilter = {
        QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
        QStringLiteral("Icons (*.ico)"),
        QStringLiteral("Enhanced Metafiles (*.emf)"),
        QStringLiteral("Metafiles (*.wmf)"),
    };

    // A preview of the highlighted picture beside the file list, whatever its kind; only
    // bitmaps load as maps.
    void AddPreviewPane(QFileDialog* dialog)
    {
        auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
        if (!grid)
            return;
        auto* preview = new QLabel(dialog);
        preview->setFixedSize(160, 160);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(
            dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
                QImageReader reader(path);
                reader.setAutoTransform(true);
                const QSize size = reader.size();
                if (size.isValid())
                    reader.setScaledSize(size.scaled(preview->size(), Qt::KeepAspectRatio));
                const QImage image = reader.read();
                preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
            });
    }
} // namespace

std::optional<std::string> TForm1::RunMapDialog()
{
    if (!OpenPictureDialog1) {
        OpenPictureDialog1 = new QFileDialog(this);
        OpenPictureDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a file that does not exist is confirmed too; loading it then fails.
        OpenPictureDialog1->setFileMode(QFileDialog::AnyFile);
        OpenPictureDialog1->setNameFilters(kMapFilter);
        OpenPictureDialog1->setOption(QFileDialog::DontUseNativeDialog);
        AddPreviewPane(OpenPictureDialog1);
        AddMapMakerPanel(
            OpenPictureDialog1, settings_, std::min(Image1->width(), Image1->height()));
    }
    // The name box still holds the map chosen last time: selected, a typed name replaces it
    // instead of being run together with it. (Qt names the box "fileNameEdit".)
    if (auto* name = OpenPictureDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->selectAll();
    if (OpenPictureDialog1->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = OpenPictureDialog1->selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    OpenPictureDialog1->selectFile(files.front());
    return files.front().toStdString();
}

void TForm1::Button1Click()
{
    const auto file = ChooseMapFile();
    if (!file)
        return;
    // The settings file holds one path per line: a name with a line break could never be saved,
    // and every later close would fail.
    if (file->find_first_of("\r\n") != std::string::npos)
        throw Exception(Text::tr("Имя файла карты не может содержать перевод строки"));
    Map.LoadMapPicture(*file);
    Map.SetMapFilePath(*file);
    Label2->setText(QString());
}

} // namespace zoravek
