// SPDX-License-Identifier: GPL-3.0-or-later
// One start of the program's window (or of a bare Qt window of the same size, with "bare"):
// prints "painted" at the first paint and quits. Driven by bench/startup.cpp.

#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/netcontrol.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            std::printf("painted\n");
            std::fflush(stdout);
            // Leave at once: closing the window would save settings and time nothing useful.
            std::_Exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    const char* ini = argc > 2 ? argv[2] : "/nonexistent/options.ini";
    zoravek::TIniFile settings(ini);
    // Network control listens as at a real start, on a free port so that runs never collide.
    zoravek::DefaultNetworkListen = "127.0.0.1:0";
    QApplication application(argc, argv);
    FirstPaint watcher;
    zoravek::TrackingState tracking;
    std::unique_ptr<QWidget> window;
    if (bare) {
        window = std::make_unique<QWidget>();
        window->resize(400, 491);
    } else {
        window = std::make_unique<zoravek::TForm1>(settings, tracking);
    }
    window->installEventFilter(&watcher);
    window->show();
    return QApplication::exec();
}
