// The file panel's main loop: one cycle refreshes what the flags ask for, in a fixed
// order, fetches one event through the file panel's bars, turns it into a command key,
// remaps it and dispatches it through the joined command tables. Commands never
// redraw the panel themselves; they set the flags.
#include <algorithm>
#include <string>

#include "app/app.h"
#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "fileops/confirm.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "panel/commands.h"
#include "panel/display.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "panel/views.h"
#include "ui/box.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/progress.h"

namespace {

constexpr int PathLineWidth = 59;

std::string CurrentPath()
{
    const std::uint16_t drive = CurrentDrive();
    std::string dir;
    DosQCurDir(0, dir);
    std::string path(1, static_cast<char>('A' + drive - 1));
    path += ":\\";
    path += dir;
    return path;
}

void WritePathLine(const PanelState& p)
{
    const std::uint8_t old = SetAttr(AttrPanel);
    if (p.findResults)
        PutField("Mode: File Find        Press CTRL-F2 To Hide/Show Path", 22, 0, PathLineWidth);
    else
        PutField(Loop.pathLine, 22, 0, PathLineWidth);
    SetAttr(old);
}

// After a read or a change of the list: the cursor back on the remembered entry, then
// the figures of the status panel recounted.
void RestoreCursor(PanelState& p, DriveState& d)
{
    EntryArray& e = *p.entries;
    auto putOn = [&p](int index) {
        p.top = static_cast<std::int16_t>((index / PageRows) * PageRows);
        p.cursorRow = static_cast<std::int16_t>(index - p.top);
        if (p.cursorRow == 0) {
            p.top = static_cast<std::int16_t>(p.top - PageRows);
            p.cursorRow = PageRows;
        }
    };
    if (!ReturnName.empty() || !d.savedName.empty()) {
        bool found = false;
        for (int i = 1; i <= p.count && !found; ++i) {
            const std::string& name = EntryName(e[i]);
            if (e[i].name && ((!ReturnName.empty() && name == ReturnName) ||
                              (!d.savedName.empty() && name == d.savedName))) {
                putOn(i);
                found = true;
            }
        }
        if (!found && p.count != 0 && d.savedIndex != 0)
            putOn(std::min<int>(d.savedIndex, p.count));
        d.savedName.clear();
        ReturnName.clear();
    }
    if (p.count <= p.top)
        p.top = static_cast<std::int16_t>(std::max(0, p.count - PageRows));

    Loop.markedCount = 0;
    Loop.listedBytes = Loop.eaBytes = 0;
    for (int i = 1; i <= p.count; ++i) {
        if (e[i].marked) ++Loop.markedCount;
        if (!(e[i].attr & FILE_DIRECTORY)) Loop.listedBytes += e[i].size;
        Loop.eaBytes += e[i].eaSize;
    }
    if (p.count == 0 || !e[1].name)
        Loop.realCount = 0;
    else
        Loop.realCount = p.count - (IsDotEntry(e[1]) ? 1 : 0);
}

// After a press the loop gives a double click 100 ms to arrive.
void WaitForDoubleClick()
{
    for (int waited = 0; waited < 100 && !Button1Double; waited += 10)
        DosSleep(10);
    if (Button1Double)
        Loop.doubleClickSeen = true;
    else
        FlushMouse();
}

bool IsRepeatKey(KeyCode key)
{
    return key == KEY_DOWN || key == KEY_UP || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_PGUP ||
           key == KEY_PGDN;
}

// One event, as a key code and the mouse event record. keyShift is the shift
// state that came with the key when it is the one key typed since the call began; a key
// made by a menu, the key bar, the popup or the mouse gets 0, so that a menu choice acts
// exactly like its entry's key and never starts a Shift search.
KeyCode FetchEvent(PanelState& p, MouseEvent& event, std::uint16_t& keyShift)
{
    keyShift = 0;
    if (Loop.popupRequest) {
        Loop.popupRequest = 0;
        event = MouseEvent{};
        return p.entries ? EntryPopup(*p.entries, p.top + p.cursorRow, p.count) : 0;
    }
    if (p.findResults && p.count == 0) {
        ShowProgramMessage(MSG_RESULTLIST_EMPTY, "", AttrWindow);
        NeedRead = true;
        p.findResults = false;
        event = MouseEvent{};
        return 0;
    }
    // A repeat reads no input, so it must never outlive what the user does next: a
    // typed key or a queued mouse event (the release, or a release whose report was
    // lost followed by any other) ends it and is read as usual.
    auto stillHeld = [] { return Button1Down && !KeyPending() && !MousePending(); };
    if (stillHeld() && IsRepeatKey(Loop.previousKey)) {
        DosSleep(Loop.repeating ? 20 : 100);
        if (stillHeld()) {
            Loop.repeating = true;
            event = Loop.fetchedEvent;
            return Loop.fetchedKey;
        }
    }
    Loop.repeating = false;
    event = MouseEvent{};
    const std::uint32_t keysBefore = KeysTaken();
    const KeyCode key = GetCommand(MODE_FILE_PANEL, "@!", event, 0);
    // A menu that ran has cleared the bars (the shown mode is no longer 1).
    if (key != 0 && KeysTaken() == keysBefore + 1 && MenuShownMode() == MODE_FILE_PANEL)
        keyShift = LastKeyState();
    Loop.fetchedKey = key;
    Loop.fetchedEvent = event;
    return key;
}

// What a command asked to be done before the next cycle: the cursor entry remembered,
// the list sorted again.
void AfterCommand(PanelState& p)
{
    const int index = p.top + p.cursorRow;
    if (RememberCursor && index > 0 && p.entries && index <= p.count) {
        DriveState& d = Drives[CurrentDrive()];
        d.savedName = EntryName((*p.entries)[index]);
        d.savedIndex = static_cast<std::int16_t>(index);
    }
    if (NeedResort && Loop.realCount > 0 && p.entries) {
        ScreenCopy screen;
        ShowSortingData();
        SortEntries(*p.entries, p.count);
        screen.Restore();
    }
}

void Cycle()
{
    PanelState& p = Panels[ActivePanel];
    // The panel's entry array, made on first use.
    if (!p.entries) {
        p.entries = NewEntryArray("KYP001");
        NeedRead = true;
    }
    // Another drive became current: read it.
    const std::uint16_t drive = CurrentDrive();
    DriveState& d = Drives[drive];
    if (drive != Loop.previousDrive) {
        Loop.previousDrive = drive;
        NeedRead = true;
    }
    // Read the directory (keeping the marks when a command asked for that).
    if (NeedRead || p.rereadKeepMarks) {
        p.findResults = false;
        p.cursorRow = 1;
        p.top = 0;
        // A panel that was asked to keep its marks keeps them even when the read is
        // also due for another reason (say its drive became current again), but marks
        // never pass to the names of another directory.
        if (p.rereadKeepMarks && (!NeedRead || CurrentPath() == p.path))
            p.count = static_cast<std::int16_t>(RereadKeepMarks(p.entries, p.count, FileMask, DirMask));
        else
            p.count = static_cast<std::int16_t>(ReadDirectory(*p.entries, FileMask, DirMask));
        NeedRead = p.rereadKeepMarks = false;
        QueryVolumeLabel(drive, d.volumeLabel);
        NeedDiskInfo = NeedRedraw = true;
        Loop.pathLinePanel = 0;
    }
    // The path line, when another panel's was drawn last.
    if (Loop.pathLinePanel != ActivePanel) {
        p.path = CurrentPath();
        if (p.path != d.lastPanelPath) {
            d.savedIndex = 0;
            d.lastPanelPath = p.path;
        }
        Loop.pathLine = p.path;
        if (Loop.pathLine.back() != '\\')
            Loop.pathLine += '\\';
        Loop.pathLine += FileMask;
        if (!p.findResults)
            WritePathLine(p);
        Loop.pathLinePanel = ActivePanel;
    }
    // A changed list: disk figures again, the cursor back, the figures recounted.
    const bool countChanged = p.count != Loop.previousCount;
    if (countChanged || ListChanged)
        NeedDiskInfo = true;
    if (countChanged || NeedRedraw || ListChanged)
        RestoreCursor(p, d);
    // Disk size and free space.
    if (NeedDiskInfo) {
        APIRET rc = 0;
        Loop.diskSizeKB = DiskSizeKB(0, rc);
        Loop.diskFreeKB = DiskFreeKB(0, rc);
        NeedRedraw = true;
    }
    // The marks changed: their bytes again (the dot entries are never marked).
    if (Loop.markedCount != Loop.previousMarked) {
        Loop.previousMarked = Loop.markedCount;
        NeedCursor = true;
        Loop.markedBytes = 0;
        for (int i = 1; i <= p.count; ++i) {
            FileEntry& e = (*p.entries)[i];
            if (IsDotEntry(e)) e.marked = 0;
            if (e.marked) Loop.markedBytes += e.size;
        }
    }
    Loop.previousCount = p.count;
    // The page, with the column headers when the view changed.
    if (NeedRedraw) {
        if (ColumnView != Loop.previousView) {
            DrawColumnHeaders(ColumnView);
            Loop.previousView = ColumnView;
        }
        WritePathLine(p);
        Loop.rowsShown = DrawPage(*p.entries, p.top, FirstListRow, LastListRow, PageRows, p.count);
        NeedRedraw = false;
        Loop.previousCursorRow = 0;
    }
    // The cursor bar: the old line plain again, the new one in the bar's colour.
    if (p.cursorRow > Loop.rowsShown)
        p.cursorRow = static_cast<std::int16_t>(Loop.rowsShown);
    if (p.cursorRow != Loop.previousCursorRow)
        NeedCursor = true;
    if (NeedCursor && p.count != 0) {
        if (Loop.previousCursorRow > 0)
            DrawEntryLine(*p.entries, p.top + Loop.previousCursorRow, FirstListRow + Loop.previousCursorRow - 1, 0);
        if (p.cursorRow > 0)
            DrawEntryLine(*p.entries, p.top + p.cursorRow, FirstListRow + p.cursorRow - 1, 1);
        Loop.previousCursorRow = p.cursorRow;
        NeedCursor = false;
    }
    // The status panel.
    PanelTotals totals;
    totals.driveLetter = static_cast<char>('A' + drive - 1);
    totals.mask = FileMask;
    totals.diskSizeKB = Loop.diskSizeKB;
    totals.diskFreeKB = Loop.diskFreeKB;
    totals.listedBytes = Loop.listedBytes;
    totals.markedBytes = Loop.markedBytes;
    totals.eaBytes = Loop.eaBytes;
    totals.markedCount = Loop.markedCount;
    totals.realCount = Loop.realCount;
    totals.confirm = ConfirmOn;
    DrawStatusPanel(totals);
    // The vertical scroll bar.
    p.cursorIndex = static_cast<std::int16_t>(p.top + p.cursorRow);
    if (p.cursorIndex != Loop.previousCursorIndex) {
        Loop.thumbRow = DrawVScrollBar(58, FirstListRow, LastListRow, p.cursorIndex, p.count);
        Loop.previousCursorIndex = p.cursorIndex;
    }
    // The position text "n/count" ends at column 58: up to 9,999 entries the nine cells
    // from column 50. A five-digit position or count takes the free column 49 too, both
    // five-digit column 48 of the headers, which get it back once the text is shorter.
    {
        std::string position = std::to_string(std::max<int>(0, p.cursorIndex));
        if (position.size() < 4)
            position.insert(0, 4 - position.size(), ' ');
        position += "/" + std::to_string(p.count);
        const int cells = std::max(9, static_cast<int>(position.size()));
        if (cells < Loop.positionCells)
            DrawColumnHeaders(ColumnView);
        Loop.positionCells = cells;
        const std::uint8_t old = SetAttr(AttrPanel);
        PutField(position, 2, 59 - cells, cells);
        SetAttr(old);
    }
    ListChanged = NeedDiskInfo = false;
    d.savedName.clear();
    // The row map: which entry each screen row shows, for the mouse.
    std::fill(std::begin(Loop.rowMap), std::end(Loop.rowMap), -1);
    for (int i = 1; i <= Loop.rowsShown && p.top + i <= p.count; ++i)
        if (FirstListRow + i - 1 < 25)
            Loop.rowMap[FirstListRow + i - 1] = p.top + i;
    // A press waits for its double click.
    if (Loop.previousWasMouse && !Button1Double)
        WaitForDoubleClick();
    // One event.
    MouseEvent event{};
    std::uint16_t keyShift = 0;
    KeyCode key = FetchEvent(p, event, keyShift);
    Loop.previousWasMouse = key == 0 && (event.fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN | MOUSE_BN2_DOWN |
                                                     MOUSE_MOTION_WITH_BN2_DOWN)) != 0;
    if (!Loop.previousWasMouse)
        Loop.doubleClickSeen = false;
    // Mouse actions and the Shift search.
    key = PanelMouseAction(key, event);
    key = ShiftSearch(key, keyShift);
    Loop.previousKey = key;
    // Remaps, pre-dispatch groups, the command.
    key = PreDispatch(key, keyShift);
    DispatchCommand(key, FilePanelCommandTables());
    AfterCommand(Panels[ActivePanel]);
}

}  // namespace

void MainLoop()
{
    for (;;)
        Cycle();
}
