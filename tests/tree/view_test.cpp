// The tree view: the drawing of lines (connectors, names cut at 12, collapsed and
// off-screen marks, sizes), the size texts, and the keys and mouse on the screen with
// their edge cases, the directory check, rescans, the routines other subsystems
// install, the print file and a tree of 100,000 directories.
#include "tree/tree_fixture.h"

#include "base/shared.h"
#include "panel/display.h"
#include "tree/hooks.h"
#include "tree/view_internal.h"

namespace {

using namespace treetest;

// The line-drawing bytes as letters, so that lines read in a test: | bar, + tee,
// ` corner, T fork, - line, > hidden to the right, < from the left, * EA mark.
char Plain(unsigned char c)
{
    switch (c) {
    case 0xB3: return '|';
    case 0xC3: return '+';
    case 0xC0: return '`';
    case 0xC2: return 'T';
    case 0xC4: return '-';
    case 0x10: return '>';
    case 0x11: return '<';
    case 0x07: return '*';
    default: return static_cast<char>(c);
    }
}

std::string TrimEnd(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The display lines of a tree as text, drawn for the screen from level first.
std::vector<std::string> Drawn(DirNode* root, int first = 0)
{
    TreeGeometry g = ScreenGeometry();
    g.firstLevel = first;
    std::vector<DirNode*> heads;
    int depth = 0;
    CollectLines(root, heads, depth);
    std::vector<std::string> out;
    std::vector<TreeCell> cells;
    for (DirNode* h : heads) {
        RenderTreeLine(h, g, cells);
        std::string s;
        for (const TreeCell& c : cells) s += Plain(static_cast<unsigned char>(c.ch));
        out.push_back(TrimEnd(s));
    }
    return out;
}

// A screen row as text (code-page bytes, line bytes as above).
std::string ScreenRow(int row, int from = 0, int to = 79)
{
    std::string s;
    for (int col = from; col <= to; ++col) s += Plain(vterm::Char(row, col));
    return TrimEnd(s);
}

class TreeDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::StartProgramScreen();
        ResetTree();
    }
    void TearDown() override
    {
        ResetTree();
        vterm::Uninstall();
    }
};

TEST_F(TreeDrawing, ConnectorsNamesAndMarks)
{
    DirNode* root = BuildTree("A(A1 A2(X)) VeryLongName123 B(B1(B11)) Twelve_chars");
    EXPECT_EQ(Drawn(root), (std::vector<std::string>{
                               "  C:\\---------T-A-----------T-A1",
                               "              |             `-A2------------X",
                               "              +-VeryLong ...",
                               "              +-B-------------B1------------B11",
                               "              `-Twelve_chars",
                           }));
    // Collapsed: the line runs to the end of the level, the mark follows.
    At(root, "\\B")->collapsed = 1;
    At(root, "\\A\\A2")->eaBytes = 30;
    EXPECT_EQ(Drawn(root)[3], "              +-B----------->");
    EXPECT_EQ(Drawn(root)[1], "              |             `*A2------------X");
    // Scrolled one level to the right: bars and heads of level 0 leave, a line that
    // comes from the left starts with its arrow (a fork keeps its fork).
    At(root, "\\B")->collapsed = 0;
    EXPECT_EQ(Drawn(root, 1), (std::vector<std::string>{
                                  "T-A-----------T-A1",
                                  "|             `*A2------------X",
                                  "+-VeryLong ...",
                                  "+-B-------------B1------------B11",
                                  "`-Twelve_chars",
                              }));
    DirNode* only = BuildTree("Only(Deeper)");
    EXPECT_EQ(Drawn(only, 1)[0], "<-Only----------Deeper");
}

TEST_F(TreeDrawing, FiveLevelsFitThenTheLineRunsOffToTheRight)
{
    DirNode* root = BuildTree("L1(L2(L3(L4(L5(L6)))))");
    // Levels 0 to 4 in 14 columns each; level 5 lies beyond the edge.
    EXPECT_EQ(Drawn(root)[0],
              "  C:\\-----------L1------------L2------------L3------------L4------------------>");
    EXPECT_EQ(Drawn(root)[0].size(), 79u);
    TreeSizeMode = 1;
    // Three levels of 20 columns with the sizes.
    EXPECT_EQ(Drawn(root)[0], "  C:\\(  1B)-----------L1(  1B)------------L2(  1B)---------------------------->");
}

