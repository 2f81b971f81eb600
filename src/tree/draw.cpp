// One display line of the tree as cells, for the screen and the print file alike, and
// the texts beside the names: the size field and the shortened name.
#include "console/console.h"
#include "panel/display.h"
#include "tree/view.h"
#include "tree/view_internal.h"

namespace {

constexpr char Bar = '\xB3';
constexpr char Tee = '\xC3';
constexpr char Corner = '\xC0';
constexpr char Fork = '\xC2';
constexpr char Line = '\xC4';
constexpr char Hidden = '\x10';    // subdirectories not shown (collapsed, or off to the right)
constexpr char FromLeft = '\x11';  // the line comes from a level off to the left
constexpr char EaMark = '\x07';

// The order of the tests sets the precedence: pathOnly shows even under the cursor, in a role of
// its own, and the cursor hides the mark of the panel's directory.
std::uint8_t RoleOf(const DirNode* n)
{
    const bool cursor = n == TreeCursor;
    if (n->pathOnly) return cursor ? TREE_MARKED_CURSOR : TREE_MARKED;
    if (cursor) return TREE_CURSOR;
    if (n == PanelDirNode) return TREE_PANEL_DIR;
    return TREE_NORMAL;
}

std::string Padded(std::uint64_t value, std::size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

}  // namespace

// Every non-empty result is six characters wide for values in range: "(9999)", "(999B)", "( 12K)".
// ScreenGeometry's wider columns leave room for exactly that.
std::string FormatSize(std::uint64_t size, int mode)
{
    if (size == 0) return {};
    if (mode == 3 && size <= 9999) return "(" + Padded(size, 4) + ")";
    if (size <= 999) return "(" + Padded(size, 3) + "B)";
    // Each unit takes over where the one below would round to 1000.
    static const char Units[] = {'K', 'M', 'G', 'T', 'P', 'E'};
    std::uint64_t unit = 1000;
    std::size_t u = 0;
    // 999499 still gives "(999K)", while 999500 moves on and rounds to "(  1M)"; four digits would
    // break the width. Testing u first ends the loop at the last unit, before unit * 1000 could
    // overflow 64 bits.
    while (u + 1 < sizeof Units && size >= unit * 1000 - unit / 2) {
        unit *= 1000;
        ++u;
    }
    const std::uint64_t rounded = size / unit + (size % unit >= unit / 2 ? 1 : 0);
    return "(" + Padded(rounded, 3) + Units[u] + ")";
}

std::string ShortNodeName(std::string_view name)
{
    if (name.size() <= 12) return std::string(name);
    // Eight characters and " ..." make twelve again, the longest name that is shown whole.
    return std::string(name.substr(0, 8)) + " ...";
}

std::string WholeNumber(std::uint64_t value, int width)
{
    return Padded(value, static_cast<std::size_t>(width));
}

TreeGeometry ScreenGeometry()
{
    TreeGeometry g;
    // Two cells for the connector and twelve for the name make 14; the size field adds six.
    g.columnWidth = TreeSizeMode ? 20 : 14;
    g.visibleLevels = TreeSizeMode ? 3 : 5;
    return g;
}

std::uint64_t SelectedSize(const DirNode* node)
{
    switch (TreeSizeMode) {
    case 1: return node->dirBytes;
    case 2: return node->treeBytes;
    case 3: return node->eaBytes;
    default: return 0;
    }
}

std::uint8_t TreeRoleAttr(std::uint8_t role)
{
    switch (role) {
    case TREE_CURSOR: return CursorBarAttr();
    case TREE_PANEL_DIR: return AttrKeyHot;
    // In monochrome the background is kept and the foreground becomes bright white, since colour
    // cannot set the marked names apart.
    case TREE_MARKED: return ColorMode ? AttrPanelAccent : static_cast<std::uint8_t>((AttrPanel & 0xF0) | 0x0F);
    case TREE_MARKED_CURSOR: return ColorMode ? AttrError : static_cast<std::uint8_t>(0x0F);
    case TREE_SIZE_HIGH: return AttrHighlight;
    default: return AttrPanel;
    }
}

void CollectLines(DirNode* root, std::vector<DirNode*>& heads, int& greatestDepth)
{
    heads.clear();
    greatestDepth = 0;
    DirNode* n = root;
    while (n) {
        // A first child continues its parent's line, so only the root and nodes with a previous
        // sibling start a line. Heads come out in the order of the lines from top to bottom.
        if (!n->parent || n->prevSibling) heads.push_back(n);
        if (static_cast<int>(n->level) > greatestDepth) greatestDepth = static_cast<int>(n->level);
        // Nothing below a collapsed node is visited, so greatestDepth covers only the levels that
        // are shown.
        if (n->firstChild && !n->collapsed) {
            n = n->firstChild;
            continue;
        }
        while (n && !n->nextSibling) n = n->parent;
        if (n) n = n->nextSibling;
    }
}

DirNode* HeadOf(DirNode* node)
{
    while (node->parent && !node->prevSibling) node = node->parent;
    return node;
}

DirNode* NodeAtDepth(DirNode* head, std::uint32_t depth)
{
    // Null both for a level left of the line's start and for one the line does not reach, because
    // it ends or is collapsed earlier.
    if (depth < head->level) return nullptr;
    DirNode* n = head;
    while (n->level < depth) {
        if (!n->firstChild || n->collapsed) return nullptr;
        n = n->firstChild;
    }
    return n;
}

DirNode* LastOnLine(DirNode* head)
{
    while (head->firstChild && !head->collapsed) head = head->firstChild;
    return head;
}

void RenderTreeLine(const DirNode* head, const TreeGeometry& g, std::vector<TreeCell>& cells)
{
    // A screen line has a fixed width and put drops what falls outside; a printed line starts
    // empty and grows as far as its last character.
    cells.assign(g.screen ? TreeLineCells : 0, TreeCell{});
    auto put = [&](int col, char ch, std::uint8_t role) {
        if (col < 0) return;
        if (g.screen && col >= TreeLineCells) return;
        if (static_cast<std::size_t>(col) >= cells.size()) cells.resize(static_cast<std::size_t>(col) + 1);
        cells[static_cast<std::size_t>(col)] = TreeCell{ch, role};
    };
    auto run = [&](int from, int to) {
        for (int c = from; c <= to; ++c) put(c, Line, TREE_NORMAL);
    };
    const int first = g.firstLevel;
    // Levels scrolled off to the left get negative columns, which put ignores.
    auto columnOf = [&](std::uint32_t depth) { return (static_cast<int>(depth) - first) * g.columnWidth; };

    // The bars of the ancestors whose next siblings are still to come below.
    for (const DirNode* a = head->parent; a; a = a->parent)
        if (a->nextSibling && static_cast<int>(a->level) >= first) put(columnOf(a->level), Bar, TREE_NORMAL);

    // The step to firstChild never yields null, because the body breaks off at a node without
    // children.
    for (const DirNode* n = head;; n = n->firstChild) {
        const int depth = static_cast<int>(n->level);
        if (depth < first) {
            if (!n->firstChild || n->collapsed) break;
            continue;
        }
        if (g.screen && depth - first >= g.visibleLevels) break;
        const int col = columnOf(n->level);
        if (n->parent) {
            char connector;
            // The head hangs below its earlier siblings, so it gets a tee or a corner. Later nodes
            // sit on a running line, which forks only if more siblings follow below.
            if (n == head) connector = n->nextSibling ? Tee : Corner;
            else if (n->nextSibling) connector = Fork;
            else if (col == 0 && g.screen) connector = FromLeft;
            else connector = Line;
            put(col, connector, TREE_NORMAL);
            put(col + 1, Line, TREE_NORMAL);
        }
        const std::string name = ShortNodeName(n->name);
        const std::uint8_t role = RoleOf(n);
        for (std::size_t i = 0; i < name.size(); ++i) put(col + 2 + static_cast<int>(i), name[i], role);
        // Has to follow the connector, because it replaces the line character between it and the
        // name.
        if (g.screen && n->eaBytes != 0) put(col + 1, EaMark, TREE_MARKED);
        int end = col + 2 + static_cast<int>(name.size());
        if (TreeSizeMode != 0) {
            const std::uint64_t size = SelectedSize(n);
            // With a limit of 0 every size but zero is shown, in the normal colour; with a limit
            // set, only sizes that reach it, highlighted.
            if (size != 0 && size >= TreeSizeLimit) {
                const std::string field = FormatSize(size, TreeSizeMode);
                const std::uint8_t sizeRole = TreeSizeLimit != 0 ? TREE_SIZE_HIGH : TREE_NORMAL;
                for (std::size_t i = 0; i < field.size(); ++i) put(end + static_cast<int>(i), field[i], sizeRole);
                end += static_cast<int>(field.size());
            }
        }
        if (!n->firstChild) break;
        // The last cell before the next level's connector: at column 0 with width 14 the name
        // "OS2" ends before cell 5, and the line fills 5 to 13.
        const int levelEnd = col + g.columnWidth - 1;
        if (n->collapsed) {
            run(end, levelEnd);
            if (g.screen) put(levelEnd + 1, Hidden, TREE_NORMAL);
            break;
        }
        // The children exist but lie beyond the last visible level, so the line runs to the right
        // edge and ends in the mark.
        if (g.screen && depth + 1 - first >= g.visibleLevels) {
            run(end, TreeLineCells - 2);
            put(TreeLineCells - 1, Hidden, TREE_NORMAL);
            break;
        }
        run(end, levelEnd);
    }
}
