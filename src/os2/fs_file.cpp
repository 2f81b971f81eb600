// File handles and the calls on files and directories: DosOpen, DosOpen2, DosRead,
// DosWrite, DosChgFilePtr, DosClose, DosQFileInfo, DosDelete, DosMove, DosMkDir,
// DosRmDir, and the device names NUL, PRN, LPT1..LPT9 and COM1..COM9.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "os2/fs_internal.h"

extern char** environ;

namespace os2fs {
namespace {

struct OpenFile {
    bool open = false;
    int fd = -1;
    bool owned = true;      // false for the standard handles 0..2
    bool socket = false;    // printer pipe (written with MSG_NOSIGNAL)
    pid_t printer = -1;     // lp / lpr reading the printer pipe
    bool regular = false;   // a file on a drive (reads and writes are complete)
    int drive = -1;
    std::string host;       // host path of a file on a drive
    std::shared_ptr<DasdHandle> dasd;  // a whole drive opened for direct access
};

// The handle table has a lock of its own, held only to look at or change a slot:
// descriptors are opened, read, written and closed without it.
std::mutex gHandleLock;
using HandleGuard = std::lock_guard<std::mutex>;

// Called with gHandleLock held.
std::vector<OpenFile>& Files()
{
    static std::vector<OpenFile> files = [] {
        std::vector<OpenFile> f(3);
        for (int i = 0; i < 3; ++i) {
            f[i].open = true;
            f[i].fd = i;
            f[i].owned = false;
        }
        return f;
    }();
    return files;
}

// Called with gHandleLock held; the pointer is good only while it is.
OpenFile* Find(HFILE hf)
{
    auto& files = Files();
    if (hf >= files.size() || !files[hf].open) return nullptr;
    return &files[hf];
}

APIRET NewHandle(OpenFile file, HFILE& hf)
{
    HandleGuard g(gHandleLock);
    auto& files = Files();
    for (std::size_t i = 3; i < files.size(); ++i) {
        if (!files[i].open) {
            files[i] = std::move(file);
            files[i].open = true;
            hf = static_cast<HFILE>(i);
            return NO_ERROR;
        }
    }
    if (files.size() >= 0xFFFF) return ERROR_TOO_MANY_OPEN_FILES;
    file.open = true;
    files.push_back(std::move(file));
    hf = static_cast<HFILE>(files.size() - 1);
    return NO_ERROR;
}

// Closes what a handle held, once it has left the table.
void CloseFile(OpenFile& f)
{
    if (f.owned && f.fd >= 0) ::close(f.fd);
    if (f.printer > 0) {
        int status = 0;
        while (::waitpid(f.printer, &status, 0) < 0 && errno == EINTR) {
        }
    }
    f = OpenFile{};
}

bool OnPath(const char* program, std::string& found)
{
    const char* path = std::getenv("PATH");
    std::string_view p = path ? path : "/usr/bin:/bin";
    while (!p.empty()) {
        const std::size_t colon = p.find(':');
        std::string dir(p.substr(0, colon));
        p.remove_prefix(colon == std::string_view::npos ? p.size() : colon + 1);
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            found = candidate;
            return true;
        }
    }
    return false;
}

enum class Device { None, Null, Printer, Serial };

// A device name is the last component's base name (NUL.TXT is NUL as on OS/2).
Device DeviceOf(const std::string& name, int& unit)
{
    const std::size_t cut = name.find_last_of("\\/:");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    const std::size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unit = 1;
    if (base == "NUL") return Device::Null;
    if (base == "PRN") return Device::Printer;
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
        unit = base[3] - '0';
        if (base.compare(0, 3, "LPT") == 0) return Device::Printer;
        if (base.compare(0, 3, "COM") == 0) return Device::Serial;
    }
    return Device::None;
}

