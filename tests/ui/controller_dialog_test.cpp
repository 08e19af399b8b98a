// SPDX-License-Identifier: GPL-3.0-or-later
// The "Контроллер" dialog on the real window: reached from the drop-down and the shortcut,
// searched, checked, and saved.

#include "hamlib/loader.h"
#include "ui/controllerdialog.h"
#include "ui/errorbox.h"
#include "ui/form1.h"

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

class ControllerDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HamlibPluginFile = ZORAVEK_HAMLIB_PLUGIN;
        iniPath = dir / "options.ini";
    }
    void TearDown() override { form.reset(); }

    TForm1& Start(const std::string& content)
    {
        std::ofstream(iniPath) << content;
        settings = std::make_unique<TIniFile>(iniPath.string());
        FormOptions options;
        options.listPorts = [this] { return ports; };
        form = std::make_unique<TForm1>(*settings, tracking, options);
        form->show();
        return *form;
    }

    ControllerDialog* Dialog()
    {
        ControllerDialog* dialog = nullptr;
        WaitFor([&] { return (dialog = form->findChild<ControllerDialog*>()) != nullptr; }, 3000);
        return dialog;
    }

    std::string File() const { return ReadFile(iniPath); }

    // The texts of the models a search leaves visible.
    static std::vector<std::string> Visible(const QTreeWidget* tree)
    {
        std::vector<std::string> shown;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            if (!(*it)->isHidden() && (!(*it)->parent() || !(*it)->parent()->isHidden())
                && (*it)->childCount() == 0)
                shown.push_back((*it)->text(0).toStdString());
        return shown;
    }

    TempFolder folder { "dialog" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    fs::path iniPath;
    std::optional<std::vector<std::string>> ports = std::vector<std::string> {};
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
};

TEST_F(ControllerDialogTest, DropDownEntryAndShortcutOpenItAndThePortStays)
{
    FakeController line;
    ports = std::vector<std::string> { line.SlavePath() };
    TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
    ASSERT_TRUE(View(f).PortOpen());
    const int last = View(f).DropDown().count() - 1;
    EXPECT_EQ(View(f).DropDown().itemText(last).toStdString(), "Контроллер…");
    View(f).Pick(last);
    EXPECT_EQ(View(f).PortShown(), line.SlavePath());
    ControllerDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->SelectedModel(), 0) << "the three-digit protocol is chosen";
    EXPECT_TRUE(View(f).PortOpen()) << "opening the dialog touches nothing";
    dialog->reject();
    ASSERT_TRUE(WaitFor([&] { return form->findChild<ControllerDialog*>() == nullptr; }));

    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_NE(Dialog(), nullptr);
}

// The rotctld address's placeholder is whole in its field, in both languages.
TEST_F(ControllerDialogTest, AddressPlaceholderFitsItsField)
{
    for (const Language language : { Language::Russian, Language::English }) {
        const SpokenLanguage spoken(language);
        form.reset();
        TForm1& f = Start("");
        View(f).OpenControllerDialog();
        ControllerDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QLineEdit* address = dialog->Address;
        const QMargins margins = address->textMargins();
        // The frame on each side, and the two pixels the field keeps between frame and text.
        const int frame = address->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const int room = address->width() - margins.left() - margins.right() - 2 * frame - 2 * 2;
        EXPECT_LE(address->fontMetrics().horizontalAdvance(address->placeholderText()), room)
            << address->placeholderText().toStdString();
        dialog->reject();
    }
}

