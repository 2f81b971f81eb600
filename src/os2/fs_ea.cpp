// Extended attributes: the OS/2 EA named N is the host xattr user.N, its value the
// EA's bytes unchanged. The layer's own xattrs (user.DOSATTRIB, user.KYP.*) are no
// EAs: they are left out of lists and sizes and cannot be written as EAs. An EA
// whose name or value does not fit the FEA record (255 / 65,535 bytes) is not shown.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

// The prefix that separates EA names from host names: WriteEas puts it on, ForEachEaName takes it
// off.
constexpr std::string_view kUser = "user.";

// The xattr names of a path or descriptor (NUL-separated). errno, 0 on success.
int ListNames(const char* path, int fd, std::vector<char>& names)
{
    // Callers reuse the vector, which may have been cut down to 0 bytes by the last file. A size
    // of 0 would make listxattr return the length needed instead of the names, so the buffer is
    // grown again first.
    if (names.size() < 1024) names.resize(1024);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t n = path ? ::listxattr(path, names.data(), names.size())
                               : ::flistxattr(fd, names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (errno != ERANGE) return errno;
        const ssize_t need = path ? ::listxattr(path, nullptr, 0) : ::flistxattr(fd, nullptr, 0);
        if (need < 0) return errno;
        // Names may be added between the question for the size and the next read, so 256 bytes are
        // added. If the list still outgrows the buffer in eight attempts, the result is ERANGE.
        names.resize(static_cast<std::size_t>(need) + 256);
    }
    return ERANGE;
}

// listxattr and getxattr relative to a directory descriptor (Linux 6.13 and later):
// a listing then skips the walk down the whole path for every entry. Older kernels
// say ENOSYS once and the path forms are used from then on; without a host path
// the descriptor's /proc entry stands for the directory.
#if defined(SYS_listxattrat)
constexpr long kListXattrAt = SYS_listxattrat;
constexpr long kGetXattrAt = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kListXattrAt = 465;
constexpr long kGetXattrAt = 464;
#else
constexpr long kListXattrAt = -1;
constexpr long kGetXattrAt = -1;
#endif
// Set from the start where the system has no known call number. Relaxed order is enough because no
// other data depends on the flags: a thread that misses the change makes one more call that fails
// with ENOSYS.
std::atomic<bool> gNoListXattrAt{kListXattrAt < 0};
std::atomic<bool> gNoGetXattrAt{kGetXattrAt < 0};

