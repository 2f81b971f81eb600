// Sorting a full entry array (MaxEntries entries) in each of the five sort modes.
// The goal is well under 5 ms per sort.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "panel/entries.h"
#include "panel/sort.h"

namespace {

// A directory of the usual mix: a parent entry, some directories, names with and
// without extensions sharing prefixes, sizes, dates and attributes spread out.
std::unique_ptr<EntryArray> MakeFullDirectory()
{
    std::mt19937 random(2180);
    static const char* const Stems[] = {"README", "report", "DATA", "img_", "Setup", "a", "_build", "x"};
    static const char* const Extensions[] = {"", ".TXT", ".c", ".H", ".tar.gz", ".EXE", ".ini", ".jpg"};
    auto entries = std::make_unique<EntryArray>();
    ClearEntryNames(*entries);
    SetEntryName(*entries, "..", 1);
    (*entries)[1].attr = FILE_DIRECTORY;
    for (int i = 2; i <= MaxEntries; ++i) {
        FileEntry& e = (*entries)[i];
        const bool dir = random() % 10 == 0;
        std::string name = std::string(Stems[random() % 8]) + std::to_string(random() % 100000);
        if (!dir) {
            name += Extensions[random() % 8];
        }
        SetEntryName(*entries, name, i);
        e.nameLength = static_cast<std::uint16_t>(name.size());
        e.attr = static_cast<std::uint16_t>((dir ? FILE_DIRECTORY : FILE_ARCHIVED) | (random() % 8));
        e.size = dir ? 0 : random() % 5000 * (random() % 3 == 0 ? 1000000ull : 1ull);
        e.eaSize = random() % 4 == 0 ? 20 + random() % 200 : 0;
        e.written = {static_cast<FDATE>(PackDate(1 + random() % 28, 1 + random() % 12, 1990 + random() % 35)),
                     static_cast<FTIME>(PackTime(random() % 24, random() % 60, random() % 60))};
        e.accessed = e.written;
        e.created = e.written;
    }
    return entries;
}

void BM_SortEntries(benchmark::State& state)
{
    const SortOrder order{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1, false};
    const auto source = MakeFullDirectory();
    auto work = std::make_unique<EntryArray>();
    for (auto _ : state) {
        state.PauseTiming();
        *work = *source;
        state.ResumeTiming();
        SortEntries(*work, MaxEntries, order);
        benchmark::DoNotOptimize(work->slots.data());
    }
    state.SetItemsProcessed(state.iterations() * MaxEntries);
}

// Already in order: the re-sort after a date-kind change or the sort dialog often
// meets a list that is nearly sorted.
void BM_SortEntriesSorted(benchmark::State& state)
{
    const SortOrder order{static_cast<int>(state.range(0)), -1, 1, false};
    auto work = MakeFullDirectory();
    SortEntries(*work, MaxEntries, order);
    for (auto _ : state) {
        SortEntries(*work, MaxEntries, order);
        benchmark::DoNotOptimize(work->slots.data());
    }
}

void AllModes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "direction"});
    for (int mode = SortByName; mode <= SortByAttribute; ++mode) {
        b->Args({mode, -1});
        if (mode == SortBySize || mode == SortByDate || mode == SortByAttribute) {
            b->Args({mode, +1});
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_SortEntries)->Apply(AllModes);
BENCHMARK(BM_SortEntriesSorted)->DenseRange(SortByName, SortByAttribute)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
