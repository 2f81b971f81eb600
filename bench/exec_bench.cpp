// Start-up cost of a child program: DosExecPgm of a small program against `sh -c`
// running the same program (std::system), side by side in one run, alternating, each
// figure the median of the repeats. The small program is this benchmark itself: started
// with KYP_BENCH_STAMP set it writes the monotonic clock to that file first thing and
// ends, so each run gives the time to the child's first output and the time back.
// Goal: DosExecPgm within 5 ms of sh -c. Measured twice: with no terminal started, and
// with the (virtual) terminal started, so that the screen hand-over is counted too.
// `exec_bench N` sets the repeats (default 40).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os2/dosfile.h"
#include "os2/dossession.h"
#include "os2/vio.h"
#include "os2/vterm.h"
#include "bench_support.h"
#include "launch_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

const bool kChildRole = StampWhenAsked();

bool Round(const char* title, int repeats, const std::string& os2Program, const std::string& shellCommand,
           const fs::path& stamp)
{
    LaunchFigures exec, shell;
    for (int i = -3; i < repeats; ++i) {  // three rounds to warm up
        fs::remove(stamp);
        std::string fail;
        RESULTCODES r;
        std::int64_t start = NowNs();
        if (DosExecPgm(fail, EXEC_SYNC, "", nullptr, r, os2Program) != NO_ERROR || r.codeResult != 0) {
            std::fprintf(stderr, "DosExecPgm failed: %s\n", fail.c_str());
            return false;
        }
        std::int64_t end = NowNs();
        if (i >= 0)
            exec.Add(start, ReadStamp(stamp), end);

        fs::remove(stamp);
        start = NowNs();
        if (std::system(shellCommand.c_str()) != 0) {
            std::fprintf(stderr, "sh -c failed\n");
            return false;
        }
        end = NowNs();
        if (i >= 0)
            shell.Add(start, ReadStamp(stamp), end);
    }
    std::printf("%s (median of %d)\n", title, repeats);
    exec.Print("DosExecPgm", 28);
    shell.Print("sh -c (std::system)", 28);
    std::printf("  difference in total: %+.3f ms (goal: at most +5 ms)\n\n", Median(exec.total) - Median(shell.total));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path dir = fs::temp_directory_path() / ("kyp-exec-bench-" + std::to_string(NowNs()));
    fs::create_directories(dir);
    const fs::path stamp = dir / "stamp";
    setenv("KYP_BENCH_STAMP", stamp.c_str(), 1);
    std::string os2Program;
    if (DosHostPathToOs2(self.string(), os2Program) != NO_ERROR) {
        std::fprintf(stderr, "%s lies on no drive\n", self.c_str());
        return 1;
    }
    std::string quoted = "'";
    for (char ch : self.string())
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    quoted += "'";

    bool ok = Round("No terminal started", repeats, os2Program, quoted, stamp);
    vterm::Install();
    VioWrtCharStr("a screen to hand over and repaint", 10, 10);
    VioFlush();
    ok = ok && Round("Terminal started (virtual): hand-over, modes, repaint", repeats, os2Program, quoted, stamp);
    vterm::Uninstall();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
