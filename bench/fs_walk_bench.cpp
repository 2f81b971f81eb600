// Tree walk speed, side by side with `du -s` in one run, on trees made for the purpose
// in a temporary folder:
//   1. 20,000 directories and 200,000 files, an EA on 1 % of the files: the walk with
//      the tree scan's options (EA sizes of directories, sizes of files, one worker
//      per processor),
//      the same with other options and worker counts, the walk through the public
//      listing calls, and `du -s` (goal for the walk: well under 0.4 times du -s);
//   2. 100,000 directories: the directory count (32 bits, no wrap) and the time.
// Each figure is the median of seven runs (three for the public calls).
// `fs_walk_bench small` uses a tenth of the sizes; `fs_walk_bench [small] DIR` makes
// the trees in DIR, or uses the ones an earlier run left there, and keeps them.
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
#include "bench_support.h"
#include "scan_trees.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

struct Count {
    std::uint32_t dirs = 0, entries = 0, errors = 0;
    std::uint64_t bytes = 0, eaBytes = 0;
};

// What the tree scan does with the results, short of building nodes.
Count Walk(const std::string& path, std::uint16_t fsEas, std::uint16_t threads, bool fileAttrs)
{
    Count n;
    HWALK hw = 0;
    if (DosWalkOpen(path, WalkOptions{fsEas, threads, fileAttrs}, hw) != 0) return n;
    WalkDir dir;
    while (DosWalkNext(hw, dir) == 0) {
        ++n.dirs;
        if (dir.rc) ++n.errors;
        for (const WalkEntry& e : dir.entries) {
            ++n.entries;
            if (e.attrFile & FILE_DIRECTORY) {
                if (e.cbList > 4) n.eaBytes += e.cbList;
            } else {
                n.bytes += e.cbFile;
            }
        }
    }
    DosWalkClose(hw);
    return n;
}

// The same walk through DosFindFirst2 level 2, a directory at a time.
long PublicWalk(const std::string& dir)
{
    long n = 0;
    std::vector<std::string> subdirs;
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    APIRET rc = DosFindFirst2(dir + "\\*", h, 0x17, buf, count, 2);
    while (rc == 0) {
        ++n;
        if ((buf.attrFile & FILE_DIRECTORY) && !(buf.attrFile & FILE_LINK) && buf.achName != "." && buf.achName != "..")
            subdirs.push_back(buf.achName);
        rc = DosFindNext(h, buf, count);
    }
    DosFindClose(h);
    for (const std::string& s : subdirs) n += PublicWalk(dir + "\\" + s);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    const int scale = argc > arg && std::string(argv[arg]) == "small" ? (++arg, 10) : 1;
    const bool keep = argc > arg;
    const fs::path base = keep ? fs::path(argv[arg])
                               : fs::temp_directory_path() / ("kyp-walk-bench-" + std::to_string(std::random_device{}()));
    const ScanTrees trees = MakeScanTrees(base, keep, scale, true);
    const fs::path& tree = trees.tree;
    const fs::path& wide = trees.wide;
    const bool madeBefore = trees.madeBefore;
    const std::vector<fs::path>& made = trees.dirs;
    const std::vector<fs::path>& filePaths = trees.files;
    const int wideTop = trees.wideTop, wideSub = trees.wideSub;
    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    fs::current_path(base);
    Os2ReloadDriveTable();
    // 1 % of the files and of the directories get an EA.
    if (!madeBefore) {
        FeaList ea;
        ea.list = {Fea{0, "COMMENT", {'n', 'o', 't', 'e'}}};
        const std::string root = base.string();
        auto os2 = [&](const fs::path& p) {
            std::string rel = p.string().substr(root.size());
            std::replace(rel.begin(), rel.end(), '/', '\\');
            return "C:" + rel;
        };
        for (std::size_t i = 0; i < filePaths.size(); i += 100) DosSetPathEAs(os2(filePaths[i]), ea);
        for (std::size_t i = 0; i < made.size(); i += 100) DosSetPathEAs(os2(made[i]), ea);
        if (keep) std::ofstream(base / "done") << "made\n";
    }

    // 1. The tree.
    const std::string du = "du -s " + Quote(tree.string()) + " >/dev/null";
    Shell(du);  // warm the caches
    Count count = Walk("C:\\tree", WALK_EAS_DIRS, 0, false);
    std::printf("tree: %u directories, %u entries, %llu bytes in files, %llu EA bytes of directories\n", count.dirs,
                count.entries, static_cast<unsigned long long>(count.bytes),
                static_cast<unsigned long long>(count.eaBytes));
    struct Variant {
        const char* what;
        std::uint16_t fsEas, threads;
        bool fileAttrs;
    };
    const Variant variants[] = {
        {"tree scan (EA sizes of directories), one worker per processor", WALK_EAS_DIRS, 0, false},
        {"the same with the stored attributes of files", WALK_EAS_DIRS, 0, true},
        {"EA sizes and attributes of every entry (File Find)", WALK_EAS_ALL, 0, true},
        {"sizes only (disk usage)", WALK_EAS_NONE, 0, false},
        {"tree scan, 4 workers", WALK_EAS_DIRS, 4, false},
        {"tree scan, 1 worker", WALK_EAS_DIRS, 1, false},
        {"File Find, 1 worker", WALK_EAS_ALL, 1, true},
    };
    // du -s runs between the variants so that both see the same state of the machine.
    std::vector<double> duTimes;
    for (const Variant& v : variants) {
        const double duTime = MedianSeconds(7, [&] { Shell(du); });
        duTimes.push_back(duTime);
        const double walkTime = MedianSeconds(7, [&] { count = Walk("C:\\tree", v.fsEas, v.threads, v.fileAttrs); });
        std::printf("  %-62s %7.1f ms, du -s %7.1f ms: %.3f times\n", v.what, walkTime * 1e3, duTime * 1e3,
                    walkTime / duTime);
    }
    long listed = 0;
    const double publicTime = MedianSeconds(3, [&] { listed = PublicWalk("C:\\tree"); });
    const double duTime = MedianSeconds(7, [&] { Shell(du); });
    std::printf("  %-62s %7.1f ms, du -s %7.1f ms: %.3f times (%ld entries)\n",
                "the public calls (DosFindFirst2 level 2)", publicTime * 1e3, duTime * 1e3, publicTime / duTime,
                listed);

    // 2. 100,000 directories.
    const std::string duWide = "du -s " + Quote(wide.string()) + " >/dev/null";
    Shell(duWide);
    const double wideDu = MedianSeconds(7, [&] { Shell(duWide); });
    const double wideWalk = MedianSeconds(7, [&] { count = Walk("C:\\wide", WALK_EAS_DIRS, 0, false); });
    std::printf("wide: %u directories (expected %d), %u errors: %.1f ms, du -s %.1f ms: %.3f times\n", count.dirs,
                wideTop * (wideSub + 1) + 1, count.errors, wideWalk * 1e3, wideDu * 1e3, wideWalk / wideDu);

    fs::current_path("/");
    if (!keep) Shell("rm -rf " + Quote(base.string()));
    return 0;
}
