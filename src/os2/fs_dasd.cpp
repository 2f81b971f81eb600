// Direct access to a whole drive: DosOpen("X:") with OPEN_FLAGS_DASD opens the drive's
// device or image file of the drive table, nothing else, and DosDevIOCtl category 8
// works on that handle: lock and unlock, redetermine media, device parameters from the
// boot sector, and track reads, writes and verifies at the offsets the geometry gives.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "os2/dosproc.h"
#include "os2/fs_internal.h"

namespace os2fs {
namespace {

constexpr std::size_t kBootSector = 512;

// The standard diskette formats, recommended for a device of their size.
struct DisketteFormat {
    std::uint64_t kib;
    BiosParameterBlock bpb;
};
// Builds one two-sided, 512-byte-sector format with two FAT copies and one reserved sector; the
// arguments carry what differs between diskette sizes.
BiosParameterBlock Standard(std::uint8_t spc, std::uint16_t root, std::uint16_t sectors, std::uint8_t media,
                            std::uint16_t spf, std::uint16_t spt, std::uint8_t type)
{
    BiosParameterBlock b;
    b.usBytesPerSector = 512;
    b.bSectorsPerCluster = spc;
    b.usReservedSectors = 1;
    b.cFATs = 2;
    b.cRootEntries = root;
    b.cSectors = sectors;
    b.bMedia = media;
    b.usSectorsPerFAT = spf;
    b.usSectorsPerTrack = spt;
    b.cHeads = 2;
    // Whole cylinders on two sides: 1440 sectors at 9 per track give 1440 / 18 = 80.
    b.cCylinders = static_cast<std::uint16_t>(sectors / (spt * 2));
    b.bDeviceType = type;
    b.fsDeviceAttr = DEVATTR_CHANGELINE;
    return b;
}
// The match is exact to the byte, so 1440 KiB means 1474560 bytes and an image one sector longer
// has no standard format. The table is static, so the returned pointer stays valid after the call;
// nullptr means that no format fits.
const DisketteFormat* FormatOfSize(std::uint64_t bytes)
{
    static const DisketteFormat kFormats[] = {
        {360, Standard(2, 112, 720, 0xFD, 2, 9, DEVTYPE_48TPI)},
        {720, Standard(2, 112, 1440, 0xF9, 3, 9, DEVTYPE_35)},
        {1200, Standard(1, 224, 2400, 0xF9, 7, 15, DEVTYPE_96TPI)},
        {1440, Standard(1, 224, 2880, 0xF0, 9, 18, DEVTYPE_OTHER)},
        {2880, Standard(2, 240, 5760, 0xF0, 9, 36, DEVTYPE_288)},
    };
    for (const DisketteFormat& f : kFormats) {
        if (f.kib * 1024 == bytes) return &f;
    }
    return nullptr;
}

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Little-endian, low word first, read byte by byte so that p needs no alignment: bytes 78 56 34 12
// give 0x12345678.
std::uint32_t Dword(const std::uint8_t* p) { return Word(p) | (static_cast<std::uint32_t>(Word(p + 2)) << 16); }
bool PowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// The BPB of a boot sector; false when the sector holds none that makes sense.
bool ParseBootSector(const std::uint8_t* s, BiosParameterBlock& b)
{
    // Every field is reset first, so nothing from an earlier use of b survives. The sector's
    // fields are then copied before the checks run, which means b is filled in even when the
    // result is false; use it only after true.
    b = BiosParameterBlock{};
    b.usBytesPerSector = Word(s + 11);
    b.bSectorsPerCluster = s[13];
    b.usReservedSectors = Word(s + 14);
    b.cFATs = s[16];
    b.cRootEntries = Word(s + 17);
    b.cSectors = Word(s + 19);
    b.bMedia = s[21];
    b.usSectorsPerFAT = Word(s + 22);
    b.usSectorsPerTrack = Word(s + 24);
    b.cHeads = Word(s + 26);
    b.cHiddenSectors = Dword(s + 28);
    // The 32-bit count is read only when the 16-bit one is zero; otherwise it stays 0, so that at
    // most one of the two fields holds the size of the medium.
    b.cLargeSectors = b.cSectors == 0 ? Dword(s + 32) : 0;
    const std::uint64_t total = b.cSectors ? b.cSectors : b.cLargeSectors;
    // These bounds carry the later arithmetic: sectors per track and heads are never zero, so a
    // cylinder has a size to divide by, and a sector stays between 128 and 4096 bytes, which
    // limits the buffers of a track transfer.
    return PowerOfTwo(b.usBytesPerSector) && b.usBytesPerSector >= 128 && b.usBytesPerSector <= 4096 &&
           PowerOfTwo(b.bSectorsPerCluster) && b.usReservedSectors >= 1 && b.cFATs >= 1 && b.cFATs <= 4 &&
           b.bMedia >= 0xF0 && b.usSectorsPerTrack >= 1 && b.usSectorsPerTrack <= 255 && b.cHeads >= 1 &&
           b.cHeads <= 255 && total > 0;
}

std::uint64_t TotalSectors(const BiosParameterBlock& b) { return b.cSectors ? b.cSectors : b.cLargeSectors; }

// A block device whose medium stays in (a hard disk, not a diskette drive).
bool NonRemovable(const DasdHandle& h)
{
    if (!h.blockDevice) return false;
    std::ifstream in("/sys/dev/block/" + std::to_string(major(h.dev)) + ":" + std::to_string(minor(h.dev)) +
                     "/removable");
    // The answer is true only if sysfs was read and says 0. A missing or unreadable attribute
    // makes the extraction fail, and the device then counts as removable.
    int removable = 1;
    return in >> removable && removable == 0;
}

// Type and attributes: those of the diskette format of the medium's size, else a
// fixed disk for a fixed block device, else "other".
void DescribeDevice(const DasdHandle& h, BiosParameterBlock& b)
{
    // The size of the medium decides here, not the boot sector, whose BPB has no device type or
    // attributes among the fields parsed above.
    if (const DisketteFormat* f = FormatOfSize(h.size)) {
        b.bDeviceType = f->bpb.bDeviceType;
        b.fsDeviceAttr = f->bpb.fsDeviceAttr;
    } else if (NonRemovable(h)) {
        b.bDeviceType = DEVTYPE_FIXED;
        b.fsDeviceAttr = DEVATTR_NONREMOVABLE;
    } else {
        b.bDeviceType = DEVTYPE_OTHER;
        b.fsDeviceAttr = DEVATTR_CHANGELINE;
    }
    const std::uint64_t perCylinder = static_cast<std::uint64_t>(b.usSectorsPerTrack) * b.cHeads;
    // Rounded up, so that a partly used last cylinder still counts: 1000 sectors at 18 per
    // cylinder give 1017 / 18 = 56, not 55. The result is capped at 0xFFFF below because the field
    // has 16 bits.
    const std::uint64_t cylinders = perCylinder ? (TotalSectors(b) + perCylinder - 1) / perCylinder : 0;
    b.cCylinders = static_cast<std::uint16_t>(cylinders > 0xFFFF ? 0xFFFF : cylinders);
}

// Failures that mean "no medium or no device" become ERROR_NOT_READY, apart from a real read
// fault; errors not listed go to the general errno mapping.
APIRET ReadError(int err)
{
    if (err == EIO) return ERROR_READ_FAULT;
    if (err == ENOMEDIUM || err == ENXIO || err == ENODEV) return ERROR_NOT_READY;
    return Os2ErrorFromErrno(err, false);
}

APIRET WriteError(int err)
{
    // A full file system under an image file is reported as a write fault, as a bad sector would
    // be.
    if (err == EIO || err == ENOSPC) return ERROR_WRITE_FAULT;
    if (err == EROFS || err == EACCES || err == EPERM) return ERROR_WRITE_PROTECT;
    if (err == ENOMEDIUM || err == ENXIO || err == ENODEV) return ERROR_NOT_READY;
    return Os2ErrorFromErrno(err, false);
}

// The buffer must hold kBootSector bytes. pread names its own offset, so the file position of the
// descriptor is neither used nor moved; short reads are continued and interrupted ones repeated.
APIRET ReadBootSector(int fd, std::uint8_t* sector)
{
    std::size_t got = 0;
    while (got < kBootSector) {
        const ssize_t n = ::pread(fd, sector + got, kBootSector - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadError(errno);
        if (n == 0) return ERROR_NOT_DOS_DISK;  // shorter than a boot sector
        got += static_cast<std::size_t>(n);
    }
    return NO_ERROR;
}

// ERROR_NOT_DOS_DISK means that the medium was readable but has no usable BPB, or is too short for
// one. LoadGeometry relies on this code being distinct from read errors.
APIRET MediumBpb(const DasdHandle& h, int fd, BiosParameterBlock& b)
{
    std::uint8_t sector[kBootSector];
    if (const APIRET rc = ReadBootSector(fd, sector)) return rc;
    if (!ParseBootSector(sector, b)) return ERROR_NOT_DOS_DISK;
    DescribeDevice(h, b);
    return NO_ERROR;
}

// The geometry for track addresses: the medium's, else (a medium not formatted yet)
// the standard format of the device's size.
APIRET LoadGeometry(DasdHandle& h, int fd)
{
    // The geometry is read once per handle and kept until a redetermine request clears the flag,
    // so later track requests do not read the boot sector again.
    if (h.haveGeometry) return NO_ERROR;
    BiosParameterBlock b;
    APIRET rc = MediumBpb(h, fd, b);
    // Only a missing BPB falls back to the standard format, which lets a program write tracks to a
    // blank diskette before it has a boot sector. A read fault or an absent medium is passed on,
    // since a guessed geometry would hide it.
    if (rc == ERROR_NOT_DOS_DISK) {
        const DisketteFormat* f = FormatOfSize(h.size);
        if (!f) return rc;
        b = f->bpb;
    } else if (rc != NO_ERROR) {
        return rc;
    }
    h.bytesPerSector = b.usBytesPerSector;
    h.sectorsPerTrack = b.usSectorsPerTrack;
    h.heads = b.cHeads;
    h.totalSectors = TotalSectors(b);
    h.haveGeometry = true;
    return NO_ERROR;
}

APIRET MediumSize(const DasdHandle& h, int fd, std::uint64_t& size)
{
    // fstat reports no useful st_size for a block device, so its size has to come from the driver.
    if (h.blockDevice) {
        std::uint64_t bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return ReadError(errno);
        size = bytes;
        return NO_ERROR;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ReadError(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return NO_ERROR;
}

enum class Transfer { Read, Write, Verify };

// Moves cSectors sectors one by one between data and the medium. Sector numbers are checked as the
// loop reaches them, so an error in a later sector leaves the earlier ones already transferred.
// data is not used for a verify and may be null.
APIRET TrackTransfer(DasdHandle& h, int fd, const TrackLayout& t, std::uint8_t* data, std::size_t dataSize,
                     Transfer op)
{
    if (APIRET rc = DasdPresent(h)) return rc;
    if (op == Transfer::Write && h.readAccess) return ERROR_ACCESS_DENIED;
    if (op == Transfer::Write && h.writeProtected) return ERROR_WRITE_PROTECT;
    if (APIRET rc = LoadGeometry(h, fd)) return rc;
    const std::size_t bps = h.bytesPerSector;
    // With bit 0 set, the sectors follow each other and usFirstSector is a zero-based start: 0
    // means sector 1. With it clear, usFirstSector is an index into TrackTable, whose entries give
    // the sector numbers, in any order.
    const bool consecutive = t.bCommand & 1;
    if (t.cSectors == 0) return ERROR_INVALID_PARAMETER;
    if (!consecutive && static_cast<std::size_t>(t.usFirstSector) + t.cSectors > t.TrackTable.size())
        return ERROR_INVALID_PARAMETER;
    if (op != Transfer::Verify && (!data || dataSize < bps * t.cSectors)) return ERROR_INVALID_PARAMETER;
    // Without this check a head that is too high would still give a valid address on the next
    // cylinder: with two heads, cylinder 0 head 2 computes the same sector as cylinder 1 head 0.
    if (t.usHead >= h.heads) return ERROR_SECTOR_NOT_FOUND;
    std::vector<std::uint8_t> scratch(op == Transfer::Verify ? bps : 0);
    for (std::size_t i = 0; i < t.cSectors; ++i) {
        std::uint16_t number = static_cast<std::uint16_t>(t.usFirstSector + i + 1);
        if (!consecutive) {
            const TrackSector& s = t.TrackTable[t.usFirstSector + i];
            // Each table entry must state the sector size of the medium, because both the disk
            // offset and the position in data are counted in units of bps.
            if (s.usSectorSize != bps) return ERROR_INVALID_PARAMETER;
            number = s.usSectorNumber;
        }
        // A run never continues on the next track: at 9 sectors per track, usFirstSector 8 with
        // cSectors 2 transfers sector 9 and then fails on sector 10.
        if (number < 1 || number > h.sectorsPerTrack) return ERROR_SECTOR_NOT_FOUND;
        // Sector numbers start at 1, cylinders and heads at 0. With 2 heads and 9 sectors per
        // track, cylinder 1, head 1, sector 3 is (1 * 2 + 1) * 9 + 2 = 29, at byte 14848 for
        // 512-byte sectors.
        const std::uint64_t lba =
            (static_cast<std::uint64_t>(t.usCylinder) * h.heads + t.usHead) * h.sectorsPerTrack + (number - 1);
        const std::uint64_t offset = lba * bps;
        // Both limits are needed: the BPB may claim more sectors than the medium has, or fewer.
        // The size check also keeps a write from making an image file longer.
        if (lba >= h.totalSectors || offset + bps > h.size) return ERROR_SECTOR_NOT_FOUND;
        // A verify reads each sector into the same scratch buffer and drops it; it proves that the
        // sector can be read and compares no contents.
        std::uint8_t* buf = op == Transfer::Verify ? scratch.data() : data + i * bps;
        std::size_t done = 0;
        while (done < bps) {
            const off_t at = static_cast<off_t>(offset + done);
            const ssize_t n = op == Transfer::Write ? ::pwrite(fd, buf + done, bps - done, at)
                                                    : ::pread(fd, buf + done, bps - done, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return op == Transfer::Write ? WriteError(errno) : ReadError(errno);
            if (n == 0) return ERROR_SECTOR_NOT_FOUND;
            done += static_cast<std::size_t>(n);
        }
    }
    return NO_ERROR;
}

APIRET OpenError(int err)
{
    // EBUSY is what O_EXCL gives for a block device already in use, hence "locked".
    if (err == EBUSY) return ERROR_DRIVE_LOCKED;
    if (err == ENOENT || err == ENOMEDIUM || err == ENXIO || err == ENODEV) return ERROR_NOT_READY;
    return Os2ErrorFromErrno(err, false);
}

// The command byte of lock, unlock and redetermine: 0, or left out.
bool PlainCommand(const void* parms, std::size_t parmSize)
{
    return !parms || parmSize == 0 || *static_cast<const std::uint8_t*>(parms) == 0;
}

}  // namespace

// On success the caller owns fd, which holds an exclusive flock, and handle describes the opened
// medium. handle is assigned only at the very end, so a failure leaves it as it was.
APIRET OpenDasd(int drive, bool readOnly, int& fd, std::shared_ptr<DasdHandle>& handle)
{
    const Drive* d = DriveAt(drive);
    if (!d) return ERROR_INVALID_DRIVE;
    if (d->device.empty()) return ERROR_NOT_SUPPORTED;
    auto h = std::make_shared<DasdHandle>();
    h->path = d->device;
    h->drive = drive;
    h->readAccess = readOnly;
    struct stat st {};
    if (::stat(h->path.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? APIRET{ERROR_NOT_READY} : Os2ErrorFromErrno(errno, false);
    }
    // Checked before the open, so that a pipe, terminal or directory named in the drive table is
    // never opened.
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return ERROR_NOT_SUPPORTED;
    h->blockDevice = S_ISBLK(st.st_mode);
    // An image without write bits is a write-protected diskette, for root as well.
    h->writeProtected = !h->blockDevice && !(st.st_mode & 0222);
    // O_EXCL on a block device refuses one that is mounted or held by another.
    const int common = O_CLOEXEC | O_NOCTTY | (h->blockDevice ? O_EXCL : 0);
    fd = -1;
    if (!readOnly && !h->writeProtected) {
        fd = ::open(h->path.c_str(), O_RDWR | common);
        if (fd < 0) {
            const int e = errno;
            // Only a refusal to write leads to the second, read-only attempt, and the handle is
            // then marked write-protected. Other errors, such as a device in use, end the open
            // here.
            if (e != EROFS && e != EACCES && e != EPERM) return OpenError(e);
            h->writeProtected = true;
        }
    }
    if (fd < 0) {
        // Reached for a read-only request, an image without write bits, or a refused read-write
        // open.
        fd = ::open(h->path.c_str(), O_RDONLY | common);
        if (fd < 0) return OpenError(errno);
    }
    // For failures after the open: closes the descriptor and resets the caller's fd. The error
    // code is worked out as the argument, before close can change errno.
    auto fail = [&fd](APIRET rc) {
        ::close(fd);
        fd = -1;
        return rc;
    };
    NoteShareLockTaken();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return fail(errno == EWOULDBLOCK ? APIRET{ERROR_DRIVE_LOCKED} : Os2ErrorFromErrno(errno, false));
    }
    if (::fstat(fd, &st) != 0) return fail(Os2ErrorFromErrno(errno, false));
    // The identity comes from the open descriptor, not from the earlier stat of the path. A block
    // device is known by its own device number, an image by its file system together with its
    // inode.
    h->dev = h->blockDevice ? st.st_rdev : st.st_dev;
    h->ino = st.st_ino;
    if (APIRET rc = MediumSize(*h, fd, h->size)) return fail(rc);
    handle = std::move(h);
    return NO_ERROR;
}

// Looks up the path again and compares it with what was opened. An image that was deleted, or
// replaced by another file of the same name, gives ERROR_NOT_READY although the old descriptor
// still works.
APIRET DasdPresent(const DasdHandle& h)
{
    struct stat st {};
    if (::stat(h.path.c_str(), &st) != 0) return ERROR_NOT_READY;
    if (h.blockDevice) return S_ISBLK(st.st_mode) && st.st_rdev == h.dev ? APIRET{NO_ERROR} : APIRET{ERROR_NOT_READY};
    return st.st_dev == h.dev && st.st_ino == h.ino ? APIRET{NO_ERROR} : APIRET{ERROR_NOT_READY};
}

APIRET DiskIOCtl(void* data, std::size_t dataSize, const void* parms, std::size_t parmSize, std::uint16_t function,
                 HFILE hf)
{
    static constexpr struct {
        std::uint16_t function;
        const char* name;
    } kRequests[] = {
        {DSK_LOCKDRIVE, "DSK_LOCKDRIVE"},         {DSK_UNLOCKDRIVE, "DSK_UNLOCKDRIVE"},
        {DSK_REDETERMINEMEDIA, "DSK_REDETERMINEMEDIA"}, {DSK_WRITETRACK, "DSK_WRITETRACK"},
        {DSK_GETDEVICEPARAMS, "DSK_GETDEVICEPARAMS"}, {DSK_READTRACK, "DSK_READTRACK"},
        {DSK_VERIFYTRACK, "DSK_VERIFYTRACK"},
    };
    const char* name = nullptr;
    for (const auto& r : kRequests) {
        if (r.function == function) name = r.name;
    }
    // An unknown function is refused before the handle is looked at, so it gives
    // ERROR_INVALID_FUNCTION even with a bad handle.
    if (!name) return ERROR_INVALID_FUNCTION;
    APIRET rc = NO_ERROR;
    if (Injected("DosDevIOCtl", rc, name)) return rc;

    int fd = -1;
    // Holding the shared_ptr keeps the handle's state alive until the request ends, even if
    // another thread lets go of it meanwhile.
    const std::shared_ptr<DasdHandle> h = DasdOf(hf, fd);
    if (fd < 0) return ERROR_INVALID_HANDLE;
    // The handle is open, but not on a whole drive.
    if (!h) return ERROR_NOT_SUPPORTED;
    // One request at a time: a handle's geometry and lock state may be shared by threads.
    static std::mutex requestLock;
    std::lock_guard<std::mutex> one(requestLock);

    switch (function) {
    case DSK_LOCKDRIVE: {
        if (!PlainCommand(parms, parmSize)) return ERROR_INVALID_PARAMETER;
        if (APIRET r = DasdPresent(*h)) return r;
        // The quick format must not empty a drive under files this program has open.
        if (FilesOpenOnDrive(h->drive) > 0) return ERROR_SHARING_VIOLATION;
        NoteShareLockTaken();
        // OpenDasd already took this lock on the same open file, and asking again for a lock one
        // holds succeeds.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return ERROR_DRIVE_LOCKED;
        h->locked = true;
        return NO_ERROR;
    }
    case DSK_UNLOCKDRIVE: {
        if (!PlainCommand(parms, parmSize)) return ERROR_INVALID_PARAMETER;
        if (!h->locked) return ERROR_NOT_LOCKED;
        // Cleared before the flush, so a failed fsync returns an error but the drive no longer
        // counts as locked.
        h->locked = false;
        // What was written reaches the device or image before others may use it.
        if (!h->writeProtected && !h->readAccess && ::fsync(fd) != 0) return WriteError(errno);
        return NO_ERROR;
    }
    case DSK_REDETERMINEMEDIA: {
        if (!PlainCommand(parms, parmSize)) return ERROR_INVALID_PARAMETER;
        if (APIRET r = DasdPresent(*h)) return r;
        // A new diskette in a drive: the buffered sectors of the old one go (root only).
        if (h->blockDevice) ::ioctl(fd, BLKFLSBUF, 0);
        // The next track request reads the boot sector again. The size is measured anew as well,
        // since it selects the standard format and bounds the track offsets.
        h->haveGeometry = false;
        return MediumSize(*h, fd, h->size);
    }
    case DSK_GETDEVICEPARAMS: {
        if (!parms || parmSize < 1 || !data || dataSize != sizeof(BiosParameterBlock)) return ERROR_INVALID_PARAMETER;
        const std::uint8_t command = *static_cast<const std::uint8_t*>(parms);
        if (command > BUILD_BPB_FROM_MEDIUM) return ERROR_INVALID_PARAMETER;
        if (APIRET r = DasdPresent(*h)) return r;
        auto& out = *static_cast<BiosParameterBlock*>(data);
        // For a standard size the recommended format is returned without reading the medium, so it
        // works on an unformatted diskette. A device of another size falls through to the BPB of
        // its medium.
        if (command == BUILD_BPB_FROM_DEVICE) {
            if (const DisketteFormat* f = FormatOfSize(h->size)) {
                out = f->bpb;
                return NO_ERROR;
            }
        }
        // Filled in locally first, because MediumBpb may leave partial values on failure; the
        // caller's buffer changes only on success.
        BiosParameterBlock b;
        if (APIRET r = MediumBpb(*h, fd, b)) return r;
        out = b;
        return NO_ERROR;
    }
    case DSK_READTRACK:
    case DSK_WRITETRACK:
    case DSK_VERIFYTRACK: {
        // The packet must be exactly one TrackLayout, sector table included, even when the sectors
        // are consecutive and the table is not read.
        if (!parms || parmSize != sizeof(TrackLayout)) return ERROR_INVALID_PARAMETER;
        const auto& layout = *static_cast<const TrackLayout*>(parms);
        const Transfer op = function == DSK_READTRACK ? Transfer::Read
                            : function == DSK_WRITETRACK ? Transfer::Write : Transfer::Verify;
        return TrackTransfer(*h, fd, layout, static_cast<std::uint8_t*>(data), dataSize, op);
    }
    // Every function in kRequests has a case above, so this is reached only if an entry is added
    // there without one.
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace os2fs
