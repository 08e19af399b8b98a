// SPDX-License-Identifier: GPL-3.0-or-later
#include "errorbox.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QMessageBox>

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

static void ShowModalErrorBox(QWidget* parent, const std::string& message)
{
    QMessageBox box(QMessageBox::Critical,
        QString::fromStdString(
            ApplicationTitle(QCoreApplication::applicationFilePath().toStdString())),
        QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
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
