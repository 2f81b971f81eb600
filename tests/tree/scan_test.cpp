// Scanning real folders: the byte counts against find, the parallel scan against one
// worker and against a reading through the listing calls, links, partial scans,
// refreshing, stopping, deep trees, names the code page cannot show, and directories
// that vanish or become unreadable while the scan runs.
#include "tree/tree_fixture.h"

#include <random>
#include <set>

#include "base/shared.h"
#include "disk/drives.h"
#include "ui/progress.h"

namespace {

using namespace treetest;

// Drive 3 is C: here, and C() is the host folder behind it. Find and a plain recursive listing
// each give a second opinion on what a scan must hold.
class TreeScan : public TreeTest {
protected:
    // A failed scan is reported here but the root is still returned, possibly null, so callers
    // check it before using it.
    DirNode* Scan(const std::string& start = "\\")
    {
        EXPECT_EQ(ScanTree(3, start), 0);
        return TreeDrives[3].treeRoot;
    }

    // "./a/b" of find as the tree's "\a\b".
    static std::string TreePath(std::string found)
    {
        // Dropping the dot turns "./a/b" into "/a/b" and then "\a\b". The top folder, "." in
        // find's output, becomes empty and is mapped to "\", the root's NodePath.
        found.erase(0, 1);
        for (char& ch : found)
            if (ch == '/') ch = '\\';
        return found.empty() ? "\\" : found;
    }

    // path -> bytes, from lines "path<TAB>bytes".
    static std::map<std::string, std::uint64_t> Table(const std::string& text)
    {
        std::map<std::string, std::uint64_t> t;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t tab = line.find('\t');
            // The path ends at the first tab and the rest is the byte count. A line without a tab
            // is skipped, and a repeated path would keep its last count.
            if (tab != std::string::npos) t[TreePath(line.substr(0, tab))] = std::stoull(line.substr(tab + 1));
        }
        return t;
    }

    // A tree of about dirs directories, random in shape, with files of random sizes and
    // EAs on some directories.
    void MakeTree(const fs::path& top, int dirs, unsigned seed)
    {
        // The engine's output is used directly with %, not through a distribution, because the
        // standard fixes mt19937's sequence but not the distributions' results. A given seed
        // therefore yields the same shape and sizes with any library.
        std::mt19937 random(seed);
        std::vector<fs::path> made{top};
        fs::create_directories(top);
        for (int i = 1; i < dirs; ++i) {
            // The parent is drawn from directories that exist already, so creating one level is
            // enough. For i = 1 the list holds just top, so d1 always lies directly below it; the
            // parallel test relies on that for its link.
            const fs::path parent = made[random() % made.size()];
            made.push_back(parent / ("d" + std::to_string(i)));
            fs::create_directory(made.back());
        }
        for (std::size_t i = 0; i < made.size(); ++i) {
            // The file count is drawn once, before the loop, and is 0 to 3; the sizes are 0 to
            // 2999 bytes. Directories without files and files without bytes both occur.
            for (unsigned f = 0, n = random() % 4; f < n; ++f)
                WriteFile(made[i] / ("f" + std::to_string(f)), std::string(random() % 3000, 'x'));
        }
        FeaList ea;
        ea.list = {Fea{0, "COMMENT", {'n', 'o', 't', 'e'}}};
        // Starting at 1 leaves top without EAs. With 1500 directories the indices are 1, 38, 75
        // and so on up to 1481, which makes 41 directories with EAs.
        for (std::size_t i = 1; i < made.size(); i += 37) {
            std::string rel = fs::relative(made[i], C()).string();
            for (char& ch : rel)
                if (ch == '/') ch = '\\';
            DosSetPathEAs("C:\\" + rel, ea);
        }
    }

