// The calls a file copy needs beside DosRead and DosWrite: DosCopyBlock moves the data
// in the kernel where it can and keeps the holes of sparse files; DosCopyMetadata
// carries what the host keeps of a file beyond the OS/2 calls (cp -a keeps it too);
// DosQSameFile tells whether two paths name one file, so that a copy onto itself is
// refused before the target is opened for writing.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

// Data that the kernel will not copy goes through this buffer: large enough that the
// calls cost little, small enough to stay in the processor's cache.
constexpr std::size_t kBufferSize = 256 * 1024;
// The most one copy_file_range call is asked for.
constexpr std::uint64_t kRangePiece = 1u << 30;

std::vector<char>& Buffer()
{
    thread_local std::vector<char> buffer(kBufferSize);
    return buffer;
}

APIRET HostError(const HandleInfo& h, int err)
{
    return h.drive >= 0 ? DriveError(h.drive, err, false) : Os2ErrorFromErrno(err, false);
}

// Moves up to len bytes by read and write; returns the count the target gained. On an
// error, rc and side are set and the source is put back to just after what was written.
std::uint64_t ReadWrite(const HandleInfo& src, const HandleInfo& tgt, std::uint64_t len, APIRET& rc,
                        std::uint16_t& side)
{
    std::vector<char>& buf = Buffer();
    std::uint64_t done = 0;
    while (done < len) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(len - done, buf.size()));
        const ssize_t n = ::read(src.fd, buf.data(), want);
        if (n < 0) {
            if (errno == EINTR) continue;
            rc = HostError(src, errno);
            side = COPY_SIDE_SOURCE;
            return done;
        }
        if (n == 0) break;
        std::size_t put = 0;
        while (put < static_cast<std::size_t>(n)) {
            const std::size_t rest = static_cast<std::size_t>(n) - put;
            const ssize_t w = tgt.socket ? ::send(tgt.fd, buf.data() + put, rest, MSG_NOSIGNAL)
                                         : ::write(tgt.fd, buf.data() + put, rest);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                rc = w == 0 ? APIRET{ERROR_DISK_FULL} : HostError(tgt, errno);
                side = COPY_SIDE_TARGET;
                // What was read but not written is read again by the next call.
                if (src.regular) ::lseek(src.fd, -static_cast<off_t>(rest), SEEK_CUR);
                return done + put;
            }
            put += static_cast<std::size_t>(w);
        }
        done += static_cast<std::uint64_t>(n);
        if (!src.regular) break;  // a device gives what it has
    }
    return done;
}

