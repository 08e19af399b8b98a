// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"
#include "core/text.h"

#include "aimentry.h"
#include "core/calibration.h"
#include "beamwedge.h"
#include "rangeoverlay.h"
#include "errorbox.h"
#include "aimnotice.h"
#include "skylayer.h"
#include "net/netcontrol.h"
#include "pointerreadout.h"
#include "qtext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace zoravek {

TForm1* Form1 = nullptr;

namespace {
    QString Caption()
    {
        return Q(Text::tr("Зоравек"));
    }

    // Strip controls keep their distance to the bottom edge (and some to the right edge).
    struct StripPlace
    {
        int left, top, width, height;
        bool right; // anchored to the right edge as well
        bool stretch; // both side anchors: width follows the window
    };

    template <class Label = QLabel> Label* MakeLabel(QWidget* parent)
    {
        auto* label = new Label(parent);
        QFont font = label->font();
        font.setPixelSize(13);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
        // Report texts come from the line: never let them be read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(false);
        return label;
    }

    // The window's font, set before its controls exist: set after, its change would go to each
    // of them, and the port drop-down would build its list before the window is first painted.
    QWidget* WithWindowFont(QWidget* window)
    {
        QFont font = window->font();
        font.setPixelSize(11);
        window->setFont(font);
        return window;
    }

    QPushButton* MakeButton(QWidget* parent, const QString& caption)
    {
        auto* button = new QPushButton(caption, parent);
        button->setCursor(Qt::PointingHandCursor);
        // Enter presses the focused button, not only the space bar.
        button->setAutoDefault(true);
        return button;
    }
} // namespace

TForm1::TForm1(TIniFile& settings, TrackingState& tracking, FormOptions options, QWidget* parent)
    : QWidget(parent)
    , Image1(new TImage(WithWindowFont(this)))
    , Label1(MakeLabel<StatusLabel>(this))
    , Label2(MakeLabel(this))
    , Bevel1(new QFrame(this))
    , Button2(MakeButton(this, Q(Text::tr("ВЫХОД"))))
    , ComComboBox1(new TComComboBox(this))
    , Button1(MakeButton(this, Q(Text::tr("КАРТА"))))
    , Button3(MakeButton(this, Q(Text::tr("СТОП"))))
    , Dispatcher1(nullptr)
    , ComPort1(nullptr)
    , OpenPictureDialog1(nullptr)
    , Map(*Image1)
    , settings_(settings)
    , station_(std::make_unique<Station>(
          static_cast<StationListener&>(*this), Map,
          [this] { return MapCentre(Image1->width(), Image1->height()); }, options.devices,
          &tracking))
{
    Form1 = this;
    Dispatcher1 = &station_->Dispatcher();
    ComPort1 = &station_->Port();
    ChooseMapFile = [this] { return RunMapDialog(); };
    ListPorts = options.listPorts ? std::move(options.listPorts) : [] { return EnumComPorts(); };
    screens_ = options.screens ? std::move(options.screens) : ScreensOfThisDisplay;

    setWindowTitle(Caption());
    QFont labelFont = font();
    labelFont.setPixelSize(13);
    Label1->setFont(labelFont);
    Label2->setFont(labelFont);
    resize(kClientWidth, kClientHeight);

    Image1->setGeometry(0, 0, 400, 400);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken); // an etched frame
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Bevel1->lower();
    PlaceStrip();

    for (QWidget* w : std::initializer_list<QWidget*> { Label1, Label2, Bevel1 })
        w->setFocusPolicy(Qt::NoFocus);
    // A click on the map takes the focus off the buttons, so that Enter or Space that follows
    // neither quits nor stops; the tab order still starts at ВЫХОД.
    Image1->setFocusPolicy(Qt::ClickFocus);
    ComComboBox1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(Button2, ComComboBox1);
    setTabOrder(ComComboBox1, Button1);
    setTabOrder(Button1, Button3);
    Button2->setFocus();

    connect(Image1, &TImage::MouseUp, this,
        [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            Guarded(this, [&] { Image1MouseUp(b, m, x, y); });
        });
    connect(
        Button1, &QPushButton::clicked, this, [this] { Guarded(this, [&] { Button1Click(); }); });
    connect(
        Button2, &QPushButton::clicked, this, [this] { Guarded(this, [&] { Button2Click(); }); });
    connect(
        Button3, &QPushButton::clicked, this, [this] { Guarded(this, [&] { Button3Click(); }); });
    WirePortDropDown();

    // The station reads and shows each report; the window paints it at once.
    ComPort1->OnRxFlag = [this](TComPort& sender) { ComPort1RxFlag(sender); };
    // Reports keep coming: an error while one is drawn goes to the status line, never to a
    // modal box that the next report would stack another one on.
    Map.OnReloadError = [this](const std::string& message) { Label2->setText(Q(message)); };

    WireController();

    FillPortList();
    ShowPortName(ComPort1->Port());
    ConstructionSteps();
    // Under the wedge and the lines' marks; off by default, and then nothing is over the map.
    if (settings_.ReadSetting("Map", "Sky", "0") == "1")
        MakeSky();
    Beam = new BeamWedge(*Image1, BeamWidthSetting(settings_));
    RangeLayer = new RangeOverlay(*Image1, *station_);
    Map.OnBearingLine = [this](std::int32_t azimuth) {
        Beam->ShowBearing(azimuth);
        RangeLayer->ShowAntenna();
    };
    Readout = new PointerReadout(*Image1, Map);
    // With a range, the readout says which way a click there would turn the antenna.
    Readout->Turn = [this](std::int32_t azimuth) -> std::string {
        const auto& range = station_->Range();
        const auto count = station_->ReportedCount();
        if (!range || !count)
            return {};
        return TurnText(*range, *count, station_->Tracking().offset, azimuth);
    };
    TargetEntry = new AimEntry(
        *Image1, *this, settings_,
        [this](std::int32_t a) {
            StopFollowingSky();
            PointAntenna(a);
        },
        [this]() -> std::optional<GeoPoint> {
            const auto& georef = Readout->Georef();
            return georef ? std::optional(georef->station) : std::nullopt;
        });
    WirePresets();
    // After the stored settings, so that their start-up texts and boxes come first.
    Network = new NetworkControl(*station_, this);
    Network->OnState = [this](const std::string& text) {
        const QString tip = Q(text);
        Label1->setToolTip(tip);
        Label2->setToolTip(tip);
    };
    if (const auto unavailable = Network->Start(settings_, options.listen))
        ShowErrorBox(nullptr, *unavailable);
    WireStationPrograms();
    WireSkyFollow();
    if (Sky)
        Sky->Refresh(std::chrono::system_clock::now());
    WirePark();
}

