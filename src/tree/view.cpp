// The tree view's loop: each pass makes sure the cursor is shown, draws the tree rows,
// the position indicators and the status line, reads one event through the tree's
// bars, turns a mouse action into a key and runs the key's row of the table below.
#include <algorithm>

#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/drives.h"
#include "disk/sysinfo.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "panel/entries.h"
#include "panel/state.h"
#include "tree/dirlist.h"
#include "tree/hooks.h"
#include "tree/treefile.h"
#include "tree/view.h"
#include "tree/view_internal.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/listbox.h"
#include "ui/menu.h"

// Shows a drive's directory tree and lets the user move through it, search it and change it.
// TreeView makes sure a tree exists, Enter sets the cursor for it, and an inner loop then
// prepares, draws, fetches a key and runs its handler. Handlers mostly just change TreeCursor, the
// collapsed marks or FirstLevel, and leave it to Prepare to bring lines and scrolling back into
// agreement. A handler's result says whether the loop stays, leaves, or restarts with another
// tree. The state lives in file-level variables, so the view reopens on the same tree where it was
// left.
std::uint16_t TreeSizeMode = 0;
std::uint64_t TreeSizeLimit = 0;
std::string FindPattern;

namespace {

constexpr int FirstTreeRow = 2;
constexpr int TreeRows = 18;  // rows 2 to 19
constexpr int UpRow = 1, DownRow = 20, LevelRow = 21, StatusRow = 22;
constexpr int PageLines = 19;

// Per-entry state; it belongs to the tree of TreeViewRoot.
int FirstLevel = 0;
// Index in Lines of the top row, as FirstLevel is the tree level of the leftmost column. Prepare
// moves both just far enough to show the cursor.
int FirstLine = 0;
// The new root takes the cursor at the next entry (a partial rescan, a tree file read).
bool CursorToRoot = false;
// A node of another drive's tree chosen in the directory list takes the cursor there.
DirNode* ChosenCursor = nullptr;

// What the pass computed.
std::vector<DirNode*> Lines;
int GreatestDepth = 0;
int CursorLine = 0;

// Becomes 1 when a directory was chosen with Enter or the drive was changed, and stays 1 even if
// the view is then left with Esc. ChooseTreeDirectory rewrites its buffer only on 1.
int ViewResult = 0;
bool FullRedraw = true;
// The directory the file panel shows ("\A\B" on the view's drive), where R and F7
// change back to.
std::string PanelDirectory;

DirNode* RootOfDrive(std::uint16_t drive) { return TreeDrives[drive].treeRoot; }

// The nodes' paths carry no drive, so the letter is fetched from the root's name: the node "\A\B"
// under "C:\" gives "C:\A\B".
std::string DrivePath(const DirNode* node)
{
    const DirNode* root = node;
    while (root->parent) root = root->parent;
    return std::string{root->name[0], ':'} + NodePath(node);
}

int LineOf(DirNode* node)
{
    const DirNode* head = HeadOf(node);
    const auto it = std::find(Lines.begin(), Lines.end(), head);
    return it == Lines.end() ? 0 : static_cast<int>(it - Lines.begin());
}

// Before each drawing: the cursor is on a shown node, the lines are current and the
// cursor's line and level are on the screen.
void Prepare(DirNode* root)
{
    if (!TreeCursor) TreeCursor = root;
    // The loop runs on to the root and keeps the topmost collapsed ancestor, because a nearer one
    // may be hidden itself. With A and B collapsed in \A\B\C, a cursor on C moves to A.
    DirNode* hiddenBy = nullptr;
    for (DirNode* a = TreeCursor->parent; a; a = a->parent)
        if (a->collapsed) hiddenBy = a;
    if (hiddenBy) TreeCursor = hiddenBy;
    // Lines keeps bare node pointers, so it is collected again on every pass; a key may have
    // freed, added or hidden nodes since the last one.
    CollectLines(root, Lines, GreatestDepth);
    CursorLine = LineOf(TreeCursor);
    const TreeGeometry g = ScreenGeometry();
    const int depth = static_cast<int>(TreeCursor->level);
    if (depth < FirstLevel) {
        FirstLevel = depth;
        FullRedraw = true;
    } else if (depth >= FirstLevel + g.visibleLevels) {
        // Scrolls until the cursor's level is the last column shown: with 5 visible levels and
        // depth 7 the first level becomes 3, showing 3 to 7.
        FirstLevel = depth - g.visibleLevels + 1;
        FullRedraw = true;
    }
    if (CursorLine < FirstLine) FirstLine = CursorLine;
    else if (CursorLine >= FirstLine + TreeRows) FirstLine = CursorLine - TreeRows + 1;
}

// The view's state for the drive's tree; a new tree starts on the panel's directory.
void Enter(DirNode* root)
{
    std::string current;
    DosQCurDir(0, current);
    // The system gives the directory without its leading backslash; in the root the text is empty
    // and this becomes "\".
    PanelDirectory = "\\" + current;
    // A tree is recognised by the address of its root. The old cursor belongs to the former tree,
    // which may be freed, so it is replaced here without being looked at.
    if (root != TreeViewRoot) {
        TreeViewRoot = root;
        FirstLevel = 0;
        FirstLine = 0;
        PanelDirNode = FindNodeByPath(root, PanelDirectory);
        TreeCursor = CursorToRoot ? root : PanelDirNode;
        Prepare(root);
        FirstLine = std::max(0, CursorLine - TreeRows / 2);
    } else {
        PanelDirNode = LookUpPath(root, PanelDirectory);
        // For the same tree the cursor stays where it was left; it is moved only when there is
        // none or it belongs to another tree.
        if (!TreeCursor || RootOf(TreeCursor) != root) TreeCursor = PanelDirNode ? PanelDirNode : root;
    }
    if (ChosenCursor && RootOf(ChosenCursor) == root) {
        TreeCursor = ChosenCursor;
        // The ancestors are opened before Prepare, which would otherwise move the cursor up to a
        // collapsed one.
        for (DirNode* a = TreeCursor->parent; a; a = a->parent) a->collapsed = 0;
        Prepare(root);
        FirstLine = std::max(0, CursorLine - TreeRows / 2);
    }
    // Both wishes hold for one entry and are used up here, even when ChosenCursor did not belong
    // to this tree.
    CursorToRoot = false;
    ChosenCursor = nullptr;
}

// ---- Drawing ------------------------------------------------------------------------------

void PutCells(const std::vector<TreeCell>& cells, int row)
{
    // Neighbouring cells of the same role go out in one write. An index in cells is also the
    // screen column, so a run starting at cell 12 is written at column 12.
    std::size_t i = 0;
    while (i < cells.size()) {
        const std::uint8_t role = cells[i].role;
        std::string text;
        std::size_t j = i;
        for (; j < cells.size() && cells[j].role == role; ++j) text += cells[j].ch;
        SetAttr(TreeRoleAttr(role));
        PutStrAt(text, row, static_cast<int>(i));
        i = j;
    }
}

void DrawStatusLine(std::uint16_t drive, DirNode* root)
{
    TreeDriveState& ds = TreeDrives[drive];
    // Asking a drive for its free space can be slow, so plain cursor moves reuse the stored
    // figure. After a failure it stays unknown, shows as "?", and is asked for again on the next
    // pass.
    if (FullRedraw || ds.freeKB == TreeDriveState::FreeUnknown) {
        APIRET rc = NO_ERROR;
        const std::uint64_t kb = DiskFreeKB(drive, rc);
        ds.freeKB = rc == NO_ERROR ? kb : TreeDriveState::FreeUnknown;
    }
    static const char* const ModeNames[] = {"Standard", "Bytes in Directory", "Bytes in Subtrees",
                                            "EAs related to Dir."};
    struct Piece {
        std::string text;
        bool label;
    };
    const std::string count = WholeNumber(ds.dirCount, 5);
    const std::string free = ds.freeKB == TreeDriveState::FreeUnknown ? std::string("        ?")
                                                                       : WholeNumber(ds.freeKB, 9);
    // Cut or padded to 11 characters so that the fields behind it keep their columns.
    std::string label = Drives[drive].volumeLabel.substr(0, 11);
    label.resize(11, ' ');
    std::vector<Piece> left = {{root->name, false}, {" Vol: ", true},       {label, false}, {" Count: ", true},
                               {count, false},      {" Free(KB): ", true}, {free, false}};
    // With a three-character root name and figures of 5 and 9 columns the left part is 3 + 6 + 11
    // + 8 + 5 + 11 + 9 = 53 wide. The longest mode name has 19 characters, so 53 + 1 + 6 + 19 = 79
    // still fits; figures two columns wider make 81, and "Mode: " is dropped.
    std::size_t width = 0;
    for (const Piece& p : left) width += p.text.size();
    std::string mode = ModeNames[TreeSizeMode % 4];
    // Figures of a very large drive take the room of the label first.
    const bool withLabel = width + 1 + 6 + mode.size() <= 80;
    const std::size_t modeWidth = (withLabel ? 6 : 0) + mode.size();

    const std::uint8_t old = SetAttr(AttrPanel);
    ClearRect(StatusRow, 0, StatusRow + 1, 79, AttrPanel);
    int col = 0;
    for (const Piece& p : left) {
        SetAttr(p.label ? AttrPanelAccent : AttrPanel);
        PutStrAt(p.text, StatusRow, col);
        col += static_cast<int>(p.text.size());
    }
    // The mode is set against the right edge but keeps one blank after the left part.
    col = std::max(col + 1, 80 - static_cast<int>(modeWidth));
    if (withLabel) {
        SetAttr(AttrPanelAccent);
        PutStrAt("Mode: ", StatusRow, col);
        col += 6;
    }
    SetAttr(AttrPanel);
    // What would pass column 80 is cut off; with no room left an empty text is written.
    PutStrAt(std::string_view(mode).substr(0, static_cast<std::size_t>(std::max(0, 80 - col))), StatusRow, col);
    SetAttr(old);
}

void Draw(std::uint16_t drive, DirNode* root)
{
    const std::uint8_t old = SetAttr(AttrPanel);
    HLine(UpRow, 0, 78);
    HLine(DownRow, 0, 78);
    // The geometry is completed with the current first level, so that the rows are rendered with
    // the same scrolling that the mouse code assumes.
    TreeGeometry g = ScreenGeometry();
    g.firstLevel = FirstLevel;
    std::vector<TreeCell> cells;
    for (int r = 0; r < TreeRows; ++r) {
        const int line = FirstLine + r;
        if (line < static_cast<int>(Lines.size())) {
            RenderTreeLine(Lines[static_cast<std::size_t>(line)], g, cells);
            PutCells(cells, FirstTreeRow + r);
        } else {
            // Rows below the last line are blanked, or a tree that has become shorter would leave
            // old rows behind.
            ClearRect(FirstTreeRow + r, 0, FirstTreeRow + r, 78, AttrPanel);
        }
    }
    DrawVScrollBar(79, UpRow, DownRow, CursorLine + 1, static_cast<int>(Lines.size()));
    DrawHScrollBar(LevelRow, 0, 79, FirstLevel, GreatestDepth);
    DrawStatusLine(drive, root);
    SetAttr(old);
    // Cleared last because DrawStatusLine reads it.
    FullRedraw = false;
}

// ---- The mouse ----------------------------------------------------------------------------

constexpr std::uint16_t Button1Bits = MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN;
// Motion with the button held counts like the press itself, so dragging keeps moving the cursor.
constexpr std::uint16_t Button2Bits = MOUSE_BN2_DOWN | MOUSE_MOTION_WITH_BN2_DOWN;

// The node whose column span on a tree row holds col; left of the line's head its
// parent. Collapsed nodes passed on the way are expanded. Null for an empty row.
DirNode* HitTestTreeLine(int row, int col)
{
    const int line = FirstLine + row - FirstTreeRow;
    if (row < FirstTreeRow || row >= FirstTreeRow + TreeRows || line >= static_cast<int>(Lines.size())) return nullptr;
    const TreeGeometry g = ScreenGeometry();
    DirNode* head = Lines[static_cast<std::size_t>(line)];
    // With a first level of 1 and columns 14 wide, a node of level 3 starts at column 28.
    auto columnOf = [&](const DirNode* n) { return (static_cast<int>(n->level) - FirstLevel) * g.columnWidth; };
    if (static_cast<int>(head->level) >= FirstLevel && col < columnOf(head)) return head->parent ? head->parent : head;
    DirNode* n = head;
    // A line is a chain of first children, so going right means going down. The last node of the
    // chain takes the rest of the row.
    for (;;) {
        if (static_cast<int>(n->level) >= FirstLevel && col < columnOf(n) + g.columnWidth) return n;
        if (!n->firstChild) return n;
        n->collapsed = 0;
        n = n->firstChild;
    }
}

// The key of a mouse action, 0 for none; repeat gets the key a held button repeats.
KeyCode MouseKey(const MouseEvent& event, KeyCode& repeat)
{
    const bool b1 = (event.fs & Button1Bits) != 0;
    const bool b2 = (event.fs & Button2Bits) != 0;
    const int row = event.row, col = event.col;
    repeat = 0;
    if (b1) {
        KeyCode key = 0;
        if (row == UpRow) key = KEY_UP;
        else if (row == DownRow) key = KEY_DOWN;
        else if (row == LevelRow) {
            ScrollBarPos bar;
            bar.top = bar.bottom = LevelRow;
            bar.left = 0;
            bar.right = 79;
            bar.vertical = false;
            // The thumb is worked out from the same position and range that Draw uses, so that the
            // click is judged against the bar on the screen.
            const int thumb = ScrollThumb(0, 79, FirstLevel, 0, std::max(0, GreatestDepth));
            ScrollBarHit(event, bar, thumb, key);
        } else if (col == 79 && row >= FirstTreeRow && row < FirstTreeRow + TreeRows) {
            ScrollBarPos bar;
            bar.top = UpRow;
            bar.bottom = DownRow;
            bar.left = bar.right = 79;
            // The vertical bar counts lines from 1, hence the added 1; the upper end is kept at 1
            // or more for an empty list.
            const int thumb = ScrollThumb(UpRow, DownRow, CursorLine + 1, 1, std::max(1, static_cast<int>(Lines.size())));
            ScrollBarHit(event, bar, thumb, key);
        }
        if (key) {
            repeat = key;
            return key;
        }
    }
    if (!b1 && !b2) return 0;
    DirNode* hit = HitTestTreeLine(row, col);
    if (!hit) return 0;
    TreeCursor = hit;
    FullRedraw = true;
    if (b2) {
        // The second button has done its work here, so no key is returned; the next pass collects
        // the lines anew.
        hit->collapsed = hit->collapsed ? 0 : 1;
        return 0;
    }
    if (Button1Double) {
        // The short wait and the flush swallow what is left of the double click, so that it does
        // not reach whoever reads the mouse next.
        DosSleep(100);
        FlushMouse();
        return KEY_ENTER;
    }
    TreeGeometry g = ScreenGeometry();
    g.firstLevel = FirstLevel;
    std::vector<TreeCell> cells;
    // The line is rendered again to learn which character lies under the mouse. A cell from 0xC2
    // to 0xC4 gives '-', which collapses the node that has just become the cursor.
    RenderTreeLine(Lines[static_cast<std::size_t>(FirstLine + row - FirstTreeRow)], g, cells);
    // The column is held to the last cell, since a click can lie to the right of what a line
    // renders.
    const auto ch = static_cast<unsigned char>(cells[static_cast<std::size_t>(std::min(col, TreeLineCells - 1))].ch);
    return ch >= 0xC2 && ch <= 0xC4 ? KeyCode{'-'} : KeyCode{0};
}

// Keys with the same meaning are folded into one, so that the table needs a single row for them.
KeyCode Remap(KeyCode key)
{
    switch (key) {
    case KEY_F3: return KEY_ESC;
    case KEY_SHIFT_TAB: return KEY_TAB;
    case KEY_CTRL_HOME: return KEY_HOME;
    case KEY_CTRL_END: return KEY_END;
    default: return key;
    }
}

// One event as a key (0: nothing to run). A press on a rule or an end of the level
// indicator repeats while the button stays down: first after 100 ms, then every 25 ms.
KeyCode FetchKey()
{
    // Kept between calls, because a repeat returns to the main loop each time and the screen is
    // drawn between two steps.
    static KeyCode repeatKey = 0;
    static bool repeating = false;
    // A waiting key or mouse event ends the repeat, so that it is read instead of being held up by
    // the button. The test is made again after the pause because the button may have been let go
    // meanwhile.
    auto held = [] { return Button1Down && !KeyPending() && !MousePending(); };
    if (repeatKey && held()) {
        DosSleep(repeating ? 25 : 100);
        if (held()) {
            repeating = true;
            return repeatKey;
        }
    }
    repeatKey = 0;
    repeating = false;
    MouseEvent event{};
    const KeyCode key = GetCommand(MODE_TREE, "@!", event, 0);
    if (key != 0) return Remap(key);
    // No key means a mouse event; MouseKey also sets repeatKey, which the next call looks at
    // first.
    return MouseKey(event, repeatKey);
}

// ---- Checks and changes of directory ------------------------------------------------------

// Whether the cursor's directory is still there; if not, message 2111 and the node
// leaves the tree with its subtree. A check that cannot tell (a path too long for the
// system, a drive not ready) shows its error and changes nothing.
bool VerifyCursorNode(std::uint16_t drive)
{
    DirNode* c = TreeCursor;
    if (!c) return false;
    FileStatus st;
    const std::string path = DrivePath(c);
    const APIRET rc = DosQPathInfo(path, 1, st);
    // An entry of that name that is a file does not count: the directory is gone.
    if (rc == NO_ERROR && (st.attrFile & FILE_DIRECTORY)) return true;
    FullRedraw = true;
    if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) {
        ErrorBox(static_cast<int>(rc), path.c_str(), 0);
        return false;
    }
    ShowProgramMessage(MSG_DIRECTORY_INVALID, "", 0);
    // The root stays even when it cannot be found, since the view needs a tree to stand on.
    if (c->parent) {
        // UnlinkNode comes first: it gives the node that takes the cursor and cuts c out of the
        // links, so that freeing it leaves no pointer to it in the tree. The count is taken afresh
        // because a whole subtree may have gone.
        DirNode* next = UnlinkNode(c);
        DiscardSubtree(c, 1);
        TreeCursor = next;
        TreeDrives[drive].dirCount = RecountTree(RootOfDrive(drive));
    }
    return false;
}