// The printer devices hand what is written to the system's spooler.
APIRET OpenPrinter(int unit, OpenFile& f)
{
    std::string spooler;
    if (OnPath("lp", spooler) || OnPath("lpr", spooler)) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return Os2ErrorFromErrno(errno, false);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {spooler.data(), nullptr};
        pid_t pid = -1;
        const int e = ::posix_spawn(&pid, spooler.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(sv[1]);
        if (e != 0) {
            ::close(sv[0]);
            return Os2ErrorFromErrno(e, false);
        }
        ::shutdown(sv[0], SHUT_RD);
        f.fd = sv[0];
        f.socket = true;
        f.printer = pid;
        return NO_ERROR;
    }
    const std::string dev = "/dev/lp" + std::to_string(unit - 1);
    f.fd = ::open(dev.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (f.fd < 0) return errno == ENOENT ? APIRET{ERROR_NOT_READY} : Os2ErrorFromErrno(errno, false);
    return NO_ERROR;
}

APIRET OpenDevice(Device dev, int unit, std::uint16_t openMode, OpenFile& f)
{
    const int access = openMode & 7;
    const int accFlags = access == OPEN_ACCESS_WRITEONLY ? O_WRONLY
                         : access == OPEN_ACCESS_READWRITE ? O_RDWR : O_RDONLY;
    const int cloexec = (openMode & OPEN_FLAGS_NOINHERIT) ? O_CLOEXEC : 0;
    switch (dev) {
    case Device::Null:
        f.fd = ::open("/dev/null", accFlags | cloexec);
        break;
    case Device::Serial: {
        const std::string tty = "/dev/ttyS" + std::to_string(unit - 1);
        f.fd = ::open(tty.c_str(), accFlags | O_NOCTTY | cloexec);
        if (f.fd < 0 && errno == ENOENT) return ERROR_NOT_READY;
        break;
    }
    case Device::Printer:
        return OpenPrinter(unit, f);
    case Device::None:
        return ERROR_FILE_NOT_FOUND;
    }
    return f.fd < 0 ? Os2ErrorFromErrno(errno, false) : APIRET{NO_ERROR};
}

int ShareLock(std::uint16_t openMode)
{
    // Share modes become advisory locks between cooperating programs.
    switch (openMode & 0x70) {
    case OPEN_SHARE_DENYREADWRITE: return LOCK_EX;
    case OPEN_SHARE_DENYWRITE:
    case OPEN_SHARE_DENYREAD: return LOCK_SH;
    default: return 0;
    }
}

// The removals that keep an EA list given to DosOpen2 the file's whole list.
void DropOtherEas(int fd, const FeaList& keep)
{
    FeaList old;
    if (ReadEas(nullptr, fd, old) != 0) return;
    FeaList removals;
    for (Fea& f : old.list) {
        bool kept = false;
        for (const Fea& k : keep.list) kept = kept || k.name == f.name;
        if (!kept) removals.list.push_back(Fea{0, f.name, {}});
    }
    if (!removals.list.empty()) WriteEas(nullptr, fd, removals, -1);
}

// Opens or makes the file of a resolved path. retry: the name was made or removed
// meanwhile (by another thread or program), so the path is to be resolved again.
APIRET OpenResolved(const Resolved& r, HFILE& hf, std::uint16_t& action, std::uint64_t size, std::uint16_t attr,
                    std::uint16_t openFlag, std::uint16_t openMode, const FeaList* eas, bool& retry)
{
    APIRET rc = NO_ERROR;
    const unsigned ifExists = openFlag & 0x0F, ifNew = openFlag & 0xF0;
    const int access = openMode & 7;
    if (r.isRoot()) return ERROR_ACCESS_DENIED;
    // Outside the drives the layer only reads what DosSearchPath found there.
    if (r.drive < 0 && (access != OPEN_ACCESS_READONLY || ifNew != 0 || ifExists != OPEN_ACTION_OPEN_IF_EXISTS))
        return ERROR_ACCESS_DENIED;

    const char* host = r.hostPath.c_str();
    int flags = access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : access == OPEN_ACCESS_READWRITE ? O_RDWR : O_RDONLY;
    if (openMode & OPEN_FLAGS_NOINHERIT) flags |= O_CLOEXEC;
    if (openMode & OPEN_FLAGS_WRITE_THROUGH) flags |= O_DSYNC;
    bool created = false;
    int fd = -1;
    std::optional<DirChange> change;  // from the making of a new file to its undoing
    if (r.exists) {
        struct stat lst {}, st {};
        if (r.Status(st) != 0) {
            if (::lstat(host, &lst) != 0) {  // gone meanwhile
                retry = errno == ENOENT && ifNew != 0;
                return DriveError(r.drive, errno, false);
            }
            // A dangling link: nothing to open, and nothing is created through it.
            return ifNew ? APIRET{ERROR_ACCESS_DENIED} : APIRET{ERROR_OPEN_FAILED};
        }
        if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
        // A FIFO, socket or device inside a drive holds no file data: opening one
        // could wait for a peer for ever, and reading one may never end. The devices
        // the layer names (NUL, LPTn, COMn) are opened above, not here.
        if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
        if (ifExists == 0) return ERROR_OPEN_FAILED;
        const bool readOnly = !(st.st_mode & S_IWUSR);
        if (readOnly && (access != OPEN_ACCESS_READONLY || ifExists == OPEN_ACTION_REPLACE_IF_EXISTS))
            return ERROR_ACCESS_DENIED;
        if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS && access == OPEN_ACCESS_READONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
        // O_NONBLOCK: the object may have become a FIFO since the stat above.
        fd = ::open(host, flags | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == EWOULDBLOCK) fd = ::open(host, flags | O_NOCTTY);  // a lease being broken
        if (fd < 0) {
            retry = errno == ENOENT && ifNew != 0;  // removed since: made new instead
            return DriveError(r.drive, errno, false);
        }
        struct stat ost {};
        if (::fstat(fd, &ost) != 0 || !S_ISREG(ost.st_mode)) {
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
        ::fcntl(fd, F_SETFL, 0);  // no O_NONBLOCK, O_APPEND or O_ASYNC were asked for
        action = FILE_EXISTED;
    } else {
        if (ifNew == 0) return ERROR_OPEN_FAILED;
        change.emplace();
        fd = ::open(host, flags | O_CREAT | O_EXCL | O_NOCTTY, 0666);
        if (fd < 0) {
            retry = errno == EEXIST;  // made since the lookup: opened as it is now
            return DriveError(r.drive, errno, false);
        }
        created = true;
        action = FILE_CREATED;
        NoteAdded(r.ParentHost(), r.host.back());
    }
    auto fail = [&](APIRET code) {
        ::close(fd);
        if (created) {
            ::unlink(host);
            NoteRemoved(r.ParentHost(), r.host.back());
        }
        return code;
    };
    if (const int lock = ShareLock(openMode)) {
        NoteShareLockTaken();
        if (::flock(fd, lock | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? APIRET{ERROR_SHARING_VIOLATION} : Os2ErrorFromErrno(errno, false));
    }
    if (!created && ifExists == OPEN_ACTION_REPLACE_IF_EXISTS) {
        if (::ftruncate(fd, 0) != 0) return fail(DriveError(r.drive, errno, false));
        action = FILE_TRUNCATED;
        if (eas) DropOtherEas(fd, *eas);
    }
    if ((created || action == FILE_TRUNCATED) && size > 0) {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(DriveError(r.drive, errno, false));
    }
    if ((created || action == FILE_TRUNCATED) && eas && !eas->list.empty()) {
        if ((rc = WriteEas(nullptr, fd, *eas, r.drive)) != NO_ERROR) return fail(rc);
    }
    if (created) {
        // Attribute bits of the new file. A file system without xattrs still makes
        // the file; only its hidden, system and archive bits are lost.
        const std::uint16_t stored = attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
        if (stored) WriteStoredBits(host, stored);
        if (attr & FILE_READONLY) {
            struct stat st {};
            if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & 07777 & ~static_cast<mode_t>(0222));
        }
    }
    OpenFile f;
    f.fd = fd;
    f.regular = true;
    f.drive = r.drive;
    f.host = r.hostPath;
    if ((rc = NewHandle(std::move(f), hf)) != NO_ERROR) return fail(rc);
    return NO_ERROR;
}

APIRET OpenCommon(const char* call, const std::string& name, HFILE& hf, std::uint16_t& action,
                  std::uint64_t size, std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode,
                  const FeaList* eas)
{
    APIRET rc = NO_ERROR;
    if (Injected(call, rc)) return rc;
    const unsigned ifExists = openFlag & 0x0F, ifNew = openFlag & 0xF0;
    if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || ifNew > OPEN_ACTION_CREATE_IF_NEW || openFlag > 0xFF)
        return ERROR_INVALID_PARAMETER;
    if (ifExists == 0 && ifNew == 0) return ERROR_INVALID_PARAMETER;
    const int access = openMode & 7;
    if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
    if ((openMode & 0x70) > OPEN_SHARE_DENYNONE) return ERROR_INVALID_ACCESS;

    OpenFile f;
    if (openMode & OPEN_FLAGS_DASD) {
        // The whole drive: exactly its device or image file from the drive table.
        if (name.size() != 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0])))
            return ERROR_INVALID_PARAMETER;
        Guard g(Lock());
        EnsureInit();
        if ((rc = OpenDasd(std::toupper(static_cast<unsigned char>(name[0])) - 'A', access == OPEN_ACCESS_READONLY,
                           f.fd, f.dasd)) != NO_ERROR)
            return rc;
        action = FILE_EXISTED;
        const int fd = f.fd;
        if ((rc = NewHandle(std::move(f), hf)) != NO_ERROR) ::close(fd);
        return rc;
    }

    // A device name wins over any file, as on OS/2; host files of such names are
    // shown mangled, so they stay reachable under that name.
    int unit = 0;
    const Device dev = DeviceOf(name, unit);
    if (dev != Device::None) {
        if ((rc = OpenDevice(dev, unit, openMode, f)) != NO_ERROR) return rc;
        action = FILE_EXISTED;
        const int fd = f.fd;
        if ((rc = NewHandle(std::move(f), hf)) != NO_ERROR) ::close(fd);
        return rc;
    }
    // A file opened for writing is mostly named again by the calls that follow (its
    // dates, attributes and metadata after a copy).
    const unsigned remember = access != OPEN_ACCESS_READONLY || ifNew != 0 ? unsigned{kRememberResult} : 0u;
    // The name may be made or removed between the lookup and the open: the lookup is
    // then made again, the second time without the shortcut for new names (a kept
    // listing may not know yet of what another program made).
    for (int attempt = 0;; ++attempt) {
        Resolved r;
        const unsigned expectNew = ifNew != 0 && attempt == 0 ? unsigned{kExpectNew} : 0u;
        if ((rc = Resolve(name, r, kAllowHostForm | expectNew | remember)) != NO_ERROR) return rc;
        bool retry = false;
        rc = OpenResolved(r, hf, action, size, attr, openFlag, openMode, eas, retry);
        if (!retry || attempt == 2) return rc;
    }
}

