// Host status as OS/2 sees it: attributes from the mode bits, dot names and the
// stored bits in user.DOSATTRIB (Samba's "0x.." form, so attributes set here and on
// a Samba share agree); dates from mtime, atime and the birth time in local time,
// clamped to what FDATE can hold. DosQPathInfo, DosSetPathInfo, DosQFileMode,
// DosSetFileMode.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr std::uint16_t kStoredMask = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

std::uint16_t ParseStored(const char* buf, ssize_t n)
{
    if (n < 3 || buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return 0;
    // Samba keeps Windows bits beyond ours (sparse, offline, ...): up to 32 bits.
    std::uint32_t value = 0;
    for (ssize_t i = 2; i < n && i < 10; ++i) {
        const char c = buf[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;  // Samba's binary form carries the hex text first, NUL-terminated
        value = (value << 4) | digit;
    }
    return static_cast<std::uint16_t>(value & kStoredMask);
}

// Local-time offsets by quarter hour (zone rules change only on such boundaries);
// a listing converts three stamps per entry and localtime_r is the slow part.
std::atomic<unsigned> gZoneGeneration{0};

long LocalOffset(std::int64_t seconds)
{
    struct Slot {
        std::int64_t bucket = INT64_MIN;
        long offset = 0;
        unsigned generation = 0;
    };
    thread_local Slot slots[64];
    const std::int64_t bucket = seconds >= 0 ? seconds / 900 : (seconds - 899) / 900;
    Slot& s = slots[static_cast<std::uint64_t>(bucket) % 64];
    const unsigned gen = gZoneGeneration.load(std::memory_order_relaxed);
    if (s.bucket != bucket || s.generation != gen) {
        const time_t t = static_cast<time_t>(bucket * 900);
        struct tm tm {};
        localtime_r(&t, &tm);
        s = {bucket, tm.tm_gmtoff, gen};
    }
    return s.offset;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

std::int64_t DaysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

void HostStatFromStatx(const struct statx& sx, HostStat& st)
{
    st.mode = sx.stx_mode;
    st.size = sx.stx_size;
    st.blocks = sx.stx_blocks;
    st.atime = sx.stx_atime.tv_sec;
    st.mtime = sx.stx_mtime.tv_sec;
    st.hasBtime = (sx.stx_mask & STATX_BTIME) != 0 && sx.stx_btime.tv_sec != 0;
    st.btime = st.hasBtime ? sx.stx_btime.tv_sec : 0;
}

void ResetZoneCache() { gZoneGeneration.fetch_add(1, std::memory_order_relaxed); }

void PackTimestamp(std::int64_t seconds, FDATE& date, FTIME& time)
{
    const std::int64_t local = seconds + LocalOffset(seconds);
    std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    std::int64_t secs = local - days * 86400;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    if (y < 1980) {
        date = PackDate(1, 1, 1980);
        time = 0;
        return;
    }
    if (y > 2107) {
        date = PackDate(31, 12, 2107);
        time = PackTime(23, 59, 58);
        return;
    }
    date = PackDate(d, m, static_cast<unsigned>(y));
    time = PackTime(static_cast<unsigned>(secs / 3600), static_cast<unsigned>(secs / 60 % 60),
                    static_cast<unsigned>(secs % 60));
}

bool UnpackTimestamp(FDATE date, FTIME time, std::int64_t& seconds)
{
    const unsigned day = DateDay(date), month = DateMonth(date);
    if (day < 1 || day > 31 || month < 1 || month > 12) return false;
    if (TimeHours(time) > 23 || TimeMinutes(time) > 59 || TimeSeconds(time) > 59) return false;
    // The zone's offsets come from the same cache that packs the stamps, so a stamp
    // set reads back as it was given, and no call re-reads the zone file (mktime
    // does, twice for each date set). The offset at the local reading taken as UTC
    // is near enough to find the one in force at the moment meant.
    const std::int64_t local = DaysFromCivil(static_cast<int>(DateYear(date)), month, day) * 86400 +
                               TimeHours(time) * 3600 + TimeMinutes(time) * 60 + TimeSeconds(time);
    const std::int64_t guess = local - LocalOffset(local);
    seconds = local - LocalOffset(guess);
    return true;
}

int StatAt(int dirfd, const char* name, HostStat& st)
{
    st = HostStat{};
    struct statx sx {};
    constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_ATIME |
                               STATX_MTIME | STATX_BTIME;
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kMask, &sx) != 0) return errno;
    if (!S_ISLNK(sx.stx_mode)) {
        HostStatFromStatx(sx, st);
        return 0;
    }
    // A link shows its target; a dangling one is an empty file.
    st.isLink = true;
    struct statx target {};
    if (::statx(dirfd, name, AT_NO_AUTOMOUNT, kMask, &target) == 0) {
        HostStatFromStatx(target, st);
        st.isLink = true;
        return 0;
    }
    HostStatFromStatx(sx, st);
    st.isLink = true;
    st.dangling = true;
    st.mode = S_IFREG | 0644;
    st.size = 0;
    st.blocks = 0;
    return 0;
}

int SyncPath(const char* hostPath)
{
    const int fd = ::open(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    const int e = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;  // EINVAL: nothing to sync (a device)
    ::close(fd);
    return e;
}

int StatFd(int fd, HostStat& st)
{
    st = HostStat{};
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
    HostStatFromStatx(sx, st);
    return 0;
}

std::uint16_t StoredBits(const char* hostPath)
{
    char buf[64];
    const ssize_t n = ::getxattr(hostPath, kDosAttrib, buf, sizeof buf);
    return n > 0 ? ParseStored(buf, n) : 0;
}

std::uint16_t StoredBitsFd(int fd)
{
    char buf[64];
    const ssize_t n = ::fgetxattr(fd, kDosAttrib, buf, sizeof buf);
    return n > 0 ? ParseStored(buf, n) : 0;
}

std::uint16_t StoredBitsAt(int dirfd, const char* name, const char* hostPath, int& err)
{
    char buf[64];
    const long n = GetXattrAt(dirfd, name, hostPath, kDosAttrib, buf, sizeof buf);
    err = n < 0 ? errno : 0;
    return n > 0 ? ParseStored(buf, n) : 0;
}

int WriteStoredBits(const char* hostPath, std::uint16_t bits)
{
    bits &= kStoredMask;
    if (bits == 0) {
        if (::removexattr(hostPath, kDosAttrib) != 0 && errno != ENODATA) return errno;
        return 0;
    }
    char text[16];
    const int n = std::snprintf(text, sizeof text, "0x%x", bits);
    return ::setxattr(hostPath, kDosAttrib, text, static_cast<std::size_t>(n), 0) == 0 ? 0 : errno;
}

std::uint16_t AttributesOf(const HostStat& st, std::string_view hostName, std::uint16_t stored)
{
    std::uint16_t attr = stored & kStoredMask;
    if (st.isDir()) attr |= FILE_DIRECTORY;
    if (!(st.mode & S_IWUSR)) attr |= FILE_READONLY;
    if (!hostName.empty() && hostName[0] == '.' && hostName != "." && hostName != "..") attr |= FILE_HIDDEN;
    if (st.isLink) attr |= FILE_LINK;
    return attr;
}

}  // namespace os2fs

using namespace os2fs;

namespace {

// Status of a resolved, existing path.
APIRET PathStatus(const Resolved& r, std::uint16_t level, FileStatus& info)
{
    HostStat st;
    if (const int e = StatAt(AT_FDCWD, r.hostPath.c_str(), st)) return DriveError(r.drive, e, false);
    info = FileStatus{};
    FillDates(st, info);
    if (!st.isDir()) {
        info.cbFile = st.size;
        info.cbFileAlloc = st.blocks * 512;
    }
    std::uint16_t stored = 0;
    info.cbList = 4;
    if (!st.dangling) {
        // Level 2 lists the xattrs anyway; the list then says whether there are stored bits.
        if (level == 2) XattrSummary(AT_FDCWD, nullptr, r.hostPath.c_str(), stored, info.cbList);
        else stored = StoredBits(r.hostPath.c_str());
    }
    info.attrFile = AttributesOf(st, r.host.empty() ? std::string_view{} : std::string_view(r.host.back()), stored);
    if (level != 2) info.cbList = 0;
    return NO_ERROR;
}

}  // namespace

APIRET DosQPathInfo(const std::string& path, std::uint16_t level, FileStatus& info)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQPathInfo", rc)) return rc;
    if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
    Guard g(Lock());
    Resolved r;
    if ((rc = ResolveExisting(path, r, kAllowHostForm)) != NO_ERROR) return rc;
    return PathStatus(r, level, info);
}

