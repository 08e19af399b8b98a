// SPDX-License-Identifier: GPL-3.0-or-later
// The one thread that owns a Hamlib rotator handle. Hamlib promises no thread safety and blocks
// for up to timeout x (retry + 1) on a dead line, so the window only ever leaves requests here.
#include "hamlib/worker.h"

#include "core/text.h"
#include "hamlib/errortext.h"

#include <hamlib/rotator.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace zoravek::hamlib {

namespace {
    using Clock = std::chrono::steady_clock;

    // A target that waited this long for the controller to open is no longer what the operator
    // wants: it is dropped, not sent.
    constexpr auto kTargetLife = std::chrono::seconds(3);
    // Per call on the line; the backend's own value when it is shorter. A closed worker ends
    // within one such call.
    constexpr int kTimeoutMs = 500;

    // The table of error kinds is written by number, so the plugin alone needs Hamlib's header.
    static_assert(RIG_EINVAL == 1 && RIG_ECONF == 2 && RIG_ENOMEM == 3 && RIG_ENIMPL == 4
        && RIG_ETIMEOUT == 5 && RIG_EIO == 6 && RIG_EINTERNAL == 7 && RIG_EPROTO == 8
        && RIG_ERJCTED == 9 && RIG_ETRUNC == 10 && RIG_ENAVAIL == 11 && RIG_ENTARGET == 12
        && RIG_BUSERROR == 13 && RIG_BUSBUSY == 14 && RIG_EARG == 15 && RIG_EVFO == 16
        && RIG_EDOM == 17 && RIG_EDEPRECATED == 18 && RIG_ESECURITY == 19 && RIG_EPOWER == 20);

    // What the window asks for and the worker takes, under one lock.
    struct Requests
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<std::pair<double, std::optional<double>>> target;
        Clock::time_point targetAt; // when the window asked for it
        bool park = false; // the controller's own park, in place of a target
        bool stop = false;
        bool quit = false;
        // The target or park asked last still goes out when the controller is closed.
        bool sendLast = false;

