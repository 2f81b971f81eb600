// Quick floppy formatting through the disk requests of DosDevIOCtl.
#include "disk/format.h"

#include <string>
#include <vector>

#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/drives.h"
#include "panel/state.h"
#include "ui/box.h"
#include "ui/progress.h"

namespace {

// Empties a FAT12 floppy by rewriting its allocation tables and root directory, leaving the data
// sectors as they are. QuickFormat opens and locks the drive, fetches its parameters, checks the
// medium, reads the first FAT and hands it to ClearFat. Sector transfers go through SectorRequest,
// which uses SectorLayout to find cylinder and head; ReadSector and WriteSector add an error box.
// The first error is kept in one result that holds back the later steps, while unlocking and
// closing still take place.
constexpr std::uint32_t Fat12MaxClusters = 4084;
// Marks a cluster as defective in a 12-bit FAT; FreeFatEntries leaves such entries in place so
// that they are not handed out to files.
constexpr std::uint16_t BadCluster = 0xFF7;

// The open drive: closed when it goes out of scope; unlocked first when it was locked.
class DriveHandle {
public:
    DriveHandle() = default;
    DriveHandle(const DriveHandle&) = delete;
    DriveHandle& operator=(const DriveHandle&) = delete;
    ~DriveHandle()
    {
        // Unlocking needs the open handle, so it comes before DosClose. QuickFormat clears both
        // flags when it releases the drive itself, which keeps this from happening twice.
        if (locked)
            Request(DSK_UNLOCKDRIVE);
        if (open)
            DosClose(hf);
    }
    APIRET Request(std::uint16_t function) const
    {
        const std::uint8_t command = 0;
        return DosDevIOCtl(nullptr, 0, &command, sizeof command, function, IOCTL_DISK, hf);
    }
    HFILE hf = 0;
    bool open = false;
    bool locked = false;
};

TrackLayout SectorLayout(std::uint32_t sector, const BiosParameterBlock& bpb)
{
    TrackLayout t;
    // With 18 sectors per track and 2 heads a cylinder has 36 sectors: sector 2879 lies on
    // cylinder 79, head 1, at index 17. The caller must rule out zero for both values.
    const std::uint32_t perCylinder = static_cast<std::uint32_t>(bpb.usSectorsPerTrack) * bpb.cHeads;
    t.bCommand = 0;
    t.usCylinder = static_cast<std::uint16_t>(sector / perCylinder);
    t.usHead = static_cast<std::uint16_t>((sector % perCylinder) / bpb.usSectorsPerTrack);
    // A zero-based index into TrackTable, whose sector numbers start at 1; index 17 is sector 18.
    t.usFirstSector = static_cast<std::uint16_t>(sector % bpb.usSectorsPerTrack);
    t.cSectors = 1;
    t.TrackTable.reserve(bpb.usSectorsPerTrack);
    for (std::uint16_t s = 1; s <= bpb.usSectorsPerTrack; ++s)
        t.TrackTable.push_back({s, bpb.usBytesPerSector});
    return t;
}

// One sector in or out, without a box: the checks ask quietly.
APIRET SectorRequest(std::uint16_t function, HFILE drive, std::uint32_t sector, std::uint8_t* buffer,
                     const BiosParameterBlock& bpb)
{
    // Both values are divisors in SectorLayout.
    if (bpb.usSectorsPerTrack == 0 || bpb.cHeads == 0)
        return ERROR_INVALID_PARAMETER;
    const TrackLayout t = SectorLayout(sector, bpb);
    return DosDevIOCtl(buffer, bpb.usBytesPerSector, &t, sizeof t, function, IOCTL_DISK, drive);
}

std::uint16_t FatEntry(std::span<const std::uint8_t> fat, std::size_t entry)
{
    // Two entries share three bytes. Entry 2 starts at byte 3 and takes the lower 12 bits of the
    // word, entry 3 starts at byte 4 and takes the upper 12. Bytes F7 0F 00 from offset 3 give
    // 0xFF7 for entry 2 and 0 for entry 3. The byte after the start is read too, so it must lie
    // within the span.
    const std::size_t at = entry * 3 / 2;
    const std::uint16_t word = static_cast<std::uint16_t>(fat[at] | (fat[at + 1] << 8));
    return entry % 2 ? static_cast<std::uint16_t>(word >> 4) : static_cast<std::uint16_t>(word & 0xFFF);
}

// Records the first error of the whole run; later ones are still shown.
void Keep(int& first, int rc)
{
    if (first == 0)
        first = rc;
}

}  // namespace