// The layout must stay as it is, since it is passed to the kernel along with its size, 8 + 4 + 4 =
// 16 bytes. The buffer's address travels as a 64-bit number.
struct XattrArgs {  // the kernel's struct xattr_args
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

// The path form of name in dirfd.
const char* PathFor(int dirfd, const char* name, const char* hostPath, char (&buf)[320])
{
    // A given host path is preferred. With AT_FDCWD the name itself will do, because it is
    // resolved from the working directory or is absolute.
    if (hostPath || dirfd == AT_FDCWD) return hostPath ? hostPath : name;
    // Example: descriptor 7 and name "a" give "/proc/thread-self/fd/7/a". With a 255-byte name and
    // a ten-digit descriptor this takes 21 + 10 + 1 + 255 bytes and the NUL, 288 in all, so it
    // fits in 320. The result points into the caller's buffer, which must outlive its use.
    std::snprintf(buf, sizeof buf, "/proc/thread-self/fd/%d/%s", dirfd, name);  // a thread may have its own table
    return buf;
}

// Returns the length, or -1 with errno set, in the manner of listxattr. A size of 0 asks for the
// length needed.
ssize_t ListXattrAt(int dirfd, const char* name, const char* path, char* list, std::size_t size)
{
    if (dirfd != AT_FDCWD && !gNoListXattrAt.load(std::memory_order_relaxed)) {
        const long n = ::syscall(kListXattrAt, dirfd, name, 0u, list, size);
        // ENOSYS alone leads on to the path form. Other errors are about the file or the buffer,
        // and the caller needs them, ERANGE above all.
        if (n >= 0 || errno != ENOSYS) return n;
        gNoListXattrAt.store(true, std::memory_order_relaxed);
    }
    char buf[320];
    return ::listxattr(PathFor(dirfd, name, path, buf), list, size);
}

// The same growing loop as ListNames, for a name inside an open directory. Returns 0 or an errno,
// and on success the vector holds exactly the bytes of the list.
int ListNamesAt(int dirfd, const char* name, const char* path, std::vector<char>& names)
{
    if (names.size() < 1024) names.resize(1024);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t n = ListXattrAt(dirfd, name, path, names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (errno != ERANGE) return errno;
        const ssize_t need = ListXattrAt(dirfd, name, path, nullptr, 0);
        if (need < 0) return errno;
        names.resize(static_cast<std::size_t>(need) + 256);
    }
    return ERANGE;
}

// Calls f for each xattr that is an EA, with two forms of the name: the full one, NUL-terminated
// and ready for a system call, and the EA's name without "user.". Both point into names, so f must
// not change that vector and must copy what it wants to keep.
template <class F>
void ForEachEaName(const std::vector<char>& names, F f)
{
    std::size_t i = 0;
    while (i < names.size()) {
        const char* name = names.data() + i;
        // strnlen stops at the end of the data, so a list without a closing NUL is not read past
        // its end.
        const std::size_t len = ::strnlen(name, names.size() - i);
        i += len + 1;
        std::string_view full(name, len);
        // The <= also drops a bare "user.", which would give an EA with an empty name.
        if (full.size() <= kUser.size() || full.compare(0, kUser.size(), kUser) != 0) continue;
        if (IsLayerXattr(full) || full.size() - kUser.size() > 255) continue;
        f(name, full.substr(kUser.size()));
    }
}

// A size of 0 makes the kernel return the value's length without copying it. The result is -1 with
// errno set if the xattr cannot be read.
ssize_t ValueSize(const char* path, int fd, const char* name)
{
    return path ? ::getxattr(path, name, nullptr, 0) : ::fgetxattr(fd, name, nullptr, 0);
}

// The size the FEA list would have, found without reading the values: 4 bytes for the total, then
// for each EA 5 fixed bytes, its name and its value. An EA "A" with 10 bytes gives 4 + 5 + 1 + 10
// = 20. If the names cannot be listed, the answer is 4, as for a file without EAs.
std::uint32_t ListSize(const char* path, int fd)
{
    thread_local std::vector<char> names;
    if (ListNames(path, fd, names) != 0) return 4;
    std::uint32_t size = 4;
    ForEachEaName(names, [&](const char* full, std::string_view ea) {
        const ssize_t v = ValueSize(path, fd, full);
        // A negative length means that the value could not be read, for instance because it was
        // removed meanwhile. Such an EA adds nothing, and neither does one over 65,535 bytes.
        if (v >= 0 && v <= 0xFFFF) size += static_cast<std::uint32_t>(5 + ea.size() + v);
    });
    return size;
}

}  // namespace

// Reads one xattr of name in the directory dirfd and returns its length, or -1 with errno set. A
// null value with size 0 asks for the length alone, as XattrSummary does. The choice between the
// descriptor call and the path form follows ListXattrAt, with a flag of its own.
long GetXattrAt(int dirfd, const char* name, const char* hostPath, const char* xattr, void* value,
                std::size_t size)
{
    if (dirfd != AT_FDCWD && !gNoGetXattrAt.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size), 0};
        const long n = ::syscall(kGetXattrAt, dirfd, name, 0u, xattr, &args, sizeof args);
        if (n >= 0 || errno != ENOSYS) return n;
        gNoGetXattrAt.store(true, std::memory_order_relaxed);
    }
    char buf[320];
    return ::getxattr(PathFor(dirfd, name, hostPath, buf), xattr, value, size);
}