void ChangeBackToPanel()
{
    // The path has no drive letter, so it applies to the current drive.
    const APIRET rc = DosChDir(PanelDirectory);
    if (rc != NO_ERROR) ErrorBox(static_cast<int>(rc), PanelDirectory.c_str(), 0);
}

// ---- The keys -----------------------------------------------------------------------------

int KeyEnter(std::uint16_t&)
{
    ChangeToNode(TreeCursor);
    ViewResult = 1;
    return TREE_KEY_LEAVE;
}

int KeyEsc(std::uint16_t&) { return TREE_KEY_LEAVE; }

// The nearest node of the cursor's depth on an earlier (step -1) or later (+1) line.
DirNode* NeighbourInColumn(int step)
{
    // Looks line by line for a node at the cursor's own depth, which lets the cursor pass from the
    // last child of one directory to a child of another.
    for (int line = CursorLine + step; line >= 0 && line < static_cast<int>(Lines.size()); line += step)
        if (DirNode* n = NodeAtDepth(Lines[static_cast<std::size_t>(line)], TreeCursor->level)) return n;
    return nullptr;
}

int KeyUp(std::uint16_t&)
{
    // A sibling is the nearer choice; the search through the lines is for the first of its
    // siblings.
    if (TreeCursor->prevSibling) TreeCursor = TreeCursor->prevSibling;
    else if (DirNode* n = NeighbourInColumn(-1)) TreeCursor = n;
    return TREE_KEY_STAY;
}

