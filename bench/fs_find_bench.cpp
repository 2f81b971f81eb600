// Listing speed of the file-system layer, measured side by side with the host's own
// tools in one run, on directories made for the purpose in a temporary folder:
//   1. one directory of 100,000 files, listed with DosFindFirst2 level 2, against
//      `ls -lU --color=never` (goal: at most 0.8 times its time);
//   2. a tree of 20,000 directories and 200,000 files walked the way a tree scan does
//      it (every directory entered, every entry listed with level 2), against
//      `du -s` (goal: at most 1.4 times its time);
//   3. the allocations of one DosFindNext beyond the name it returns (goal: none).
// `fs_find_bench small` uses a tenth of the sizes. Each figure is the best of three.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>

#include "os2/dosfile.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

std::atomic<long> gAllocations{0};

double BestOfThree(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Files named as people name them, a tenth with an EA.
void MakeFiles(const fs::path& dir, int count, int seed)
{
    std::mt19937 random(seed);
    static const char* const kExt[] = {".txt", ".c", ".H", ".tar.gz", "", ".jpg", ".INI", ".pdf"};
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        const fs::path p = dir / ("file_" + std::to_string(i) + kExt[random() % 8]);
        std::ofstream(p, std::ios::binary) << std::string(random() % 64, 'x');
    }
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

// A tree scan: each directory listed at level 2, its subdirectories entered in turn.
long Walk(const std::string& dir)
{
    long n = 0;
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    APIRET rc = DosFindFirst2(dir + "\\*", h, 0x17, buf, count, 2);
    while (rc == 0) {
        ++n;
        if ((buf.attrFile & FILE_DIRECTORY) && !(buf.attrFile & FILE_LINK) && buf.achName != "." &&
            buf.achName != "..")
            n += Walk(dir + "\\" + buf.achName);
        rc = DosFindNext(h, buf, count);
    }
    DosFindClose(h);
    return n;
}

}  // namespace

// Counting replacements; kept out of line so that the compiler pairs them itself.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    const int scale = argc > 1 && std::string(argv[1]) == "small" ? 10 : 1;
    const fs::path base = fs::temp_directory_path() / ("kyp-bench-" + std::to_string(std::random_device{}()));
    const fs::path flat = base / "flat", tree = base / "tree";
    const int flatFiles = 100000 / scale, treeTop = 200 / scale, treeSub = 100, treeFiles = 10;

    std::printf("making %d files and a tree of %d directories with %d files in %s ...\n", flatFiles,
                treeTop * treeSub, treeTop * treeSub * treeFiles, base.c_str());
    MakeFiles(flat, flatFiles, 1);
    for (int t = 0; t < treeTop; ++t) {
        for (int s = 0; s < treeSub; ++s) {
            MakeFiles(tree / ("top" + std::to_string(t)) / ("sub" + std::to_string(s)), treeFiles, t * 1000 + s);
        }
    }
    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    fs::current_path(base);
    Os2ReloadDriveTable();
    // Every tenth file of the large directory gets an EA.
    {
        int i = 0;
        FeaList ea;
        ea.list = {Fea{0, "COMMENT", {'n', 'o', 't', 'e'}}};
        for (const auto& entry : fs::directory_iterator(flat)) {
            if (i++ % 10 == 0) DosSetPathEAs("C:\\flat\\" + entry.path().filename().string(), ea);
        }
    }

    // 1. One large directory.
    Shell("ls -lU --color=never " + Quote(flat.string()) + " >/dev/null");  // warm the caches
    long listed = ListAll("C:\\flat\\*");
    const double lsTime = BestOfThree([&] { Shell("ls -lU --color=never " + Quote(flat.string()) + " >/dev/null"); });
    const double findTime = BestOfThree([&] { listed = ListAll("C:\\flat\\*"); });
    std::printf("listing %ld entries: DosFindFirst2 level 2 %.3f s, ls -lU %.3f s: %.2f times (goal <= 0.8)\n",
                listed, findTime, lsTime, findTime / lsTime);

    // 2. A tree scan.
    Shell("du -s " + Quote(tree.string()) + " >/dev/null");
    long walked = Walk("C:\\tree");
    const double duTime = BestOfThree([&] { Shell("du -s " + Quote(tree.string()) + " >/dev/null"); });
    const double walkTime = BestOfThree([&] { walked = Walk("C:\\tree"); });
    std::printf("tree scan of %ld entries: %.3f s, du -s %.3f s: %.2f times (goal <= 1.4)\n", walked, walkTime,
                duTime, walkTime / duTime);

    // 3. Allocations per DosFindNext once the name buffer has grown.
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    buf.achName.reserve(260);
    std::uint16_t count = 1;
    long entries = 0;
    APIRET rc = DosFindFirst2("C:\\flat\\*", h, 0x17, buf, count, 2);
    const long before = gAllocations.load();
    while (rc == 0 && (rc = DosFindNext(h, buf, count)) == 0) ++entries;
    const long allocations = gAllocations.load() - before;
    DosFindClose(h);
    std::printf("DosFindNext: %ld allocations in %ld calls (goal 0 beyond the name)\n", allocations, entries);

    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
