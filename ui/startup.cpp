// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown: the process's preparation, the construction steps that apply the stored
// settings, the window's place on the screens, and the two close paths that save them.
#include "startup.h"
#include "core/refusal.h"
#include "core/text.h"

#include "bitmaploader.h"
#include "errorbox.h"
#include "form1.h"
#include "hamlib/loader.h"
#include "qtext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <string>

namespace zoravek {

namespace {
    std::string ChoosePort()
    {
        return Text::tr("Выберите порт");
    }
    std::string ChooseMap()
    {
        return Text::tr("Выберите карту");
    }
    // The part of the frame the operator drags the window by.
    constexpr int kTitleBarHeight = 30;
    // Farther than any desktop reaches, and far enough from the ends of int that a rectangle built
    // there cannot overflow.
    constexpr int kFarthestPosition = 1 << 20;

    bool WithinReach(QPoint p)
    {
        const auto near = [](int v) { return v >= -kFarthestPosition && v <= kFarthestPosition; };
        return near(p.x()) && near(p.y());
    }

    bool TitleBarOnAScreen(QPoint frameTopLeft, QSize frame, const ScreenLayout& layout)
    {
        const QRect titleBar(frameTopLeft, QSize(frame.width(), kTitleBarHeight));
        return std::any_of(layout.screens.begin(), layout.screens.end(),
            [&](const QRect& screen) { return screen.intersects(titleBar); });
    }
} // namespace

ScreenLayout ScreensOfThisDisplay()
{
    ScreenLayout layout;
    for (const QScreen* screen : QGuiApplication::screens())
        layout.screens.push_back(screen->geometry());
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        layout.primaryAvailable = primary->availableGeometry();
    return layout;
}

QPoint PlaceWindow(QPoint stored, QPoint design, QSize frame, const ScreenLayout& layout)
{
    if (!WithinReach(stored))
        stored = design;
    if (layout.screens.empty() || TitleBarOnAScreen(stored, frame, layout))
        return stored;
    if (TitleBarOnAScreen(design, frame, layout))
        return design;
    // A screen smaller than the window (a station display of 800 by 480) still gets its title
    // bar and left edge.
    const QRect area = layout.primaryAvailable;
    return QPoint(std::max(area.left(), area.left() + (area.width() - frame.width()) / 2),
        std::max(area.top(), area.top() + (area.height() - frame.height()) / 2));
}

QTranslator* InstallQtTranslations(QCoreApplication& application, const QString& folder)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

QTranslator* InstallQtTranslations(QCoreApplication& application)
{
    return InstallQtTranslations(application, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void PrepareApplication(QCoreApplication& application, Language language)
{
    // Qt speaks English by itself.
    if (language == Language::Russian)
        InstallQtTranslations(application);
    else
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AllowLargeMaps();
}

void TForm1::ConstructionSteps()
{
    // A setting that cannot be applied is reported and left at its default: the program starts
    // whatever the state of the adapter, the map file or the settings file.
    const std::string unusable = settings_.ReadProblem();
    if (!unusable.empty())
        ShowErrorBox(nullptr, unusable);
    std::vector<std::string> problems;
    RotatorChoice choice = ReadRotatorChoice(settings_, problems);
    // A Hamlib model's own limits bound the range; Hamlib is loaded for that model anyway.
    if (choice.range && choice.Hamlib()) {
        try {
            for (const hamlib::ModelInfo& info : HamlibPlugin().models())
                if (info.model == choice.model && info.maxAz > info.minAz)
                    if (const auto problem
                        = RangeProblem(*choice.range, choice.model, info.minAz, info.maxAz)) {
                        problems.push_back(
                            Text::tr("Настройка [Rotator] Range=%1 не подходит: %2. Взято 0..360.",
                                RangeText(*choice.range), *problem));
                        choice.range.reset();
                    }
        } catch (const Exception&) {
            // Hamlib missing: opening the controller says so.
        }
    }
    station_->ChooseController(choice);
    for (const std::string& problem : problems)
        ShowErrorBox(nullptr, problem);
    ShowControllerTitle();
    const std::string port = settings_.ReadSetting("ComPort", "ComPort1", "");
    if (port.empty()) {
        Label1->setText(Q(ChoosePort()));
    } else {
        ComPort1->SetPort(port);
        FillPortList();
        ShowPortName(port);
        try {
            station_->OpenLine();
        } catch (const EComPort& e) {
            ShowErrorBox(nullptr, e.what());
            // An adapter not plugged in yet is waited for; any other trouble is the operator's.
            if (e.Code() == ENOENT)
                station_->AwaitPort();
            else
                Label1->setText(ChangePort());
        } catch (const Exception& e) {
            ShowErrorBox(nullptr, e.what());
            Label1->setText(ChangePort());
        }
    }

    const std::string map = settings_.ReadSetting("Image", "Image1", "");
    Map.SetMapFilePath(map);
    if (map.empty()) {
        Label2->setText(Q(ChooseMap()));
    } else {
        try {
            Map.LoadMapPicture(map);
        } catch (const Exception& e) {
            ShowErrorBox(nullptr, e.what());
            Image1->Clear();
            Label2->setText(Q(ChooseMap()));
        }
    }

    PlaceOnScreen();
}

void TForm1::PlaceOnScreen()
{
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
    const ScreenLayout layout = screens_();
    const QSize size = StoredWindowSize(settings_, layout);
    resize(size);
    const QSize frame = size + QSize(kFrameWidth - kClientWidth, kFrameHeight - kClientHeight);
    move(PlaceWindow(QPoint(left, top), QPoint(kDesignLeft, kDesignTop), frame, layout));
}

QSize StoredWindowSize(const TIniFile& settings, const ScreenLayout& layout)
{
    const QSize design(TForm1::kClientWidth, TForm1::kClientHeight);
    // A size that cannot be read is no error: the window starts at its design size.
    auto read = [&](const char* key) -> int {
        try {
            return StrToInt(settings.ReadSetting("Form", key, ""));
        } catch (const EConvertError&) {
            return 0;
        }
    };
    const QSize stored(read("Form1Width"), read("Form1Height"));
    if (stored.width() <= 0 || stored.height() <= 0)
        return design;
    const QSize frame = stored
        + QSize(TForm1::kFrameWidth - TForm1::kClientWidth,
            TForm1::kFrameHeight - TForm1::kClientHeight);
    // Larger than every screen, it would start with its buttons out of reach.
    const bool fits = layout.screens.empty()
        || std::any_of(layout.screens.begin(), layout.screens.end(), [&](const QRect& screen) {
               return frame.width() <= screen.width() && frame.height() <= screen.height();
           });
    return fits ? stored : design;
}

namespace {
    // Why the settings file was not written, and what became of it.
    std::string SettingsNotSavedText(
        const std::string& path, int error, bool fileThere, bool fileRefused)
    {
        const std::size_t slash = path.rfind('/');
        const std::string folder
            = slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
        std::string why;
        switch (RefusalOf(error)) {
        case Refusal::Missing:
        case Refusal::NotAFolder:
            why = Text::tr("папки %1 нет", folder);
            break;
        case Refusal::NoRights:
            why = Text::tr("нет прав на запись в %1", fileRefused ? path : folder);
            break;
        case Refusal::ReadOnlyDisk:
            why = Text::tr("диск открыт только для чтения");
            break;
        case Refusal::DiskFull:
            why = Text::tr("на диске нет места");
            break;
        case Refusal::TooBig:
            why = Text::tr("файлу не дают вырасти: на диске нет места или предел размера");
            break;
        default:
            why = error == 0 ? Text::tr("файл не читается как файл настроек")
                             : Text::tr("система отказала в записи (ошибка %1)", error);
        }
        return fileThere
            ? Text::tr("Настройки не сохранены: %1. Файл %2 оставлен как был.", why, path)
            : Text::tr("Настройки не сохранены: %1. Файл %2 не создан.", why, path);
    }
} // namespace

std::string SettingsNotSavedText(const TIniFile& settings, const EIniFileException& refusal)
{
    const std::string& path = settings.FileName();
    return SettingsNotSavedText(
        path, refusal.Error(), QFileInfo::exists(Q(path)), refusal.FileRefused());
}

void TForm1::SaveForClosing(const std::vector<IniSetting>& settings)
{
    try {
        settings_.WriteSettings(settings);
    } catch (const EIniFileException& e) {
        // Said, and closing goes on once the operator has read it: the file stays as it was,
        // and a window that cannot be closed helps nobody.
        ShowErrorBox(this, SettingsNotSavedText(settings_, e));
    }
}

void TForm1::Button2Click()
{
    const bool parked = ParkForClosing();
    // One replace of the file for the whole save, closing included.
    SaveForClosing({ { "ComPort", "ComPort1", ComPort1->Port() },
        { "Image", "Image1", Map.MapFilePath() }, { "Form", "Form1Top", IntToStr(y()) },
        { "Form", "Form1Left", IntToStr(x()) }, { "Form", "Form1Width", IntToStr(width()) },
        { "Form", "Form1Height", IntToStr(height()) } });
    station_->CloseLine(parked);
    exitSaved_ = true;
    close();
    exitSaved_ = false;
}

void TForm1::FormClose()
{
    if (exitSaved_) {
        station_->CloseLine();
        return;
    }
    const bool parked = ParkForClosing();
    SaveForClosing(
        { { "ComPort", "ComPort1", ComPort1->Port() }, { "Image", "Image1", Map.MapFilePath() } });
    station_->CloseLine(parked);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    Guarded(this, [&] { FormClose(); });
    event->accept();
}

} // namespace zoravek
