// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The report path, measured: a writer thread plays the controller on a pseudo-terminal and the
// port hands every report to a handler on the calling thread, which plays the window's thread.

#include "port/comport.h"

#include <chrono>
#include <functional>
#include <string>

namespace zoravek::bench {

struct ReportPathFigures
{
    int reports = 0;
    double medianMs = 0; // from the CR written on the far side to the end of the handler
    double p99Ms = 0;
    double maxMs = 0;
    double reportsPerSecond = 0; // one report after another, each written once the last was handled
    long peakRssBeforeKb = 0;
    long peakRssWarmKb = 0; // after the first tenth of the reports
    long peakRssAfterKb = 0;
};

struct PacedFigures
{
    int written = 0;
    int handled = 0;
    double offeredPerSecond = 0;
    double handledPerSecond = 0;
};

// What runs on the window's thread for every report. It gets the port and must leave the input
// buffer empty, as the window's report handler does.
using ReportHandler = std::function<void(TComPort& port)>;

// Sends `reports` reports one after another and times each.
ReportPathFigures DriveReportPath(int reports, const ReportHandler& handler);

// Offers reports at a fixed rate for the given time and counts how many were handled.
PacedFigures DrivePacedReports(
    double perSecond, std::chrono::milliseconds duration, const ReportHandler& handler);

// The report every driver sends, and the window's report reading in its smallest form:
// ReadStr(4), then the input purge. Returns what was read.
inline constexpr const char* kReport = "123\r";
std::string ReadAndPurge(TComPort& port);

// The process's peak resident memory so far.
long PeakRssKb();

} // namespace zoravek::bench