// Gives the stored attribute bits and the EA list size for one directory entry. Returns 0 or the
// errno of the listing; in the second case stored is 0 and cbList is 4. With withSize false the
// values are not asked for and cbList stays 4.
int XattrSummary(int dirfd, const char* name, const char* hostPath, std::uint16_t& stored, std::uint32_t& cbList,
                 bool withSize)
{
    // One listxattr answers both questions; most files have no xattrs at all, and
    // then nothing else is asked.
    thread_local std::vector<char> names;
    stored = 0;
    cbList = 4;
    if (const int e = ListNamesAt(dirfd, name, hostPath, names)) return e;
    std::size_t i = 0;
    while (i < names.size()) {
        const char* xname = names.data() + i;
        const std::size_t len = ::strnlen(xname, names.size() - i);
        i += len + 1;
        const std::string_view full(xname, len);
        if (full == "user.DOSATTRIB") {
            int e = 0;
            stored = StoredBitsAt(dirfd, name, hostPath, e);
            continue;
        }
        if (!withSize || full.size() <= kUser.size() || full.compare(0, kUser.size(), kUser) != 0) continue;
        if (IsLayerXattr(full) || full.size() - kUser.size() > 255) continue;
        const long v = GetXattrAt(dirfd, name, hostPath, xname, nullptr, 0);
        // Here full still carries the prefix, so its 5 characters are taken off: "user.ABC" with
        // 10 bytes adds 5 + 8 - 5 + 10 = 18, and cbList goes from 4 to 22. The sum must agree with
        // ListSize.
        if (v >= 0 && v <= 0xFFFF) cbList += static_cast<std::uint32_t>(5 + full.size() - kUser.size() + v);
    }
    return 0;
}

// Expects the full name with "user.". The comparison is case-sensitive, and the second test covers
// any name that starts with "user.KYP.".
bool IsLayerXattr(std::string_view name)
{
    return name == "user.DOSATTRIB" || name.rfind("user.KYP.", 0) == 0;
}

// Neither form reports an error: a result of 4 can mean no EAs or a listing that failed.
std::uint32_t EaListSizeOfPath(const char* hostPath) { return ListSize(hostPath, -1); }
std::uint32_t EaListSizeOfFd(int fd) { return ListSize(nullptr, fd); }

// Reads all EAs by path, or by descriptor when hostPath is null. A file system without xattrs
// counts as a file without EAs and gives 0. On any other error the list may already hold the EAs
// read before it, so the caller must go by the result.
int ReadEas(const char* hostPath, int fd, FeaList& eas)
{
    eas.list.clear();
    std::vector<char> names;
    const int e = ListNames(hostPath, fd, names);
    if (e == ENOTSUP) return 0;
    if (e != 0) return e;
    int err = 0;
    ForEachEaName(names, [&](const char* full, std::string_view ea) {
        // ForEachEaName cannot be stopped early, so after an error the remaining names are passed
        // over here and the first error is kept.
        if (err) return;
        Fea fea;
        fea.name.assign(ea);
        // The length and the value are read in two calls, and another process may enlarge the
        // value in between. The read then fails with ERANGE and the length is asked for again, up
        // to eight times.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ssize_t need = ValueSize(hostPath, fd, full);
            if (need < 0) {
                if (errno != ENODATA) err = errno;  // ENODATA: removed meanwhile
                return;
            }
            if (need > 0xFFFF) return;
            fea.value.resize(static_cast<std::size_t>(need));
            const ssize_t n = hostPath ? ::getxattr(hostPath, full, fea.value.data(), fea.value.size())
                                       : ::fgetxattr(fd, full, fea.value.data(), fea.value.size());
            if (n >= 0) {
                // The value may also have shrunk between the two calls; the bytes left over are
                // cut off.
                fea.value.resize(static_cast<std::size_t>(n));
                eas.list.push_back(std::move(fea));
                return;
            }
            if (errno != ERANGE) {
                if (errno != ENODATA) err = errno;
                return;
            }
        }
        err = ERANGE;
    });
    return err;
}

// Writes the EAs one after the other and stops at the first error, so those before it remain
// written. An EA that exists is replaced, and EAs not named in the list are left alone.
APIRET WriteEas(const char* hostPath, int fd, const FeaList& eas, int driveIndex)
{
    for (const Fea& fea : eas.list) {
        // The record has one byte for the name's length, hence 255. A NUL inside the name would
        // cut it short in c_str() and so write a different xattr.
        if (fea.name.empty() || fea.name.size() > 255 || fea.name.find('\0') != std::string::npos)
            return ERROR_INVALID_EA_NAME;
        const std::string full = std::string(kUser) + fea.name;
        if (IsLayerXattr(full)) return ERROR_INVALID_EA_NAME;
        if (fea.value.size() > 0xFFFF) return ERROR_EA_LIST_INCONSISTENT;
        int rc;
        // An empty value means delete. Deleting an EA that does not exist counts as done.
        if (fea.value.empty()) {
            rc = hostPath ? ::removexattr(hostPath, full.c_str()) : ::fremovexattr(fd, full.c_str());
            if (rc != 0 && errno == ENODATA) rc = 0;
        } else {
            rc = hostPath ? ::setxattr(hostPath, full.c_str(), fea.value.data(), fea.value.size(), 0)
                          : ::fsetxattr(fd, full.c_str(), fea.value.data(), fea.value.size(), 0);
        }
        if (rc != 0) {
            const int e = errno;
            if (e == ENOTSUP) return ERROR_EAS_NOT_SUPPORTED;
            // The file system has no room for this EA beside the file (ext4 keeps
            // EAs in one block): that is "EAs did not fit", not a full disk.
            if (e == ENOSPC || e == E2BIG) return ERROR_EAS_DIDNT_FIT;
            return DriveError(driveIndex, e, false);
        }
    }
    return NO_ERROR;
}

}  // namespace os2fs

