// SPDX-License-Identifier: GPL-3.0-or-later
// What is painted over the map view in the real window: "Цель:" (keys open it, Enter aims as a
// click does, refusals aim nothing), the readout under the pointer and the beam-width wedge; the
// presets on F1..F8 and their dialog.

#include "aim/aim.h"
#include "ui/aimentry.h"
#include "ui/aimnotice.h"
#include "ui/beamwedge.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/pointerreadout.h"
#include "ui/rangeoverlay.h"
#include "ui/skylayer.h"
#include "ui/presetsdialog.h"

#include "mapmaker/georef.h"

#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

class AimEntryTest : public ::testing::Test
{
protected:
    void SetUp() override { iniPath = dir / "options.ini"; }
    void TearDown() override { form.reset(); }

    // extra: more of options.ini after the port.
    TForm1& Start(const std::string& extra = "[Station]\nLocator=JN58td\n")
    {
        std::ofstream(iniPath) << "[ComPort]\nComPort1=" << controller.SlavePath() << "\n" << extra;
        return Open();
    }
    // A start on options.ini as the last window left it.
    TForm1& Open()
    {
        settings = std::make_unique<TIniFile>(iniPath.string());
        FormOptions options;
        options.listPorts = [] { return std::vector<std::string> {}; };
        options.screens = [] {
            return ScreenLayout { { QRect(0, 0, 1920, 1080) }, QRect(0, 0, 1920, 1050) };
        };
        form = std::make_unique<TForm1>(*settings, tracking, options);
        EXPECT_TRUE(View(*form).PortOpen());
        form->show();
        return *form;
    }

    // Types into whatever has the focus, as the operator would.
    void Type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(View(*form).Entry().Edit, Qt::Key_Return, modifiers);
    }

    TempFolder folder { "aim" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    fs::path iniPath;
    FakeController controller;
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
};