    // The tree as a reading through DosFindFirst2 gives it, a directory at a time,
    // each one's subdirectories in listing order: what a scan must equal.
    static std::uint64_t Reference(const std::string& path, std::uint32_t level, const std::string& name,
                                   std::uint64_t ea, std::uint16_t entered, std::string& out)
    {
        std::string mine;
        std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint16_t>>> subdirs;
        std::uint64_t own = 0;
        // A link is not listed: it gets its line with 0 bytes and nothing below, as the scan is
        // expected to treat it.
        if (entered == NODE_READ) {
            HDIR h = HDIR_CREATE;
            FileFindBuf buf;
            std::uint16_t count = 1;
            // The root's path already ends in a backslash, so "C:\" becomes "C:\*", while "C:\d1"
            // needs one added and becomes "C:\d1\*".
            APIRET rc = DosFindFirst2(path + (path.back() == '\\' ? "*" : "\\*"), h, 0x17, buf, count, 2);
            while (rc == 0) {
                // The entries for the directory itself and its parent must be left out, or the
                // recursion below would never end.
                if (buf.achName != "." && buf.achName != "..") {
                    if (buf.attrFile & FILE_DIRECTORY)
                        subdirs.push_back({buf.achName,
                                           {buf.cbList == 4 ? 0 : buf.cbList,
                                            static_cast<std::uint16_t>((buf.attrFile & FILE_LINK) ? NODE_LINK : NODE_READ)}});
                    else
                        own += buf.cbFile;
                }
                // Whatever ends the search, the end of the list or an error, ends the loop. A
                // directory that cannot be opened thus counts as empty.
                rc = DosFindNext(h, buf, count);
            }
            // The search is closed before the subdirectories are visited, so the recursion holds
            // one search open at a time, however deep the tree is.
            DosFindClose(h);
        }
        std::uint64_t total = own;
        std::string below;
        for (const auto& [sub, info] : subdirs)
            total += Reference(path + (path.back() == '\\' ? "" : "\\") + sub, level + 1, sub, info.first, info.second,
                               below);
        // The total is known only after the recursion, yet the directory's line must stand before
        // those of its subdirectories. Their lines are therefore gathered in below and appended
        // here, which gives the pre-order and field layout of Describe.
        out += std::to_string(level) + " " + name + " " + std::to_string(own) + " " + std::to_string(total) + " " +
               std::to_string(ea) + " p0 e" + std::to_string(entered) + "\n" + below;
        return total;
    }
};

