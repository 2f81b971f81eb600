// The help viewer with a help file of 1 MB (about 12,800 lines of 80 characters): the
// search along DPATH, the reading into the list, the frame and the first page on the
// virtual terminal, until the Esc waiting in the queue closes it. Side by side in one
// run with `wc -l` of the same file, alternating, nine rounds; the figures are the
// medians (goal: under 100 ms for the help).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "help/help.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "bench_support.h"

namespace {

using namespace bench;

namespace fs = std::filesystem;

}  // namespace

int main()
{
    std::random_device seed;
    const fs::path dir = fs::temp_directory_path() / ("kyp-helpbench-" + std::to_string(seed()));
    fs::create_directories(dir);
    std::string text;
    std::mt19937 random(1);
    int lines = 0;
    while (text.size() < (1u << 20)) {
        std::string line = " ";
        while (line.size() < 78) line += "help text line " + std::to_string(random() % 100000) + " ";
        line.resize(78);
        text += line + "\r\n";
        ++lines;
    }
    std::ofstream(dir / "KYP.HLP", std::ios::binary) << text;
    ::setenv("DPATH", dir.c_str(), 1);

    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();
    // The figure means something only when the viewer finds the file (an error box
    // would take the Esc and return at once).
    std::string found;
    if (DosSearchPath(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT, "DPATH", "KYP.HLP", found) != NO_ERROR) {
        std::fprintf(stderr, "KYP.HLP is not found along DPATH\n");
        return 1;
    }
    const auto show = [] {
        PutKey(27, 0x01);
        ShowHelp();
    };
    const std::string wc = "wc -l " + Quote((dir / "KYP.HLP").string()) + " >/dev/null";
    show();  // warm the caches for both
    int rc = std::system(wc.c_str());
    std::vector<double> ours, theirs;
    for (int round = 0; round < 9 && rc == 0; ++round) {
        ours.push_back(Seconds(show));
        theirs.push_back(Seconds([&] { rc = std::system(wc.c_str()); }));
    }
    vterm::Uninstall();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (rc != 0 || ours.empty()) {
        std::fprintf(stderr, "failed: %s\n", wc.c_str());
        return 1;
    }
    const double a = Median(ours), b = Median(theirs);
    std::printf("a help file of %zu bytes (%d lines): loaded and shown in %.1f ms (goal < 100 ms); wc -l %.1f ms: "
                "%.2f times, medians of 9\n",
                text.size(), lines, a * 1000, b * 1000, a / b);
    return 0;
}
