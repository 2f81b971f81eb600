// The directory list: the four sort modes against the sums find and awk compute for a
// fixture drive, the order as a strict weak one, each filter condition (sizes in 64
// bits), the line layout with its scrolled form and the K/M/G/T of sizes too wide,
// the print file; and on the screen: the header, the status line, every key with its
// edge cases (an empty list, the ends, a search that fails), Return and Esc back in the
// tree view.
#include "tree/tree_fixture.h"

#include <algorithm>
#include <map>

#include "base/format.h"
#include "base/shared.h"
#include "tree/dirlist.h"
#include "tree/view_internal.h"

namespace {

using namespace treetest;

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

// The expected row of one directory, from the host's tools.
struct Sums {
    std::string path;  // "\OS2\SYSTEM"
    std::uint64_t dir = 0, tree = 0;
};

// Every directory below dir with the bytes of the files directly in it and in its
// whole subtree, summed by awk over find's listing.
std::vector<Sums> HostSums(const fs::path& dir)
{
    const std::string awk =
        "cd " + Quote(dir.string()) +
        " && { find . -type d -printf 'd %h/%f\\n'; find . -type f -printf '%s %h\\n'; } | awk '"
        "$1 == \"d\" { sub(/^\\.\\/\\./, \".\", $2); seen[$2] = 1; next } "
        "{ own[$2] += $1; n = split($2, p, \"/\"); path = p[1]; all[path] += $1; "
        "  for (i = 2; i <= n; i++) { path = path \"/\" p[i]; all[path] += $1 } } "
        "END { for (d in seen) printf \"%d %d %s\\n\", own[d], all[d], d }'";
    std::vector<Sums> out;
    std::istringstream in(Sh(awk));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Sums s;
        std::string path;
        fields >> s.dir >> s.tree;
        std::getline(fields >> std::ws, path);
        if (path == ".") path = "";
        else path = path.substr(1);
        std::replace(path.begin(), path.end(), '/', '\\');
        s.path = path.empty() ? "\\" : path;
        out.push_back(s);
    }
    return out;
}

std::string Upper(std::string s)
{
    UpperText(s);
    return s;
}

std::vector<std::string> Paths(const DirList& list)
{
    std::vector<std::string> out;
    for (const DirListEntry& e : list) out.push_back(e.path);
    return out;
}

class DirListFixture : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // Sizes chosen so that each mode gives another order, with one tie.
        WriteFile(C() / "root.txt", std::string(7, 'r'));
        WriteFile(C() / "OS2" / "a", std::string(3000, 'a'));
        WriteFile(C() / "OS2" / "SYSTEM" / "b", std::string(5000, 'b'));
        WriteFile(C() / "OS2" / "SYSTEM" / "c", std::string(10, 'c'));
        WriteFile(C() / "OS2ALT" / "d", std::string(4000, 'd'));
        WriteFile(C() / "docs" / "e", std::string(2500, 'e'));
        WriteFile(C() / "docs" / "sys" / "f", std::string(4000, 'f'));
        WriteFile(C() / "docs" / "sys" / "deep" / "g", std::string(1, 'g'));
        fs::create_directories(C() / "Empty");
        ASSERT_EQ(ScanTree(3, "\\"), 0);
    }
};

// ---- Contents and order -----------------------------------------------------------------

