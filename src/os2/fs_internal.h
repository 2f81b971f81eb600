// Internals shared by the fs_*.cpp files of the file-system layer: the lock, the
// drive table, path resolution, name conversion, host status and simulated failures.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os2/dosfile.h"
#include "os2/os2host.h"

namespace os2fs {

// One lock for the drive table, the handle tables and the name memory. Recursive
// because public calls use each other.
std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// True (with rc set) when a simulated failure is due for this call.
bool Injected(const char* call, APIRET& rc);

// ---- Names ----------------------------------------------------------------------

// Host name to the name shown in the code page; false when it had to be mangled.
// shown is overwritten in place (no allocation once it has grown).
bool HostToShown(std::string_view host, std::string& shown);
// Shown name to host bytes (UTF-8). False when the name holds a byte that no name may hold.
bool ShownToHost(std::string_view shown, std::string& host);
// The mangled names handed out, so that a new file made under such a name gets the
// original host name.
void RememberMangled(std::string_view shown, std::string_view host);
bool RecallMangled(std::string_view shown, std::string& host);
unsigned char UpperByte(unsigned char c);
bool EqualNoCase(std::string_view a, std::string_view b);
// OS/2 wildcard matching of a shown name, without regard to case.
bool MatchWildcard(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view s);
// What a shown component is: a plain name, "." / "..", or invalid (123).
enum class CompKind { Name, Dot, DotDot, Invalid };
CompKind ClassifyComponent(std::string_view comp, bool allowWildcards);

// ---- Drives -----------------------------------------------------------------------

struct Drive {
    bool mapped = false;
    std::string root;    // host path without trailing slash; "/" for the host root
    std::string device;
    std::string label;
    std::string fsdName;     // attaching driver, empty for table drives
    std::string remoteData;  // remote name of an attached drive
    std::string mountDir;    // private mount directory made by the layer ("" = none)
    bool attached = false;
    std::vector<std::string> curHost;   // current directory below the root, host names
    std::vector<std::string> curShown;  // the same as shown
};

void EnsureInit();
Drive* DriveAt(int index);  // 0 = A: .. 25 = Z:; null when unmapped
int CurrentDriveIndex();    // -1 when no drive is mapped
void SetCurrentDriveIndex(int index);
Drive& DriveSlot(int index);  // for attaching
std::string JoinHost(const std::string& root, const std::vector<std::string>& comps);
// 21 when the drive's root has gone (a vanished mount, a removed fixture), else the
// error of err.
APIRET DriveError(int driveIndex, int err, bool pathContext);
// Mount information of the file system holding a host path.
struct MountEntry {
    std::string mountPoint, fsType, source;
    unsigned major = 0, minor = 0;
    std::uint64_t id = 0;  // the mount's number (statx's stx_mnt_id)
};
bool MountOf(const std::string& hostPath, MountEntry& entry);
std::vector<MountEntry> ReadMountInfo();
void ReleaseAttachment(Drive& d);

// ---- Paths ----------------------------------------------------------------------

struct Resolved {
    int drive = -1;
    std::vector<std::string> host;   // components below the root
    std::vector<std::string> shown;  // the same as shown (last one as given when new)
    std::string hostPath;            // full host path
    bool exists = false;             // the last component exists (as a link at least)
    bool isRoot() const { return host.empty(); }
    std::string ParentHost() const;
};
enum : unsigned {
    kAllowWildcards = 1,  // the last component may hold * and ?
    kKeepLastAsGiven = 2, // do not look the last component up (wildcard pattern)
    kTrustExactWay = 4,   // take the directories on the way as named, unchecked: the
                          // caller opens the result and resolves again when that fails
};
// Resolves an OS/2 path: the drive, each component exactly first, then without regard
// to case (mangled names included); the last component need not exist.
APIRET Resolve(const std::string& path, Resolved& out, unsigned flags = 0);
// Resolve for a path that must name an existing file or directory: the drive's
// "not found" error when it does not.
APIRET ResolveExisting(const std::string& path, Resolved& out);
// Looks one shown component up in a host directory. found: the entry exists.
// mode: the entry's own type (lstat) when found.
APIRET LookupComponent(int drive, const std::string& dirHost, std::string_view shown,
                       std::string& hostName, bool& found, mode_t* mode = nullptr);
// Directory contents changed by the layer itself: keeps the lookup cache current.
void NoteAdded(const std::string& dirHost, const std::string& hostName);
void NoteRemoved(const std::string& dirHost, const std::string& hostName);
std::string Os2PathOf(int drive, const std::vector<std::string>& shown);
std::string ParentOf(const std::string& hostPath);
std::string BaseOf(const std::string& hostPath);

// ---- Host status ----------------------------------------------------------------

struct HostStat {
    mode_t mode = 0;  // of the target for a link
    std::uint64_t size = 0, blocks = 0;
    std::int64_t atime = 0, mtime = 0, btime = 0;
    bool hasBtime = false;
    bool isLink = false, dangling = false;
    bool isDir() const { return S_ISDIR(mode); }
};
// stat of dirfd/name (dirfd may be AT_FDCWD with a full path); follows a link for
// the attributes. Returns errno, 0 on success.
int StatAt(int dirfd, const char* name, HostStat& st);
void HostStatFromStatx(const struct statx& sx, HostStat& st);  // the object itself
int StatFd(int fd, HostStat& st);
// Writes the object's data and metadata through to the disk (errno, 0 on success).
int SyncPath(const char* hostPath);
// Stored attribute bits (hidden, system, archive) from user.DOSATTRIB.
std::uint16_t StoredBits(const char* hostPath);
std::uint16_t StoredBitsFd(int fd);
// The same for name in dirfd (hostPath may be null); err: errno of the read, 0 on success.
std::uint16_t StoredBitsAt(int dirfd, const char* name, const char* hostPath, int& err);
std::uint16_t AttributesOf(const HostStat& st, std::string_view hostName, std::uint16_t stored);
void ResetZoneCache();  // after a change of TZ
void PackTimestamp(std::int64_t seconds, FDATE& date, FTIME& time);
bool UnpackTimestamp(FDATE date, FTIME time, std::int64_t& seconds);
template <class T>
void FillDates(const HostStat& st, T& out)
{
    PackTimestamp(st.mtime, out.fdateLastWrite, out.ftimeLastWrite);
    PackTimestamp(st.atime, out.fdateLastAccess, out.ftimeLastAccess);
    if (st.hasBtime) {
        PackTimestamp(st.btime, out.fdateCreation, out.ftimeCreation);
    } else {
        out.fdateCreation = 0;
        out.ftimeCreation = 0;
    }
}

// ---- Handles --------------------------------------------------------------------

// The descriptor of an open file handle, -1 when the handle is not open.
int FileHandleFd(HFILE hf, int* drive = nullptr);

// ---- Extended attributes ----------------------------------------------------------

// EA list size of a host path (follows links) or descriptor; 4 = empty or unsupported.
std::uint32_t EaListSizeOfPath(const char* hostPath);
std::uint32_t EaListSizeOfFd(int fd);
// The stored attribute bits and the EA list size of a host path together; name is
// the same object relative to dirfd (AT_FDCWD: use hostPath alone; hostPath may be
// null with a real dirfd). withSize false: the stored bits only (cbList stays 4), which
// costs one listing where the object has no xattrs, less than reading a missing one.
// Returns errno of the xattr listing, 0 on success.
int XattrSummary(int dirfd, const char* name, const char* hostPath, std::uint16_t& stored, std::uint32_t& cbList,
                 bool withSize = true);
// getxattr of name in dirfd, links followed (hostPath may be null with a real dirfd).
long GetXattrAt(int dirfd, const char* name, const char* hostPath, const char* xattr, void* value,
                std::size_t size);
// Reads all EAs into a list (errno, 0 on success; ENOTSUP gives an empty list).
int ReadEas(const char* hostPath, int fd, FeaList& eas);
// Sets the list on a path or descriptor; returns an OS/2 code.
APIRET WriteEas(const char* hostPath, int fd, const FeaList& eas, int driveIndex);
bool IsLayerXattr(std::string_view xattrName);
// The stored attribute bits written (0 removes); errno, 0 on success.
int WriteStoredBits(const char* hostPath, std::uint16_t bits);

}  // namespace os2fs
