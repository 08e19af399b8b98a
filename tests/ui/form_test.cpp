// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, driven by real mouse and key events, with a pseudo-terminal as the port.

#include "hamlib/errortext.h"
#include "ui/aimnotice.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/qtext.h"
#include "ui/startup.h"

#include "core/unique_fd.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

// The two ways the operator closes the window: ВЫХОД, and the title bar's close.
const struct
{
    const char* name;
    std::function<void(TForm1&)> close;
} kWaysOut[] = {
    { "ВЫХОД", [](TForm1& f) { View(f).PressExit(); } },
    { "the title bar", [](TForm1& f) { EXPECT_TRUE(f.close()); } },
};

class FormTest : public ::testing::Test
{
protected:
    void SetUp() override { iniPath = dir / "options.ini"; }
    void TearDown() override { form.reset(); }

    void Store(const std::string& content) { std::ofstream(iniPath, std::ios::binary) << content; }

    // A plain 24-bit map of the given size; its bottom-left pixel is a colour used nowhere else.
    std::string MakeMap(const std::string& name, int w = 400, int h = 400)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 40));
        image.setPixelColor(0, h - 1, QColor(1, 2, 3));
        const std::string path = (dir / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    }

    // The window on the test's own ports and screens, never the host's.
    TForm1& Start()
    {
        settings = std::make_unique<TIniFile>(iniPath.string());
        FormOptions options;
        options.listPorts = [this] { return ports; };
        options.screens = [this] { return screens; };
        form = std::make_unique<TForm1>(*settings, tracking, options);
        return *form;
    }

    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        View(*form).ClickMap(x, y, button);
    }

    QColor Pixel(int x, int y) { return View(*form).Pixel(x, y); }

    TempFolder folder { "form" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    fs::path iniPath;
    std::optional<std::vector<std::string>> ports = std::vector<std::string> {};
    ScreenLayout screens { { QRect(0, 0, 1920, 1080) }, QRect(0, 0, 1920, 1050) };
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
};

TEST_F(FormTest, FirstStartWithoutSettingsFile)
{
    TForm1& f = Start();
    EXPECT_EQ(View(f).Label1(), "Выберите порт");
    EXPECT_EQ(View(f).Label2(), "Выберите карту");
    EXPECT_FALSE(View(f).PortOpen());
    EXPECT_EQ(View(f).PortName(), "ttyS0");
    EXPECT_EQ(f.pos(), QPoint(833, 131));
    EXPECT_EQ(f.windowTitle().toStdString(), "Зоравек");
    EXPECT_TRUE(View(f).MapEmpty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(iniPath)) << "start-up writes nothing";
}