std::uint32_t TotalSectors(const BiosParameterBlock& bpb) { return bpb.cSectors ? bpb.cSectors : bpb.cLargeSectors; }

std::uint32_t RootDirSectors(const BiosParameterBlock& bpb)
{
    if (bpb.usBytesPerSector == 0)
        return 0;
    // Entries take 32 bytes and a started sector counts whole: 224 entries of 512-byte sectors
    // need 14 sectors, 225 need 15.
    return (static_cast<std::uint32_t>(bpb.cRootEntries) * 32 + bpb.usBytesPerSector - 1) / bpb.usBytesPerSector;
}

int CheckBootSector(const BiosParameterBlock& bpb, std::span<const std::uint8_t> bootSector)
{
    const std::uint16_t bps = bpb.usBytesPerSector;
    // The size is tested first, so the signature bytes are read only if they exist.
    if (bootSector.size() < 512 || bootSector[510] != 0x55 || bootSector[511] != 0xAA)
        return ERROR_NOT_DOS_DISK;
    // Leaves 512, 1024, 2048 and 4096; a power of two has no bit in common with its predecessor.
    if (bps < 512 || bps > 4096 || (bps & (bps - 1)) != 0)
        return ERROR_NOT_DOS_DISK;
    // Zeros are refused here because later steps divide by some of these values, and because
    // without a reserved sector the first FAT would start on the boot sector.
    if (bpb.cFATs < 1 || bpb.cFATs > 2 || bpb.usSectorsPerFAT == 0 || bpb.usSectorsPerTrack == 0 || bpb.cHeads == 0 ||
        bpb.bSectorsPerCluster == 0 || bpb.usReservedSectors == 0)
        return ERROR_NOT_DOS_DISK;
    // With one reserved sector, two FATs of 9 and 14 root sectors the data starts at sector 33. Of
    // 2880 sectors 2847 remain, which is 2847 clusters of one sector.
    const std::uint64_t dataStart = static_cast<std::uint64_t>(bpb.usReservedSectors) +
                                    static_cast<std::uint64_t>(bpb.cFATs) * bpb.usSectorsPerFAT + RootDirSectors(bpb);
    const std::uint64_t total = TotalSectors(bpb);
    // Comes before the unsigned subtraction below, which would otherwise wrap around.
    if (total <= dataStart)
        return ERROR_NOT_DOS_DISK;
    const std::uint64_t clusters = (total - dataStart) / bpb.bSectorsPerCluster;
    // More clusters would mean a FAT with wider entries, which FatEntry's 12-bit unpacking would
    // misread.
    if (clusters == 0 || clusters > Fat12MaxClusters)
        return ERROR_NOT_DOS_DISK;
    return NO_ERROR;
}

int ReadSector(HFILE drive, std::uint32_t sector, std::uint8_t* buffer, const BiosParameterBlock& bpb)
{
    const APIRET rc = SectorRequest(DSK_READTRACK, drive, sector, buffer, bpb);
    ErrorBox(rc, "Read Sector", 0);
    return rc;
}

int WriteSector(HFILE drive, std::uint32_t sector, std::uint8_t* buffer, const BiosParameterBlock& bpb)
{
    const APIRET rc = SectorRequest(DSK_WRITETRACK, drive, sector, buffer, bpb);
    ErrorBox(rc, "Write Sector", 0);
    return rc;
}

