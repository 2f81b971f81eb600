// The two panels: the panel switch and the split screen.
#include "app/app.h"
#include "console/console.h"
#include "disk/drives.h"
#include "os2/dosfile.h"
#include "panel/display.h"
#include "panel/entries.h"

void PanelSwitch()
{
    if (SplitScreen) {
        // The old panel stays on the screen without its bar and mark colours.
        SetAttrRect(FirstListRow, 0, LastListRow, 58, ColorTable.lightGreyBg);
        ActivePanel = 3 - ActivePanel;
        SetPanelGeometry(ActivePanel);
        PanelState& to = Panels[ActivePanel];
        // The path names its drive, so the change does not need the drive current; the
        // drive becomes current only when its directory could be entered.
        APIRET rc = ERROR_PATH_NOT_FOUND;
        if (to.path.size() >= 2 && to.path[1] == ':') {
            rc = DosChDir(to.path);
            if (rc == NO_ERROR)
                rc = DosSelectDisk(static_cast<std::uint16_t>(to.path[0] - 'A' + 1));
        }
        if (rc != NO_ERROR) {
            std::uint16_t drive = CurrentDrive();
            LogAnotherDisk(drive);
            NeedRead = true;
        }
        Loop.previousCursorIndex = -1;
        NeedRedraw = NeedDiskInfo = true;
        return;
    }
    if (Panels[1].entries && Panels[2].entries) {
        ActivePanel = 3 - ActivePanel;
        PanelState& to = Panels[ActivePanel];
        if (!to.findResults && to.path.size() >= 2 && DosChDir(to.path) == NO_ERROR)
            DosSelectDisk(static_cast<std::uint16_t>(to.path[0] - 'A' + 1));
        NeedRedraw = NeedDiskInfo = true;
    }
}

void ToggleSplitScreen()
{
    PanelState& p = Panels[ActivePanel];
    const int index = p.top + p.cursorRow;
    if (p.entries && index >= 1 && index <= p.count)
        Drives[CurrentDrive()].savedName = EntryName((*p.entries)[index]);
    ClearRect(3, 0, 20, 58, AttrPanel);
    const std::uint8_t old = SetAttr(AttrPanelFrame);
    if (!SplitScreen) {
        HLine(12, 0, 58);
        PutChar(static_cast<char>(0xB4), 12, 59);
        SplitScreen = true;
        SetPanelGeometry(ActivePanel);
        if (ActivePanel == 1) {
            const PanelState& other = Panels[2].entries ? Panels[2] : Panels[1];
            DrawPage(*other.entries, other.top, 13, 20, 8, other.count);
            ClearRect(13, 0, 20, 0, AttrPanel);
            SetAttrRect(13, 0, 20, 58, ColorTable.lightGreyBg);
        } else if (Panels[1].entries) {
            DrawPage(*Panels[1].entries, Panels[1].top, 3, 11, 9, Panels[1].count);
        }
    } else {
        PutChar(static_cast<char>(0xB3), 12, 59);
        SplitScreen = false;
        SetPanelGeometry(ActivePanel);
    }
    SetAttr(old);
    // The very first split: panel 2 starts where panel 1 is.
    if (Panels[2].path.empty())
        Panels[2].path = Panels[1].path;
    Loop.previousCursorIndex = -1;
    NeedRedraw = true;
}