APIRET DosQFileMode(const std::string& path, std::uint16_t& attr)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFileMode", rc)) return rc;
    Guard g(Lock());
    Resolved r;
    if ((rc = ResolveExisting(path, r, kAllowHostForm)) != NO_ERROR) return rc;
    FileStatus info;
    if ((rc = PathStatus(r, 1, info)) != NO_ERROR) return rc;
    attr = info.attrFile;
    return NO_ERROR;
}

APIRET DosSetFileMode(const std::string& path, std::uint16_t attr)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosSetFileMode", rc)) return rc;
    Guard g(Lock());
    Resolved r;
    if ((rc = Resolve(path, r)) != NO_ERROR) return rc;
    if (!r.exists || r.isRoot()) return r.isRoot() ? APIRET{ERROR_ACCESS_DENIED} : DriveError(r.drive, ENOENT, false);
    const char* host = r.hostPath.c_str();
    struct stat st {};
    if (const int e = r.Status(st)) return DriveError(r.drive, e, false);  // also a dangling link

    const std::uint16_t oldStored = StoredBits(host);
    const std::uint16_t newStored = attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    const bool wantReadOnly = (attr & FILE_READONLY) != 0;
    const bool isReadOnly = !(st.st_mode & S_IWUSR);
    mode_t newMode = st.st_mode & 07777;
    if (wantReadOnly) newMode &= ~static_cast<mode_t>(0222);
    else if (isReadOnly) newMode |= S_IWUSR;

    auto setMode = [&](mode_t m) -> APIRET {
        if ((st.st_mode & 07777) == m) return NO_ERROR;
        return ::chmod(host, m) == 0 ? APIRET{NO_ERROR} : DriveError(r.drive, errno, false);
    };
    // Writing a user xattr needs write permission: make a read-only file writable
    // first when R is being cleared, and store the bits before R is set.
    if (!wantReadOnly && (rc = setMode(newMode)) != NO_ERROR) return rc;
    if (newStored != oldStored) {
        int e = WriteStoredBits(host, newStored);
        if ((e == EACCES || e == EPERM) && st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR) &&
            ::chmod(host, (st.st_mode & 07777) | S_IWUSR) == 0) {
            e = WriteStoredBits(host, newStored);
            ::chmod(host, st.st_mode & 07777);
        }
        if (e == ENOTSUP) return ERROR_EAS_NOT_SUPPORTED;
        if (e != 0) return DriveError(r.drive, e, false);
    }
    if (wantReadOnly && (rc = setMode(newMode)) != NO_ERROR) return rc;
    return NO_ERROR;
}