// Moves up to len bytes between two regular files; the kernel copies while it will.
// It stops at a 0 (the end of the source, or a file whose size says nothing of its
// data, as in /proc) and at any error (a refusal: another file system, a kernel or
// file system without the call; or a real failure). The read and write path then
// goes on: it finds the true end, or the true error together with the side it is on.
std::uint64_t MoveData(const HandleInfo& src, const HandleInfo& tgt, bool kernel, std::uint64_t len, APIRET& rc,
                       std::uint16_t& side)
{
    std::uint64_t done = 0;
    if (kernel && !CopyRangeDisabled()) {
        while (done < len) {
            const ssize_t n = ::copy_file_range(src.fd, nullptr, tgt.fd, nullptr,
                                                static_cast<std::size_t>(std::min(len - done, kRangePiece)), 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        if (done == len) return done;
    }
    return done + ReadWrite(src, tgt, len - done, rc, side);
}

// One side of a metadata copy: an open descriptor, else a host path.
struct Object {
    int fd = -1;
    const char* path = nullptr;

    int Stat(struct stat& st) const { return (fd >= 0 ? ::fstat(fd, &st) : ::stat(path, &st)) == 0 ? 0 : errno; }
    ssize_t List(char* list, std::size_t size) const
    {
        return fd >= 0 ? ::flistxattr(fd, list, size) : ::listxattr(path, list, size);
    }
    ssize_t Get(const char* name, void* value, std::size_t size) const
    {
        return fd >= 0 ? ::fgetxattr(fd, name, value, size) : ::getxattr(path, name, value, size);
    }
    std::uint16_t Stored() const { return fd >= 0 ? StoredBitsFd(fd) : StoredBits(path); }
};

// The names of an object's xattrs (NUL-separated); empty where the file system keeps none.
void XattrNames(const Object& o, std::vector<char>& names)
{
    names.resize(1024);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t n = o.List(names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return;
        }
        if (errno != ERANGE) break;
        const ssize_t need = o.List(nullptr, 0);
        if (need < 0) break;
        names.resize(static_cast<std::size_t>(need) + 256);
    }
    names.clear();
}

template <class F>
void ForEachName(const std::vector<char>& names, F f)
{
    for (std::size_t i = 0; i < names.size();) {
        const std::size_t len = ::strnlen(names.data() + i, names.size() - i);
        f(std::string_view(names.data() + i, len));
        i += len + 1;
    }
}

bool HasName(const std::vector<char>& names, std::string_view name)
{
    bool found = false;
    ForEachName(names, [&](std::string_view n) { found = found || n == name; });
    return found;
}

bool ReadValue(const Object& o, const std::string& name, std::vector<char>& value)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t need = o.Get(name.c_str(), nullptr, 0);
        if (need < 0) return false;
        value.resize(static_cast<std::size_t>(need));
        const ssize_t n = o.Get(name.c_str(), value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

bool IsUserXattr(std::string_view n) { return n.rfind("user.", 0) == 0; }
bool IsAcl(std::string_view n) { return n == "system.posix_acl_access" || n == "system.posix_acl_default"; }

// Which of the source's xattrs a metadata copy carries. The EAs (the other user.*
// names) travel through DosOpen2; user.DOSATTRIB is written by DosSetFileMode and is
// only carried when it says what the target's says (Samba's longer forms hold more
// than the attribute word); security.evm is a signature over the source's own
// metadata, which a copy would only make invalid.
bool Carried(std::string_view n, const Object& src, const Object& tgt, const std::string& full)
{
    if (n == "user.DOSATTRIB") return src.Stored() == tgt.Stored();
    if (IsLayerXattr(n)) return true;
    if (IsUserXattr(n)) return src.Get(full.c_str(), nullptr, 0) > 0xFFFF;  // too large for the EA list
    return n != "security.evm";
}

// The metadata copy itself; the target is a host path (its handle is closed by now).
APIRET CopyMetadata(const Object& src, const Resolved& target)
{
    const char* tp = target.hostPath.c_str();
    const int targetDrive = target.drive;
    const Object tgt{-1, tp};
    struct stat ss {}, ts {};
    if (const int e = src.Stat(ss)) return Os2ErrorFromErrno(e, false);
    if (const int e = target.Status(ts)) return DriveError(targetDrive, e, false);
    if (ss.st_dev == ts.st_dev && ss.st_ino == ts.st_ino) return NO_ERROR;

    // Owner and group first: giving a file away clears its set-ID bits and file
    // capabilities, which the steps below put back.
    bool ownerKept = ts.st_uid == ss.st_uid && ts.st_gid == ss.st_gid;
    bool modeTouched = false;
    if (!ownerKept) {
        modeTouched = true;
        if (::chown(tp, ss.st_uid, ss.st_gid) == 0) ownerKept = true;
        else if (ts.st_gid != ss.st_gid) ::chown(tp, static_cast<uid_t>(-1), ss.st_gid);  // a group of the user's
    }
    // The read-only state the attribute word gave the target stands; the rest of the
    // bits are the source's. Set-ID bits stay only with the source's owner.
    mode_t mode = ss.st_mode & 07777;
    if (!ownerKept) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    const bool targetReadOnly = !(ts.st_mode & S_IWUSR);
    if (targetReadOnly != !(ss.st_mode & S_IWUSR)) mode = targetReadOnly ? (mode & ~0222) : (mode | S_IWUSR);

    std::vector<char> srcNames, tgtNames, value, old;
    XattrNames(src, srcNames);
    XattrNames(tgt, tgtNames);
    bool writable = (ts.st_mode & S_IWUSR) != 0 || ::geteuid() == 0;
    auto needWrite = [&](std::string_view n) {
        // A user xattr is written only on a file its owner may write.
        if (writable || !IsUserXattr(n)) return;
        writable = ::chmod(tp, (ts.st_mode & 07777) | S_IWUSR) == 0;
        modeTouched = true;
    };
    ForEachName(srcNames, [&](std::string_view n) {
        const std::string full(n);
        if (!Carried(n, src, tgt, full) || !ReadValue(src, full, value)) return;
        if (HasName(tgtNames, n) && ReadValue(tgt, full, old) && old == value) return;
        needWrite(n);
        if (::setxattr(tp, full.c_str(), value.data(), value.size(), 0) == 0 && IsAcl(n)) modeTouched = true;
    });
    // What the target has and the source lacks: the ACL a new file takes from its
    // directory, and the layer's xattrs of a replaced file.
    ForEachName(tgtNames, [&](std::string_view n) {
        if (!(IsAcl(n) || (IsLayerXattr(n) && n != "user.DOSATTRIB")) || HasName(srcNames, n)) return;
        needWrite(n);
        if (::removexattr(tp, std::string(n).c_str()) == 0 && IsAcl(n)) modeTouched = true;
    });
    APIRET rc = NO_ERROR;
    if (modeTouched || (ts.st_mode & 07777) != mode) {
        if (::chmod(tp, mode) != 0 && errno != EPERM) rc = DriveError(targetDrive, errno, false);
    }

    // Exact times where the dates set on the target are the source's: FDATE and
    // FTIME keep only every other second.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    auto sameStamp = [](const struct timespec& a, const struct timespec& b) {
        FDATE da, db;
        FTIME ta, tb;
        PackTimestamp(a.tv_sec, da, ta);
        PackTimestamp(b.tv_sec, db, tb);
        return da == db && ta == tb && (a.tv_sec != b.tv_sec || a.tv_nsec != b.tv_nsec);
    };
    if (sameStamp(ss.st_atim, ts.st_atim)) times[0] = ss.st_atim;
    if (sameStamp(ss.st_mtim, ts.st_mtim)) times[1] = ss.st_mtim;
    if (times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) ::utimensat(AT_FDCWD, tp, times, 0);
    return rc;
}

// An existing copy target; 5 for a drive's root (it belongs to the drive).
APIRET ResolveTarget(const std::string& target, Resolved& r)
{
    if (const APIRET rc = ResolveExisting(target, r); rc != NO_ERROR) return rc;
    return r.isRoot() ? APIRET{ERROR_ACCESS_DENIED} : APIRET{NO_ERROR};
}

}  // namespace
}  // namespace os2fs

