// The archive listing on the screen: V on a ZIP of 70,000 members (made by zip from
// files in a temporary folder) until the list's first page is drawn and it waits for a
// key (recognition, the walk, every line, the list's layout and the page), on the
// virtual terminal; beside it `unzip -l` of the same archive. The two take turns, nine
// rounds each; the figures are the medians (goal: at most 1.0 times unzip's time). The
// whole round trip, V to the list closed with Esc and its lines freed, is shown too.
// `archive_list_bench small` uses 7,000 members.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "viewer/commands.h"
#include "bench_support.h"

namespace {

using namespace bench;

namespace fs = std::filesystem;

constexpr int ROUNDS = 9;

// V on the archive on a thread of its own; the time until the first page is drawn and
// the list waits for a key. The screen then goes to page; Esc closes the list (not
// counted).
double UntilFirstPage(const std::string& name, std::string& page)
{
    std::thread program;
    const double took = Seconds([&] {
        // As the program runs: with the keyboard thread, which wakes the list's wait.
        program = std::thread([&name] {
            vterm::RunProgram([&name] {
                StartKbdThread();
                ViewEntry(name);
            });
        });
        if (!vterm::WaitForInput(60000)) std::fprintf(stderr, "the list did not wait for a key\n");
    });
    page = vterm::Screen();
    vterm::TypeKey(27, 0x01);
    program.join();
    return took;
}

// V, the first page, Esc, the list closed and freed.
double RoundTrip(const std::string& name)
{
    return Seconds([&] {
        FlushKeys();
        PutKey(27, 0);
        ViewEntry(name);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "small") == 0;
    const int members = small ? 7000 : 70000;
    const fs::path root = fs::temp_directory_path() / ("kyp-arclistbench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "files");
    std::mt19937 random(70000);
    for (int i = 0; i < members; ++i) {
        const fs::path dir = root / "files" / ("dir" + std::to_string(i / 1000));
        if (i % 1000 == 0) fs::create_directories(dir);
        std::ofstream(dir / ("member" + std::to_string(i) + ".txt")) << std::string(random() % 200, 'a' + i % 26);
    }
    const std::string archive = (root / "many.zip").string();
    int rc = 1;
    if (Shell("cd " + Quote((root / "files").string()) + " && zip -q -r " + Quote(archive) + " .")) {
        setenv("KYP_DRIVES", ("C=" + root.string()).c_str(), 1);
        Os2ReloadDriveTable();
        vterm::Install();
        InitScreenGeometry();
        SetupColors(false);
        InitEventQueues();
        const std::string name = "C:\\many.zip";
        const std::string unzip = "unzip -l " + Quote(archive) + " >/dev/null";
        std::string page;
        UntilFirstPage(name, page);  // warms the caches for both
        Shell(unzip);
        // zip -r stores the folders too: one per thousand files.
        const int entries = members + (members + 999) / 1000;
        const bool shown = page.find("Files     : " + std::to_string(entries)) != std::string::npos;
        if (!shown) std::fprintf(stderr, "%s", page.c_str());
        std::vector<double> first, trip, theirs;
        for (int round = 0; round < ROUNDS; ++round) {
            first.push_back(UntilFirstPage(name, page));
            theirs.push_back(Seconds([&] { Shell(unzip); }));
            trip.push_back(RoundTrip(name));
        }
        const double a = Median(first), b = Median(theirs), c = Median(trip);
        std::printf("V on a ZIP of %d members until the first page is drawn: %.1f ms, unzip -l %.1f ms: %.2f times "
                    "(goal <= 1.0); V to Esc with the list freed: %.1f ms (%.2f times); medians of %d%s\n",
                    entries, a * 1000, b * 1000, a / b, c * 1000, c / b, ROUNDS,
                    shown ? "" : " -- THE LIST WAS NOT SHOWN");
        vterm::Uninstall();
        rc = shown ? 0 : 1;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return rc;
}
