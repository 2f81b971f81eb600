// What the tree view asks of the subsystems that stand beside it: the EA viewer, the
// command processor, the help viewer and the directory commands of the file
// operations. Each owner installs its routine when the program joins its subsystems;
// until one is installed its key shows nothing and does nothing. The tree view does
// its own side of each key (the check that the directory still exists, the change to
// the parent and back, what becomes of the tree afterwards).
#pragma once

#include <string>

// X: the EA viewer on path, a directory with its drive ("C:\OS2\SYSTEM"): the list of
// the directory's EAs until the user leaves it; the screen is as before afterwards.
using TreeEaViewer = void (*)(const std::string& path);
void SetTreeEaViewer(TreeEaViewer viewer);

// O: the command processor in the program's own screen until it ends (RunShell); the
// screen is put back afterwards, and a failed start has shown its error box.
using TreeShell = void (*)();
void SetTreeShell(TreeShell shell);

// F1: the help text until Esc (ShowHelp); the screen is the same afterwards.
using TreeHelp = void (*)();
void SetTreeHelp(TreeHelp help);

// The directory commands. Each acts on the process's current directory and drive,
// which the tree view has set as stated; every question, progress box and error box
// belongs to the routine.
struct TreeFileOps {
    // D: deletes the directory path ("\A\B", no drive) with everything in it: opens the
    // "Deleting" progress box, DeleteEntry(path, attribute 0x10, not in a batch),
    // closes the box. The result is DeleteEntry's: 0 deleted; -78 the question
    // "||Delete directory including all files ?" answered No; -27 Esc or Cancel; -1
    // for "." and ".."; otherwise the OS/2 error code that stopped it (already shown).
    // The tree takes the directory out only on 0.
    int (*deleteDirectory)(const std::string& path) = nullptr;
    // R: the name box "New Name:" (title "Old Name: " and oldName) for the entry oldName
    // of the current directory (its parent; the tree view has changed there), then
    // DosMove when the text differs (case counts), a failure shown with "Function:
    // RENAME". 0: newName holds the entry's name now (renamed, or left as it was);
    // -1: the box was left with Esc or a blank field; an OS/2 error code: DosMove
    // failed. The tree takes the new name only on 0.
    int (*renameEntry)(const std::string& oldName, std::string& newName) = nullptr;
    // F7 / Shift+F7: RenameCase(name, toCase, not in a batch) for the entry name of the
    // current directory: toCase 2 upper, 1 lower; the question "||Rename to upper
    // case  ?" follows the confirmation switches. 0: renamed, name holds the new name;
    // -1 declined; -27 Esc; an OS/2 error code: DosMove failed (shown).
    int (*renameCase)(std::string& name, int toCase) = nullptr;
    // F8: the name box "Make Directory:" (no title line, mask also allowing "\" and
    // ":") until a directory is made or the box is left. The new path is base
    // ("\A\B", no drive; "\" for the root) with a backslash and the text, less one
    // leading backslash of the text; when that path exists already, message 2119
    // "Directory already exists" with the path, and the box again. Otherwise
    // CreatePath (empty EA source) makes every missing directory of it, each announced
    // with "Creating: "; a failure shows the box again. 0: a directory was made; -1:
    // the box was left with Esc or a blank field.
    int (*makeDirectory)(const std::string& base) = nullptr;
};
// Installs the routines given; null members leave their key without work.
void SetTreeFileOps(const TreeFileOps& ops);

// The routines as installed (members null when not), for the tree view.
TreeEaViewer InstalledEaViewer();
TreeShell InstalledShell();
TreeHelp InstalledHelp();
const TreeFileOps& InstalledFileOps();