// The window in each language: its buttons, title and status lines, an error box at start, and a
// report; every status text fits beside STOP wherever the Russian one does.
TEST_F(FormTest, SpeaksTheChosenLanguage)
{
    const struct
    {
        Language language;
        std::vector<std::string> buttons; // EXIT, MAP, STOP
        const char* title;
        const char* choosePort;
        const char* chooseMap;
        const char* box;
        const char* report;
        const char* outOfRange;
    } cases[] = {
        { Language::Russian, { "ВЫХОД", "КАРТА", "СТОП" }, "Зоравек", "Выберите порт",
            "Выберите карту",
            "Настройка [Rotator] Poll=5 не подходит: нужно целое число от 20 до 60000. Взято 250.",
            "Азимут: 090", "Азимут больше 360: 361" },
        { Language::English, { "EXIT", "MAP", "STOP" }, "Zoravek", "Choose a port", "Choose a map",
            "Setting [Rotator] Poll=5 does not fit: a whole number from 20 to 60000 is needed. 250 "
            "taken.",
            "Azimuth: 090", "Azimuth over 360: 361" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const SpokenLanguage spoken(c.language);
        Store("[Rotator]\nPoll=5\n");
        TForm1& f = Start();
        EXPECT_EQ(View(f).ExitButton().text().toStdString(), c.buttons[0]);
        EXPECT_EQ(View(f).MapButton().text().toStdString(), c.buttons[1]);
        EXPECT_EQ(View(f).StopButton().text().toStdString(), c.buttons[2]);
        EXPECT_EQ(f.windowTitle().toStdString(), c.title);
        EXPECT_EQ(View(f).Label1(), c.choosePort);
        EXPECT_EQ(View(f).Label2(), c.chooseMap);
        EXPECT_EQ(boxes, std::vector<std::string> { c.box });
        boxes.clear();
        form.reset();

        FakeController controller;
        Store("[ComPort]\r\nComPort1=" + controller.SlavePath() + "\r\n");
        TForm1& g = Start();
        controller.Send("090\r");
        EXPECT_TRUE(WaitFor([&] { return View(g).Label1() == c.report; })) << View(g).Label1();
        controller.Send("361\r");
        EXPECT_TRUE(WaitFor([&] { return View(g).Label1() == c.outOfRange; })) << View(g).Label1();
        form.reset();
    }
}

// Label1's texts in English take no more room than beside STOP, or than the Russian ones take;
// the buttons' captions fit the buttons.
TEST_F(FormTest, EnglishTextsFitWhereTheRussianOnesDo)
{
    const char* const label1[] = { "Выберите порт", "Измените порт",
        "Порт отключён, жду подключения", "Нет связи с контроллером, жду", "Контроллер не отвечает",
        "Контроллер открывается…", "Порт ещё занят…", "Азимут больше 360: 999" };
    TForm1& f = Start();
    const QFontMetrics metrics(View(f).StatusLine1().font());
    const int room = View(f).StopButton().x() - View(f).StatusLine1().x();
    const SpokenLanguage spoken(Language::English);
    for (const char* russian : label1) {
        const std::string english = std::string(russian).rfind("Азимут больше 360: ", 0) == 0
            ? Text::tr("Азимут больше 360: ") + "999"
            : Text::tr(russian);
        EXPECT_NE(english, russian) << "untranslated";
        EXPECT_LE(metrics.horizontalAdvance(Q(english)),
            std::max(room, metrics.horizontalAdvance(QString::fromUtf8(russian))))
            << english;
    }
    for (const char* caption : { "ВЫХОД", "КАРТА", "СТОП" }) {
        const QFontMetrics buttonMetrics(View(f).ExitButton().font());
        EXPECT_LT(
            buttonMetrics.horizontalAdvance(Q(Text::tr(caption))), View(f).ExitButton().width() - 8)
            << caption;
    }
}

// A settings file far larger than any real one is not read: the window starts at once with the
// defaults, says why, and ВЫХОД leaves the file exactly as it was.
TEST_F(FormTest, SettingsFileOverTheCapStartsWithDefaultsAndIsKept)
{
    const std::string huge = std::string(4u << 20, '\n') + "[Form]\nForm1Top=100\nForm1Left=50\n";
    Store(huge);
    TForm1& f = Start();
    EXPECT_EQ(boxes,
        std::vector<std::string> { "Файл настроек " + iniPath.string()
            + " больше 1 МиБ: программа работает с настройками по умолчанию и не изменит его" });
    EXPECT_EQ(f.pos(), QPoint(833, 131));
    EXPECT_EQ(View(f).Label2(), "Выберите карту");
    boxes.clear();
    View(f).ExitButton().click();
    EXPECT_EQ(fs::file_size(iniPath), huge.size());
    EXPECT_EQ(FolderEntries(dir), std::set<std::string> { "options.ini" });
}

TEST_F(FormTest, LayoutFocusAndResize)
{
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.size(), QSize(400, 491));
    EXPECT_EQ(View(f).MapArea().geometry(), QRect(0, 0, 400, 400));
    EXPECT_EQ(View(f).StatusLine1().geometry(), QRect(96, 419, 241, 21));
    EXPECT_EQ(View(f).ExitButton().geometry(), QRect(336, 451, 51, 25));
    EXPECT_EQ(View(f).ExitButton().text().toStdString(), "ВЫХОД");
    EXPECT_EQ(View(f).MapButton().text().toStdString(), "КАРТА");
    EXPECT_EQ(View(f).StopButton().text().toStdString(), "СТОП");
    EXPECT_EQ(View(f).MapArea().cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(View(f).StopButton().cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(View(f).StatusLine1().palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(View(f).StatusLine1().font().pixelSize(), 13);

    f.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), &View(f).ExitButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &View(f).DropDown());

    f.resize(500, 591);
    EXPECT_EQ(View(f).MapArea().geometry(), QRect(0, 0, 400, 400))
        << "the map neither moves nor scales";
    EXPECT_EQ(View(f).StatusLine1().geometry(), QRect(96, 519, 241, 21));
    EXPECT_EQ(View(f).ExitButton().geometry(), QRect(436, 551, 51, 25));
    EXPECT_EQ(View(f).Strip().geometry(), QRect(8, 511, 485, 73));
    EXPECT_EQ(View(f).DropDown().geometry(), QRect(16, 519, 75, 21));
}

TEST_F(FormTest, StoredSettingsAreRestored)
{
    FakeController controller;
    const std::string map = MakeMap("карта с пробелом.bmp");
    Store("[ComPort]\r\nComPort1=" + controller.SlavePath() + "\r\n[Image]\r\nImage1=" + map
        + "\r\n[Form]\r\nForm1Top= 40\r\nForm1Left=-20\r\n");
    TForm1& f = Start();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(View(f).PortOpen());
    EXPECT_EQ(View(f).PortName(), controller.SlavePath());
    EXPECT_EQ(View(f).PortShown(), controller.SlavePath());
    EXPECT_EQ(View(f).MapFile(), map);
    EXPECT_EQ(View(f).Bitmap().size(), QSize(400, 400));
    EXPECT_EQ(View(f).Label1(), "");
    EXPECT_EQ(View(f).Label2(), "");
    EXPECT_EQ(f.pos(), QPoint(-20, 40));
}

TEST_F(FormTest, FailingStoredSettingsAreReportedAndLeftAtDefaults)
{
    const std::string missingMap = (dir / "gone.bmp").string();
    Store("[ComPort]\nComPort1=" + (dir / "no-such-port").string()
        + "\n[Image]\nImage1=" + missingMap + "\n[Form]\nForm1Top=abc\nForm1Left=100\n");
    TForm1& f = Start();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0],
        "Unable to open com port (Error: 2)\nПорт " + (dir / "no-such-port").string()
            + " не найден: проверьте, что адаптер подключён.");
    EXPECT_EQ(boxes[1], "Cannot open file " + missingMap);
    EXPECT_EQ(boxes[2], "'abc' is not a valid integer value");
    EXPECT_FALSE(View(f).PortOpen());
    EXPECT_EQ(View(f).Label1(), "Порт отключён, жду подключения");
    EXPECT_EQ(View(f).Label2(), "Выберите карту");
    EXPECT_TRUE(View(f).MapEmpty());
    EXPECT_EQ(View(f).MapFile(), missingMap) << "the stored path is kept and saved again";
    EXPECT_EQ(f.pos(), QPoint(100, 131));

    // A position that puts the window on no screen at all falls back to the design position.
    form.reset();
    boxes.clear();
    Store("[Form]\nForm1Top=-30000\nForm1Left=-30000\n");
    EXPECT_EQ(Start().pos(), QPoint(833, 131));
}

// Each of the port's own status texts shows whole beside СТОП.
TEST_F(FormTest, PortStatusTextsFitBesideTheStopButton)
{
    FakeController silent;
    const std::string folder = dir.string();
    const struct
    {
        const char* name;
        std::string port;
        std::string label1;
    } rows[] = {
        { "none stored", "", "Выберите порт" },
        { "missing", (dir / "no-such-port").string(), "Порт отключён, жду подключения" },
        { "a folder", folder, "Измените порт" },
        { "silent", silent.SlavePath(), "Контроллер не отвечает" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        form.reset();
        Store(row.port.empty() ? "" : "[ComPort]\nComPort1=" + row.port + "\n");
        TForm1& f = Start();
        if (View(f).PortOpen())
            Click(399, 200); // a command that gets no answer
        ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == row.label1; })) << View(f).Label1();
        EXPECT_TRUE(Label1FitsBesideStop(f));
    }
}