TEST_F(TreeDrawing, SizesAndTheLimit)
{
    DirNode* root = BuildTree("Equal Below Above Zero");
    At(root, "\\Equal")->dirBytes = 2000;
    At(root, "\\Below")->dirBytes = 1999;
    At(root, "\\Above")->dirBytes = 2'600'000;
    At(root, "\\Zero")->dirBytes = 0;
    RecountTree(root);
    TreeSizeMode = 1;
    TreeSizeLimit = 2000;
    const std::vector<std::string> lines = Drawn(root);
    EXPECT_EQ(lines[0], "  C:\\---------------T-Equal(  2K)");
    EXPECT_EQ(lines[1], "                    +-Below");
    EXPECT_EQ(lines[2], "                    +-Above(  3M)");
    EXPECT_EQ(lines[3], "                    `-Zero");
    // Shown sizes are highlighted once a limit is set; without one they are plain.
    TreeGeometry g = ScreenGeometry();
    std::vector<TreeCell> cells;
    RenderTreeLine(At(root, "\\Equal"), g, cells);  // the head of line 0 is the root
    std::vector<DirNode*> heads;
    int depth = 0;
    CollectLines(root, heads, depth);
    RenderTreeLine(heads[0], g, cells);
    EXPECT_EQ(cells[29].role, TREE_SIZE_HIGH);
    EXPECT_EQ(cells[2].role, TREE_NORMAL);  // the root's own size (2,602,000) counts too
    TreeSizeLimit = 0;
    RenderTreeLine(heads[0], g, cells);
    EXPECT_EQ(cells[29].role, TREE_NORMAL);
    // The other sizes.
    TreeSizeMode = 2;
    EXPECT_EQ(Drawn(root)[0], "  C:\\(  3M)---------T-Equal(  2K)");
    TreeSizeMode = 3;
    At(root, "\\Below")->eaBytes = 1500;
    EXPECT_EQ(Drawn(root)[1], "                    +*Below(1500)");
}

TEST(TreeSizes, FormatSize)
{
    struct Case {
        std::uint64_t size;
        int mode;
        const char* text;
    };
    for (const Case& c : {
             Case{0, 1, ""}, Case{0, 3, ""}, Case{1, 1, "(  1B)"}, Case{999, 2, "(999B)"}, Case{1000, 1, "(  1K)"},
             Case{1500, 1, "(  2K)"}, Case{1499, 1, "(  1K)"}, Case{999'499, 1, "(999K)"}, Case{999'500, 1, "(  1M)"},
             Case{2'600'000, 1, "(  3M)"}, Case{999'499'999, 2, "(999M)"}, Case{999'500'000, 2, "(  1G)"},
             Case{1'600'000'000, 1, "(  2G)"}, Case{999'500'000'000, 1, "(  1T)"},
             Case{5'000'000'000'000'000'000ull, 1, "(  5E)"}, Case{~0ull, 2, "( 18E)"}, Case{1, 3, "(   1)"},
             Case{1500, 3, "(1500)"}, Case{9999, 3, "(9999)"}, Case{10'000, 3, "( 10K)"},
             Case{2'600'000, 3, "(  3M)"}}) {
        EXPECT_EQ(FormatSize(c.size, c.mode), c.text) << c.size << " mode " << c.mode;
    }
    EXPECT_EQ(ShortNodeName("Fifteen_chars15"), "Fifteen_ ...");
    EXPECT_EQ(ShortNodeName("Twelve_chars"), "Twelve_chars");
}

// ---- The view on the screen ---------------------------------------------------------------

std::vector<std::string> EaCalls, ShellCalls, HelpCalls, DeleteCalls, RenameCalls, CaseCalls, MakeCalls;
int DeleteResult = 0;

class TreeViewTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        for (auto* v : {&EaCalls, &ShellCalls, &HelpCalls, &DeleteCalls, &RenameCalls, &CaseCalls, &MakeCalls}) v->clear();
        DeleteResult = 0;
        // Each test installs the routines it wants (the program joined its own).
        SetTreeFileOps(TreeFileOps{});
        SetTreeEaViewer(nullptr);
        SetTreeShell(nullptr);
        SetTreeHelp(nullptr);
    }
    void TearDown() override
    {
        SetTreeFileOps(TreeFileOps{});
        SetTreeEaViewer(nullptr);
        SetTreeShell(nullptr);
        SetTreeHelp(nullptr);
        TreeTest::TearDown();
    }

    // The view of drive C: as the program; returns when it waits for a key.
    void Open()
    {
        Run([this] {
            std::uint16_t drive = 3;
            result_ = TreeView(drive);
            drive_ = drive;
        });
        ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }, 20000))
            << vterm::Screen();
    }
    void Leave()
    {
        Key(KEY_ESC);
        EXPECT_TRUE(testsupport::WaitFor([this] { return done_.load(); })) << vterm::Screen();
        Stop();
    }
    // The name under the cursor bar and the row and column it is drawn at.
    struct Bar {
        std::string name;
        int row = -1, col = -1;
    };
    static Bar CursorBar()
    {
        for (int row = 2; row <= 19; ++row)
            for (int col = 0; col < 79; ++col)
                if (const std::uint8_t attr = vterm::Attr(row, col);
                    attr == TreeRoleAttr(TREE_CURSOR) || attr == TreeRoleAttr(TREE_MARKED_CURSOR)) {
                    Bar b{"", row, col};
                    while (col < 79 && vterm::Attr(row, col) == attr) b.name += static_cast<char>(vterm::Char(row, col++));
                    return b;
                }
        return {};
    }
    static std::string Cursor() { return CursorBar().name; }

    int result_ = -1;
    std::uint16_t drive_ = 0;
};

