// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/report_path.h"
#include "bench/stats.h"

#include "core/protocol.h"
#include "tests/support/loop_dispatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zoravek::bench {

namespace {

    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;

    // The controller's end of the line.
    class FarEnd
    {
    public:
        FarEnd()
        {
            master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
                throw std::runtime_error("no pseudo-terminal");
            slave_ = ::ptsname(master_);
        }
        ~FarEnd() { ::close(master_); }
        FarEnd(const FarEnd&) = delete;
        FarEnd& operator=(const FarEnd&) = delete;

        const std::string& Slave() const { return slave_; }
        void Send(const char* bytes)
        {
            const auto size = static_cast<ssize_t>(std::strlen(bytes));
            if (::write(master_, bytes, static_cast<std::size_t>(size)) != size)
                throw std::runtime_error("far end write failed");
        }

    private:
        int master_ = -1;
        std::string slave_;
    };

} // namespace

long PeakRssKb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string ReadAndPurge(TComPort& port)
{
    std::string text;
    port.ReadStr(text, line::kReportReadCount);
    port.ClearBuffer(true, false);
    return text;
}

ReportPathFigures DriveReportPath(int reports, const ReportHandler& handler)
{
    FarEnd far;
    LoopDispatcher window;
    TComPort port(window);
    port.SetPort(far.Slave());

    std::vector<Clock::time_point> written(static_cast<std::size_t>(reports));
    std::vector<Clock::time_point> finished(static_cast<std::size_t>(reports));
    std::mutex mutex;
    std::condition_variable handledOne;
    int handled = 0;
    ReportPathFigures figures;
    const int warm = reports / 10;
    port.OnRxFlag = [&](TComPort& sender) {
        handler(sender);
        const auto end = Clock::now();
        std::lock_guard lock(mutex);
        if (handled < reports)
            finished[static_cast<std::size_t>(handled)] = end;
        if (++handled == warm)
            figures.peakRssWarmKb = PeakRssKb();
        handledOne.notify_all();
    };
    port.Open();

    figures.peakRssBeforeKb = PeakRssKb();
    std::thread controller([&] {
        for (int i = 0; i < reports; ++i) {
            written[static_cast<std::size_t>(i)] = Clock::now();
            far.Send(kReport);
            std::unique_lock lock(mutex);
            if (!handledOne.wait_for(lock, 2s, [&] { return handled > i; }))
                return; // lost: the figures show it
        }
    });
    const auto started = Clock::now();
    window.RunUntil(
        [&] {
            std::lock_guard lock(mutex);
            return handled >= reports;
        },
        std::chrono::milliseconds(5000 + reports * 10));
    const auto elapsed = Clock::now() - started;
    controller.join();
    port.Close();
    figures.peakRssAfterKb = PeakRssKb();

    std::vector<double> latencies;
    const int count = std::min(handled, reports);
    for (int i = 0; i < count; ++i)
        latencies.push_back(
            Ms(finished[static_cast<std::size_t>(i)] - written[static_cast<std::size_t>(i)]));
    std::sort(latencies.begin(), latencies.end());
    figures.reports = count;
    figures.medianMs = Percentile(latencies, 0.5);
    figures.p99Ms = Percentile(latencies, 0.99);
    figures.maxMs = latencies.empty() ? 0 : latencies.back();
    figures.reportsPerSecond = count / std::chrono::duration<double>(elapsed).count();
    return figures;
}

PacedFigures DrivePacedReports(
    double perSecond, std::chrono::milliseconds duration, const ReportHandler& handler)
{
    FarEnd far;
    LoopDispatcher window;
    TComPort port(window);
    port.SetPort(far.Slave());
    int handled = 0;
    port.OnRxFlag = [&](TComPort& sender) {
        handler(sender);
        ++handled;
    };
    port.Open();

    std::atomic<bool> writing { true };
    int written = 0;
    std::thread controller([&] {
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / perSecond));
        const auto start = Clock::now();
        auto next = start;
        while (Clock::now() - start < duration) {
            far.Send(kReport);
            ++written;
            next += period;
            std::this_thread::sleep_until(next);
        }
        writing = false;
    });
    const auto started = Clock::now();
    window.RunUntil([&] { return !writing; }, duration + 10s);
    controller.join();
    // Let the last report through.
    window.RunUntil([] { return false; }, 100ms);
    const auto elapsed = Clock::now() - started;
    port.Close();

    PacedFigures figures;
    figures.written = written;
    figures.handled = handled;
    figures.offeredPerSecond = written / std::chrono::duration<double>(duration).count();
    figures.handledPerSecond = handled / std::chrono::duration<double>(elapsed - 100ms).count();
    return figures;
}

} // namespace zoravek::bench
