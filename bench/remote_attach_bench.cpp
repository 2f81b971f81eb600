// Attaching a remote drive over SSHFS and listing it, against doing the same by hand,
// side by side in one run on a private sshd on 127.0.0.1 (tests/os2/ssh_server.h):
//   layer:   DosFSAttach("R:", "SSHFS", ...) and a DosFindFirst2 level 2 listing, as
//            the file panel reads a directory;
//   by hand: `sshfs kyptest:DIR MNT && ls -l MNT` from a shell.
// Each round does both (in alternating order) on a folder of 500 files; unmounting is
// outside the times. The figures are the medians of the rounds (goal: the layer within
// 1.5 times the hand's time). `remote_attach_bench ROUNDS` sets the rounds (default 9).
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

#include "os2/dosfile.h"
#include "os2/ssh_server.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

double Seconds(const std::function<bool()>& run, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long ListAll(const std::string& pattern)
{
    long n = 0;
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    APIRET rc = DosFindFirst2(pattern, h, 0x17, buf, count, 2);
    while (rc == 0) {
        ++n;
        rc = DosFindNext(h, buf, count);
    }
    DosFindClose(h);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path base = fs::temp_directory_path() / ("kyp-remote-bench-" + std::to_string(std::random_device{}()));
    const fs::path served = base / "served", mnt = base / "mnt", runtime = base / "run", c = base / "c";
    for (const fs::path& p : {served, mnt, runtime, c}) fs::create_directories(p);
    fs::permissions(runtime, fs::perms::owner_all);
    for (int i = 0; i < 500; ++i) std::ofstream(served / ("file_" + std::to_string(i) + ".txt")) << std::string(i, 'x');

    TestSshServer server;
    std::string why;
    if (TestSshServer::Sh("command -v sshfs").empty() || !server.Start(base / "ssh", why)) {
        std::printf("cannot run: %s\n", why.empty() ? "sshfs is not installed" : why.c_str());
        fs::remove_all(base);
        return 1;
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("KYP_SSH_CONFIG", server.clientConfig.c_str(), 1);
    setenv("KYP_DRIVES", ("C=" + c.string()).c_str(), 1);
    fs::current_path(c);
    Os2ReloadDriveTable();
    const std::string name = "kyptest:" + served.string();
    const std::string Q = TestSshServer::Q(mnt.string());
    const std::string byHand = "sshfs -F " + TestSshServer::Q(server.clientConfig) + " -o BatchMode=yes " +
                               TestSshServer::Q(name) + " " + Q + " && ls -l " + Q + " >/dev/null && echo ok";

    auto layer = [&](std::vector<double>& times) {
        bool ok = false;
        long listed = 0;
        times.push_back(Seconds(
            [&] {
                if (DosFSAttach("R:", "SSHFS", name, FS_ATTACH) != 0) return false;
                listed = ListAll("R:\\*");
                return listed == 500;
            },
            ok));
        if (DosFSAttach("R:", "SSHFS", "", FS_DETACH) != 0 || !ok) std::printf("layer round failed (%ld listed)\n", listed);
    };
    auto hand = [&](std::vector<double>& times) {
        bool ok = false;
        times.push_back(Seconds([&] { return TestSshServer::Sh(byHand) == "ok\n"; }, ok));
        TestSshServer::Sh("fusermount3 -u " + Q);
        if (!ok) std::printf("hand round failed\n");
    };

    std::vector<double> layerTimes, handTimes;
    std::vector<double> warm;
    layer(warm);  // the first connection warms the server and the caches for both
    hand(warm);
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            layer(layerTimes);
            hand(handTimes);
        } else {
            hand(handTimes);
            layer(layerTimes);
        }
    }
    const double l = Median(layerTimes), h = Median(handTimes);
    std::printf("attach and list 500 files over SSHFS on 127.0.0.1, median of %d rounds:\n", rounds);
    std::printf("  layer (DosFSAttach + DosFindFirst2 level 2): %.1f ms\n", l * 1000);
    std::printf("  by hand (sshfs + ls -l):                     %.1f ms\n", h * 1000);
    std::printf("  ratio %.2f (goal <= 1.5)\n", h > 0 ? l / h : 0.0);

    server.Stop();
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
