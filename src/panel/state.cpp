/*
 * Holds the file panel's shared globals and puts them back to their start-up values. Commands
 * write the flags, and the main loop acts on them in its next cycle. SetPanelGeometry derives the
 * three row figures from SplitScreen, so it has to run again after that flag changes.
 */
#include "panel/state.h"

#include "panel/commands.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "panel/views.h"

DriveState Drives[27];
PanelState Panels[3];
int ActivePanel = 1;
bool SplitScreen = false;
std::int16_t PageRows = 18, FirstListRow = 3, LastListRow = 20;
std::string FileMask = "*", DirMask = "*";

bool NeedRead = false, NeedRedraw = false, NeedCursor = false, NeedDiskInfo = false, ListChanged = false,
     RememberCursor = false, NeedResort = false;
std::string ReturnName;
MainLoopState Loop;

void SetPanelGeometry(int panel)
{
    if (!SplitScreen) {
        PageRows = 18, FirstListRow = 3, LastListRow = 20;
    } else if (panel == 1) {
        // Row 12 belongs to neither half: rows 3 to 11 give 9, rows 13 to 20 give 8.
        PageRows = 9, FirstListRow = 3, LastListRow = 11;
    } else {
        PageRows = 8, FirstListRow = 13, LastListRow = 20;
    }
}

void ResetPanel()
{
    for (DriveState& d : Drives)
        d = DriveState{};
    for (PanelState& p : Panels) {
        // Comes before the assignment, which overwrites the pointer with null and would leak the
        // array.
        FreeEntryArray(p.entries);
        p = PanelState{};
    }
    ActivePanel = 1;
    SplitScreen = false;
    SetPanelGeometry(1);
    FileMask = "*";
    DirMask = "*";
    NeedRead = NeedRedraw = NeedCursor = NeedDiskInfo = ListChanged = RememberCursor = NeedResort = false;
    ReturnName.clear();
    Loop = MainLoopState{};
    ResetViews();
    ResetSort();
    ResetPanelCommands();
}
