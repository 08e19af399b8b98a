// SPDX-License-Identifier: GPL-3.0-or-later
// The "Создать карту" panel of the map dialog: it makes the map off the window thread, selects it
// in the dialog, and the made map works as the program's map.

#include "ui/form1.h"
#include "ui/errorbox.h"
#include "ui/mapmaker_panel.h"

#include "mapmaker/georef.h"

#include "tests/support/files.h"
#include "tests/support/qtwait.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zoravek;
using zoravek::testing::NoHostPorts;
using zoravek::testing::ReadFile;
using zoravek::testing::View;
using zoravek::testing::WaitFor;

namespace {

class MapMakerPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("zoravek-mapmaker-" + std::to_string(getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        iniPath = dir / "options.ini";
        maps = dir / "data" / "zoravek" / "maps";
        oldData = qgetenv("XDG_DATA_HOME");
        oldHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", (dir / "data").string().c_str());
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", oldData);
        qputenv("HOME", oldHome);
        ShowErrorBox = [](QWidget*, const std::string&) {};
        fs::remove_all(dir);
    }

    fs::path dir;
    fs::path iniPath;
    fs::path maps;
    QByteArray oldData;
    QByteArray oldHome;
};

TEST_F(MapMakerPanelTest, MadeMapsGoUnderTheDataHome)
{
    EXPECT_EQ(MadeMapsFolder(), maps.string());
    qputenv("XDG_DATA_HOME", "relative/is/ignored");
    qputenv("HOME", dir.string().c_str());
    EXPECT_EQ(MadeMapsFolder(), (dir / ".local/share/zoravek/maps").string());
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(MadeMapsFolder(), (dir / ".local/share/zoravek/maps").string());
}

TEST_F(MapMakerPanelTest, MakesTheMapOffTheWindowThreadAndRemembersTheLocator)
{
    std::ofstream(iniPath) << "[Station]\nLocator=JN58td\n[Image]\nImage1=old.bmp\n";
    TIniFile settings(iniPath.string());
    MapMakerPanel panel(settings, 400);
    EXPECT_EQ(panel.LocatorEdit->text().toStdString(), "JN58td");
    EXPECT_EQ(panel.SizeBox->value(), 400);
    EXPECT_EQ(panel.RadiusBox->value(), 20004);

    QSignalSpy made(&panel, &MapMakerPanel::MapMade);
    panel.LocatorEdit->setText("ko85TS");
    panel.SizeBox->setValue(1000);
    panel.RadiusBox->setValue(3000);
    panel.MakeButton->click();
    EXPECT_TRUE(panel.Busy());
    EXPECT_FALSE(panel.MakeButton->isEnabled());
    EXPECT_EQ(panel.MakeButton->text().toStdString(), "Создаётся…");

    // The window thread keeps running its timers (and so its reports) while the map is made.
    int ticks = 0;
    int ticksWhileBusy = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (panel.Busy())
            ++ticksWhileBusy;
    });
    timer.start(1);
    ASSERT_TRUE(WaitFor([&] { return made.count() == 1; }, 120000));
    EXPECT_GT(ticksWhileBusy, 2);

    const fs::path file = maps / "KO85ts-1000-3000km.bmp";
    EXPECT_EQ(made.front().front().toString().toStdString(), file.string());
    EXPECT_EQ(ReadFile(file).size(), 54u + 1000u * 3000u);
    EXPECT_TRUE(mapmaker::ReadGeoref(file.string())) << "placed for GIS tools";
    EXPECT_FALSE(panel.Busy());
    EXPECT_TRUE(panel.MakeButton->isEnabled());
    EXPECT_EQ(panel.MakeButton->text().toStdString(), "Создать");
    EXPECT_EQ(panel.LocatorEdit->text().toStdString(), "KO85ts");
    EXPECT_TRUE(panel.StatusLabel->text().isEmpty());
    const std::string ini = ReadFile(iniPath);
    EXPECT_NE(ini.find("Locator=KO85ts"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Image1=old.bmp"), std::string::npos) << ini;
}

TEST_F(MapMakerPanelTest, ABadLocatorIsShownAndNothingIsMade)
{
    TIniFile settings(iniPath.string());
    MapMakerPanel panel(settings, 400);
    QSignalSpy made(&panel, &MapMakerPanel::MapMade);
    panel.LocatorEdit->setText("KO8");
    panel.MakeButton->click();
    EXPECT_FALSE(panel.Busy());
    EXPECT_EQ(panel.StatusLabel->text().toStdString(), "Неверный локатор: KO8");
    EXPECT_EQ(made.count(), 0);
    EXPECT_FALSE(fs::exists(maps));
    EXPECT_FALSE(fs::exists(iniPath));
}

TEST_F(MapMakerPanelTest, AFolderThatCannotBeMadeIsReported)
{
    // A file stands where the maps' folder would go: refused whoever runs the test.
    std::ofstream(dir / "data") << "not a folder";
    TIniFile settings(iniPath.string());
    MapMakerPanel panel(settings, 200);
    QSignalSpy made(&panel, &MapMakerPanel::MapMade);
    panel.LocatorEdit->setText("KO85");
    panel.MakeButton->click();
    ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }, 120000));
    EXPECT_EQ(made.count(), 0);
    EXPECT_TRUE(panel.StatusLabel->text().startsWith("Не удалось создать папку"))
        << panel.StatusLabel->text().toStdString();
    EXPECT_FALSE(fs::exists(iniPath)) << "a failed map leaves the locator unsaved";
}