TEST_F(TreeScan, ByteCountsAgreeWithFind)
{
    WriteFile(C() / "a.txt", std::string(100, 'a'));
    WriteFile(C() / "docs" / "readme", std::string(1234, 'r'));
    WriteFile(C() / "docs" / "sub" / "x", std::string(10, 'x'));
    WriteFile(C() / "docs" / "sub" / ".hidden", std::string(20, 'h'));
    fs::create_directories(C() / "docs" / "empty");
    WriteFile(C() / "Mid 1" / "f", std::string(5000, 'f'));
    WriteFile(C() / "Mid 1" / "deep" / "er" / "est" / "z", std::string(77, 'z'));
    fs::create_directories(C() / "big");
    // resize_file needs an existing file, so an empty one is made first. Growing it then sets the
    // size without writing 5 GB.
    std::ofstream(C() / "big" / "huge.bin").close();
    fs::resize_file(C() / "big" / "huge.bin", 5ull << 30);  // sparse, beyond 32 bits
    FeaList one, two;
    one.list = {Fea{0, "COMMENT", {'n', 'o', 't', 'e'}}};
    two.list = {Fea{0, "AUTHOR", {'m', 'e'}}, Fea{0, ".TYPE", {0xFD, 0xFF, 4, 0, 'T', 'e', 'x', 't'}}};
    ASSERT_EQ(DosSetPathEAs("C:\\docs", one), 0);
    ASSERT_EQ(DosSetPathEAs("C:\\Mid 1\\deep", two), 0);
    ASSERT_EQ(DosSetPathEAs("C:\\a.txt", two), 0);  // a file's EAs are no directory's

    DirNode* root = Scan();
    ASSERT_NE(root, nullptr);
    const std::string dir = Quote(C().string());
    // %h is the folder holding the file, so awk sums the sizes per directory, without those below.
    // The %.0f format prints the sums as whole digits; stoull would stop reading at a decimal
    // point or exponent.
    const auto own = Table(Sh("cd " + dir + " && find . ! -type d -printf '%s\\t%h\\n' | awk -F'\\t' "
                              "'{s[$2]+=$1} END {for (d in s) printf \"%s\\t%.0f\\n\", d, s[d]}'"));
    // Here a size is added to the file's folder and then to its ancestors, by cutting the last
    // component until "." is reached. The 10 bytes of ./docs/sub/x go to ./docs/sub, ./docs and
    // ".".
    const auto tree = Table(Sh("cd " + dir + " && find . ! -type d -printf '%s\\t%h\\n' | awk -F'\\t' "
                               "'{p=$2; for (;;) {t[p]+=$1; if (p==\".\") break; sub(/\\/[^\\/]*$/, \"\", p)}} "
                               "END {for (d in t) printf \"%s\\t%.0f\\n\", d, t[d]}'"));
    ASSERT_FALSE(own.empty());
    std::set<std::string> dirs;
    std::istringstream found(Sh("cd " + dir + " && find . -type d"));
    for (std::string line; std::getline(found, line);) dirs.insert(TreePath(line));

    std::set<std::string> nodes;
    for (DirNode* n = root; n; n = NextPreOrder(n)) {
        const std::string path = NodePath(n);
        nodes.insert(path);
        const auto o = own.find(path);
        const auto t = tree.find(path);
        // Find prints lines for files only, so a directory without any is missing from the table
        // and must count 0. "\Mid 1\deep" has no files of its own but 77 bytes in its tree;
        // "\docs\empty" is in neither table.
        EXPECT_EQ(n->dirBytes, o == own.end() ? 0 : o->second) << path;
        EXPECT_EQ(n->treeBytes, t == tree.end() ? 0 : t->second) << path;
        const std::uint64_t ea = path == "\\docs" ? FeaListSize(one) : path == "\\Mid 1\\deep" ? FeaListSize(two) : 0;
        EXPECT_EQ(n->eaBytes, ea) << path;
        EXPECT_EQ(n->pathOnly, 0) << path;
    }
    // Equal sets show that no directory is missing or invented. A set would hide a directory
    // entered twice, which the comparison of the counts then reveals.
    EXPECT_EQ(nodes, dirs);
    EXPECT_EQ(TreeDrives[3].dirCount, dirs.size());
    EXPECT_EQ(root->treeBytes, (5ull << 30) + 100 + 1234 + 30 + 5000 + 77);
    // A second scan reuses the tree that is there.
    EXPECT_EQ(ScanTree(3, "\\"), 0);
    EXPECT_EQ(TreeDrives[3].treeRoot, root);
}

TEST_F(TreeScan, ParallelScanGivesTheTreeOfASequentialReading)
{
    MakeTree(C(), 1500, 7);
    // The link leads from d1 back to the top, so a scan or reading that followed it would go round
    // in a loop.
    fs::create_directory_symlink("..", C() / "d1" / "up");
    std::string reference;
    Reference("C:\\", 0, "C:\\", 0, NODE_READ, reference);

    SetScanThreads(0);
    const std::string parallel = Describe(Scan());
    const std::uint32_t count = TreeDrives[3].dirCount;
    // Without this the second scan would reuse the tree already there, and the comparison would
    // set the parallel result against itself.
    ForgetTree(3);
    SetScanThreads(1);
    const std::string single = Describe(Scan());
    EXPECT_EQ(parallel, single);
    // The texts are compared whole, so the order of siblings counts too: however the workers
    // finish, children must stand in listing order.
    EXPECT_EQ(parallel, reference);
    EXPECT_EQ(count, 1501u);  // the link too
}

