// The command table of the file panel and the commands it carries out itself.
#include "panel/commands.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/console.h"
#include "core/core.h"
#include "core/messages.h"
#include "disk/diskspace.h"
#include "disk/drives.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "os2/vio.h"
#include "panel/display.h"
#include "panel/entries.h"
#include "panel/format.h"
#include "panel/sort.h"
#include "panel/views.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/progress.h"

// Turns keys and mouse events into operations on the active file panel. PanelMouseAction
// translates a press into a key code, ShiftSearch may use up a typed character, PreDispatch
// rewrites or filters the code and carries out copy, move and attributes, and DispatchCommand
// looks up the rest in CommandTable. Full repaints and directory reads are requested through
// shared flags such as NeedRedraw, NeedRead and rereadKeepMarks. PreDispatch has to run before
// DispatchCommand: it clears flags that the commands set, and it drops keys that need marked
// entries when there are none. Entries and panels are numbered from 1.
std::uint16_t ShiftSearchSkip = 0;
// The text last accepted by FindListEntry, kept so that "N" can look for it again without asking.
std::string ListSearchText;
// True makes FindListEntry ask for a text and start at entry 1; false repeats the old text from
// the entry after the cursor. PreDispatch sets it before the command runs.
bool ListSearchNew = true;
// Both start as 260 blanks rather than empty, so a test for "nothing entered yet" has to trim
// first, as CopyMoveGroup does for the move target. With a split screen both are overwritten by
// the other panel's path.
std::string LastCopyTarget(260, ' '), LastMoveTarget(260, ' ');

namespace {

// ---- Routines of later subsystems ---------------------------------------------------------
//
// The commands below reach these through one pointer each; a subsystem connects by naming
// its routine here. Until then the command does nothing at all.

// Program execution: runs name (mode 0 the entry itself, 1 a program with it as argument).
int (*const ExecuteEntry)(const std::string& name, int mode) = nullptr;
// Copy and move dialogs: marked (Ctrl+C, Ctrl+M) or cursor entry ("C", "M"); target in
// and out; result 0 or more when something was done.
int (*const CopyDialog)(std::string& target, const std::string& sourcePath, KeyCode key) = nullptr;
// After a result of 0 or more, CopyMoveGroup takes an entry whose name is now an empty string as
// gone from the list; a null name pointer does not count as that.
int (*const MoveDialog)(std::string& target, KeyCode key) = nullptr;
// The attribute operation on one entry with a text such as "+R -H".
int (*const SetEntryAttributes)(EntryArray& entries, int index, const std::string& text) = nullptr;
// Deletes one entry after its question (batch 1: with "Rest without confirm"); 0 done,
// -27 Esc, a positive code on an error, anything else: skipped.
int (*const DeleteEntry)(EntryArray& entries, int index, int batch) = nullptr;
// The viewer on an open file from position with flags; returns the key that left it.
int (*const ViewFile)(HFILE file, const std::string& name, std::uint64_t position, int flags) = nullptr;
// Searches TextSearchText in an open file from position: the hit's position, -1 for
// none, -27 when cancelled.
std::int64_t (*const SearchInFile)(HFILE file, std::uint64_t position, int type) = nullptr;

// ---- Helpers ------------------------------------------------------------------------------

constexpr std::uint16_t Button1Bits = MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN;
// Both masks include motion with the button held, so a drag passes the same tests as a press. Code
// that must react to the press alone tests MOUSE_BN1_DOWN directly.
constexpr std::uint16_t Button2Bits = MOUSE_BN2_DOWN | MOUSE_MOTION_WITH_BN2_DOWN;

PanelState& Active() { return Panels[ActivePanel]; }

// top is the number of entries above the page and cursorRow counts from 1, so top 40 with
// cursorRow 3 is entry 43.
int CursorIndex(const PanelState& p) { return p.top + p.cursorRow; }

bool HasEntries(const PanelState& p) { return p.entries != nullptr && p.count > 0; }

// Entries without the leading "." or "..".
int RealEntries(const PanelState& p)
{
    // The array is used from index 1, and a first entry without a name counts as an empty list
    // even when count is above 0.
    if (!HasEntries(p) || !(*p.entries)[1].name)
        return 0;
    // Looks at the first entry alone: a count of 5 with a dot entry in front gives 4.
    return p.count - (IsDotEntry((*p.entries)[1]) ? 1 : 0);
}

// Returns null for an empty panel or a cursor outside 1 to count. The pointer refers to a slot of
// the array, not to a fixed entry: after RemoveEntry the same slot can hold the following entry.
const FileEntry* CursorEntry(const PanelState& p)
{
    const int i = CursorIndex(p);
    if (!HasEntries(p) || i < 1 || i > p.count)
        return nullptr;
    return &(*p.entries)[i];
}

// Combines the state reported by the keyboard with the separately tracked key flags, so a key
// counts as held when either source says so. If KbdGetStatus fails, the tracked flags alone
// decide.
std::uint16_t ShiftState()
{
    KbdInfo info;
    std::uint16_t state = 0;
    if (KbdGetStatus(info) == NO_ERROR)
        state = info.fsState;
    if (LeftShiftDown)
        state |= KBDSTF_LEFTSHIFT;
    if (RightShiftDown)
        state |= KBDSTF_RIGHTSHIFT;
    if (CtrlDown)
        state |= KBDSTF_CONTROL;
    return state;
}

// "re-read" of the command table: keep the marks, unless the panel holds find results.
void Reread()
{
    if (!Active().findResults)
        Active().rereadKeepMarks = true;
}

// The part of a name after its last backslash or colon.
std::string LastComponent(const std::string& name)
{
    // "C:\OS2\CMD.EXE" gives "CMD.EXE", "C:" gives an empty string, and a name without a separator
    // comes back whole.
    const std::size_t cut = name.find_last_of("\\:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Removes trailing blanks and nothing else, which undoes the padding of FieldBuffer; a field left
// blank becomes an empty string.
std::string TrimRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A blank-padded, NUL-terminated copy of text for an input field of length characters.
std::vector<char> FieldBuffer(const std::string& text, std::size_t length)
{
    // One byte more than the field for the terminating NUL. Text longer than length is cut, and an
    // empty text with length 8 gives eight blanks and the NUL.
    std::vector<char> buffer(length + 1, ' ');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), length));
    buffer[length] = '\0';
    return buffer;
}

// Puts the cursor on entry index, its page starting after a multiple of PageRows.
void PutCursorOn(PanelState& p, int index)
{
    // The -1 keeps the last entry of a page on that page: index PageRows gives top 0 and cursorRow
    // PageRows, while PageRows + 1 gives top PageRows and cursorRow 1.
    p.top = static_cast<std::int16_t>(((index - 1) / PageRows) * PageRows);
    p.cursorRow = static_cast<std::int16_t>(index - p.top);
    NeedRedraw = true;
}