// The drive's current directories must stay: a directory that is one, or holds
// one, is not removed or renamed (OS/2 refuses with 16).
bool HoldsCurrentDirectory(const std::string& hostDir)
{
    for (int i = 0; i < 26; ++i) {
        const Drive* d = DriveAt(i);
        if (!d || d->curHost.empty()) continue;
        const std::string cur = JoinHost(d->root, d->curHost);
        if (cur == hostDir || cur.compare(0, hostDir.size() + 1, hostDir + "/") == 0) return true;
    }
    return false;
}

std::string LastGivenComponent(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 0 && (path[end - 1] == '\\' || path[end - 1] == '/')) --end;
    std::size_t start = end;
    while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/' && path[start - 1] != ':') --start;
    return path.substr(start, end - start);
}

}  // namespace

bool FileHandleInfo(HFILE hf, HandleInfo& info)
{
    HandleGuard g(gHandleLock);
    const OpenFile* f = Find(hf);
    if (!f) return false;
    info.fd = f->fd;
    info.drive = f->drive;
    info.regular = f->regular;
    info.socket = f->socket;
    return true;
}

bool IsDevicePath(const std::string& name)
{
    int unit = 0;
    return DeviceOf(name, unit) != Device::None;
}

int FilesOpenOnDrive(int drive)
{
    HandleGuard g(gHandleLock);
    int n = 0;
    for (const OpenFile& f : Files()) n += f.open && f.regular && f.drive == drive ? 1 : 0;
    return n;
}