using namespace os2fs;

// The 5 fixed bytes of each record are the flag byte, the name's length, two bytes of value length
// and the NUL after the name. FeaListToBytes writes exactly this many bytes.
std::uint32_t FeaListSize(const FeaList& eas)
{
    std::uint32_t size = 4;
    for (const Fea& f : eas.list) size += static_cast<std::uint32_t>(5 + f.name.size() + f.value.size());
    return size;
}

// Writes numbers with the low byte first: a total of 20 becomes 20, 0, 0, 0. The caller must keep
// names within 255 and values within 65,535 bytes, because the length fields take one and two
// bytes; lists from ReadEas do.
std::vector<std::uint8_t> FeaListToBytes(const FeaList& eas)
{
    std::vector<std::uint8_t> out;
    const std::uint32_t total = FeaListSize(eas);
    out.reserve(total);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
    for (const Fea& f : eas.list) {
        out.push_back(f.fEA);
        out.push_back(static_cast<std::uint8_t>(f.name.size()));
        out.push_back(static_cast<std::uint8_t>(f.value.size()));
        out.push_back(static_cast<std::uint8_t>(f.value.size() >> 8));
        out.insert(out.end(), f.name.begin(), f.name.end());
        out.push_back(0);
        out.insert(out.end(), f.value.begin(), f.value.end());
    }
    return out;
}

// Reads what FeaListToBytes writes. The total in the first four bytes may be smaller than size,
// and bytes after it are ignored. On an error in the middle, eas keeps the records read so far.
// Empty names pass here and are refused later by WriteEas.
APIRET FeaListFromBytes(const std::uint8_t* data, std::size_t size, FeaList& eas)
{
    eas.list.clear();
    if (!data || size < 4) return ERROR_EA_LIST_INCONSISTENT;
    // The top byte is widened to unsigned before the shift, since 128 << 24 does not fit in an
    // int.
    const std::uint32_t total = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    if (total < 4 || total > size) return ERROR_EA_LIST_INCONSISTENT;
    std::size_t pos = 4;
    while (pos < total) {
        // The fixed part must be there before the length fields are read. As pos is below total,
        // the subtraction cannot wrap.
        if (total - pos < 5) return ERROR_EA_LIST_INCONSISTENT;
        Fea f;
        f.fEA = data[pos];
        const std::size_t cbName = data[pos + 1];
        const std::size_t cbValue = data[pos + 2] | (data[pos + 3] << 8);
        // The length test comes first so that the byte after the name is looked at only if it lies
        // within the list. Example: lengths 1 and 10 need 16 bytes, so a record at 4 ends at 20.
        if (total - pos < 5 + cbName + cbValue || data[pos + 4 + cbName] != 0) return ERROR_EA_LIST_INCONSISTENT;
        f.name.assign(reinterpret_cast<const char*>(data + pos + 4), cbName);
        f.value.assign(data + pos + 5 + cbName, data + pos + 5 + cbName + cbValue);
        eas.list.push_back(std::move(f));
        pos += 5 + cbName + cbValue;
    }
    return NO_ERROR;
}