TEST_F(TreeViewTest, ScreenStatusLineAndIndicators)
{
    WriteFile(C() / "docs" / "a.txt", std::string(1500, 'a'));
    fs::create_directories(C() / "docs" / "old");
    fs::create_directories(C() / "src");
    FsInfo info;
    info.volumeLabel = "WORK";
    ASSERT_EQ(DosSetFSInfo(3, 2, info), 0);
    Open();
    EXPECT_EQ(Cursor(), "C:\\");  // the panel's directory, the root
    const std::string status = ScreenRow(22);
    EXPECT_EQ(status.rfind("C:\\ Vol: WORK", 0), 0u) << status;
    EXPECT_NE(status.find("Count:     4"), std::string::npos) << status;
    EXPECT_NE(status.find("Free(KB): "), std::string::npos) << status;
    EXPECT_EQ(status.substr(status.size() - 14), "Mode: Standard") << status;
    EXPECT_EQ(vterm::Char(1, 79), 0x18);   // the line indicator's ends
    EXPECT_EQ(vterm::Char(20, 79), 0x19);
    EXPECT_EQ(vterm::Char(21, 0), 0x1B);   // the level indicator's ends
    EXPECT_EQ(vterm::Char(21, 79), 0x1A);
    Key(KEY_F2);
    EXPECT_NE(ScreenRow(22).find("Mode: Bytes in Directory"), std::string::npos);
    Key(KEY_F2);
    EXPECT_NE(ScreenRow(22).find("Mode: Bytes in Subtrees"), std::string::npos);
    Key(KEY_F2);
    EXPECT_NE(ScreenRow(22).find("Mode: EAs related to Dir."), std::string::npos);
    Key(KEY_F2);
    EXPECT_NE(ScreenRow(22).find("Mode: Standard"), std::string::npos);
    // Ctrl+F: the limit in units of 1000 bytes; Esc keeps the one there is.
    Key(KEY_CTRL_F);
    ASSERT_TRUE(Shows("Size Limit (KB)"));
    Key('2');
    Key(KEY_ENTER);
    EXPECT_EQ(TreeSizeLimit, 2000u);
    Key(KEY_CTRL_F);
    Key('7');
    Key(KEY_ESC);
    EXPECT_EQ(TreeSizeLimit, 2000u);
    Leave();
    EXPECT_EQ(result_, 0);
}

TEST_F(TreeViewTest, SizeModeNarrowsToThreeLevelsAndKeepsTheCursorLevelShown)
{
    BuildTree("L1(L2(L3(L4(L5(L6)))))");
    Open();
    for (int i = 0; i < 5; ++i) Key(KEY_RIGHT);
    EXPECT_EQ(Cursor(), "L5");
    EXPECT_EQ(CursorBar().col, (5 - 1) * 14 + 2);  // level 1 in the leftmost column
    Key(KEY_F2);
    EXPECT_EQ(Cursor(), "L5");
    EXPECT_EQ(CursorBar().col, (5 - 3) * 20 + 2);  // three levels of 20
    Key(KEY_F2);
    Key(KEY_F2);
    Key(KEY_F2);
    EXPECT_EQ(CursorBar().col, (5 - 3) * 14 + 2);  // the levels shown stay where they are
    Leave();
}

