// Copy speed of the copy engine (CopyOneFile with its "Copying File(s)" window drawn on
// the virtual terminal) against `cp -a`, side by side in one run, on data made for the
// purpose in a temporary folder (one file system for source and target, caches warm,
// the order of the sides turning round by round):
//   1. one file of 2 GiB;
//   2. 2,000 files of 64 KiB to 1 MiB, into a folder the copy makes;
//   3. the same 2,000 files with the window closed (no drawing): what the figures cost;
//   4. 2,000 files of the same sizes with one EA each, whose dates are written through
//      to the disk (the engine's fsync per file with EAs) against cp -a.
// Each copy goes into a fresh target folder, removed untimed after it. Goals: at least
// 0.9 times cp's throughput, drawing under 2 % of the time. `copy_engine_bench small`
// uses a tenth of the sizes (`full` all of them); a number after it sets the rounds
// (default 7), and a folder after that the place of the data (default the system's
// temporary folder; a tmpfs shows the copies without the disk's own noise). Figures are
// medians.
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
#include "fileops/copy.h"
#include "fileops/copy_internal.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "ui/progress.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

// Runs every side `repeats` times, the order turning round by round; prepare makes the
// fresh target folder and clean removes it, neither timed. Round -1 warms up.
std::vector<std::vector<double>> Sides(int repeats, const std::vector<std::function<void()>>& sides,
                                       const std::function<void()>& prepare, const std::function<void()>& clean)
{
    std::vector<std::vector<double>> times(sides.size());
    for (int round = -1; round < repeats; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (k + static_cast<std::size_t>(round + 1)) % sides.size();
            prepare();
            Shell("sync");
            const double t = Seconds(sides[side]);
            if (round >= 0) times[side].push_back(t);
            clean();
        }
    }
    return times;
}

void Report(const char* what, double bytes, const std::vector<double>& engine, const std::vector<double>& cp,
            const char* other = "cp -a")
{
    const double e = Median(engine), c = Median(cp);
    // The runs of a round meet the same load of the machine: the median of the rounds'
    // ratios is the steadier figure.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < engine.size(); ++i) ratios.push_back(cp[i] / engine[i]);
    std::printf("%s: engine %.3f s (%.0f MB/s), %s %.3f s (%.0f MB/s): %.3f times its throughput; "
                "median of the rounds' ratios %.3f\n",
                what, e, bytes / e / 1e6, other, c, bytes / c / 1e6, c / e, Median(ratios));
    std::printf("  engine runs:");
    for (double t : engine) std::printf(" %.3f", t);
    std::printf("\n  %s runs:", other);
    for (double t : cp) std::printf(" %.3f", t);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const int scale = argc > 1 && std::string(argv[1]) == "small" ? 10 : 1;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const fs::path where = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    const fs::path base = where / ("kyp-engine-bench-" + std::to_string(std::random_device{}()));
    const fs::path src = base / "src", many = src / "many", tagged = src / "tagged";
    fs::create_directories(src);
    const std::uint64_t bigSize = (2ull << 30) / scale;
    const int files = 2000 / scale;

    std::printf("making a file of %llu MiB, %d files of 64 KiB to 1 MiB and %d with an EA each in %s ...\n",
                static_cast<unsigned long long>(bigSize >> 20), files, files, base.c_str());
    Shell("head -c " + std::to_string(bigSize) + " /dev/urandom > " + Quote((src / "big").string()));
    std::vector<std::string> names, taggedNames;
    const std::uint64_t manyBytes = MakeRandomFiles(many, files, names);
    const std::uint64_t taggedBytes = MakeRandomFiles(tagged, files, taggedNames);
    {
        // One setfattr for all of them: a dump in getfattr's form.
        const fs::path dump = base / "eas";
        std::ofstream out(dump);
        for (const std::string& n : taggedNames)
            out << "# file: " << (tagged / n).string() << "\nuser..COMMENTS=0xfdff050048656c6c6f\n\n";
        out.close();
        Shell("setfattr --restore=" + Quote(dump.string()));
    }

    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    fs::current_path(base);
    Os2ReloadDriveTable();
    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();

    const fs::path dst = base / "dst";
    auto prepare = [&] { fs::create_directories(dst); };
    auto clean = [&] { fs::remove_all(dst); };
    Shell("cat " + Quote((src / "big").string()) + " " + Quote(many.string()) + "/* " + Quote(tagged.string()) +
          "/* > /dev/null");  // warm
    int failed = 0;
    // A batch as the copy dialog runs it, with or without its window.
    auto batch = [&](const std::string& from, const std::string& to, const std::vector<std::string>& list,
                     bool window) {
        BeginCopyBatch();
        if (window) CopyingBox(1);
        if (!list.empty() && DosMkDir(to) != 0) failed = 1;
        if (list.empty()) {
            if (CopyOneFile(from, to) != 0) failed = 1;
        } else {
            for (const std::string& n : list)
                if (CopyOneFile(from + "\\" + n, to + "\\" + n) != 0) failed = 1;
        }
        if (window) CopyingBox(0);
    };
    auto cp = [&](const fs::path& from, const fs::path& to) {
        return [from, to] { Shell("cp -a " + Quote(from.string()) + " " + Quote(to.string())); };
    };

    // 1. One large file.
    auto t = Sides(repeats, {[&] { batch("C:\\src\\big", "C:\\dst\\big", {}, true); }, cp(src / "big", dst / "big")},
                   prepare, clean);
    Report("one file of 2 GiB", static_cast<double>(bigSize), t[0], t[1]);

    // 2. and 3. Many files, with and without the window.
    t = Sides(repeats,
              {[&] { batch("C:\\src\\many", "C:\\dst\\many", names, true); }, cp(many, dst / "many"),
               [&] { batch("C:\\src\\many", "C:\\dst\\many", names, false); }},
              prepare, clean);
    Report("2,000 files of 64 KiB to 1 MiB", static_cast<double>(manyBytes), t[0], t[1]);
    Report("the same without the window", static_cast<double>(manyBytes), t[2], t[1]);
    // The two engine runs of a round follow each other: the median of their differences.
    std::vector<double> shares;
    for (std::size_t i = 0; i < t[0].size(); ++i) shares.push_back((t[0][i] - t[2][i]) / t[0][i] * 100);
    std::printf("  the window's drawing: %.2f %% of the time (median of the rounds' differences; medians with "
                "%.3f s, without %.3f s)\n",
                Median(shares), Median(t[0]), Median(t[2]));

    // The drawing on its own: what the window gets for each of those files, timed
    // without the files.
    {
        CopyingBox(1);
        std::vector<double> runs;
        for (int round = 0; round < repeats; ++round) {
            runs.push_back(Seconds([&] {
                for (const std::string& n : names) {
                    CopyProgress progress;
                    progress.Prepare("C:\\src\\many\\" + n);
                    progress.Figures(1 << 19, true);
                }
            }));
        }
        CopyingBox(0);
        std::printf("  the window's drawing for those files on its own: %.2f ms, %.2f %% of the engine's time\n",
                    Median(runs) * 1000, Median(runs) / Median(t[0]) * 100);
    }

    // 4. Files with an EA: their dates are written through.
    t = Sides(repeats, {[&] { batch("C:\\src\\tagged", "C:\\dst\\tagged", taggedNames, true); },
                        cp(tagged, dst / "tagged")},
              prepare, clean);
    Report("2,000 files with an EA each", static_cast<double>(taggedBytes), t[0], t[1]);
    if (failed) std::printf("a copy through the engine failed\n");

    vterm::Uninstall();
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(base, ec);
    return failed;
}