TEST_F(ControllerDialogTest, SearchFindsModelsByMakerNameOrNumber)
{
    Start("");
    View(*form).OpenControllerDialog();
    ControllerDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    const struct
    {
        const char* typed;
        const char* expected;
    } rows[] = {
        { "GS-232B", "GS-232B (603)" },
        { "603", "GS-232B (603)" },
        { "spid", "Rot2Prog (901)" },
        { "трёхзначный", "Трёхзначный протокол (по умолчанию)" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        dialog->Search->setText(QString::fromUtf8(row.typed));
        const auto shown = Visible(dialog->Models);
        EXPECT_NE(std::find(shown.begin(), shown.end(), row.expected), shown.end());
        EXPECT_LT(shown.size(), 10u);
        dialog->Search->clear();
    }
    EXPECT_GT(Visible(dialog->Models).size(), 40u) << "every model again";
}

TEST_F(ControllerDialogTest, OkSavesAndOpensTheNewControllerAtOnce)
{
    FakeController line;
    TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
    ASSERT_TRUE(View(f).PortOpen());
    View(f).OpenControllerDialog();
    ControllerDialog* dialog = Dialog();
    dialog->Select(1);
    dialog->Poll->setValue(100);
    dialog->Offset->setValue(-5);
    dialog->Range->setText(" -180..180 ");
    dialog->accept();
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << boxes.front();
    EXPECT_FALSE(View(f).PortOpen()) << "the serial port is let go";
    EXPECT_NE(File().find("[Rotator]\nModel=1\nSpeed=0\nPoll=100\nOffset=-5\nRange=-180..180\n"),
        std::string::npos)
        << File();
    EXPECT_EQ(f.TheStation().Range(), (RotatorRange { -180, 180 }));
    EXPECT_EQ(View(f).DropDown().toolTip().toStdString(), "Контроллер: Hamlib 1 (Hamlib Dummy)");
    // The dummy at its count 0, north on the controller, shown through the offset.
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 355 (000)"; }))
        << View(f).Label1();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ControllerDialogTest, ChoicesThatCannotWorkAreRefusedAndNothingIsSaved)
{
    FakeController line;
    TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
    const std::string before = File();
    View(f).OpenControllerDialog();
    ControllerDialog* dialog = Dialog();

    dialog->Select(603);
    dialog->Speed->setCurrentIndex(dialog->Speed->findData(115200));
    dialog->accept();
    EXPECT_EQ(dialog->Result->text().toStdString(),
        "Скорость 115200 бит/с не подходит модели Yaesu GS-232B: от 1200 до 9600 бит/с.");

    dialog->Select(2);
    EXPECT_FALSE(dialog->PortName->isEnabled()) << "a rotctld is reached by its address";
    dialog->Address->clear();
    dialog->accept();
    EXPECT_EQ(dialog->Result->text().toStdString(), "Укажите адрес rotctld: хост:порт.");

    // The range is bounded by what the model counts, and the three digits by their own.
    dialog->Select(603);
    dialog->Speed->setCurrentIndex(0);
    dialog->Range->setText("-180..540");
    dialog->accept();
    EXPECT_EQ(dialog->Result->text().toStdString(),
        "Диапазон поворота -180..540: модель поворачивается только в пределах -180..450.");
    dialog->Select(0);
    dialog->Range->setText("-180..180");
    dialog->accept();
    EXPECT_EQ(dialog->Result->text().toStdString(),
        "Диапазон поворота -180..180: трёхзначный протокол считает от 000 до 999.");
    dialog->Range->setText("450");
    dialog->accept();
    EXPECT_EQ(dialog->Result->text().toStdString(),
        "Диапазон поворота: нужно ОТ..ДО, например 0..450 или -180..540.");

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(File(), before);
    EXPECT_TRUE(View(f).PortOpen());
}

// A stored range past what the Hamlib model counts is said at start and left at 0..360; one
// within it is the station's.
TEST_F(ControllerDialogTest, AStoredRangeIsBoundByTheModelsLimits)
{
    TForm1& f = Start("[ComPort]\nComPort1=dummy\n[Rotator]\nModel=1\nRange=-180..540\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
        "Настройка [Rotator] Range=-180..540 не подходит: модель поворачивается только в "
        "пределах -180..450. Взято 0..360.");
    EXPECT_EQ(f.TheStation().Range(), std::nullopt);
    form.reset();
    boxes.clear();
    TForm1& g = Start("[ComPort]\nComPort1=dummy\n[Rotator]\nModel=1\nRange=0..450\n");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(g.TheStation().Range(), (RotatorRange { 0, 450 }));
}

TEST_F(ControllerDialogTest, CheckShowsThePositionOrTheErrorWithoutLeaving)
{
    FakeController line;
    TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
    View(f).OpenControllerDialog();
    ControllerDialog* dialog = Dialog();

    // The three-digit protocol: the window lets go of the port for the check.
    QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
    EXPECT_FALSE(View(f).PortOpen());
    // Each result names the port the check opened.
    const std::string port = line.SlavePath() + ": ";
    line.Send("123\r");
    ASSERT_TRUE(WaitFor([&] {
        return dialog->Result->text().toStdString() == port + "Азимут: 123";
    })) << dialog->Result->text().toStdString();

    dialog->Select(1);
    QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
    ASSERT_TRUE(
        WaitFor([&] { return dialog->Result->text().toStdString() == port + "Азимут: 360"; }));

    dialog->Select(603); // nobody answers GS-232B on the line
    QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor(
        [&] { return dialog->Result->text().toStdString() == port + "Контроллер не отвечает"; }));
    EXPECT_TRUE(dialog->isVisible());

    // Cancel: the window takes its port again, as it was.
    dialog->reject();
    ASSERT_TRUE(WaitFor([&] { return View(f).PortOpen(); }));
    EXPECT_EQ(f.TheStation().Controller().model, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The dialog offers the ports the drop-down lists and takes a typed path; "Проверить" opens the
// port chosen and names it, a name that is no port is refused as "Другой порт…" refuses it, and OK
// makes the port chosen the window's, stored as the drop-down's pick is.
TEST_F(ControllerDialogTest, ThePortChosenIsTheOneCheckedAndSaved)
{
    FakeController line;
    FakeController other;
    ports = std::vector<std::string> { "ttyFAKE7" };
    TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
    ASSERT_TRUE(View(f).PortOpen());
    View(f).OpenControllerDialog();
    ControllerDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->PortName->count(), 2);
    EXPECT_EQ(dialog->PortName->itemText(0).toStdString(), "ttyFAKE7");
    EXPECT_EQ(dialog->PortName->itemText(1).toStdString(), line.SlavePath()) << "the port in use";
    EXPECT_EQ(dialog->PortName->currentText().toStdString(), line.SlavePath());

    const std::string plainFile = (dir / "not-a-port").string();
    std::ofstream(plainFile) << "x";
    const std::string missing = (dir / "ttyGONE").string();
    const struct
    {
        std::string typed;
        std::string result;
    } refused[] = {
        { "", "Укажите порт." },
        { plainFile, "Это не порт: " + plainFile },
        { missing, "Нет такого порта: " + missing },
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.typed);
        dialog->PortName->setCurrentText(QString::fromStdString(row.typed));
        QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
        EXPECT_EQ(dialog->Result->text().toStdString(), row.result);
        EXPECT_TRUE(View(f).PortOpen()) << "the window's port is not let go";
        dialog->Result->clear();
        dialog->accept();
        EXPECT_EQ(dialog->Result->text().toStdString(), row.result);
        EXPECT_TRUE(dialog->isVisible());
    }

    dialog->PortName->setCurrentText(QString::fromStdString(" " + other.SlavePath() + " "));
    QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
    other.Send("123\r");
    ASSERT_TRUE(WaitFor([&] {
        return dialog->Result->text().toStdString() == other.SlavePath() + ": Азимут: 123";
    })) << dialog->Result->text().toStdString();
    dialog->accept();
    ASSERT_TRUE(WaitFor([&] { return View(f).PortOpen(); }));
    EXPECT_EQ(View(f).PortName(), other.SlavePath());
    EXPECT_NE(File().find("[ComPort]\nComPort1=" + other.SlavePath() + "\n"), std::string::npos)
        << File();
    EXPECT_EQ(View(f).PortShown(), other.SlavePath());
    View(f).ClickMap(399, 200);
    EXPECT_EQ(other.Received(4), "090\r");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A target set before OK chose another controller: nothing turns toward it, so its blue line goes
// at once and is not drawn again, and the red line of the last report stays. A pick in the port
// drop-down keeps the target.
TEST_F(ControllerDialogTest, ANewControllerStartsWithoutTheOldTarget)
{
    auto pixels = [&](QRgb colour) {
        const QImage& bitmap = View(*form).Bitmap();
        int n = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                n += bitmap.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb red = qRgb(255, 0, 0);
    for (const bool reported : { false, true }) {
        SCOPED_TRACE(reported ? "after a report" : "before any report");
        form.reset();
        FakeController line;
        ports = std::vector<std::string> { line.SlavePath() };
        TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
        // The pseudo-terminal may have the number of the one before, which the last window's
        // Hamlib controller may still be letting go of: the port is opened once it has.
        ASSERT_TRUE(WaitFor([&] { return View(f).PortOpen(); }));
        View(f).ClickMap(399, 200);
        ASSERT_EQ(line.Received(4), "090\r");
        if (reported) {
            line.Send("045\r");
            ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 045"; }));
        }

        View(f).DropDown().showPopup();
        View(f).DropDown().hidePopup();
        const int index = View(f).DropDown().findText(QString::fromStdString(line.SlavePath()));
        ASSERT_GE(index, 0);
        View(f).Pick(index);
        EXPECT_EQ(tracking.moving, 1) << "a pick in the drop-down keeps the target";
        ASSERT_GT(pixels(blue), 0);

        View(f).OpenControllerDialog();
        ControllerDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->Select(1);
        dialog->accept();
        EXPECT_EQ(tracking.moving, 0);
        EXPECT_EQ(pixels(blue), 0) << "the old target's line goes at once";
        EXPECT_EQ(pixels(red) > 0, reported);
        ASSERT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 360"; }));
        EXPECT_EQ(pixels(blue), 0) << "and the new controller's reports do not draw it again";
        EXPECT_EQ(tracking.targetAzimuth, 360);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

// A check still running when the dialog is left, whichever way: the check lets go of the port
// before the window takes it back, so the window's own open is never refused as busy.
TEST_F(ControllerDialogTest, EveryWayOutEndsTheCheckBeforeTheWindowTakesThePortBack)
{
    FakeController line;
    TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
    const struct
    {
        const char* way;
        std::function<void(ControllerDialog&)> leave;
    } rows[] = {
        { "Отмена", [](ControllerDialog& d) { d.reject(); } },
        { "Esc", [](ControllerDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); } },
        { "закрытие окна диалога", [](ControllerDialog& d) { d.close(); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.way);
        View(f).OpenControllerDialog();
        ControllerDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
        ASSERT_EQ(dialog->Result->text().toStdString(), line.SlavePath() + ": Проверяю…")
            << "the controller is silent";
        row.leave(*dialog);
        ASSERT_TRUE(WaitFor([&] { return f.findChild<ControllerDialog*>() == nullptr; }));
        EXPECT_TRUE(View(f).PortOpen());
        EXPECT_EQ(View(f).Label1(), "");
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        boxes.clear();
        const std::string azimuth = std::to_string(201 + (&row - rows));
        line.Send(azimuth + "\r");
        EXPECT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: " + azimuth; }));
    }
}

// OK after a check when the settings file cannot be written: the chosen controller is opened all
// the same, and the refused write is shown.
TEST_F(ControllerDialogTest, RefusedSaveStillOpensTheChosenControllerAndSaysSo)
{
    FakeController line;
    TForm1& f = Start("[ComPort]\nComPort1=" + line.SlavePath() + "\n");
    // A folder in the file's place refuses the write, even to root.
    fs::remove(iniPath);
    fs::create_directory(iniPath);
    View(f).OpenControllerDialog();
    ControllerDialog* dialog = Dialog();
    dialog->Select(1);
    QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] {
        return dialog->Result->text().toStdString() == line.SlavePath() + ": Азимут: 360";
    }));
    dialog->accept();
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); }));
    EXPECT_EQ(f.TheStation().Controller().model, 1);
    EXPECT_TRUE(WaitFor([&] { return View(f).Label1() == "Азимут: 360"; }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Unable to write to", 0), 0u) << boxes[0];
}

} // namespace
