// SPDX-License-Identifier: GPL-3.0-or-later
// The window keeps its port through an unplugged adapter and a silent controller: it waits for
// the device to come back and opens it again, follows an adapter to a new kernel name, and says
// when the controller stops answering.

#include "ui/controllerdialog.h"
#include "ui/errorbox.h"
#include "ui/form1.h"

#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/simulator.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"
#include "tests/support/waiting.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

const std::string kAwaiting = "Порт отключён, жду подключения";
const std::string kSilent = "Контроллер не отвечает";

class Reconnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        devices.dev = (dir / "dev").string();
        devices.byId = (dir / "dev" / "serial" / "by-id").string();
        fs::create_directories(devices.byId);
        link = (dir / "rotator").string();
    }
    void TearDown() override
    {
        form.reset();
        sim.reset();
    }

    // The window on `port`, its drop-down listing what the test's device folder holds.
    TForm1& Start(const std::string& port, std::vector<std::string> listed = {})
    {
        std::ofstream(dir / "options.ini") << "[ComPort]\nComPort1=" << port << "\n";
        settings = std::make_unique<TIniFile>((dir / "options.ini").string());
        FormOptions options;
        options.devices = devices;
        options.listPorts = [this, listed] {
            std::vector<std::string> names = listed;
            for (const auto& entry : fs::directory_iterator(devices.dev))
                if (entry.is_symlink())
                    names.push_back(entry.path().filename().string());
            return std::optional(names);
        };
        form = std::make_unique<TForm1>(*settings, tracking, options);
        form->show();
        return *form;
    }

    void LinkTo(const std::string& path, const FakeController& line)
    {
        fs::remove(path);
        fs::create_symlink(line.SlavePath(), path);
    }

    void ClickToward90() { View().ClickMap(399, 200); }

    WindowView View() const { return WindowView(*form); }
    std::string Label1() const { return View().Label1(); }
    std::string Label2() const { return View().Label2(); }

    TempFolder folder { "replug" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    DeviceFolders devices;
    std::string link;
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
};

TEST_F(Reconnect, ANewFarEndAtTheSameLinkIsOpenedAndTakesClicksAndWaitingCostsNoCpu)
{
    auto first = std::make_unique<FakeController>();
    LinkTo(link, *first);
    Start(link);
    ASSERT_TRUE(View().PortOpen()) << (boxes.empty() ? "" : boxes.front());

    first->HangUp();
    ASSERT_TRUE(WaitFor([&] { return Label1() == kAwaiting; }));
    EXPECT_FALSE(View().PortOpen());
    EXPECT_NE(Label2().find("ReadFile function failed"), std::string::npos) << Label2();

    // Waiting is a sleeping event loop: a poller would burn most of this second. The span is
    // what is measured; a busy machine gives the process less time in it, never more.
    const double cpuBefore = zoravek::testing::ProcessCpuSeconds();
    QTest::qWait(1000);
    EXPECT_LT(zoravek::testing::ProcessCpuSeconds() - cpuBefore, 0.3);

    FakeController second;
    LinkTo(link, second);
    ASSERT_TRUE(WaitFor([&] { return View().PortOpen(); }));
    EXPECT_EQ(Label1(), "");
    EXPECT_EQ(Label2(), "");
    ClickToward90();
    EXPECT_EQ(second.Received(4), "090\r");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Reconnect, AnAdapterIsFollowedToItsNewKernelNameAndTheNewNameIsSaved)
{
    const std::string identity = "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    auto first = std::make_unique<FakeController>();
    LinkTo(devices.dev + "/ttyUSB0", *first);
    fs::create_symlink("../../ttyUSB0", devices.byId + "/" + identity);
    TForm1& f = Start("ttyUSB0");
    ASSERT_TRUE(View().PortOpen()) << (boxes.empty() ? "" : boxes.front());

    first->HangUp();
    fs::remove(devices.dev + "/ttyUSB0");
    fs::remove(devices.byId + "/" + identity);
    ASSERT_TRUE(WaitFor([&] { return Label1() == kAwaiting; }));

    FakeController second;
    LinkTo(devices.dev + "/ttyUSB1", second);
    fs::create_symlink("../../ttyUSB1", devices.byId + "/" + identity);
    ASSERT_TRUE(WaitFor([&] { return View().PortOpen(); }));
    EXPECT_EQ(View().PortName(), "ttyUSB1");
    EXPECT_EQ(View().PortShown(), "ttyUSB1");
    // Its entry says which adapter it is (this machine's sysfs knows no ttyUSB1 of a test).
    EXPECT_EQ(View()
                  .DropDown()
                  .itemData(View().DropDown().currentIndex(), Qt::ToolTipRole)
                  .toString()
                  .toStdString(),
        "by-id: " + identity);
    ClickToward90();
    EXPECT_EQ(second.Received(4), "090\r");

    f.close();
    std::ifstream saved(dir / "options.ini");
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("ComPort1=ttyUSB1"), std::string::npos) << text;
}

