// The directory tree of a drive: one DirNode per directory, linked to its parent, its
// first subdirectory and its siblings, with the bytes of its own files, of its whole
// subtree and of its own extended attributes. A drive's tree is built by ScanTree (a
// walk of the drive on worker threads, the nodes made on the caller's thread in the
// order of a plain walk) and kept in TreeDrives[drive] until it is rescanned or
// forgotten. The tree view, the directory list and the tree files all work on it.
//
// Every algorithm here is iterative: a tree of any depth costs no stack. Node counts
// are 32-bit, sizes 64-bit. Siblings stay in the order the file system listed them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One directory. Allocated with NewDirNode and freed with DiscardSubtree only (the
// name is a separate allocation of exactly its length plus one, owned by the node).
struct DirNode {
    char* name = nullptr;            // its own name; the root's is "X:\"
    std::uint32_t pathLength = 0;    // cached length of its full path, 0 = not computed
                                     // (the directory list's to fill and use)
    std::uint16_t pathOnly = 0;      // 1: an ancestor made only to hold the start path of
                                     // a partial scan; its other subdirectories were never read
    std::uint16_t collapsed = 0;     // 1: its subdirectories are hidden in the tree view
    DirNode* parent = nullptr;       // null for the root
    DirNode* firstChild = nullptr;   // null: none, or none read
    DirNode* prevSibling = nullptr;
    DirNode* nextSibling = nullptr;
    std::uint64_t dirBytes = 0;      // sizes of the entries directly in it that are no directory
    std::uint64_t eaBytes = 0;       // size of its own EA list; 0 for an empty list and the root
    std::uint64_t treeBytes = 0;     // dirBytes plus treeBytes of all its children (RecountTree)
    std::uint32_t level = 0;         // depth below the root (root 0), kept by every routine
                                     // that links a node
    std::uint16_t notEntered = 0;    // NODE_* below: listed, and never read by a scan
    std::uint16_t spare = 0;
};

// DirNode::notEntered.
enum : std::uint16_t {
    NODE_READ = 0,        // an ordinary directory
    NODE_LINK = 1,        // a symbolic link to a directory: never descended
    NODE_NOT_ENTERED = 2, // a pseudo file system, or a directory that is one of its own
                          // ancestors (a bind mount): listed, not entered
};

// The tree's part of each drive's record, drive numbers 1 (A:) to 26 (Z:); index 0
// unused. The volume label shown with the tree is the file panel's
// Drives[drive].volumeLabel (panel/state.h), written after each successful scan.
struct TreeDriveState {
    DirNode* treeRoot = nullptr;   // null: no tree in memory
    std::uint16_t listSortMode = 0;  // sort mode last applied to the directory list
    std::uint32_t dirCount = 0;    // nodes of the tree (root included), after each scan and recount
    std::uint64_t freeKB = FreeUnknown;  // free space in KB; FreeUnknown: query again
    std::string listBasePath;      // "Basepath:" filter of the directory list; emptied by a scan

    static constexpr std::uint64_t FreeUnknown = ~std::uint64_t{0};
};
extern TreeDriveState TreeDrives[27];

// The node with the cursor in the tree view, and the node of the directory the file
// panel shows (drawn in its own colour). Both become null when their node is freed.
extern DirNode* TreeCursor;
extern DirNode* PanelDirNode;
// Directories read by the running scan, shown in its progress box.
extern std::uint32_t ScanCounter;
// The root whose tree the tree view showed last; its per-entry state (scroll, levels)
// belongs to that tree. Null after that tree was freed.
extern DirNode* TreeViewRoot;

// ---- Building and freeing --------------------------------------------------------------

// A node with every link null and every number 0, named name; the program ends with
// the tag when memory runs out (recordTag for the record, nameTag for the name).
DirNode* NewDirNode(std::string_view name, const char* recordTag, const char* nameTag);
// Replaces the node's name (out-of-memory tag "DirName").
void SetNodeName(DirNode* node, std::string_view name);
// Appends child at the end of parent's children (parent, level and sibling links set).
void AppendChild(DirNode* parent, DirNode* child);