TEST_F(AimEntryTest, TypingOpensTheEntryAndEnterAimsLikeAClick)
{
    TForm1& f = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
    AimEntry& aim = View(f).Entry();
    EXPECT_FALSE(aim.isVisible());

    // Only what starts an entry opens it.
    QTest::keyClick(&View(f).ExitButton(), Qt::Key_Plus);
    QTest::keyClick(&View(f).ExitButton(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(aim.isVisible());

    Type("p");
    ASSERT_TRUE(aim.isVisible());
    EXPECT_EQ(aim.Edit->text(), "p");
    EXPECT_EQ(QApplication::focusWidget(), aim.Edit);
    EXPECT_TRUE(aim.geometry().top() < 50 && View(f).MapArea().isAncestorOf(&aim))
        << "over the map's top";
    Type("m95");
    EXPECT_EQ(aim.Hint->text().toStdString(),
        "PM95: 41°, 9\u00A0374 км; длинный путь 221°, "
            + Kilometres(PathsTo({ 48.1458333, 11.625 }, { 35.5, 139 }).longMetres));
    Enter();
    EXPECT_EQ(controller.Received(4), "041\r");
    EXPECT_EQ(tracking.moving, 1);
    EXPECT_EQ(tracking.targetAzimuth, 41);
    EXPECT_EQ(tracking.clickPoint, BearingEndPoint(41, MapCentre(400, 400))) << "the blue line";
    EXPECT_FALSE(aim.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &View(f).MapArea()) << "the focus goes to the map";

    // The minus sign opens it too; Shift+Enter takes the long path.
    Type("-33.9, 151.2");
    EXPECT_EQ(aim.Edit->text(), "-33.9, 151.2");
    Enter(Qt::ShiftModifier);
    EXPECT_EQ(controller.Received(4), "259\r");

    // Ctrl+L opens it empty; Esc closes it and nothing is sent.
    QTest::keyClick(&View(f).ExitButton(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(aim.isVisible());
    EXPECT_EQ(aim.Edit->text(), "");
    Type("90");
    QTest::keyClick(aim.Edit, Qt::Key_Escape);
    EXPECT_FALSE(aim.isVisible());
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
    EXPECT_TRUE(boxes.empty());
}

// ВЫХОД has the focus at start. Enter or Space after an aim, after "Цель:" was closed, or after a
// click on the map reaches no button: the window stays and nothing more is sent.
TEST_F(AimEntryTest, KeysAfterAnAimOrAMapClickNeverQuit)
{
    const struct
    {
        const char* name;
        std::function<void(TForm1&)> action;
        const char* sent;
    } rows[] = {
        { "an aim",
            [this](TForm1&) {
                Type("90");
                Enter();
            },
            "090\r" },
        { "Esc in the entry",
            [this](TForm1& f) {
                Type("90");
                QTest::keyClick(View(f).Entry().Edit, Qt::Key_Escape);
            },
            "" },
        { "a map click",
            [](TForm1& f) {
                QTest::mouseClick(
                    &View(f).MapArea(), Qt::LeftButton, Qt::NoModifier, QPoint(399, 200));
            },
            "090\r" },
    };
    for (const auto& row : rows) {
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space }) {
            SCOPED_TRACE(
                std::string(row.name) + ", then " + QKeySequence(key).toString().toStdString());
            form.reset();
            TForm1& f = Start();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
            f.activateWindow();
            ASSERT_TRUE(
                WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
            row.action(f);
            EXPECT_EQ(controller.Received(4, std::chrono::milliseconds(200)), row.sent);
            EXPECT_EQ(QApplication::focusWidget(), &View(f).MapArea());
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AimEntryTest, EntriesSendTheirFramesOrSayWhatIsWrong)
{
    TForm1& f = Start();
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
        { "", false, "",
            "Введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или широту и долготу" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        tracking.moving = 0;
        View(f).Entry().Open(row.entry);
        Enter(row.longPath ? Qt::ShiftModifier : Qt::NoModifier);
        if (*row.frame) {
            EXPECT_EQ(controller.Received(4), row.frame);
            EXPECT_EQ(tracking.moving, 1);
            EXPECT_FALSE(View(f).Entry().isVisible());
        } else {
            EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(100)), "");
            EXPECT_EQ(tracking.moving, 0);
            EXPECT_TRUE(View(f).Entry().isVisible());
            EXPECT_EQ(View(f).Hint(), row.hint);
            EXPECT_EQ(View(f).Entry().Hint->palette().color(QPalette::WindowText), QColor(Qt::red));
            View(f).Entry().Close();
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AimEntryTest, MissingStationLocatorIsAskedForAndKept)
{
    TForm1& f = Start("");
    std::vector<QString> asked;
    std::optional<std::string> answer; // cancelled first
    View(f).Entry().AskStationLocator = [&](const QString& why) {
        asked.push_back(why);
        return answer;
    };

    View(f).Entry().Open("PM95");
    EXPECT_EQ(View(f).Hint(), "Не задан локатор станции: Enter — указать его");
    Enter();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(100)), "");
    EXPECT_TRUE(View(f).Entry().isVisible()) << "cancelled: the entry waits";

    answer = "not one";
    Enter();
    EXPECT_EQ(View(f).Hint(), "Неверный локатор: not one");
    EXPECT_EQ(settings->ReadSetting("Station", "Locator", "-"), "-");

    answer = " jn58TD ";
    Enter();
    EXPECT_EQ(controller.Received(4), "041\r");
    EXPECT_EQ(settings->ReadSetting("Station", "Locator", ""), "JN58td");
    EXPECT_EQ(asked.size(), 3u);

    // From now on it is not asked for again.
    View(f).Entry().Open("PM95");
    Enter(Qt::ShiftModifier);
    EXPECT_EQ(controller.Received(4), "221\r");
    EXPECT_EQ(asked.size(), 3u);
}

// The station locator is read when the entry opens and when the program stores a new one, never
// per key: a settings file edited meanwhile shows at the next opening.
TEST_F(AimEntryTest, StationIsReadOncePerOpeningNotPerKey)
{
    TForm1& f = Start();
    View(f).Entry().Open("PM9");
    std::ofstream(iniPath, std::ios::trunc) << "[Station]\nLocator=KO85ts\n";
    QTest::keyClicks(View(f).Entry().Edit, "5");
    EXPECT_EQ(View(f).Hint().rfind("PM95: 41°, 9\u00A0374 км", 0), 0u)
        << "still from JN58td: " << View(f).Hint();
    View(f).Entry().Close();

    View(f).Entry().Open("PM95");
    const std::string fromMoscow = View(f).Hint();
    EXPECT_EQ(fromMoscow.rfind("PM95: 60°, 7\u00A0475 км", 0), 0u) << fromMoscow;

    // A write through the program is seen at once, the entry still open.
    settings->WriteSetting("Station", "Locator", "JN58td");
    QTest::keyClick(View(f).Entry().Edit, Qt::Key_Backspace);
    QTest::keyClicks(View(f).Entry().Edit, "5");
    EXPECT_EQ(View(f).Hint().rfind("PM95: 41°", 0), 0u);
}

// In English the entry, its hint and the distances read as an English-speaking operator reads
// them.
TEST_F(AimEntryTest, SpeaksEnglish)
{
    const SpokenLanguage spoken(Language::English);
    TForm1& f = Start("[Station]\nLocator=KO85ts\n");
    View(f).Entry().Open("PM95");
    const std::string hint = View(f).Hint();
    EXPECT_EQ(hint.rfind("PM95: 60°, 7,475 km; long path 240°, 32,", 0), 0u) << hint;
    const auto labels = View(f).Entry().findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(
        labels.begin(), labels.end(), [](const QLabel* l) { return l->text() == "Target:"; }));
    View(f).Entry().Edit->setText("north");
    Enter();
    EXPECT_EQ(View(f).Hint(), "Wrong locator: north");
    EXPECT_EQ(controller.Received(4, std::chrono::milliseconds(50)), "") << "nothing turns";
}

// With no station locator stored, a made map's side files place the station: the hint says so and
// nothing is asked.
TEST_F(AimEntryTest, MapSideFilesGiveTheStationWhenNoLocatorIsStored)
{
    const std::string map = (dir / "JN58td-400.bmp").string();
    ASSERT_TRUE(SavePlainMap(map, Qt::white));
    mapmaker::WriteGeoref(
        map, mapmaker::MapGeoref { { 48.1458333, 11.625 }, 50'000, { 200, 200 } });
    TForm1& f = Start("[Image]\nImage1=" + map + "\n");
    int asked = 0;
    View(f).Entry().AskStationLocator = [&](const QString&) {
        ++asked;
        return std::optional<std::string>();
    };
    View(f).Entry().Open("PM95");
    EXPECT_EQ(View(f).Hint().rfind("PM95 (от центра карты): 41°, 9\u00A0374 км", 0), 0u)
        << View(f).Hint();
    Enter();
    EXPECT_EQ(controller.Received(4), "041\r");
    EXPECT_EQ(asked, 0);

    // A stored locator is the operator's word and comes first.
    settings->WriteSetting("Station", "Locator", "KO85ts");
    View(f).Entry().Open("PM95");
    EXPECT_EQ(View(f).Hint().rfind("PM95: 60°, 7\u00A0475 км", 0), 0u);
    View(f).Entry().Close();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AimEntryTest, PortErrorOfAnAimGoesToTheErrorBox)
{
    TForm1& f = Start();
    View(f).Port().Close();
    View(f).Entry().Open("90");
    Enter();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(View(f).Entry().isVisible());
}

// A picture of the given size in one colour, placed on the Earth as a made map of it would be.
std::string GeorefMap(const fs::path& dir, int size, double metresPerPixel)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 40));
    image.setPixelColor(0, size - 1, QColor(1, 2, 3));
    const std::string path = (dir / "placed.bmp").string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    mapmaker::WriteGeoref(
        path, { { 48.1458333, 11.625 }, metresPerPixel, { size / 2.0, size / 2.0 } });
    return path;
}

TEST(PointerReadoutText, AzimuthAsAClickAndThePlaceOnAPlacedMap)
{
    const QSize view(400, 400);
    // Without a known projection: the azimuth alone, by the click's rule.
    EXPECT_EQ(ReadoutText({ 300, 100 }, view, {}, std::nullopt), "44°");
    EXPECT_EQ(ReadoutText({ 0, 200 }, view, {}, std::nullopt), "270°");
    EXPECT_EQ(ReadoutText({ 199, 0 }, view, {}, std::nullopt), "359°");
    EXPECT_EQ(ReadoutText({ 200, 200 }, view, {}, std::nullopt), "") << "the centre";

    // A 600-pixel map centred in the view: the view's (300, 200) is the picture's (400, 300),
    // 100 pixels east of the station.
    const mapmaker::MapGeoref georef { { 48.1458333, 11.625 }, 10'000.0, { 300, 300 } };
    const QPoint offset(-100, -100);
    EXPECT_EQ(ReadoutText({ 300, 200 }, view, offset, georef),
        "90°, 1\u00A0000 км, " + LocatorOf(mapmaker::PlaceAt(georef, { 400, 300 }), 6)
            + "; длинный путь 270°");
    // Tokyo is 9 390 km away at 39.96°: the pixel nearest to it on a 2400-pixel map in a view of
    // its size, 939 pixels out.
    const mapmaker::MapGeoref large { { 48.1458333, 11.625 }, 10'000.0, { 1200, 1200 } };
    const double r = 9'390'424.992 / 10'000.0;
    const double a = 39.95617939 * 3.14159265358979 / 180.0;
    const QPoint tokyo(static_cast<int>(std::lround(1200 + r * std::sin(a))),
        static_cast<int>(std::lround(1200 - r * std::cos(a))));
    const std::string text = ReadoutText(tokyo, { 2400, 2400 }, {}, large);
    EXPECT_EQ(text.rfind("39°, 9\u00A039", 0), 0u) << text; // the click's rule truncates
    EXPECT_NE(text.find(", PM95"), std::string::npos) << text;
    EXPECT_NE(text.find("длинный путь 219°"), std::string::npos) << text;
    // Past the rim the picture shows no place.
    const mapmaker::MapGeoref small { { 48.1458333, 11.625 }, 200'000.0, { 200, 200 } };
    EXPECT_EQ(ReadoutText({ 399, 200 }, view, {}, small), "90°");
}

TEST_F(AimEntryTest, ReadoutFollowsThePointerOverTheViewOnly)
{
    const std::string map = GeorefMap(dir, 600, 10'000.0);
    TForm1& f = Start("[Image]\nImage1=" + map + "\n");
    const QImage before = View(f).Bitmap();
    PointerReadout* readout = View(f).MapArea().findChild<PointerReadout*>();
    ASSERT_TRUE(readout);
    EXPECT_FALSE(readout->isVisible());

    auto move = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, View(f).MapArea().mapToGlobal(at), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&View(f).MapArea(), &event);
    };
    move({ 300, 200 });
    ASSERT_TRUE(readout->isVisible());
    EXPECT_EQ(readout->text().toStdString().rfind("90°, 1\u00A0000 км, ", 0), 0u);
    EXPECT_TRUE(View(f).MapArea().geometry().contains(readout->geometry()));
    move({ 200, 200 });
    EXPECT_FALSE(readout->isVisible()) << "the centre has no direction";
    move({ 0, 200 });
    EXPECT_EQ(readout->text().toStdString().rfind("270°, 2\u00A0000 км", 0), 0u);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&View(f).MapArea(), &leave);
    EXPECT_FALSE(readout->isVisible());
    EXPECT_EQ(View(f).Bitmap(), before) << "nothing is drawn into the map";

    // Without its two files beside it the map shows the azimuth alone.
    fs::remove(mapmaker::WorldFilePath(map));
    View(f).Map().LoadMapPicture(map);
    move({ 300, 200 });
    EXPECT_EQ(readout->text().toStdString(), "90°");
}

TEST_F(AimEntryTest, BeamWedgeFollowsTheRedLineOverTheView)
{
    const std::string map = GeorefMap(dir, 400, 50'000.0);
    TForm1& f = Start("[Image]\nImage1=" + map + "\n[Rotator]\nBeamWidth=40\n");
    BeamWedge* wedge = View(f).MapArea().findChild<BeamWedge*>();
    ASSERT_TRUE(wedge);
    EXPECT_FALSE(wedge->isVisible()) << "nothing before the first report";

    const QColor green(40, 120, 40);
    // A pixel 100 pixels from the antenna toward an azimuth, as the view shows it.
    auto shown = [&](double azimuth) {
        const double a = azimuth * 3.14159265358979 / 180.0;
        const QPoint at(
            static_cast<int>(200 + 100 * std::sin(a)), static_cast<int>(200 - 100 * std::cos(a)));
        return View(f).MapArea().grab().toImage().pixelColor(at);
    };
    controller.Send("090\r");
    ASSERT_TRUE(WaitFor([&] { return wedge->isVisible(); }));
    EXPECT_NE(shown(75), green) << "inside the beam";
    EXPECT_NE(shown(105), green);
    EXPECT_EQ(shown(115), green) << "outside the beam";
    EXPECT_EQ(View(f).Pixel(200 + 97, 200 - 26), green) << "not in the bitmap";

    controller.Send("180\r");
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 180; }));
    EXPECT_EQ(shown(75), green) << "the wedge moved on";
    EXPECT_NE(shown(170), green);
}

