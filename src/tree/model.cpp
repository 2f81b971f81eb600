// The tree's records and the small algorithms the tree view, the directory list and
// the tree files share. Nothing here draws or touches the disk.
#include <new>

#include "base/format.h"
#include "base/memory.h"
#include "tree/tree.h"

TreeDriveState TreeDrives[27];
DirNode* TreeCursor = nullptr;
DirNode* PanelDirNode = nullptr;
DirNode* TreeViewRoot = nullptr;
std::uint32_t ScanCounter = 0;

namespace {

// The view need not end in a zero byte, so the copy gets one of its own: "OS2" takes four bytes.
// Release it with delete[], as FreeNode and SetNodeName do.
char* NameCopy(std::string_view name, const char* tag)
{
    char* text = new (std::nothrow) char[name.size() + 1];
    if (!text) OutOfMemory(tag);
    name.copy(text, name.size());
    text[name.size()] = '\0';
    return text;
}

// Frees this one record and its name. Links in the parent, siblings or children that point here
// are not touched, so the caller has to detach the node first.
void FreeNode(DirNode* node)
{
    // Whoever remembers a node learns of its end here rather than holding a dangling one.
    if (node == TreeCursor) TreeCursor = nullptr;
    if (node == PanelDirNode) PanelDirNode = nullptr;
    if (node == TreeViewRoot) TreeViewRoot = nullptr;
    delete[] node->name;
    delete node;
}

// Upper-case comparison of a name with a component that is upper case already.
bool SameUpper(const char* name, std::string_view upper)
{
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (i >= upper.size() || UpperChar(name[i]) != upper[i]) return false;
    // Both must end together: "SYS" against "SYSTEM" leaves the loop at i = 3 with the size 6, and
    // is no match.
    return i == upper.size();
}

// Begins at the parent, so the node itself becomes visible while its own subdirectories stay
// hidden if they were.
void ExpandAncestors(DirNode* node)
{
    for (DirNode* a = node->parent; a; a = a->parent) a->collapsed = 0;
}

// The node that post-order visits first below node; a node without children is its own answer.
DirNode* DeepestFirst(DirNode* node)
{
    while (node->firstChild) node = node->firstChild;
    return node;
}

// The path without "X:" and its backslash, upper-cased.
std::string UpperPathOf(std::string_view path)
{
    // The drive letter is dropped without being compared, so the caller must pass the root of the
    // right drive.
    if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
    std::string text(path);
    return UpperText(text);
}

// Follows the components of an upper-cased path from the root; null when one is missing.
DirNode* Follow(DirNode* root, const std::string& upper)
{
    DirNode* at = root;
    std::size_t pos = 0;
    while (pos < upper.size()) {
        std::size_t end = upper.find('\\', pos);
        if (end == std::string::npos) end = upper.size();
        const std::string_view component(upper.data() + pos, end - pos);
        pos = end + 1;
        // Empty components are skipped, so leading, doubled and trailing backslashes make no
        // difference, and "\" or an empty path gives the root.
        if (component.empty()) continue;
        DirNode* c = at->firstChild;
        while (c && !SameUpper(c->name, component)) c = c->nextSibling;
        if (!c) return nullptr;
        at = c;
    }
    return at;
}

}  // namespace

DirNode* NewDirNode(std::string_view name, const char* recordTag, const char* nameTag)
{
    DirNode* node = new (std::nothrow) DirNode;
    if (!node) OutOfMemory(recordTag);
    node->name = NameCopy(name, nameTag);
    return node;
}

void SetNodeName(DirNode* node, std::string_view name)
{
    // The copy is made before the old name is freed, because the view passed in may point into
    // that old name.
    char* text = NameCopy(name, OOM_DIRNAME);
    delete[] node->name;
    node->name = text;
    node->pathLength = 0;
}

// Walks the whole sibling list to find its end, so the cost grows with the number of children.
// Only the child's own level is set; nodes below it keep theirs.
void AppendChild(DirNode* parent, DirNode* child)
{
    child->parent = parent;
    child->level = parent->level + 1;
    child->nextSibling = nullptr;
    if (!parent->firstChild) {
        child->prevSibling = nullptr;
        parent->firstChild = child;
        return;
    }
    DirNode* last = parent->firstChild;
    while (last->nextSibling) last = last->nextSibling;
    last->nextSibling = child;
    child->prevSibling = last;
}

// Drive 3 with "\OS2\SYSTEM" gives "C:\", then OS2, then SYSTEM, and returns SYSTEM. The drive's
// treeRoot is overwritten here, not freed.
DirNode* CreatePathChain(std::uint16_t drive, std::string_view startPath)
{
    const char rootName[] = {static_cast<char>('A' + drive - 1), ':', '\\', '\0'};
    DirNode* root = NewDirNode(rootName, OOM_KYL002, OOM_KYL003);
    TreeDrives[drive].treeRoot = root;
    if (startPath.size() <= 1) return root;
    root->pathOnly = 1;
    DirNode* at = root;
    std::size_t pos = 0;
    while (pos < startPath.size()) {
        std::size_t end = startPath.find('\\', pos);
        if (end == std::string_view::npos) end = startPath.size();
        const std::string_view component = startPath.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty()) continue;
        DirNode* node = NewDirNode(component, OOM_KYL004, OOM_KYL005);
        node->pathOnly = 1;
        AppendChild(at, node);
        at = node;
    }
    return at;
}