std::shared_ptr<DasdHandle> DasdOf(HFILE hf, int& fd)
{
    HandleGuard g(gHandleLock);
    const OpenFile* f = Find(hf);
    fd = f ? f->fd : -1;
    return f ? f->dasd : nullptr;
}

int FileHandleFd(HFILE hf, int* drive)
{
    HandleGuard g(gHandleLock);
    const OpenFile* f = Find(hf);
    if (!f) return -1;
    if (drive) *drive = f->drive;
    return f->fd;
}


// ---- Share locks ------------------------------------------------------------------

namespace {

// Bumped before every flock of this process; a table read under another count is stale.
std::atomic<std::uint64_t> gShareLockCount{0};

// The last reading of the lock table.
std::mutex gLockTableMutex;
std::int64_t gLockTableReadAt = 0;  // CLOCK_MONOTONIC ns
std::uint64_t gLockTableCount = ~std::uint64_t{0};
bool gLockTableHasFlocks = true;

std::int64_t MonotonicNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Whether /proc/locks holds a flock entry; true when it cannot be read whole.
bool LockTableHasFlocks()
{
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    std::string table;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return true;
        }
        if (n == 0) break;
        table.append(buf, static_cast<std::size_t>(n));
        if (table.size() > (1u << 20)) break;  // a huge table: take it as holding one
    }
    ::close(fd);
    return table.size() > (1u << 20) || table.find("FLOCK") != std::string::npos;
}

}  // namespace

