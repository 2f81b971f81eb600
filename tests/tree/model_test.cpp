// The tree algorithms on trees built in memory: path lookup, the post-order name
// search, the unlink table, levels, recounting, the path chain of a partial scan,
// freeing, and trees far deeper and wider than any stack would allow.
#include "tree/tree_fixture.h"

#include "panel/entries.h"

namespace {

using namespace treetest;

class TreeModel : public ::testing::Test {
protected:
    void TearDown() override { ResetTree(); }
};

TEST_F(TreeModel, PathsAndLookupInAnyCase)
{
    DirNode* root = BuildTree("OS2(SYSTEM DLL(Sub)) Data(os2) data");
    DirNode* system = At(root, "\\OS2\\SYSTEM");
    EXPECT_EQ(NodePath(root), "\\");
    EXPECT_EQ(NodePath(system), "\\OS2\\SYSTEM");
    EXPECT_EQ(NodePath(At(root, "\\OS2\\DLL\\Sub")), "\\OS2\\DLL\\Sub");

    struct Case {
        const char* path;
        const char* found;  // NodePath of the result
    };
    for (const Case& c : {Case{"C:\\OS2\\system", "\\OS2\\SYSTEM"}, Case{"c:\\os2\\dll\\SUB", "\\OS2\\DLL\\Sub"},
                          Case{"\\OS2\\SYSTEM\\", "\\OS2\\SYSTEM"}, Case{"OS2\\\\SYSTEM", "\\OS2\\SYSTEM"},
                          Case{"\\DATA\\OS2", "\\Data\\os2"},  // the first of two equal names
                          Case{"C:\\OS2\\MISSING", "\\"}, Case{"\\OS2\\SYSTEM\\DEEPER", "\\"}, Case{"C:", "\\"},
                          Case{"\\", "\\"}, Case{"", "\\"}}) {
        EXPECT_EQ(NodePath(FindNodeByPath(root, c.path)), c.found) << c.path;
    }
    EXPECT_EQ(LookUpPath(root, "C:\\OS2\\MISSING"), nullptr);
    EXPECT_EQ(LookUpPath(root, "c:\\os2\\SYSTEM"), system);

    // The result's ancestors are expanded; LookUpPath leaves them alone.
    DirNode* os2 = At(root, "\\OS2");
    DirNode* dll = At(root, "\\OS2\\DLL");
    os2->collapsed = dll->collapsed = 1;
    LookUpPath(root, "\\OS2\\DLL\\SUB");
    EXPECT_EQ(os2->collapsed + dll->collapsed, 2);
    FindNodeByPath(root, "\\OS2\\DLL\\SUB");
    EXPECT_EQ(os2->collapsed + dll->collapsed, 0);
    // A missing component leaves everything as it was.
    os2->collapsed = 1;
    FindNodeByPath(root, "\\OS2\\DLL\\NONE");
    EXPECT_EQ(os2->collapsed, 1);
}

TEST_F(TreeModel, NameSearchIsPostOrderWithoutWrapAround)
{
    // Post-order: A1 A2X A B1 B XB.
    DirNode* root = BuildTree("A(A1 A2X) B(B1) XB");
    auto next = [&](DirNode* from, const char* pattern) {
        DirNode* n = FindNextByName(from, pattern);
        return n ? std::string(n->name) : std::string("-");
    };
    EXPECT_EQ(next(root, "A"), "A1");  // from the root: its deepest first descendant first
    EXPECT_EQ(next(At(root, "\\A\\A1"), "A"), "A2X");
    EXPECT_EQ(next(At(root, "\\A\\A2X"), "A"), "A");  // a directory after its subdirectories
    EXPECT_EQ(next(At(root, "\\A"), "X"), "XB");
    EXPECT_EQ(next(root, "X"), "A2X");
    EXPECT_EQ(next(At(root, "\\A\\A2X"), "X"), "XB");
    // Never the start itself, never the root, no wrap-around: from the last node in
    // post-order nothing matches, although A1 does.
    EXPECT_EQ(next(At(root, "\\XB"), "A"), "-");
    EXPECT_EQ(next(At(root, "\\XB"), "XB"), "-");
    EXPECT_EQ(next(root, "C:"), "-");
    EXPECT_EQ(next(root, "NOTHING"), "-");
    // Names are upper-cased before the comparison (the pattern is upper case).
    DirNode* lower = BuildTree("docs(Old) misc");
    EXPECT_EQ(next(lower, "OL"), "Old");
    // The match's ancestors are expanded.
    DirNode* docs = At(lower, "\\docs");
    docs->collapsed = 1;
    EXPECT_EQ(next(lower, "OLD"), "Old");
    EXPECT_EQ(docs->collapsed, 0);
}

TEST_F(TreeModel, UnlinkKeepsTheListWholeAndNamesTheNextCursor)
{
    struct Case {
        const char* tree;
        const char* node;
        const char* cursor;    // NodePath of the node returned
        const char* children;  // the parent's children afterwards
    };
    for (const Case& c : {Case{"P(A B C)", "\\P\\B", "\\P\\C", "A C"},  // both neighbours
                          Case{"P(A)", "\\P\\A", "\\P", ""},            // only child
                          Case{"P(A B C)", "\\P\\C", "\\P\\B", "A B"},  // last of several
                          Case{"P(A B C)", "\\P\\A", "\\P\\B", "B C"}}) {  // first of several
        DirNode* root = BuildTree(c.tree);
        DirNode* node = At(root, c.node);
        DirNode* cursor = UnlinkNode(node);
        ASSERT_NE(cursor, nullptr) << c.node;
        EXPECT_EQ(NodePath(cursor), c.cursor) << c.tree << " " << c.node;
        DirNode* p = At(root, "\\P");
        std::string names, backwards;
        DirNode* last = nullptr;
        for (DirNode* k = p->firstChild; k; k = k->nextSibling) {
            names += std::string(names.empty() ? "" : " ") + k->name;
            last = k;
        }
        for (DirNode* k = last; k; k = k->prevSibling) backwards = std::string(k->name) + (backwards.empty() ? "" : " ") + backwards;
        EXPECT_EQ(names, c.children) << c.tree << " " << c.node;
        EXPECT_EQ(backwards, c.children) << "the links back";
        if (p->firstChild) {
            EXPECT_EQ(p->firstChild->prevSibling, nullptr);
        }
        DiscardSubtree(node, 1);
    }
    DirNode* root = BuildTree("A");
    EXPECT_EQ(UnlinkNode(root), nullptr);  // the root stays
    EXPECT_EQ(root->firstChild, At(root, "\\A"));
}

TEST_F(TreeModel, LevelsOneAndTwo)
{
    DirNode* root = BuildTree("A(A1(A11) A2) B(B1(B11)) C");
    auto collapsed = [&] {
        std::string s;
        for (DirNode* n = root; n; n = NextPreOrder(n))
            if (n->collapsed) s += std::string(s.empty() ? "" : " ") + n->name;
        return s;
    };
    At(root, "\\A\\A1\\A11")->collapsed = 1;
    SetTreeLevels(root, 1);
    EXPECT_EQ(collapsed(), "A B C");
    SetTreeLevels(root, 2);
    EXPECT_EQ(collapsed(), "A1 A2 B1");  // every first-level directory shows its own, collapsed
    SetTreeLevels(root, 0);
    EXPECT_EQ(collapsed(), "");
}

TEST_F(TreeModel, RecountSumsEverySubtreeAndCountsTheWholeTree)
{
    DirNode* root = BuildTree("A(A1(A11) A2) B");
    At(root, "\\A\\A1\\A11")->dirBytes = 5'000'000'000ull;  // beyond 32 bits
    At(root, "\\B")->dirBytes = 7;
    for (DirNode* n = root; n; n = NextPreOrder(n)) n->treeBytes = 99;  // stale
    // Asked from any node, the whole tree is recounted.
    EXPECT_EQ(RecountTree(At(root, "\\A\\A2")), 6u);
    EXPECT_EQ(root->treeBytes, 5'000'000'000ull + 7 + 4);
    EXPECT_EQ(At(root, "\\A")->treeBytes, 5'000'000'000ull + 3);
    EXPECT_EQ(At(root, "\\A\\A1")->treeBytes, 5'000'000'001ull);
    EXPECT_EQ(At(root, "\\A\\A2")->treeBytes, 1u);
    EXPECT_EQ(At(root, "\\B")->treeBytes, 7u);
}

TEST_F(TreeModel, PathChainOfAPartialScan)
{
    DirNode* start = CreatePathChain(4, "\\A\\\\B\\");
    DirNode* root = TreeDrives[4].treeRoot;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "D:\\");
    EXPECT_EQ(DriveOfRoot(root), 4);
    EXPECT_EQ(NodePath(start), "\\A\\B");
    EXPECT_EQ(Describe(root), "0 D:\\ 0 0 0 p1 e0\n1 A 0 0 0 p1 e0\n2 B 0 0 0 p1 e0\n");
    ForgetTree(4);
    EXPECT_EQ(TreeDrives[4].treeRoot, nullptr);
    EXPECT_EQ(CreatePathChain(4, "\\"), TreeDrives[4].treeRoot);
    EXPECT_EQ(TreeDrives[4].treeRoot->pathOnly, 0);
}

TEST_F(TreeModel, FreedNodesStopBeingCursorOrPanelDirectory)
{
    DirNode* root = BuildTree("A(A1(A11)) B");
    TreeCursor = At(root, "\\A\\A1\\A11");
    PanelDirNode = At(root, "\\A\\A1");
    TreeViewRoot = root;
    DiscardSubtree(At(root, "\\A"), 0);
    EXPECT_EQ(TreeCursor, nullptr);
    EXPECT_EQ(PanelDirNode, nullptr);
    EXPECT_EQ(TreeViewRoot, root);
    EXPECT_EQ(At(root, "\\A")->firstChild, nullptr);
    EXPECT_NE(At(root, "\\B"), nullptr);  // the node's siblings stay
    ForgetTree(3);
    EXPECT_EQ(TreeViewRoot, nullptr);
    EXPECT_TRUE(IsDotEntry(".") && IsDotEntry("..") && !IsDotEntry("...") && !IsDotEntry(".a"));
}

TEST_F(TreeModel, DeepAndWideTreesNeedNoStack)
{
    // 100,000 levels: every routine walks without recursion.
    DirNode* root = BuildTree("");
    DirNode* at = root;
    for (int i = 0; i < 100000; ++i) {
        DirNode* n = NewDirNode("d", "test", "test");
        n->dirBytes = 1;
        AppendChild(at, n);
        at = n;
    }
    EXPECT_EQ(RecountTree(at), 100001u);
    EXPECT_EQ(root->treeBytes, 100001u);
    EXPECT_EQ(at->level, 100000u);
    EXPECT_EQ(NodePath(at).size(), 200000u);
    EXPECT_EQ(FindNodeByPath(root, NodePath(at)), at);
    EXPECT_EQ(FindNextByName(root, "D"), at);
    SetTreeLevels(root, 2);
    EXPECT_EQ(root->firstChild->firstChild->collapsed, 1);
    DiscardSubtree(root->firstChild, 1);
    root->firstChild = nullptr;
    EXPECT_EQ(RecountTree(root), 1u);

    // 100,000 siblings.
    DirNode* wide = BuildTree("");
    DirNode* last = nullptr;
    for (int i = 0; i < 100000; ++i) {
        DirNode* n = NewDirNode("s" + std::to_string(i), "test", "test");
        n->parent = wide;
        n->level = 1;
        if (last) {
            last->nextSibling = n;
            n->prevSibling = last;
        } else {
            wide->firstChild = n;
        }
        last = n;
    }
    EXPECT_EQ(RecountTree(wide), 100001u);
    EXPECT_EQ(FindNextByName(wide, "S99999"), last);
    EXPECT_EQ(FindNextByName(last, "S"), nullptr);
}

}  // namespace
