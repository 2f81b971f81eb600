// The commands the file panel carries out itself: directory changes, marks, the cursor,
// the view switches, masks, the list search and the user screen, and their rows of
// the command table.
#include <algorithm>

#include "base/format.h"
#include "base/messages.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/vio.h"
#include "panel/commands.h"
#include "panel/display.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "panel/views.h"
#include "ui/box.h"
#include "ui/form.h"

// Directory commands, marks, cursor moves and view switches mostly change the active panel's state
// and raise flags such as NeedRead, NeedRedraw or NeedResort, leaving the reading, sorting and
// full redraw to whoever acts on those flags. A directory change goes through DosChDir, which
// moves the process's current directory, and then asks for a new read. The dialogs, the list
// search and the user screen run to their end inside their own call. Rows ties the handlers to
// keys and conditions, and PanelCommands hands that table out.
void GoParent(std::string& returnName)
{
    std::string dir;
    // Must come before DosChDir: afterwards the name of the directory being left can no longer be
    // asked for.
    DosQCurDir(0, dir);
    returnName = std::string(LastComponent(dir));
    DosChDir("..");
}

void SpecificationsDialog()
{
    constexpr std::size_t Length = 12;
    static const char* const Mask = "@!@9@C@X$ *?(){}-_!@$&'#%~.";
    ScreenCopy screen;
    std::vector<char> files = FieldBuffer(FileMask, Length);
    std::vector<char> dirs = FieldBuffer(DirMask, Length);
    BoxRect r;
    FormBox("Specifications", AttrWindow, 40, 13, r);
    Button* buttons = ExecCancelButtons(r.bottom - 2, r.left);
    BeginForm(ColorTable.lightGreyBg, ColorTable.cyanBg, buttons, nullptr);
    const std::uint8_t old = SetAttr(AttrWindow);
    PutStr("Files:", r.top + 5, r.left + 10);
    PutStr("Dir's:", r.top + 7, r.left + 10);
    SetAttr(old);
    AddField(files.data(), r.top + 5, r.left + 17, Mask);
    AddField(dirs.data(), r.top + 7, r.left + 17, Mask);
    const KeyCode key = RunForm(1);
    FreeButtons(buttons);
    const std::string fileMask = TrimRight(files.data());
    const std::string dirMask = TrimRight(dirs.data());
    // Esc, or a blank in either field, leaves both masks as they were; one valid mask is not taken
    // alone.
    if (key != KEY_ESC && !fileMask.empty() && !dirMask.empty()) {
        FileMask = fileMask;
        DirMask = dirMask;
        NeedRead = true;
    }
    screen.Restore();
}

// Looks for the text anywhere in the last component of the names, ignoring case. A new search asks
// for the text and starts at entry 1; a repeated one starts just below the cursor and does not
// wrap, so from the last entry it ends in the message.
void FindListEntry()
{
    PanelState& p = ActivePanelState();
    int start = CursorIndex(p) + 1;
    if (ListSearchNew) {
        std::vector<char> text = FieldBuffer(ListSearchText, 40);
        const int rc = InputDialog(text.data(), 40, "@C@!", "String:", "Find List Entry");
        if (rc != 0)
            return;
        ListSearchText = text.data();
        start = 1;
    }
    std::string wanted = ListSearchText;
    UpperText(wanted);
    // HasEntries stands in the loop condition so that the entries pointer is not followed for an
    // empty panel.
    for (int i = std::max(1, start); HasEntries(p) && i <= p.count; ++i) {
        std::string name(LastComponent(EntryName((*p.entries)[i])));
        UpperText(name);
        if (name.find(wanted) != std::string::npos) {
            PutCursorOn(p, i);
            return;
        }
    }
    ShowProgramMessage(MSG_NO_FILE_MATCHES, "", AttrWindow);
}

void ShowUserScreen()
{
    // The thread stays suspended for as long as the user screen is up; the resume below must
    // mirror this test. An id of 0 means there is no thread to stop.
    if (DateTimeThreadId != 0)
        DosSuspendThread(DateTimeThreadId);
    VioShowUserScreen();
    for (;;) {
        MouseEvent event{};
        const KeyCode key = GetEvent("", event, 0);
        // Any key or pressed button ends the wait; releases and plain mouse motion do not.
        if (key != KEY_NONE || (event.fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN | MOUSE_BN2_DOWN |
                                            MOUSE_MOTION_WITH_BN2_DOWN | MOUSE_BN3_DOWN | MOUSE_MOTION_WITH_BN3_DOWN)))
            break;
    }
    VioEnterProgramScreen();
    if (DateTimeThreadId != 0)
        DosResumeThread(DateTimeThreadId);
}

