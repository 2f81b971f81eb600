// A tree of 20,000 directories (20 x 20 x 50 below the root, random sizes) saved as a
// tree file, then restored and shown in the directory list sorted by tree size, until
// the list waits for its first key: the tree file opened through the layer, its header
// checked, its records read and linked, the tree made the drive's, every path
// collected, sorted and the first page drawn on the virtual terminal. Goal: under
// 100 ms in all (median of seven rounds). Saving the tree is timed beside it, and
// `cat` of the file gives the cost of merely reading its bytes.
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

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "tree/dirlist.h"
#include "tree/menus.h"
#include "tree/tree.h"
#include "tree/treefile.h"
#include "ui/menu.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr int ROUNDS = 7;

DirNode* BuildTree()
{
    std::mt19937 random(11);
    ForgetTree(3);
    DirNode* root = CreatePathChain(3, "\\");
    auto add = [&](DirNode* parent, const std::string& name) {
        DirNode* n = NewDirNode(name, "bench", "bench");
        n->dirBytes = random() % 100000000;
        n->eaBytes = random() % 3 ? 0 : random() % 500;
        AppendChild(parent, n);
        return n;
    };
    for (int a = 0; a < 20; ++a) {
        DirNode* na = add(root, "Project" + std::to_string(a));
        for (int b = 0; b < 20; ++b) {
            DirNode* nb = add(na, "module_" + std::to_string(b));
            for (int c = 0; c < 50; ++c) add(nb, "source-directory-" + std::to_string(c));
        }
    }
    TreeDrives[3].dirCount = RecountTree(root);
    return root;
}

}  // namespace

int main()
{
    const fs::path base = fs::temp_directory_path() / ("kyp-treefile-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(base);
    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    Os2ReloadDriveTable();
    ResetShared();
    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();
    RegisterMenuMode(TreeBars);
    RegisterMenuMode(DirListBars);
    DirNode* built = BuildTree();
    const TreeFileHeader header{ProgramTitle, "C:  (EXT4) BENCH", FormatDate(TodayDate(), 0)};
    const fs::path file = base / "tree.kyt";
    auto save = [&] {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << TreeHeaderBytes(header);
        EncodeTreeRecords(built, [&](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
    };
    save();
    const std::uint32_t nodes = TreeDrives[3].dirCount;
    std::printf("a tree of %u directories, its file %llu bytes\n", nodes,
                static_cast<unsigned long long>(fs::file_size(file)));
    // The built tree stays apart from the drive's, which each round replaces.
    TreeDrives[3].treeRoot = nullptr;
    ListSortMode = 2;
    bool listed = false;
    auto restoreAndList = [&] {
        HFILE hf = 0;
        std::uint16_t action = 0;
        if (DosOpen("C:\\tree.kyt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE) != 0)
            std::fprintf(stderr, "cannot open the tree file\n");
        std::string head(TreeHeaderSize, '\0');
        std::uint32_t got = 0;
        DosRead(hf, head.data(), TreeHeaderSize, got);
        TreeFileHeader read;
        if (got != TreeHeaderSize || ParseTreeHeader(head, read) != 0) std::fprintf(stderr, "bad header\n");
        DirNode* root = nullptr;
        std::uint32_t count = 0;
        if (ReadTreeRecords(hf, root, count) != 0) std::fprintf(stderr, "bad records\n");
        DosClose(hf);
        ForgetTree(3);
        TreeDrives[3].treeRoot = root;
        TreeDrives[3].dirCount = count;
        TreeDrives[3].listSortMode = 0;
        std::uint16_t drive = 3;
        FlushKeys();
        PutKey(27, 0);
        ShowDirList(drive, root);
        // The list puts back the screen it covered; that it ran shows in the drive's
        // sort mode and in the Esc it took.
        listed = TreeDrives[3].listSortMode == 2 && KeyPending() == 0;
    };
    restoreAndList();
    if (!listed) std::fprintf(stderr, "the list did not run\n");
    const std::string cat = "cat " + Quote(file.string()) + " >/dev/null";
    std::vector<double> ours, saving, anchor;
    for (int i = 0; i < ROUNDS; ++i) {
        ours.push_back(Seconds(restoreAndList));
        saving.push_back(Seconds(save));
        anchor.push_back(Seconds([&] { std::system(cat.c_str()); }));
    }
    std::printf("restore and open the list by tree size: %.1f ms (goal < 100 ms); save: %.1f ms; cat of the file: %.1f ms\n",
                Median(ours) * 1e3, Median(saving) * 1e3, Median(anchor) * 1e3);
    ForgetTree(3);
    DiscardSubtree(built, 1);
    vterm::Uninstall();
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