bool ShareLocksMayExist()
{
    const std::uint64_t count = gShareLockCount.load(std::memory_order_acquire);
    const std::int64_t now = MonotonicNs();
    {
        std::lock_guard<std::mutex> g(gLockTableMutex);
        if (gLockTableCount == count && now - gLockTableReadAt < 2000000) return gLockTableHasFlocks;
    }
    const bool any = LockTableHasFlocks();
    std::lock_guard<std::mutex> g(gLockTableMutex);
    gLockTableReadAt = now;
    gLockTableCount = count;
    gLockTableHasFlocks = any;
    return any;
}

void NoteShareLockTaken()
{
    gShareLockCount.fetch_add(1, std::memory_order_release);
}

}  // namespace os2fs

using namespace os2fs;

APIRET DosOpen(const std::string& name, HFILE& hf, std::uint16_t& action, std::uint64_t size,
               std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode)
{
    return OpenCommon("DosOpen", name, hf, action, size, attr, openFlag, openMode, nullptr);
}

APIRET DosOpen2(const std::string& name, HFILE& hf, std::uint16_t& action, std::uint64_t size,
                std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode, const FeaList* eas)
{
    return OpenCommon("DosOpen2", name, hf, action, size, attr, openFlag, openMode, eas);
}

APIRET DosRead(HFILE hf, void* buf, std::uint32_t len, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    APIRET rc = NO_ERROR;
    if (Injected("DosRead", rc)) return rc;
    int fd, drive;
    bool regular;
    std::shared_ptr<DasdHandle> dasd;
    {
        HandleGuard g(gHandleLock);
        const OpenFile* f = Find(hf);
        if (!f) return ERROR_INVALID_HANDLE;
        fd = f->fd;
        drive = f->drive;
        regular = f->regular || f->dasd;
        dasd = f->dasd;
    }
    if (dasd && (rc = DasdPresent(*dasd)) != NO_ERROR) return rc;
    auto* out = static_cast<char*>(buf);
    while (bytesRead < len) {
        const ssize_t n = ::read(fd, out + bytesRead, len - bytesRead);
        if (n < 0) {
            if (errno == EINTR) continue;
            return drive >= 0 ? DriveError(drive, errno, false) : Os2ErrorFromErrno(errno, false);
        }
        if (n == 0) break;
        bytesRead += static_cast<std::uint32_t>(n);
        if (!regular) break;  // a device gives what it has
    }
    return NO_ERROR;
}

APIRET DosWrite(HFILE hf, const void* buf, std::uint32_t len, std::uint32_t& bytesWritten)
{
    bytesWritten = 0;
    APIRET rc = NO_ERROR;
    if (Injected("DosWrite", rc)) return rc;
    int fd, drive;
    bool socket;
    std::shared_ptr<DasdHandle> dasd;
    {
        HandleGuard g(gHandleLock);
        const OpenFile* f = Find(hf);
        if (!f) return ERROR_INVALID_HANDLE;
        fd = f->fd;
        drive = f->drive;
        socket = f->socket;
        dasd = f->dasd;
    }
    if (dasd) {
        // Sectors never go to an image that has been removed, nor to a protected medium.
        if ((rc = DasdPresent(*dasd)) != NO_ERROR) return rc;
        if (dasd->readAccess) return ERROR_ACCESS_DENIED;
        if (dasd->writeProtected) return ERROR_WRITE_PROTECT;
    }
    const auto* in = static_cast<const char*>(buf);
    while (bytesWritten < len) {
        const ssize_t n = socket ? ::send(fd, in + bytesWritten, len - bytesWritten, MSG_NOSIGNAL)
                                 : ::write(fd, in + bytesWritten, len - bytesWritten);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A short write reports what was written and why it stopped.
            return drive >= 0 ? DriveError(drive, errno, false) : Os2ErrorFromErrno(errno, false);
        }
        if (n == 0) return ERROR_DISK_FULL;
        bytesWritten += static_cast<std::uint32_t>(n);
    }
    return NO_ERROR;
}

