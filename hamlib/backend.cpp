// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin's entry point: Hamlib's list of rotator models, the checks a choice must pass before
// any device is touched, and the worker that drives one controller.
#include "hamlib/worker.h"

#include "core/text.h"

#include <hamlib/rotator.h>

#include <mutex>

namespace zoravek::hamlib {

namespace {
    // Hamlib writes its own tracing to stderr unless told otherwise; every backend registered once.
    void Prepare()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            rig_set_debug(RIG_DEBUG_NONE);
            rot_load_all_backends();
        });
    }

    ModelInfo Describe(const rot_caps& caps)
    {
        ModelInfo info;
        info.model = caps.rot_model;
        info.maker = caps.mfg_name ? caps.mfg_name : "";
        info.name = caps.model_name ? caps.model_name : "";
        info.network = caps.port_type == RIG_PORT_NETWORK;
        info.serial = caps.port_type == RIG_PORT_SERIAL;
        info.readsPosition = caps.get_position != nullptr;
        info.parks = caps.park != nullptr;
        info.minSpeed = caps.serial_rate_min;
        info.maxSpeed = caps.serial_rate_max;
        return info;
    }

    std::vector<ModelInfo> Models()
    {
        Prepare();
        std::vector<ModelInfo> models;
        rot_list_foreach(
            [](const rot_caps* caps, void* data) {
                static_cast<std::vector<ModelInfo>*>(data)->push_back(Describe(*caps));
                return 1; // go on
            },
            &models);
        return models;
    }

    std::optional<std::string> Check(const OpenSettings& settings)
    {
        Prepare();
        const rot_caps* caps = rot_get_caps(settings.model);
        if (!caps)
            return Text::tr("Модели контроллера %1 нет в Hamlib.", settings.model);
        const ModelInfo info = Describe(*caps);
        const std::string name = info.maker + " " + info.name;
        if (!info.readsPosition)
            return Text::tr(
                "Модель %1 не сообщает положение антенны: карте нечего показать.", name);
        if (info.serial && settings.speed > 0
            && (settings.speed < info.minSpeed || settings.speed > info.maxSpeed))
            return Text::tr("Скорость %1 бит/с не подходит модели %2: от %3 до %4 бит/с.",
                settings.speed, name, info.minSpeed, info.maxSpeed);
        return std::nullopt;
    }

    std::unique_ptr<Controller> Open(const OpenSettings& settings, ControllerEvents events)
    {
        Prepare();
        return OpenController(settings, std::move(events));
    }

    const Plugin kPlugin { kPluginVersion, Models, Check, Open, DeviceHeld, Text::Use };
} // namespace

} // namespace zoravek::hamlib

extern "C" __attribute__((visibility("default"))) const zoravek::hamlib::Plugin*
zoravek_hamlib_plugin()
{
    return &zoravek::hamlib::kPlugin;
}