// A Yaesu that turns 450°: the stop at north and east dashed, the first quarter shaded as the
// overlap, the red line marked while the antenna is in it, the readout saying which way a click
// would turn; Ctrl+U unwinds. All over the view, nothing in the bitmap.
TEST_F(AimEntryTest, TheRangeOverTheView)
{
    const std::string map = GeorefMap(dir, 400, 50'000.0);
    TForm1& f = Start("[Image]\nImage1=" + map + "\n[Rotator]\nRange=0..450\n");
    RangeOverlay* overlay = View(f).MapArea().findChild<RangeOverlay*>();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QColor green(40, 120, 40);
    auto view = [&] { return View(f).MapArea().grab().toImage(); };
    // A pixel at a distance from the antenna toward an azimuth, as the view shows it.
    auto at = [](double azimuth, double distance) {
        const double a = azimuth * 3.14159265358979 / 180.0;
        return QPoint(static_cast<int>(std::lround(200 + distance * std::sin(a))),
            static_cast<int>(std::lround(200 - distance * std::cos(a))));
    };
    // Some pixel on the way from the antenna toward the azimuth is dark: a dashed line.
    auto dashed = [&](const QImage& shown, double azimuth) {
        for (int d = 10; d < 170; ++d)
            if (shown.pixelColor(at(azimuth, d)).lightness() < 80)
                return true;
        return false;
    };
    QImage shown = view();
    EXPECT_NE(shown.pixelColor(at(45, 100)), green) << "the overlap is shaded";
    EXPECT_EQ(shown.pixelColor(at(135, 100)), green) << "one way only: not shaded";
    EXPECT_EQ(shown.pixelColor(at(300, 100)), green);
    EXPECT_TRUE(dashed(shown, 0)) << "the stop at the start";
    EXPECT_TRUE(dashed(shown, 90)) << "the stop at the end";
    EXPECT_FALSE(dashed(shown, 200));

    auto orange = [&](const QImage& shown, std::int32_t azimuth) {
        const MapPoint end = BearingEndPoint(azimuth, MapCentre(400, 400));
        for (int dx = -8; dx <= 8; ++dx)
            for (int dy = -8; dy <= 8; ++dy) {
                const QColor c
                    = shown.pixelColor(static_cast<int>(end.x) + dx, static_cast<int>(end.y) + dy);
                if (c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 90)
                    return true;
            }
        return false;
    };
    controller.Send("400\r");
    ASSERT_TRUE(WaitFor([&] { return tracking.currentCount == 400; }));
    ASSERT_TRUE(WaitFor([&] { return orange(view(), 40); })) << "the red line in the overlap";
    EXPECT_EQ(View(f).Label1(), "Азимут: 040 (400)");

    PointerReadout* readout = View(f).MapArea().findChild<PointerReadout*>();
    QMouseEvent move(QEvent::MouseMove, at(180, 100), View(f).MapArea().mapToGlobal(at(180, 100)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&View(f).MapArea(), &move);
    const std::string readoutText = readout->text().toStdString();
    EXPECT_EQ(readoutText.substr(readoutText.rfind("  ")), "  ↺ 220° через запад")
        << "back out of the overlap past north";

    controller.Send("200\r");
    ASSERT_TRUE(WaitFor([&] { return tracking.currentCount == 200; }));
    ASSERT_TRUE(WaitFor([&] { return !orange(view(), 40); })) << "no mark outside the overlap";
    EXPECT_FALSE(orange(view(), 200));
    controller.Send("400\r");
    ASSERT_TRUE(WaitFor([&] { return tracking.currentCount == 400; }));

    QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(controller.Received(4), "040\r");
    EXPECT_EQ(View(f).NoticeText(), "Разматываю кабель: 400 → 040");
    EXPECT_EQ(View(f).Bitmap().pixelColor(at(45, 100)), green) << "nothing in the bitmap";
    EXPECT_EQ(View(f).Bitmap().pixelColor(at(0, 100)), green);
}

// Without a range the view shows no overlay and the readout no turn.
TEST_F(AimEntryTest, NoRangeNoOverlay)
{
    TForm1& f = Start();
    EXPECT_FALSE(View(f).MapArea().findChild<RangeOverlay*>()->isVisible());
    controller.Send("090\r");
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 90; }));
    EXPECT_FALSE(View(f).MapArea().findChild<RangeOverlay*>()->isVisible());
    QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(View(f).NoticeText(), "Размотка: диапазон не задан ([Rotator] Range)");
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
}