TEST_F(TreeScan, LinksAreListedAndNeverFollowed)
{
    WriteFile(C() / "x.txt", std::string(12, 'x'));
    fs::create_directories(C() / "a" / "real");
    fs::create_directory_symlink(".", C() / "a" / "loop");
    fs::create_directory_symlink("..", C() / "a" / "up");
    fs::create_directory_symlink("/", C() / "a" / "root");
    fs::create_symlink("../x.txt", C() / "a" / "file.lnk");
    DirNode* root = Scan();
    ASSERT_NE(root, nullptr);
    std::multiset<std::string> lines;
    std::istringstream described(Describe(root));
    for (std::string line; std::getline(described, line);) lines.insert(line);
    // A multiset, because the host lists the children of a in no fixed order. The link to a file
    // counts with its target's 12 bytes, not the 8 characters of "../x.txt", so the root totals 12
    // + 12 = 24. The directory links show e1 and no bytes.
    EXPECT_EQ(lines, (std::multiset<std::string>{"0 C:\\ 12 24 0 p0 e0", "1 a 12 12 0 p0 e0", "2 real 0 0 0 p0 e0",
                                                 "2 loop 0 0 0 p0 e1", "2 up 0 0 0 p0 e1", "2 root 0 0 0 p0 e1"}));
    EXPECT_EQ(TreeDrives[3].dirCount, 6u);
    // Not even a refresh of a link itself reads what it leads to.
    DirNode* link = At(root, "\\a\\root");
    EXPECT_EQ(RefreshSubtree(link), 0);
    EXPECT_EQ(link->firstChild, nullptr);
}

TEST_F(TreeScan, APartialScanHoldsThePathChainAndTheWholeSubtree)
{
    WriteFile(C() / "A" / "B" / "C" / "f", "123");
    WriteFile(C() / "A" / "B" / "b", "12");
    WriteFile(C() / "A" / "a", "1");
    fs::create_directories(C() / "A" / "other");
    DirNode* root = Scan("\\A\\B");
    ASSERT_NE(root, nullptr);
    // The root and A are marked p1 because they were not read: A shows 0 bytes of its own although
    // it holds a file, and its subdirectory other is missing. The 5 bytes are the 2 in B plus the
    // 3 in C.
    EXPECT_EQ(Describe(root), "0 C:\\ 0 5 0 p1 e0\n"
                              "1 A 0 5 0 p1 e0\n"
                              "2 B 2 5 0 p0 e0\n"
                              "3 C 3 3 0 p0 e0\n");
    EXPECT_EQ(TreeDrives[3].dirCount, 4u);
    // Refreshing the root reads the whole drive and drops the chain.
    TreeCursor = At(root, "\\A\\B\\C");
    ASSERT_EQ(RefreshSubtree(root), 0);
    // The refresh replaced the node the cursor pointed to, so the cursor must be cleared rather
    // than left pointing at freed memory. The root node itself survives and can be used further.
    EXPECT_EQ(TreeCursor, nullptr);
    // Now the root, A, B, C and other are there.
    EXPECT_EQ(RecountTree(root), 5u);
    EXPECT_EQ(root->pathOnly, 0);
    EXPECT_NE(LookUpPath(root, "\\A\\other"), nullptr);
}

TEST_F(TreeScan, WhatChangesADriveForgetsItsTree)
{
    fs::create_directories(C() / "a");
    // The tree must exist first, or the null root checked below would prove nothing.
    ASSERT_NE(Scan(), nullptr);
    ForgetDriveTree(3);  // as a quick format or a detach asks (installed by JoinSubsystems)
    EXPECT_EQ(TreeDrives[3].treeRoot, nullptr);
    EXPECT_EQ(TreeDrives[3].dirCount, 0u);
}

TEST_F(TreeScan, ADriveWithOnlyFilesIsOneNode)
{
    WriteFile(C() / "a", std::string(10, 'a'));
    WriteFile(C() / "b", std::string(32, 'b'));
    DirNode* root = Scan();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Describe(root), "0 C:\\ 42 42 0 p0 e0\n");
    EXPECT_EQ(TreeDrives[3].dirCount, 1u);
    // The host's free space varies, so the test asks only that the scan has replaced the marker
    // for an unknown value.
    EXPECT_NE(TreeDrives[3].freeKB, TreeDriveState::FreeUnknown);
}