// Takes entry index out of the array; the entries behind it move down by one.
void RemoveEntry(PanelState& p, int index)
{
    // The index must lie in 1 to count. A loop that removes entries must look at the same index
    // again afterwards, because the next entry has moved into it.
    EntryArray& e = *p.entries;
    for (int i = index; i < p.count; ++i)
        e[i] = std::move(e[i + 1]);
    // The last slot has been moved from or was the one removed, so it is reset while count still
    // points at it; the count drops afterwards.
    e[p.count] = FileEntry{};
    --p.count;
}

// Each letter has a fixed position and a dot stands for a missing attribute, so columns line up: a
// read-only directory without other attributes or EAs gives "d..r..".
std::string AttributeText(const FileEntry& e)
{
    std::string text = "......";
    if (e.attr & FILE_DIRECTORY) text[0] = 'd';
    if (e.attr & FILE_SYSTEM) text[1] = 's';
    if (e.attr & FILE_HIDDEN) text[2] = 'h';
    if (e.attr & FILE_READONLY) text[3] = 'r';
    if (e.attr & FILE_ARCHIVED) text[4] = 'a';
    if (e.eaSize != 0) text[5] = 'x';
    return text;
}

// Writes a label with "~" markup: the part between the first "~" and the second (or the
// character after a single "~") in hot.
void PutLabel(const std::string& label, int row, int col, std::uint8_t attr, std::uint8_t hot)
{
    // With one "~" the next character is hot: in " E~xt. Att. " the "~" is at index 2 and the "x"
    // at index 3 is highlighted. With two, as in "  ~Ctrl-V~  ", the text between them is hot.
    const std::size_t first = label.find('~');
    const std::size_t second = first == std::string::npos ? std::string::npos : label.find('~', first + 1);
    const std::uint8_t old = SetAttr(attr);
    for (std::size_t i = 0; i < label.size(); ++i) {
        // The markers are skipped without advancing col, so a 12-character label with one "~"
        // takes 11 columns on the screen.
        if (i == first || i == second)
            continue;
        const bool inHot = first != std::string::npos &&
                           (second == std::string::npos ? i == first + 1 : (i > first && i < second));
        SetAttr(inHot ? hot : attr);
        PutChar(label[i], row, col++);
    }
    SetAttr(old);
}

// ---- Mouse ----------------------------------------------------------------------------------

// A press on a list row (1a to 1e). Returns true when the event was used.
bool ListRowAction(MouseEvent& event, KeyCode& key)
{
    PanelState& p = Active();
    const int row = event.row, col = event.col;
    // The row limits are tested before row indexes rowMap, so the order of these conditions
    // matters. Column 58 belongs to the vertical scroll bar and is left for PanelMouseAction; a
    // map value below 1 means no entry is shown on that row.
    if (row < FirstListRow || row > 24 || col > 57 || Loop.rowMap[row] < 1 || !HasEntries(p))
        return false;
    const bool b1 = (event.fs & Button1Bits) != 0;
    const bool b2 = (event.fs & Button2Bits) != 0;
    if (!b1 && !b2)
        return false;
    const int index = Loop.rowMap[row];
    EntryArray& e = *p.entries;
    // The keys held when the click was made; the keyboard's state now may still show
    // the Ctrl or Shift of an earlier click.
    const std::uint16_t shift = LastMouseState();
    const bool leftShift = (shift & KBDSTF_LEFTSHIFT) != 0;
    const bool ctrl = (shift & KBDSTF_CONTROL) != 0;
    key = 0;
    // Button 1 marks in column 0 without a modifier, or in any list column with Ctrl. Ctrl is
    // tested first, so it wins when left Shift is held as well. The cursor stays where it is.
    if (b1 && ((col == 0 && !leftShift && !ctrl) || ctrl)) {
        if (SetMark(e, index, p.count, 2) == 0)
            NeedRedraw = true;
        return true;
    }
    if (b1 && leftShift) {
        // Works upwards from the clicked entry over the run of equal marks. The old value is saved
        // first because the clicked entry itself changes: with marks 0, 1, 0, 0 a click on entry 4
        // handles 4 and 3 and stops at 2.
        const std::uint16_t m = e[index].marked;
        for (int i = index; i > 0 && e[i].marked == m; --i)
            SetMark(e, i, p.count, 2);
        NeedRedraw = true;
        return true;
    }
    // The clicked row belongs to the visible page, so moving cursorRow is enough and top stays
    // unchanged.
    p.cursorRow = static_cast<std::int16_t>(index - p.top);
    NeedRedraw = true;
    if (b1) {
        if (Button1Double || Loop.doubleClickSeen) {
            Loop.doubleClickSeen = false;
            key = KEY_ENTER;
            // The pause lets the remaining events of the double click arrive so that FlushMouse
            // can drop them; otherwise they could reach whatever Enter opens.
            DosSleep(100);
            FlushMouse();
        }
    } else {
        // Button 2 returns no key. It moves the cursor to the entry and leaves a request in Loop
        // for the popup.
        Loop.popupRequest = 1;
    }
    return true;
}

// A clickable part of the frame, in 0-based screen coordinates with both columns inclusive.
struct HotArea {
    int row, firstCol, lastCol;
    KeyCode key;  // 0: Ctrl+Enter, or Tab when split
};
constexpr HotArea HotAreas[] = {
    {2, 0, 58, 316},   // F2: date kind
    {2, 60, 79, '?'},  // masks
    {3, 69, 79, 294},  // Alt+L: volume label
    {3, 60, 67, 'L'},  // drive
    {18, 68, 79, 302}, // Alt+C: confirmation
    {18, 60, 67, 0},   // split screen, or the panel switch when split
};

}  // namespace