TEST_F(TreeViewTest, LeftUpDownAndTheirNeighbours)
{
    DirNode* root = BuildTree("A(A1(A11) A2(A21(A211))) B(B1) C");
    (void)root;
    Open();
    Key(KEY_DOWN);  // from the root: nothing of its depth below
    EXPECT_EQ(Cursor(), "C:\\");
    Key(KEY_RIGHT);
    EXPECT_EQ(Cursor(), "A");
    Key(KEY_DOWN);
    EXPECT_EQ(Cursor(), "B");
    Key(KEY_LEFT);  // a first-level directory that is not the first child
    EXPECT_EQ(Cursor(), "B");
    Key(KEY_UP);
    Key(KEY_LEFT);  // the first child shares the root's line
    EXPECT_EQ(Cursor(), "C:\\");
    // A11 (line 0) has no sibling: Down takes the nearest level-3 node below, A21.
    Key(KEY_RIGHT);
    Key(KEY_RIGHT);
    Key(KEY_RIGHT);
    EXPECT_EQ(Cursor(), "A11");
    Key(KEY_DOWN);
    EXPECT_EQ(Cursor(), "A21");
    Key(KEY_DOWN);  // nothing of level 3 further down
    EXPECT_EQ(Cursor(), "A21");
    Key(KEY_UP);
    EXPECT_EQ(Cursor(), "A11");
    Key(KEY_LEFT);
    Key(KEY_DOWN);
    EXPECT_EQ(Cursor(), "A2");
    Key(KEY_DOWN);  // level 2 on a later line: B1
    EXPECT_EQ(Cursor(), "B1");
    Key('\\');
    EXPECT_EQ(Cursor(), "C:\\");
    Leave();
}

TEST_F(TreeViewTest, PageKeysOnAHundredLines)
{
    std::string text;
    for (int i = 0; i < 100; ++i) text += "D" + std::to_string(i) + " ";
    BuildTree(text);  // line 0: the root and D0; line n: Dn
    Open();
    Key(KEY_RIGHT);
    for (int i = 0; i < 10; ++i) Key(KEY_DOWN);
    EXPECT_EQ(Cursor(), "D10");
    Key(KEY_PGDN);
    EXPECT_EQ(Cursor(), "D29");
    Key(KEY_PGUP);
    EXPECT_EQ(Cursor(), "D10");
    for (int i = 0; i < 80; ++i) Key(KEY_DOWN);
    EXPECT_EQ(Cursor(), "D90");
    Key(KEY_PGDN);
    EXPECT_EQ(Cursor(), "D99");
    EXPECT_EQ(CursorBar().row, 19);
    Key(KEY_PGUP);
    EXPECT_EQ(Cursor(), "D80");
    Key(KEY_HOME);
    EXPECT_EQ(Cursor(), "C:\\");
    EXPECT_EQ(CursorBar().row, 2);
    Leave();
}

TEST_F(TreeViewTest, PgUpPassesASiblingsSubtreeInOneStep)
{
    std::string big = "Big(";
    for (int i = 0; i < 30; ++i) big += "S" + std::to_string(i) + " ";
    BuildTree(big + ") After Last");
    Open();
    Key(KEY_END);
    EXPECT_EQ(Cursor(), "Last");
    Key(KEY_PGUP);  // After, then Big with its 30 lines at once
    EXPECT_EQ(Cursor(), "Big");
    Leave();
}

TEST_F(TreeViewTest, EndExpandsEverythingAndLandsOnTheLastLine)
{
    DirNode* root = BuildTree("A(A1) B(B1(B11 B12(Deep)))");
    At(root, "\\B")->collapsed = 1;
    At(root, "\\A")->collapsed = 1;
    Open();
    Key(KEY_END);
    EXPECT_EQ(Cursor(), "Deep");
    EXPECT_EQ(At(root, "\\B")->collapsed + At(root, "\\A")->collapsed, 0);
    EXPECT_EQ(CursorBar().row, 2 + 2);  // lines: root-A-A1, B-B1-B11, B12-Deep
    Leave();
}

TEST_F(TreeViewTest, ShowHideLevelsAndTheLevelScroll)
{
    DirNode* root = BuildTree("A(A1(A11)) B(B1)");
    Open();
    Key(KEY_RIGHT);
    Key(KEY_RIGHT);
    Key(KEY_RIGHT);
    EXPECT_EQ(Cursor(), "A11");
    Key('1');  // first level only: the cursor climbs to A
    EXPECT_EQ(Cursor(), "A");
    EXPECT_NE(ScreenRow(2).find("A--"), std::string::npos);
    EXPECT_EQ(ScreenRow(2).find("A1"), std::string::npos);
    Key('+');
    EXPECT_NE(ScreenRow(2).find("A1--"), std::string::npos);
    Key('-');
    EXPECT_EQ(ScreenRow(2).find("A1"), std::string::npos);
    Key('2');
    EXPECT_NE(ScreenRow(2).find("A1"), std::string::npos);
    EXPECT_EQ(ScreenRow(2).find("A11"), std::string::npos);
    Key('0');
    EXPECT_NE(ScreenRow(2).find("A11"), std::string::npos);
    EXPECT_EQ(At(root, "\\A\\A1")->collapsed, 0);
    // Ctrl+Right from the leftmost column goes into the first child.
    Key(KEY_HOME);
    Key(KEY_CTRL_RIGHT);
    EXPECT_EQ(Cursor(), "A");
    EXPECT_EQ(CursorBar().col, 2);
    Key(KEY_CTRL_LEFT);
    EXPECT_EQ(CursorBar().col, 16);
    Key(KEY_CTRL_LEFT);  // FirstLevel is 0 already
    EXPECT_EQ(CursorBar().col, 16);
    Leave();
}