namespace {

// Enter on a directory: into it (on "." or "..": to the parent).
void CmdEnter()
{
    const FileEntry* e = CursorEntry(ActivePanelState());
    if (!e)
        return;
    if (IsDotEntry(*e)) {
        GoParent(ReturnName);
    } else {
        const std::string name = EntryName(*e);
        // After a failed change the current directory is still the old one, so the read requested
        // below lists it again, with RememberCursor set.
        if (APIRET rc = DosChDir(name); rc != NO_ERROR) {
            ErrorBox(rc, name.c_str(), 0);
            RememberCursor = true;
        }
    }
    NeedRead = true;
}

// Mode 0 unmarks, 1 marks and 2 toggles. SetMark refuses "." and "..", and then the cursor stays
// put as well.
void MarkCursor(int mode)
{
    PanelState& p = ActivePanelState();
    if (!HasEntries(p))
        return;
    if (SetMark(*p.entries, CursorIndex(p), p.count, mode) == 0) {
        ListChanged = true;
        CursorDown(p);
    }
}
void CmdSpace() { MarkCursor(2); }
void CmdMarkT() { MarkCursor(1); }
void CmdMarkU() { MarkCursor(0); }

void CmdMarkAll()
{
    // Directories are skipped here and keep whatever mark they have, whereas CmdUnmarkAll clears
    // theirs too.
    if (ActivePanelState().entries) MarkAllFiles(*ActivePanelState().entries, ActivePanelState().count);
    NeedRedraw = true;
}
void CmdUnmarkAll()
{
    if (ActivePanelState().entries) UnmarkAll(*ActivePanelState().entries, ActivePanelState().count);
    NeedRedraw = true;
}
void CmdMarkByMask()
{
    if (MarkByMask(*ActivePanelState().entries, ActivePanelState().count, Loop.markValue) == 1)
        NeedRedraw = ListChanged = true;
}
void CmdSort()
{
    // Esc in the dialog gives 0, which ApplySortChoice rejects, so neither flag is raised.
    if (ApplySortChoice(SortDialog(1)) == 1)
        NeedRedraw = NeedResort = true;
}
void CmdDateKind()
{
    // Steps 1, 2, 3 and back to 1 (3 % 3 + 1 = 1): written, accessed, created.
    DateKind = DateKind % 3 + 1;
    Loop.previousView = -1;
    NeedRedraw = true;
    // Only the date order has DateKind in its key; the other orders stay valid.
    if (SortMode == SortByDate)
        NeedResort = true;
}
void CmdEaSizes()
{
    ShowEaSizes = !ShowEaSizes;
    Loop.previousView = -1;
    NeedRedraw = RememberCursor = true;
}
void CmdHidePaths()
{
    HidePaths = !HidePaths;
    NeedRedraw = true;
}
void CmdLeft()
{
    if (ColumnView > 0) --ColumnView, NeedRedraw = true;
}
void CmdRight()
{
    if (ColumnView < ColumnViewCount - 1) ++ColumnView, NeedRedraw = true;
}
void CmdDown() { CursorDown(ActivePanelState()); }

void CmdUp()
{
    PanelState& p = ActivePanelState();
    if (CursorIndex(p) <= 1)
        return;
    if (p.cursorRow > 1) {
        --p.cursorRow;
        return;
    }
    // At the top of the page: the list moves down by one line.
    const std::uint8_t old = SetAttr(AttrPanel);
    ScrollVert(FirstListRow, 0, LastListRow, 57, 1);
    SetAttr(old);
    // With top 5 and the cursor on row 1, entry 6 is redrawn unselected on the second row, top
    // becomes 4, and entry 5 is drawn selected on the first. The cursor row itself stays 1.
    DrawEntryLine(*p.entries, p.top + 1, FirstListRow + 1, 0);
    --p.top;
    DrawEntryLine(*p.entries, p.top + 1, FirstListRow, 1);
    // A short last page gains a line by the scroll, up to a full page.
    if (Loop.rowsShown < PageRows)
        ++Loop.rowsShown;
}

void CmdPgDn()
{
    PanelState& p = ActivePanelState();
    // If a page held 20 rows, 50 entries would take top from 0 to 20 to 40; a further press finds
    // no next page and puts the cursor on row 50 - 40 = 10, the last entry.
    if (p.top + PageRows < p.count)
        p.top = static_cast<std::int16_t>(p.top + PageRows);
    else if (CursorIndex(p) != p.count)
        p.cursorRow = static_cast<std::int16_t>(p.count - p.top);
    NeedRedraw = true;
}

void CmdPgUp()
{
    PanelState& p = ActivePanelState();
    if (p.top > 0) {
        // The last branch serves a short page lying less than a full page from the start: with 20
        // rows a page, top 15 and 10 rows shown, top becomes 5. The first test keeps that
        // subtraction from going below 0.
        if (p.top < Loop.rowsShown)
            p.top = 0;
        else if (p.top - PageRows >= 0)
            p.top = static_cast<std::int16_t>(p.top - PageRows);
        else
            p.top = static_cast<std::int16_t>(p.top - Loop.rowsShown);
    } else if (p.cursorRow > 1) {
        p.cursorRow = 1;
    }
    NeedRedraw = true;
}

void CmdHome() { ActivePanelState().cursorRow = 1; }
// Uses the rows actually shown, not PageRows, so that on a short page the cursor lands on a filled
// line.
void CmdEnd() { ActivePanelState().cursorRow = static_cast<std::int16_t>(Loop.rowsShown); }
void CmdFirst()
{
    ActivePanelState().top = 0;
    ActivePanelState().cursorRow = 1;
    NeedRedraw = true;
}
void CmdLast()
{
    PanelState& p = ActivePanelState();
    // Fills the last page: 50 entries at 20 rows give top 30 and row 20. A shorter list starts at
    // 0 with the cursor on its last entry, which is row 0 when it is empty.
    if (p.count >= PageRows) {
        p.top = static_cast<std::int16_t>(p.count - PageRows);
        p.cursorRow = PageRows;
    } else {
        p.top = 0;
        p.cursorRow = p.count;
    }
    NeedRedraw = true;
}
void CmdParent()
{
    GoParent(ReturnName);
    NeedRead = true;
}
void CmdRoot()
{
    DosChDir("\\");
    NeedRead = true;
}
void CmdRefresh()
{
    RememberCursor = NeedRedraw = true;
    ActivePanelState().rereadKeepMarks = true;
}

// The condition in a row matters to its handler: CmdMarkByMask follows the entries pointer without
// testing it, so loosening its condition calls for a test there.
constexpr Command Rows[] = {
    {KEY_ENTER, When::OnDirectory, CmdEnter},
    {KEY_SPACE, When::Always, CmdSpace},
    {'T', When::Always, CmdMarkT},
    {'U', When::Always, CmdMarkU},
    {KEY_CTRL_T, When::Always, CmdMarkAll},
    {KEY_CTRL_U, When::Always, CmdUnmarkAll},
    {CMD_MARK_BY_MASK, When::RealEntries, CmdMarkByMask},
    {'S', When::RealEntries, CmdSort},
    {KEY_F2, When::Always, CmdDateKind},
    {KEY_CTRL_X, When::Always, CmdEaSizes},
    {KEY_CTRL_F2, When::Always, CmdHidePaths},
    {KEY_LEFT, When::Always, CmdLeft},
    {KEY_RIGHT, When::Always, CmdRight},
    {KEY_DOWN, When::Always, CmdDown},
    {KEY_UP, When::Entries, CmdUp},
    {KEY_PGDN, When::Always, CmdPgDn},
    {KEY_PGUP, When::Always, CmdPgUp},
    {KEY_HOME, When::Always, CmdHome},
    {KEY_END, When::Always, CmdEnd},
    {KEY_CTRL_HOME, When::Always, CmdFirst},
    {KEY_CTRL_END, When::Always, CmdLast},
    {'.', When::Always, CmdParent},
    {'\\', When::Always, CmdRoot},
    {KEY_F5, When::Always, CmdRefresh},
    {'?', When::Always, SpecificationsDialog},
    {'F', When::Always, FindListEntry},
    {'P', When::Always, PrintListCommand},
    {KEY_CTRL_P, When::Always, PrintMarkedCommand},
    {KEY_F12, When::Always, ShowUserScreen},
};

}  // namespace

CommandTable PanelCommands() { return Rows; }