int KeyDown(std::uint16_t&)
{
    if (TreeCursor->nextSibling) TreeCursor = TreeCursor->nextSibling;
    else if (DirNode* n = NeighbourInColumn(1)) TreeCursor = n;
    return TREE_KEY_STAY;
}

int KeyLeft(std::uint16_t& drive)
{
    DirNode* c = TreeCursor;
    // Other nodes of level 1 stay where they are, since a step left would jump to the root's line.
    // Deeper nodes go to their parent even when it is on another line.
    if (!c->parent) return TREE_KEY_STAY;
    // Only the root's first child shares the root's line.
    if (c->level == 1 && c != RootOfDrive(drive)->firstChild) return TREE_KEY_STAY;
    TreeCursor = c->parent;
    return TREE_KEY_STAY;
}

int KeyRight(std::uint16_t&)
{
    // Opened before the cursor goes in, or Prepare would bring the cursor straight back to this
    // node.
    TreeCursor->collapsed = 0;
    if (TreeCursor->firstChild) TreeCursor = TreeCursor->firstChild;
    FullRedraw = true;
    return TREE_KEY_STAY;
}

int KeyCtrlLeft(std::uint16_t&)
{
    if (FirstLevel == 0 || !TreeCursor->parent) return TREE_KEY_STAY;
    --FirstLevel;
    // Keeps the cursor inside the scrolled window: with 5 visible levels, first level 3 and the
    // cursor at 7, the new first level 2 shows 2 to 6, so the cursor moves to its parent.
    // Otherwise Prepare would scroll back at once.
    if (static_cast<int>(TreeCursor->level) - FirstLevel >= ScreenGeometry().visibleLevels)
        TreeCursor = TreeCursor->parent;
    FullRedraw = true;
    return TREE_KEY_STAY;
}

