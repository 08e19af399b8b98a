// SPDX-License-Identifier: GPL-3.0-or-later
// The country file: reading Debian's file (median of 20 reads), the memory the read file holds
// (the heap in use before and after), and a callsign's lookup (median of 20 rounds over a mix of
// calls: plain, portable, a prefix abroad, an exact call, one no prefix matches).
//
// Usage: countryfile [FILE]   (default: Debian's /usr/share/hamradio-files/cty.dat)

#include "aim/countryfile.h"
#include "bench/stats.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace zoravek;
using Clock = std::chrono::steady_clock;
using zoravek::bench::Ms;
using zoravek::bench::Percentile;

int main(int argc, char* argv[])
{
    const std::string path = argc > 1 ? argv[1] : aim::kDebianCountryFile;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    if (text.empty()) {
        std::fprintf(stderr, "countryfile: cannot read %s\n", path.c_str());
        return 1;
    }

    std::vector<double> loads;
    for (int i = 0; i < 20; ++i) {
        const Clock::time_point start = Clock::now();
        const aim::CountryFile file = aim::CountryFile::Parse(text);
        loads.push_back(Ms(Clock::now() - start));
        if (file.Entities() == 0)
            return 1;
    }
    const std::size_t before = mallinfo2().uordblks;
    auto file = std::make_unique<aim::CountryFile>(aim::CountryFile::Parse(text));
    const std::size_t after = mallinfo2().uordblks;

    const std::vector<std::string> calls
        = { "JA1ABC", "DL1ABC", "W1AW", "UA9ABC", "VK2ABC/P", "DL/G3ABC", "G3ABC/M", "PY2ABC",
              "ZS6ABC", "KH6ABC", "VP8ABC", "4X1ABC", "JD1BIG", "Q1ABC" };
    std::vector<double> lookups;
    std::size_t found = 0;
    for (int round = 0; round < 20; ++round) {
        constexpr int kRepeat = 1000;
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < kRepeat; ++r)
            for (const std::string& call : calls)
                found += file->Find(call).entity != nullptr;
        lookups.push_back(Ms(Clock::now() - start) * 1000.0 / (kRepeat * calls.size()));
    }

    std::printf("countryfile: %s, %zu bytes, %zu entities, %zu skipped\n", path.c_str(),
        text.size(), file->Entities(), file->Skipped());
    std::printf("  read: median %.2f ms, max %.2f ms (20 reads)\n", Percentile(loads, 0.5),
        Percentile(loads, 1));
    std::printf("  memory held by the read file: %.2f MiB\n",
        static_cast<double>(after - before) / (1024.0 * 1024.0));
    std::printf("  lookup: median %.3f us, max %.3f us per call (20 rounds of %zu calls x 1000; "
                "%zu found)\n",
        Percentile(lookups, 0.5), Percentile(lookups, 1), calls.size(), found);
    return 0;
}