using namespace os2fs;

APIRET DosCopyBlock(HFILE source, HFILE target, std::uint64_t maxBytes, std::uint64_t& copied,
                    std::uint16_t& failedSide)
{
    copied = 0;
    failedSide = COPY_SIDE_NONE;
    APIRET rc = NO_ERROR;
    if (Injected("DosCopyBlock", rc) || Injected("DosRead", rc)) {
        failedSide = COPY_SIDE_SOURCE;
        return rc;
    }
    HandleInfo src, tgt;
    if (!FileHandleInfo(source, src)) {
        failedSide = COPY_SIDE_SOURCE;
        return ERROR_INVALID_HANDLE;
    }
    if (!FileHandleInfo(target, tgt)) {
        failedSide = COPY_SIDE_TARGET;
        return ERROR_INVALID_HANDLE;
    }
    if (maxBytes == 0) return ERROR_INVALID_PARAMETER;
    auto sourceError = [&](int err) {
        failedSide = COPY_SIDE_SOURCE;
        return HostError(src, err);
    };
    auto targetError = [&](int err) {
        failedSide = COPY_SIDE_TARGET;
        return HostError(tgt, err);
    };
    // Handles of files on drives are regular files (DosOpen refuses anything else).
    struct stat sst {}, tst {};
    if (::fstat(src.fd, &sst) != 0) return sourceError(errno);
    const bool srcFile = S_ISREG(sst.st_mode);
    off_t spos = 0;
    if (srcFile && (spos = ::lseek(src.fd, 0, SEEK_CUR)) < 0) return sourceError(errno);
    // A file of size 0 may still give data (/proc): the read finds out. Past a larger
    // size there is nothing, unless the file grows, which the next call sees.
    const bool sized = srcFile && sst.st_size > 0;
    if (sized && spos >= sst.st_size) return NO_ERROR;
    // Read-ahead for files that take more than one call; a smaller one is read at once.
    if (srcFile && spos == 0 && static_cast<std::uint64_t>(sst.st_size) > maxBytes)
        ::posix_fadvise(src.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (sized && Injected("DosWrite", rc)) {
        failedSide = COPY_SIDE_TARGET;
        return rc;
    }
    const bool kernel = src.regular && tgt.regular;
    // cp's test for a sparse source: fewer blocks than its size needs.
    const bool sparse = kernel && sst.st_blocks * 512 < sst.st_size;
    off_t tpos = 0;
    if (sparse) {
        if (::fstat(tgt.fd, &tst) != 0) return targetError(errno);
        if ((tpos = ::lseek(tgt.fd, 0, SEEK_CUR)) < 0) return targetError(errno);
    }
    // A target with data beyond its position gets the zeros written, so none of its
    // old data stays behind.
    if (!sparse || tpos < tst.st_size) {
        const std::uint64_t len = sized ? std::min<std::uint64_t>(maxBytes, sst.st_size - spos) : maxBytes;
        copied = MoveData(src, tgt, kernel, len, rc, failedSide);
        return rc;
    }
    const off_t size = sst.st_size;
    off_t tsize = tst.st_size;
    while (copied < maxBytes && spos < size) {
        off_t data = ::lseek(src.fd, spos, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO) return sourceError(errno);
            data = size;  // only a hole is left
        }
        if (data > spos) {
            // A hole: the target's position moves over it, and its size follows at
            // once, so a hole at the end is kept and a copy cut short stays whole.
            const off_t hole = static_cast<off_t>(std::min<std::uint64_t>(data - spos, maxBytes - copied));
            if (tpos + hole > tsize) {
                if (::ftruncate(tgt.fd, tpos + hole) != 0) {
                    const int e = errno;
                    ::lseek(src.fd, spos, SEEK_SET);
                    return targetError(e);
                }
                tsize = tpos + hole;
            }
            if (::lseek(tgt.fd, tpos + hole, SEEK_SET) < 0) return targetError(errno);
            if (::lseek(src.fd, spos + hole, SEEK_SET) < 0) return sourceError(errno);
            spos += hole;
            tpos += hole;
            copied += static_cast<std::uint64_t>(hole);
            continue;
        }
        const off_t holeAt = ::lseek(src.fd, spos, SEEK_HOLE);
        if (holeAt < 0) return sourceError(errno);
        if (::lseek(src.fd, spos, SEEK_SET) < 0) return sourceError(errno);
        const std::uint64_t len = std::min<std::uint64_t>(holeAt - spos, maxBytes - copied);
        const std::uint64_t n = MoveData(src, tgt, true, len, rc, failedSide);
        copied += n;
        spos += static_cast<off_t>(n);
        tpos += static_cast<off_t>(n);
        tsize = std::max(tsize, tpos);
        if (rc != NO_ERROR || n < len) break;  // an error, or a source that has shrunk
    }
    return rc;
}

