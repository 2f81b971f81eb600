// The file panel's main loop: one cycle refreshes what the flags ask for, fetches one
// event through the mode-1 bars, turns it into a command key, remaps it and dispatches
// it. Commands never redraw the panel themselves; they set the flags.
#include <string>

#include "console/console.h"
#include "core/core.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/menu.h"

bool NeedRead = false, NeedRedraw = false, NeedCursor = false, NeedDiskInfo = false,
     ListChanged = false, RememberCursor = false, NeedResort = false;
std::string ReturnName;

namespace {

// RemapKey makes one pass and does not look its result up again, so a target key must be one that
// the dispatch handles directly.
constexpr KeyRemap KeyRemaps[] = {
    {401, 397},  // Ctrl+Down -> panel switch
    {9, 397},    // Tab
    {271, 397},  // Shift+Tab
    {388, 375},  // Ctrl+PgUp -> Ctrl+Home
    {374, 373},  // Ctrl+PgDn -> Ctrl+End
    {371, 331},  // Ctrl+Left -> Left
    {372, 333},  // Ctrl+Right -> Right
    {317, 27},   // F3 -> Esc
};

// Loop state that lives from cycle to cycle.
struct LoopState {
    // 99 is no drive number, so the first cycle sees a change of drive and requests a read.
    int previousDrive = 99;
};

std::uint16_t CurrentDrive()
{
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    DosQCurDisk(drive, map);
    return drive;
}

std::string CurrentPath()
{
    std::uint16_t drive = CurrentDrive();
    std::string dir;
    DosQCurDir(0, dir);
    // Drive 3 gives 'C'. DosQCurDir returns the directory without drive or leading backslash, so
    // both are added here; a root directory becomes "C:\".
    std::string path(1, static_cast<char>('A' + drive - 1));
    path += ":\\";
    path += dir;
    return path;
}

}  // namespace

std::int16_t RemapKey(std::int16_t key)
{
    for (const KeyRemap& r : KeyRemaps)
        if (r.from == key)
            return r.to;
    return key;
}

void SetPanelGeometry(int panel)
{
    // PageRows equals LastListRow - FirstListRow + 1 in each case. Split, row 12 is left for the
    // dividing line, which is why panel 2 has 8 rows and panel 1 has 9.
    if (!SplitScreen) {
        PageRows = 18, FirstListRow = 3, LastListRow = 20;
    } else if (panel == 1) {
        PageRows = 9, FirstListRow = 3, LastListRow = 11;
    } else {
        PageRows = 8, FirstListRow = 13, LastListRow = 20;
    }
}

void PanelSwitch()
{
    PanelState& from = Panels[ActivePanel];
    if (SplitScreen) {
        // The row globals still describe the panel being left, so its list must be recoloured
        // before SetPanelGeometry changes them.
        SetAttrRect(FirstListRow, 0, LastListRow, 58, ColorTable.lightGreyBg);
        // 3 - ActivePanel swaps 1 and 2.
        ActivePanel = 3 - ActivePanel;
        SetPanelGeometry(ActivePanel);
        PanelState& to = Panels[ActivePanel];
        if (!to.path.empty()) {
            // The path starts with its drive letter: 'C' gives drive 3. If the directory can't be
            // entered, a new read is requested.
            DosSelectDisk(static_cast<std::uint16_t>(to.path[0] - 'A' + 1));
            if (DosChDir(to.path) != NO_ERROR)
                NeedRead = true;
        }
        NeedRedraw = NeedDiskInfo = true;
        return;
    }
    // Unsplit, the key does nothing until both panels have entries.
    if (from.entries && Panels[3 - ActivePanel].entries) {
        ActivePanel = 3 - ActivePanel;
        PanelState& to = Panels[ActivePanel];
        // Here the directory is tried first, so a failure leaves the current drive alone. A panel
        // of find results changes neither.
        if (!to.findResults && !to.path.empty() && DosChDir(to.path) == NO_ERROR)
            DosSelectDisk(static_cast<std::uint16_t>(to.path[0] - 'A' + 1));
        NeedRedraw = NeedDiskInfo = true;
    }
}

void ToggleSplitScreen()
{
    static bool everSplit = false;
    ClearRect(3, 0, 20, 58, AttrPanel);
    if (!SplitScreen) {
        SetAttr(AttrPanelFrame);
        HLine(12, 0, 58);
        // On code page 437 this character joins the dividing line to the border at column 59; 0xB3
        // below turns it back into a plain vertical line.
        PutChar(static_cast<char>(0xB4), 12, 59);
    } else {
        SetAttr(AttrPanelFrame);
        PutChar(static_cast<char>(0xB3), 12, 59);
    }
    // SetPanelGeometry reads SplitScreen, so the switch must be flipped first.
    SplitScreen = !SplitScreen;
    SetPanelGeometry(ActivePanel);
    // Only the first split gives panel 2 the path of panel 1; later splits keep the path it has.
    if (!everSplit) {
        everSplit = true;
        Panels[2].path = Panels[1].path;
    }
    NeedRedraw = true;
}

void MainLoop()
{
    LoopState state;
    MouseEvent event{};
    for (;;) {
        // Bound anew in each cycle, because PanelSwitch may have changed ActivePanel.
        PanelState& p = Panels[ActivePanel];
        int drive = CurrentDrive();
        // This also catches a drive selected by PanelSwitch in the previous cycle.
        if (drive != state.previousDrive) {
            state.previousDrive = drive;
            NeedRead = true;
        }
        if (NeedRead || p.rereadKeepMarks) {
            p.findResults = false;
            // A read starts at the top of the list: row 1 of the page, with no entries above it.
            p.cursorRow = 1;
            p.top = 0;
            NeedRead = p.rereadKeepMarks = false;
            NeedDiskInfo = NeedRedraw = true;
        }
        // The system's current directory is the source here, and PanelSwitch later uses the stored
        // path to return to it.
        p.path = CurrentPath();
        Drives[drive].lastPanelPath = p.path;
        NeedRedraw = NeedCursor = ListChanged = NeedDiskInfo = false;

        KeyCode key = GetCommand(1, "@!", event, 0);
        // Remapping comes before the switch, so Tab arrives as 397 and F3 as Esc.
        key = RemapKey(key);
        switch (key) {
        case KEY_ALT_X:
            ConfirmQuit(0);
            break;
        case KEY_ESC:
            // This returns to the loop unless the answer is yes; ConfirmQuit(0) above does not
            // return.
            ConfirmQuit(1);
            break;
        case 397:
            PanelSwitch();
            break;
        case KEY_CTRL_ENTER:
            ToggleSplitScreen();
            break;
        default:
            break;
        }
    }
}