APIRET DosChgFilePtr(HFILE hf, std::int64_t distance, std::uint16_t method, std::uint64_t& newPos)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosChgFilePtr", rc)) return rc;
    if (method > FILE_END) return ERROR_INVALID_FUNCTION;
    const int fd = FileHandleFd(hf);
    if (fd < 0) return ERROR_INVALID_HANDLE;
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(fd, static_cast<off_t>(distance), whence);
    if (pos < 0) {
        if (errno == EINVAL) return ERROR_NEGATIVE_SEEK;
        return Os2ErrorFromErrno(errno, false);
    }
    newPos = static_cast<std::uint64_t>(pos);
    return NO_ERROR;
}

APIRET DosClose(HFILE hf)
{
    APIRET rc = NO_ERROR;
    const bool injected = Injected("DosClose", rc);
    OpenFile closing;
    {
        HandleGuard g(gHandleLock);
        OpenFile* f = Find(hf);
        if (!f) return injected ? rc : APIRET{ERROR_INVALID_HANDLE};
        closing = std::move(*f);
        *f = OpenFile{};
    }
    // The slot is free at once; the descriptor (still open, so not yet reused) and a
    // printer being waited for are closed without the lock.
    CloseFile(closing);
    return rc;
}

APIRET DosQFileInfo(HFILE hf, std::uint16_t level, FileStatus& info)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFileInfo", rc)) return rc;
    if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
    int fd = -1;
    bool regular = false;
    std::string host;
    {
        HandleGuard g(gHandleLock);
        const OpenFile* f = Find(hf);
        if (!f) return ERROR_INVALID_HANDLE;
        fd = f->fd;
        regular = f->regular;
        if (regular) host = f->host;
    }
    HostStat st;
    if (const int e = StatFd(fd, st)) return Os2ErrorFromErrno(e, false);
    info = FileStatus{};
    FillDates(st, info);
    if (!st.isDir()) {
        info.cbFile = st.size;
        info.cbFileAlloc = st.blocks * 512;
    }
    const std::uint16_t stored = regular ? StoredBitsFd(fd) : 0;
    info.attrFile = AttributesOf(st, regular ? BaseOf(host) : std::string(), stored);
    if (level == 2) info.cbList = regular ? EaListSizeOfFd(fd) : 4;
    return NO_ERROR;
}