// The root "X:\" of drive (1..26) becomes the drive's treeRoot (any tree it had must
// have been taken away first); for a start path longer than "\" each component gets a
// node, the only child of the one before, all marked pathOnly (the root too). Returns
// the node of the last component, or the root.
DirNode* CreatePathChain(std::uint16_t drive, std::string_view startPath);

// Frees the node's descendants (and the node itself when withNode is 1) with their
// names; the node's own sibling links are not followed. A node that is freed and was
// TreeCursor, PanelDirNode or the tree view's remembered root stops being so.
void DiscardSubtree(DirNode* node, int withNode);

// Frees the drive's tree, if any: its treeRoot becomes null (quick format, detach,
// the file panel's partial scan).
void ForgetTree(std::uint16_t drive);

// ---- Walking and looking up ------------------------------------------------------------

// Recomputes treeBytes of every node of the tree that holds node; returns the number
// of nodes of that tree (root included).
std::uint32_t RecountTree(DirNode* node);
// The node's path without drive: "\" for the root, else "\A\B".
std::string NodePath(const DirNode* node);
// The node for path ("\OS2\SYSTEM", "C:\os2\system", "OS2\SYSTEM"; compared in the
// program's upper case); the root when a component is missing. Clears collapsed on
// every ancestor of the result.
DirNode* FindNodeByPath(DirNode* root, std::string_view path);
// The same without changing any collapsed flag; null when a component is missing.
DirNode* LookUpPath(DirNode* root, std::string_view path);
// The next node after start in post-order (subdirectories before their directory)
// whose upper-cased name contains pattern (upper case). Never start itself, never the
// root, no wrap-around; null when none. Clears collapsed on every ancestor of the match.
DirNode* FindNextByName(DirNode* start, std::string_view pattern);
// Takes node out of its parent's children (not the root: then nothing changes and
// null comes back); returns the node that carries the cursor next.
DirNode* UnlinkNode(DirNode* node);
// level 0: every node shown; 1: only the root's children; 2: the root's children with
// their own children, which are collapsed.
void SetTreeLevels(DirNode* root, int level);
// True for "." and ".." (the file panel's IsDotEntry, panel/entries.h, is the one
// routine for this).

// The next node in pre-order within the tree, or null after the last.
DirNode* NextPreOrder(const DirNode* node);
// The root of the tree that holds node.
DirNode* RootOf(DirNode* node);
// The drive number (1..26) of a tree's root name, 0 when it is no drive root.
std::uint16_t DriveOfRoot(const DirNode* root);

// ---- Scanning (the progress box "Scan Tree", errors in boxes) -----------------------

// Builds the drive's tree from startPath ("\" or "\OS2\SYSTEM", no drive letter) on
// the current drive, which must be drive. 0: the tree is there (built now, or it was
// already); 27: the user stopped the scan, and the drive has no tree.
int ScanTree(std::uint16_t drive, std::string_view startPath);
// Reads the node's directory and everything below it again. 0, or 27 when stopped
// (the node keeps its old children). The caller recounts the tree.
int RefreshSubtree(DirNode* node);
// Reads the directory path ("\A\B" on the current drive, or relative to the current
// directory) into node, which gets its sizes and, below it, one node per directory
// in listing order. 0, or RC_CANCELLED when the user stopped it (after Esc, a click on
// Cancel, or No to "Continue ?" after a directory that could not be entered). The
// current directory is the same afterwards.
int ReadTree(std::string_view path, DirNode* node);
// The worker threads of the walk (0: one per processor). Tests compare with one.
void SetScanThreads(std::uint16_t threads);

// ---- State -----------------------------------------------------------------------------

// Every drive without a tree (all trees freed), no cursor or panel node, the counter
// 0, the tree view's settings and its remembered root as at start-up. The routines
// installed through tree/hooks.h stay.
void ResetTree();
