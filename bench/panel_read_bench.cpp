// Reading a full directory (32,000 entries) and drawing its first page, and the re-read
// that keeps 10,000 marks, on the virtual terminal with a temporary directory as drive
// X:. The goal is under 100 ms for each. `ls -lU` of the same directory runs beside
// them as the anchor: it asks the same of each entry (its status and its xattrs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "panel/panel.h"
#include "bench_support.h"

namespace {

using namespace bench;

namespace fs = std::filesystem;

// One entry fewer than the array holds: a full array shows message 2110 and waits for
// a key, which would be timed too.
constexpr int Files = MaxEntries - 2;  // plus ".." = MaxEntries - 1 entries

class Fixture {
public:
    Fixture()
    {
        std::random_device seed;
        root_ = fs::temp_directory_path() / ("kyp-bench-" + std::to_string(seed()));
        dir_ = root_ / "D";
        fs::create_directories(dir_);
        std::mt19937 random(2180);
        static const char* const Extensions[] = {"", ".TXT", ".C", ".H", ".EXE", ".INI"};
        for (int i = 0; i < Files; ++i) {
            std::string name(1, 'F');
            name += std::to_string(random() % 1000000);
            name += '_';
            name += std::to_string(i);
            name += Extensions[random() % 6];
            std::ofstream out(root_ / "D" / name);
            out << std::string(random() % 64, 'x');
        }
        ::setenv("KYP_DRIVES", ("X=" + root_.string()).c_str(), 1);
        Os2ReloadDriveTable();
        DosSelectDisk(24);
        DosChDir("X:\\D");
        vterm::Install();
        InitScreenGeometry();
        SetupColors(false);
        InitEventQueues();
    }
    const fs::path& Directory() const { return dir_; }

    ~Fixture()
    {
        vterm::Uninstall();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

private:
    fs::path root_;
    fs::path dir_;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_ReadDirectoryAndDrawFirstPage(benchmark::State& state)
{
    TheFixture();
    EntryArray* entries = NewEntryArray("bench");
    int count = 0;
    for (auto _ : state) {
        count = ReadDirectory(*entries, "*", "*");
        DrawColumnHeaders(ColumnView);
        benchmark::DoNotOptimize(DrawPage(*entries, 0, 3, 20, 18, count));
    }
    state.counters["entries"] = count;
    FreeEntryArray(entries);
}

void BM_RereadKeepMarks(benchmark::State& state)
{
    TheFixture();
    EntryArray* entries = NewEntryArray("bench");
    int count = ReadDirectory(*entries, "*", "*");
    for (auto _ : state) {
        state.PauseTiming();
        UnmarkAll(*entries, count);
        for (int i = 2, marked = 0; i <= count && marked < 10000; i += 2, ++marked) {
            SetMark(*entries, i, count, 1);
        }
        state.ResumeTiming();
        count = RereadKeepMarks(entries, count, "*", "*");
    }
    state.counters["entries"] = count;
    state.counters["marked"] = CountMarked(*entries, count);
    FreeEntryArray(entries);
}

void BM_LsLU(benchmark::State& state)
{
    const std::string command = "ls -lU --color=never " + Quote(TheFixture().Directory().string()) + " >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ls failed");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_ReadDirectoryAndDrawFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RereadKeepMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsLU)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
