// The file panel's rows of the file operations.
#include "fileops/commands.h"

#include <vector>

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "fileops/confirm.h"
#include "fileops/delete.h"
#include "fileops/entryops.h"
#include "fileops/transfer.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/progress.h"

namespace {

// Copies and moves change what both panels show: each reads its directory again,
// keeping its marks (File Find results stay as they are). This follows every copy and
// move dialog, also one cancelled part-way, since what was done before stays done.
void RereadBothPanels()
{
    NeedDiskInfo = true;
    for (int i = 1; i <= 2; ++i)
        if (Panels[i].entries && !Panels[i].findResults) Panels[i].rereadKeepMarks = true;
}

// C, Ctrl+C, M and Ctrl+M: the default target, the dialog, and what the list keeps.
void CopyMoveGroup(KeyCode key)
{
    PanelState& p = ActivePanelState();
    const FileEntry* cursor = CursorEntry(p);
    if (RealEntries(p) == 0 || !cursor) return;
    const bool move = key == 'M' || key == KEY_CTRL_M;
    Drives[CurrentDrive()].savedName = EntryName(*cursor);
    std::string target;
    if (SplitScreen) {
        target = Panels[3 - ActivePanel].path;
        LastMoveTarget = target;
    } else if (move) {
        if (TrimRight(LastMoveTarget).empty()) LastMoveTarget = p.path;
        target = LastMoveTarget;
    } else {
        target = LastCopyTarget;
    }
    const int index = CursorIndex(p);
    if (move) {
        MoveDialog(*p.entries, index, p.count, LastMoveTarget, key);
        Drives[CurrentDrive()].savedIndex = static_cast<std::int16_t>(index);
        for (int i = 1; i <= p.count;) {
            const FileEntry& e = (*p.entries)[i];
            if (e.name && e.name->empty()) RemoveEntry(p, i);
            else ++i;
        }
        NeedRedraw = true;
    } else {
        CopyDialog(*p.entries, index, p.count, target, p.path, key);
    }
    RereadBothPanels();
}

void CmdCopy() { CopyMoveGroup('C'); }
void CmdCopyMarked() { CopyMoveGroup(KEY_CTRL_C); }
void CmdMove() { CopyMoveGroup('M'); }
void CmdMoveMarked() { CopyMoveGroup(KEY_CTRL_M); }

void CmdGet()
{
    if (GetFiles(ActivePanelState().path) != RC_CANCELLED) {
        RereadKeepingMarks();
        NeedDiskInfo = true;
    }
    RememberCursor = true;
}

// D: the entry under the cursor.
void CmdDelete()
{
    PanelState& p = ActivePanelState();
    const int index = CursorIndex(p);
    const FileEntry* e = CursorEntry(p);
    if (!e) return;
    int rc = 0;
    {
        DeletingScope box;
        rc = DeleteEntry(EntryName(*e), e->attr, 0);
    }
    if (rc == 0) {
        RemoveEntry(p, index);
        NeedDiskInfo = true;
    }
    NeedRedraw = true;
}

// Ctrl+D: every marked entry, until an error is not to be continued or Esc.
void CmdDeleteMarked()
{
    PanelState& p = ActivePanelState();
    BatchConfirm = 1;
    {
        DeletingScope box;
        for (int i = 1; i <= p.count;) {
            const FileEntry& e = (*p.entries)[i];
            if (!e.marked || !e.name) {
                ++i;
                continue;
            }
            const int rc = DeleteEntry(EntryName(e), e.attr, 1);
            if (rc > 0 && AskContinue() != 1) break;
            if (rc == RC_CANCELLED || EscPending()) break;
            if (rc == 0) {
                RemoveEntry(p, i);
                NeedRedraw = true;
            } else {
                ++i;
            }
        }
    }
    NeedDiskInfo = true;
}

// R: a new name replaces the entry's.
void CmdRename()
{
    PanelState& p = ActivePanelState();
    const FileEntry* e = CursorEntry(p);
    if (!e) return;
    std::string renamed;
    if (RenameEntry(EntryName(*e), renamed) == 0) SetEntryName(*p.entries, renamed, CursorIndex(p));
    NeedCursor = true;
}

// A and Ctrl+A: the attribute text for the cursor entry or the marked ones.
void AttributeGroup(bool marked)
{
    PanelState& p = ActivePanelState();
    if (RealEntries(p) == 0) return;
    ScreenCopy screen;
    std::vector<char> text = FieldBuffer("", 8);
    if (InputDialog(text.data(), 8, "@!$HRSAX- ", "Attributes:", "Set H,R,S,A  or Reset -H,-R,-S,-A,-X") == 0) {
        ShowPleaseWait("", AttrWindow);
        const std::string attributes = text.data();
        const int cursor = CursorIndex(p);
        for (int i = 1; i <= p.count; ++i) {
            FileEntry& e = (*p.entries)[i];
            if (!e.name || !(marked ? e.marked != 0 : i == cursor)) continue;
            if (SetEntryAttributes(*e.name, e.attr, attributes) != 0) break;
            NeedRedraw = RememberCursor = true;
            if (attributes.find("-X") != std::string::npos) RereadKeepingMarks();
        }
    }
    screen.Restore();
}

void CmdAttributes() { AttributeGroup(false); }
void CmdAttributesMarked() { AttributeGroup(true); }

// F7 and Shift+F7: the cursor entry's name in upper or lower case.
void CaseOfCursor(int toCase)
{
    PanelState& p = ActivePanelState();
    const FileEntry* e = CursorEntry(p);
    if (!e) return;
    std::string name = EntryName(*e);
    if (RenameCase(name, toCase, 0) == 0) SetEntryName(*p.entries, name, CursorIndex(p));
    NeedCursor = true;
}

void CmdUpperCase() { CaseOfCursor(2); }
void CmdLowerCase() { CaseOfCursor(1); }

void CmdCaseOfMarked()
{
    PanelState& p = ActivePanelState();
    if (ChangeCaseOfMarked(*p.entries, p.count) == 0) NeedRedraw = true;
}

void CmdMakeDirectory()
{
    if (MakeDirectory(std::string()) != 0) return;
    RereadKeepingMarks();
    RememberCursor = true;
}

void CmdConfirm()
{
    ConfirmOn = !ConfirmOn;
    NeedRedraw = true;
}

constexpr Command Rows[] = {
    {'C', When::NotOnDot, CmdCopy},
    {KEY_CTRL_C, When::RealEntries, CmdCopyMarked},
    {'M', When::NotOnDot, CmdMove},
    {KEY_CTRL_M, When::RealEntries, CmdMoveMarked},
    {'G', When::Always, CmdGet},
    {'D', When::NotOnDot, CmdDelete},
    {KEY_CTRL_D, When::Entries, CmdDeleteMarked},
    {'R', When::NotOnDot, CmdRename},
    {'A', When::RealEntries, CmdAttributes},
    {KEY_CTRL_A, When::RealEntries, CmdAttributesMarked},
    {KEY_F7, When::NotOnDot, CmdUpperCase},
    {KEY_SHIFT_F7, When::NotOnDot, CmdLowerCase},
    {KEY_CTRL_F7, When::Entries, CmdCaseOfMarked},
    {KEY_F8, When::Always, CmdMakeDirectory},
    {KEY_ALT_C, When::Always, CmdConfirm},
};

}  // namespace

CommandTable FileopsCommands() { return Rows; }