TEST_F(TreeScan, AScanWritesTheVolumeLabelAndEmptiesTheBasePath)
{
    fs::create_directories(C() / "a");
    FsInfo info;
    info.volumeLabel = "TREEDISK";
    ASSERT_EQ(DosSetFSInfo(3, 2, info), 0);
    // Values left from earlier use, set so that the scan's clearing of them can be seen.
    TreeDrives[3].listBasePath = "\\OLD";
    TreeDrives[3].listSortMode = 2;
    Scan();
    EXPECT_EQ(Drives[3].volumeLabel, "TREEDISK");
    EXPECT_EQ(TreeDrives[3].listBasePath, "");
    EXPECT_EQ(TreeDrives[3].listSortMode, 0);
}

TEST_F(TreeScan, EscStopsAScanAndARefresh)
{
    MakeTree(C(), 200, 3);
    // The key is queued before the scan begins, so it is already waiting when the scan first
    // looks. The result 27 is the code of Esc.
    testsupport::QueueKey(KEY_ESC);
    EXPECT_EQ(ScanTree(3, "\\"), 27);
    EXPECT_EQ(TreeDrives[3].treeRoot, nullptr);
    EXPECT_EQ(TreeDrives[3].dirCount, 0u);
    // The scan must have taken the key; one left over would stop the next scan as well.
    EXPECT_EQ(KeyPending(), 0);

    DirNode* root = Scan();
    ASSERT_NE(root, nullptr);
    const std::string before = Describe(root);
    // Kept as a pointer, so that the check after the stopped refresh tells the same nodes from
    // equal new ones.
    DirNode* first = root->firstChild;
    // A change on disk makes the stopped refresh tell: had it kept anything it read, the
    // description would differ from the earlier one.
    fs::create_directories(C() / "added");
    testsupport::QueueKey(KEY_ESC);
    EXPECT_EQ(RefreshSubtree(root), 27);
    EXPECT_EQ(root->firstChild, first);  // the old children came back
    RecountTree(root);
    EXPECT_EQ(Describe(root), before);
    // Without Esc the refresh sees the new directory.
    ASSERT_EQ(RefreshSubtree(root), 0);
    // The refresh leaves dirCount at the 200 of the full scan, while the recount finds the new
    // directory too: 201.
    EXPECT_EQ(RecountTree(root), TreeDrives[3].dirCount + 1);
    EXPECT_NE(LookUpPath(root, "\\added"), nullptr);
}

TEST_F(TreeScan, TwoThousandLevels)
{
    // Deeper than one host path reaches: made a level at a time.
    ASSERT_TRUE(HaveTool("python3"));
    // Each step makes and enters one directory by its short relative name, so no call sees the
    // full path. The file of 7 bytes lands in the deepest one.
    ASSERT_EQ(std::system(("python3 -c \"import os; os.chdir(" + Quote(C().string()) +
                           "); [(os.mkdir('a'), os.chdir('a')) for i in range(2000)]; open('z', 'w').write('zzzzzzz')\"")
                              .c_str()),
              0);
    DirNode* root = Scan();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(TreeDrives[3].dirCount, 2001u);
    DirNode* deepest = root;
    while (deepest->firstChild) deepest = deepest->firstChild;
    EXPECT_EQ(deepest->level, 2000u);
    EXPECT_EQ(deepest->dirBytes, 7u);
    EXPECT_EQ(root->treeBytes, 7u);
    // Two characters a level, a backslash and the name: 2000 * 2 = 4000.
    EXPECT_EQ(NodePath(deepest).size(), 4000u);
    EXPECT_EQ(FindNodeByPath(root, NodePath(deepest)), deepest);
    // A refresh of a directory whose path the layer still takes reads the rest again.
    DirNode* middle = deepest;
    while (middle->level > 100) middle = middle->parent;
    // This frees the old nodes below middle, deepest among them, so from here on the test uses
    // just the root.
    ASSERT_EQ(RefreshSubtree(middle), 0);
    EXPECT_EQ(RecountTree(root), 2001u);
    EXPECT_EQ(root->treeBytes, 7u);
}

