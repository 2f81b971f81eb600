// The trees the tree-walk and tree-scan benchmarks run on, made under base: "tree",
// 20 x 10 x 99 directories (9 at the bottom with the small scale) with ten files of up
// to 4 KiB in each; and "wide", 100 directories (10 small) of 1,000 empty ones each.
// A base given by the user and marked "done" is used as it is, unmade.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace bench {

struct ScanTrees {
    std::filesystem::path tree, wide;
    bool madeBefore = false;
    int wideTop = 0, wideSub = 1000;
    std::vector<std::filesystem::path> dirs;   // every directory below tree
    std::vector<std::filesystem::path> files;  // the files made (none when made before)
};

// mixedNames: the files get one of eight extensions ("", ".c", ".tar.gz" ...), else ".dat".
inline ScanTrees MakeScanTrees(const std::filesystem::path& base, bool keep, int scale, bool mixedNames)
{
    namespace fs = std::filesystem;
    ScanTrees t;
    t.tree = base / "tree";
    t.wide = base / "wide";
    t.madeBefore = keep && fs::exists(base / "done");
    t.wideTop = 100 / scale;
    const int top = 20, mid = 10, leaves = scale == 1 ? 99 : 9, files = 10;
    std::mt19937 random(1);
    for (int a = 0; a < top; ++a) {
        const fs::path tp = t.tree / ("top" + std::to_string(a));
        t.dirs.push_back(tp);
        for (int m = 0; m < mid; ++m) {
            const fs::path mp = tp / ("Mid " + std::to_string(m));
            t.dirs.push_back(mp);
            for (int l = 0; l < leaves; ++l) t.dirs.push_back(mp / ("leaf_" + std::to_string(l)));
        }
    }
    std::printf("%s %zu directories with %zu files in %s ...\n", t.madeBefore ? "using" : "making", t.dirs.size() + 1,
                t.dirs.size() * files, base.c_str());
    if (t.madeBefore) return t;
    const std::string block(4096, 'x');
    for (const fs::path& d : t.dirs) {
        fs::create_directories(d);
        for (int f = 0; f < files; ++f) {
            static const char* const kExt[] = {".txt", ".c", ".H", ".tar.gz", "", ".jpg", ".INI", ".pdf"};
            const fs::path p = d / ("file_" + std::to_string(f) + (mixedNames ? kExt[random() % 8] : ".dat"));
            std::ofstream(p, std::ios::binary).write(block.data(), static_cast<std::streamsize>(random() % 4096));
            t.files.push_back(p);
        }
    }
    for (int a = 0; a < t.wideTop; ++a) {
        const fs::path tp = t.wide / ("w" + std::to_string(a));
        fs::create_directories(tp);
        Shell("cd " + Quote(tp.string()) + " && seq -f 'd%g' " + std::to_string(t.wideSub) + " | xargs mkdir");
    }
    return t;
}

}  // namespace bench