APIRET DosSetPathInfo(const std::string& path, std::uint16_t level, const FileStatus& info, std::uint16_t flags)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosSetPathInfo", rc)) return rc;
    if (level != 1) return ERROR_INVALID_LEVEL;
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    std::int64_t secs = 0;
    bool badDate = false;
    if (info.fdateLastAccess != 0) {
        badDate = !UnpackTimestamp(info.fdateLastAccess, info.ftimeLastAccess, secs);
        times[0] = {static_cast<time_t>(secs), 0};
    }
    if (info.fdateLastWrite != 0) {
        badDate = badDate || !UnpackTimestamp(info.fdateLastWrite, info.ftimeLastWrite, secs);
        times[1] = {static_cast<time_t>(secs), 0};
    }
    // The host keeps no settable birth time: the creation stamp is left as it is.
    // A copy's target, just written, is named here again: the times go to the host
    // path its open found, and only where that fails is the path looked up again. The
    // outcome is the one of looking it up first, which finds that very path whenever
    // it is there (each name is looked up exactly first).
    Resolved r;
    const bool setsTime = times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT;
    const bool done = !badDate && setsTime && RememberedResolution(path, r) &&
                      ::utimensat(AT_FDCWD, r.hostPath.c_str(), times, 0) == 0;
    if (!done) {
        if ((rc = ResolveExisting(path, r)) != NO_ERROR) return rc;
        if (badDate) return ERROR_INVALID_PARAMETER;
        if (::utimensat(AT_FDCWD, r.hostPath.c_str(), times, 0) != 0) return DriveError(r.drive, errno, false);
    }
    if (flags & DSPI_WRTTHRU) {
        if (const int e = SyncPath(r.hostPath.c_str())) return DriveError(r.drive, e, false);
    }
    return NO_ERROR;
}
