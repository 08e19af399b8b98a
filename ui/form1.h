#pragma once

#include "core/tracking.h"
#include "mapview.h"
#include "port/comport.h"
#include "qtdispatcher.h"
#include "settings/inifile.h"

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QFrame;
class QLabel;
class QPushButton;

namespace zoravek {

class NetworkControl;

// The port drop-down: a pick-only list of the ports present, refilled each time it opens.
class TComComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TComComboBox(QWidget* parent = nullptr);
    void showPopup() override;

signals:
    void DropDown();
};

// The one main window: map view above, port drop-down, two status lines and three buttons below.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDesignLeft = 833;
    static constexpr int kDesignTop = 131;
    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 491;

    // Builds the window and its controls, then applies the stored settings. The window is left
    // hidden; the caller shows it.
    TForm1(TIniFile& settings, TrackingState& tracking, QWidget* parent = nullptr);
    ~TForm1() override;

    // The map file dialog; tests replace it. Returns the confirmed file, nullopt when cancelled.
    std::function<std::optional<std::string>()> ChooseMapFile;
    // Where the ports present come from; tests replace it.
    std::function<std::optional<std::vector<std::string>>()> ListPorts;

    TImage* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QFrame* Bevel1;
    QPushButton* Button2;
    TComComboBox* ComComboBox1;
    QPushButton* Button1;
    QPushButton* Button3;
    QtDispatcher* Dispatcher1;
    std::unique_ptr<TComPort> ComPort1;
    QFileDialog* OpenPictureDialog1;
    MapView Map;
    NetworkControl* Network1 = nullptr; // the rotctld-compatible server; started last

    void Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ComComboBox1DropDown();
    void ComComboBox1Change();
    void ComPort1RxFlag(TComPort& sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormClose();
    void ConstructionSteps();
    void FillPortList();
    void ShowPortName(const std::string& name);
    void PlaceStrip();
    std::optional<std::string> RunMapDialog();
    void LineLost(const EComPort& error);

    TIniFile& settings_;
    TrackingState& tracking_;
    int lastPortIndex_ = -1;
};

// The one main window while it exists.
extern TForm1* Form1;

} // namespace zoravek