APIRET DosDelete(const std::string& name)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosDelete", rc)) return rc;
    Resolved r;
    if ((rc = ResolveExisting(name, r)) != NO_ERROR) return rc;
    if (r.isRoot()) return ERROR_ACCESS_DENIED;
    const char* host = r.hostPath.c_str();
    struct stat st = r.lst;  // the lookup's own lstat, just made
    if (!r.haveLst && ::lstat(host, &st) != 0) return DriveError(r.drive, errno, false);
    if (!S_ISLNK(st.st_mode)) {  // a link goes as a link, whatever it points to
        if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
        if (!(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;  // read-only, as OS/2
        // A file held open with a deny mode is not deleted under its holder.
        const int fd = ShareLocksMayExist() ? ::open(host, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW) : -1;
        if (fd >= 0) {
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            if (held) return ERROR_SHARING_VIOLATION;
        }
    }
    DirChange change;
    if (::unlink(host) != 0) return DriveError(r.drive, errno, false);
    NoteRemoved(r.ParentHost(), r.host.back());
    return NO_ERROR;
}

APIRET DosMove(const std::string& from, const std::string& to)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosMove", rc)) return rc;
    Guard g(Lock());
    Resolved src, dst;
    if ((rc = Resolve(from, src)) != NO_ERROR) return rc;
    if (!src.exists) return DriveError(src.drive, ENOENT, false);
    if ((rc = Resolve(to, dst)) != NO_ERROR) return rc;
    if (src.drive != dst.drive) return ERROR_NOT_SAME_DEVICE;
    if (src.isRoot() || dst.isRoot()) return ERROR_ACCESS_DENIED;
    struct stat sst {};
    if (::lstat(src.hostPath.c_str(), &sst) != 0) return DriveError(src.drive, errno, false);
    if (S_ISDIR(sst.st_mode) && HoldsCurrentDirectory(src.hostPath)) return ERROR_CURRENT_DIRECTORY;

    std::string target = dst.hostPath;
    std::string targetName = dst.host.back();
    bool caseOnly = false;
    if (dst.exists) {
        struct stat dstst {};
        if (::lstat(dst.hostPath.c_str(), &dstst) != 0) return DriveError(dst.drive, errno, false);
        // The target resolving to the source itself is a change of case, not a collision.
        const bool same = dstst.st_dev == sst.st_dev && dstst.st_ino == sst.st_ino &&
                          dst.ParentHost() == src.ParentHost() && EqualNoCase(dst.shown.back(), src.shown.back());
        if (!same) return ERROR_ACCESS_DENIED;
        std::string given;
        if (!ShownToHost(LastGivenComponent(to), given)) return ERROR_INVALID_NAME;
        if (given == src.host.back()) return NO_ERROR;  // the very same name
        targetName = given;
        target = JoinHost(dst.ParentHost(), {given});
        caseOnly = true;
    }
    if (S_ISDIR(sst.st_mode) && target.compare(0, src.hostPath.size() + 1, src.hostPath + "/") == 0)
        return ERROR_ACCESS_DENIED;  // into itself

    DirChange change;
    if (::renameat2(AT_FDCWD, src.hostPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        if (e == EEXIST && caseOnly) {
            // A file system that ignores case itself sees the new name as taken.
            e = ::rename(src.hostPath.c_str(), target.c_str()) == 0 ? 0 : errno;
        } else if (e == EINVAL || e == ENOSYS) {
            // No RENAME_NOREPLACE here: a file is linked then unlinked (the link
            // refuses an existing name); a directory is renamed after a check.
            if (!S_ISDIR(sst.st_mode) && ::link(src.hostPath.c_str(), target.c_str()) == 0) {
                e = ::unlink(src.hostPath.c_str()) == 0 ? 0 : errno;
            } else {
                struct stat t {};
                if (::lstat(target.c_str(), &t) == 0) e = EEXIST;
                else e = ::rename(src.hostPath.c_str(), target.c_str()) == 0 ? 0 : errno;
            }
        }
        if (e == EEXIST) return ERROR_ACCESS_DENIED;
        if (e != 0) return DriveError(src.drive, e, S_ISDIR(sst.st_mode));
    }
    NoteRemoved(src.ParentHost(), src.host.back());
    NoteAdded(ParentOf(target), targetName);
    return NO_ERROR;
}

APIRET DosMkDir(const std::string& name)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosMkDir", rc)) return rc;
    Resolved r;
    if ((rc = Resolve(name, r)) != NO_ERROR) return rc;
    if (r.exists || r.isRoot()) return ERROR_ACCESS_DENIED;
    DirChange change;
    if (::mkdir(r.hostPath.c_str(), 0777) != 0) return DriveError(r.drive, errno, true);
    NoteAdded(r.ParentHost(), r.host.back());
    return NO_ERROR;
}

APIRET DosRmDir(const std::string& name)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosRmDir", rc)) return rc;
    Guard g(Lock());
    Resolved r;
    if ((rc = Resolve(name, r)) != NO_ERROR) return rc == ERROR_FILE_NOT_FOUND ? APIRET{ERROR_PATH_NOT_FOUND} : rc;
    if (!r.exists) return DriveError(r.drive, ENOENT, true);
    if (r.isRoot()) return ERROR_ACCESS_DENIED;
    struct stat st {};
    if (::lstat(r.hostPath.c_str(), &st) != 0) return DriveError(r.drive, errno, true);
    DirChange change;
    if (S_ISLNK(st.st_mode)) {
        // A linked directory is removed as the link; what it points to stays.
        if (::unlink(r.hostPath.c_str()) != 0) return DriveError(r.drive, errno, true);
    } else {
        if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
        if (HoldsCurrentDirectory(r.hostPath)) return ERROR_CURRENT_DIRECTORY;
        if (::rmdir(r.hostPath.c_str()) != 0) return DriveError(r.drive, errno, true);
    }
    NoteRemoved(r.ParentHost(), r.host.back());
    return NO_ERROR;
}
