// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's choice of controller: the "Контроллер" dialog, the line a check borrows from the
// window, and what OK stores and opens.
#include "form1.h"

#include "controllerdialog.h"
#include "errorbox.h"
#include "rangeoverlay.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zoravek {

void TForm1::OpenControllerDialog()
{
    if (findChild<ControllerDialog*>())
        return; // one at a time
    auto* dialog = new ControllerDialog(
        station_->Controller(), ComPort1->Port(), SerialPortNames(), station_->Devices(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A check opens the device itself: the window lets go of it first, and takes it again if
    // the operator then cancels, or goes on waiting for it if it was waiting. The dialog has
    // ended its check by the time it is accepted or rejected.
    auto released = std::make_shared<bool>(false);
    auto wasWaiting = std::make_shared<bool>(false);
    dialog->OnReleaseLine = [this, released, wasWaiting] {
        if (std::exchange(*released, true))
            return;
        *wasWaiting = station_->ReleaseLine();
    };
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        Guarded(this, [&] { ApplyController(dialog->Choice(), dialog->Port()); });
    });
    connect(dialog, &QDialog::rejected, this, [this, released, wasWaiting] {
        if (!*released)
            return;
        // Waited for again (it may have come back while the dialog was open), or taken again.
        Guarded(this, [&] { station_->TakeLineBack(*wasWaiting); });
    });
    dialog->open();
}

void TForm1::ApplyController(const RotatorChoice& choice, const std::string& port)
{
    // One replace of the file for the whole choice; a refused write still leaves the operator
    // with the controller chosen, and says that it was not stored.
    std::vector<IniSetting> keys = RotatorChoiceSettings(choice);
    const bool network = choice.model == RotatorChoice::kNetworkModel;
    keys.push_back({ "ComPort", "ComPort1", port });
    std::optional<std::string> unsaved;
    try {
        settings_.WriteSettings(keys);
    } catch (const Exception& e) {
        unsaved = e.what();
    }
    station_->SwitchController(choice, port);
    // The controller opened now was asked for nothing: the blue line toward the old one's
    // target goes, and the red line of the last report stays.
    if (const std::int32_t reported = station_->Tracking().currentAzimuth; reported != 0)
        Map.DrawBearingLine(reported);
    else
        Map.EraseLines();
    RangeLayer->Refresh();
    RememberPort(port, network);
    ShowControllerTitle();
    FillPortList();
    ShowPortName(port);
    try {
        station_->ReopenLine();
    } catch (const Exception&) {
        if (unsaved)
            ShowErrorBox(this, *unsaved);
        throw;
    }
    if (unsaved)
        throw Exception(*unsaved);
}

} // namespace zoravek