TEST_F(DirListFixture, EverySortModeAgainstFindAndAwk)
{
    const std::vector<Sums> sums = HostSums(C());
    ASSERT_EQ(sums.size(), 8u);
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        DirList list;
        ASSERT_EQ(CollectDirList(3, list), 8u);
        SortDirList(list, mode);
        std::vector<Sums> expected = sums;
        std::sort(expected.begin(), expected.end(), [mode](const Sums& a, const Sums& b) {
            if (mode == 1 && a.dir != b.dir) return a.dir > b.dir;
            if (mode == 2 && a.tree != b.tree) return a.tree > b.tree;
            return Upper(a.path) < Upper(b.path);
        });
        ASSERT_EQ(list.size(), expected.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].path, expected[i].path) << i;
            EXPECT_EQ(list[i].node->dirBytes, expected[i].dir) << expected[i].path;
            EXPECT_EQ(list[i].node->treeBytes, expected[i].tree) << expected[i].path;
        }
    }
    // By tree size: the root first, then the largest first-level branch.
    DirList list;
    CollectDirList(3, list);
    SortDirList(list, 2);
    EXPECT_EQ(list[0].path, "\\");
    EXPECT_EQ(list[1].path, "\\OS2");
    // By name: a path before the paths it begins, case aside; upper-cased letters come
    // before "\" (\OS2, \OS2ALT, \OS2\SYSTEM).
    SortDirList(list, 0);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"\\", "\\docs", "\\docs\\sys", "\\docs\\sys\\deep", "\\Empty",
                                                      "\\OS2", "\\OS2ALT", "\\OS2\\SYSTEM"}));
}

TEST(DirListOrder, AStrictWeakOrderOnEqualSizesAndPathsThatBeginOthers)
{
    DirNode* root = BuildTree("A(B) AB a(b) A_ ab B");
    for (DirNode* n = root; n; n = NextPreOrder(n)) n->dirBytes = 5;
    DirList list;
    CollectDirList(3, list);
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        for (const auto& x : list) {
            EXPECT_FALSE(CompareDirNodes(x, x, mode)) << x.path;
            for (const auto& y : list) {
                if (&x != &y) {
                    EXPECT_NE(CompareDirNodes(x, y, mode), CompareDirNodes(y, x, mode)) << x.path << y.path;
                }
                for (const auto& z : list) {
                    if (CompareDirNodes(x, y, mode) && CompareDirNodes(y, z, mode)) {
                        EXPECT_TRUE(CompareDirNodes(x, z, mode));
                    }
                }
            }
        }
        DirList sorted = list;
        SortDirList(sorted, mode);
        // "\A" before "\A\B" before "\A_"; the two cases of a path next to each other.
        const std::vector<std::string> paths = Paths(sorted);
        auto at = [&](const char* p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
        EXPECT_LT(at("\\A"), at("\\A\\B"));
        EXPECT_LT(at("\\A\\B"), at("\\A_"));
        EXPECT_EQ(std::abs(at("\\A") - at("\\a")), 1);
        EXPECT_EQ(std::abs(at("\\AB") - at("\\ab")), 1);
    }
    ForgetTree(3);
}

TEST(DirListFilter, EachConditionAndSizesInSixtyFourBits)
{
    DirNode* root = BuildTree("OS2(SYSTEM(DLL)) OS2ALT OTHER(OS2)");
    TreeDrives[3].treeRoot->eaBytes = 0;
    At(root, "\\OS2\\SYSTEM")->dirBytes = 6 * GiB;  // past 32 bits in bytes and in KB x 1000
    At(root, "\\OS2ALT")->dirBytes = 4 * GiB;
    At(root, "\\OTHER")->eaBytes = 300;
    RecountTree(root);
    auto listed = [] {
        DirList list;
        CollectDirList(3, list);
        return Paths(list);
    };
    ResetDirList();
    EXPECT_FALSE(DirFilterOn(3));
    EXPECT_EQ(listed().size(), 7u);
    // The base path is a beginning of the text: \OS2ALT too, \OTHER\OS2 not.
    TreeDrives[3].listBasePath = "\\OS2";
    EXPECT_TRUE(DirFilterOn(3));
    EXPECT_EQ(listed(), (std::vector<std::string>{"\\OS2", "\\OS2\\SYSTEM", "\\OS2\\SYSTEM\\DLL", "\\OS2ALT"}));
    TreeDrives[3].listBasePath.clear();
    // 5,000,000 KB: 5 GB, which 32 bits would wrap.
    MinTreeKB = 5000000;
    EXPECT_EQ(listed(), (std::vector<std::string>{"\\", "\\OS2", "\\OS2\\SYSTEM"}));
    MinTreeKB = 0;
    MinDirKB = 4294968;  // 4,294,968,000 bytes: just above 4 GiB
    EXPECT_EQ(listed(), (std::vector<std::string>{"\\OS2\\SYSTEM"}));
    MinDirKB = 0;
    MinEABytes = 300;
    EXPECT_EQ(listed(), (std::vector<std::string>{"\\OTHER"}));
    MinEABytes = 0;
    // One level: the root and its children.
    MaxLevels = 1;
    EXPECT_EQ(listed(), (std::vector<std::string>{"\\", "\\OS2", "\\OS2ALT", "\\OTHER"}));
    MaxLevels = 2;
    EXPECT_EQ(listed().size(), 6u);
    // All at once.
    MinTreeKB = 1;
    TreeDrives[3].listBasePath = "\\OS2";
    EXPECT_EQ(listed(), (std::vector<std::string>{"\\OS2", "\\OS2\\SYSTEM", "\\OS2ALT"}));
    ResetDirList();
    TreeDrives[3].listBasePath.clear();
    ForgetTree(3);
}