void FreeFatEntries(std::span<std::uint8_t> fat)
{
    // Rounding down keeps the second byte of the last entry inside the span: 4608 bytes hold 3072
    // entries, and entry 3071 uses bytes 4606 and 4607.
    const std::size_t entries = fat.size() * 2 / 3;
    // Entries 0 and 1 describe no cluster; they hold the media byte and an end mark, so they are
    // kept.
    for (std::size_t e = 2; e < entries; ++e) {
        if (FatEntry(fat, e) == BadCluster)
            continue;
        const std::size_t at = e * 3 / 2;
        // The other four bits of the word belong to the neighbouring entry.
        if (e % 2) {
            fat[at] &= 0x0F;
            fat[at + 1] = 0;
        } else {
            fat[at] = 0;
            fat[at + 1] &= 0xF0;
        }
    }
}

int ClearFat(std::span<std::uint8_t> fat, const BiosParameterBlock& bpb, HFILE drive, std::uint32_t* written)
{
    std::uint32_t count = 0;
    if (!written)
        written = &count;
    *written = 0;
    const std::uint32_t bps = bpb.usBytesPerSector;
    if (fat.size() < static_cast<std::size_t>(bpb.usSectorsPerFAT) * bps)
        return ERROR_INVALID_PARAMETER;
    // The table is changed once in memory and then written to every copy, so the bad clusters of
    // the first FAT end up in the others too.
    FreeFatEntries(fat.first(static_cast<std::size_t>(bpb.usSectorsPerFAT) * bps));
    for (std::uint32_t copy = 0; copy < bpb.cFATs; ++copy) {
        // With one reserved sector and 9 sectors per FAT the copies start at 1 and 10, and the
        // root directory at 19.
        const std::uint32_t first = bpb.usReservedSectors + copy * bpb.usSectorsPerFAT;
        for (std::uint32_t s = 0; s < bpb.usSectorsPerFAT; ++s) {
            if (const int rc = WriteSector(drive, first + s, fat.data() + s * bps, bpb))
                return rc;
            // Counts only completed writes, so after an error the caller still learns whether the
            // medium was changed.
            ++*written;
        }
    }
    // A directory entry whose first byte is zero ends the directory, so zeroed sectors make it
    // empty; a volume label stored there goes too.
    std::vector<std::uint8_t> zero(bps, 0);
    const std::uint32_t root = bpb.usReservedSectors + static_cast<std::uint32_t>(bpb.cFATs) * bpb.usSectorsPerFAT;
    for (std::uint32_t s = 0; s < RootDirSectors(bpb); ++s) {
        if (const int rc = WriteSector(drive, root + s, zero.data(), bpb))
            return rc;
        ++*written;
    }
    return NO_ERROR;
}

