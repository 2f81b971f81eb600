// Drive letters, descriptions, the drive box, Log another Disk and the volume label.
#include "disk/drives.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "disk/remote.h"
#include "panel/state.h"
#include "os2/dosfile.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/form.h"

// Lists, describes and selects drives, and remembers per drive number whether the last access
// failed. DriveBox lays out the existing letters and builds their lines with DriveLineText, which
// reads the remembered error before it would query a drive. LogAnotherDisk repeats DriveBox until
// the chosen drive can be selected and its label read, then clears that drive's error. A recorded
// error therefore keeps a drive from being queried by the box until it is selected successfully or
// ResetDisk runs. Slot 0 is unused, because drive numbers start at 1.
std::uint16_t DriveLastError[27] = {};

namespace {

void (*DriveTreeForgetter)(std::uint16_t drive) = nullptr;

constexpr int LabelLength = 11;
// Drives per column of the drive box; with more than this the box has two columns.
constexpr int DrivesPerColumn = 13;

std::uint32_t DriveMap()
{
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    DosQCurDisk(drive, map);
    return map;
}

bool DriveExists(std::uint32_t map, int number)
{
    // The range is tested before the shift, because shifting by a negative or too large count is
    // undefined.
    return number >= 1 && number <= 26 && (map & (1u << (number - 1))) != 0;
}

// The text after "X: " on a drive's line of the drive box.
std::string DriveLineText(char letter)
{
    if (letter == 'A' || letter == 'B')
        return {};  // floppies are not touched until they are chosen
    const std::uint16_t error = DriveLastError[letter - 'A' + 1];
    if (error != 0) {
        std::string text = "???    ";
        // Codes from 200 on show only the question marks. The seven characters before "SYS" match
        // the width of the driver name, so the columns line up.
        if (error < 200)
            text += "SYS " + std::to_string(error);
        return text;
    }
    std::string text;
    DriveDescription(letter, text);
    return text;
}

// Where the drive box puts its lines: the window and the screen cell of each drive.
struct DriveBoxLayout {
    int top = 0, left = 0, width = 0, height = 0;
    struct Cell {
        char letter;
        int row;
        int col;
        int length;
    };
    // Positions are screen cells, not window offsets, so drawing and the mouse test in DriveBox
    // can share them.
    std::vector<Cell> cells;
    int bottomRow = 0;
};

DriveBoxLayout LayOutDriveBox(const std::string& letters)
{
    DriveBoxLayout l;
    const int n = static_cast<int>(letters.size());
    const bool twoColumns = n > DrivesPerColumn;
    l.width = twoColumns ? 70 : 40;
    // Three drives give a height of 10, top 7, left 19 and drive rows 9 to 11. Fourteen give the
    // fixed size with top 2 and left 4; the columns start at 7 and 41, and the 14th drive opens
    // the second one at row 4.
    l.height = twoColumns ? 20 : n + 7;
    l.top = 12 - l.height / 2;
    l.left = 39 - l.width / 2;
    const int columnWidth = twoColumns ? 34 : l.width - 5;
    for (int i = 0; i < n; ++i) {
        const int column = i / DrivesPerColumn;
        const int line = i % DrivesPerColumn;
        l.cells.push_back({letters[static_cast<std::size_t>(i)], l.top + 2 + line,
                           l.left + 3 + column * columnWidth, columnWidth - 1});
    }
    l.bottomRow = l.top + l.height - 2;
    return l;
}

}  // namespace


void DriveLetters(std::string& letters)
{
    letters.clear();
    const std::uint32_t map = DriveMap();
    for (int number = 1; number <= 26; ++number)
        if (DriveExists(map, number))
            letters.push_back(static_cast<char>('A' + number - 1));
}

std::uint16_t FSDName(char letter, std::string& name)
{
    FsAttachInfo info;
    const std::string device = std::string(1, letter) + ":";
    const APIRET rc = DosQFSAttach(device, 0, 1, info);
    if (rc != NO_ERROR) {
        // Unlike DriveDescription, a failure here leaves DriveLastError alone.
        name.clear();
        ErrorBox(rc, device.c_str(), 0);
        return rc;
    }
    name = info.fsdName;
    return NO_ERROR;
}

int DriveDescription(char letter, std::string& text)
{
    FsAttachInfo info;
    const std::string device = std::string(1, letter) + ":";
    const APIRET rc = DosQFSAttach(device, 0, 1, info);
    const int number = letter - 'A' + 1;
    if (rc != NO_ERROR) {
        if (number >= 1 && number <= 26)
            DriveLastError[number] = rc;
        text = "       Not Ready ?";
        return DescriptionTextColumn;
    }
    text = "(";
    // At most four characters of the name are taken, so "(EXT4) " fills the seven columns exactly;
    // a shorter name such as "FAT" is padded by the resize below.
    text.append(info.fsdName, 0, 4);
    text += ") ";
    text.resize(DescriptionTextColumn, ' ');
    // Attached data, the remote name, takes precedence; the volume label is asked for only when
    // there is none.
    if (!info.fsaData.empty()) {
        text += info.fsaData;
        if (info.fsaData.size() > 21) {
            // 7 + 21 gives 28 characters. The last four become " ...", which leaves 17 characters
            // of a longer name.
            text.resize(28);
            text.replace(24, 4, " ...");
        }
    } else {
        std::string label;
        QueryVolumeLabel(static_cast<std::uint16_t>(number), label);
        text += label;
    }
    return DescriptionTextColumn;
}