TEST_F(FormTest, ClicksSendTheirFrames)
{
    FakeController controller;
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n");
    TForm1& f = Start();
    ASSERT_TRUE(View(f).PortOpen());
    const struct
    {
        int x, y;
        const char* frame;
    } rows[] = {
        { 200, 0, "000\r" },
        { 199, 0, "359\r" },
        { 300, 100, "044\r" },
        { 399, 1, "045\r" },
        { 399, 200, "090\r" },
        { 200, 399, "180\r" },
        { 0, 200, "270\r" }, // the centre row left of the centre: the true direction
        { 0, 0, "314\r" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        Click(row.x, row.y);
        EXPECT_EQ(controller.Received(4), row.frame);
        EXPECT_EQ(tracking.moving, 1);
    }
    // A right-button release is a click like any other.
    Click(399, 200, Qt::RightButton);
    EXPECT_EQ(controller.Received(4), "090\r");

    // The exact centre has no direction: nothing is sent and nothing changes.
    tracking.moving = 0;
    Click(200, 200);
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
    EXPECT_EQ(tracking.moving, 0);

    View(f).PressStop();
    EXPECT_EQ(controller.Received(1), "\r");
}

// The calibration offset works on the default controller too: the line gets the map's azimuth
// minus it, the window shows the report plus it, and arrival is judged on the map.
TEST_F(FormTest, OffsetShiftsTargetsAndReports)
{
    FakeController controller;
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n[Rotator]\nOffset=-15\n");
    TForm1& f = Start();
    ASSERT_TRUE(View(f).PortOpen());
    Click(200, 0); // north on the map
    EXPECT_EQ(controller.Received(4), "015\r");
    controller.Send("015\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 360"; }));
    EXPECT_EQ(tracking.currentAzimuth, 360);
    EXPECT_EQ(tracking.moving, 1) << "360 has not reached 0, as without an offset";
    controller.Send("020\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 005"; }));
    EXPECT_EQ(tracking.moving, 0);
}

TEST_F(FormTest, RotatorValuesThatDoNotFitAreReportedAndLeftAtDefaults)
{
    Store("[Rotator]\nModel=abc\nPoll=5\nOffset=400\nSpeed=9600\n");
    const std::string before = ReadFile(iniPath);
    TForm1& f = Start();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0],
        "Настройка [Rotator] Model=abc не подходит: нужно целое число от 0 до 99999999. Взято 0.");
    EXPECT_EQ(boxes[1],
        "Настройка [Rotator] Poll=5 не подходит: нужно целое число от 20 до 60000. Взято 250.");
    EXPECT_EQ(f.TheStation().Controller().model, 0);
    EXPECT_EQ(f.TheStation().Controller().speed, 9600);
    EXPECT_EQ(tracking.offset, 0);
    form.reset();
    EXPECT_EQ(ReadFile(iniPath), before) << "nothing of [Rotator] is written back";
}

// Every kind of Hamlib error the lower line can say fits it whole, in both languages.
TEST_F(FormTest, HamlibErrorKindsFitTheLowerLine)
{
    TForm1& f = Start();
    const QFontMetrics metrics(View(f).StatusLine2().font());
    std::vector<std::string> russian;
    for (const hamlib::ErrorKind& kind : hamlib::kErrorKinds)
        russian.push_back(hamlib::ErrorKindText(-kind.code));
    russian.push_back(hamlib::ErrorKindText(-99));
    for (std::size_t i = 0; i < russian.size(); ++i) {
        SCOPED_TRACE(russian[i]);
        EXPECT_LE(metrics.horizontalAdvance(Q(russian[i])), View(f).StatusLine2().width());
        const SpokenLanguage spoken(Language::English);
        const std::string english = i < std::size(hamlib::kErrorKinds)
            ? hamlib::ErrorKindText(hamlib::kErrorKinds[i].code)
            : hamlib::ErrorKindText(99);
        EXPECT_NE(english, russian[i]) << "untranslated";
        EXPECT_LE(metrics.horizontalAdvance(Q(english)), View(f).StatusLine2().width()) << english;
    }
    EXPECT_EQ(russian.back(), "Ошибка Hamlib 99");
}

// A report handed over just before the window goes is run while the port closes; the window
// must not handle it half-destroyed.
TEST_F(FormTest, ReportPendingWhileTheWindowClosesIsDropped)
{
    FakeController controller;
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n");
    Start();
    ASSERT_TRUE(View(*form).PortOpen());
    // The hand-over's queued call is taken here and never run: the report stays handed over,
    // waiting, as when the window goes before its thread comes to the call.
    struct HandOvers : QObject
    {
        int held = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            held += event->type() == QEvent::MetaCall;
            return event->type() == QEvent::MetaCall;
        }
    } handOvers;
    View(*form).Dispatcher().installEventFilter(&handOvers);
    tracking.moving = 1;
    controller.Send("090\r");
    ASSERT_TRUE(WaitFor([&] { return handOvers.held > 0; })) << "the report is handed over";
    form.reset();
    EXPECT_EQ(tracking.currentAzimuth, 0) << "the closing window handled the report";
}

TEST_F(FormTest, ClickWithoutPortShowsTheTransmitError)
{
    TForm1& f = Start();
    Click(399, 200);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "TransmitCommChar function failed (Error: 9)");
    // What came before the send stands: the flag, the target and the blue line.
    EXPECT_EQ(tracking.moving, 1);
    EXPECT_EQ(tracking.targetAzimuth, 90);
    EXPECT_EQ(View(f).Pixel(300, 200), QColor(0, 0, 255));
}

TEST_F(FormTest, ReportsFollowTheOutcomeTable)
{
    FakeController controller;
    const std::string map = MakeMap("map.bmp");
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n[Image]\nImage1=" + map + "\n");
    TForm1& f = Start();
    ASSERT_TRUE(View(f).PortOpen());

    controller.Send("090\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 090"; }));
    EXPECT_EQ(tracking.currentAzimuth, 90);
    EXPECT_EQ(Pixel(300, 200), QColor(255, 0, 0)) << "red bearing line toward 90";

    controller.Send("abc\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label2() == "Поступили некорректные данные: abc"; }));
    EXPECT_EQ(View(f).Label1(), "Азимут: 090") << "kept through a report that is not a number";

    controller.Send("5\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label2() == "Поступило неполное число: 5\u240D"; }));

    // One character per byte: code page 1251 above 0x7F, control pictures below 0x20.
    controller.Send(std::string("\xC0\0\x7F\r", 4));
    ASSERT_TRUE(WaitFor([&] {
        return View(f).Label2() == "Поступили некорректные данные: А\u2400\u2421";
    })) << View(f).Label2();

    controller.Send("361\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут больше 360: 361"; }));
    EXPECT_EQ(tracking.currentAzimuth, 90);

    // Markup from the line is shown as it came, never interpreted.
    controller.Send("<b>\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label2() == "Поступили некорректные данные: <b>"; }));
    EXPECT_EQ(View(f).StatusLine2().textFormat(), Qt::PlainText);
}