// Translates a mouse event into the key code that does the same work. A key that is already there
// passes through untouched. An event that is used is cleared so that it cannot be handled twice,
// and the result may still be 0 when the work is already done, as after marking.
KeyCode PanelMouseAction(KeyCode key, MouseEvent& event)
{
    if (key != 0 || event.fs == 0)
        return key;
    PanelState& p = Active();
    const int row = event.row, col = event.col;
    const bool press = (event.fs & (Button1Bits | Button2Bits)) != 0;
    if (!press)
        return 0;
    // 1. The list rows.
    if (ListRowAction(event, key)) {
        event = MouseEvent{};
        return key;
    }
    // 2. Hot areas of the frame.
    if (event.fs & MOUSE_BN1_DOWN) {
        // Hot areas answer to the press itself, not to motion with the button held, so dragging
        // across them does not repeat the command.
        for (const HotArea& h : HotAreas) {
            if (row == h.row && col >= h.firstCol && col <= h.lastCol) {
                event = MouseEvent{};
                return h.key != 0 ? h.key : static_cast<KeyCode>(SplitScreen ? KEY_TAB : KEY_CTRL_ENTER);
            }
        }
        // 3. The split line and the inactive panel.
        if (SplitScreen && col <= 58) {
            if (row == 12) {
                event = MouseEvent{};
                return KEY_CTRL_ENTER;
            }
            // Rows 3 to 20 outside the limits of the active list belong to the other panel, so a
            // click there switches panels; it does not move a cursor.
            if ((row > LastListRow && row <= 20) || (row >= 3 && row < FirstListRow)) {
                event = MouseEvent{};
                return KEY_TAB;
            }
        }
    }
    // 4. The scroll bars, while button 1 is held.
    if (event.fs & Button1Bits) {
        ScrollBarPos vbar;
        vbar.top = FirstListRow;
        vbar.bottom = LastListRow;
        vbar.left = vbar.right = 58;
        vbar.vertical = true;
        KeyCode bar = 0;
        // An empty panel still gets a range of 1 to 1, which keeps the upper limit from falling
        // below the lower one.
        const int thumb = ScrollThumb(FirstListRow, LastListRow, CursorIndex(p), 1, std::max<int>(1, p.count));
        if (ScrollBarHit(event, vbar, thumb, bar)) {
            event = MouseEvent{};
            if (bar == KEY_UP || bar == KEY_DOWN) {
                // The cursor goes to the edge first, so that the queued key scrolls.
                p.cursorRow = static_cast<std::int16_t>(bar == KEY_UP ? 1 : std::max(1, Loop.rowsShown));
                // Extended key codes are 256 plus the scan code, so 328 is queued as character 0
                // with scan code 72. This call returns 0 because the queued key arrives later as
                // an ordinary key; returning it as well would move twice.
                PutKey(0, static_cast<std::uint8_t>(bar - 256));
                return 0;
            }
            return bar;
        }
        ScrollBarPos hbar;
        hbar.top = hbar.bottom = 21;
        hbar.left = 0;
        hbar.right = 58;
        hbar.vertical = false;
        const int hthumb = ScrollThumb(0, 58, ColumnView, 0, ColumnViewCount);
        if (ScrollBarHit(event, hbar, hthumb, bar)) {
            event = MouseEvent{};
            // The column views have no page step, so the two Ctrl codes the bar can report are
            // treated as a single step left or right.
            if (bar == KEY_CTRL_LEFT) bar = KEY_LEFT;
            if (bar == KEY_CTRL_RIGHT) bar = KEY_RIGHT;
            return bar;
        }
    }
    return 0;
}

// Finds an entry by the start of its name while left Shift is held. Returns the key unchanged when
// it is not part of a search and 0 when it was used up, whether or not a match was found.
KeyCode ShiftSearch(KeyCode key, std::uint16_t shiftState)
{
    // "?", "+" and "*" need Shift on many keyboards but are commands or masks here, and codes
    // above 256 are not characters, so none of them may extend the search text.
    if (key == 0 || key == '?' || key == '+' || key == '*' || key > 256)
        return key;
    // Right Shift alone does not search, so a capital letter typed with it stays a command.
    if (!(shiftState & KBDSTF_LEFTSHIFT))
        return key;
    const std::string typed = ShiftSearchGet();
    if (key == KEY_ENTER) {
        // With nothing typed yet, Shift+Enter is not a search step and goes on to PreDispatch,
        // which turns it into code 2001.
        if (typed.empty())
            return key;
        // The text stays the same and one more match is passed over, so repeated Enter walks
        // through the matching names.
        ++ShiftSearchSkip;
    } else {
        // The first character of a new search starts again at the first match. Later characters
        // keep the number of matches skipped so far.
        if (typed.empty())
            ShiftSearchSkip = 0;
        char ch = static_cast<char>(key);
        const std::uint16_t scan = LastScanCode;
        // Shift turns the digit row into punctuation, so digits are taken from the scan code: scan
        // code 4 gives '1' + 2, which is "3". Scan code 11 is the "0" key and does not fit the
        // sequence.
        if (scan >= 2 && scan <= 10)
            ch = static_cast<char>('1' + (scan - 2));
        else if (scan == 11)
            ch = '0';
        ShiftSearchAppend(ch);
    }
    std::string text = ShiftSearchGet();
    UpperText(text);
    PanelState& p = Active();
    int skip = ShiftSearchSkip;
    int found = 0;
    for (int i = 1; HasEntries(p) && i <= p.count && found == 0; ++i) {
        // A name may contain a path, so just its last part is compared, with both sides in upper
        // case.
        std::string name = LastComponent(EntryName((*p.entries)[i]));
        UpperText(name);
        // skip is decremented on a match alone, because && does not evaluate it otherwise. With
        // ShiftSearchSkip 2 the first two matching names are passed and the third is taken.
        if (name.compare(0, text.size(), text) == 0 && skip-- == 0)
            found = i;
    }
    if (found != 0) {
        PutCursorOn(p, found);
        return 0;
    }
    DosBeep(2000, 10);
    ScreenCopy screen;
    ShowMessage("No closer match !||Release left shift key", AttrWindow, 0, 0);
    // The message has to reach the screen before the loop below, which sleeps and polls the Shift
    // state without reading any input.
    VioFlush();
    while (ShiftState() & KBDSTF_LEFTSHIFT)
        DosSleep(50);
    // Drops what was typed while the message was up, so that it is not carried out as commands
    // once Shift is released.
    FlushKeys();
    screen.Restore();
    return 0;
}

// ---- Pre-dispatch -----------------------------------------------------------------------------