int KeyCtrlRight(std::uint16_t&)
{
    DirNode* c = TreeCursor;
    // The cursor's column is about to leave the screen on the left, so the cursor first steps into
    // its first child. A node without children blocks the scrolling, because Prepare would undo
    // it.
    if (static_cast<int>(c->level) == FirstLevel) {
        if (!c->firstChild) return TREE_KEY_STAY;
        c->collapsed = 0;
        TreeCursor = c->firstChild;
        TreeCursor->collapsed = 0;
    }
    ++FirstLevel;
    FullRedraw = true;
    return TREE_KEY_STAY;
}

int KeyPgUp(std::uint16_t& drive)
{
    DirNode* root = RootOfDrive(drive);
    const int start = CursorLine;
    int line = start;
    while (start - line < PageLines && line != 0) {
        DirNode* n = TreeCursor;
        // The head of the cursor's line is the first node up its chain with an earlier sibling.
        while (!n->prevSibling && n->parent && n->parent != root) n = n->parent;
        // No earlier sibling up to level 1 means that nothing lies above.
        if (!n->prevSibling) break;
        TreeCursor = n->prevSibling;
        line = LineOf(TreeCursor);
    }
    return TREE_KEY_STAY;
}

int KeyPgDn(std::uint16_t&)
{
    if (Lines.empty()) return TREE_KEY_STAY;
    // Counts exact lines, unlike the way up, and puts the cursor on the head of the target line,
    // so its depth may change. The last line is the limit.
    const int target = std::min(CursorLine + PageLines, static_cast<int>(Lines.size()) - 1);
    TreeCursor = Lines[static_cast<std::size_t>(target)];
    return TREE_KEY_STAY;
}