// ---- The lines ----------------------------------------------------------------------------

TEST(DirListLines, ColumnsScrollingAndSizesTooWide)
{
    DirNode* root = BuildTree("OS2");
    DirNode* os2 = root->firstChild;
    os2->treeBytes = 1234567;
    os2->dirBytes = 1000;
    os2->eaBytes = 50;
    const DirListEntry e{os2, "\\OS2", "\\OS2", 1};
    EXPECT_EQ(DirListLine(e, 0), " 1,234,567" + std::string(4, ' ') + "     1,000" + std::string(6, ' ') + "   50" +
                                     std::string(6, ' ') + "\\OS2");
    EXPECT_EQ(DirListHeader(0), "Bytes in Tree     Directory      EAs     Path");
    EXPECT_EQ(DirListHeader(0).find("Directory"), 18u);
    EXPECT_EQ(DirListHeader(0).find("EAs"), 33u);
    EXPECT_EQ(DirListHeader(0).find("Path"), 41u);
    EXPECT_EQ(DirListHeader(1).find("Path"), 31u);
    EXPECT_EQ(DirListHeader(1).find("EAs"), std::string::npos);
    // Scrolled: "..." at 28 and the path from its character 10 x step at 31.
    const std::string path = "\\" + std::string(9, 'a') + "\\" + std::string(9, 'b') + "\\ccc";
    const DirListEntry deep{os2, path, path, 1};
    EXPECT_EQ(DirListLine(deep, 1).substr(24), "    ...\\bbbbbbbbb\\ccc");
    EXPECT_EQ(DirListLine(deep, 2).substr(28), "...\\ccc");
    EXPECT_EQ(DirListLine(deep, 9).substr(28), "...");
    // Too wide for their columns: the same width with a unit, the columns in place.
    os2->treeBytes = 5 * 1024 * GiB;  // 5 TiB
    os2->dirBytes = 123456789012;
    os2->eaBytes = 12345678;
    const std::string wide = DirListLine(e, 0);
    EXPECT_EQ(wide.substr(41), "\\OS2");
    for (const auto& [from, width] : {std::pair{0, 10}, {14, 10}, {30, 5}}) {
        const std::string column = wide.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(width));
        SCOPED_TRACE(column);
        EXPECT_NE(std::string("KMGT").find(column.back()), std::string::npos);
        EXPECT_EQ(column.find('*'), std::string::npos);
    }
    ForgetTree(3);
}

// ---- On the screen ------------------------------------------------------------------------

