// CompareFiles beside `cmp` in one run (medians of seven rounds, the two sides taking
// turns) on two files of 1 GiB of random bytes that differ only in their last byte,
// both in the page cache; the comparison runs inside its "Comparing Files" window on
// the virtual terminal as in the program. Goal: at least as fast as cmp.
// `compare_bench small` uses 64 MiB.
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
#include "fileops/compare.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "ui/progress.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr int ROUNDS = 7;

}  // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::string(argv[1]) == "small";
    const std::uint64_t size = small ? 64ULL << 20 : 1ULL << 30;
    const fs::path base = fs::temp_directory_path() / ("kyp-compare-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(base);
    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    Os2ReloadDriveTable();
    {
        std::ofstream out(base / "a", std::ios::binary);
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> chunk(1 << 17);
        for (std::uint64_t written = 0; written < size; written += chunk.size() * 8) {
            for (auto& w : chunk) w = random();
            out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 8));
        }
    }
    fs::copy_file(base / "a", base / "b");
    {
        std::fstream b(base / "b", std::ios::binary | std::ios::in | std::ios::out);
        b.seekg(static_cast<std::streamoff>(size - 1));
        const char last = static_cast<char>(b.get() ^ 0x5A);
        b.seekp(static_cast<std::streamoff>(size - 1));
        b.put(last);
    }
    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();
    const std::string cmp = "cmp " + Quote((base / "a").string()) + " " + Quote((base / "b").string()) + " >/dev/null";
    std::system(("cat " + Quote((base / "a").string()) + " " + Quote((base / "b").string()) + " >/dev/null").c_str());
    auto ours = [&] {
        ComparingBox(1);
        std::int64_t mismatch = -1;
        const int rc = CompareFiles("C:\\a", "C:\\b", 0, mismatch);
        ComparingBox(0);
        if (rc != 0 || mismatch != static_cast<std::int64_t>(size - 1))
            std::fprintf(stderr, "CompareFiles: %d, %lld\n", rc, static_cast<long long>(mismatch));
    };
    auto anchor = [&] {
        // cmp exits with 1 for files that differ: the expected answer.
        if (const int rc = std::system(cmp.c_str()); rc != 256) std::fprintf(stderr, "cmp: %d\n", rc);
    };
    ours();
    anchor();
    std::vector<double> a, b;
    for (int i = 0; i < ROUNDS; ++i) {
        a.push_back(Seconds(ours));
        b.push_back(Seconds(anchor));
    }
    const double oursMedian = Median(a), anchorMedian = Median(b);
    std::printf("compare two %llu MiB files differing in the last byte: %.1f ms, cmp %.1f ms: %.2f times (goal <= 1)\n",
                static_cast<unsigned long long>(size >> 20), oursMedian * 1e3, anchorMedian * 1e3,
                oursMedian / anchorMedian);
    vterm::Uninstall();
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
