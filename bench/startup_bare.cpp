// SPDX-License-Identifier: GPL-3.0-or-later
// One start of a bare Qt window with the same widgets as the program's, built with nothing but Qt
// Widgets: the yardstick of bench/startup. Prints "painted" at the first paint and quits.

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            std::printf("painted\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Зоравек"));
    QFont font = window.font();
    font.setPixelSize(11);
    window.setFont(font);
    window.resize(400, 491);
    QWidget picture(&window);
    picture.setGeometry(0, 0, 400, 400);
    QFrame bevel(&window);
    bevel.setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel.setGeometry(8, 411, 385, 73);
    QComboBox ports(&window);
    ports.setGeometry(16, 419, 75, 21);
    QFont labelFont = font;
    labelFont.setPixelSize(13);
    QLabel label1(QStringLiteral("Выберите порт"), &window);
    label1.setFont(labelFont);
    label1.setGeometry(96, 419, 241, 21);
    QLabel label2(QStringLiteral("Выберите карту"), &window);
    label2.setFont(labelFont);
    label2.setGeometry(72, 453, 257, 21);
    QPushButton stop(QStringLiteral("СТОП"), &window);
    stop.setGeometry(336, 419, 51, 25);
    QPushButton map(QStringLiteral("КАРТА"), &window);
    map.setGeometry(16, 451, 49, 25);
    QPushButton exit(QStringLiteral("ВЫХОД"), &window);
    exit.setGeometry(336, 451, 51, 25);
    FirstPaint watcher;
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
