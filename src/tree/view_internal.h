// What the tree view's files share: the display lines, one line as cells (for the
// screen and the print file alike) and the colours of the view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tree/tree.h"

// How the nodes of a line are coloured; the screen maps these onto attributes.
enum : std::uint8_t {
    TREE_NORMAL = 0,
    TREE_CURSOR,         // TreeCursor
    TREE_PANEL_DIR,      // PanelDirNode
    TREE_MARKED,         // a pathOnly node, the EA marker
    TREE_MARKED_CURSOR,  // a pathOnly node with the cursor
    TREE_SIZE_HIGH,      // a size at or above TreeSizeLimit
};

struct TreeCell {
    char ch = ' ';
    std::uint8_t role = TREE_NORMAL;
};

// Columns per level, levels that fit, the level in the leftmost column; screen lines
// are 79 cells wide and carry the markers 0x10, 0x11 and 0x07, print lines have no
// width limit and no markers.
struct TreeGeometry {
    int columnWidth = 14;
    int visibleLevels = 5;
    int firstLevel = 0;
    bool screen = true;
};
constexpr int TreeLineCells = 79;

// The geometry of the current size mode on screen (firstLevel 0).
TreeGeometry ScreenGeometry();

// The heads of the display lines in order (the root first; every node that is not its
// parent's first child, below nodes that are not collapsed) and the greatest depth of
// a shown node.
void CollectLines(DirNode* root, std::vector<DirNode*>& heads, int& greatestDepth);
// The head of the line that shows node (node shown).
DirNode* HeadOf(DirNode* node);
// The node at depth on the line headed by head, or null when the line has none.
DirNode* NodeAtDepth(DirNode* head, std::uint32_t depth);
// The last node on the line headed by head.
DirNode* LastOnLine(DirNode* head);

// The line headed by head as cells (screen lines: exactly TreeLineCells).
void RenderTreeLine(const DirNode* head, const TreeGeometry& g, std::vector<TreeCell>& cells);

// The size the current mode shows for node.
std::uint64_t SelectedSize(const DirNode* node);
// value right-aligned in at least width digits, every digit shown however many.
std::string WholeNumber(std::uint64_t value, int width);
// Attributes of the roles on screen.
std::uint8_t TreeRoleAttr(std::uint8_t role);

// The tree's print files (the tree, the directory list): the header with the volume,
// the directory count and the date, then the lines next appends one at a time to text
// (false: no more), written in pieces of 64 KiB. 0, or the error that was shown.
int WriteTreePrintFile(const std::string& fileName, std::uint16_t drive,
                       const std::function<bool(std::string& text)>& next);
// "P" of the view: the print file's name, then PrintTree. Returns TREE_KEY_STAY.
int PrintTreeCommand(std::uint16_t& drive);
// The view's settings and its per-entry state as at start-up.
void ResetTreeView();