namespace {

// Keys that work on the marked entries. PreDispatch drops them when nothing is marked, so their
// commands need not handle a panel without entries.
bool NeedsMarks(KeyCode key)
{
    // Ctrl+M has the code 511 of its own, because its character code 13 is that of Enter.
    static constexpr KeyCode Keys[] = {1, 3, 6, 22, 4, 356, 355, 16, 511};
    return std::find(std::begin(Keys), std::end(Keys), key) != std::end(Keys);
}

// Ctrl+M, "M", Ctrl+C, "C": the copy and move dialogs.
void CopyMoveGroup(KeyCode key)
{
    // Offers a target, runs the dialog and brings the list and the flags up to date. It does
    // nothing without real entries or while the dialog's pointer is null.
    PanelState& p = Active();
    const bool move = key == KEY_CTRL_M || key == 'M';
    if (RealEntries(p) == 0 || (move ? MoveDialog == nullptr : CopyDialog == nullptr))
        return;
    const FileEntry* cursor = CursorEntry(p);
    const std::uint16_t drive = CurrentDrive();
    // The cursor entry's name is stored for the current drive before the dialog runs, since a move
    // may take that entry out of the list.
    Drives[drive].savedName = cursor ? EntryName(*cursor) : std::string();
    std::string target;
    if (SplitScreen) {
        // Panels are numbered 1 and 2, so 3 - ActivePanel is the other one; its directory is the
        // proposed target.
        target = Panels[3 - ActivePanel].path;
        LastMoveTarget = LastCopyTarget = target;
    } else if (move) {
        // Before the first target is known the string is just blanks, and the panel's own path is
        // proposed instead.
        if (TrimRight(LastMoveTarget).empty())
            LastMoveTarget = p.path;
        target = LastMoveTarget;
    } else {
        target = LastCopyTarget;
    }
    int result = -1;
    if (move) {
        result = MoveDialog(target, key);
        if (result >= 0) {
            Drives[drive].savedIndex = static_cast<std::int16_t>(CursorIndex(p));
            // Takes out the entries whose names have become empty. The index advances only when
            // nothing is removed, since a removal brings the next entry to the same index.
            for (int i = 1; i <= p.count;) {
                if ((*p.entries)[i].name && (*p.entries)[i].name->empty())
                    RemoveEntry(p, i);
                else
                    ++i;
            }
            NeedRedraw = true;
        }
    } else {
        // "C" copies the cursor entry, so it needs one that is not a dot entry. Ctrl+C works on
        // the marks and does not depend on the cursor.
        if (key == 'C' && (!cursor || IsDotEntry(*cursor)))
            return;
        result = CopyDialog(target, p.path, key);
    }
    if (result >= 0) {
        NeedDiskInfo = true;
        // Either panel may show the source or the target directory, so both are read again with
        // their marks kept. Find results are left alone, as they are not the contents of one
        // directory.
        for (int i = 1; i <= 2; ++i)
            if (Panels[i].entries && !Panels[i].findResults)
                Panels[i].rereadKeepMarks = true;
    }
}

// Ctrl+A, "A": the attribute text for the marked or the cursor entry.
void AttributeGroup(KeyCode key)
{
    PanelState& p = Active();
    if (RealEntries(p) == 0 || SetEntryAttributes == nullptr)
        return;
    ScreenCopy screen;
    std::vector<char> text = FieldBuffer("", 8);
    if (InputDialog(text.data(), 8, "@!$HRSAX- ", "Attributes:", "Set H,R,S,A  or Reset -H,-R,-S,-A,-X") == 0) {
        ShowPleaseWait("", AttrWindow);
        const std::string attributes = text.data();
        const int cursor = CursorIndex(p);
        for (int i = 1; i <= p.count; ++i) {
            // Code 1 is Ctrl+A and takes the marked entries; "A" arrives here as well and takes
            // the entry under the cursor.
            const bool wanted = key == 1 ? (*p.entries)[i].marked != 0 : i == cursor;
            if (!wanted)
                continue;
            // The first nonzero result ends the loop. Entries handled before it keep their new
            // attributes, and the flags set for them stay set.
            if (SetEntryAttributes(*p.entries, i, attributes) != 0)
                break;
            NeedRedraw = RememberCursor = true;
            if (attributes.find("-X") != std::string::npos)
                p.rereadKeepMarks = true;
        }
    }
    screen.Restore();
}

}  // namespace

// Prepares a key for DispatchCommand and returns the code to look up, or 0 when nothing is left to
// do. The steps build on each other: the mark test, copy and move see the original code, while
// Shift+Enter and the attribute keys are tested after RemapKey.
KeyCode PreDispatch(KeyCode key, std::uint16_t shiftState)
{
    PanelState& p = Active();
    if (key == 'Z')
        key = 300;
    if (NeedsMarks(key) && (!p.entries || AnyMarked(*p.entries, p.count) == 0))
        key = 0;
    if (key == KEY_CTRL_M || key == 'M' || key == 3 || key == 'C') {
        CopyMoveGroup(key);
        key = 0;
    }
    if (key == '+' || key == '-') {
        // Both keys become the one command 1002; CmdMarkByMask reads from markValue whether to
        // mark or to unmark.
        Loop.markValue = key == '+' ? 1 : 0;
        key = 1002;
    }
    ChangeMouseSpeed(key);
    // "N" shares the command of "F" and differs just in the flag. A key of 0 leaves the flag
    // alone, so a call without a key does not change it.
    if (key == 'N') {
        key = 'F';
        ListSearchNew = false;
    } else if (key != 0) {
        ListSearchNew = true;
    }
    if (key == KEY_ALT_X)
        ConfirmQuit(0);
    key = RemapKey(key);
    // These flags belong to one command and start cleared. This has to come before AttributeGroup
    // and the dispatch, which may set them again.
    RememberCursor = NeedResort = false;
    if (key == KEY_ENTER && (shiftState & (KBDSTF_LEFTSHIFT | KBDSTF_RIGHTSHIFT)))
        key = 2001;
    if (key == 1 || key == 'A') {
        AttributeGroup(key);
        key = 0;
    }
    return key;
}

// ---- Commands ---------------------------------------------------------------------------------

void GoParent(std::string& returnName)
{
    // The directory name has to be read before the change. Leaving \OS2\DLL puts "DLL" into
    // returnName, so the directory just left can be found again in the parent's list. Drive 0
    // means the current drive.
    std::string dir;
    DosQCurDir(0, dir);
    returnName = LastComponent(dir);
    DosChDir("..");
}

// Edits copies of the two masks. The globals change together or not at all: Esc, or a blank in
// either field, discards both.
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
    // The form holds on to the buttons while it runs, so they are freed after RunForm has
    // returned.
    FreeButtons(buttons);
    const std::string fileMask = TrimRight(files.data());
    const std::string dirMask = TrimRight(dirs.data());
    if (key != KEY_ESC && !fileMask.empty() && !dirMask.empty()) {
        FileMask = fileMask;
        DirMask = dirMask;
        // The masks affect which entries are read, so the directory has to be read again.
        NeedRead = true;
    }
    screen.Restore();
}

// Finds the search text anywhere in the last part of a name, ignoring case, where ShiftSearch
// compares just the beginning. A repeated search runs from the entry after the cursor to the end
// of the list and does not start over at the top.
void FindListEntry()
{
    PanelState& p = Active();
    int start = CursorIndex(p) + 1;
    if (ListSearchNew) {
        std::vector<char> text = FieldBuffer(ListSearchText, 40);
        const int rc = InputDialog(text.data(), 40, "@C@!", "String:", "Find List Entry");
        // A result other than 0 leaves the previous search text and the cursor unchanged.
        if (rc != 0)
            return;
        ListSearchText = text.data();
        start = 1;
    }
    std::string wanted = ListSearchText;
    UpperText(wanted);
    for (int i = std::max(1, start); HasEntries(p) && i <= p.count; ++i) {
        std::string name = LastComponent(EntryName((*p.entries)[i]));
        UpperText(name);
        if (name.find(wanted) != std::string::npos) {
            PutCursorOn(p, i);
            return;
        }
    }
    ShowProgramMessage(MSG_NO_FILE_MATCHES, "", AttrWindow);
}

std::string PrintLine(const FileEntry& e)
{
    std::string line = FormatDate(e.written.date, 0);
    line += "  ";
    line += FormatTime(e.written.time);
    line += " ";
    line += FormatNumber(e.eaSize, 5, NumGrouped);
    line += "  ";
    line += FormatNumber(e.size, 10, NumGrouped);
    line += "  ";
    line += AttributeText(e);
    // Both alternatives are three characters wide, so names start in the same column with or
    // without the directory's backslash.
    line += (e.attr & FILE_DIRECTORY) ? "  \\" : "   ";
    line += EntryName(e);
    return line;
}

