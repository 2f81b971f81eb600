// The table list engine on 16 and on 16,000 rows: opening a list (layout and the first
// page), moving the bar, and Find over rows of 80 characters. Only the page is
// formatted, so the first two must cost the same for both sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "os2/vterm.h"
#include "ui/listtable.h"

namespace {

// A framed list with both bars over rows of one 80-character text column.
struct BenchList {
    std::vector<std::string> texts;
    ListTable* list = nullptr;

    explicit BenchList(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            char head[32];
            std::snprintf(head, sizeof head, "Row %05d ", i);
            std::string text = head + std::string(70, 'a' + i % 26);
            texts.push_back(text.substr(0, 80));
        }
        texts.back().replace(40, 6, "NEEDLE");
        ListCreate(list);
        ListTable& l = *list;
        l.options = LO_FRAME | LO_VBAR | LO_HBAR;
        l.boxTop = 1, l.boxLeft = 0, l.boxBottom = 22, l.boxRight = 79;
        l.attrNormal = l.attrRow = 0x71;
        l.attrBar = 0x70;
        ListColumn* c = nullptr;
        ListAddColumn(l, c);
        c->flags = CF_TEXT;
        c->textWidth = 80;
        ListAlloc(l);
        for (const std::string& t : texts) {
            void* slot = nullptr;
            ListRowSlot(l, sizeof(ListCell), slot);
            auto* row = static_cast<ListRow>(slot);
            row[0] = t.c_str();
            ListAddRow(l, row);
        }
        l.keyHook = ListStdKeys;
    }
    ~BenchList() { ListFree(list); }
};

void Key(KeyCode key)
{
    if (key >= 256) PutKey(0, static_cast<std::uint8_t>(key - 256));
    else PutKey(static_cast<std::uint8_t>(key), 0);
}

struct Terminal {
    Terminal()
    {
        vterm::Install();
        InitScreenGeometry();
        SetupColors(false);
        InitEventQueues();
    }
    ~Terminal() { vterm::Uninstall(); }
};

// Opening: layout, frame, bars and the first page, then Esc.
void BM_ListOpenPage(benchmark::State& state)
{
    Terminal terminal;
    BenchList data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FlushKeys();
        Key(KEY_ESC);
        KeyCode key = 0;
        data.list->current = 0;
        data.list->top = 0;
        ListRun(*data.list, key);
    }
}
BENCHMARK(BM_ListOpenPage)->Arg(16)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Opening and 28 bar moves (14 down within the page, 14 back up), then Esc.
void BM_ListOpenAnd28BarMoves(benchmark::State& state)
{
    Terminal terminal;
    BenchList data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FlushKeys();
        for (int i = 0; i < 14; ++i) Key(KEY_DOWN);
        for (int i = 0; i < 14; ++i) Key(KEY_UP);
        Key(KEY_ESC);
        KeyCode key = 0;
        data.list->current = 0;
        data.list->top = 0;
        ListRun(*data.list, key);
    }
}
BENCHMARK(BM_ListOpenAnd28BarMoves)->Arg(16)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Find over every row; the only hit is in the last one.
void BM_ListFind(benchmark::State& state)
{
    BenchList data(static_cast<int>(state.range(0)));
    data.list->searchText = "NEEDLE";
    data.list->searchText.resize(40, ' ');
    for (auto _ : state) {
        data.list->current = -1;  // Next Find from row 0
        data.list->top = 0;
        data.list->bottom = 15;
        benchmark::DoNotOptimize(ListFind(*data.list, 0));
    }
}
BENCHMARK(BM_ListFind)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