int KeyHome(std::uint16_t& drive)
{
    TreeCursor = RootOfDrive(drive);
    return TREE_KEY_STAY;
}

int KeyEnd(std::uint16_t& drive)
{
    DirNode* root = RootOfDrive(drive);
    SetTreeLevels(root, 0);
    // SetTreeLevels changes which nodes are shown, so the lines of this pass no longer hold and
    // are collected before the last one is taken.
    CollectLines(root, Lines, GreatestDepth);
    TreeCursor = LastOnLine(Lines.back());
    FullRedraw = true;
    return TREE_KEY_STAY;
}

int KeyShow(std::uint16_t&)
{
    TreeCursor->collapsed = 0;
    return TREE_KEY_STAY;
}

int KeyHide(std::uint16_t&)
{
    TreeCursor->collapsed = 1;
    return TREE_KEY_STAY;
}

int Levels(std::uint16_t drive, int level)
{
    SetTreeLevels(RootOfDrive(drive), level);
    // With levels 1 and 2 a deep cursor could end up hidden, so it climbs to its ancestor at level
    // 1. A cursor on the root stays there, and level 0 moves nothing.
    if (level != 0)
        while (TreeCursor->level > 1) TreeCursor = TreeCursor->parent;
    return TREE_KEY_STAY;
}
int KeyLevels0(std::uint16_t& drive) { return Levels(drive, 0); }
int KeyLevels1(std::uint16_t& drive) { return Levels(drive, 1); }
int KeyLevels2(std::uint16_t& drive) { return Levels(drive, 2); }

int KeySizeMode(std::uint16_t&)
{
    // Runs 0, 1, 2, 3 and back to 0, in the order of ModeNames in the status line.
    TreeSizeMode = static_cast<std::uint16_t>((TreeSizeMode + 1) % 4);
    return TREE_KEY_STAY;
}

int KeySizeLimit(std::uint16_t&)
{
    constexpr std::size_t Width = 10;  // whole KB up to 9,999,999,999
    const std::string preset = FormatNumber(TreeSizeLimit / 1000, static_cast<int>(Width), NumPlain);
    std::vector<char> field = FieldBuffer(preset, Width);
    const int rc = InputDialog(field.data(), static_cast<int>(Width), "@N", "", "Size Limit (KB)");
    if (rc != 0 && rc != -1) return TREE_KEY_STAY;
    std::uint64_t kb = 0;
    // Characters other than digits are skipped and a field without digits gives 0. Ten digits fit
    // 64 bits even after the multiplication: the limit is kept in bytes with 1000 to the KB, so 25
    // becomes 25000.
    for (const char* p = field.data(); *p; ++p)
        if (*p >= '0' && *p <= '9') kb = kb * 10 + static_cast<std::uint64_t>(*p - '0');
    TreeSizeLimit = kb * 1000;
    return TREE_KEY_STAY;
}

void NoMatch() { MessageOK("No match", AttrError); }