APIRET DosCopyMetadata(const std::string& source, const std::string& target)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosCopyMetadata", rc)) return rc;
    if (IsDevicePath(source) || IsDevicePath(target)) return NO_ERROR;  // a device keeps none
    Guard g(Lock());
    Resolved rs;
    if ((rc = ResolveExisting(source, rs)) != NO_ERROR) return rc;
    Resolved rt;
    if ((rc = ResolveTarget(target, rt)) != NO_ERROR) return rc;
    return CopyMetadata(Object{-1, rs.hostPath.c_str()}, rt);
}

APIRET DosCopyMetadata(HFILE source, const std::string& target)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosCopyMetadata", rc)) return rc;
    HandleInfo src;
    if (!FileHandleInfo(source, src)) return ERROR_INVALID_HANDLE;
    if (!src.regular || IsDevicePath(target)) return NO_ERROR;  // a device keeps none
    Guard g(Lock());
    Resolved rt;
    if ((rc = ResolveTarget(target, rt)) != NO_ERROR) return rc;
    return CopyMetadata(Object{src.fd, nullptr}, rt);
}

APIRET DosQSameFile(const std::string& path1, const std::string& path2, bool& same)
{
    same = false;
    APIRET rc = NO_ERROR;
    if (Injected("DosQSameFile", rc)) return rc;
    if (IsDevicePath(path1) || IsDevicePath(path2)) return NO_ERROR;
    Guard g(Lock());
    // The second path first: a copy asks with its target, which is mostly new.
    struct stat st[2] {};
    const std::string* paths[2] = {&path2, &path1};
    for (int i = 0; i < 2; ++i) {
        Resolved r;
        rc = Resolve(*paths[i], r);
        if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return NO_ERROR;
        if (rc != NO_ERROR) return rc;
        if (!r.exists && !r.isRoot()) return NO_ERROR;
        if (const int e = r.Status(st[i])) {
            if (e == ENOENT || e == ENOTDIR || e == ELOOP) return NO_ERROR;  // a dangling link names nothing
            return DriveError(r.drive, e, false);
        }
    }
    same = st[0].st_dev == st[1].st_dev && st[0].st_ino == st[1].st_ino;
    return NO_ERROR;
}