// Writes the list as text, one line per entry. Returns 0 when finished, otherwise the dialog's
// result, KEY_ENTER for a blank name, or the error code of the open or write. PrintAndReread reads
// the panel again for 0 alone.
int PrintFileList(EntryArray& entries, int count, int onlyMarked)
{
    ScreenCopy screen;
    std::vector<char> text = FieldBuffer(PrintFileName, 260);
    const int rc = InputDialog(text.data(), 50, "@B@C", "Print file:", "");
    if (rc != 0 && rc != -1) {
        screen.Restore();
        return rc;
    }
    PrintFileName = text.data();
    if (rc == -1) {  // Enter on a blank name: there is nothing to create
        screen.Restore();
        return KEY_ENTER;
    }
    ShowMessage("Creating Printfile", AttrWindow, 0, 0);
    HFILE file = 0;
    std::uint16_t action = 0;
    // An existing file of that name is replaced without a question, and other processes cannot
    // open the file while it is being written.
    APIRET orc = DosOpen(PrintFileName, file, action, 0, 0,
                         OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                         OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE);
    if (orc != NO_ERROR) {
        ErrorBox(orc, PrintFileName.c_str(), 0);
        screen.Restore();
        return orc;
    }
    int result = 0;
    for (int i = 1; i <= count; ++i) {
        const FileEntry& e = entries[i];
        if (!e.name || (onlyMarked && !e.marked))
            continue;
        const std::string line = PrintLine(e) + "\r\n";
        std::uint32_t written = 0;
        APIRET wrc = DosWrite(file, line.data(), static_cast<std::uint32_t>(line.size()), written);
        // A write can report success and still store fewer bytes than asked for; that is treated
        // as a full disk.
        if (wrc == NO_ERROR && written != line.size())
            wrc = ERROR_DISK_FULL;
        if (wrc != NO_ERROR) {
            // "Y" goes on with the next entry: the failed line is not written again and the result
            // stays 0. Other answers end the loop with the error code, and the file is still
            // closed below.
            if (ErrorBox(wrc, "DosWrite()", EB_CONTINUE) != 'Y') {
                result = wrc;
                break;
            }
        }
    }
    DosClose(file);
    screen.Restore();
    return result;
}

namespace {

// One line of the popup. Its key is what EntryPopup returns, so a choice has the same code as the
// typed command.
struct PopupItem {
    const char* label;
    KeyCode key;
    int column;  // 0 left ("Current"), 1 right ("Marked")
    int line;    // 0-based row inside the frame
};
constexpr PopupItem PopupItems[] = {
    {" ~View      ", 'V', 0, 0},  {" ~Edit      ", 'E', 0, 1},  {" ~Copy      ", 'C', 0, 2},
    {" ~Move      ", 'M', 0, 3},  {" ~Attribute ", 'A', 0, 4},  {" ~Delete    ", 'D', 0, 5},
    {" ~Rename    ", 'R', 0, 6},  {" E~xt. Att. ", 'X', 0, 7},  {"  ~Ctrl-V~  ", 22, 1, 0},
    {"  ~Ctrl-C~  ", 3, 1, 2},    {"  ~Ctrl-M~  ", 511, 1, 3},  {"  ~Ctrl-A~  ", 1, 1, 4},
    {"  ~Ctrl-D~  ", 4, 1, 5},
};
// The divider at offset 12 leaves offsets 1 to 11 for the left column, the 11 characters its
// labels print. The right column begins at offset 13.
constexpr int PopupWidth = 23, PopupHeight = 9, PopupMiddle = 12;

}  // namespace

// Opens a menu at the mouse position and returns the chosen command's key, or 0 when it is
// cancelled. It does not carry out the command itself.
KeyCode EntryPopup(EntryArray& entries, int cursorIndex, int count)
{
    bool anyMarked = false;
    for (int i = 1; i <= count; ++i)
        anyMarked = anyMarked || entries[i].marked != 0;
    int left = MouseCol, top = MouseRow;
    // A menu that does not fit to the right or below opens to the other side: column 70 becomes
    // 47, and row 16 becomes 7. The limits that follow keep it on the screen and off row 0.
    if (left + PopupWidth >= 80) left -= PopupWidth;
    if (top + PopupHeight >= 23) top -= PopupHeight;
    left = std::max(0, left);
    top = std::max(1, top);
    const std::uint8_t attr = ColorTable.cyanBg;

    Window* win = nullptr;
    WinAlloc(win);
    win->top = static_cast<std::int16_t>(top);
    win->left = static_cast<std::int16_t>(left);
    win->width = PopupWidth;
    win->height = PopupHeight;
    win->flags = WF_SHADOW | WF_SINGLE;
    win->attr = attr;
    win->buttonStyle = 4;
    WinOpen(win);
    WinDraw(win);
    const std::uint8_t old = SetAttr(attr);
    const int middle = left + PopupMiddle;
    PutStr(" Current ", top, left + 2);
    PutStr(" Marked ", top, middle + 2);
    VLine(middle, top + 1, top + PopupHeight - 1);
    // These two characters of the PC code page are the T-shaped pieces that join the divider to
    // the upper and lower border.
    PutChar(static_cast<char>(0xC2), top, middle);
    PutChar(static_cast<char>(0xC1), top + PopupHeight, middle);
    SetAttr(AttrNotice);
    PutStr("Current Entry: ", 24, 0);
    const FileEntry* cursor = cursorIndex >= 1 && cursorIndex <= count ? &entries[cursorIndex] : nullptr;
    PutField(cursor ? EntryName(*cursor) : std::string(), 24, 15, 65);
    SetAttr(old);

    // Without marked entries the right column is left out here, so it can be neither drawn,
    // reached with the arrows, clicked nor chosen by its key. Indices below refer to this list,
    // not to PopupItems.
    std::vector<const PopupItem*> items;
    for (const PopupItem& item : PopupItems)
        if (item.column == 0 || anyMarked)
            items.push_back(&item);
    auto rowOf = [&](const PopupItem& i) { return top + 1 + i.line; };
    auto colOf = [&](const PopupItem& i) { return i.column == 0 ? left + 1 : middle + 1; };
    auto draw = [&](std::size_t index, bool selected) {
        const PopupItem& i = *items[index];
        PutLabel(i.label, rowOf(i), colOf(i), selected ? AttrMenuSel : attr, selected ? AttrKeyHot : AttrMenuHot);
    };
    std::size_t selected = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        draw(i, i == selected);

    // A negative value means the menu is still open; 0 closes it without a choice and a key code
    // closes it with one.
    KeyCode result = -1;
    while (result < 0) {
        MouseEvent event{};
        const KeyCode key = GetEvent("@!", event, 0);
        std::size_t next = selected;
        if (key == KEY_ESC) {
            result = 0;
        } else if (key == KEY_ENTER) {
            result = items[selected]->key;
        } else if (key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT) {
            const PopupItem& cur = *items[selected];
            const bool vertical = key == KEY_UP || key == KEY_DOWN;
            const int wantColumn = vertical ? cur.column : (key == KEY_LEFT ? 0 : 1);
            int best = -1, bestDistance = 99;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i]->column != wantColumn || i == selected) continue;
                // Up and Down go round their column; Left and Right take the nearest line.
                int distance = items[i]->line - cur.line;
                if (key == KEY_UP) distance = (cur.line - items[i]->line + 8) % 8;
                else if (key == KEY_DOWN) distance = (items[i]->line - cur.line + 8) % 8;
                else distance = std::abs(distance);
                if (distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
            }
            if (best >= 0) next = static_cast<std::size_t>(best);
        } else if (key != 0) {
            // A key is accepted if it belongs to a listed item; other keys leave the menu open.
            for (const PopupItem* i : items)
                if (i->key == key) result = key;
        } else if (event.fs & (MOUSE_BN1_DOWN | MOUSE_BN2_DOWN)) {
            const int row = event.row, col = event.col;
            // A click on the border or outside cancels. A click inside that hits no item, such as
            // the divider, changes nothing.
            if (row <= top || row >= top + PopupHeight || col <= left || col >= left + PopupWidth) {
                result = 0;
            } else {
                for (std::size_t i = 0; i < items.size(); ++i) {
                    const int c = colOf(*items[i]);
                    if (row == rowOf(*items[i]) && col >= c && col < c + 11) result = items[i]->key;
                }
            }
        }
        if (next != selected) {
            draw(selected, false);
            selected = next;
            draw(selected, true);
        }
    }
    WinClose(win, 1);
    WinFree(win);
    return result;
}

