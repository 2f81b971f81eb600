// Scanning a drive's directories into its tree. The layer's tree walk lists the
// directories on worker threads and hands them over one at a time in the order of a
// plain walk; the nodes are made here, on the caller's thread, so the tree is the one
// a sequential reading gives, children in listing order. The walk never enters a
// link or a pseudo file system, so a link to "/" inside the tree reads nothing twice.
#include <vector>

#include "base/memory.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "panel/entries.h"
#include "panel/state.h"
#include "tree/tree.h"
#include "tree/view_internal.h"
#include "ui/box.h"
#include "ui/progress.h"

namespace {

std::uint16_t ScanThreads = 0;

// Where the running scan shows ScanCounter in the progress window.
constexpr int CounterRow = 3;
int CounterColumn = 0;

void ShowCounter()
{
    if (!ProgressWindow) return;
    const std::string digits = WholeNumber(ScanCounter, 5);
    WinPutStr(ProgressWindow, digits, CounterRow, CounterColumn, AttrWindow);
}

// Opens the "Scan Tree" box with its line; the counter follows the line.
void OpenScanBox(const std::string& line)
{
    Window* box = ProgressBox(1, "Scan Tree");
    WinPutStr(box, line, CounterRow, 4, AttrWindow);
    CounterColumn = 4 + static_cast<int>(line.size());
    ShowCounter();
}

bool StopAsked() { return EscPending() != 0 || CancelClicked(ProgressButtons) != 0; }

// One directory whose subdirectories the walk enters later: its entry indices and the
// nodes made for them, in listing order.
struct PendingDir {
    std::uint32_t iDir = 0;
    std::vector<std::pair<std::uint32_t, DirNode*>> entered;
    std::size_t next = 0;
};

}  // namespace

void SetScanThreads(std::uint16_t threads) { ScanThreads = threads; }

int ReadTree(std::string_view path, DirNode* node)
{
    // The node's old children belong to the caller (a refresh keeps them until the
    // new reading is complete).
    node->firstChild = nullptr;
    std::string full;
    const char letter = static_cast<char>('A' + CurrentDrive() - 1);
    if (path.size() >= 2 && path[1] == ':') {
        full = path;
    } else if (!path.empty() && path[0] == '\\') {
        full = std::string{letter, ':'} + std::string(path);
    } else {
        std::string current;
        const APIRET rc = DosQCurDir(0, current);
        if (rc != NO_ERROR) {
            const std::string name(path);
            return ErrorBox(static_cast<int>(rc), name.c_str(), EB_CONTINUE) == 'Y' ? 0 : RC_CANCELLED;
        }
        full = std::string{letter, ':', '\\'} + current;
        if (!current.empty()) full += '\\';
        full += path;
    }

    int result = 0;
    HWALK walk = 0;
    APIRET rc = DosWalkOpen(full, WalkOptions{WALK_EAS_DIRS, ScanThreads, false}, walk);
    if (rc != NO_ERROR) {
        // The directory cannot be entered: it stays in the tree without contents.
        result = ErrorBox(static_cast<int>(rc), full.c_str(), EB_CONTINUE) == 'Y' ? 0 : RC_CANCELLED;
        TreeDrives[CurrentDrive()].listSortMode = 0;
        return result;
    }

    std::vector<PendingDir> pending;  // the chain of directories from the start down
    WalkDir d;
    for (;;) {
        if (StopAsked()) {
            result = RC_CANCELLED;
            break;
        }
        // A slow directory does not hold up Esc or the counter.
        rc = DosWalkNext(walk, d, 100);
        if (rc == ERROR_SEM_TIMEOUT) continue;
        if (rc == ERROR_NO_MORE_FILES) break;
        if (rc != NO_ERROR) {
            if (ErrorBox(static_cast<int>(rc), "DosWalkNext()", EB_CONTINUE) == 'Y') continue;
            result = RC_CANCELLED;
            break;
        }
        DirNode* target = nullptr;
        if (d.iParent == WALK_NO_PARENT) {
            target = node;
        } else {
            while (!pending.empty() && pending.back().iDir != d.iParent) pending.pop_back();
            if (pending.empty()) continue;  // the walk gives no directory out of its order
            PendingDir& p = pending.back();
            while (p.next < p.entered.size() && p.entered[p.next].first != d.iEntry) ++p.next;
            if (p.next == p.entered.size()) continue;
            target = p.entered[p.next++].second;
        }

        if (d.rc != NO_ERROR && d.rc != ERROR_ACCESS_DENIED && d.rc != ERROR_NO_MORE_FILES) {
            const std::string& text = d.achPath;
            if (d.entries.empty()) {
                // Nothing of it could be read: as a directory that cannot be entered.
                if (ErrorBox(static_cast<int>(d.rc), text.c_str(), EB_CONTINUE) != 'Y') {
                    result = RC_CANCELLED;
                    break;
                }
            } else {
                // Its listing broke off: what was read stays.
                ErrorBox(static_cast<int>(d.rc), "", 0);
            }
        }

        PendingDir here;
        here.iDir = d.iDir;
        DirNode* last = nullptr;
        for (std::uint32_t i = 0; i < d.entries.size(); ++i) {
            const WalkEntry& e = d.entries[i];
            if (!(e.attrFile & FILE_DIRECTORY)) {
                target->dirBytes += e.cbFile;
                continue;
            }
            DirNode* child = NewDirNode(e.achName, OOM_READTREE_1, OOM_READTREE_2);
            if (e.cbList != 4) child->eaBytes = e.cbList;
            child->parent = target;
            child->level = target->level + 1;
            if (last) {
                last->nextSibling = child;
                child->prevSibling = last;
            } else {
                target->firstChild = child;
            }
            last = child;
            if (e.fsWalk == WALK_ENTERED)
                here.entered.emplace_back(i, child);
            else
                child->notEntered = (e.attrFile & FILE_LINK) ? NODE_LINK : NODE_NOT_ENTERED;
            ++ScanCounter;
        }
        target->treeBytes = target->dirBytes;
        if (!here.entered.empty()) pending.push_back(std::move(here));
        ShowCounter();
    }
    DosWalkClose(walk);
    ShowCounter();
    TreeDrives[CurrentDrive()].listSortMode = 0;
    return result;
}

