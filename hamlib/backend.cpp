// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin's entry point: Hamlib's list of rotator models, the checks a choice must pass before
// any device is touched, and the worker that drives one controller.
#include "hamlib/worker.h"

#include "core/text.h"
#include "core/utf8.h"

#include <hamlib/rotator.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string_view>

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
        info.minAz = caps.min_az;
        info.maxAz = caps.max_az;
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

    // HOST:PORT with a port of 1..65535, an IPv6 address in brackets. Hamlib would take the port
    // modulo 65536, put its default in place of one it cannot read, and look up a name without a
    // port as a host.
    bool IsAddress(std::string_view address)
    {
        const std::size_t colon = address.rfind(':');
        if (colon == std::string_view::npos)
            return false;
        const std::string_view port = address.substr(colon + 1);
        unsigned number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || number < 1
            || number > 65535)
            return false;
        std::string_view host = address.substr(0, colon);
        const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
        if (bracketed)
            host = host.substr(1, host.size() - 2);
        if (host.find_first_of(bracketed ? "[]" : "[]:") != std::string_view::npos)
            return false;
        return !host.empty()
            && std::none_of(host.begin(), host.end(), [](unsigned char c) { return c <= ' '; });
    }

    std::optional<std::string> Check(const OpenSettings& settings)
    {
        // A choice checked before its address is typed has none yet.
        if (settings.model == ROT_MODEL_NETROTCTL && !settings.port.empty()
            && !IsAddress(settings.port)) {
            constexpr std::size_t kLongest = 80;
            return Text::tr("Адрес rotctld «%1» не подходит: нужно ХОСТ:ПОРТ с портом от 1 до "
                            "65535, адрес IPv6 в скобках, например localhost:4533 или [::1]:4533.",
                ElideMiddle(settings.port, kLongest));
        }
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
