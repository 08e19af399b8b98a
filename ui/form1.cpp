#include "form1.h"

#include "errorbox.h"
#include "netcontrol.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <filesystem>

namespace zoravek {

TForm1* Form1 = nullptr;

namespace {
    const QString kCaption = QStringLiteral("Зоравек");
    const char* const kChoosePort = "Выберите порт";
    const char* const kChangePort = "Измените порт";
    const char* const kChooseMap = "Выберите карту";

    // The map dialog's filter: every picture kind the dialog previews, though only bitmaps load.
    const QStringList kMapFilter = {
        QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
        QStringLiteral("Icons (*.ico)"),
        QStringLiteral("Enhanced Metafiles (*.emf)"),
        QStringLiteral("Metafiles (*.wmf)"),
    };

    QString Q(const std::string& text)
    {
        return QString::fromStdString(text);
    }

    // Strip controls keep their distance to the bottom edge (and some to the right edge).
    struct StripPlace
    {
        int left, top, width, height;
        bool right; // anchored to the right edge as well
        bool stretch; // both side anchors: width follows the window
    };

    QLabel* MakeLabel(QWidget* parent)
    {
        auto* label = new QLabel(parent);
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

    QPushButton* MakeButton(QWidget* parent, const QString& caption)
    {
        auto* button = new QPushButton(caption, parent);
        button->setCursor(Qt::PointingHandCursor);
        // Enter presses the focused button, not only the space bar.
        button->setAutoDefault(true);
        return button;
    }

    // A window none of whose frame lies on any screen would be lost to the operator.
    bool OnSomeScreen(int left, int top)
    {
        const QRect frame(left, top, TForm1::kClientWidth + 16, TForm1::kClientHeight + 39);
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen->virtualGeometry().intersects(frame))
                return true;
        return QGuiApplication::screens().isEmpty();
    }
    // A preview of the highlighted picture beside the file list, whatever its kind; only
    // bitmaps load as maps.
    void AddPreviewPane(QFileDialog* dialog)
    {
        auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
        if (!grid)
            return;
        auto* preview = new QLabel(dialog);
        preview->setFixedSize(160, 160);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(
            dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
                QImageReader reader(path);
                reader.setAutoTransform(true);
                const QSize size = reader.size();
                if (size.isValid())
                    reader.setScaledSize(size.scaled(preview->size(), Qt::KeepAspectRatio));
                const QImage image = reader.read();
                preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
            });
    }
} // namespace

TComComboBox::TComComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(8);
    setCursor(Qt::PointingHandCursor);
}

void TComComboBox::showPopup()
{
    emit DropDown();
    QComboBox::showPopup();
}

TForm1::TForm1(TIniFile& settings, TrackingState& tracking, QWidget* parent)
    : QWidget(parent)
    , Image1(new TImage(this))
    , Label1(MakeLabel(this))
    , Label2(MakeLabel(this))
    , Bevel1(new QFrame(this))
    , Button2(MakeButton(this, QStringLiteral("ВЫХОД")))
    , ComComboBox1(new TComComboBox(this))
    , Button1(MakeButton(this, QStringLiteral("КАРТА")))
    , Button3(MakeButton(this, QStringLiteral("СТОП")))
    , Dispatcher1(new QtDispatcher(this))
    , ComPort1(std::make_unique<TComPort>(*Dispatcher1))
    , OpenPictureDialog1(nullptr)
    , Map(*Image1)
    , settings_(settings)
    , tracking_(tracking)
{
    Form1 = this;
    ChooseMapFile = [this] { return RunMapDialog(); };
    ListPorts = [] { return EnumComPorts(); };

    setWindowTitle(kCaption);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    QFont labelFont = font;
    labelFont.setPixelSize(13);
    Label1->setFont(labelFont);
    Label2->setFont(labelFont);
    resize(kClientWidth, kClientHeight);

    Image1->setGeometry(0, 0, 400, 400);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken); // an etched frame
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Bevel1->lower();
    PlaceStrip();

    for (QWidget* w : std::initializer_list<QWidget*> { Image1, Label1, Label2, Bevel1 })
        w->setFocusPolicy(Qt::NoFocus);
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
    connect(ComComboBox1, &TComComboBox::DropDown, this,
        [this] { Guarded(this, [&] { ComComboBox1DropDown(); }); });
    connect(ComComboBox1, &QComboBox::activated, this, [this](int index) {
        // Only a change of the selected entry counts, by mouse or by arrow keys.
        if (index == lastPortIndex_)
            return;
        lastPortIndex_ = index;
        Guarded(this, [&] {
            ComPort1->SetPort(ComComboBox1->currentText().toStdString());
            ComComboBox1Change();
        });
    });

    ComPort1->OnRxFlag = [this](TComPort& sender) { ComPort1RxFlag(sender); };
    ComPort1->OnLineLost = [this](TComPort&, const EComPort& error) { LineLost(error); };
    // Reports keep coming: an error while one is handled goes to the status line, never to a
    // modal box that the next report would stack another one on.
    Dispatcher1->OnHandlerError
        = [this](const std::string& message) { Label2->setText(Q(message)); };
    Map.OnReloadError = [this](const std::string& message) { Label2->setText(Q(message)); };

    FillPortList();
    ShowPortName(ComPort1->Port());
    ConstructionSteps();
    // After the stored settings, so that their start-up texts and boxes come first.
    Network1 = new NetworkControl(*this, tracking_);
    Network1->Start(settings_);
}

