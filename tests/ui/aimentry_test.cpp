// SPDX-License-Identifier: GPL-3.0-or-later
// "Цель:" in the real window: keys open it, Enter aims as a click does, refusals aim nothing.

#include "ui/aim.h"
#include "ui/aimentry.h"
#include "ui/errorbox.h"
#include "ui/form1.h"

#include "tests/support/pty.h"
#include "tests/support/qtwait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace zoravek;
using zoravek::testing::FakeController;
using zoravek::testing::WaitFor;

namespace {

// Drives the real main window through its aim entry, with a fake controller on the other end of
// the serial line. A test calls Start, which writes an options file naming the controller's pty,
// builds the form on it and shows it. Keys then go to the form, and the outcome is read in three
// places: the frames the controller received, the shared tracking state and the messages caught in
// boxes. Start must come before Enter, which dereferences the form.
class AimEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep the directories of test processes running side by side
        // apart.
        dir = fs::temp_directory_path()
            / ("zoravek-aim-" + std::to_string(getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        iniPath = dir / "options.ini";
        ShowErrorBox = [this](QWidget*, const std::string& message) { boxes.push_back(message); };
    }
    void TearDown() override
    {
        // The form goes first, while its options file still exists.
        form.reset();
        fs::remove_all(dir);
    }

    TForm1& Start(const std::string& station = "[Station]\nLocator=JN58td\n")
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // TIniFile is built on it. An empty station leaves the locator unset.
        std::ofstream(iniPath) << "[ComPort]\nComPort1=" << controller.SlavePath() << "\n"
                               << station;
        settings = std::make_unique<TIniFile>(iniPath.string());
        FormOptions options;
        options.listPorts = [] { return std::vector<std::string> {}; };
        options.screens = [] {
            return ScreenLayout { { QRect(0, 0, 1920, 1080) }, QRect(0, 0, 1920, 1050) };
        };
        form = std::make_unique<TForm1>(*settings, tracking, options);
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a reference.
        EXPECT_TRUE(form->ComPort1->Connected());
        form->show();
        return *form;
    }

    // Types into whatever has the focus, as the operator would.
    void Type(const QString& text)
    {
        // The focus is looked up again for each key: the first one opens the entry and moves the
        // focus from the button to its edit, where the rest must land.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->Aim1->Edit, Qt::Key_Return, modifiers);
    }

    fs::path dir;
    fs::path iniPath;
    FakeController controller;
    std::vector<std::string> boxes;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
};