TEST_F(AimEntryTest, NoBeamWidthNoWedge)
{
    for (const char* value : { "", "0", "-5", "wide" }) {
        SCOPED_TRACE(value);
        form.reset();
        tracking.currentAzimuth = 0;
        TForm1& f = Start(std::string("[Rotator]\nBeamWidth=") + value + "\n");
        controller.Send("090\r");
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 90; }));
        EXPECT_FALSE(View(f).MapArea().findChild<BeamWedge*>()->isVisible());
    }
}

} // namespace

namespace {

TEST_F(AimEntryTest, CallsignsAimAtTheirCountryOnceTheFileIsRead)
{
    const fs::path countries = dir / "cty.dat";
    std::ofstream(countries) << "Japan: 25: 45: AS: 36.40: -138.38: -9.0: JA:\n    JA,=JD1BIG;\n"
                             << "Fed. Rep. of Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n"
                             << "    DL;\n";
    TForm1& f = Start("[Station]\nLocator=JN58td\nCountryFile=" + countries.string() + "\n");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
    AimEntry& aim = View(f).Entry();

    Type("ja1abc");
    const GeoPoint station = LocatorCentre("JN58td");
    const GeoPaths japan = PathsTo(station, { 36.40, 138.38 });
    const std::int32_t azimuth = WholeAzimuth(japan.azimuth);
    const std::string hint = "JA1ABC — Japan: " + std::to_string(azimuth) + "°, "
        + Kilometres(japan.metres) + "; длинный путь " + std::to_string(Opposite(azimuth)) + "°, "
        + Kilometres(japan.longMetres);
    // The file is read off the window's thread; the hint follows once it is in.
    ASSERT_TRUE(WaitFor([&] { return aim.Hint->text().toStdString() == hint; }))
        << aim.Hint->text().toStdString();
    Enter();
    char frame[5];
    std::snprintf(frame, sizeof frame, "%03d\r", azimuth);
    EXPECT_EQ(controller.Received(4), frame);
    EXPECT_EQ(tracking.targetAzimuth, azimuth);

    // A portable call abroad is in the country it is operated from; maritime mobile has none.
    Type("dl/g3abc/p");
    EXPECT_EQ(aim.Hint->text().toStdString().rfind("DL/G3ABC/P — Fed. Rep. of Germany: ", 0), 0u)
        << aim.Hint->text().toStdString();
    QTest::keyClick(aim.Edit, Qt::Key_A, Qt::ControlModifier);
    Type("g3abc/mm");
    EXPECT_EQ(aim.Hint->text().toStdString(), "G3ABC/MM — морская подвижная станция: страны нет");
    Enter();
    EXPECT_TRUE(aim.isVisible()) << "nothing turns";
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Who pointed the antenna stays readable while "Цель:" is open: the notice stands below the
// entry, follows it as its hint grows, and goes back to its corner when the entry closes.
TEST_F(AimEntryTest, NoticeOfWhoPointedStaysClearOfTheEntry)
{
    TForm1& f = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
    AimNotice& notice = View(f).Notice();
    notice.Show("rotctld → 180°");
    const QRect corner = notice.geometry();

    Type("p");
    ASSERT_TRUE(View(f).Entry().isVisible());
    const auto clear = [&] {
        return notice.isVisible() && !notice.geometry().intersects(View(f).Entry().geometry())
            && View(f).MapArea().rect().contains(notice.geometry());
    };
    EXPECT_TRUE(clear()) << "an open entry moves the notice";
    notice.Show("WSJT-X: JA1ABC PM95 → 60°");
    EXPECT_TRUE(clear()) << "a notice while the entry is open";
    const int height = View(f).Entry().height();
    Type("m95");
    ASSERT_GT(View(f).Entry().height(), height) << "the hint takes two lines";
    EXPECT_TRUE(clear()) << "the entry grew";

    QTest::keyClick(View(f).Entry().Edit, Qt::Key_Escape);
    ASSERT_FALSE(View(f).Entry().isVisible());
    EXPECT_EQ(notice.geometry().top(), corner.top());
    EXPECT_EQ(notice.geometry().right(), corner.right());
}

TEST_F(AimEntryTest, TheSunIsAimedAtAndFollowedUntilStopOrAnotherAim)
{
    TForm1& f = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
    AimNotice& notice = View(f).Notice();
    const auto followKey
        = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier); };
    // The Sun's azimuth now, whole degrees, either side of the aim (a minute may turn it).
    const auto sunNow = [] {
        return WholeAzimuth(
            WhereIs(SkyBody::Sun, LocatorCentre("JN58td"), std::chrono::system_clock::now())
                .azimuth);
    };
    const auto isSun = [&](const std::string& frame, std::int32_t before) {
        char expected[8], after[8];
        std::snprintf(expected, sizeof expected, "%03d\r", before);
        std::snprintf(after, sizeof after, "%03d\r", sunNow());
        return frame == expected || frame == after;
    };