int KeyFind(std::uint16_t& drive)
{
    std::vector<char> field = FieldBuffer(FindPattern, 40);
    const int rc = InputDialog(field.data(), 40, "@C@!", "String:", "Find Directory");
    // Unlike the size limit, a result of -1 also gives up here and keeps the former pattern.
    if (rc != 0) return TREE_KEY_STAY;
    FindPattern = field.data();
    UpperText(FindPattern);
    if (DirNode* n = FindNextByName(RootOfDrive(drive), FindPattern)) TreeCursor = n;
    else NoMatch();
    return TREE_KEY_STAY;
}

int KeyNextFind(std::uint16_t&)
{
    // Goes on from the cursor with the stored pattern, where 'F' starts at the root.
    if (DirNode* n = FindNextByName(TreeCursor, FindPattern)) TreeCursor = n;
    else NoMatch();
    return TREE_KEY_STAY;
}

int KeyZoom(std::uint16_t&)
{
    // A path of a deep tree is kept to a box's height.
    std::string text = "Full Path:||" + ShortenPath(NodePath(TreeCursor), 280);
    if (TreeCursor->eaBytes != 0)
        text += "||Extended Attributes: " + FormatNumber(TreeCursor->eaBytes, 5, NumGrouped) + " Bytes";
    MessageOK(text.c_str(), AttrWindow);
    return TREE_KEY_STAY;
}

int KeyEas(std::uint16_t&)
{
    if (TreeEaViewer viewer = InstalledEaViewer()) viewer(DrivePath(TreeCursor));
    return TREE_KEY_STAY;
}

// After R or F7 renamed a directory, the panel's directory text follows its node.
void FollowPanelNode(DirNode* panelNode)
{
    if (panelNode) PanelDirectory = NodePath(panelNode);
}

int KeyRename(std::uint16_t& drive)
{
    const TreeFileOps& ops = InstalledFileOps();
    DirNode* c = TreeCursor;
    if (!ops.renameEntry || !c->parent) return TREE_KEY_STAY;
    // Looked up before the rename, while the old text still leads to the node. If the panel shows
    // \A\B and A becomes C, the node then gives "\C\B", and the change back at the end works.
    DirNode* panelNode = LookUpPath(RootOfDrive(drive), PanelDirectory);
    // The hook gets a bare name, so the parent must be the current directory when it runs.
    if (ChangeToNode(c->parent) == NO_ERROR) {
        std::string newName;
        if (ops.renameEntry(c->name, newName) == 0 && newName != c->name) {
            SetNodeName(c, LastComponent(newName));
            FollowPanelNode(panelNode);
        }
    }
    ChangeBackToPanel();
    return TREE_KEY_STAY;
}

int CaseChange(std::uint16_t drive, int toCase)
{
    const TreeFileOps& ops = InstalledFileOps();
    DirNode* c = TreeCursor;
    if (!ops.renameCase || !c->parent) return TREE_KEY_STAY;
    DirNode* panelNode = LookUpPath(RootOfDrive(drive), PanelDirectory);
    if (ChangeToNode(c->parent) == NO_ERROR) {
        // The hook takes the old name and returns the new one in the same string.
        std::string name = c->name;
        if (ops.renameCase(name, toCase) == 0) {
            SetNodeName(c, LastComponent(name));
            FollowPanelNode(panelNode);
        }
    }
    ChangeBackToPanel();
    return TREE_KEY_STAY;
}
int KeyUpperCase(std::uint16_t& drive) { return CaseChange(drive, 2); }
int KeyLowerCase(std::uint16_t& drive) { return CaseChange(drive, 1); }

int KeyDelete(std::uint16_t& drive)
{
    const TreeFileOps& ops = InstalledFileOps();
    DirNode* c = TreeCursor;
    // The root is no directory that can go: the drive stays whole.
    if (!ops.deleteDirectory || !c->parent) return TREE_KEY_STAY;
    // The node leaves the tree only after the hook has reported success; otherwise the view keeps
    // showing the directory.
    if (ops.deleteDirectory(NodePath(c)) != 0) return TREE_KEY_STAY;
    DirNode* next = UnlinkNode(c);
    DiscardSubtree(c, 1);
    TreeCursor = next;
    TreeDrives[drive].dirCount = RecountTree(RootOfDrive(drive));
    return TREE_KEY_STAY;
}

int KeyMakeDirectory(std::uint16_t& drive)
{
    const TreeFileOps& ops = InstalledFileOps();
    if (!ops.makeDirectory) return TREE_KEY_STAY;
    if (ops.makeDirectory(NodePath(TreeCursor)) != 0) return TREE_KEY_STAY;
    // The new directory gets its node by reading the cursor's subtree again, and the count
    // follows.
    RefreshSubtree(TreeCursor);
    TreeDrives[drive].dirCount = RecountTree(RootOfDrive(drive));
    return TREE_KEY_STAY;
}

// A new scan from startPath; the old tree goes only when the new one is complete.
int Rescan(std::uint16_t drive, const std::string& startPath)
{
    TreeDriveState& ds = TreeDrives[drive];
    DirNode* old = ds.treeRoot;
    const std::uint32_t oldCount = ds.dirCount;
    // The old root is taken off the drive so that ScanTree builds a tree instead of finding one; a
    // failed or stopped scan puts root and count back.
    ds.treeRoot = nullptr;
    if (ScanTree(drive, startPath) != 0) {
        ds.treeRoot = old;
        ds.dirCount = oldCount;
        return TREE_KEY_STAY;
    }
    // The old nodes live until the new tree is built, so the two roots cannot share an address,
    // and Enter can tell by it that the tree is new.
    DiscardSubtree(old, 1);
    return TREE_KEY_RESTART;
}