class DirListScreen : public DirListFixture {
protected:
    void SetUp() override
    {
        DirListFixture::SetUp();
        ResetDirList();
    }
    void Open()
    {
        Run([this] {
            std::uint16_t drive = 3;
            result_ = TreeView(drive);
        });
        ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }, 20000))
            << vterm::Screen();
        Key(KEY_TAB);
        ASSERT_TRUE(Shows("Bytes in Tree")) << vterm::Screen();
    }
    void Leave()
    {
        Key(KEY_ESC);
        Key(KEY_ESC);
        EXPECT_TRUE(testsupport::WaitFor([this] { return done_.load(); })) << vterm::Screen();
        Stop();
    }
    void TypeText(const std::string& text)
    {
        for (char ch : text) Key(static_cast<KeyCode>(static_cast<unsigned char>(ch)));
    }
    // The path on the list row that carries the bar.
    static std::string Current()
    {
        for (int row = 2; row <= 21; ++row)
            if (vterm::Attr(row, 41) == AttrPanelBar) return testsupport::Trim(vterm::Line(row).substr(41, 38));
        return "";
    }
    static std::string Row(int row) { return vterm::Line(row); }
    int result_ = -1;
};

TEST_F(DirListScreen, LayoutStatusAndTheSortModes)
{
    Open();
    EXPECT_EQ(Row(1).substr(0, 45), "Bytes in Tree     Directory      EAs     Path");
    // Sorted by Size at first: \OS2\SYSTEM (5,010) leads.
    EXPECT_EQ(Row(2).substr(41, 11), "\\OS2\\SYSTEM");
    EXPECT_EQ(Row(2).substr(0, 10), "     5,010");
    EXPECT_EQ(Row(2).substr(14, 10), "     5,010");
    EXPECT_EQ(Current(), "\\");  // the tree's cursor, the root
    const std::string status = Row(22);
    EXPECT_EQ(status.rfind("C:\\ Vol: ", 0), 0u) << status;
    EXPECT_NE(status.find("Count:    6/    8"), std::string::npos) << status;  // the root, sixth by size
    EXPECT_NE(status.find("Free(KB): "), std::string::npos) << status;
    EXPECT_NE(status.find("Filter: OFF"), std::string::npos) << status;
    EXPECT_EQ(TreeDrives[3].listSortMode, 1);

    Key('S');
    ASSERT_TRUE(Shows("Sort Mode")) << vterm::Screen();
    EXPECT_TRUE(Shows("Treesize"));
    Key('T');
    EXPECT_EQ(ListSortMode, 2);
    EXPECT_EQ(Row(2).substr(41, 1), "\\");
    EXPECT_EQ(Row(3).substr(41, 4), "\\OS2");
    EXPECT_EQ(Current(), "\\");  // the current entry stays the current one
    Key('S');
    Key('N');
    EXPECT_EQ(ListSortMode, 0);
    EXPECT_EQ(Row(3).substr(41, 5), "\\docs");
    Key('S');
    Key(KEY_ESC);
    EXPECT_EQ(ListSortMode, 0);
    Leave();
}