TEST_F(FormTest, BlueLineUntilArrivalThenRedAlone)
{
    FakeController controller;
    const std::string map = MakeMap("map.bmp");
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n[Image]\nImage1=" + map + "\n");
    TForm1& f = Start();
    ASSERT_TRUE(View(f).PortOpen());

    Click(399, 200); // straight right: 90
    EXPECT_EQ(controller.Received(4), "090\r");
    EXPECT_EQ(Pixel(300, 200), QColor(0, 0, 255));

    controller.Send("180\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 180"; }));
    EXPECT_EQ(Pixel(200, 300), QColor(255, 0, 0)) << "bearing toward 180";
    EXPECT_EQ(Pixel(300, 200), QColor(0, 0, 255)) << "still turning: the target line again";
    EXPECT_EQ(tracking.moving, 1);

    controller.Send("095\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 095"; }));
    EXPECT_EQ(tracking.moving, 0) << "within 5 degrees counts as arrived";
    EXPECT_EQ(Pixel(200, 300), QColor(40, 120, 40)) << "the reload erased the old lines";
    EXPECT_EQ(Pixel(350, 213), QColor(255, 0, 0));
}

TEST_F(FormTest, ReportWithUnreadableMapStillShowsTheAzimuth)
{
    FakeController controller;
    const std::string map = MakeMap("map.bmp");
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n[Image]\nImage1=" + map + "\n");
    TForm1& f = Start();
    fs::remove(map);
    controller.Send("090\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 090"; }));
    EXPECT_EQ(View(f).Label2(), "Cannot open file " + map);
    EXPECT_EQ(Pixel(300, 200), QColor(255, 0, 0)) << "drawn on a blank picture";
    EXPECT_EQ(Pixel(100, 100), QColor(255, 255, 255));
    EXPECT_TRUE(boxes.empty()) << "no modal box from a report";

    // Later reports are still handled.
    controller.Send("180\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 180"; }));
}

TEST_F(FormTest, LostLineClosesThePortAndAsksForAnother)
{
    auto controller = std::make_unique<FakeController>();
    const std::string port = controller->SlavePath();
    Store("[ComPort]\nComPort1=" + port + "\n");
    TForm1& f = Start();
    ASSERT_TRUE(View(f).PortOpen());
    controller->HangUp();
    ASSERT_TRUE(WaitFor([&] { return !View(f).PortOpen(); }));
    EXPECT_EQ(View(f).Label1(), "Измените порт");
    EXPECT_NE(View(f).Label2().find("ReadFile function failed"), std::string::npos)
        << View(f).Label2();
    EXPECT_EQ(View(f).PortName(), port) << "the name is kept for the next close to save";
}

// The operator picks another port while the lost one's hand-over is still on the stack: the pick
// must stand, whatever the lost port's closing leaves queued.
TEST_F(FormTest, PortPickedRightAfterALostLineStaysOpen)
{
    auto lost = std::make_unique<FakeController>();
    FakeController next;
    Store("[ComPort]\nComPort1=" + lost->SlavePath() + "\n");
    ports = std::vector<std::string> { next.SlavePath() };
    TForm1& f = Start();
    ASSERT_TRUE(View(f).PortOpen());
    // The hook outlives this body: `next` hangs up as the test ends and its loss may be handed
    // over while the window closes, so it holds nothing of this body by reference.
    auto picked = std::make_shared<bool>(false);
    View(f).Port().OnLineLost = [&f, lineLost = View(f).Port().OnLineLost, picked](
                                    TComPort& port, const EComPort& error) {
        lineLost(port, error);
        if (*picked)
            return;
        View(f).DropDownOpened();
        View(f).Pick(0);
        *picked = true;
    };
    lost->HangUp();
    ASSERT_TRUE(WaitFor([&] { return *picked; }));
    ASSERT_TRUE(RunQueued()); // anything queued meanwhile has run
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(View(f).PortName(), next.SlavePath());
    EXPECT_TRUE(View(f).PortOpen()) << "the lost port's close undid the pick";
    EXPECT_EQ(View(f).Label1(), "");
    Click(399, 200);
    EXPECT_EQ(next.Received(4), "090\r");
}