int KeyRefreshTree(std::uint16_t& drive) { return Rescan(drive, "\\"); }

int KeyReadSubtree(std::uint16_t& drive)
{
    const int action = Rescan(drive, NodePath(TreeCursor));
    // The new root is the directory the cursor was on. The flag is set only after a scan that
    // worked, or it would wait for some later entry.
    if (action == TREE_KEY_RESTART) CursorToRoot = true;
    return action;
}

int KeyRefreshSubtree(std::uint16_t& drive)
{
    RefreshSubtree(TreeCursor);
    TreeDrives[drive].dirCount = RecountTree(RootOfDrive(drive));
    return TREE_KEY_STAY;
}

int KeyShell(std::uint16_t&)
{
    if (TreeShell shell = InstalledShell()) shell();
    return TREE_KEY_STAY;
}

int KeyHelp(std::uint16_t&)
{
    if (TreeHelp help = InstalledHelp()) help();
    return TREE_KEY_STAY;
}

int KeyDrive(std::uint16_t& drive)
{
    std::uint16_t chosen = drive;
    if (LogAnotherDisk(chosen) != 0 || chosen == drive) return TREE_KEY_STAY;
    // The caller's drive is changed only after another one was really chosen; the restart then
    // scans or shows that drive.
    drive = chosen;
    ViewResult = 1;
    return TREE_KEY_RESTART;
}

int KeyVolumeLabel(std::uint16_t& drive)
{
    ChangeVolumeLabel(drive);
    return TREE_KEY_STAY;
}

int KeyAsciiTable(std::uint16_t&)
{
    ShowAsciiTable();
    return TREE_KEY_STAY;
}

int KeySystemInfo(std::uint16_t&)
{
    ShowSystemInfo();
    return TREE_KEY_STAY;
}

int KeyServiceLevel(std::uint16_t&)
{
    ShowVersion();
    return TREE_KEY_STAY;
}

int KeyAbout(std::uint16_t&)
{
    ShowAbout();
    return TREE_KEY_STAY;
}

// Tab: the directory list; the directory chosen there takes the cursor, shown.
int KeyDirList(std::uint16_t& drive)
{
    const std::uint16_t before = drive;
    DirNode* chosen = ShowDirList(drive, TreeCursor);
    if (drive != before) {
        // L in the list went to another drive: the view follows it.
        ViewResult = 1;
        // The node belongs to a tree that this view has not entered yet, so it is left for Enter
        // to pick up.
        ChosenCursor = chosen;
        return TREE_KEY_RESTART;
    }
    if (chosen) {
        for (DirNode* a = chosen->parent; a; a = a->parent) a->collapsed = 0;
        TreeCursor = chosen;
    }
    return TREE_KEY_STAY;
}

int KeySaveTree(std::uint16_t& drive)
{
    SaveTreeFile(drive);
    return TREE_KEY_STAY;
}

// Alt+R: the tree read becomes its drive's tree, with the cursor on its root.
int KeyRestoreTree(std::uint16_t& drive)
{
    // A copy is passed, so that drive keeps its value when the restore fails or is left.
    std::uint16_t read = drive;
    if (RestoreTreeFile(read) != 0) return TREE_KEY_STAY;
    if (read != drive) ViewResult = 1;
    drive = read;
    CursorToRoot = true;
    // The old cursor may point into the tree that was just replaced, so it is set to the new root
    // at once.
    TreeCursor = TreeDrives[drive].treeRoot;
    return TREE_KEY_RESTART;
}

// The menu's " Quit Program " entry (the key itself ends the program in the keyboard thread).
int KeyQuit(std::uint16_t&)
{
    QuitProgram(0);
    return TREE_KEY_STAY;
}

// The view's keys.
const TreeViewKey Keys[] = {
    {KEY_ENTER, true, false, KeyEnter},
    {KEY_ESC, false, false, KeyEsc},
    {KEY_UP, false, true, KeyUp},
    {KEY_DOWN, false, true, KeyDown},
    {KEY_LEFT, false, true, KeyLeft},
    {KEY_RIGHT, false, false, KeyRight},
    {KEY_CTRL_LEFT, false, false, KeyCtrlLeft},
    {KEY_CTRL_RIGHT, false, false, KeyCtrlRight},
    {KEY_PGUP, false, true, KeyPgUp},
    {KEY_PGDN, false, true, KeyPgDn},
    {KEY_HOME, false, true, KeyHome},
    {'\\', false, true, KeyHome},
    {KEY_END, false, false, KeyEnd},
    {'+', false, false, KeyShow},
    {'-', false, false, KeyHide},
    {'0', false, false, KeyLevels0},
    {'1', false, false, KeyLevels1},
    {'2', false, false, KeyLevels2},
    {KEY_F2, false, false, KeySizeMode},
    {KEY_CTRL_F, false, false, KeySizeLimit},
    {'F', false, false, KeyFind},
    {'N', false, false, KeyNextFind},
    {'Z', true, false, KeyZoom},
    {'X', true, false, KeyEas},
    {'R', true, false, KeyRename},
    {KEY_F7, false, false, KeyUpperCase},
    {KEY_SHIFT_F7, false, false, KeyLowerCase},
    {'D', true, false, KeyDelete},
    {KEY_F8, true, false, KeyMakeDirectory},
    {KEY_F5, false, false, KeyRefreshTree},
    {KEY_F9, true, false, KeyReadSubtree},
    {KEY_CTRL_F5, true, false, KeyRefreshSubtree},
    {'P', false, false, PrintTreeCommand},
    {KEY_TAB, false, false, KeyDirList},
    {KEY_ALT_W, false, false, KeySaveTree},
    {KEY_ALT_R, false, false, KeyRestoreTree},
    {'O', false, false, KeyShell},
    {'L', false, false, KeyDrive},
    {KEY_ALT_L, false, false, KeyVolumeLabel},
    {KEY_ALT_A, false, false, KeyAsciiTable},
    {KEY_CTRL_F12, false, false, KeySystemInfo},
    {KEY_F1, false, false, KeyHelp},
    {CMD_SERVICE_LEVEL, false, false, KeyServiceLevel},
    {CMD_ABOUT, false, false, KeyAbout},
    {KEY_ALT_X, false, false, KeyQuit},
};

