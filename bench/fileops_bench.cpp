// The file commands against the tools users know, side by side in one run, on data
// made for the purpose in a temporary folder (caches warm, the order of the sides
// turning round by round, figures are medians):
//   1. Ctrl+C of 2,000 marked files of 64 KiB to 1 MiB through CopyDialog, its target
//      field answered with Enter and its "Copying File(s)" window drawn on the virtual
//      terminal, against `cp -a` of the same files; goal: at least 0.9 times cp's
//      throughput;
//   2. D on a tree of 20,000 directories and 200,000 files (DeleteEntry with its
//      "Deleting" box) against `rm -rf` of an identical tree; goal: at most 1.2 times
//      rm's time.
// `fileops_bench small` uses a tenth of the counts (`full` all of them); a number after
// it sets the rounds (default 5), and a folder after that the place of the data
// (default the system's temporary folder), and "copy" or "delete" after that runs
// only that part.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "fileops/confirm.h"
#include "fileops/delete.h"
#include "fileops/transfer.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/vterm.h"
#include "panel/entries.h"
#include "support/screen_test_support.h"

#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;


// Runs both sides `repeats` times, the order turning round by round; prepare (untimed)
// readies what the side works on, clean (untimed) removes what it left. Round -1 warms
// up.
std::vector<std::vector<double>> Sides(int repeats, const std::vector<std::function<void()>>& sides,
                                       const std::function<void(std::size_t)>& prepare,
                                       const std::function<void(std::size_t)>& clean)
{
    std::vector<std::vector<double>> times(sides.size());
    for (int round = -1; round < repeats; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (k + static_cast<std::size_t>(round + 1)) % sides.size();
            prepare(side);
            Shell("sync");
            const double t = Seconds(sides[side]);
            if (round >= 0) times[side].push_back(t);
            clean(side);
        }
    }
    return times;
}

// The rounds' ratios (other / ours) and the medians.
void Report(const char* what, const std::vector<double>& ours, const std::vector<double>& other,
            const char* otherName, double bytes)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / other[i]);
    const double o = Median(ours), t = Median(other);
    std::printf("%s: kyp2 %.3f s", what, o);
    if (bytes > 0) std::printf(" (%.0f MB/s)", bytes / o / 1e6);
    std::printf(", %s %.3f s", otherName, t);
    if (bytes > 0) std::printf(" (%.0f MB/s)", bytes / t / 1e6);
    std::printf(": time ratio %.3f (throughput %.3f times %s's); median of the rounds' time ratios %.3f\n", o / t,
                t / o, otherName, Median(ratios));
    std::printf("  kyp2 runs:");
    for (double x : ours) std::printf(" %.3f", x);
    std::printf("\n  %s runs:", otherName);
    for (double x : other) std::printf(" %.3f", x);
    std::printf("\n");
}

// dirs directories in two levels, files empty files in each.
void MakeTree(const fs::path& root, int dirs, int filesPerDir)
{
    const int top = std::max(1, dirs / 200);
    int made = 0;
    for (int t = 0; t < top && made < dirs; ++t) {
        const fs::path upper = root / ("group" + std::to_string(t));
        fs::create_directories(upper);
        ++made;
        for (int s = 0; s < 199 && made < dirs; ++s, ++made) {
            const fs::path dir = upper / ("dir" + std::to_string(s));
            fs::create_directory(dir);
            for (int f = 0; f < filesPerDir; ++f) std::ofstream(dir / ("f" + std::to_string(f) + ".txt"));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int scale = argc > 1 && std::string(argv[1]) == "small" ? 10 : 1;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path where = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    const std::string only = argc > 4 ? argv[4] : "";
    const fs::path base = where / ("kyp-fileops-bench-" + std::to_string(std::random_device{}()));
    const fs::path src = base / "src";
    const int files = 2000 / scale;
    const int dirs = 20000 / scale;

    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    fs::create_directories(src);
    fs::current_path(src);
    Os2ReloadDriveTable();
    testsupport::StartProgramScreen();
    ConfirmOn = true;

    int failed = 0;
    if (only != "delete") {
        std::printf("making %d files of 64 KiB to 1 MiB in %s ...\n", files, base.c_str());
        std::vector<std::string> names;
        const std::uint64_t bytes = MakeRandomFiles(src, files, names);
        Shell("cat " + Quote(src.string()) + "/* > /dev/null");

        // The panel's entries: every file marked.
        EntryArray* entries = NewEntryArray("bench");
        for (int i = 0; i < files; ++i) {
            SetEntryName(*entries, names[static_cast<std::size_t>(i)], i + 1);
            (*entries)[i + 1].marked = 1;
        }
        const fs::path dst = base / "dst";
        auto copyDialog = [&] {
            testsupport::QueueKey(KEY_ENTER);  // the default target as it is
            DosSemClear(SemKeyArrived);
            if (CopyDialog(*entries, 1, files, "C:\\dst\\many", "C:\\src", KEY_CTRL_C) != 0) failed = 1;
        };
        auto cp = [&] { Shell("cp -a " + Quote(src.string()) + "/. " + Quote((dst / "many").string())); };
        auto t = Sides(repeats, {copyDialog, cp}, [&](std::size_t) { fs::create_directories(dst / "many"); },
                       [&](std::size_t) { fs::remove_all(dst); });
        const std::string what = "Ctrl+C of " + std::to_string(files) + " files of 64 KiB to 1 MiB";
        Report(what.c_str(), t[0], t[1], "cp -a", static_cast<double>(bytes));
        FreeEntryArray(entries);
        fs::remove_all(src);
    }
    if (only != "copy") {
        std::printf("making trees of %d directories and %d files ...\n", dirs, dirs * 10);
        const fs::path model = base / "model";
        MakeTree(model, dirs, 10);
        const fs::path trees[2] = {base / "ours", base / "theirs"};
        fs::current_path(base);
        auto remove = [&] {
            BatchConfirm = 0;  // as after "Rest without confirm": no question in the time taken
            DeletingScope box;
            if (DeleteEntry("C:\\ours", FILE_DIRECTORY, 1) != 0) failed = 1;
        };
        auto rm = [&] { Shell("rm -rf " + Quote(trees[1].string())); };
        const auto t = Sides(
            repeats, {remove, rm},
            [&](std::size_t side) {
                Shell("cp -a " + Quote(model.string()) + " " + Quote(trees[side].string()));
                Shell("find " + Quote(trees[side].string()) + " > /dev/null");
            },
            [&](std::size_t side) {
                if (fs::exists(trees[side])) {
                    failed = 1;
                    fs::remove_all(trees[side]);
                }
            });
        const std::string what = "D on " + std::to_string(dirs) + " directories with " + std::to_string(dirs * 10) + " files";
        Report(what.c_str(), t[0], t[1], "rm -rf", 0);
    }
    if (failed) std::printf("a command of the program failed\n");

    vterm::Uninstall();
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(base, ec);
    return failed;
}