APIRET DosQPathEAList(const std::string& path, FeaList& eas)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQPathEAList", rc)) return rc;
    Guard g(Lock());
    Resolved r;
    if ((rc = ResolveExisting(path, r)) != NO_ERROR) return rc;
    HostStat st;
    // The dangling test comes before the read because ReadEas follows links and would report the
    // missing target as an error. If StatAt itself fails, ReadEas goes on to find the error.
    if (StatAt(AT_FDCWD, r.hostPath.c_str(), st) == 0 && st.dangling) {
        eas.list.clear();  // a dangling link has no EAs
        return NO_ERROR;
    }
    if (const int e = ReadEas(r.hostPath.c_str(), -1, eas)) return DriveError(r.drive, e, false);
    return NO_ERROR;
}

// needed is set before the size is compared, so a caller that gets ERROR_BUFFER_OVERFLOW can come
// back with enough room. buffer is left as it was in that case.
APIRET DosQPathEAs(const std::string& path, std::vector<std::uint8_t>& buffer, std::uint32_t bufferSize,
                   std::uint32_t& needed)
{
    FeaList eas;
    const APIRET rc = DosQPathEAList(path, eas);
    if (rc != NO_ERROR) return rc;
    needed = FeaListSize(eas);
    if (needed > bufferSize) return ERROR_BUFFER_OVERFLOW;
    buffer = FeaListToBytes(eas);
    return NO_ERROR;
}

APIRET DosSetPathEAs(const std::string& path, const FeaList& eas)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosSetPathEAs", rc)) return rc;
    Guard g(Lock());
    Resolved r;
    if ((rc = ResolveExisting(path, r)) != NO_ERROR) return rc;
    return WriteEas(r.hostPath.c_str(), -1, eas, r.drive);
}

// Level 2 writes EAs. With DSPI_WRTTHRU the path is resolved a second time and synced after the
// write, so an error from that part means that the EAs have already been written.
APIRET DosSetPathInfo(const std::string& path, std::uint16_t level, const FeaList& eas, std::uint16_t flags)
{
    if (level != 2) return ERROR_INVALID_LEVEL;
    APIRET rc = DosSetPathEAs(path, eas);
    if (rc != NO_ERROR || !(flags & DSPI_WRTTHRU)) return rc;
    Guard g(Lock());
    Resolved r;
    if ((rc = Resolve(path, r)) != NO_ERROR) return rc;
    if (const int e = SyncPath(r.hostPath.c_str())) return DriveError(r.drive, e, false);
    return NO_ERROR;
}

// Level 4 returns the whole EA list. The size needed is not passed on; a caller that wants it uses
// DosQPathEAs.
APIRET DosQPathInfo(const std::string& path, std::uint16_t level, std::vector<std::uint8_t>& feaList,
                    std::uint32_t bufferSize)
{
    if (level != 4) return ERROR_INVALID_LEVEL;
    std::uint32_t needed = 0;
    return DosQPathEAs(path, feaList, bufferSize, needed);
}

APIRET DosQFileInfo(HFILE hf, std::uint16_t level, std::vector<std::uint8_t>& feaList, std::uint32_t bufferSize)
{
    if (level != 4) return ERROR_INVALID_LEVEL;
    FeaList eas;
    const APIRET rc = DosQFileEAList(hf, eas);
    if (rc != NO_ERROR) return rc;
    // The size is computed from the list before any bytes are built, so feaList is unchanged on
    // overflow.
    if (FeaListSize(eas) > bufferSize) return ERROR_BUFFER_OVERFLOW;
    feaList = FeaListToBytes(eas);
    return NO_ERROR;
}

// Works through the open descriptor, so no path has to be resolved. FileHandleFd also supplies the
// drive, which DriveError needs to tell a lost drive from a fault of the file.
APIRET DosQFileEAList(HFILE hf, FeaList& eas)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFileEAList", rc)) return rc;
    Guard g(Lock());
    int drive = -1;
    const int fd = FileHandleFd(hf, &drive);
    if (fd < 0) return ERROR_INVALID_HANDLE;
    if (const int e = ReadEas(nullptr, fd, eas)) return DriveError(drive, e, false);
    return NO_ERROR;
}

// The same rules as for DosSetPathEAs, since both end in WriteEas: empty values delete, and a
// failure leaves the earlier EAs written.
APIRET DosSetFileEAs(HFILE hf, const FeaList& eas)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosSetFileEAs", rc)) return rc;
    Guard g(Lock());
    int drive = -1;
    const int fd = FileHandleFd(hf, &drive);
    if (fd < 0) return ERROR_INVALID_HANDLE;
    return WriteEas(nullptr, fd, eas, drive);
}