// Shows the user's screen until a key or a mouse button is used; motion without a button does not
// end it. The thread in DateTimeThreadId is suspended meanwhile and resumed after the program
// screen is back, so it cannot run in between. An id of 0 means there is no such thread.
void ShowUserScreen()
{
    if (DateTimeThreadId != 0)
        DosSuspendThread(DateTimeThreadId);
    VioShowUserScreen();
    for (;;) {
        MouseEvent event{};
        const KeyCode key = GetEvent("", event, 0);
        if (key != 0 || (event.fs & (Button1Bits | Button2Bits | MOUSE_BN3_DOWN | MOUSE_MOTION_WITH_BN3_DOWN)))
            break;
    }
    VioEnterProgramScreen();
    if (DateTimeThreadId != 0)
        DosResumeThread(DateTimeThreadId);
}

void AboutBox()
{
    const std::uint8_t old = SetAttr(AttrWindow);
    ScreenCopy copy;
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox("", AttrWindow, 76, 17, r);
    // One message per row. The loop ends after the last message, when the box height is used up,
    // or at the first message that cannot be fetched.
    for (int i = 0, number = MSG_ABOUT_FIRST; number <= MSG_ABOUT_LAST && i < r.bottom - r.top; ++number, ++i) {
        std::string text;
        if (GetMessageText(number, text, 511, MSGFILE_KYP) != 0)
            break;
        // Just the text after the first colon is shown; a message without a colon leaves an empty
        // row.
        const std::size_t colon = text.find(':');
        SetAttr(AttrWindow);
        PutStrAt(colon == std::string::npos ? std::string() : text.substr(colon + 1), r.top + 2 + i, r.left + 2);
    }
    // The framed button takes the rows above and below its label: the label goes on
    // the second row inside the frame, so that the button stays within the box.
    Button* ok = StdButtons(SB_OK, SB_OK, 4, r.bottom - 2, 0);
    WaitButton(ok);
    FreeButtons(ok);
    copy.Restore();
    SetAttr(old);
}

// ---- The command table ------------------------------------------------------------------------