TEST_F(FormTest, MapButton)
{
    TForm1& f = Start();
    const std::string good = MakeMap("good.bmp");
    const std::string jpeg = (dir / "photo.jpg").string();
    QImage photo(50, 50, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    photo.save(QString::fromStdString(jpeg), "JPG");
    const std::string missing = (dir / "typed name.bmp").string();
    std::optional<std::string> chosen;
    View(f).ChooseMapFile() = [&] { return chosen; };

    QTest::mouseClick(&View(f).MapButton(), Qt::LeftButton); // cancelled
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(View(f).Label2(), "Выберите карту");

    chosen = good;
    QTest::mouseClick(&View(f).MapButton(), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(View(f).MapFile(), good);
    EXPECT_EQ(View(f).Label2(), "");
    const QImage loaded = View(f).Bitmap();

    for (const std::string& bad : { jpeg, missing }) {
        chosen = bad;
        QTest::mouseClick(&View(f).MapButton(), Qt::LeftButton);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Bitmap image is not valid");
    EXPECT_EQ(boxes[1], "Cannot open file " + missing);
    EXPECT_EQ(View(f).MapFile(), good) << "a failed load keeps the previous map";
    EXPECT_EQ(View(f).Bitmap(), loaded);
}

// Such a name is legal on Linux, but the settings file could never hold it and every later close
// would fail: it is refused when chosen.
TEST_F(FormTest, MapNameWithALineBreakIsRefused)
{
    TForm1& f = Start();
    const std::string good = MakeMap("good.bmp");
    View(f).ChooseMapFile() = [&] { return std::optional<std::string>(good); };
    QTest::mouseClick(&View(f).MapButton(), Qt::LeftButton);
    const QImage loaded = View(f).Bitmap();
    const struct
    {
        const char* name;
        const char* file;
    } rows[] = { { "line feed", "a\nb.bmp" }, { "carriage return", "a\rb.bmp" },
        { "at the end", "map.bmp\n" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        const std::string path = MakeMap(row.file, 200, 200); // a map that would load
        View(f).ChooseMapFile() = [&] { return std::optional<std::string>(path); };
        QTest::mouseClick(&View(f).MapButton(), Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Имя файла карты не может содержать перевод строки");
        EXPECT_EQ(View(f).MapFile(), good);
        EXPECT_EQ(View(f).Bitmap(), loaded);
    }
    boxes.clear();
    EXPECT_TRUE(f.close()) << "the window still closes and saves";
    EXPECT_TRUE(boxes.empty());
}

// How many times the settings file was replaced since the watch began.
class ReplaceCount
{
public:
    explicit ReplaceCount(const fs::path& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The temporary files' own events keep the kernel from merging one replace into the next.
        ::inotify_add_watch(fd_.Get(), folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    int Taken()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd_.Get(), buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += (event->mask & IN_MOVED_TO) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    UniqueFd fd_;
};

TEST_F(FormTest, ExitButtonSavesSixKeysAndTitleBarCloseTwoEachInOneReplace)
{
    {
        TForm1& f = Start();
        f.move(-20, 35);
        f.show();
        ReplaceCount replaces(dir);
        View(f).PressExit();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(replaces.Taken(), 1);
    }
    EXPECT_EQ(ReadFile(iniPath),
        "[ComPort]\nComPort1=ttyS0\n[Image]\nImage1=\n[Form]\nForm1Top=35\nForm1Left=-20\n"
        "Form1Width=400\nForm1Height=491\n");

    form.reset();
    fs::remove(iniPath);
    {
        TForm1& f = Start();
        f.show();
        ReplaceCount replaces(dir);
        f.close(); // the title bar's close button
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(replaces.Taken(), 1);
    }
    EXPECT_EQ(ReadFile(iniPath), "[ComPort]\nComPort1=ttyS0\n[Image]\nImage1=\n");
}

TEST_F(FormTest, FitGrowsTheMapWithTheWindowAndClicksKeepTheirAzimuths)
{
    const struct
    {
        QSize window;
        int map; // its side
        QPoint click; // in the view
        std::int32_t azimuth; // what a click on that map point gives at 1:1
    } rows[] = {
        { { 400, 491 }, 400, { 399, 200 }, 90 },
        { { 400, 491 }, 400, { 250, 330 }, 158 },
        // 1600 by 1109 for the map: a 400 map 2.7725 times its size, a 2000 one 0.5545.
        { { 1600, 1200 }, 400, { 1300, 554 }, 90 },
        { { 1600, 1200 }, 2000, { 800, 100 }, 0 },
        // 800 by 600: a 200 map three times its size.
        { { 800, 691 }, 200, { 100, 500 }, 236 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
            << row.window.width() << "x" << row.window.height() << ", " << row.map << " map, click "
            << row.click.x() << "," << row.click.y());
        form.reset();
        const std::string map = MakeMap("map" + std::to_string(row.map) + ".bmp", row.map, row.map);
        Store("[Map]\nFit=1\n[Image]\nImage1=" + map + "\n");
        TForm1& f = Start();
        f.show();
        f.resize(row.window);
        ASSERT_EQ(f.size(), row.window);
        const int dy = row.window.height() - 491;
        EXPECT_EQ(View(f).MapArea().geometry(), QRect(0, 0, row.window.width(), 400 + dy));
        EXPECT_EQ(View(f).StatusLine1().geometry(), QRect(96, 419 + dy, 241, 21));
        EXPECT_EQ(View(f).DropDown().geometry(), QRect(16, 419 + dy, 75, 21));
        EXPECT_EQ(View(f).MapButton().geometry(), QRect(16, 451 + dy, 49, 25));
        EXPECT_EQ(View(f).ExitButton().geometry(),
            QRect(336 + row.window.width() - 400, 451 + dy, 51, 25));
        boxes.clear();
        Click(row.click.x(), row.click.y());
        EXPECT_EQ(tracking.targetAzimuth, row.azimuth);
        EXPECT_EQ(boxes, std::vector<std::string> { "TransmitCommChar function failed (Error: 9)" })
            << "no port: the command fails as any click's does";
    }
}

// A map all of the see-through colour shows the window as it is without a map, at the design size
// and with the window made shorter, where the strip's bevel lies under the map.
TEST_F(FormTest, SeeThroughMapShowsWhatIsBehindItAtEverySize)
{
    const std::string map = (dir / "plain.bmp").string();
    ASSERT_TRUE(SavePlainMap(map, QColor(90, 160, 90)));
    Store("[Image]\nImage1=" + map + "\n");
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (const QSize size : { QSize(400, 491), QSize(400, 300) }) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        f.resize(size);
        View(f).Map().LoadMapPicture(map);
        const QImage withMap = f.grab().toImage();
        View(f).MapArea().Clear();
        EXPECT_EQ(f.grab().toImage(), withMap);
    }
}

TEST_F(FormTest, FitKeyTogglesTheViewAndStoresTheChoice)
{
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.resize(800, 691);
    EXPECT_EQ(View(f).MapArea().geometry(), QRect(0, 0, 400, 400)) << "Fit is off by default";
    QTest::keyClick(&f, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(View(f).MapArea().geometry(), QRect(0, 0, 800, 600));
    EXPECT_NE(ReadFile(iniPath).find("[Map]\nFit=1\n"), std::string::npos);
    // "Цель:" keeps to the corner of the grown map, off its north.
    QTest::keyClick(&f, Qt::Key_1);
    ASSERT_TRUE(View(f).Entry().isVisible());
    EXPECT_EQ(View(f).Entry().geometry().left(), 8);
    EXPECT_EQ(View(f).Entry().geometry().width(), 464);
    QTest::keyClick(&f, Qt::Key_Escape);
    QTest::keyClick(&f, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(View(f).MapArea().geometry(), QRect(0, 0, 400, 400));
    EXPECT_NE(ReadFile(iniPath).find("[Map]\nFit=0\n"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormTest, ExitStoresTheSizeAndOneLargerThanTheScreensStartsAtTheDesignSize)
{
    {
        TForm1& f = Start();
        f.show();
        f.resize(900, 700);
        View(f).PressExit();
    }
    const std::string stored = ReadFile(iniPath);
    EXPECT_NE(stored.find("Form1Width=900\nForm1Height=700\n"), std::string::npos) << stored;
    form.reset();
    EXPECT_EQ(Start().size(), QSize(900, 700));

    const struct
    {
        const char* name;
        std::string keys;
        QSize size;
    } rows[] = {
        { "fits the 1920 by 1080 screen with its frame", "Form1Width=1904\nForm1Height=1041\n",
            { 1904, 1041 } },
        { "one pixel too wide", "Form1Width=1905\nForm1Height=600\n", { 400, 491 } },
        { "one pixel too high", "Form1Width=600\nForm1Height=1042\n", { 400, 491 } },
        { "not a number", "Form1Width=wide\nForm1Height=600\n", { 400, 491 } },
        { "none", "", { 400, 491 } },
        { "zero", "Form1Width=0\nForm1Height=0\n", { 400, 491 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        form.reset();
        Store("[Form]\n" + row.keys);
        EXPECT_EQ(Start().size(), row.size);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(FormTest, EnterRightAfterStartPressesExit)
{
    TForm1& f = Start();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
    QTest::keyClick(&View(f).ExitButton(), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_NE(ReadFile(iniPath).find("Form1Left="), std::string::npos);
}

// A settings file that cannot be written is said in Russian, with why and what became of the file,
// and the window closes once that is read, by ВЫХОД as by the title bar; the file stays as it was.
TEST_F(FormTest, RefusedWriteIsSaidAndTheWindowClosesAnyway)
{
    const fs::path missingFolder = dir / "no-such-folder" / "options.ini";
    const fs::path folderInPlace = dir / "folder" / "options.ini";
    fs::create_directories(folderInPlace);
    const struct
    {
        const char* name;
        fs::path ini;
        std::string box;
    } rows[] = {
        { "no folder", missingFolder,
            "Настройки не сохранены: папки " + missingFolder.parent_path().string() + " нет. Файл "
                + missingFolder.string() + " не создан." },
        { "a folder in the file's place", folderInPlace,
            "Настройки не сохранены: файл не читается как файл настроек. Файл "
                + folderInPlace.string() + " оставлен как был." },
    };
    for (const auto& row : rows) {
        for (const auto& way : kWaysOut) {
            SCOPED_TRACE(std::string(row.name) + ", " + way.name);
            iniPath = row.ini;
            form.reset();
            boxes.clear();
            TForm1& f = Start();
            f.show();
            way.close(f);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], row.box);
            EXPECT_FALSE(f.isVisible());
        }
    }
    EXPECT_FALSE(fs::exists(missingFolder.parent_path()));
    EXPECT_TRUE(fs::is_directory(folderInPlace) && fs::is_empty(folderInPlace));
}

TEST_F(FormTest, DropDownListsPortsAndOpensTheChosenOne)
{
    FakeController controller;
    TForm1& f = Start();
    View(f).ListPorts() = [&] {
        return std::optional<std::vector<std::string>>({ "ttyS0", controller.SlavePath() });
    };
    f.show();
    View(f).DropDown().showPopup();
    EXPECT_EQ(View(f).DropDown().count(), 5)
        << "two ports, a separator, a port by name and the controller entry";
    EXPECT_EQ(View(f).DropDown().currentIndex(), -1) << "refilling clears the selection";
    View(f).DropDown().hidePopup();

    // Arrow keys change the selection while the list is closed.
    View(f).DropDown().setFocus();
    QTest::keyClick(&View(f).DropDown(), Qt::Key_Down);
    QTest::keyClick(&View(f).DropDown(), Qt::Key_Down);
    EXPECT_EQ(View(f).PortName(), controller.SlavePath());
    EXPECT_TRUE(View(f).PortOpen());
    EXPECT_EQ(View(f).Label1(), "");

    // The enumeration that finds nothing leaves no port to choose.
    View(f).ListPorts() = NoHostPorts;
    View(f).DropDown().showPopup();
    EXPECT_EQ(View(f).DropDown().count(), 4)
        << "only the open port reached by its path stays listed";
    View(f).DropDown().hidePopup();
}

// "Другой порт…" takes a port the list does not find, by name: checked, then opened as a pick is,
// and listed for the rest of the run. Whatever the name typed, the drop-down shows the port in use.
TEST_F(FormTest, PortTypedByNameIsCheckedThenOpened)
{
    FakeController controller;
    FakeController typed;
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n");
    TForm1& f = Start();
    View(f).ListPorts()
        = [&] { return std::optional<std::vector<std::string>>({ controller.SlavePath() }); };
    f.show();
    ASSERT_TRUE(View(f).PortOpen());
    const std::string plainFile = (dir / "not-a-port").string();
    std::ofstream(plainFile) << "x";
    const std::string missing = (dir / "ttyGONE").string();
    auto pick = [&](const QString& entry) {
        View(f).DropDown().showPopup();
        View(f).DropDown().hidePopup();
        const int index = View(f).DropDown().findText(entry);
        ASSERT_GE(index, 0);
        View(f).Pick(index);
    };
    // The name typed, or nullopt to cancel.
    auto type = [&](const std::optional<std::string>& name) {
        pick(QStringLiteral("Другой порт…"));
        QInputDialog* dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            dialog = f.findChild<QInputDialog*>(QStringLiteral("PortNameDialog"));
            return dialog != nullptr;
        }));
        EXPECT_EQ(View(f).PortShown(), View(f).PortName()) << "the list shows the port in use";
        if (!name) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(QString::fromStdString(*name));
        dialog->accept();
        QCoreApplication::processEvents();
    };
    const struct
    {
        std::optional<std::string> typed;
        std::vector<std::string> boxes;
    } refused[] = {
        { std::nullopt, {} },
        { "", { "Укажите порт." } },
        { plainFile, { "Это не порт: " + plainFile } },
        { missing, { "Нет такого порта: " + missing } },
        { "/dev", { "Это не порт: /dev" } },
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.typed.value_or("cancelled"));
        boxes.clear();
        type(row.typed);
        EXPECT_EQ(boxes, row.boxes);
        EXPECT_TRUE(View(f).PortOpen());
        EXPECT_EQ(View(f).PortName(), controller.SlavePath()) << "nothing changed";
        EXPECT_EQ(View(f).PortShown(), controller.SlavePath())
            << "the drop-down still shows the port in use";
    }

    boxes.clear();
    type("  " + typed.SlavePath() + " ");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(View(f).PortName(), typed.SlavePath());
    EXPECT_TRUE(View(f).PortOpen());
    EXPECT_EQ(View(f).PortShown(), typed.SlavePath());
    Click(399, 200);
    EXPECT_EQ(typed.Received(4), "090\r");

    // Another port picked: the typed one stays listed, and can be picked again.
    pick(QString::fromStdString(controller.SlavePath()));
    EXPECT_EQ(View(f).PortName(), controller.SlavePath());
    pick(QString::fromStdString(typed.SlavePath()));
    EXPECT_EQ(View(f).PortName(), typed.SlavePath());
    EXPECT_TRUE(View(f).PortOpen());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// [Rotator] Park: Ctrl+P aims at it as a click toward it does; a value that is no azimuth is
// said once at start and leaves no park.
TEST_F(FormTest, ParkKeyAimsAtTheStoredPark)
{
    const struct
    {
        const char* park;
        std::string frame;
        std::vector<std::string> boxes;
    } rows[] = {
        { "Park=135", "135\r", {} },
        { "Park= -90 ", "270\r", {} },
        { "Park=359.6", "000\r", {} },
        { "", "", {} },
        { "Park=", "", {} },
        { "Park=north", "", { "[Rotator] Park=north: нужен азимут от 0 до 360. Парковки нет" } },
        { "Park=361", "", { "[Rotator] Park=361: нужен азимут от 0 до 360. Парковки нет" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.park);
        form.reset();
        boxes.clear();
        FakeController controller;
        Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n[Rotator]\n" + row.park + "\n");
        TForm1& f = Start();
        f.show();
        ASSERT_TRUE(View(f).PortOpen());
        EXPECT_EQ(f.TheStation().ParkSet(), !row.frame.empty());
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier);
        if (row.frame.empty()) {
            EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
            EXPECT_EQ(View(f).NoticeText(), "Парковка не задана: [Rotator] Park");
        } else {
            EXPECT_EQ(controller.Received(4), row.frame);
            EXPECT_EQ(tracking.moving, 1) << "the blue line, as a click draws it";
        }
        EXPECT_EQ(boxes, row.boxes);
    }
}

// With ParkOnExit the park's frame is on the line before the port closes, by either way out;
// without it closing sends nothing.
TEST_F(FormTest, ParkOnExitSendsTheParkBeforeClosing)
{
    for (const auto& way : kWaysOut) {
        for (const bool parkOnExit : { true, false }) {
            SCOPED_TRACE(std::string(way.name) + (parkOnExit ? ", park on exit" : ""));
            form.reset();
            FakeController controller;
            Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n[Rotator]\nPark=225\n"
                + (parkOnExit ? "ParkOnExit=1\n" : ""));
            TForm1& f = Start();
            f.show();
            ASSERT_TRUE(View(f).PortOpen());
            way.close(f);
            EXPECT_FALSE(View(f).PortOpen());
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(controller.Received(parkOnExit ? 4 : 1, std::chrono::milliseconds(300)),
                parkOnExit ? "225\r" : "");
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormTest, WheelOverTheClosedDropDownChangesNothing)
{
    FakeController controller;
    FakeController other;
    Store("[ComPort]\nComPort1=" + controller.SlavePath() + "\n");
    ports = std::vector<std::string> { controller.SlavePath(), other.SlavePath() };
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(View(f).PortOpen());
    ASSERT_EQ(View(f).DropDown().currentIndex(), 0);
    for (int delta : { -120, 120, -120 }) {
        SCOPED_TRACE(delta);
        const QPoint at(20, 10);
        QWheelEvent wheel(at, View(f).DropDown().mapToGlobal(at), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View(f).DropDown(), &wheel);
        EXPECT_EQ(View(f).DropDown().currentIndex(), 0);
        EXPECT_EQ(View(f).PortName(), controller.SlavePath());
        EXPECT_TRUE(View(f).PortOpen());
    }
    EXPECT_TRUE(boxes.empty());
}

// The drop-down is filled while the window is built: from the ports given, never the host's.
TEST_F(FormTest, PortListIsTheOneGivenFromTheStart)
{
    ports = std::vector<std::string> { "ttyFAKE7", "ttyS0" };
    TForm1& f = Start();
    ASSERT_EQ(View(f).DropDown().count(), 5);
    EXPECT_EQ(View(f).DropDown().itemText(0).toStdString(), "ttyFAKE7");
    EXPECT_EQ(View(f).PortShown(), "ttyS0") << "the design-time port is selected when present";
}

TEST_F(FormTest, WindowOffEveryScreenIsCentredOnTheStationDisplay)
{
    screens = { { QRect(0, 0, 800, 480) }, QRect(0, 0, 800, 452) };
    EXPECT_EQ(Start().pos(), QPoint(192, 0)) << "design position off the 800 by 480 screen";
    form.reset();
    Store("[Form]\nForm1Top=100\nForm1Left=50\n");
    EXPECT_EQ(Start().pos(), QPoint(50, 100)) << "a stored position on the screen stands";
}

TEST_F(FormTest, StoredPositionsBeyondAnyScreenStartAtTheDesignPosition)
{
    screens = { { QRect(0, 0, 1920, 1080) }, QRect(0, 0, 1920, 1040) };
    Store("[Form]\nForm1Top=-2147483648\nForm1Left=2147483647\n");
    EXPECT_EQ(Start().pos(), QPoint(TForm1::kDesignLeft, TForm1::kDesignTop));
}

TEST(WindowPlacement, StoredThenDesignThenCentred)
{
    const QSize frame(416, 530);
    const QPoint design(833, 131);
    const ScreenLayout fullHd { { QRect(0, 0, 1920, 1080) }, QRect(0, 0, 1920, 1040) };
    const ScreenLayout station { { QRect(0, 0, 800, 480) }, QRect(0, 0, 800, 480) };
    const ScreenLayout scaled { { QRect(0, 0, 800, 450) }, QRect(0, 28, 800, 422) };
    const ScreenLayout svga { { QRect(0, 0, 800, 600) }, QRect(0, 0, 800, 570) };
    const ScreenLayout twoScreens { { QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768) },
        QRect(0, 0, 800, 570) };
    const ScreenLayout leftOfPrimary { { QRect(0, 0, 640, 480), QRect(-1920, 0, 1920, 1080) },
        QRect(0, 0, 640, 480) };
    const struct
    {
        const char* name;
        QPoint stored;
        ScreenLayout layout;
        QPoint placed;
    } rows[] = {
        { "stored on a full HD screen", { 100, 50 }, fullHd, { 100, 50 } },
        { "stored partly off the left edge", { -20, 40 }, fullHd, { -20, 40 } },
        { "stored off every screen, design on it", { -30000, -30000 }, fullHd, design },
        { "title bar above the screen", { 100, -31 }, fullHd, design },
        { "only the title bar's last row on", { 100, -29 }, fullHd, { 100, -29 } },
        { "800 by 480 station display", design, station, { 192, 0 } },
        { "stored off the station display", { 2000, 900 }, station, { 192, 0 } },
        { "1600 by 900 at scale 2, panel on top", design, scaled, { 192, 28 } },
        { "800 by 600: the window fits, centred", { 5000, 5000 }, svga, { 192, 20 } },
        { "design position on the second screen", { 5000, 5000 }, twoScreens, design },
        { "stored on a screen left of the primary", { -1500, 300 }, leftOfPrimary, { -1500, 300 } },
        { "no screens known", { 7, 9 }, ScreenLayout {}, { 7, 9 } },
        // Stored numbers no desktop reaches: no rectangle is built from them (UBSan watches).
        { "largest whole numbers", { INT_MAX, INT_MAX }, fullHd, design },
        { "smallest whole numbers", { INT_MIN, INT_MIN }, fullHd, design },
        { "largest left, top on the screen", { INT_MAX, 100 }, fullHd, design },
        { "top just below the largest", { 100, INT_MAX - 100 }, fullHd, design },
        { "largest, no screens known", { INT_MAX, INT_MIN }, ScreenLayout {}, design },
        { "far but possible, no screens known", { 60000, -60000 }, ScreenLayout {},
            { 60000, -60000 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlaceWindow(row.stored, design, frame, row.layout), row.placed);
    }
}

TEST(QtTranslations, RussianWhenTheFileIsThereUnchangedWhenNot)
{
    auto& app = *QCoreApplication::instance();
    const char* context = "QPlatformTheme";
    const QString english = QStringLiteral("Cancel");
    EXPECT_EQ(InstallQtTranslations(app, QStringLiteral("/no/such/folder")), nullptr);
    EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), english);

    QTranslator* russian = InstallQtTranslations(app);
    if (!russian)
        GTEST_SKIP() << "qtbase_ru.qm is not installed";
    EXPECT_EQ(QCoreApplication::translate(context, "Cancel").toStdString(), "Отмена");
    QCoreApplication::removeTranslator(russian);
    delete russian;
}

TEST(ErrorBoxTest, CaptionAndFullStop)
{
    EXPECT_EQ(ApplicationTitle("/usr/bin/zoravek"), "zoravek");
    EXPECT_EQ(ApplicationTitle("/opt/ZORAVEK.EXE"), "Zoravek");
    EXPECT_EQ(ErrorBoxText("Stream read error"), "Stream read error.");
    EXPECT_EQ(
        ErrorBoxText("Unable to open com port (Error: 2)"), "Unable to open com port (Error: 2)");
    EXPECT_EQ(ErrorBoxText("Ends with a stop."), "Ends with a stop.");
    EXPECT_EQ(ErrorBoxText(""), "");
}

// A port name typed by the operator can be thousands of characters without a space: the box
// still fits the screen, and shows both ends of the name.
TEST(ErrorBoxTest, ALongNameNeverWidensTheBoxBeyondTheScreen)
{
    const std::string name = "/dev/serial/" + std::string(5000, 'x') + "-end";
    const std::string message = "Unable to open com port (Error: 2)\nПорт " + name
        + " не найден: проверьте, что адаптер подключён.";
    const auto box = MakeErrorBox(nullptr, message);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_LE(box->frameGeometry().width(), box->screen()->availableGeometry().width());
    const std::string shown = box->text().toStdString();
    EXPECT_EQ(shown.rfind("Unable to open com port (Error: 2)\nПорт /dev/serial/xx", 0), 0u)
        << shown;
    EXPECT_NE(shown.find("xx-end не найден: проверьте, что адаптер подключён."), std::string::npos)
        << shown;
    EXPECT_LT(shown.size(), 1000u);
    // A message of ordinary words stays as it is.
    EXPECT_EQ(MakeErrorBox(nullptr, "Unable to open com port (Error: 2)")->text().toStdString(),
        "Unable to open com port (Error: 2)");
}

} // namespace

TEST_F(FormTest, AReportRepaintsItsLabelAloneAndLooksTheSame)
{
    FakeController controller;
    Store("[ComPort]\r\nComPort1=" + controller.SlavePath()
        + "\r\n[Image]\r\nImage1=" + MakeMap("map.bmp") + "\r\n");
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // The label and what a repaint of the strip would cover are painted in one pass: once the
    // label has painted its new text, the strip has too, if it ever would.
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } bevel, label;
    View(f).StatusLine1().installEventFilter(&label);
    controller.Send("090\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 090"; }));
    ASSERT_TRUE(WaitFor([&] { return label.paints > 0; }));

    View(f).Strip().installEventFilter(&bevel);
    label.paints = 0;
    controller.Send("270\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 270"; }));
    ASSERT_TRUE(WaitFor([&] { return label.paints > 0; }));
    EXPECT_EQ(bevel.paints, 0);

    // Filled or see-through, the strip shows the very same pixels.
    const QRect strip = View(f).Strip().geometry();
    const QImage filled = f.grab(strip).toImage();
    for (QLabel* label : { &View(f).StatusLine1(), &View(f).StatusLine2() })
        label->setAutoFillBackground(false);
    EXPECT_EQ(f.grab(strip).toImage(), filled);

    // A window made shorter than the design puts the labels over the map, which shows through.
    f.resize(400, 470);
    ASSERT_EQ(View(f).StatusLine1().geometry(), QRect(96, 398, 241, 21));
    EXPECT_FALSE(View(f).StatusLine1().autoFillBackground());
    EXPECT_EQ(f.grab(QRect(330, 398, 1, 1)).toImage().pixelColor(0, 0), QColor(40, 120, 40));
}