TEST_F(TreeViewTest, FindNextFindAndNoMatch)
{
    BuildTree("Alpha(Sub) Beta(Alps) Gamma");
    Open();
    Key('F');
    ASSERT_TRUE(Shows("Find Directory"));
    for (char ch : std::string("al")) Key(ch);
    Key(KEY_ENTER);
    EXPECT_EQ(Cursor(), "Alpha");  // post-order: Sub, Alpha, Alps, Beta, Gamma
    EXPECT_EQ(FindPattern, "AL");
    Key('N');
    EXPECT_EQ(Cursor(), "Alps");
    Key('N');  // Alps is the last match in post-order: no wrap-around
    EXPECT_TRUE(Shows("No match"));
    Key(KEY_ENTER);
    EXPECT_EQ(Cursor(), "Alps");
    Leave();
}

TEST_F(TreeViewTest, ZoomCheckAndTheDirectoryThatHasGone)
{
    fs::create_directories(C() / "docs" / "Letters" / "old");
    FeaList ea;
    ea.list = {Fea{0, "COMMENT", {'n', 'o', 't', 'e'}}};
    ASSERT_EQ(DosSetPathEAs("C:\\docs\\Letters", ea), 0);
    Open();
    while (Cursor() != "Letters") Key(KEY_RIGHT);
    Key('Z');
    EXPECT_TRUE(Shows("Full Path:"));
    EXPECT_TRUE(Shows("\\docs\\Letters"));
    EXPECT_TRUE(Shows("Extended Attributes: " + FormatNumber(FeaListSize(ea), 5, NumGrouped) + " Bytes"));
    Key(KEY_ENTER);
    // The directory goes; the next key that needs it finds that out.
    fs::remove_all(C() / "docs" / "Letters");
    Key('Z');
    EXPECT_TRUE(Shows("Directory no longer valid"));
    Key(KEY_ENTER);
    EXPECT_EQ(Cursor(), "docs");  // an only child: its parent
    EXPECT_EQ(TreeDrives[3].dirCount, 2u);
    EXPECT_NE(ScreenRow(22).find("Count:     2"), std::string::npos);
    Leave();
}
TEST_F(TreeViewTest, EnterChangesTheDirectory)
{
    fs::create_directories(C() / "docs" / "old");
    Open();
    while (Cursor() != "old") Key(KEY_RIGHT);
    Key(KEY_ENTER);
    Finish();
    EXPECT_EQ(result_, 1);
    std::string dir;
    DosQCurDir(0, dir);
    EXPECT_EQ(dir, "docs\\old");
    // Back in the view, the cursor is where it was and the panel's directory is old.
    Open();
    EXPECT_EQ(Cursor(), "old");
    EXPECT_EQ(PanelDirNode, LookUpPath(TreeDrives[3].treeRoot, "\\docs\\old"));
    Leave();
    EXPECT_EQ(result_, 0);
}

TEST_F(TreeViewTest, RescansKeepTheOldTreeUntilTheNewOneIsWhole)
{
    fs::create_directories(C() / "a" / "b");
    Open();
    DirNode* first = TreeDrives[3].treeRoot;
    fs::create_directories(C() / "added");
    Key(KEY_F5);
    EXPECT_NE(ScreenRow(22).find("Count:     4"), std::string::npos);
    EXPECT_NE(TreeDrives[3].treeRoot, first);
    // F9 on a: the new tree holds the path chain and a's subtree; the cursor on the root.
    Key(KEY_RIGHT);
    if (Cursor() != "a") Key(KEY_DOWN);
    ASSERT_EQ(Cursor(), "a");
    Key(KEY_F9);
    EXPECT_EQ(Cursor(), "C:\\");
    EXPECT_NE(ScreenRow(22).find("Count:     3"), std::string::npos);
    DirNode* partial = TreeDrives[3].treeRoot;
    EXPECT_EQ(partial->pathOnly, 1);
    // Ctrl+F5 on the root reads the whole drive.
    Key(KEY_CTRL_F5);
    EXPECT_NE(ScreenRow(22).find("Count:     4"), std::string::npos);
    EXPECT_EQ(TreeDrives[3].treeRoot, partial);
    EXPECT_EQ(partial->pathOnly, 0);
    Leave();
}