TEST_F(MapMakerPanelTest, AMapWhosePlacingCannotBeWrittenIsStillMadeAndChosen)
{
    TIniFile settings(iniPath.string());
    MapMakerPanel panel(settings, 200);
    QSignalSpy made(&panel, &MapMakerPanel::MapMade);
    const fs::path file = maps / "KO85-200.bmp";
    fs::create_directories(mapmaker::AuxXmlPath(file.string()));
    panel.LocatorEdit->setText("KO85");
    panel.MakeButton->click();
    ASSERT_TRUE(WaitFor([&] { return made.count() == 1; }, 120000));
    EXPECT_EQ(ReadFile(file).size(), 54u + 200u * 600u);
    EXPECT_TRUE(panel.StatusLabel->text().startsWith("Карта записана без привязки для ГИС"))
        << panel.StatusLabel->text().toStdString();
    EXPECT_FALSE(fs::exists(mapmaker::WorldFilePath(file.string())));
}

// A settings file that cannot take the locator (a folder in its place) gives the error box, never
// an exception into the event loop, and the made map is chosen all the same.
TEST_F(MapMakerPanelTest, ARefusedLocatorWriteIsShownAndTheMapStillChosen)
{
    fs::create_directories(iniPath / "inside");
    std::vector<std::string> boxes;
    ShowErrorBox = [&](QWidget*, const std::string& message) { boxes.push_back(message); };
    TIniFile settings(iniPath.string());
    MapMakerPanel panel(settings, 200);
    QSignalSpy made(&panel, &MapMakerPanel::MapMade);
    panel.LocatorEdit->setText("KO85");
    panel.MakeButton->click();
    ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }, 120000));
    EXPECT_EQ(boxes, std::vector<std::string> { "Unable to write to " + iniPath.string() });
    ASSERT_EQ(made.count(), 1);
    EXPECT_EQ(made.front().front().toString().toStdString(), (maps / "KO85-200.bmp").string());
}

