// Quick format of a 1.44 MB diskette image with files on it, against mtools' own quick
// format of the same image, side by side in one run:
//   QuickFormat: Q on drive A: (KYP_DRIVES maps it to the image) from the moment the
//                answer Yes is taken ("Quick Formatting" shows) to its return: the
//                checks, the FAT read, both FAT copies and the root directory written
//                sector by sector, and the unlock that writes them through to the disk;
//   mformat:     `mformat -i IMG -f 1440 ::` from a shell (boot sector, FATs, root).
// Before every round the image is made afresh with mkfs.fat and files are copied in
// (outside the times). The figures are the medians of the rounds (goal: QuickFormat
// under 50 ms). `quick_format_bench ROUNDS` sets the rounds (default 15).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "disk/format.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

bool Sh(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0; }

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    if (!Sh("command -v mkfs.fat && command -v mcopy && command -v mformat")) {
        std::printf("cannot run: mkfs.fat (dosfstools) and mtools are needed\n");
        return 1;
    }
    const fs::path base = fs::temp_directory_path() / ("kyp-format-bench-" + std::to_string(std::random_device{}()));
    const fs::path c = base / "c", fd = base / "fd", img = base / "floppy.img", file = base / "data.bin";
    for (const fs::path& p : {c, fd}) fs::create_directories(p);
    std::ofstream(file, std::ios::binary) << std::string(200 * 1024, 'd');
    const std::string fresh = "rm -f " + Quote(img.string()) + " && mkfs.fat -C -F 12 " + Quote(img.string()) +
                              " 1440 && MTOOLS_SKIP_CHECK=1 mcopy -i " + Quote(img.string()) + " " +
                              Quote(file.string()) + " ::/A.BIN && MTOOLS_SKIP_CHECK=1 mcopy -i " +
                              Quote(img.string()) + " " + Quote(file.string()) + " ::/B.BIN";
    setenv("KYP_DRIVES", ("C=" + c.string() + ";A=" + fd.string() + "," + img.string()).c_str(), 1);
    fs::current_path(c);
    Os2ReloadDriveTable();
    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();

    auto ours = [&](std::vector<double>& times) {
        if (!Sh(fresh)) {
            std::printf("mkfs.fat failed\n");
            return;
        }
        std::atomic<bool> done{false};
        int rc = 99;
        std::thread program([&] {
            vterm::RunProgram([&] {
                StartKbdThread();
                rc = QuickFormat(1);
                done = true;
            });
        });
        vterm::WaitForInput(5000);  // the question
        vterm::TypeKey('y', 0x15);
        // The time starts when the answer has been taken (the keyboard thread's pace
        // is no part of the format): the "Quick Formatting" box is up.
        while (!done && vterm::Screen().find("Quick Formatting") == std::string::npos) std::this_thread::yield();
        const auto start = Clock::now();
        while (!done) std::this_thread::yield();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        program.join();
        if (rc != 0) std::printf("QuickFormat round failed: %d\n", rc);
    };
    auto theirs = [&](std::vector<double>& times) {
        if (!Sh(fresh)) return;
        const auto start = Clock::now();
        const bool ok = Sh("MTOOLS_SKIP_CHECK=1 mformat -i " + Quote(img.string()) + " -f 1440 ::");
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) std::printf("mformat round failed\n");
    };

    std::vector<double> ourTimes, theirTimes, warm;
    ours(warm);
    theirs(warm);
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            ours(ourTimes);
            theirs(theirTimes);
        } else {
            theirs(theirTimes);
            ours(ourTimes);
        }
    }
    const double o = Median(ourTimes), t = Median(theirTimes);
    std::printf("quick format of a 1.44 MB image holding two files, median of %d rounds:\n", rounds);
    std::printf("  QuickFormat (Yes taken to return, written through): %.2f ms (goal < 50)\n", o * 1000);
    std::printf("  mformat -f 1440 (from a shell):                       %.2f ms\n", t * 1000);
    std::printf("  ratio %.2f\n", t > 0 ? o / t : 0.0);

    vterm::Uninstall();
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