void DiscardSubtree(DirNode* node, int withNode)
{
    if (!node) return;
    // Post-order without a stack: the deepest first descendant goes first, and its
    // parent's first child becomes its next sibling.
    DirNode* at = node;
    for (;;) {
        at = DeepestFirst(at);
        // Reached once node has no children left, since DeepestFirst then returns node itself.
        if (at == node) break;
        DirNode* parent = at->parent;
        parent->firstChild = at->nextSibling;
        if (at->nextSibling) at->nextSibling->prevSibling = nullptr;
        FreeNode(at);
        at = parent;
    }
    // With withNode 0 the node stays usable as a leaf, its firstChild now null. With 1, its parent
    // and siblings are not corrected, so a node inside a tree needs UnlinkNode first.
    if (withNode) FreeNode(node);
}

void ForgetTree(std::uint16_t drive)
{
    if (drive < 1 || drive > 26) return;
    TreeDriveState& d = TreeDrives[drive];
    DiscardSubtree(d.treeRoot, 1);
    d.treeRoot = nullptr;
    d.dirCount = 0;
}

DirNode* NextPreOrder(const DirNode* node)
{
    if (node->firstChild) return node->firstChild;
    // Climbs until an ancestor has a next sibling. A walk started below the root therefore runs on
    // past that node's subtree into the rest of the tree.
    for (; node; node = node->parent)
        if (node->nextSibling) return node->nextSibling;
    return nullptr;
}

DirNode* RootOf(DirNode* node)
{
    while (node && node->parent) node = node->parent;
    return node;
}

std::uint16_t DriveOfRoot(const DirNode* root)
{
    if (!root || !root->name) return 0;
    const char letter = UpperChar(root->name[0]);
    if (letter < 'A' || letter > 'Z' || root->name[1] != ':') return 0;
    return static_cast<std::uint16_t>(letter - 'A' + 1);
}

// The first pass counts the nodes and resets every total to the directory's own bytes; the second
// goes in post-order and adds each total to its parent. A root of 10 bytes holding A (5), which
// holds B (7), gives A 12 and then the root 22. Post-order matters: a node must have received all
// its children before it is added upwards.
std::uint32_t RecountTree(DirNode* node)
{
    DirNode* root = RootOf(node);
    if (!root) return 0;
    std::uint32_t count = 0;
    for (DirNode* n = root; n; n = NextPreOrder(n)) {
        n->treeBytes = n->dirBytes;
        ++count;
    }
    DirNode* n = DeepestFirst(root);
    while (n != root) {
        n->parent->treeBytes += n->treeBytes;
        n = n->nextSibling ? DeepestFirst(n->nextSibling) : n->parent;
    }
    return count;
}

std::string NodePath(const DirNode* node)
{
    if (!node || !node->parent) return "\\";
    std::size_t length = 0;
    for (const DirNode* n = node; n->parent; n = n->parent) length += 1 + std::char_traits<char>::length(n->name);
    // Filled with backslashes first, so only names need writing, from the end backwards.
    // "\OS2\SYSTEM" has length 4 + 7 = 11: SYSTEM goes to offset 5, OS2 to offset 1, and the
    // separators are already there.
    std::string path(length, '\\');
    std::size_t end = length;
    for (const DirNode* n = node; n->parent; n = n->parent) {
        const std::size_t size = std::char_traits<char>::length(n->name);
        end -= size;
        path.replace(end, size, n->name);
        --end;  // the backslash in front of it
    }
    return path;
}

DirNode* FindNodeByPath(DirNode* root, std::string_view path)
{
    if (!root) return nullptr;
    DirNode* found = Follow(root, UpperPathOf(path));
    if (!found) return root;
    ExpandAncestors(found);
    return found;
}

DirNode* LookUpPath(DirNode* root, std::string_view path)
{
    return root ? Follow(root, UpperPathOf(path)) : nullptr;
}

DirNode* FindNextByName(DirNode* start, std::string_view pattern)
{
    if (!start) return nullptr;
    DirNode* root = RootOf(start);
    // From the root the search covers the whole tree, beginning with the first node in post-order.
    // From another node it goes on from there, and the test against start below skips that node
    // itself.
    DirNode* n = start == root ? DeepestFirst(root) : start;
    std::string upper;
    while (n != root) {
        if (n != start) {
            upper = n->name;
            if (UpperText(upper).find(pattern) != std::string::npos) {
                ExpandAncestors(n);
                return n;
            }
        }
        n = n->nextSibling ? DeepestFirst(n->nextSibling) : n->parent;
    }
    return nullptr;
}

DirNode* UnlinkNode(DirNode* node)
{
    if (!node || !node->parent) return nullptr;
    DirNode* parent = node->parent;
    DirNode* prev = node->prevSibling;
    DirNode* next = node->nextSibling;
    DirNode* cursor;
    // The cursor goes to the next sibling, else to the previous one, else to the parent. The node
    // keeps its children, so the detached subtree can be handed to DiscardSubtree.
    if (prev && next) {
        prev->nextSibling = next;
        next->prevSibling = prev;
        cursor = next;
    } else if (!prev && !next) {
        parent->firstChild = nullptr;
        cursor = parent;
    } else if (prev) {
        prev->nextSibling = nullptr;
        cursor = prev;
    } else {
        next->prevSibling = nullptr;
        parent->firstChild = next;
        cursor = next;
    }
    node->prevSibling = node->nextSibling = nullptr;
    node->parent = nullptr;
    return cursor;
}

void SetTreeLevels(DirNode* root, int level)
{
    if (!root) return;
    for (DirNode* n = root; n; n = NextPreOrder(n)) n->collapsed = 0;
    // Any level but 1 and 2 ends here with everything open. For 2 only the grandchildren are
    // collapsed, and whatever lies below them is open again once they are expanded.
    if (level != 1 && level != 2) return;
    for (DirNode* c = root->firstChild; c; c = c->nextSibling) {
        if (level == 1) {
            c->collapsed = 1;
            continue;
        }
        for (DirNode* g = c->firstChild; g; g = g->nextSibling) g->collapsed = 1;
    }
}