TEST_F(AimEntryTest, TypingOpensTheEntryAndEnterAimsLikeAClick)
{
    TForm1& f = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    // Type needs a focused widget, so wait until the window is active and the focus has settled.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == f.Button2; }));
    AimEntry& aim = *f.Aim1;
    EXPECT_FALSE(aim.isVisible());

    // Only what starts an entry opens it.
    QTest::keyClick(f.Button2, Qt::Key_Plus);
    QTest::keyClick(f.Button2, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(aim.isVisible());

    Type("p");
    ASSERT_TRUE(aim.isVisible());
    EXPECT_EQ(aim.Edit->text(), "p");
    EXPECT_EQ(QApplication::focusWidget(), aim.Edit);
    EXPECT_TRUE(aim.geometry().top() < 50 && f.Image1->isAncestorOf(&aim)) << "over the map's top";
    Type("m95");
    // Both ends are centres of their squares: JN58td gives 48.1458333, 11.625 and PM95 gives 35.5,
    // 139. The long path is 41 + 180 = 221.
    EXPECT_EQ(aim.Hint->text().toStdString(),
        "PM95: 41°, 9 374 км; длинный путь 221°, "
            + Kilometres(PathsTo({ 48.1458333, 11.625 }, { 35.5, 139 }).longMetres));
    Enter();
    // A frame is three digits, padded with zeros, and a carriage return, hence four characters.
    EXPECT_EQ(controller.Received(4), "041\r");
    EXPECT_EQ(tracking.moving, 1);
    EXPECT_EQ(tracking.targetAzimuth, 41);
    EXPECT_EQ(tracking.clickPoint, BearingEndPoint(41, MapCentre(400, 400))) << "the blue line";
    EXPECT_FALSE(aim.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.Button2) << "the focus goes back";

    // The minus sign opens it too; Shift+Enter takes the long path.
    Type("-33.9, 151.2");
    EXPECT_EQ(aim.Edit->text(), "-33.9, 151.2");
    Enter(Qt::ShiftModifier);
    // The short path here is 79°, so Shift gives 79 + 180 = 259.
    EXPECT_EQ(controller.Received(4), "259\r");

    // Ctrl+L opens it empty; Esc closes it and nothing is sent.
    QTest::keyClick(f.Button2, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(aim.isVisible());
    EXPECT_EQ(aim.Edit->text(), "");
    Type("90");
    QTest::keyClick(aim.Edit, Qt::Key_Escape);
    EXPECT_FALSE(aim.isVisible());
    // 90 is a valid azimuth, so only Esc can account for the silence.
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AimEntryTest, EntriesSendTheirFramesOrSayWhatIsWrong)
{
    TForm1& f = Start();
    // Azimuths round to whole degrees and wrap: 359.6 becomes 360 and goes out as 000, while 360
    // by the long path goes out as 180. A comma between digits without a space is a decimal comma,
    // so 12,5 rounds up to 013.
    const struct
    {
        const char* entry;
        bool longPath;
        const char* frame; // nothing sent when empty
        const char* hint; // what the entry says after Enter, when it stays open
    } rows[] = {
        { "0", false, "000\r", "" },
        { "359.6", false, "000\r", "" },
        { "360", true, "180\r", "" },
        { "12,5", false, "013\r", "" },
        { "pm95uq", false, "040\r", "" },
        { "PM95UQ12", true, "220\r", "" },
        { "35.68 139.69", false, "040\r", "" },
        { "ZZ99", false, "", "Неверный локатор: ZZ99" },
        { "91 0", false, "", "Широта должна быть от -90 до 90: 91" },
        { "", false, "", "Введите азимут (0–360), локатор (PM95) или широту и долготу" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        // An accepted row leaves this at 1, which would hide a missing start or fail a refused
        // row.
        tracking.moving = 0;
        f.Aim1->Open(row.entry);
        Enter(row.longPath ? Qt::ShiftModifier : Qt::NoModifier);
        if (*row.frame) {
            EXPECT_EQ(controller.Received(4), row.frame);
            EXPECT_EQ(tracking.moving, 1);
            EXPECT_FALSE(f.Aim1->isVisible());
        } else {
            EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(100)), "");
            EXPECT_EQ(tracking.moving, 0);
            EXPECT_TRUE(f.Aim1->isVisible());
            EXPECT_EQ(f.Aim1->Hint->text().toStdString(), row.hint);
            EXPECT_EQ(f.Aim1->Hint->palette().color(QPalette::WindowText), QColor(Qt::red));
            f.Aim1->Close();
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AimEntryTest, MissingStationLocatorIsAskedForAndKept)
{
    TForm1& f = Start("");
    std::vector<QString> asked;
    std::optional<std::string> answer; // cancelled first
    // The answer is captured by reference, so assigning it below changes what the next Enter gets.
    f.Aim1->AskStationLocator = [&](const QString& why) {
        asked.push_back(why);
        return answer;
    };

    f.Aim1->Open("PM95");
    EXPECT_EQ(f.Aim1->Hint->text().toStdString(), "Не задан локатор станции: Enter — указать его");
    Enter();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(100)), "");
    // PM95 stays in the edit, so each Enter below retries it without typing.
    EXPECT_TRUE(f.Aim1->isVisible()) << "cancelled: the entry waits";

    answer = "not one";
    Enter();
    EXPECT_EQ(f.Aim1->Hint->text().toStdString(), "Неверный локатор: not one");
    // Getting the default back shows that the bad locator was not stored.
    EXPECT_EQ(settings->ReadSetting("Station", "Locator", "-"), "-");

    // Spaces are trimmed and the case is normalised before storing, and the same Enter goes on to
    // aim.
    answer = " jn58TD ";
    Enter();
    EXPECT_EQ(controller.Received(4), "041\r");
    EXPECT_EQ(settings->ReadSetting("Station", "Locator", ""), "JN58td");
    // One question for each Enter so far: cancelled, refused, accepted.
    EXPECT_EQ(asked.size(), 3u);

    // From now on it is not asked for again.
    f.Aim1->Open("PM95");
    Enter(Qt::ShiftModifier);
    EXPECT_EQ(controller.Received(4), "221\r");
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(AimEntryTest, PortErrorOfAnAimGoesToTheErrorBox)
{
    TForm1& f = Start();
    // The entry itself is valid, so the failure comes from the port alone. Unlike a refused entry,
    // it closes the entry and is reported in one box.
    f.ComPort1->Close();
    f.Aim1->Open("90");
    Enter();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(f.Aim1->isVisible());
}

} // namespace