TEST_F(DirListScreen, MovingAtTheEndsFindNextZoomAndReturn)
{
    ListSortMode = 0;
    Open();
    EXPECT_EQ(Current(), "\\");
    Key(KEY_UP);  // at the top: stays
    EXPECT_EQ(Current(), "\\");
    Key(KEY_CTRL_END);
    EXPECT_EQ(Current(), "\\OS2\\SYSTEM");
    Key(KEY_DOWN);
    EXPECT_EQ(Current(), "\\OS2\\SYSTEM");
    Key(KEY_PGDN);
    EXPECT_EQ(Current(), "\\OS2\\SYSTEM");
    Key(KEY_HOME);
    EXPECT_EQ(Current(), "\\");
    Key(KEY_END);
    EXPECT_EQ(Current(), "\\OS2\\SYSTEM");  // fewer lines than a page
    Key(KEY_PGUP);
    EXPECT_EQ(Current(), "\\");
    // Find: in any case, from the first entry; Next from the one after the current.
    Key('F');
    ASSERT_TRUE(Shows("Find Directory")) << vterm::Screen();
    TypeText("sys");
    Key(KEY_ENTER);
    EXPECT_EQ(Current(), "\\docs\\sys");
    EXPECT_NE(Row(22).find("Count:    3/    8"), std::string::npos) << Row(22);
    Key('N');
    EXPECT_EQ(Current(), "\\docs\\sys\\deep");
    Key('N');
    EXPECT_EQ(Current(), "\\OS2\\SYSTEM");
    Key('N');
    EXPECT_TRUE(Shows("No match")) << vterm::Screen();
    Key(KEY_ENTER);
    EXPECT_EQ(Current(), "\\OS2\\SYSTEM");
    // Z: the path in a box, nothing else.
    Key('Z');
    EXPECT_TRUE(Shows("\\OS2\\SYSTEM")) << vterm::Screen();
    Key(KEY_ENTER);
    EXPECT_EQ(Current(), "\\OS2\\SYSTEM");
    // Return: the tree's cursor goes there.
    Key(KEY_ENTER);
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }));
    ASSERT_NE(TreeCursor, nullptr);
    EXPECT_EQ(NodePath(TreeCursor), "\\OS2\\SYSTEM");
    // Esc leaves it where it was.
    Key(KEY_TAB);
    Key(KEY_CTRL_HOME);
    Key(KEY_ESC);
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }));
    EXPECT_EQ(NodePath(TreeCursor), "\\OS2\\SYSTEM");
    Key(KEY_ESC);
    EXPECT_TRUE(testsupport::WaitFor([this] { return done_.load(); })) << vterm::Screen();
    Stop();
}

TEST_F(DirListScreen, TheFilterBoxAndAListThatKeepsNothing)
{
    ListSortMode = 0;
    Open();
    Key(KEY_CTRL_END);  // \OS2\SYSTEM
    Key(KEY_UP);
    Key(KEY_UP);        // \OS2
    EXPECT_EQ(Current(), "\\OS2");
    Key(KEY_CTRL_F);
    ASSERT_TRUE(Shows("Basepath:")) << vterm::Screen();
    for (const char* label : {"Bytes in Tree >= :", "Bytes in Dir  >= :", "Bytes in EAs  >= :", "Levels  :", "(KB)"})
        EXPECT_TRUE(Shows(label)) << label;
    Key(KEY_ESC);
    EXPECT_NE(Row(22).find("Filter: OFF"), std::string::npos);
    EXPECT_NE(Row(22).find("/    8"), std::string::npos);
    // Enter takes the preset: the current entry's path.
    Key(KEY_CTRL_F);
    Key(KEY_ENTER);
    EXPECT_EQ(TreeDrives[3].listBasePath, "\\OS2");
    EXPECT_NE(Row(22).find("Filter: ON"), std::string::npos) << Row(22);
    EXPECT_NE(Row(22).find("Count:    1/    3"), std::string::npos) << Row(22);
    EXPECT_EQ(Row(3).substr(41, 7), "\\OS2ALT");
    // A limit nothing reaches: an empty list, whose keys do nothing.
    TreeDrives[3].listBasePath.clear();
    MinTreeKB = 4000000000u;
    Key(KEY_CTRL_F);
    Key(KEY_ENTER);
    EXPECT_NE(Row(22).find("Count:    0/    0"), std::string::npos) << Row(22);
    for (KeyCode k : {KeyCode{KEY_DOWN}, KeyCode{KEY_UP}, KeyCode{KEY_PGDN}, KeyCode{KEY_CTRL_END}, KeyCode{KEY_HOME},
                      KeyCode{KEY_RIGHT}, KeyCode{'Z'}})
        Key(k);
    EXPECT_EQ(Current(), "");
    const DirNode* before = TreeCursor;
    Key(KEY_ENTER);  // nothing to choose: back in the tree, its cursor kept
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }));
    EXPECT_EQ(TreeCursor, before);
    Key(KEY_ESC);
    EXPECT_TRUE(testsupport::WaitFor([this] { return done_.load(); })) << vterm::Screen();
    Stop();
}