TEST_F(TreeViewTest, RoutinesNotInstalledLeaveTheScreenAlone)
{
    fs::create_directories(C() / "a");
    Open();
    Key(KEY_RIGHT);
    // Rows 1 to 21 (the status line's free space is asked afresh).
    auto belowClock = [] {
        std::string rows;
        for (int row = 1; row <= 21; ++row) rows += vterm::Line(row) + "\n";
        return rows;
    };
    const std::string before = belowClock();
    for (KeyCode k : {KeyCode{'X'}, KeyCode{'O'}, KeyCode{KEY_F1}, KeyCode{'D'}, KeyCode{'R'}, KeyCode{KEY_F7},
                      KeyCode{KEY_SHIFT_F7}, KeyCode{KEY_F8}})
        Key(k);
    EXPECT_EQ(belowClock(), before);
    EXPECT_EQ(Cursor(), "a");
    Leave();
}

TEST_F(TreeViewTest, InstalledRoutinesAndWhatBecomesOfTheTree)
{
    fs::create_directories(C() / "docs" / "old");
    fs::create_directories(C() / "docs" / "new");
    fs::create_directories(C() / "src");
    SetTreeEaViewer([](const std::string& path) { EaCalls.push_back(path); });
    SetTreeShell([] { ShellCalls.push_back("shell"); });
    SetTreeHelp([] { HelpCalls.push_back("help"); });
    TreeFileOps ops;
    ops.deleteDirectory = [](const std::string& path) {
        std::string dir;
        DosQCurDir(0, dir);
        DeleteCalls.push_back(path + " in \\" + dir);
        return DeleteResult;
    };
    ops.renameEntry = [](const std::string& old, std::string& name) {
        std::string dir;
        DosQCurDir(0, dir);
        RenameCalls.push_back(old + " in \\" + dir);
        name = "Renamed";
        return DosMove(old, name) == NO_ERROR ? 0 : 1;
    };
    ops.renameCase = [](std::string& name, int toCase) {
        CaseCalls.push_back(name + " " + std::to_string(toCase));
        std::string upper = name;
        UpperText(upper);
        if (DosMove(name, upper) != NO_ERROR) return 1;
        name = upper;
        return 0;
    };
    ops.makeDirectory = [](const std::string& base) {
        MakeCalls.push_back(base);
        return DosMkDir(base + (base == "\\" ? "" : "\\") + "made") == NO_ERROR ? 0 : -1;
    };
    SetTreeFileOps(ops);
    ASSERT_EQ(DosChDir("\\src"), 0);  // the panel's directory
    Open();
    EXPECT_EQ(Cursor(), "src");
    Key(KEY_HOME);
    Key(KEY_RIGHT);
    if (Cursor() != "docs") Key(KEY_DOWN);
    ASSERT_EQ(Cursor(), "docs");
    Key('X');
    Key('O');
    Key(KEY_F1);
    EXPECT_EQ(EaCalls, std::vector<std::string>{"C:\\docs"});
    EXPECT_EQ(ShellCalls.size(), 1u);
    EXPECT_EQ(HelpCalls.size(), 1u);

    // R: in the parent; the node takes the new name; back in the panel's directory.
    Key('R');
    EXPECT_EQ(RenameCalls, std::vector<std::string>{"docs in \\"});
    EXPECT_EQ(Cursor(), "Renamed");
    EXPECT_TRUE(fs::is_directory(C() / "Renamed" / "old"));
    std::string dir;
    DosQCurDir(0, dir);
    EXPECT_EQ(dir, "src");
    // F7: the case of the name.
    Key(KEY_RIGHT);
    ASSERT_TRUE(Cursor() == "old" || Cursor() == "new");
    const std::string child = Cursor();
    Key(KEY_F7);
    std::string upper = child;
    UpperText(upper);
    EXPECT_EQ(CaseCalls, std::vector<std::string>{child + " 2"});
    EXPECT_EQ(Cursor(), upper);
    // F8 in the cursor's directory, then its subtree is read again.
    Key(KEY_F8);
    EXPECT_EQ(MakeCalls, std::vector<std::string>{"\\Renamed\\" + upper});
    EXPECT_NE(LookUpPath(TreeDrives[3].treeRoot, "\\Renamed\\" + upper + "\\made"), nullptr);
    EXPECT_NE(ScreenRow(22).find("Count:     6"), std::string::npos);
    // D: the tree changes only when the routine succeeded.
    DeleteResult = -78;
    Key('D');
    EXPECT_EQ(Cursor(), upper);
    DeleteResult = 0;
    Key('D');
    EXPECT_EQ(DeleteCalls.size(), 2u);
    EXPECT_EQ(DeleteCalls[0], "\\Renamed\\" + upper + " in \\src");
    EXPECT_NE(Cursor(), upper);
    EXPECT_NE(ScreenRow(22).find("Count:     4"), std::string::npos);
    // The root is never given to the delete.
    Key(KEY_HOME);
    Key('D');
    EXPECT_EQ(DeleteCalls.size(), 2u);
    Leave();
}

