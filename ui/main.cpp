#include "errorbox.h"
#include "form1.h"

#include <QApplication>

#include <memory>
#include <unistd.h>

namespace {

// The folder of the running program, with its trailing separator; not the working folder.
std::string ExecutableFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return "./";
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.find_last_of('/') + 1);
}

// Made before the window exists and kept until the process ends.
zoravek::TIniFile Settings(ExecutableFolder() + "options.ini");

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    zoravek::PrepareApplication(application);
    zoravek::TrackingState tracking;
    try {
        zoravek::TForm1 form(Settings, tracking);
        form.show();
        QApplication::exec();
    } catch (const zoravek::Exception& e) {
        zoravek::Form1 = nullptr;
        zoravek::ShowErrorBox(nullptr, e.what());
    } catch (const std::exception&) {
        zoravek::Form1 = nullptr;
        zoravek::ShowErrorBox(nullptr, "");
    }
    return 0;
}