TEST_F(Reconnect, AMissingDeviceAtStartUpIsOpenedWhenItComes)
{
    Start(link);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
        "Unable to open com port (Error: 2)\nПорт " + link
            + " не найден: проверьте, что адаптер подключён.");
    EXPECT_EQ(Label1(), kAwaiting);

    FakeController line;
    LinkTo(link, line);
    ASSERT_TRUE(WaitFor([&] { return View().PortOpen(); }));
    EXPECT_EQ(Label1(), "");
    line.Send("123\r");
    EXPECT_TRUE(WaitFor([&] { return Label1() == "Азимут: 123"; }));
}

// A check of the controller borrows the port; cancelled, it hands back the wait it found, and the
// device coming back still reconnects.
TEST_F(Reconnect, ACancelledCheckLeavesTheWaitAsItWas)
{
    TForm1& f = Start(link);
    ASSERT_EQ(Label1(), kAwaiting);
    boxes.clear();
    View().OpenControllerDialog();
    auto* dialog = f.findChild<ControllerDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return dialog->CheckButton->isEnabled(); }));
    dialog->reject();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(Label1(), kAwaiting);

    FakeController line;
    LinkTo(link, line);
    ASSERT_TRUE(WaitFor([&] { return View().PortOpen(); })) << Label1();
    EXPECT_EQ(Label1(), "");
}

TEST_F(Reconnect, APickEndsTheWait)
{
    FakeController picked;
    Start(link, { picked.SlavePath() });
    ASSERT_EQ(Label1(), kAwaiting);
    View().Pick(0);
    ASSERT_TRUE(View().PortOpen());
    EXPECT_EQ(View().PortName(), picked.SlavePath());
    EXPECT_EQ(Label1(), "");

    FakeController awaited;
    LinkTo(link, awaited);
    // Nothing is to happen: a wait still running would take the new device within this time.
    QTest::qWait(300);
    EXPECT_EQ(View().PortName(), picked.SlavePath()) << "the old wait took the port back";
}

TEST_F(Reconnect, ASilentControllerIsShownUntilItsNextValidReport)
{
    FakeController line;
    LinkTo(link, line);
    Start(link);
    ASSERT_TRUE(View().PortOpen());
    line.Send("180\r");
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 180"; }));

    QElapsedTimer clock;
    clock.start();
    ClickToward90();
    ASSERT_EQ(line.Received(4), "090\r");
    line.Send("x?!\r"); // no answer
    ASSERT_TRUE(WaitFor([&] { return Label1() == kSilent; }, 10000));
    EXPECT_GE(clock.elapsed(), 2900);

    line.Send("123\r");
    EXPECT_TRUE(WaitFor([&] { return Label1() == "Азимут: 123"; }));
}

TEST_F(Reconnect, ACommandRepeatedFasterThanThePatienceDoesNotHideASilentController)
{
    // As a tracking program does: the same command again and again, well inside three seconds.
    FakeController line;
    LinkTo(link, line);
    Start(link);
    ASSERT_TRUE(View().PortOpen());
    line.Send("180\r");
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 180"; }));

    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] { ClickToward90(); });
    again.start(300);
    ClickToward90();
    EXPECT_TRUE(WaitFor([&] { return View().Silent() && Label1() == kSilent; }));
    again.stop();

    line.Send("123\r");
    EXPECT_TRUE(WaitFor([&] { return Label1() == "Азимут: 123"; }));
    EXPECT_FALSE(View().Silent());
}

TEST_F(Reconnect, TheSimulatorWithoutReportsIsASilentController)
{
    sim = std::make_unique<Simulator>(std::vector<std::string> { "--silent" }, link);
    ASSERT_TRUE(sim->Ready());
    Start(link);
    ASSERT_TRUE(View().PortOpen());
    ClickToward90();
    EXPECT_TRUE(WaitFor([&] { return Label1() == kSilent; }, 10000));
}

TEST_F(Reconnect, UnpluggedAndPluggedInMidMovementTheAntennaObeysAgain)
{
    sim = std::make_unique<Simulator>(
        std::vector<std::string> { "--start", "180", "--speed", "30", "--interval", "40",
            "--hangup-after", "30", "--come-back", "300" },
        link);
    ASSERT_TRUE(sim->Ready());
    Start(link);
    ASSERT_TRUE(View().PortOpen());
    View().ClickMap(0, 200); // toward 270
    ASSERT_TRUE(WaitFor([&] { return Label1() == kAwaiting; }));
    ASSERT_TRUE(WaitFor([&] { return Label1().rfind("Азимут: ", 0) == 0; }));
    const std::int32_t back = tracking.currentAzimuth;
    EXPECT_GT(back, 180) << "it kept turning toward 270";

    ClickToward90();
    EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth < back - 10; }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