TEST_F(TreeViewTest, TheProgramsEaViewerShowsADirectorysEas)
{
    fs::create_directories(C() / "docs");
    FeaList ea;
    ea.list = {Fea{0, "COMMENT", {'n', 'o', 't', 'e'}}};
    ASSERT_EQ(DosSetPathEAs("C:\\docs", ea), 0);
    JoinSubsystems();
    Open();
    Key(KEY_RIGHT);
    ASSERT_EQ(Cursor(), "docs");
    Key('X');
    EXPECT_TRUE(Shows("COMMENT")) << vterm::Screen();
    Key(KEY_ESC);
    EXPECT_EQ(Cursor(), "docs");
    Leave();
}

TEST_F(TreeViewTest, MouseSelectsTogglesAndRepeats)
{
    // Built in this order (the view takes the tree there is); the directories exist too.
    for (const char* dir : {"A/A1", "B/B1", "C"}) fs::create_directories(C() / dir);
    BuildTree("A(A1) B(B1) C");
    Open();
    // A press on a rule or an end of the level indicator repeats while it is held; on a
    // loaded machine the release may be read late, so each such click is made where one
    // more step changes nothing.
    const auto selectB = [&] {
        vterm::Click(3, 17);  // B's name on line 1
        Idle();
        EXPECT_EQ(Cursor(), "B");
    };
    selectB();
    vterm::Click(1, 40);  // the upper rule: Up, to the first of the level
    Idle();
    EXPECT_EQ(Cursor(), "A");
    selectB();
    vterm::Click(20, 40);  // the lower rule: Down, to the last of the level
    Idle();
    EXPECT_EQ(Cursor(), "C");
    selectB();
    vterm::Click(21, 79);  // the level indicator's right end: Right, to a leaf
    Idle();
    EXPECT_EQ(Cursor(), "B1");
    vterm::Click(21, 0);  // its left end: Left, back to B (where Left does no more)
    Idle();
    EXPECT_EQ(Cursor(), "B");
    vterm::Click(3, 22, 2);  // the second button hides B's subdirectories
    Idle();
    EXPECT_EQ(ScreenRow(3).find("B1"), std::string::npos);
    EXPECT_NE(ScreenRow(3).find("B----------->"), std::string::npos) << ScreenRow(3);
    vterm::Click(3, 22, 2);
    Idle();
    EXPECT_NE(ScreenRow(3).find("B1"), std::string::npos);
    vterm::Click(3, 24);  // a click on the line after B's name: "-"
    Idle();
    EXPECT_EQ(ScreenRow(3).find("B1"), std::string::npos);
    vterm::Click(4, 10);  // left of C's connector: C's parent
    Idle();
    EXPECT_EQ(Cursor(), "C:\\");
    vterm::DoubleClick(4, 17);
    Finish();
    EXPECT_EQ(result_, 1);
    std::string dir;
    DosQCurDir(0, dir);
    EXPECT_EQ(dir, "C");
}