TForm1::~TForm1()
{
    // The station goes first: what it tells while its line closes would reach a window that is
    // going.
    station_.reset();
    Dispatcher1 = nullptr;
    ComPort1 = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::PlaceStrip()
{
    static constexpr StripPlace label1 { 96, 419, 241, 21, false, false };
    static constexpr StripPlace label2 { 72, 453, 257, 21, false, false };
    static constexpr StripPlace bevel1 { 8, 411, 385, 73, false, true };
    static constexpr StripPlace button2 { 336, 451, 51, 25, true, false };
    static constexpr StripPlace combo { 16, 419, 75, 21, false, false };
    static constexpr StripPlace button1 { 16, 451, 49, 25, false, false };
    static constexpr StripPlace button3 { 336, 419, 51, 25, true, false };
    const int dx = width() - kClientWidth;
    const int dy = height() - kClientHeight;
    auto place = [&](QWidget* w, const StripPlace& p) {
        w->setGeometry(
            p.left + (p.right ? dx : 0), p.top + dy, p.width + (p.stretch ? dx : 0), p.height);
    };
    place(Label1, label1);
    place(Label2, label2);
    place(Bevel1, bevel1);
    place(Button2, button2);
    place(ComComboBox1, combo);
    place(Button1, button1);
    place(Button3, button3);
    // A label clear of the map shows only the window's own background around its text; filled
    // with that background, its new text at each report repaints neither the bevel nor the
    // window beneath it. Over the map (a window made shorter) it stays see-through.
    for (QLabel* label : { Label1, Label2 })
        label->setAutoFillBackground(!label->geometry().intersects(Image1->geometry()));
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceStrip();
}

void TForm1::Image1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    StopFollowingSky();
    station_->Click(x, y);
}

void TForm1::Button3Click()
{
    StopFollowingSky();
    station_->Stop();
}

void TForm1::ComPort1RxFlag(TComPort& sender)
{
    station_->PortReport(sender);
    // Painted before the hand-over returns, not at the event loop's next turn: that turn would
    // wait behind the port's event thread waking again.
    if (isVisible()) {
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &paintNow);
    }
}

void TForm1::StatusChanged(const std::string& text)
{
    Label1->setText(Q(text));
}

void TForm1::Problem(const std::string& text)
{
    Label2->setText(Q(text));
}

void TForm1::ElevationRead(std::optional<double> elevation)
{
    // "Угол места: 45" beside the azimuth while the controller has an elevation read.
    StatusLine1().SetAside(
        elevation ? Q(Text::tr("Угол места: %1", std::lround(*elevation))) : QString());
}

void TForm1::PortBack(const std::string& port)
{
    FillPortList();
    ShowPortName(port);
}

void TForm1::OpenRefused(const std::string& message)
{
    ShowErrorBox(nullptr, message);
}

void TForm1::Aimed(const std::string& notice)
{
    // Shown from the event loop: a program that pointed the antenna has its reply first.
    if (Notice)
        QMetaObject::invokeMethod(
            Notice, [this, shown = WithSkyEnded(notice)] { Notice->Show(shown); },
            Qt::QueuedConnection);
}

} // namespace zoravek