// The whole way: КАРТА opens the dialog, the panel makes the map and selects it, OK loads it, and
// a report's bearing line is drawn on it from the antenna.
TEST_F(MapMakerPanelTest, TheDialogSelectsTheMadeMapAndTheWindowLoadsIt)
{
    TIniFile settings(iniPath.string());
    TrackingState tracking;
    TForm1 form(settings, tracking);
    View(form).ListPorts() = NoHostPorts;

    bool driven = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = View(form).MapDialog();
        ASSERT_NE(dialog, nullptr);
        auto* panel = dialog->findChild<MapMakerPanel*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->SizeBox->value(), View(form).MapArea().width());
        panel->LocatorEdit->setText("IN80do");
        // Enter in the locator box makes the map and leaves the dialog open.
        QTest::keyClick(panel->LocatorEdit, Qt::Key_Return);
        EXPECT_TRUE(panel->Busy());
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_TRUE(WaitFor([&] { return !panel->Busy(); }, 120000));
        const QString made = QString::fromStdString((maps / "IN80do-400.bmp").string());
        EXPECT_EQ(dialog->selectedFiles().join("|").toStdString(), made.toStdString());
        EXPECT_TRUE(dialog->isVisible()) << "only OK closes the dialog";
        // The preview beside the panel shows the new map.
        bool previewed = false;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            previewed = previewed || !label->pixmap().isNull();
        EXPECT_TRUE(previewed);
        driven = true;
        // OK, as the operator presses it; a wrong selection would only open a folder, so leave.
        if (dialog->selectedFiles() == QStringList { made })
            static_cast<QDialog*>(dialog)->accept();
        else
            dialog->reject();
    });
    View(form).MapButtonHandler();
    ASSERT_TRUE(driven);

    const std::string path = (maps / "IN80do-400.bmp").string();
    EXPECT_EQ(View(form).MapFile(), path);
    ASSERT_EQ(View(form).Bitmap().size(), QSize(400, 400));
    EXPECT_TRUE(View(form).StatusLine2().text().isEmpty());

    View(form).Map().DrawBearingLine(90);
    const QImage& bitmap = View(form).Bitmap();
    EXPECT_EQ(bitmap.pixelColor(300, 200), QColor(255, 0, 0));
    EXPECT_EQ(bitmap.pixelColor(370, 200), QColor(255, 0, 0));
    // The red line starts on the station's cross: the pixel next to the centre is the line's.
    EXPECT_EQ(bitmap.pixelColor(202, 200), QColor(255, 0, 0));
}

} // namespace

// The operator loads a map through the dialog, opens it again and types another map's name: the
// typed name alone is taken, never run together with the one chosen before.
TEST_F(MapMakerPanelTest, ANameTypedAfterALoadedMapIsTakenAlone)
{
    const std::string first = (dir / "first.bmp").string();
    const std::string second = (dir / "second.bmp").string();
    ASSERT_TRUE(zoravek::testing::SavePlainMap(first, Qt::white));
    ASSERT_TRUE(zoravek::testing::SavePlainMap(second, Qt::green));
    zoravek::testing::ErrorBoxes boxes;
    TIniFile settings(iniPath.string());
    TrackingState tracking;
    TForm1 form(settings, tracking);
    View(form).ListPorts() = NoHostPorts;
    const auto run = [&](const std::function<void(QFileDialog&)>& operate) {
        QTimer::singleShot(0, [&] {
            ASSERT_NE(View(form).MapDialog(), nullptr);
            operate(*View(form).MapDialog());
            if (View(form).MapDialog()->isVisible())
                View(form).MapDialog()->reject();
        });
        try {
            View(form).MapButtonHandler();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
    };

    // The first map picked and OK pressed.
    run([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(first));
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_EQ(View(form).MapFile(), first);

    // Then a name typed where the dialog's focus is, and Enter.
    std::string held;
    run([&](QFileDialog& dialog) {
        auto* name = qobject_cast<QLineEdit*>(dialog.focusWidget());
        ASSERT_NE(name, nullptr) << "the file name box has the focus";
        held = name->text().toStdString();
        QTest::keyClicks(name, "second.bmp");
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_EQ(View(form).MapFile(), second) << "the box held «" << held << "»";
    EXPECT_EQ(View(form).Pixel(200, 200), QColor(Qt::green));
    EXPECT_TRUE(boxes.messages.empty());
}
