// Running a program from the file panel in the program's own screen, against running
// the same program from `sh -c` (std::system), side by side in one run, alternating,
// each figure the median of the repeats. The whole program runs on the virtual
// terminal: Return on the executable opens the Execute dialog, Return there starts it;
// the clock runs from the moment the program takes that second Return to the child's
// first output (it writes the
// monotonic clock to a file first thing and ends) and on to the panel read again and
// redrawn, waiting for the next key. The child is this benchmark itself, started with
// KYP_BENCH_STAMP set. Goal: within 5 ms of sh -c. `programs_bench N` sets the repeats
// (default 40).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "console/input.h"
#include "os2/dosfile.h"
#include "os2/kbd.h"
#include "os2/vterm.h"
#include "bench_support.h"
#include "launch_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

const bool kChildRole = StampWhenAsked();

constexpr std::uint8_t ScanEnter = 0x1C;

// Types Return and returns the time the program took it: the keyboard thread's polling
// interval belongs to every key, not to running a program.
std::int64_t TypeEnter()
{
    const std::uint32_t before = KeysTaken();
    vterm::TypeKey(13, ScanEnter);
    while (KeysTaken() == before)
        std::this_thread::yield();
    return NowNs();
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path dir = fs::temp_directory_path() / ("kyp-programs-bench-" + std::to_string(NowNs()));
    const fs::path c = dir / "c";
    fs::create_directories(c);
    fs::create_symlink(self, c / "stamp");
    const fs::path stamp = dir / "stamp.out";
    setenv("KYP_BENCH_STAMP", stamp.c_str(), 1);
    for (const char* name : {"TMUX", "TMUX_PANE", "STY", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(name);
    setenv("KYP_DRIVES", ("C=" + c.string()).c_str(), 1);
    fs::current_path(c);
    Os2ReloadDriveTable();
    std::string quoted = "'";
    for (char ch : (c / "stamp").string())
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    quoted += "'";

    vterm::Install();
    std::thread program([] { vterm::RunProgram([] { StartUp({}); MainLoop(); }); });
    bool ok = vterm::WaitForInput(10000);
    LaunchFigures panel, shell;
    std::vector<double> dialog;
    for (int i = -3; ok && i < repeats; ++i) {  // three rounds to warm up
        fs::remove(stamp);
        const std::int64_t enter = TypeEnter();  // the Execute dialog
        ok = vterm::WaitForInput(10000);
        const std::int64_t shown = NowNs();
        std::int64_t start = TypeEnter();  // start
        ok = ok && vterm::WaitForInput(10000);
        std::int64_t end = NowNs();
        if (!ok || !fs::exists(stamp)) {
            std::fprintf(stderr, "the program did not start the child\n");
            ok = false;
            break;
        }
        if (i >= 0) {
            panel.Add(start, ReadStamp(stamp), end);
            dialog.push_back(Ms(shown - enter));
        }

        fs::remove(stamp);
        start = NowNs();
        if (std::system(quoted.c_str()) != 0) {
            std::fprintf(stderr, "sh -c failed\n");
            ok = false;
            break;
        }
        end = NowNs();
        if (i >= 0)
            shell.Add(start, ReadStamp(stamp), end);
    }
    vterm::TypeKey(0, 0x2D, KBDSTF_ALT);  // Alt+X
    program.join();
    vterm::Uninstall();
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ok)
        return 1;
    std::printf("A program run from the file panel in the program's own screen (median of %d)\n", repeats);
    panel.Print("Return in the Execute dialog", 34);
    shell.Print("sh -c (std::system)", 34);
    std::printf("  Return on the file to the dialog shown: %.3f ms\n", Median(dialog));
    std::printf("  difference in total: %+.3f ms (goal: at most +5 ms)\n", Median(panel.total) - Median(shell.total));
    return 0;
}
