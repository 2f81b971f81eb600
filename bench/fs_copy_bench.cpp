// Copy speed of the file-system layer against `cp -a`, side by side in one run, on
// data made for the purpose in a temporary folder (one file system for source and
// target, caches warm, the order of the two sides alternating):
//   1. one file of 2 GiB;
//   2. 2,000 files of 64 KiB to 1 MiB.
// The layer's side does per file what the copy engine does, without the screen (see
// tests/os2/fs_copy_loop.h): same-file test, EA query, DosOpen, DosQFileInfo, DosOpen2,
// DosCopyBlock in blocks of 1 MiB, DosClose, DosSetPathInfo, DosSetFileMode and
// DosCopyMetadata. Each copy goes into a fresh target folder, removed untimed after
// it. Goal: at least 0.9 times cp's throughput. `fs_copy_bench small` uses a tenth of
// the sizes (`fs_copy_bench full` all of them); a number after it sets the rounds
// (default 11). Figures are medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "os2/dosfile.h"
#include "os2/fs_copy_loop.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

struct Sides {
    std::vector<double> layer, cp;
};

// Runs both sides `repeats` times, alternating which goes first; prepare makes the
// fresh target folder and clean removes it, neither timed.
Sides SideBySide(int repeats, const std::function<void()>& layer, const std::function<void()>& cp,
                 const std::function<void()>& prepare, const std::function<void()>& clean)
{
    Sides s;
    for (int i = -1; i < repeats; ++i) {  // round -1 warms up and is not counted
        for (int side = 0; side < 2; ++side) {
            const bool layerNow = (side == 0) == (i % 2 == 0);
            prepare();
            Shell("sync");
            const double t = Seconds(layerNow ? layer : cp);
            if (i >= 0) (layerNow ? s.layer : s.cp).push_back(t);
            clean();
        }
    }
    return s;
}

void Report(const char* what, double bytes, const Sides& s)
{
    const double layer = Median(s.layer), cp = Median(s.cp);
    // The two runs of a round follow each other, so they meet the same load of the
    // machine: the median of the rounds' ratios is the steadier figure.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < s.layer.size(); ++i) ratios.push_back(s.cp[i] / s.layer[i]);
    std::printf("%s: layer %.3f s (%.0f MB/s), cp -a %.3f s (%.0f MB/s): %.2f times cp's throughput; "
                "median of the rounds' ratios %.2f (goal >= 0.9)\n",
                what, layer, bytes / layer / 1e6, cp, bytes / cp / 1e6, cp / layer, Median(ratios));
    std::printf("  layer runs:");
    for (double t : s.layer) std::printf(" %.3f", t);
    std::printf("\n  cp runs:   ");
    for (double t : s.cp) std::printf(" %.3f", t);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const int scale = argc > 1 && std::string(argv[1]) == "small" ? 10 : 1;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    const fs::path base = fs::temp_directory_path() / ("kyp-copy-bench-" + std::to_string(std::random_device{}()));
    const fs::path src = base / "src", many = base / "src" / "many";
    fs::create_directories(many);
    const std::uint64_t bigSize = (2ull << 30) / scale;
    const int files = 2000 / scale;

    std::printf("making a file of %llu MiB and %d files of 64 KiB to 1 MiB in %s ...\n",
                static_cast<unsigned long long>(bigSize >> 20), files, base.c_str());
    Shell("head -c " + std::to_string(bigSize) + " /dev/urandom > " + Quote((src / "big").string()));
    std::mt19937 random(1);
    std::vector<std::string> names;
    std::uint64_t manyBytes = 0;
    {
        // One stream of random bytes cut into the files: much quicker than a process per file.
        const fs::path pool = base / "pool";
        Shell("head -c " + std::to_string(1u << 20) + " /dev/urandom > " + Quote(pool.string()));
        std::FILE* in = std::fopen(pool.c_str(), "rb");
        std::vector<char> bytes(1u << 20);
        const std::size_t got = in ? std::fread(bytes.data(), 1, bytes.size(), in) : 0;
        if (in) std::fclose(in);
        for (int i = 0; i < files; ++i) {
            const std::size_t n = 65536 + random() % ((1u << 20) - 65536 + 1);
            names.push_back("file" + std::to_string(i) + ".dat");
            std::FILE* out = std::fopen((many / names.back()).c_str(), "wb");
            if (!out || got == 0) continue;
            // Each file starts at another offset of the pool, so no two are alike.
            std::size_t pos = random() % got, left = n;
            while (left > 0) {
                const std::size_t take = std::min(left, got - pos);
                std::fwrite(bytes.data() + pos, 1, take, out);
                left -= take;
                pos = 0;
            }
            std::fclose(out);
            manyBytes += n;
        }
        fs::remove(pool);
    }

    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    fs::current_path(base);
    Os2ReloadDriveTable();
    const fs::path dst = base / "dst";
    auto prepare = [&] { fs::create_directories(dst); };
    auto clean = [&] { fs::remove_all(dst); };
    Shell("cat " + Quote((src / "big").string()) + " " + Quote(many.string()) + "/* > /dev/null");  // warm

    // 1. One large file.
    APIRET failed = 0;
    const Sides big = SideBySide(
        repeats,
        [&] {
            const CopyOutcome out = CopyLikeTheEngine("C:\\src\\big", "C:\\dst\\big");
            if (out.rc != 0) failed = out.rc;
        },
        [&] { Shell("cp -a " + Quote((src / "big").string()) + " " + Quote((dst / "big").string())); }, prepare,
        clean);
    Report("one file of 2 GiB", static_cast<double>(bigSize), big);

    // 2. Many files, into a folder the copy makes, as a directory copy does.
    const Sides small = SideBySide(
        repeats,
        [&] {
            if (DosMkDir("C:\\dst\\many") != 0) failed = 1;
            for (const std::string& n : names) {
                const CopyOutcome out = CopyLikeTheEngine("C:\\src\\many\\" + n, "C:\\dst\\many\\" + n);
                if (out.rc != 0) failed = out.rc;
            }
        },
        [&] { Shell("cp -a " + Quote(many.string()) + " " + Quote((dst / "many").string())); }, prepare, clean);
    Report("2,000 files of 64 KiB to 1 MiB", static_cast<double>(manyBytes), small);
    if (failed) std::printf("a copy through the layer failed: %u\n", failed);

    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(base, ec);
    return failed ? 1 : 0;
}
