// SPDX-License-Identifier: GPL-3.0-or-later
#include "errorbox.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cctype>
#include <exception>

namespace zoravek {

std::string ApplicationTitle(const std::string& executablePath)
{
    std::string name = executablePath.substr(executablePath.find_last_of('/') + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    for (std::size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

std::string ErrorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

namespace {
    // The text with every word wider than limit pixels shortened in its middle. A line wraps only
    // between words, so one long word (a name typed without a space) would set the box's width.
    QString FitWords(const QString& text, const QFontMetrics& metrics, int limit)
    {
        QString fitted;
        for (qsizetype at = 0; at < text.size();) {
            const bool space = text[at].isSpace();
            qsizetype end = at;
            while (end < text.size() && text[end].isSpace() == space)
                ++end;
            const QString piece = text.mid(at, end - at);
            fitted += !space && metrics.horizontalAdvance(piece) > limit
                ? metrics.elidedText(piece, Qt::ElideMiddle, limit)
                : piece;
            at = end;
        }
        return fitted;
    }
} // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const std::string& message)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical,
        QString::fromStdString(
            ApplicationTitle(QCoreApplication::applicationFilePath().toStdString())),
        QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // Half the screen leaves room for the icon, the margins and the frame.
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const int limit = screen ? screen->availableGeometry().width() / 2 : 400;
    box->setText(
        FitWords(QString::fromStdString(ErrorBoxText(message)), QFontMetrics(box->font()), limit));
    return box;
}

static void ShowModalErrorBox(QWidget* parent, const std::string& message)
{
    MakeErrorBox(parent, message)->exec();
}

std::function<void(QWidget*, const std::string&)> ShowErrorBox = ShowModalErrorBox;

void Guarded(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        ShowErrorBox(parent, e.what());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(parent, "Out of memory");
    } catch (const std::exception&) {
        // Not one of the program's own errors: the box shows no text, as for any foreign error.
        ShowErrorBox(parent, "");
    }
}

} // namespace zoravek
