// The disk space monitor.
//
// One refresh queries every existing drive from C: on (remote ones included), so the
// cycle sets how often remote servers are asked; between refreshes the monitor polls
// the event queue every 100 ms.
#include "disk/diskspace.h"

#include <algorithm>

#include "console/console.h"
#include "base/config.h"
#include "disk/drives.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "base/format.h"
#include "ui/box.h"

namespace {

// Redraws a window of free space per drive until Esc is pressed or the program stops running.
// ShowDiskSpace owns the loop: a pass calls ShowDrives, which combines FreeSpaceKB and
// DriveDescription into one DiskSpaceLine per letter, and then waits in short steps. During these
// steps the swap file size is refreshed and keys pass through ChangeUpdateCycle, whose result also
// bounds the wait already running. The cycle lives only in ShowDiskSpace, so a changed value is
// gone when the window closes.
constexpr int WINDOW_WIDTH = 76;
constexpr int WINDOW_HEIGHT = 19;
constexpr int LINE_LENGTH = 37;     // "X:", the number field, a blank, 24 characters
constexpr int NUMBER_COLUMN = 2;
constexpr int NUMBER_DIGITS = 8;
// Columns 2 to 11 hold the number (8 digits and two separators), 12 stays blank, and 13 + 24 gives
// LINE_LENGTH.
constexpr int TEXT_COLUMN = 13;
constexpr std::size_t TEXT_LENGTH = 24;
constexpr int POLL_MS = 100;
constexpr int BUSY_ROW = 1, BUSY_COL = 50;
constexpr int SWAP_ROW = 1, SWAP_LABEL_COL = 2, SWAP_NUMBER_COL = 17;
constexpr int CYCLE_ROW = 1, CYCLE_LABEL_COL = 51, CYCLE_NUMBER_COL = 65;
constexpr int LEFT_COL = 2, RIGHT_COL = 40, FIRST_ROW = 3;

// Drive letters and their descriptions are told apart from missing ones by brightness.
std::uint8_t PresentAttr() { return static_cast<std::uint8_t>(AttrWindow | 0x08); }
// Keeps the background in the upper four bits and replaces only the foreground.
std::uint8_t MissingAttr() { return static_cast<std::uint8_t>((AttrWindow & 0xF0) | ColorTable.darkGrey); }

void ShowDrives(Window* win)
{
    std::uint16_t current = 0;
    std::uint32_t map = 0;
    DosQCurDisk(current, map);
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const int number = letter - 'A' + 1;
        // Bit 0 stands for A:, so C:, number 3, is tested at bit 2.
        const bool exists = (map >> (number - 1)) & 1u;
        std::uint64_t kb = 0;
        std::string description;
        if (exists) {
            APIRET rc = 0;
            kb = FreeSpaceKB(static_cast<std::uint16_t>(number), rc);
            std::string text;
            const int from = DriveDescription(letter, text);
            // The driver name is skipped. With an empty label the text ends exactly at the offset
            // and the description stays empty.
            if (static_cast<std::size_t>(from) < text.size()) description = text.substr(static_cast<std::size_t>(from));
        }
        const bool left = letter <= 'M';
        // C: to M: fill rows 3 to 13 on the left, N: to Z: rows 3 to 15 on the right.
        const int row = FIRST_ROW + (left ? letter - 'C' : letter - 'N');
        const int col = left ? LEFT_COL : RIGHT_COL;
        const std::string line = DiskSpaceLine(letter, exists, kb, description);
        WinPutField(win, line, row, col, LINE_LENGTH, AttrWindow);
        // Must follow WinPutField, which has just written these two cells in the normal attribute.
        WinPutStr(win, line.substr(0, 2), row, col, exists ? PresentAttr() : MissingAttr());
    }
}

void ShowSwapper(Window* win)
{
    WinPutStr(win, "Local Swapper:", SWAP_ROW, SWAP_LABEL_COL, AttrWindow);
    WinPutStr(win, FormatNumber(SwapFileSize(), NUMBER_DIGITS, NumGrouped), SWAP_ROW, SWAP_NUMBER_COL, AttrWindow);
}

void ShowCycle(Window* win, std::uint16_t cycle)
{
    // The label starts at column 51 and leaves columns 64 to 68 blank; the three-character number
    // then goes into 65 to 67. Writing the label second would wipe the number.
    WinPutStr(win, "Update Cycle:     [sec]", CYCLE_ROW, CYCLE_LABEL_COL, AttrWindow);
    WinPutNumber(win, cycle, CYCLE_ROW, CYCLE_NUMBER_COL, 3, AttrWindow);
}

}  // namespace

