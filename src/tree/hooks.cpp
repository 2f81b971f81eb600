// The routines other subsystems install for the tree view's keys.
#include "tree/hooks.h"

namespace {
// Null until the matching setter is called, and the getters hand that null on to their callers.
TreeEaViewer EaViewer = nullptr;
TreeShell Shell = nullptr;
TreeHelp Help = nullptr;
// Held by value: SetTreeFileOps copies the caller's structure, while InstalledFileOps returns a
// reference that sees later changes.
TreeFileOps FileOps;
}  // namespace

void SetTreeEaViewer(TreeEaViewer viewer) { EaViewer = viewer; }
void SetTreeShell(TreeShell shell) { Shell = shell; }
void SetTreeHelp(TreeHelp help) { Help = help; }
void SetTreeFileOps(const TreeFileOps& ops) { FileOps = ops; }

TreeEaViewer InstalledEaViewer() { return EaViewer; }
TreeShell InstalledShell() { return Shell; }
TreeHelp InstalledHelp() { return Help; }
const TreeFileOps& InstalledFileOps() { return FileOps; }