TEST_F(TreeViewTest, PrintFile)
{
    fs::create_directories(C() / "docs" / "old");
    fs::create_directories(C() / "docs" / "VeryLongDirectoryName");
    fs::create_directories(C() / "src");
    WriteFile(C() / "docs" / "f", std::string(2000, 'f'));
    FsInfo info;
    info.volumeLabel = "PRINTED";
    ASSERT_EQ(DosSetFSInfo(3, 2, info), 0);
    DateTime now = testsupport::DateTimeOf(5, 3, 2024, 14, 7, 9);
    vterm::SetDateTime(now);
    ASSERT_EQ(ScanTree(3, "\\"), 0);
    DirNode* root = TreeDrives[3].treeRoot;
    // In listing order, so the expected lines follow the tree.
    std::vector<DirNode*> heads;
    int depth = 0;
    CollectLines(root, heads, depth);
    const fs::path out = C() / "tree.prn";  // typed as the host path it is
    Open();
    Key('P');
    ASSERT_TRUE(Shows("Print file:"));
    for (char ch : out.string()) Key(static_cast<KeyCode>(static_cast<unsigned char>(ch)));
    Key(KEY_ENTER);
    Leave();
    TreeGeometry g = ScreenGeometry();
    g.screen = false;
    std::string expected = "Volume: PRINTED                    Directories: 5           Date:  5.03.24\r\n\r\n";
    std::vector<TreeCell> cells;
    for (DirNode* h : heads) {
        RenderTreeLine(h, g, cells);
        for (const TreeCell& c : cells) expected += c.ch;
        expected += "\r\n";
    }
    const std::string bytes = Slurp(out);
    EXPECT_EQ(bytes, expected);
    // The bytes themselves: the code page's single-line characters, names cut at 12.
    EXPECT_NE(bytes.find("\xC4VeryLong ...\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("  C:\\\xC4\xC4"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find('\x10'), std::string::npos);
    EXPECT_EQ(PrintFileName.substr(0, out.string().size()), out.string());
}

TEST_F(TreeViewTest, AHundredThousandDirectoriesAreCountedWhole)
{
    fs::create_directories(C() / "wide");
    ASSERT_EQ(std::system(("cd " + Quote((C() / "wide").string()) + " && seq -f 'd%g' 100000 | xargs mkdir").c_str()), 0);
    Run([this] {
        std::uint16_t drive = 3;
        result_ = TreeView(drive);
    });
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }, 60000))
        << vterm::Screen();
    EXPECT_NE(ScreenRow(22).find("Count: 100002"), std::string::npos) << ScreenRow(22);
    Key(KEY_END);
    EXPECT_EQ(CursorBar().row, 19);
    EXPECT_EQ(TreeCursor->nextSibling, nullptr);
    EXPECT_STREQ(TreeCursor->parent->name, "wide");
    Key('Z');
    EXPECT_TRUE(Shows("\\wide\\"));
    Key(KEY_ENTER);
    Key(KEY_PGUP);
    Key(KEY_HOME);
    EXPECT_EQ(Cursor(), "C:\\");
    Leave();
}

TEST_F(TreeViewTest, TwoThousandLevelsOnTheScreen)
{
    ASSERT_EQ(std::system(("python3 -c \"import os; os.chdir(" + Quote(C().string()) +
                           "); [(os.mkdir('a'), os.chdir('a')) for i in range(2000)]\"")
                              .c_str()),
              0);
    Open();
    Key(KEY_END);
    EXPECT_EQ(TreeCursor->level, 2000u);
    EXPECT_EQ(CursorBar().col, 4 * 14 + 2);  // the deepest level in the rightmost column
    // The system cannot take its path: the check says so and the tree stays whole.
    Key('Z');
    EXPECT_FALSE(Shows("Directory no longer valid"));
    Key(KEY_ENTER);
    EXPECT_EQ(TreeDrives[3].dirCount, 2001u);
    Leave();
}

}  // namespace

namespace {

using namespace treetest;

class TreePicker : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        fs::create_directories(C() / "work" / "out");
        fs::create_directories(root_ / "d" / "backup");
        Map("C=" + C().string() + ";D=" + (root_ / "d").string());
        ASSERT_EQ(DosChDir("\\work"), 0);
    }
    // The picker as the copy dialog runs it; returns when the tree waits for a key.
    void Pick(const std::string& field)
    {
        buffer_ = field;
        Run([this] { ChooseTreeDirectory(buffer_); });
        ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }, 20000))
            << vterm::Screen();
    }
    void ExpectBackOnCWork()
    {
        std::uint16_t drive = 0;
        std::uint32_t map = 0;
        DosQCurDisk(drive, map);
        EXPECT_EQ(drive, 3);
        std::string dir;
        DosQCurDir(0, dir);
        EXPECT_EQ(dir, "work");
    }
    std::string buffer_;
};

TEST_F(TreePicker, EnterChoosesAndEverythingIsAsBefore)
{
    Pick("D:\\somewhere");  // the field's drive is the tree's
    Key(KEY_RIGHT);
    Key(KEY_ENTER);
    Finish();
    EXPECT_EQ(buffer_, "D:\\backup");
    ExpectBackOnCWork();

    Pick("   ");
    Key(KEY_ESC);
    Finish();
    EXPECT_EQ(buffer_, "   ");  // nothing chosen: the field stays
    ExpectBackOnCWork();
}

TEST_F(TreePicker, AnotherDriveCountsAsAChoice)
{
    Pick("");
    Key('L');
    ASSERT_TRUE(Shows("Set Current Drive"));
    Key('D');
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(22).rfind("D:\\", 0) == 0; })) << vterm::Screen();
    Key(KEY_ESC);
    Finish();
    EXPECT_EQ(buffer_, "D:\\");
    ExpectBackOnCWork();
}

}  // namespace