    followKey();
    EXPECT_EQ(notice.text().toStdString(),
        "Ctrl+T: сначала наведите антенну на Солнце или Луну (в «Цель:» СОЛНЦЕ или ЛУНА)");

    Type("sun");
    EXPECT_EQ(View(f).Entry().Hint->text().toStdString().rfind("Солнце ", 0), 0u);
    std::int32_t before = sunNow();
    Enter();
    EXPECT_TRUE(isSun(controller.Received(4), before));

    before = sunNow();
    followKey();
    EXPECT_EQ(notice.text().toStdString(),
        "Слежение за Солнцем: антенна поворачивается вслед; СТОП или щелчок — прекратить");
    EXPECT_TRUE(isSun(controller.Received(4), before)) << "turned at once";
    View(f).PressStop();
    EXPECT_EQ(notice.text().toStdString(), "Слежение за Солнцем прекращено");

    // Followed again; another aim ends it and forgets the Sun.
    followKey();
    controller.Received(4);
    Type("90");
    Enter();
    EXPECT_EQ(controller.Received(4), "090\r");
    EXPECT_EQ(notice.text().toStdString(), "Слежение за Солнцем прекращено");
    followKey();
    EXPECT_EQ(notice.text().toStdString().rfind("Ctrl+T: сначала", 0), 0u);
    EXPECT_TRUE(boxes.empty());
}

