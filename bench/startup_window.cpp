// SPDX-License-Identifier: GPL-3.0-or-later
// One start of the program's window as the program starts it, in the language of the settings
// file given: prints "painted" at the first paint
// and quits. Driven by bench/startup.cpp, against startup_bare.

#include "ui/errorbox.h"
#include "ui/form1.h"
#include "net/netcontrol.h"
#include "ui/startup.h"
#include "translation/translation.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
    const char* ini = argc > 1 ? argv[1] : "/nonexistent/options.ini";
    zoravek::TIniFile settings(ini);
    // Network control listens as at a real start, on a free port so that runs never collide.
    zoravek::DefaultNetworkListen = "127.0.0.1:0";
    // The language as the program chooses it: here from [Form] Language of the settings file.
    const zoravek::Language language
        = zoravek::ChooseLanguage(std::nullopt, settings.ReadSetting("Form", "Language", ""));
    zoravek::SpeakLanguage(language);
    QApplication application(argc, argv);
    zoravek::PrepareApplication(application, language);
    FirstPaint watcher;
    zoravek::TrackingState tracking;
    zoravek::TForm1 window(settings, tracking);
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