int ScanTree(std::uint16_t drive, std::string_view startPath)
{
    if (drive < 1 || drive > 26) return 27;
    TreeDriveState& ds = TreeDrives[drive];
    if (ds.treeRoot) return 0;
    DirNode* start = CreatePathChain(drive, startPath);
    DirNode* root = ds.treeRoot;

    ScreenCopy screen;
    OpenScanBox(std::string("Directories read on Disk ") + root->name + " ");
    ScanCounter = 1;
    ShowCounter();
    start->pathOnly = 0;
    std::string path{root->name[0], ':'};
    path += startPath.empty() ? std::string_view("\\") : startPath;
    const int rc = ReadTree(path, start);
    ProgressBox(0, "");
    screen.Restore();

    if (rc == RC_CANCELLED) {
        ForgetTree(drive);
        return 27;
    }
    ds.listBasePath.clear();
    QueryVolumeLabel(drive, Drives[drive].volumeLabel);
    ds.dirCount = RecountTree(start);
    APIRET frc = NO_ERROR;
    const std::uint64_t freeKB = DiskFreeKB(drive, frc);
    ds.freeKB = frc == NO_ERROR ? freeKB : TreeDriveState::FreeUnknown;
    return 0;
}

int RefreshSubtree(DirNode* node)
{
    // A link is never descended, not even when asked for on its own.
    if (!node || node->notEntered != NODE_READ) return 0;
    const DirNode saved = *node;
    DirNode* root = RootOf(node);
    std::string path{root->name[0], ':'};
    path += NodePath(node);
    node->dirBytes = node->treeBytes = 0;
    ScanCounter = 0;

    ScreenCopy screen;
    OpenScanBox("Directory Entries Refreshed ");
    node->pathOnly = 0;
    const int rc = ReadTree(path, node);
    ProgressBox(0, "");
    screen.Restore();

    if (rc == RC_CANCELLED) {
        for (DirNode* c = node->firstChild; c;) {
            DirNode* next = c->nextSibling;
            DiscardSubtree(c, 1);
            c = next;
        }
        *node = saved;
        return 27;
    }
    for (DirNode* c = saved.firstChild; c;) {
        DirNode* next = c->nextSibling;
        DiscardSubtree(c, 1);
        c = next;
    }
    return 0;
}