int QuickFormat(std::uint16_t drive)
{
    if (drive != 1 && drive != 2) {
        ShowProgramMessage(MSG_QUICK_FORMAT_DRIVE, "", 0);
        // Negative, so that the panel command returns without reading the directory again.
        return -1;
    }
    const std::string device = std::string(1, static_cast<char>('A' + drive - 1)) + ":";
    const std::string question = "Quick Format Drive " + device;
    if (AskYesNo(question.c_str(), SB_NO, AttrWindow, 4) != 'Y')
        return RC_CANCELLED;

    ScreenCopy screen;
    ShowPleaseWait("Quick Formatting", AttrWindow);
    int result = NO_ERROR;
    bool written = false;
    {
        DriveHandle h;
        std::uint16_t action = 0;
        // The drive is opened as a whole, for raw sector access, and others are denied access
        // meanwhile.
        APIRET rc = DosOpen(device, h.hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                            OPEN_FLAGS_DASD | OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE);
        if (rc != NO_ERROR) {
            ErrorBox(rc, device.c_str(), 0);
            screen.Restore();
            // The open flag is still false here, so the destructor does nothing.
            return rc;
        }
        h.open = true;

        // Each step runs only while every one before it succeeded.
        rc = h.Request(DSK_LOCKDRIVE);
        if (rc != NO_ERROR)
            ErrorBox(rc, "Lock Drive", 0);
        else
            h.locked = true;
        Keep(result, rc);

        BiosParameterBlock bpb;
        if (result == NO_ERROR) {
            const std::uint8_t command = BUILD_BPB_FROM_MEDIUM;
            rc = DosDevIOCtl(&bpb, sizeof bpb, &command, sizeof command, DSK_GETDEVICEPARAMS, IOCTL_DISK, h.hf);
            ErrorBox(rc, device.c_str(), 0);
            Keep(result, rc);
        }

        // The medium is checked before anything is written to it: the boot sector, the
        // last sector it claims, and the media byte in front of the first FAT.
        if (result == NO_ERROR) {
            // The sector size has not been checked yet. The buffer must hold both what ReadSector
            // transfers and the 512 bytes that CheckBootSector needs.
            std::vector<std::uint8_t> boot(bpb.usBytesPerSector >= 512 ? bpb.usBytesPerSector : 512u);
            rc = ReadSector(h.hf, 0, boot.data(), bpb);
            if (rc == NO_ERROR) {
                // Must succeed before the last sector is read: it guarantees a total above zero,
                // so subtracting 1 cannot wrap. The boot data is no longer needed then, and its
                // buffer is reused.
                rc = CheckBootSector(bpb, boot);
                // A medium shorter than its boot sector says has no such last sector.
                if (rc == NO_ERROR && SectorRequest(DSK_READTRACK, h.hf, TotalSectors(bpb) - 1, boot.data(), bpb) != 0)
                    rc = ERROR_NOT_DOS_DISK;
                ErrorBox(rc, device.c_str(), 0);
            }
            Keep(result, rc);
        }

        std::vector<std::uint8_t> fatBuffer;
        if (result == NO_ERROR) {
            const std::size_t bps = bpb.usBytesPerSector;
            fatBuffer.assign(static_cast<std::size_t>(bpb.cFATs) * bpb.usSectorsPerFAT * bps, 0);
            // Only the first copy is read; it is the source for all copies written later.
            for (std::uint32_t s = 0; result == NO_ERROR && s < bpb.usSectorsPerFAT; ++s)
                Keep(result, ReadSector(h.hf, bpb.usReservedSectors + s, fatBuffer.data() + s * bps, bpb));
            if (result == NO_ERROR && fatBuffer[0] != bpb.bMedia) {
                ErrorBox(ERROR_NOT_DOS_DISK, device.c_str(), 0);
                Keep(result, ERROR_NOT_DOS_DISK);
            }
        }

        bool attempted = false;
        if (result == NO_ERROR) {
            // Set before the writing starts, so the system is told to look at the medium again
            // even if ClearFat stops halfway.
            attempted = true;
            std::uint32_t sectors = 0;
            Keep(result, ClearFat(std::span<std::uint8_t>(fatBuffer).first(
                                      static_cast<std::size_t>(bpb.usSectorsPerFAT) * bpb.usBytesPerSector),
                                  bpb, h.hf, &sectors));
            // Independent of the result, since one written sector already makes the remembered
            // contents stale.
            written = sectors > 0;
        }

        if (h.locked) {
            if (attempted) {
                rc = h.Request(DSK_REDETERMINEMEDIA);
                ErrorBox(rc, "Redetermine Media", 0);
                Keep(result, rc);
            }
            // Unlocking writes the sectors through: its failure means they may be lost.
            h.locked = false;
            rc = h.Request(DSK_UNLOCKDRIVE);
            ErrorBox(rc, "Unlock Drive", 0);
            Keep(result, rc);
        }
        h.open = false;
        rc = DosClose(h.hf);
        ErrorBox(rc, device.c_str(), 0);
        Keep(result, rc);
    }
    // Runs after a partial failure too: the old tree and label no longer describe the medium once
    // a sector was written.
    if (written) {
        ForgetDriveTree(drive);
        Drives[drive].volumeLabel.clear();
    }
    screen.Restore();
    return result;
}