int DriveBox(const char* title, int form)
{
    std::string letters;
    DriveLetters(letters);
    if (form == DRIVEBOX_FROM_C)
        letters.erase(std::remove_if(letters.begin(), letters.end(), [](char c) { return c < 'C'; }),
                      letters.end());
    const DriveBoxLayout l = LayOutDriveBox(letters);

    Window* win = nullptr;
    WinAlloc(win);
    WinSetTitle(win, title ? title : "");
    win->top = static_cast<std::int16_t>(l.top);
    win->left = static_cast<std::int16_t>(l.left);
    win->width = static_cast<std::int16_t>(l.width);
    win->height = static_cast<std::int16_t>(l.height);
    win->flags = WF_DOUBLE | WF_SHADOW;
    win->attr = AttrWindow;
    win->buttonStyle = 4;
    WinOpen(win);
    WinDraw(win);
    const std::uint8_t old = SetAttr(AttrWindow);
    for (const DriveBoxLayout::Cell& c : l.cells) {
        std::string line = std::string(1, c.letter) + ": " + DriveLineText(c.letter);
        PutField(line, c.row, c.col, c.length);
    }
    PutCentered("Press a letter for selecting a drive", l.bottomRow);
    SetAttr(old);

    int chosen = 0;
    while (chosen == 0) {
        MouseEvent event{};
        const KeyCode key = GetEvent("@!", event, 0);
        if (key == KEY_ESC) {
            chosen = KEY_ESC;
        } else if (key > 0 && key < 256) {
            // Only listed letters end the loop, so with DRIVEBOX_FROM_C the keys A and B are
            // ignored.
            if (letters.find(static_cast<char>(key)) != std::string::npos)
                chosen = key;
        } else if (key == 0 && (event.fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN))) {
            // A press on a drive's line counts, and so does dragging onto it with the button held.
            // Clicks elsewhere leave chosen at 0 and the box open.
            for (const DriveBoxLayout::Cell& c : l.cells)
                if (event.row == c.row && event.col >= c.col && event.col < c.col + c.length)
                    chosen = c.letter;
        }
    }
    WinClose(win, 1);
    WinFree(win);
    return chosen;
}

int LogAnotherDisk(std::uint16_t& drive)
{
    for (;;) {
        const int letter = DriveBox(" Set Current Drive ", DRIVEBOX_ALL);
        if (letter == 27)
            return RC_CANCELLED;
        const int number = letter - 'A' + 1;
        // The map is read again, since the drive may have gone while the box was open.
        if (!DriveExists(DriveMap(), number))
            continue;
        // Kept so that a drive which turns out unreadable can be left again.
        const std::uint16_t previous = CurrentDrive();
        APIRET rc = DosSelectDisk(static_cast<std::uint16_t>(number));
        if (rc == NO_ERROR) {
            ScreenCopy screen;
            const bool floppy = letter == 'A' || letter == 'B';
            if (floppy)
                ShowMessage("Reading Data...", AttrWindow, 0, 0);
            std::string label;
            // Reading the label is the access test after the selection; a medium without a label
            // still passes.
            rc = QueryVolumeLabel(static_cast<std::uint16_t>(number), label);
            if (rc == ERROR_NO_VOLUME_LABEL)
                rc = NO_ERROR;
            if (floppy)
                screen.Restore();
        }
        if (rc != NO_ERROR) {
            const std::string text = "  Drive  " + std::string(1, static_cast<char>(letter)) + ":  ";
            ErrorBox(rc, text.c_str(), 0);
            // Recorded before the box returns, so a failed drive from C: on is then listed with
            // its error and not queried again.
            DriveLastError[number] = rc;
            DosSelectDisk(previous);
            continue;
        }
        DriveLastError[number] = 0;
        drive = static_cast<std::uint16_t>(number);
        return 0;
    }
}

int ChangeVolumeLabel(std::uint16_t drive)
{
    // Also guards the index into Drives below.
    if (drive < 1 || drive > 26)
        return ERROR_INVALID_DRIVE;
    std::string preset = Drives[drive].volumeLabel.substr(0, LabelLength);
    // The copy below takes exactly 11 characters, so a shorter label must be padded first: "DATA"
    // gets seven blanks.
    preset.resize(LabelLength, ' ');
    char text[LabelLength + 1];
    std::memcpy(text, preset.data(), LabelLength);
    text[LabelLength] = '\0';
    const int result = InputDialog(text, LabelLength, "@!", "New Label:", "Rename Volume Label");
    if (result != 0 && result != -1)
        return 27;  // Esc or Cancel; a blank label (-1) removes the label
    FsInfo info;
    info.volumeLabel = text;
    const APIRET rc = DosSetFSInfo(drive, 2, info);
    if (rc != NO_ERROR) {
        ErrorBox(rc, text, 0);
        return rc;
    }
    // The remembered label changes only after the system has accepted the new one.
    Drives[drive].volumeLabel = text;
    return NO_ERROR;
}

void ForgetDriveTree(std::uint16_t drive)
{
    if (DriveTreeForgetter && drive >= 1 && drive <= 26)
        DriveTreeForgetter(drive);
}

void SetDriveTreeForgetter(void (*forget)(std::uint16_t drive)) { DriveTreeForgetter = forget; }

void ResetDisk()
{
    for (std::uint16_t& error : DriveLastError)
        error = 0;
    AttachFsdName.clear();
    AttachSharedName.clear();
}
