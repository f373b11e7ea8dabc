// --compare of two saved results with 10,000 rows each: both files read and parsed, the modules matched and
// the lines written. Meant to stay under 50 ms.
#include "cli/CompareCommand.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int RowCount = 10000;

// A result of RowCount modules; `variant` changes every 97th version and check value and leaves out every
// 211th module, so that the comparison has every kind of line to write.
std::string resultText(int variant) {
    std::string text = "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n";
    char line[512];
    for (int i = 0; i < RowCount; ++i) {
        if (variant && i % 211 == 0)
            continue;
        const bool changed = variant && i % 97 == 0;
        std::snprintf(line, sizeof line,
                      "libmodule%05d.so.%d\tlibmodule%d\t/usr/lib/x86_64-linux-gnu/libmodule%05d.so.%d\t"
                      "%d.%d-%d+deb12u%d\t%d\t%d/%d/23\t%d:%02d PM\t%04X\r\n",
                      i, i % 7, i % 500, i, i % 7, i % 9, i % 13, i % 5, changed ? 2 : 1, 10000 + i * 37,
                      1 + i % 12, 1 + i % 28, 1 + i % 12, i % 60, (i * 7919 + (changed ? 1 : 0)) & 0xFFFF);
        text += line;
    }
    return text;
}

void BM_CompareTenThousandRows(benchmark::State& state) {
    const auto directory =
        std::filesystem::temp_directory_path() / ("tambrix-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    tambrix::cli::CommandLine line;
    line.compareOld = (directory / "old.tsv").string();
    line.compareNew = (directory / "new.tsv").string();
    std::ofstream(line.compareOld, std::ios::binary) << resultText(0);
    std::ofstream(line.compareNew, std::ios::binary) << resultText(1);
    for (auto _ : state) {
        std::ostringstream out, err;
        benchmark::DoNotOptimize(tambrix::cli::RunCompare(line, out, err));
        benchmark::DoNotOptimize(out.str().size());
    }
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_CompareTenThousandRows)->Unit(benchmark::kMillisecond);

} // namespace