struct OtherTurnRow
{
    const char* name;
    std::string extra; // more of options.ini
    std::function<void(TForm1&)> act; // nothing: the guards act on their own
    std::string frame; // what reaches the controller
    std::string notice;
};

// Any command that is not the following's own ends it: the antenna is no longer the Sun's to
// turn, and the notice says so with who took it.
TEST_F(AimEntryTest, AnotherProgramsTurnOrStopEndsFollowingTheSun)
{
    const std::string ended = "Слежение за Солнцем прекращено";
    const OtherTurnRow rows[] = {
        { "network control turns", "",
            [](TForm1& f) { EXPECT_TRUE(View(f).Network().Point(120, std::nullopt)); }, "120\r",
            ended + "\nrotctld → 120°" },
        { "network control stops", "", [](TForm1& f) { EXPECT_TRUE(View(f).Network().Stop()); },
            "\r", ended },
        { "the guard stops a turn that never arrives", "[Rotator]\nMoveTimeout=1\n", {}, "\r",
            ended + "\nПоворот не закончился за 1 с — стоп" },
    };
    const std::string following
        = "Слежение за Солнцем: антенна поворачивается вслед; СТОП или щелчок — прекратить";
    for (const OtherTurnRow& row : rows) {
        SCOPED_TRACE(row.name);
        TForm1& f = Start("[Station]\nLocator=JN58td\n" + row.extra);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
        const auto followKey
            = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier); };
        Type("sun");
        Enter();
        ASSERT_EQ(controller.Received(4).size(), 4u);
        followKey();
        ASSERT_EQ(controller.Received(4).size(), 4u) << "turned at once";
        // Its own turn leaves it following.
        QCoreApplication::processEvents();
        EXPECT_EQ(View(f).NoticeText(), following);

        if (row.act)
            row.act(f);
        std::string sent;
        EXPECT_TRUE(WaitFor([&] {
            sent += controller.Received(1, std::chrono::milliseconds(5));
            return sent.size() >= row.frame.size();
        }));
        EXPECT_EQ(sent, row.frame);
        EXPECT_TRUE(WaitFor([&] { return View(f).NoticeText() == row.notice; }))
            << View(f).NoticeText();
        // Ended: the key starts it again rather than stopping it.
        followKey();
        EXPECT_EQ(View(f).NoticeText(), following);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        form.reset();
        controller.Received(64, std::chrono::milliseconds(5)); // the turn of the new start
    }
}

TEST_F(AimEntryTest, TheSkyOverAMadeMapOnlyWhenAskedFor)
{
    // Off by default: nothing over the map.
    TForm1& plain = Start();
    EXPECT_EQ(plain.Sky, nullptr);
    EXPECT_EQ(plain.findChild<SkyLayer*>(), nullptr);
    form.reset();

    const std::string map = (dir / "JN58td-400.bmp").string();
    ASSERT_TRUE(SavePlainMap(map, Qt::white));
    const mapmaker::MapGeoref georef { { 48.1458333, 11.625 }, 50'000, { 200, 200 } };
    mapmaker::WriteGeoref(map, georef);
    TForm1& f = Start("[Station]\nLocator=JN58td\n[Map]\nSky=1\n[Image]\nImage1=" + map + "\n");
    ASSERT_NE(f.Sky, nullptr);
    SkyLayer& sky = *f.Sky;
    const GeoPoint munich = LocatorCentre("JN58td");
    const QPoint centre(200, 200);
    using namespace std::chrono;
    const auto morning = sys_days(2024y / 6 / 20) + 10h; // the Sun over Egypt
    const auto evening = sys_days(2024y / 6 / 20) + 20h + 51min; // set in Munich

    sky.Refresh(morning);
    EXPECT_EQ(sky.CornerText().toStdString(),
        SkyLine(SkyBody::Sun, WhereIs(SkyBody::Sun, munich, morning)) + "\n"
            + SkyLine(SkyBody::Moon, WhereIs(SkyBody::Moon, munich, morning)));
    ASSERT_TRUE(sky.SunPoint());
    // The mark stands where the map maker drew the place under the Sun, within a pixel.
    const QPointF sunAt = *sky.SunPoint() - QPointF(View(f).MapArea().Offset());
    const GeoPoint drawn = mapmaker::PlaceAt(georef, { sunAt.x(), sunAt.y() });
    const GeoPoint under = WhereIs(SkyBody::Sun, munich, morning).under;
    EXPECT_NEAR(drawn.lat, under.lat, 0.5);
    EXPECT_NEAR(drawn.lon, under.lon, 0.5);
    EXPECT_FALSE(sky.ShadedAt(sky.SunPoint()->toPoint()));
    EXPECT_FALSE(sky.ShadedAt(centre)) << "day at the station";

    sky.Refresh(evening);
    EXPECT_TRUE(sky.ShadedAt(centre)) << "night at the station";
    EXPECT_NE(sky.CornerText().indexOf(u'↓'), -1) << sky.CornerText().toStdString();
    EXPECT_TRUE(boxes.empty());
}

// Ctrl+G shows the sky or hides it at once, and the next start shows what was chosen last.
TEST_F(AimEntryTest, CtrlGShowsOrHidesTheSkyAndTheChoiceIsStored)
{
    const auto stored = [&] { return TIniFile(iniPath.string()).ReadSetting("Map", "Sky", ""); };
    const auto active = [&](TForm1& f) -> TForm1& {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.activateWindow();
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
        return f;
    };
    const auto skyKey
        = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier); };

    TForm1& f = active(Start());
    ASSERT_EQ(f.Sky, nullptr);
    skyKey();
    ASSERT_NE(f.Sky, nullptr);
    EXPECT_TRUE(f.Sky->isVisible());
    EXPECT_EQ(f.Sky->geometry(), View(f).MapArea().rect());
    EXPECT_EQ(f.Sky->CornerText().left(7), "Солнце ") << f.Sky->CornerText().toStdString();
    EXPECT_EQ(
        View(f).NoticeText(), "Небо над картой: Солнце, Луна и серая линия (Ctrl+G — скрыть)");
    EXPECT_EQ(stored(), "1");

    form.reset();
    TForm1& again = active(Open());
    ASSERT_NE(again.Sky, nullptr) << "stored";
    skyKey();
    EXPECT_EQ(again.Sky, nullptr);
    EXPECT_EQ(again.findChild<SkyLayer*>(), nullptr);
    EXPECT_EQ(View(again).NoticeText(), "Небо над картой скрыто");
    EXPECT_EQ(stored(), "0");
    form.reset();
    EXPECT_EQ(Open().Sky, nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(AimEntryTest, CallsignWithoutACountryFileSaysWhatToInstallAndTurnsNothing)
{
    TForm1& f
        = Start("[Station]\nLocator=JN58td\nCountryFile=" + (dir / "none.dat").string() + "\n");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
    Type("ja1abc");
    const std::string message = "Нет файла стран " + (dir / "none.dat").string()
        + ": установите пакет hamradio-files или укажите файл в [Station] CountryFile";
    ASSERT_TRUE(WaitFor([&] { return View(f).Hint() == message; })) << View(f).Hint();
    Enter();
    EXPECT_TRUE(View(f).Entry().isVisible());
    EXPECT_EQ(controller.Received(1, std::chrono::milliseconds(200)), "");
    EXPECT_EQ(tracking.moving, 0);
}

} // namespace

