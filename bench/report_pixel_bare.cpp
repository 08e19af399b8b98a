// SPDX-License-Identifier: GPL-3.0-or-later
// The least a Qt window needs to do to show a report: a socket notifier on the line, read "NNN\r",
// set a label, draw the red bearing line on its picture. The yardstick of bench/report_pixel.
// Arguments: the line's device, then where the window goes (x y).

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

class Picture : public QWidget
{
public:
    explicit Picture(QWidget* parent)
        : QWidget(parent)
        , map_(400, 400, QImage::Format_RGB32)
    {
        map_.fill(QColor(200, 230, 200));
        shown_ = map_;
    }

    // Puts back the map under the last line, draws the new one and repaints just those two.
    void Bearing(int azimuth)
    {
        const double theta = (azimuth - 90.0) * 3.14159265 / 180.0;
        const QPoint centre(200, 200);
        const QPoint end(static_cast<int>(std::cos(theta) * 180 + 200),
            static_cast<int>(std::sin(theta) * 180 + 200));
        const QRect line = QRect(centre, end).normalized().adjusted(-2, -2, 2, 2);
        {
            QPainter painter(&shown_);
            painter.drawImage(last_.topLeft(), map_, last_);
            painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawLine(centre, end);
        }
        update(last_);
        update(line);
        last_ = line;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        for (const QRect& area : event->region())
            painter.drawImage(area.topLeft(), shown_, area);
    }

private:
    QImage map_;
    QImage shown_;
    QRect last_;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DEVICE X Y\n", argv[0]);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    termios t {};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);

    QApplication application(argc, argv);
    QWidget window;
    window.resize(400, 491);
    window.move(std::atoi(argv[2]), std::atoi(argv[3]));
    Picture picture(&window);
    picture.setGeometry(0, 0, 400, 400);
    QLabel label(&window);
    label.setGeometry(96, 419, 241, 21);

    std::string pending;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char chunk[256];
        ssize_t got;
        while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
            pending.append(chunk, static_cast<std::size_t>(got));
        std::size_t cr;
        while ((cr = pending.find('\r')) != std::string::npos) {
            const std::string report = pending.substr(0, cr);
            pending.erase(0, cr + 1);
            if (report.size() != 3)
                continue;
            label.setText(QString::fromStdString(report));
            picture.Bearing(std::atoi(report.c_str()));
        }
    });
    window.show();
    return QApplication::exec();
}