        // Held while an event is delivered: once quit is set under it, no event starts again.
        std::mutex events;
    };

    // The device a controller is opened on, as one name for every path that leads to it.
    std::string DeviceOf(const std::string& port)
    {
        if (port.find('/') == std::string::npos)
            return port; // HOST:PORT, or a backend's own name
        char* real = ::realpath(port.c_str(), nullptr);
        if (!real)
            return port;
        std::string device(real);
        std::free(real);
        return device;
    }

    // Every worker thread that has not been joined, by device. A line has one owner at a time:
    // a new worker waits until every earlier one on its device has let go, so a late close can
    // never restore old line settings over a live line. Closing only asks a worker to quit;
    // finished workers are joined at the next open or close, the rest when the process ends.
    class Workers
    {
    public:
        struct Entry
        {
            std::string device;
            std::shared_ptr<Requests> requests;
            std::thread thread;
            bool finished = false;
        };

        // The process ends: every worker quits, telling nothing, and is waited for, so none is
        // still running while the process takes itself down.
        ~Workers()
        {
            std::list<Entry> all;
            {
                std::lock_guard lock(mutex_);
                all.swap(entries_);
                for (Entry& entry : all) {
                    std::lock_guard events(entry.requests->events);
                    std::lock_guard state(entry.requests->mutex);
                    entry.requests->quit = true;
                    entry.requests->wake.notify_all();
                }
                changed_.notify_all();
            }
            for (Entry& entry : all)
                entry.thread.join();
        }

        // Runs the worker on a thread of its own.
        template <typename Run>
        void Start(const std::string& device, std::shared_ptr<Requests> requests, Run run)
        {
            std::list<Entry> done;
            std::lock_guard lock(mutex_);
            TakeFinished(done);
            Entry& entry = entries_.emplace_back();
            entry.device = device;
            entry.requests = std::move(requests);
            entry.thread = std::thread(std::move(run), &entry);
            // done's threads have returned from their work: joining them takes no time.
            for (Entry& old : done)
                old.thread.join();
        }

        // True when the caller may open the device: every earlier worker on it has finished.
        // Waits for them; false when the caller was asked to quit meanwhile.
        bool WaitForEarlier(const Entry& self, const std::function<void()>& waiting)
        {
            std::unique_lock lock(mutex_);
            auto clear = [&] {
                for (const Entry& entry : entries_) {
                    if (&entry == &self)
                        return true;
                    if (!entry.finished && entry.device == self.device)
                        return false;
                }
                return true;
            };
            auto quit = [&] {
                std::lock_guard state(self.requests->mutex);
                return self.requests->quit;
            };
            if (!clear()) {
                lock.unlock();
                waiting();
                lock.lock();
            }
            changed_.wait(lock, [&] { return quit() || clear(); });
            return !quit();
        }

        void Finished(Entry& self)
        {
            std::lock_guard lock(mutex_);
            self.finished = true;
            changed_.notify_all();
        }

        // A quit was asked: a worker still waiting for its turn looks again, and workers that
        // have finished are joined.
        void Wake()
        {
            std::list<Entry> done;
            std::lock_guard lock(mutex_);
            TakeFinished(done);
            changed_.notify_all();
            for (Entry& old : done)
                old.thread.join();
        }

        bool Holds(const std::string& device)
        {
            std::lock_guard lock(mutex_);
            return std::any_of(entries_.begin(), entries_.end(),
                [&](const Entry& entry) { return !entry.finished && entry.device == device; });
        }

    private:
        void TakeFinished(std::list<Entry>& done)
        {
            for (auto it = entries_.begin(); it != entries_.end();) {
                const auto next = std::next(it);
                if (it->finished)
                    done.splice(done.end(), entries_, it);
                it = next;
            }
        }

        std::mutex mutex_;
        std::condition_variable changed_;
        std::list<Entry> entries_;
    };

    Workers& AllWorkers()
    {
        static Workers workers;
        return workers;
    }

    class Worker
    {
    public:
        Worker(std::shared_ptr<Requests> requests, OpenSettings settings, ControllerEvents events)
            : requests_(std::move(requests))
            , settings_(std::move(settings))
            , events_(std::move(events))
        {
        }

        void Run(Workers::Entry& self)
        {
            const bool turn = AllWorkers().WaitForEarlier(self, [&] {
                Deliver([&] {
                    if (events_.waiting)
                        events_.waiting();
                });
            });
            if (turn && Open()) {
                Serve();
                rot_close(rot_);
            }
            if (rot_)
                rot_cleanup(rot_);
            AllWorkers().Finished(self);
        }

    private:
        bool Quitting()
        {
            std::lock_guard state(requests_->mutex);
            return requests_->quit;
        }

        template <typename Call> void Deliver(Call call)
        {
            std::lock_guard lock(requests_->events);
            bool quitting;
            {
                std::lock_guard state(requests_->mutex);
                quitting = requests_->quit;
            }
            if (!quitting)
                call();
        }

        void Fail(const std::string& text, int osError, bool lost)
        {
            Deliver([&] { events_.failed(Failure { text, osError, lost }); });
        }

        bool Open()
        {
            rot_ = rot_init(settings_.model);
            if (!rot_) {
                Fail(Text::tr("Модели %1 нет в Hamlib", settings_.model), 0, false);
                return false;
            }
            const rot_caps& caps = *rot_->caps;
            rot_set_conf(rot_, rot_token_lookup(rot_, "rot_pathname"), settings_.port.c_str());
            if (caps.port_type == RIG_PORT_SERIAL) {
                const std::string speed = std::to_string(
                    LineSpeed(settings_.speed, caps.serial_rate_min, caps.serial_rate_max));
                rot_set_conf(rot_, rot_token_lookup(rot_, "serial_speed"), speed.c_str());
            }
            const std::string timeout = std::to_string(
                caps.timeout > 0 ? std::min(caps.timeout, kTimeoutMs) : kTimeoutMs);
            rot_set_conf(rot_, rot_token_lookup(rot_, "timeout"), timeout.c_str());
            rot_set_conf(rot_, rot_token_lookup(rot_, "retry"), "0");
            if (Quitting())
                return false;
            postWriteDelay_ = rot_token_lookup(rot_, "post_write_delay");
            std::array<char, 64> pause {};
            if (postWriteDelay_ != RIG_CONF_END
                && rot_get_conf(rot_, postWriteDelay_, pause.data()) == RIG_OK)
                pause_ = pause.data();

            errno = 0;
            const int rc = rot_open(rot_);
            const int osError = errno;
            if (rc != RIG_OK) {
                Fail(ErrorKindText(rc), osError, false);
                return false;
            }
            elevations_ = Elevations();
            Deliver([&] { events_.opened(elevations_); });
            return true;
        }

        // Until quit: the stop first, then the newest target, then a position read when due.
        void Serve()
        {
            auto nextRead = Clock::now();
            for (;;) {
                // Plain values, not the optional pair: g++ -O2 cannot see that a target
                // taken from the requests is whole, and warns.
                bool target = false;
                double azimuth = 0;
                std::optional<double> elevation;
                bool park = false;
                bool stop = false;
                {
                    std::unique_lock lock(requests_->mutex);
                    requests_->wake.wait_until(lock, nextRead, [&] {
                        return requests_->quit || requests_->stop || requests_->target
                            || requests_->park;
                    });
                    last_ = requests_->quit;
                    if (last_ && !(requests_->sendLast && (requests_->target || requests_->park)))
                        return;
                    stop = std::exchange(requests_->stop, false);
                    if (!stop) {
                        if (const auto asked = std::exchange(requests_->target, std::nullopt)) {
                            target = Clock::now() - requests_->targetAt <= kTargetLife;
                            std::tie(azimuth, elevation) = *asked;
                        }
                        park = std::exchange(requests_->park, false);
                    }
                }
                // Each call on a silent line may take its whole timeout: look for quit between
                // them.
                if (stop && (!Done(rot_stop(rot_)) || Quitting()))
                    return;
                if (target && (!Done(SetPosition(azimuth, elevation)) || Quitting()))
                    return;
                if (park && (!Done(rot_park(rot_)) || Quitting()))
                    return;
                if (last_)
                    return;
                if (Clock::now() >= nextRead) {
                    if (!Done(ReadPosition()))
                        return;
                    nextRead = Clock::now() + std::chrono::milliseconds(settings_.pollMs);
                }
            }
        }

        // The backend's pause after each write (50 ms on a GS-232B) spaces commands the controller
        // does not answer. A position read waits for the answer, which itself tells that the
        // controller is ready again, so the read skips the pause: the line is free for a click
        // that much sooner.
        void PauseAfterWrites(bool on)
        {
            if (pause_)
                rot_set_conf(rot_, postWriteDelay_, on ? pause_->c_str() : "0");
        }

        int ReadPosition()
        {
            azimuth_t az = 0;
            elevation_t el = 0;
            PauseAfterWrites(false);
            const int rc = rot_get_position(rot_, &az, &el);
            PauseAfterWrites(true);
            if (rc == RIG_OK) {
                if (std::isfinite(el))
                    elevation_ = el;
                Deliver([&] { events_.position(az, el); });
            }
            return rc;
        }

        // The elevations the open controller takes: its own range as Hamlib holds it after the
        // open (a rotctld on the network announces its own), for a model that moves in
        // elevation. Hamlib marks many az/el models only by a range wider than a point.
        std::optional<ElevationRange> Elevations()
        {
            const rot_caps& caps = *rot_->caps;
            ElevationRange range { caps.min_el, caps.max_el };
            for (auto [name, value] :
                { std::pair { "min_el", &range.min }, { "max_el", &range.max } }) {
                std::array<char, 64> text {};
                if (rot_get_conf(rot_, rot_token_lookup(rot_, name), text.data()) == RIG_OK)
                    *value = std::strtod(text.data(), nullptr);
            }
            const int type = caps.rot_type & ROT_TYPE_MASK;
            const bool moves = (type & ROT_FLAG_ELEVATION) != 0 || type == ROT_TYPE_OTHER;
            if (!moves || !(range.max > range.min))
                return std::nullopt;
            return range;
        }

        // The elevation asked for on a controller that has one; else the last finite one read,
        // never a value that is not a number; 0 when the controller has not answered yet.
        int SetPosition(double azimuth, std::optional<double> wanted)
        {
            const rot_caps& caps = *rot_->caps;
            if (!elevations_ || (wanted && !std::isfinite(*wanted)))
                wanted.reset();
            if (!elevation_ && !wanted) {
                // Only a lost line keeps the target back: after a silent read it goes with 0.
                if (const int rc = ReadPosition(); rc == -RIG_EIO)
                    return rc;
                if (Quitting() && !last_)
                    return RIG_OK;
            }
            // The controller's own count: -180..180 for some, an overlap past north for others.
            double az = azimuth;
            if (az > caps.max_az && az - 360 >= caps.min_az)
                az -= 360;
            else if (az < caps.min_az && az + 360 <= caps.max_az)
                az += 360;
            const ElevationRange range
                = elevations_.value_or(ElevationRange { caps.min_el, caps.max_el });
            const double el = std::max(range.min,
                std::min(wanted.value_or(static_cast<double>(elevation_.value_or(0))), range.max));
            return rot_set_position(rot_, static_cast<azimuth_t>(az), static_cast<elevation_t>(el));
        }

        // False when the line is gone and the worker has to stop.
        bool Done(int rc)
        {
            if (rc == RIG_OK || rc == -RIG_ETIMEOUT)
                return true; // a timeout is silence: the window judges it by the missing reports
            const int osError = errno;
            if (rc == -RIG_EIO) {
                Fail(ErrorKindText(rc), osError, true);
                return false;
            }
            const std::string text = ErrorKindText(rc);
            Deliver([&] { events_.refused(text); });
            return true;
        }

        std::shared_ptr<Requests> requests_;
        OpenSettings settings_;
        ControllerEvents events_;
        ROT* rot_ = nullptr;
        token_t postWriteDelay_ = 0;
        std::optional<std::string> pause_; // the backend's own, as read at open
        std::optional<elevation_t> elevation_; // the last finite one read
        std::optional<ElevationRange> elevations_;
        bool last_ = false; // the command being sent is the one asked last before the close
    };

    class ThreadController : public Controller
    {
    public:
        ThreadController(const OpenSettings& settings, ControllerEvents events)
            : requests_(std::make_shared<Requests>())
        {
            AllWorkers().Start(DeviceOf(settings.port), requests_,
                [requests = requests_, settings, events = std::move(events)](
                    Workers::Entry* self) { Worker(requests, settings, events).Run(*self); });
        }

        // Returns at once: a worker inside a call on a dead line ends on that call's timeout,
        // telling nothing more, and the next worker on its device waits for it.
        ~ThreadController() override
        {
            {
                std::lock_guard events(requests_->events);
                std::lock_guard lock(requests_->mutex);
                requests_->quit = true;
            }
            requests_->wake.notify_all();
            AllWorkers().Wake();
        }

        void Target(double azimuth, std::optional<double> elevation) override
        {
            {
                std::lock_guard lock(requests_->mutex);
                requests_->target = { azimuth, elevation };
                requests_->targetAt = Clock::now();
                requests_->park = false;
            }
            requests_->wake.notify_all();
        }

        void Park() override
        {
            {
                std::lock_guard lock(requests_->mutex);
                requests_->park = true;
                requests_->target.reset();
            }
            requests_->wake.notify_all();
        }

        void SendLastOnClose() override
        {
            std::lock_guard lock(requests_->mutex);
            requests_->sendLast = true;
        }

        void Stop() override
        {
            {
                std::lock_guard lock(requests_->mutex);
                requests_->stop = true;
                requests_->target.reset();
                requests_->park = false;
            }
            requests_->wake.notify_all();
        }

    private:
        std::shared_ptr<Requests> requests_;
    };
} // namespace

std::unique_ptr<Controller> OpenController(const OpenSettings& settings, ControllerEvents events)
{
    return std::make_unique<ThreadController>(settings, std::move(events));
}

bool DeviceHeld(const std::string& port)
{
    return AllWorkers().Holds(DeviceOf(port));
}

} // namespace zoravek::hamlib
