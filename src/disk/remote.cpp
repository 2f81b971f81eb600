// Attaching a remote file system to a drive letter, and detaching it.
#include "disk/remote.h"

#include <string_view>
#include <vector>

#include "base/config.h"
#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/drives.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "panel/state.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/progress.h"

std::string AttachFsdName;
std::string AttachSharedName;

namespace {

std::uint32_t DriveMap()
{
    std::uint16_t current = 0;
    std::uint32_t map = 0;
    DosQCurDisk(current, map);
    return map;
}

bool Exists(std::uint32_t map, int number) { return number >= 1 && number <= 26 && (map >> (number - 1)) & 1u; }

// Where the file panel goes when its drive is detached: the boot drive, else the first
// other drive from C: on, else A: or B:; 0 when there is none.
std::uint16_t DriveToLeaveFor(std::uint16_t leaving)
{
    const std::uint32_t map = DriveMap();
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    if (DosGetInfoSeg(global, local) == NO_ERROR && global && global->bootdrive != leaving &&
        Exists(map, global->bootdrive))
        return global->bootdrive;
    for (int n : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 1, 2}) {
        if (n != leaving && Exists(map, n))
            return static_cast<std::uint16_t>(n);
    }
    return 0;
}

}  // namespace

std::string AttachData(const std::string& remoteName)
{
    std::string data;
    data.push_back('\x01');
    data.push_back('\0');
    data += remoteName;
    data.push_back('\0');
    return data;
}

bool NameCarriesPassword(const std::string& name)
{
    std::string_view s(name);
    if (const std::size_t scheme = s.find("://"); scheme != std::string_view::npos)
        s.remove_prefix(scheme + 3);
    else if (s.starts_with("\\\\"))
        s.remove_prefix(2);
    // The user part ends at the last "@" before the first separator of a path.
    const std::string_view head = s.substr(0, s.find_first_of("/\\"));
    const std::size_t at = head.rfind('@');
    if (at == std::string_view::npos)
        return false;
    return head.substr(0, at).find_first_of(":%") != std::string_view::npos;
}

std::string UnassignedLetters(std::uint32_t driveMap)
{
    // A: and B: are the floppy letters; nothing is attached to them.
    std::string letters;
    for (int n = 3; n <= 26; ++n) {
        if (!Exists(driveMap, n))
            letters.push_back(static_cast<char>('A' + n - 1));
    }
    return letters;
}

int AttachDrive(std::uint16_t& drive)
{
    if (AttachSharedName.empty())
        AttachSharedName.assign(ATTACH_SHARED_LENGTH, ' ');
    if (AttachFsdName.empty())
        AttachFsdName = "LAN";
    ScreenCopy screen;
    std::vector<char> shared = FieldBuffer(AttachSharedName, ATTACH_SHARED_LENGTH);
    std::vector<char> fsd = FieldBuffer(AttachFsdName, ATTACH_FSD_LENGTH);

    const std::string letters = UnassignedLetters(DriveMap());
    if (letters.empty()) {
        ShowProgramMessage(MSG_NO_UNASSIGNED_DRIVE, "", AttrWindow);
        screen.Restore();
        return 1;
    }
    std::string list;
    for (char l : letters) {
        list += ' ';
        list += l;
    }
    const std::string driveMask = "@!$" + letters;
    std::vector<char> letter = FieldBuffer(std::string(1, letters[0]), 1);

    BoxRect r;
    FormBox("Assign Drive To Remote File System", AttrWindow, 70, 16, r);
    Button* buttons = ExecCancelButtons(r.bottom - 2, r.left);
    BeginForm(AttrField, AttrFieldActive, buttons, nullptr);
    const std::uint8_t old = SetAttr(AttrWindow);
    const int fsdRow = r.top + 4, driveRow = r.top + 7;
    PutStrAt("FSD Name:", fsdRow, r.left + 25);
    PutStrAt("Drive:", driveRow, r.left + 5);
    const int driveCol = r.left + 5 + 6 + 1;
    const int sharedLabelCol = driveCol + 1 + 3;
    PutStrAt("Shared Name:", driveRow, sharedLabelCol);
    PutCentered("Unassigned: " + list, driveRow + 3);
    SetAttr(old);
    AddField(fsd.data(), fsdRow, r.left + 25 + 9 + 1, "@C@!@S8");
    AddField(letter.data(), driveRow, driveCol, driveMask.c_str());
    // Remote names keep their case: remote paths on Linux are told apart by it.
    AddField(shared.data(), driveRow, sharedLabelCol + 12 + 1, "@C@S35");
    const KeyCode key = RunForm(3);
    FreeButtons(buttons);
    if (key != KEY_ENTER) {
        screen.Restore();
        return 1;
    }

    AttachFsdName = TrimRight(fsd.data());
    std::string remote = TrimRight(shared.data());
    std::string resolved;
    if (!remote.empty() && GetNickname(remote.c_str(), resolved, ATTACH_SHARED_LENGTH) == 0)
        remote = resolved;
    // A password would be shown the next time and kept for the run: neither happens.
    if (NameCarriesPassword(remote)) {
        AttachSharedName.clear();
        ErrorBox(ERROR_INVALID_PARAMETER, "", 0);
        screen.Restore();
        return ERROR_INVALID_PARAMETER;
    }
    AttachSharedName = remote;
    const char chosen = letter[0];
    if (letters.find(chosen) == std::string::npos) {
        ErrorBox(ERROR_INVALID_DRIVE, "", 0);
        screen.Restore();
        return ERROR_INVALID_DRIVE;
    }
    const std::string device = std::string(1, chosen) + ":";
    ShowPleaseWait("", AttrWindow);
    APIRET rc = DosFSAttach(device, AttachFsdName, AttachData(remote), FS_ATTACH);
    ErrorBox(rc, "", 0);
    if (rc == NO_ERROR) {
        const std::uint16_t number = static_cast<std::uint16_t>(chosen - 'A' + 1);
        rc = DosSelectDisk(number);
        if (rc != NO_ERROR) {
            ErrorBox(rc, device.c_str(), 0);
        } else {
            DriveLastError[number] = 0;
            drive = number;
        }
    }
    screen.Restore();
    return rc;
}

int DetachDrive(std::uint16_t& drive)
{
    int last = 1;
    for (;;) {
        const int letter = DriveBox(" Detach Drive ", DRIVEBOX_FROM_C);
        if (letter == KEY_ESC)
            return last;
        const std::uint16_t number = static_cast<std::uint16_t>(letter - 'A' + 1);
        // The layer detaches no current drive: the panel leaves it first.
        if (number == CurrentDrive()) {
            const std::uint16_t other = DriveToLeaveFor(number);
            if (other != 0 && DosSelectDisk(other) == NO_ERROR)
                drive = other;
        }
        std::string fsd;
        last = FSDName(static_cast<char>(letter), fsd);
        if (last != NO_ERROR)
            continue;  // FSDName has shown it
        const std::string device = std::string(1, static_cast<char>(letter)) + ":";
        last = DosFSAttach(device, fsd, "", FS_DETACH);
        if (last == NO_ERROR) {
            ForgetDriveTree(number);
            Drives[number] = DriveState{};
            DriveLastError[number] = 0;
            return 0;
        }
        ErrorBox(last, "", 0);
    }
}