TEST_F(DirListScreen, LongPathsScrollInStepsOfTen)
{
    const std::string deep = "\\" + std::string(30, 'x') + "\\" + std::string(30, 'y');
    fs::create_directories(C() / std::string(30, 'x') / std::string(30, 'y'));
    ForgetTree(3);
    ASSERT_EQ(ScanTree(3, "\\"), 0);
    ListSortMode = 0;
    Open();
    Key(KEY_RIGHT);
    EXPECT_EQ(Row(1).substr(31, 4), "Path");
    EXPECT_EQ(Row(1).find("EAs"), std::string::npos);
    const int row = 2 + 9;  // the last of the ten paths by name
    EXPECT_EQ(Row(row).substr(28, 3), "...");
    EXPECT_EQ(Row(row).substr(31, 48), deep.substr(10, 48));
    Key(KEY_RIGHT);
    Key(KEY_RIGHT);
    Key(KEY_RIGHT);  // past the last step (the end of the longest path): stays on it
    EXPECT_EQ(Row(row).substr(31, deep.size() - 20), deep.substr(20));
    Key(KEY_CTRL_LEFT);
    EXPECT_EQ(Row(1).substr(41, 4), "Path");
    EXPECT_EQ(Row(row).substr(41, 38), deep.substr(0, 38));
    Leave();
}

TEST_F(DirListScreen, AnotherDriveIsScannedAndListed)
{
    fs::create_directories(root_ / "d" / "only-on-d" / "below");
    Map("C=" + C().string() + ";D=" + (root_ / "d").string());
    Open();
    Key('L');
    ASSERT_TRUE(Shows("Set Current Drive")) << vterm::Screen();
    Key('D');
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(22).rfind("D:\\ Vol:", 0) == 0; })) << vterm::Screen();
    EXPECT_NE(Row(22).find("/    3"), std::string::npos) << Row(22);
    EXPECT_TRUE(Shows("\\only-on-d\\below"));
    EXPECT_EQ(CurrentDrive(), 4);
    // Return: the tree view of D: with its cursor on the entry chosen.
    Key(KEY_CTRL_END);
    Key(KEY_ENTER);
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }));
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(22).rfind("D:\\", 0) == 0; })) << vterm::Screen();
    ASSERT_NE(TreeCursor, nullptr);
    EXPECT_EQ(RootOf(TreeCursor), TreeDrives[4].treeRoot);
    Key(KEY_ESC);
    EXPECT_TRUE(testsupport::WaitFor([this] { return done_.load(); })) << vterm::Screen();
    Stop();
}

TEST_F(DirListScreen, PrintFile)
{
    DateTime now = testsupport::DateTimeOf(5, 3, 2024, 14, 7, 9);
    vterm::SetDateTime(now);
    const fs::path out = C() / "list.prn";  // typed as the host path it is
    Open();
    Key('P');
    ASSERT_TRUE(Shows("Print file:")) << vterm::Screen();
    TypeText(out.string());
    Key(KEY_ENTER);
    DirList list;
    CollectDirList(3, list);
    SortDirList(list, ListSortMode);
    Leave();
    std::string expected = "Volume: ";
    expected.resize(35, ' ');
    expected += "Directories: 8";
    expected.resize(60, ' ');
    expected += "Date:  5.03.24\r\n\r\n";
    for (const DirListEntry& e : list) expected += DirListLine(e, 0) + "\r\n";
    EXPECT_EQ(Slurp(out), expected);
    EXPECT_NE(expected.find("     5,010         5,010"), std::string::npos) << expected;
}

}  // namespace