TEST_F(TreeScan, NamesTheCodePageCannotShowStayReachable)
{
    fs::create_directories(C() / "\xE6\x97\xA5\xE6\x9C\xAC" / "inner");  // 日本
    fs::create_directories(C() / "K\xC3\xA4se");                            // Käse
    fs::create_directories(C() / "a:b");
    WriteFile(C() / "\xE6\x97\xA5\xE6\x9C\xAC" / "inner" / "f", "12345");
    DirNode* root = Scan();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(TreeDrives[3].dirCount, 5u);
    EXPECT_EQ(root->treeBytes, 5u);
    // The name a node carries may differ from the host's, but the path built from it must still
    // lead back to the directory, both for a query and for changing to it. The root is tried
    // separately after the loop.
    for (DirNode* n = root->firstChild; n; n = NextPreOrder(n)) {
        FileStatus st;
        EXPECT_EQ(DosQPathInfo("C:" + NodePath(n), 1, st), 0) << NodePath(n);
        EXPECT_TRUE(st.attrFile & FILE_DIRECTORY) << NodePath(n);
        EXPECT_EQ(ChangeToNode(n), 0) << NodePath(n);
    }
    EXPECT_EQ(ChangeToNode(root), 0);
}

// A directory far down a wide one vanishes, or becomes unreadable, while the scan is
// held up by a box: the scan's boxes come, and the rest of the tree is whole.
class TreeScanChanges : public TreeScan {
protected:
    // The tests alter directories from position 5500 on, while the walk is held at its third
    // result, so those are still unread when the change is made. The highest position used is
    // 5999.
    static constexpr int Wide = 6000;

    void SetUp() override
    {
        TreeScan::SetUp();
        const fs::path wide = C() / "wide";
        fs::create_directories(wide);
        // Each of the 6000 directories gets one file of one byte, so a directory that could not be
        // read lowers the total by exactly 1.
        ASSERT_EQ(std::system(("cd " + Quote(wide.string()) + " && seq -f 's%g' " + std::to_string(Wide) +
                               " | xargs mkdir && for i in $(seq " + std::to_string(Wide) + "); do printf x > s$i/f; done")
                                  .c_str()),
                  0);
        // The subdirectories in the order the walk takes them.
        for (const auto& e : fs::directory_iterator(wide)) order_.push_back(e.path().filename().string());
        ASSERT_EQ(order_.size(), static_cast<std::size_t>(Wide));
    }

    // Runs the scan as the program; the third result of the walk fails once, so the
    // scan waits in its box until the test has changed the tree.
    void ScanHeldUp(const std::function<void()>& change)
    {
        Os2FailNextCalls(1, ERROR_NOT_READY, "DosWalkNext", 2);
        // The result goes to a member, since the scan is still running when this function returns.
        Run([this] { result_ = ScanTree(3, "\\"); });
        ASSERT_TRUE(testsupport::WaitFor([this] { return Shows("DosWalkNext()"); }, 20000)) << vterm::Screen();
        // The order matters: the box keeps the scan waiting, so the tree must be changed before
        // the key lets it go on.
        change();
        Key('Y');
    }
    // Answers each "Continue ?" box with answer until the scan ends; the texts shown.
    std::vector<std::string> Answer(KeyCode answer)
    {
        std::vector<std::string> boxes;
        while (!done_) {
            // The wait is short so that the end of the scan is noticed, and done_ is asked again
            // because the scan may end during the wait, when no box is left to answer.
            if (!vterm::WaitForInput(100) || done_) continue;
            // The screen is read before the key is sent, since the answer takes the box away.
            boxes.push_back(vterm::Screen());
            Key(answer);
        }
        Finish();
        return boxes;
    }

    std::vector<std::string> order_;
    // Neither 0 nor 27, so a scan that never returned cannot pass for one that did.
    int result_ = -1;
};