TForm1::~TForm1()
{
    ComPort1.reset();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ConstructionSteps()
{
    // A setting that cannot be applied is reported and left at its default: the program starts
    // whatever the state of the adapter, the map file or the settings file.
    const std::string port = settings_.ReadSetting("ComPort", "ComPort1", "");
    if (port.empty()) {
        Label1->setText(kChoosePort);
    } else {
        ComPort1->SetPort(port);
        FillPortList();
        ShowPortName(port);
        try {
            ComPort1->Open();
        } catch (const Exception& e) {
            ShowErrorBox(nullptr, e.what());
            Label1->setText(kChangePort);
        }
    }

    const std::string map = settings_.ReadSetting("Image", "Image1", "");
    Map.SetMapFilePath(map);
    if (map.empty()) {
        Label2->setText(kChooseMap);
    } else {
        try {
            Map.LoadMapPicture(map);
        } catch (const Exception& e) {
            ShowErrorBox(nullptr, e.what());
            Image1->Clear();
            Label2->setText(kChooseMap);
        }
    }

    int top = kDesignTop;
    int left = kDesignLeft;
    auto readPosition = [this](const char* key, int& value) {
        const std::string text = settings_.ReadSetting("Form", key, "");
        if (text.empty())
            return;
        try {
            value = StrToInt(text);
        } catch (const EConvertError& e) {
            ShowErrorBox(nullptr, e.what());
        }
    };
    readPosition("Form1Top", top);
    readPosition("Form1Left", left);
    if (!OnSomeScreen(left, top)) {
        left = kDesignLeft;
        top = kDesignTop;
    }
    move(left, top);
}

void TForm1::FillPortList()
{
    auto ports = ListPorts();
    if (!ports)
        return;
    // A port reached by a path (a simulator's pseudo-terminal, a by-id link) is not in the
    // system's table; keep it choosable while it exists.
    const std::string& current = ComPort1->Port();
    if (current.find('/') != std::string::npos && std::filesystem::exists(current)
        && std::find(ports->begin(), ports->end(), current) == ports->end())
        ports->push_back(current);
    ComComboBox1->clear();
    for (const std::string& name : *ports)
        ComComboBox1->addItem(Q(name));
    ComComboBox1->setCurrentIndex(-1);
    lastPortIndex_ = -1;
}

void TForm1::ShowPortName(const std::string& name)
{
    int index = -1;
    for (int i = 0; i < ComComboBox1->count(); ++i)
        if (ComComboBox1->itemText(i).compare(Q(name), Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    ComComboBox1->setCurrentIndex(index);
    lastPortIndex_ = index;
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
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceStrip();
}

void TForm1::Image1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    MapClick(tracking_, x, y, MapCentre(Image1->width(), Image1->height()), Map, *ComPort1);
}

void TForm1::Button3Click()
{
    StopButton(tracking_, *ComPort1);
}

std::optional<std::string> TForm1::RunMapDialog()
{
    if (!OpenPictureDialog1) {
        OpenPictureDialog1 = new QFileDialog(this);
        OpenPictureDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a file that does not exist is confirmed too; loading it then fails.
        OpenPictureDialog1->setFileMode(QFileDialog::AnyFile);
        OpenPictureDialog1->setNameFilters(kMapFilter);
        OpenPictureDialog1->setOption(QFileDialog::DontUseNativeDialog);
        AddPreviewPane(OpenPictureDialog1);
    }
    if (OpenPictureDialog1->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = OpenPictureDialog1->selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    OpenPictureDialog1->selectFile(files.front());
    return files.front().toStdString();
}

void TForm1::Button1Click()
{
    const auto file = ChooseMapFile();
    if (!file)
        return;
    Map.LoadMapPicture(*file);
    Map.SetMapFilePath(*file);
    Label2->setText(QString());
}

void TForm1::ComComboBox1DropDown()
{
    FillPortList();
}

void TForm1::ComComboBox1Change()
{
    ComPort1->Open();
    Label1->setText(QString());
}

void TForm1::ComPort1RxFlag(TComPort& sender)
{
    std::string read;
    sender.ReadStr(read, line::kReportReadCount);
    const ReportDisplay display = JudgeReport(read);
    if (display.label2)
        Label2->setText(Q(*display.label2));
    if (display.runTrackingStep) {
        if (Network1)
            Network1->ReportArrived();
        ReportStep(tracking_, display.judgement.value, Map);
    }
    if (display.label1)
        Label1->setText(Q(*display.label1));
    // Reports arrive unsolicited; purge so the next one starts clean.
    sender.ClearBuffer(true, false);
}

void TForm1::LineLost(const EComPort& error)
{
    Label2->setText(Q(error.what()));
    Label1->setText(kChangePort);
    // Closed from the event loop, not from inside the port's own hand-over.
    QMetaObject::invokeMethod(
        this, [this] { ComPort1->Close(); }, Qt::QueuedConnection);
}

void TForm1::Button2Click()
{
    settings_.WriteSetting("ComPort", "ComPort1", ComPort1->Port());
    settings_.WriteSetting("Image", "Image1", Map.MapFilePath());
    settings_.WriteSetting("Form", "Form1Top", IntToStr(y()));
    settings_.WriteSetting("Form", "Form1Left", IntToStr(x()));
    ComPort1->Close();
    close();
}

void TForm1::FormClose()
{
    settings_.WriteSetting("ComPort", "ComPort1", ComPort1->Port());
    settings_.WriteSetting("Image", "Image1", Map.MapFilePath());
    ComPort1->Close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool closed = false;
    Guarded(this, [&] {
        FormClose();
        closed = true;
    });
    // A refused write keeps the window open: nothing is lost by closing.
    if (closed)
        event->accept();
    else
        event->ignore();
}

} // namespace zoravek