const TreeViewKey* FindKey(KeyCode key)
{
    for (const TreeViewKey& k : Keys)
        if (k.key == key) return &k;
    return nullptr;
}

}  // namespace

void TreeViewChangedDrive() { ViewResult = 1; }

int ChangeToNode(const DirNode* node)
{
    // Goes to the root first and then down by the relative path, so "\A\B" is reached as "A\B".
    // For the root node the first step is enough. If the second step fails, the root stays current
    // and the caller gets the code.
    APIRET rc = DosChDir("\\");
    if (rc == NO_ERROR && node->parent) rc = DosChDir(NodePath(node).substr(1));
    if (rc != NO_ERROR) ErrorBox(static_cast<int>(rc), NodePath(node).c_str(), 0);
    return static_cast<int>(rc);
}

int TreeView(std::uint16_t& drive)
{
    ScreenCopy screen;
    ViewResult = 0;
    ClearRect(1, 0, 24, 79, AttrPanel);
    // The bars are drawn afresh even when the last mode shown was this one.
    MenuBarNormalClearKeys();
    for (;;) {
        // Runs again after each restart, and a scan that fails or is stopped ends the view.
        if (ScanTree(drive, "\\") != 0) break;
        DirNode* root = RootOfDrive(drive);
        Enter(root);
        FullRedraw = true;
        int action = TREE_KEY_STAY;
        while (action == TREE_KEY_STAY) {
            Prepare(root);
            Draw(drive, root);
            const KeyCode key = FetchKey();
            const TreeViewKey* k = key ? FindKey(key) : nullptr;
            if (!k) continue;
            // Keys that act on the cursor's directory are dropped when it is gone; action is still
            // TREE_KEY_STAY, so the loop goes on with the new cursor.
            if (k->verify && !VerifyCursorNode(drive)) continue;
            action = k->run(drive);
            // Keys marked as plain moves skip the full redraw, which saves asking the drive for
            // its free space.
            if (!k->moves) FullRedraw = true;
        }
        if (action == TREE_KEY_LEAVE) break;
    }
    screen.Restore();
    MenuBarNormal();  // the bars on the screen now are the caller's
    return ViewResult;
}

void ChooseTreeDirectory(std::string& buffer)
{
    const std::uint16_t notedDrive = CurrentDrive();
    std::string notedDir;
    DosQCurDir(0, notedDir);
    const std::string text = TrimRight(buffer);
    const std::size_t start = text.find_first_not_of(' ');
    // Only a drive letter and colon at the start matter; the rest of the typed path is not used.
    // If the drive cannot be selected, the view opens on the current one.
    if (start != std::string::npos && text.size() > start + 1 && text[start + 1] == ':') {
        const char letter = UpperChar(text[start]);
        if (letter >= 'A' && letter <= 'Z') {
            const APIRET rc = DosSelectDisk(static_cast<std::uint16_t>(letter - 'A' + 1));
            if (rc != NO_ERROR) ErrorBox(static_cast<int>(rc), text.c_str(), 0);
        }
    }
    std::uint16_t drive = CurrentDrive();
    // With another result the caller's text stays exactly as it was, including its trailing
    // blanks.
    if (TreeView(drive) == 1) {
        std::string dir;
        DosQCurDir(0, dir);
        buffer = std::string{static_cast<char>('A' + CurrentDrive() - 1), ':', '\\'} + dir;
    }
    // The drive goes back first, because the directory change below applies to the current drive.
    APIRET rc = DosSelectDisk(notedDrive);
    if (rc != NO_ERROR) ErrorBox(static_cast<int>(rc), "", 0);
    const std::string back = "\\" + notedDir;
    rc = DosChDir(back);
    if (rc != NO_ERROR) ErrorBox(static_cast<int>(rc), back.c_str(), 0);
}

void ResetTreeView()
{
    TreeSizeMode = 0;
    TreeSizeLimit = 0;
    FindPattern.clear();
    FirstLevel = FirstLine = 0;
    CursorToRoot = false;
    ChosenCursor = nullptr;
    // Drops the pointers only; the nodes belong to the drives' trees.
    Lines.clear();
    GreatestDepth = CursorLine = 0;
    ViewResult = 0;
    FullRedraw = true;
    PanelDirectory.clear();
}