namespace {

// The condition a command needs before it may run. Allowed tests it, so an action can rely on what
// its table row asks for.
enum class When : std::uint8_t {
    Always,
    Entries,      // the count is not 0
    RealEntries,  // entries besides "." and ".."
    NotOnDot,     // real entries, and the cursor not on "." or ".."
};

// Runs a file or enters a directory. A dot entry goes through GoParent, which also notes the name
// of the directory being left.
void CmdEnter()
{
    PanelState& p = Active();
    const FileEntry* e = CursorEntry(p);
    if (!e)
        return;
    if (!(e->attr & FILE_DIRECTORY)) {
        if (ExecuteEntry) ExecuteEntry(EntryName(*e), 0);
        return;
    }
    if (IsDotEntry(*e)) {
        GoParent(ReturnName);
    } else {
        const std::string name = EntryName(*e);
        if (APIRET rc = DosChDir(name); rc != NO_ERROR) {
            ErrorBox(rc, name.c_str(), 0);
            // The directory did not change, but NeedRead is still set below, so the cursor
            // position is to be kept for the new read.
            RememberCursor = true;
        }
    }
    NeedRead = true;
}

void CmdAltEnter()
{
    if (const FileEntry* e = CursorEntry(Active()); e && ExecuteEntry)
        ExecuteEntry(EntryName(*e), 1);
}

// Mode 0 is used by "U", 1 by "T" and 2 by Space. The cursor moves down only when SetMark reports
// 0, so repeated presses work through the list.
void MarkCursor(int mode)
{
    PanelState& p = Active();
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
    if (Active().entries) MarkAllFiles(*Active().entries, Active().count);
    NeedRedraw = true;
}
void CmdUnmarkAll()
{
    if (Active().entries) UnmarkAll(*Active().entries, Active().count);
    NeedRedraw = true;
}
void CmdMarkByMask()
{
    // The entries are used without a test because the table requires When::RealEntries for code
    // 1002.
    if (MarkByMask(*Active().entries, Active().count, Loop.markValue) == 1)
        NeedRedraw = ListChanged = true;
}
void CmdSort()
{
    if (ApplySortChoice(SortDialog(1)) == 1)
        NeedRedraw = NeedResort = true;
}
void CmdDateKind()
{
    // Cycles 1, 2, 3 and back to 1, as 3 % 3 + 1 is 1.
    DateKind = DateKind % 3 + 1;
    // ColumnView is never -1, so the remembered view cannot equal the current one and the view
    // counts as changed.
    Loop.previousView = -1;
    NeedRedraw = true;
    // The displayed date kind affects the order just when the list is sorted by date.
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
void CmdConfirm()
{
    ConfirmOn = !ConfirmOn;
    NeedRedraw = true;
}
void CmdLeft()
{
    // Stops at view 0, and CmdRight at the last view; neither goes round.
    if (ColumnView > 0) --ColumnView, NeedRedraw = true;
}
void CmdRight()
{
    if (ColumnView < ColumnViewCount - 1) ++ColumnView, NeedRedraw = true;
}
void CmdDown() { CursorDown(Active()); }

// Moves up one entry. Away from the top row the cursor row alone changes. At the top, the list is
// scrolled and two lines are drawn instead of repainting the page, and cursorRow stays 1.
void CmdUp()
{
    PanelState& p = Active();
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
    // The old first entry has scrolled to the second row with its highlight, so it is drawn again
    // without one. This uses the old top and must come before the decrement: with top 5, entry 6
    // is drawn here and entry 5 then becomes the highlighted first row.
    DrawEntryLine(*p.entries, p.top + 1, FirstListRow + 1, 0);
    --p.top;
    DrawEntryLine(*p.entries, p.top + 1, FirstListRow, 1);
    // A page that was not full shows one more row after scrolling down, up to PageRows.
    if (Loop.rowsShown < PageRows)
        ++Loop.rowsShown;
}

void CmdPgDn()
{
    PanelState& p = Active();
    // Moves on by a page while entries follow; on the last page the cursor goes to the last entry
    // instead.
    if (p.top + PageRows < p.count)
        p.top = static_cast<std::int16_t>(p.top + PageRows);
    else if (CursorIndex(p) != p.count)
        p.cursorRow = static_cast<std::int16_t>(p.count - p.top);
    NeedRedraw = true;
}

void CmdPgUp()
{
    PanelState& p = Active();
    if (p.top > 0) {
        // A distance smaller than the rows shown goes straight to the start of the list. On the
        // first page the cursor just moves to its first row.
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

// Home and End stay within the visible page, while CmdFirst and CmdLast go to the ends of the
// whole list.
void CmdHome() { Active().cursorRow = 1; }
void CmdEnd() { Active().cursorRow = static_cast<std::int16_t>(Loop.rowsShown); }
void CmdFirst()
{
    Active().top = 0;
    Active().cursorRow = 1;
    NeedRedraw = true;
}
void CmdLast()
{
    PanelState& p = Active();
    if (p.count >= PageRows) {
        // Fills the last page: the last entry is on its bottom row, wherever the page multiples
        // used by PutCursorOn would fall.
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
void CmdDrive()
{
    std::uint16_t drive = CurrentDrive();
    const std::uint16_t before = drive;
    // LogAnotherDisk changes drive through its reference, and a nonzero result ends the command.
    // Choosing the same drive again keeps the marks; another drive needs a fresh read.
    if (LogAnotherDisk(drive) != 0)
        return;
    if (drive == before)
        Reread();
    else
        NeedRead = true;
}
void CmdRefresh()
{
    RememberCursor = NeedRedraw = true;
    Active().rereadKeepMarks = true;
}
// In a normal panel Esc asks about quitting. With find results it offers to leave them, which is
// done by reading the directory again.
void CmdEsc()
{
    if (!Active().findResults) {
        ConfirmQuit(1);
        return;
    }
    ScreenCopy screen;
    ClearKeyBar();
    BoxRect r;
    FormBox("Exit File Find ?", AttrWindow, 44, 9, r);
    if (AskYesNoCancel(r.bottom - 2, SB_NO, 4) == 'Y')
        NeedRead = true;
    screen.Restore();
}

// A marked file opened for the viewer and the search: reading, deny-none, not inherited.
APIRET OpenMarkedFile(const std::string& name, HFILE& file)
{
    std::uint16_t action = 0;
    return DosOpen(name, file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                   OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT);
}

// Ctrl+V: the marked files one after the other until the viewer is left with Esc.
void CmdViewMarked()
{
    // The entries are used without a test here and in the other commands for marks, because
    // PreDispatch drops their keys when nothing is marked.
    PanelState& p = Active();
    if (ViewFile == nullptr)
        return;
    int markedFiles = 0;
    for (int i = 1; i <= p.count; ++i)
        if ((*p.entries)[i].marked && !((*p.entries)[i].attr & FILE_DIRECTORY))
            ++markedFiles;
    // Required for the loop below to end: it goes round the list and passes over unmarked entries
    // and directories, so without a marked file it would never reach the viewer.
    if (markedFiles == 0)
        return;
    ScreenCopy screen;
    // failedInARow: when no marked file can be opened, one round of error boxes ends
    // the command instead of showing them again and again.
    for (int i = 1, key = 0, failedInARow = 0; key != KEY_ESC; i = i % p.count + 1) {
        const FileEntry& e = (*p.entries)[i];
        if (!e.marked || (e.attr & FILE_DIRECTORY))
            continue;
        HFILE file = 0;
        const std::string name = EntryName(e);
        const APIRET rc = OpenMarkedFile(name, file);
        if (rc != NO_ERROR) {
            ErrorBox(rc, name.c_str(), 0);
            if (++failedInARow >= markedFiles)
                break;
            continue;
        }
        failedInARow = 0;
        key = ViewFile(file, name, 0, 0);
        DosClose(file);
    }
    screen.Restore();
}

// Ctrl+F: the search text in every marked file; each hit opens the viewer there.
void CmdSearchMarked()
{
    PanelState& p = Active();
    if (SearchInFile == nullptr || ViewFile == nullptr)
        return;
    ScreenCopy screen;
    std::vector<char> text = FieldBuffer(TextSearchText, 40);
    IgnoreCase = true;
    if (InputDialog(text.data(), 40, "@C@!@S40", "Find:", "Text Search") != 0) {
        screen.Restore();
        return;
    }
    TextSearchText = text.data();
    ClearKeyBar();
    MenuBarNormal();
    bool cancelled = false;
    for (int i = 1; i <= p.count && !cancelled; ++i) {
        // The search box is taken down before the viewer opens, so it is put up again here for the
        // next entry. The null test matters because a missing box would otherwise compare equal to
        // a missing top window.
        if (TopWindow() != TextSearchWindow || TextSearchWindow == nullptr)
            TextSearchBox(1);
        const FileEntry& e = (*p.entries)[i];
        if (!e.marked || (e.attr & FILE_DIRECTORY))
            continue;
        HFILE file = 0;
        const std::string name = EntryName(e);
        const APIRET rc = OpenMarkedFile(name, file);
        if (rc != NO_ERROR) {
            ErrorBox(rc, name.c_str(), 0);
            continue;
        }
        const std::int64_t hit = SearchInFile(file, 0, 1);
        if (hit == -27) {
            // Sets a flag instead of leaving the loop, so that the file is still closed below. A
            // result of -1 simply goes on to the next entry.
            cancelled = true;
        } else if (hit >= 0) {
            if (TextSearchWindow != nullptr && TopWindow() == TextSearchWindow)
                TextSearchBox(0);
            // The viewer starts at the hit. Leaving it with Esc ends the whole search; another key
            // continues with the next marked file, not with a further hit in this one.
            if (ViewFile(file, name, static_cast<std::uint64_t>(hit), 3) == KEY_ESC)
                cancelled = true;
            ClearKeyBar();
            MenuBarNormal();
        }
        DosClose(file);
    }
    // Takes down the box that is still up when the last file had no hit or the search was
    // cancelled.
    if (TextSearchWindow != nullptr && TopWindow() == TextSearchWindow)
        TextSearchBox(0);
    screen.Restore();
}

// "D": the cursor entry.
void CmdDelete()
{
    // The table's NotOnDot condition guarantees a real entry under the cursor. The list and the
    // disk information change only when DeleteEntry returns 0.
    PanelState& p = Active();
    if (DeleteEntry == nullptr)
        return;
    ScreenCopy screen;
    DeletingBox(1);
    const int index = CursorIndex(p);
    if (DeleteEntry(*p.entries, index, 0) == 0) {
        RemoveEntry(p, index);
        NeedDiskInfo = true;
    }
    DeletingBox(0);
    screen.Restore();
    NeedRedraw = true;
}

// Ctrl+D: every marked entry, until an error is not to be continued or Esc.
void CmdDeleteMarked()
{
    PanelState& p = Active();
    if (DeleteEntry == nullptr)
        return;
    ScreenCopy screen;
    DeletingBox(1);
    // The index advances past entries that stay in the list, whether unmarked or skipped; after a
    // removal the next entry is already at the same index.
    for (int i = 1; i <= p.count;) {
        if (!(*p.entries)[i].marked) {
            ++i;
            continue;
        }
        const int rc = DeleteEntry(*p.entries, i, 1);
        if (rc > 0 && !AskContinue())
            break;
        if (rc == -27 || EscPending())
            break;
        if (rc == 0) {
            RemoveEntry(p, i);
            NeedRedraw = true;
        } else {
            ++i;
        }
    }
    DeletingBox(0);
    screen.Restore();
    NeedDiskInfo = true;
}

// The printed file may itself belong to the directory shown, so the panel is read again after
// success, with the cursor kept.
void PrintAndReread(int onlyMarked)
{
    PanelState& p = Active();
    if (p.entries && PrintFileList(*p.entries, p.count, onlyMarked) == 0) {
        RememberCursor = true;
        Reread();
    }
}
void CmdPrint() { PrintAndReread(0); }
void CmdPrintMarked() { PrintAndReread(1); }

void CmdVolumeLabel() { ChangeVolumeLabel(CurrentDrive()); }
void CmdDiskSpace() { ShowDiskSpace(); }

// One row of the command table: a key code, the condition for running it and the function that
// does the work.
struct Command {
    KeyCode code;
    When when;
    void (*action)();  // null: the work belongs to a subsystem that connects it later
};

// Every code not listed does nothing. Rows with a null action name what they will call.
constexpr Command CommandTable[] = {
    {13, When::Entries, CmdEnter},
    {284, When::Always, CmdAltEnter},     // ExecuteEntry mode 1
    {2001, When::Always, nullptr},        // program execution dialog with an empty program
    {32, When::Always, CmdSpace},
    {'T', When::Always, CmdMarkT},
    {'U', When::Always, CmdMarkU},
    {20, When::Always, CmdMarkAll},
    {21, When::Always, CmdUnmarkAll},
    {1002, When::RealEntries, CmdMarkByMask},
    {'S', When::RealEntries, CmdSort},
    {316, When::Always, CmdDateKind},
    {24, When::Always, CmdEaSizes},
    {351, When::Always, CmdHidePaths},
    {302, When::Always, CmdConfirm},
    {10, When::Always, ToggleSplitScreen},
    {397, When::Always, PanelSwitch},
    {331, When::Always, CmdLeft},
    {333, When::Always, CmdRight},
    {336, When::Always, CmdDown},
    {328, When::Entries, CmdUp},
    {337, When::Always, CmdPgDn},
    {329, When::Always, CmdPgUp},
    {327, When::Always, CmdHome},
    {335, When::Always, CmdEnd},
    {375, When::Always, CmdFirst},
    {373, When::Always, CmdLast},
    {'.', When::Always, CmdParent},
    {'\\', When::Always, CmdRoot},
    {'L', When::Always, CmdDrive},
    {318, When::Always, nullptr},          // F4: JumpToDirectory
    {319, When::Always, CmdRefresh},
    {'?', When::Always, SpecificationsDialog},
    {'F', When::Always, FindListEntry},
    {19, When::Always, nullptr},           // Ctrl+S: File Find
    {27, When::Always, CmdEsc},
    {'V', When::RealEntries, nullptr},     // ViewFile, or the archive listing
    {22, When::Always, CmdViewMarked},
    {6, When::Always, CmdSearchMarked},
    {'E', When::RealEntries, nullptr},     // the external editor
    {'R', When::RealEntries, nullptr},     // rename dialog ("New Name:")
    {'D', When::NotOnDot, CmdDelete},
    {4, When::Always, CmdDeleteMarked},
    {'G', When::Always, nullptr},          // Get File(s)
    {321, When::Always, nullptr},          // F7: name to upper case
    {346, When::Always, nullptr},          // Shift+F7: name to lower case
    {356, When::Always, nullptr},          // Ctrl+F7: case of the marked names
    {322, When::Always, nullptr},          // F8: make a directory
    {355, When::Always, nullptr},          // Ctrl+F6: compare dialog
    {'P', When::Always, CmdPrint},
    {16, When::Always, CmdPrintMarked},
    {'X', When::RealEntries, nullptr},     // EA viewer
    {300, When::RealEntries, nullptr},     // extended file information
    {323, When::Always, nullptr},          // F9: ScanTree, then the tree view
    {276, When::Always, nullptr},          // Alt+T: tree view
    {275, When::Always, nullptr},          // Alt+R: read a tree file
    {'O', When::Always, nullptr},          // command processor session
    {390, When::Always, ShowUserScreen},
    {1001, When::Always, nullptr},         // editor name dialog
    {315, When::Always, nullptr},          // F1: help
    {294, When::Always, CmdVolumeLabel},
    {12, When::Always, CmdDiskSpace},
    {'Q', When::Always, nullptr},          // quick format
    {'J', When::Always, nullptr},          // attach a remote file system
    {'K', When::Always, nullptr},          // detach a drive
    {286, When::Always, nullptr},          // Alt+A: ASCII table
    {394, When::Always, nullptr},          // Ctrl+F12: system information
    {1004, When::Always, nullptr},         // service level
    {1003, When::Always, AboutBox},
};

bool Allowed(When when)
{
    const PanelState& p = Active();
    switch (when) {
    case When::Always: return true;
    case When::Entries: return HasEntries(p);
    case When::RealEntries: return RealEntries(p) > 0;
    // The cursor is tested separately, because a panel with real entries can still have the cursor
    // on a dot entry.
    case When::NotOnDot: {
        const FileEntry* e = CursorEntry(p);
        return RealEntries(p) > 0 && e && !IsDotEntry(*e);
    }
    }
    return false;
}

}  // namespace

// Runs the first table row with this code. The search ends there even if the condition fails or
// the action is null, so a second row with the same code would never be reached. A code without a
// row does nothing.
void DispatchCommand(KeyCode key)
{
    if (key == 0)
        return;
    for (const Command& c : CommandTable) {
        if (c.code != key)
            continue;
        if (c.action && Allowed(c.when))
            c.action();
        return;
    }
}
