// The drive and system commands of the file panel.
#include "disk/commands.h"

#include "disk/diskspace.h"
#include "disk/drives.h"
#include "disk/format.h"
#include "disk/remote.h"
#include "disk/sysinfo.h"

namespace {

// "L": another drive becomes current; the same drive is read again with its marks.
void CmdDrive()
{
    std::uint16_t drive = CurrentDrive();
    const std::uint16_t before = drive;
    if (LogAnotherDisk(drive) != 0)
        return;
    if (drive == before)
        RereadKeepingMarks();
    else
        NeedRead = true;
}

void CmdVolumeLabel() { ChangeVolumeLabel(CurrentDrive()); }
void CmdDiskSpace() { ShowDiskSpace(); }

void CmdQuickFormat()
{
    if (QuickFormat(CurrentDrive()) < 0)
        return;
    RememberCursor = true;
    RereadKeepingMarks();
}

void CmdAttach()
{
    std::uint16_t drive = CurrentDrive();
    if (AttachDrive(drive) == 0) {
        NeedRead = true;
        NeedDiskInfo = true;
    }
}

// A detach of the current drive leaves it for another, whose directory is read.
void CmdDetach()
{
    std::uint16_t drive = CurrentDrive();
    const std::uint16_t before = drive;
    DetachDrive(drive);
    if (CurrentDrive() != before) {
        NeedRead = true;
        NeedDiskInfo = true;
    }
}

constexpr Command Rows[] = {
    {'L', When::Always, CmdDrive},
    {KEY_ALT_L, When::Always, CmdVolumeLabel},
    {KEY_CTRL_L, When::Always, CmdDiskSpace},
    {'Q', When::Always, CmdQuickFormat},
    {'J', When::Always, CmdAttach},
    {'K', When::Always, CmdDetach},
    {KEY_ALT_A, When::Always, ShowAsciiTable},
    {KEY_CTRL_F12, When::Always, ShowSystemInfo},
    {CMD_SERVICE_LEVEL, When::Always, ShowVersion},
    {CMD_ABOUT, When::Always, ShowAbout},
};

}  // namespace

CommandTable DiskCommands() { return Rows; }
