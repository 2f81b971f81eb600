// ScanTree against `du -s` in one run, on trees made for the purpose in a temporary
// folder, with the "Scan Tree" progress box drawn on the virtual terminal:
//   1. 20,000 directories and 200,000 files, an EA on 1 % of the files: ScanTree of
//      "\" (goal: at most 0.4 times du -s), with one worker as well;
//   2. the memory the tree keeps per directory node (live heap bytes after the scan,
//      names included, and the part that is not the name);
//   3. 100,000 directories: the directory count (32 bits, no wrap) and the time.
// Each time is the median of seven runs; du runs between the scans so that both see
// the same state of the machine. `tree_scan_bench small` uses a tenth of the sizes;
// `tree_scan_bench [small] DIR` makes the trees in DIR, or uses the ones an earlier
// run left there, and keeps them.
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
#include <vector>

#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "tree/tree.h"
#include "ui/menu.h"
#include "bench_support.h"
#include "scan_trees.h"

namespace fs = std::filesystem;

// Live heap bytes of the blocks taken while Counting is on, as the program asks for
// them and as malloc's chunks hold them (glibc: the request and an 8-byte header
// rounded up to 16, at least 32). Off while the scans are timed.
std::atomic<bool> Counting{false};
std::atomic<std::int64_t> LiveRequested{0}, LiveChunks{0};

namespace {

using namespace bench;

std::int64_t ChunkOf(std::size_t n) { return static_cast<std::int64_t>(std::max<std::size_t>(32, (n + 8 + 15) / 16 * 16)); }

void* Take(std::size_t n)
{
    // The size and whether it was counted travel in front of the block, so that
    // delete can count it back.
    auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
    if (!p) throw std::bad_alloc();
    p[0] = n;
    p[1] = Counting.load(std::memory_order_relaxed) ? 1 : 0;
    if (p[1]) {
        LiveRequested += static_cast<std::int64_t>(n);
        LiveChunks += ChunkOf(n);
    }
    return p + 2;
}

void Give(void* q) noexcept
{
    if (!q) return;
    auto* p = static_cast<std::size_t*>(q) - 2;
    if (p[1]) {
        LiveRequested -= static_cast<std::int64_t>(p[0]);
        LiveChunks -= ChunkOf(p[0]);
    }
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return Take(n); }
void* operator new[](std::size_t n) { return Take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Take(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }

namespace {

}  // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    const int scale = argc > arg && std::string(argv[arg]) == "small" ? (++arg, 10) : 1;
    const bool keep = argc > arg;
    const fs::path base = keep ? fs::path(argv[arg])
                               : fs::temp_directory_path() / ("kyp-tree-bench-" + std::to_string(std::random_device{}()));
    const ScanTrees trees = MakeScanTrees(base, keep, scale, false);
    const fs::path& tree = trees.tree;
    const fs::path& wide = trees.wide;
    const bool madeBefore = trees.madeBefore;
    const std::vector<fs::path>& filePaths = trees.files;
    const int wideTop = trees.wideTop, wideSub = trees.wideSub;
    setenv("KYP_DRIVES", ("C=" + tree.string() + ";D=" + wide.string()).c_str(), 1);
    fs::current_path(tree);
    Os2ReloadDriveTable();
    if (!madeBefore) {
        FeaList ea;
        ea.list = {Fea{0, "COMMENT", {'n', 'o', 't', 'e'}}};
        const std::string root = tree.string();
        for (std::size_t i = 0; i < filePaths.size(); i += 100) {
            std::string rel = filePaths[i].string().substr(root.size());
            std::replace(rel.begin(), rel.end(), '/', '\\');
            DosSetPathEAs("C:" + rel, ea);
        }
        if (keep) std::ofstream(base / "done") << "made\n";
    }

    // The program's screen on the virtual terminal: the progress box is drawn as in use.
    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();

    // 1. The tree.
    const std::string du = "du -s " + Quote(tree.string()) + " >/dev/null";
    Shell(du);  // warm the caches
    ScanTree(3, "\\");
    const std::uint32_t dirs = TreeDrives[3].dirCount;
    std::printf("tree: %u directories, %llu bytes in files\n", dirs,
                static_cast<unsigned long long>(TreeDrives[3].treeRoot->treeBytes));
    for (std::uint16_t threads : {std::uint16_t{0}, std::uint16_t{1}}) {
        SetScanThreads(threads);
        const double duTime = MedianSeconds(7, [] {}, [&] { Shell(du); });
        const double scanTime = MedianSeconds(7, [] { ForgetTree(3); }, [] { ScanTree(3, "\\"); });
        std::printf("  ScanTree of \"\\\", %-28s %7.1f ms, du -s %7.1f ms: %.3f times\n",
                    threads ? "one worker" : "one worker per processor", scanTime * 1e3, duTime * 1e3,
                    scanTime / duTime);
    }
    SetScanThreads(0);

    // 2. Memory per node: what the tree holds once the scan is done.
    ForgetTree(3);
    Counting = true;
    ScanTree(3, "\\");
    Counting = false;
    const std::int64_t requested = LiveRequested, chunks = LiveChunks;
    std::uint64_t nameBytes = 0, nameChunks = 0;
    for (const DirNode* n = TreeDrives[3].treeRoot; n; n = NextPreOrder(n)) {
        const std::size_t size = std::char_traits<char>::length(n->name) + 1;
        nameBytes += size;
        nameChunks += static_cast<std::uint64_t>(ChunkOf(size));
    }
    const double nodes = TreeDrives[3].dirCount;
    std::printf("memory: %.1f bytes per node asked for (%.1f without the name), %.1f in malloc's chunks "
                "(%.1f without the name); sizeof(DirNode) %zu\n",
                requested / nodes, (requested - static_cast<double>(nameBytes)) / nodes, chunks / nodes,
                (chunks - static_cast<double>(nameChunks)) / nodes, sizeof(DirNode));

    // 3. 100,000 directories.
    const std::string duWide = "du -s " + Quote(wide.string()) + " >/dev/null";
    Shell(duWide);
    DosSelectDisk(4);
    const double wideDu = MedianSeconds(7, [] {}, [&] { Shell(duWide); });
    const double wideScan = MedianSeconds(7, [] { ForgetTree(4); }, [] { ScanTree(4, "\\"); });
    std::printf("wide: %u directories (expected %d): %.1f ms, du -s %.1f ms: %.3f times\n", TreeDrives[4].dirCount,
                wideTop * (wideSub + 1) + 1, wideScan * 1e3, wideDu * 1e3, wideScan / wideDu);

    ResetTree();
    vterm::Uninstall();
    fs::current_path("/");
    if (!keep) Shell("rm -rf " + Quote(base.string()));
    return 0;
}