namespace {

// Presets: F1..F8 and a name typed into "Цель:" aim as Enter does; what is wrong in [Presets] is
// said once at start; "Направления" (Ctrl+D) stores the section in one replace of the file.
class PresetsTest : public AimEntryTest
{
protected:
    TForm1& StartActive(const std::string& extra)
    {
        TForm1& f = Start("[Station]\nLocator=JN58td\n" + extra);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.activateWindow();
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &View(f).ExitButton(); }));
        return f;
    }

    // Any letters, Cyrillic ones too, typed into whatever has the focus.
    static void TypeText(const QString& text)
    {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(),
                static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        }
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    std::string Quiet() { return controller.Received(1, std::chrono::milliseconds(200)); }

    // The dialog Ctrl+D opens.
    PresetsDialog* OpenDialog()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Key(Qt::Key_D, Qt::ControlModifier);
        auto* dialog = form->findChild<PresetsDialog*>();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
};

TEST_F(PresetsTest, FunctionKeysAimAtTheirPresetsAsEnterDoes)
{
    TForm1& f = StartActive("[Presets]\n1=Европа,270\n2=Япония,PM95\n4=90,180\n");
    const struct
    {
        Qt::Key key;
        const char* frame;
    } rows[] = {
        { Qt::Key_F1, "270\r" }, { Qt::Key_F2, "041\r" },
        { Qt::Key_F4, "180\r" }, // named as an azimuth: its key still reaches it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        tracking.moving = 0;
        Key(row.key);
        EXPECT_EQ(controller.Received(4), row.frame);
        EXPECT_EQ(tracking.moving, 1);
        EXPECT_EQ(tracking.clickPoint, BearingEndPoint(tracking.targetAzimuth, MapCentre(400, 400)))
            << "the blue line";
        EXPECT_FALSE(View(f).Entry().isVisible());
        EXPECT_EQ(QApplication::focusWidget(), &View(f).MapArea());
    }

    // While something else is being typed, the key still aims at its preset.
    Type("12");
    ASSERT_TRUE(View(f).Entry().isVisible());
    Key(Qt::Key_F1);
    EXPECT_EQ(controller.Received(4), "270\r");
    EXPECT_FALSE(View(f).Entry().isVisible());

    // A key with no preset sends nothing and says so over the map.
    Key(Qt::Key_F5);
    EXPECT_EQ(Quiet(), "");
    ASSERT_TRUE(View(f).Notice().isVisible());
    EXPECT_EQ(View(f).NoticeText(), "F5: направление не задано (Ctrl+D)");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PresetsTest, TypedNameAimsAtItsPresetAndTheHintSaysSo)
{
    TForm1& f = StartActive("[Presets]\n1=Европа,270\n2=Япония,PM95\n3=KO85,KO85ux\n");
    TypeText("европа");
    EXPECT_EQ(View(f).Hint(), "Европа (F1) — Азимут 270°; длинный путь 90°");
    Enter();
    EXPECT_EQ(controller.Received(4), "270\r");

    TypeText("ЯПОНИЯ");
    EXPECT_EQ(View(f).Hint().rfind("Япония (F2) — PM95: 41°, 9\u00A0374 км; ", 0), 0u)
        << View(f).Hint();
    Enter(Qt::ShiftModifier);
    EXPECT_EQ(controller.Received(4), "221\r");

    // A name that reads as a locator is the locator when typed.
    Type("ko85");
    EXPECT_EQ(View(f).Hint().rfind("KO85: ", 0), 0u) << View(f).Hint();
    QTest::keyClick(View(f).Entry().Edit, Qt::Key_Escape);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PresetsTest, WrongEntriesAreSaidOnceAndTheGoodOnesWork)
{
    TForm1& f = StartActive("[Presets]\n1=Европа,270\n3=Без запятой\n9=Далеко,90\n5=европа,10\n"
                            "6=Буквы,Europe\n7=Япония,PM95\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
        "Направления из [Presets] пропущены:\n3=Без запятой — нет запятой между именем и целью\n"
        "9=Далеко,90 — ключ должен быть от 1 до 8\n"
        "6=Буквы,Europe — не понимаю цель «Europe»: нужен азимут (0–360), локатор, позывной или "
        "широта и долгота\n5=европа,10 — имя «европа» уже у F1");

    Key(Qt::Key_F7);
    EXPECT_EQ(controller.Received(4), "041\r");
    Key(Qt::Key_F3);
    Key(Qt::Key_F5);
    EXPECT_EQ(Quiet(), "");
    TypeText("Европа");
    Enter();
    EXPECT_EQ(controller.Received(4), "270\r");
    EXPECT_EQ(View(f).NoticeText(), "F5: направление не задано (Ctrl+D)");
    EXPECT_EQ(boxes.size(), 1u) << "said once, not per key";
}