std::uint64_t FreeSpaceKB(std::uint16_t drive, APIRET& rc)
{
    FsAllocate alloc;
    rc = DosQFSInfo(drive, 1, alloc);
    if (rc != NO_ERROR) return 0;
    const std::uint64_t sectors = alloc.cUnitAvail * alloc.cSectorUnit;
    if (alloc.cbSector >= 1024) return sectors * (alloc.cbSector / 1024u);
    // Multiplying before halving keeps half kilobytes from being lost per sector: 2880 sectors of
    // 512 bytes give 1440, and 3 sectors give 1.
    return sectors * (alloc.cbSector / 512u) / 2;
}

std::string SwapFilePath()
{
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    // C: is assumed when the system does not tell the boot drive.
    std::uint8_t boot = 3;
    if (DosGetInfoSeg(global, local) == NO_ERROR && global) boot = global->bootdrive;
    std::string path = ConfigSwapPath(boot);
    // The empty test must come first, since back() on an empty string is undefined.
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + "SWAPPER.DAT";
}

std::uint64_t SwapFileSize()
{
    FileStatus status;
    if (DosQPathInfo(SwapFilePath(), 1, status) != NO_ERROR) return 0;
    return status.cbFile;
}

std::uint16_t InitialUpdateCycle()
{
    return std::clamp<std::uint16_t>(ConfigDiskSpaceCycle(), 1, MAX_UPDATE_CYCLE);
}

std::uint16_t ChangeUpdateCycle(std::uint16_t cycle, KeyCode key)
{
    // From 5 downwards a plain subtraction would give 0 or wrap around in the unsigned type; 8
    // becomes 3, 5 becomes 1.
    if (key == '-') return cycle < 6 ? 1 : static_cast<std::uint16_t>(cycle - 5);
    // The step from below 5 goes to 5 and not 5 further, so 1 leads to 5, 10, 15; 997 stops at
    // 999.
    if (key == '+') return cycle < 5 ? 5 : std::min<std::uint16_t>(MAX_UPDATE_CYCLE, static_cast<std::uint16_t>(cycle + 5));
    return cycle;
}

std::string DiskSpaceLine(char letter, bool exists, std::uint64_t freeKB, const std::string& description)
{
    // Starting from blanks means that a drive which has disappeared overwrites its old number and
    // description.
    std::string line(LINE_LENGTH, ' ');
    line[0] = letter;
    line[1] = ':';
    if (!exists) return line;
    const std::string number = FormatNumber(freeKB, NUMBER_DIGITS, NumGrouped);
    line.replace(NUMBER_COLUMN, std::min<std::size_t>(number.size(), TEXT_COLUMN - 1 - NUMBER_COLUMN), number);
    const std::string text = description.substr(0, TEXT_LENGTH);
    line.replace(TEXT_COLUMN, text.size(), text);
    return line;
}

void ShowDiskSpace()
{
    ScreenCopy screen;
    Button* buttons = AddButton(nullptr, " ~ESC~ ", KEY_ESC, 0, 0, 0);
    Button* last = AddButton(buttons, " ~+ Increase Cycle ", '+', 0, 0, 0);
    AddButton(last, " ~- Decrease Cycle ", '-', 0, 0, 0);

    Window* win = nullptr;
    WinAlloc(win);
    WinSetTitle(win, "Diskspace (KB)");
    win->width = WINDOW_WIDTH;
    win->height = WINDOW_HEIGHT;
    win->flags = WF_CENTER | WF_SHADOW | WF_DOUBLE;
    win->attr = AttrWindow;
    win->buttons = buttons;
    win->buttonStyle = 4;
    WinOpen(win);
    WinDraw(win);

    std::uint16_t cycle = InitialUpdateCycle();
    // No cycle can be -1, so the first step draws the number.
    int shownCycle = -1;
    bool done = false;
    while (!done && Running) {
        // The star stays visible while ShowDrives waits for the drives to answer.
        WinPutStr(win, "*", BUSY_ROW, BUSY_COL, AttrWindow);
        DosSleep(25);
        ShowDrives(win);
        WinPutStr(win, " ", BUSY_ROW, BUSY_COL, AttrWindow);

        // Each step shows the swap file and a changed cycle before it waits, so that
        // both are on screen from the first step on and a change shows at once.
        for (int step = 0; !done && step < cycle * 10; ++step) {
            ShowSwapper(win);
            if (cycle != shownCycle) {
                ShowCycle(win, cycle);
                shownCycle = cycle;
            }
            MouseEvent event{};
            KeyCode key = GetEvent("", event, POLL_MS);
            if (event.fs != 0) ButtonHit(buttons, key, event);
            if (key == KEY_ESC || !Running) done = true;
            // The loop condition uses the new cycle at once. At step 60 of a 10 second cycle, "-"
            // lowers the limit to 50 steps and the next refresh starts immediately; "+" prolongs
            // the current wait.
            cycle = ChangeUpdateCycle(cycle, key);
            Button1Double = 0;
        }
    }

    WinClose(win, 0);
    WinFree(win);
    // The window refers to the buttons, so they are freed after it.
    FreeButtons(buttons);
    screen.Restore();
}
