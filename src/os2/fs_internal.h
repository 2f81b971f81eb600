// Internals shared by the fs_*.cpp files of the file-system layer: the lock, the
// drive table, path resolution, name conversion, host status and simulated failures.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os2/dosfile.h"
#include "os2/os2host.h"

namespace os2fs {

// The layer's lock: the drive table (drives, current drives and directories,
// attachments) and whatever has no lock of its own. Recursive because public calls use
// each other. The handle table (fs_file.cpp), the lookup cache (fs_path.cpp), the
// mangled names (fs_names.cpp) and the simulated failures (fs_test.cpp) each have a
// lock of their own, taken last: none of those is held while another lock is taken,
// nor across a system call. Path lookups and the calls on open files run without this
// lock, so that threads opening and reading files do not wait on each other.
std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// True (with rc set) when a simulated failure is due for this call. detail is a
// second name the failure may be aimed at (a device request: "DSK_WRITETRACK").
bool Injected(const char* call, APIRET& rc, const char* detail = nullptr);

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
    bool configured = false; // given by KYP_DRIVES (may be detached; never unmounted)
    bool remote = false;     // on a network file system: queries are bounded in time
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
// The mount holding a host path, found by its path alone (no call reaches the file
// system, so a dead server cannot hold it up); false when none is known.
bool MountByPath(const std::string& hostPath, const std::vector<MountEntry>& mounts, MountEntry& entry);
bool IsRemoteType(const std::string& fsType);
// The driver name DosQFSAttach reports for a host file-system type ("EXT4", "SSHFS").
std::string FsdNameOfType(const std::string& fsType);

// ---- Attachments (fs_attach.cpp) --------------------------------------------------

// Unmounts what the layer mounted for the drive (lazily when it is busy: the table is
// being rebuilt) and forgets the drive.
void ReleaseAttachment(Drive& d);
// Releases the mounts that runs killed before they could do it themselves left in the
// private mount directory.
void CleanDeadRuns();
// Runs work (host calls on copies of what it needs, never the layer's state) on a
// helper thread and waits for it at most limitMs. False when it did not finish: the
// work goes on alone and is dropped when it ends. While the work of an earlier call
// with the same key still runs, a call fails at once, so a dead server gathers no
// threads. err: what work returned (an errno value, 0 for success).
bool BoundedHostCall(const std::string& key, const std::function<int()>& work, int& err, int limitMs);
// The time a query of a remote drive may take before the drive counts as not ready.
constexpr int kRemoteQueryMs = 3000;
// An errno value of a call on a remote drive as an OS/2 code: a server that is gone
// or does not answer makes the drive not ready (21).
APIRET RemoteError(int err, bool pathContext);

// ---- Paths ----------------------------------------------------------------------

struct Resolved {
    int drive = -1;                  // -1: a host path in the host form (below)
    std::vector<std::string> host;   // components below the root
    std::vector<std::string> shown;  // the same as shown (last one as given when new)
    std::string hostPath;            // full host path
    bool exists = false;             // the last component exists (as a link at least)
    // The lstat of the last component where the lookup made one: a caller that needs
    // the object's status need not ask again unless it is a link.
    struct stat lst {};
    bool haveLst = false;
    // The status of what the path names (through a link); errno, 0 on success.
    int Status(struct stat& st) const;
    bool isRoot() const { return host.empty(); }
    std::string ParentHost() const;
};
enum : unsigned {
    kAllowWildcards = 1,  // the last component may hold * and ?
    kKeepLastAsGiven = 2, // do not look the last component up (wildcard pattern)
    kTrustExactWay = 4,   // take the directories on the way as named, unchecked: the
                          // caller opens the result and resolves again when that fails
    kAllowHostForm = 8,   // the path may be in the host form (below)
    kExpectNew = 16,      // the last component is mostly new (a file about to be made)
    kRememberResult = 32, // the calls that follow will name the same path again
};
// The host form names a host path that no drive covers: "\\.\" and the host path's
// components as shown, "\\.\home\user\.config\kyp2\KYP.INI" for
// /home/user/.config/kyp2/KYP.INI. DosSearchPath hands such names out for the
// directories of a search path that lie outside the drive table, so that settings,
// help and message files there are still read; the calls that read a file found that
// way take it. Elsewhere the form is a network name (53).
inline constexpr const char* kHostFormPrefix = "\\\\.\\";
bool IsHostForm(std::string_view path);
std::string HostFormOf(const std::vector<std::string>& shown);
// The name of a resolved path: its OS/2 path, or its host form.
std::string NameOf(const Resolved& r);
// Resolves an OS/2 path: the drive, each component exactly first, then without regard
// to case (mangled names included); the last component need not exist. Runs without
// the layer's lock (it takes it only to copy what it needs of the drive table).
APIRET Resolve(const std::string& path, Resolved& out, unsigned flags = 0);
// The resolution this thread remembered for path when it was opened for writing
// (kRememberResult), without a look at the object: for a call whose own system call
// fails where that object is not there, and which then resolves the path as usual.
bool RememberedResolution(const std::string& path, Resolved& out);
// Resolve for a path that must name an existing file or directory: the drive's
// "not found" error when it does not.
APIRET ResolveExisting(const std::string& path, Resolved& out, unsigned flags = 0);
// Looks one shown component up in a host directory. found: the entry exists.
// status: the entry's own (lstat) when found. expectNew: the name is mostly not there
// (a kept listing may then save the look at it). exact: the host name is the name as
// given.
APIRET LookupComponent(int drive, const std::string& dirHost, std::string_view shown, std::string& hostName,
                       bool& found, struct stat* status = nullptr, bool expectNew = false, bool* exact = nullptr);
// Directory contents changed by the layer itself: keeps the lookup cache current.
// Called within a DirChange.
void NoteAdded(const std::string& dirHost, const std::string& hostName);
void NoteRemoved(const std::string& dirHost, const std::string& hostName);
// A change of names the layer makes, from just before its system call until it has
// been noted. While another one is under way on some thread, a note cannot tell
// whether the directory's new status counts that other change, which its listing
// does not hold yet: the kept listing is then dropped, not made current.
class DirChange {
public:
    DirChange();
    ~DirChange();
    DirChange(const DirChange&) = delete;
    DirChange& operator=(const DirChange&) = delete;
};
// The memory bounds of the lookup cache (fs_path.cpp): a directory's names are kept
// whole up to the first, as hashes beyond it; all listings together stay within the
// second. Tests lower them (0 restores the default); setting them empties the cache.
inline constexpr std::size_t kDefaultFullListingBytes = 512 * 1024;
inline constexpr std::size_t kDefaultListingCacheBytes = 2 * 1024 * 1024;
void SetListingCacheBounds(std::size_t fullListingBytes, std::size_t cacheBytes);
std::size_t ListingCacheBytes();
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
struct HandleInfo {
    int fd = -1;
    int drive = -1;        // -1 for a device
    bool regular = false;  // a file on a drive
    bool socket = false;   // the printer pipe: written with send
};
bool FileHandleInfo(HFILE hf, HandleInfo& info);  // false when the handle is not open
// NUL, PRN, LPTn, COMn (with any directory or extension): DosOpen opens the device.
bool IsDevicePath(const std::string& name);
// Test switch: the block copy uses read and write only.
bool CopyRangeDisabled();
// Files of this process open on a drive.
int FilesOpenOnDrive(int drive);

// ---- Direct access (fs_dasd.cpp) ------------------------------------------------

// A drive's device or image file held open by DosOpen with OPEN_FLAGS_DASD.
struct DasdHandle {
    std::string path;          // the device or image file of the drive table
    int drive = -1;
    bool blockDevice = false;
    bool writeProtected = false;  // the medium cannot be written (19)
    bool readAccess = false;      // opened for reading only (writes give 5)
    bool locked = false;          // DSK_LOCKDRIVE
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint64_t size = 0;       // bytes
    bool haveGeometry = false;    // the medium's geometry below was read
    std::uint16_t bytesPerSector = 0, sectorsPerTrack = 0, heads = 0;
    std::uint64_t totalSectors = 0;
};
// Opens the drive's device or image: exclusive, 108 when another holder has it (or a
// block device is mounted), 50 when the drive has none, 21 when it is not there.
APIRET OpenDasd(int drive, bool readOnly, int& fd, std::shared_ptr<DasdHandle>& handle);
// 21 when the image or device opened is no longer the drive's (removed, replaced).
APIRET DasdPresent(const DasdHandle& h);
// The direct-access state of a handle (null when the handle is not a drive) and its
// descriptor (-1 when the handle is not open).
std::shared_ptr<DasdHandle> DasdOf(HFILE hf, int& fd);
// DosDevIOCtl category 8.
APIRET DiskIOCtl(void* data, std::size_t dataSize, const void* parms, std::size_t parmSize,
                 std::uint16_t function, HFILE hf);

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

// ---- Share locks ------------------------------------------------------------------

// Whether the file (open as fd, or to be opened) may be held with a share lock by some
// program: the system's lock table has a flock entry, or could not be read. The table is
// read again when it is older than 2 ms or this process has taken a lock since, so a
// delete of many files spares the open and the lock test of each while nobody holds any.
bool ShareLocksMayExist();
// Call after every flock this process takes (its own locks are always seen at once).
void NoteShareLockTaken();

}  // namespace os2fs