// A line longer than "Цель:" takes is said at start, shown whole in the dialog, and OK stores
// nothing until it is put right: a cut target would aim elsewhere (12.333… without its longitude).
TEST_F(PresetsTest, LongLinesAreSaidShownWholeAndNeverStoredCut)
{
    const std::string target = "12." + std::string(61, '3') + ", 45.6";
    const std::string name(70, 'N');
    TForm1& f = StartActive("[Presets]\n1=Place," + target + "\n2=" + name + ",90\n3=Европа,270\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
        "Направления из [Presets] пропущены:\n1=Place," + target
            + " — цель длиннее 64 знаков\n2=" + name + ",90 — имя длиннее 64 знаков");
    boxes.clear();
    Key(Qt::Key_F1);
    EXPECT_EQ(Quiet(), "");
    EXPECT_EQ(View(f).NoticeText(), "F1: направление не задано (Ctrl+D)");

    PresetsDialog* dialog = OpenDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Targets[0]->text().toStdString(), target);
    EXPECT_EQ(dialog->Names[1]->text().toStdString(), name);
    const std::uint64_t writes = settings->Writes();
    dialog->accept();
    EXPECT_EQ(dialog->Problem->text().toStdString(), "F1: цель длиннее 64 знаков");
    dialog->Targets[0]->setText("12.3, 45.6");
    dialog->accept();
    EXPECT_EQ(dialog->Problem->text().toStdString(), "F2: имя длиннее 64 знаков");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(settings->Writes(), writes);

    dialog->Names[1]->setText("Юг");
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(TIniFile(iniPath.string()).ReadSection("Presets"),
        (std::vector<IniKeyValue> {
            { "1", "Place,12.3, 45.6" }, { "2", "Юг,90" }, { "3", "Европа,270" } }));
    EXPECT_TRUE(boxes.empty());
    Key(Qt::Key_F1);
    const std::string frame = controller.Received(4);
    EXPECT_EQ(frame.size(), 4u);
    EXPECT_NE(frame, "012\r") << "the latitude alone";
}

TEST_F(PresetsTest, DialogStoresTheSectionInOneReplace)
{
    StartActive("[Presets]\n; the mast's favourites\n1=Европа,270\n2=Старое,90\n"
                "9=Далеко,90\n[Form]\nForm1Top=100\n");
    ASSERT_EQ(boxes.size(), 1u) << "key 9";
    boxes.clear();

    // Cancel stores nothing.
    PresetsDialog* dialog = OpenDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Names[1]->text(), "Старое");
    EXPECT_EQ(dialog->Targets[1]->text(), "90");
    dialog->Names[0]->setText("Другое");
    const std::uint64_t writes = settings->Writes();
    dialog->reject();
    EXPECT_EQ(settings->Writes(), writes);

    dialog = OpenDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Names[0]->text(), "Европа");
    dialog->Names[1]->clear();
    dialog->Targets[1]->clear();
    dialog->Names[2]->setText("Япония");
    dialog->Targets[2]->setText("PM95");
    dialog->Names[3]->setText("Юг");
    // A wrong row is named and nothing is stored.
    dialog->accept();
    EXPECT_EQ(dialog->Problem->text().toStdString(), "F4: нет цели");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(settings->Writes(), writes);

    dialog->Targets[3]->setText(" 180 ");
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings->Writes(), writes + 1) << "one replace of the file";
    EXPECT_EQ(TIniFile(iniPath.string()).ReadSection("Presets"),
        (std::vector<IniKeyValue> {
            { "1", "Европа,270" }, { "3", "Япония,PM95" }, { "4", "Юг,180" } }));
    EXPECT_EQ(TIniFile(iniPath.string()).ReadSetting("Form", "Form1Top", ""), "100");
    EXPECT_NE(zoravek::testing::ReadFile(iniPath.string()).find("; the mast's favourites"),
        std::string::npos);
    EXPECT_TRUE(boxes.empty());

    // Read again at once: the new keys aim, the emptied one no more.
    Key(Qt::Key_F3);
    EXPECT_EQ(controller.Received(4), "041\r");
    TypeText("юг");
    Enter();
    EXPECT_EQ(controller.Received(4), "180\r");
    Key(Qt::Key_F2);
    EXPECT_EQ(Quiet(), "");

    // A refused write is said and changes nothing: the presets in use stay.
    dialog = OpenDialog();
    ASSERT_TRUE(dialog);
    dialog->Targets[0]->setText("90");
    fs::remove(iniPath);
    fs::create_directory(iniPath);
    dialog->accept();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Настройки не сохранены: ", 0), 0u) << boxes[0];
    EXPECT_TRUE(dialog->isVisible()) << "the rows stay to be stored again";
    dialog->reject();
    Key(Qt::Key_F1);
    EXPECT_EQ(controller.Received(4), "270\r");
}

} // namespace