TEST_F(TreeScanChanges, VanishedDirectoriesAskToContinue)
{
    const std::vector<std::string> gone = {order_[5500], order_[5700], order_[5900]};
    ScanHeldUp([&] {
        for (const std::string& name : gone) fs::remove_all(C() / "wide" / name);
    });
    const std::vector<std::string> boxes = Answer('Y');
    // The loop below indexes boxes by the position in gone, so a different number must end the
    // test here. It also expects the boxes in the order of the walk.
    ASSERT_EQ(boxes.size(), gone.size());
    for (std::size_t i = 0; i < gone.size(); ++i) {
        EXPECT_NE(boxes[i].find("C:\\wide\\" + gone[i]), std::string::npos) << boxes[i];
        EXPECT_NE(boxes[i].find("Continue ?"), std::string::npos) << boxes[i];
    }
    EXPECT_EQ(result_, 0);
    DirNode* root = TreeDrives[3].treeRoot;
    ASSERT_NE(root, nullptr);
    // The root, wide and its 6000 subdirectories. Those that vanished keep their nodes, with 0
    // bytes, because their names had already been listed; the total is 6000 - 3 = 5997.
    EXPECT_EQ(TreeDrives[3].dirCount, 2u + Wide);
    EXPECT_EQ(root->treeBytes, static_cast<std::uint64_t>(Wide) - gone.size());
    for (const std::string& name : gone) {
        DirNode* n = At(root, "\\wide\\" + name);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->dirBytes, 0u);
    }
    // The last directory in the order, beyond the last one that vanished, shows that the scan went
    // on after the final box.
    EXPECT_EQ(At(root, "\\wide\\" + order_[5999])->dirBytes, 1u);
}

TEST_F(TreeScanChanges, NoToContinueStopsTheScan)
{
    ScanHeldUp([&] { fs::remove_all(C() / "wide" / order_[5800]); });
    const std::vector<std::string> boxes = Answer('N');
    EXPECT_EQ(boxes.size(), 1u);
    // Answering no gives the same result as Esc, and no partial tree is kept.
    EXPECT_EQ(result_, 27);
    EXPECT_EQ(TreeDrives[3].treeRoot, nullptr);
}

TEST_F(TreeScanChanges, UnreadableDirectoriesAreSilentAndEmpty)
{
    // Permission bits do not keep root out, so under root the test runs again as another user. An
    // empty verdict means that run passed; any other text is shown as the failure.
    if (IsRoot()) {
        const std::string verdict = RerunAsNobody();
        if (verdict == "unavailable") GTEST_SKIP() << "root reads every directory and cannot run this as nobody";
        EXPECT_EQ(verdict, "");
        return;
    }
    // This one is closed before the scan starts, the two in shut while it is held up, so both
    // cases are covered.
    WriteFile(C() / "closed" / "sub" / "secret", "s");
    fs::permissions(C() / "closed", fs::perms::none);
    const std::vector<std::string> shut = {order_[5600], order_[5800]};
    ScanHeldUp([&] {
        for (const std::string& name : shut) fs::permissions(C() / "wide" / name, fs::perms::none);
    });
    // Unlike a vanished directory, one that denies access brings no box. The box of the hold-up
    // itself was already answered in ScanHeldUp.
    EXPECT_TRUE(Answer('Y').empty());
    EXPECT_EQ(result_, 0);
    DirNode* root = TreeDrives[3].treeRoot;
    ASSERT_NE(root, nullptr);
    DirNode* closed = At(root, "\\closed");
    EXPECT_EQ(closed->firstChild, nullptr);
    EXPECT_EQ(closed->treeBytes, 0u);
    for (const std::string& name : shut) EXPECT_EQ(At(root, "\\wide\\" + name)->dirBytes, 0u);
    // 6000 - 2 = 5998; the byte below closed is not counted either.
    EXPECT_EQ(root->treeBytes, static_cast<std::uint64_t>(Wide) - shut.size());
}

}  // namespace
