// File-system calls of the OS/2 layer: drives, current directories, paths, listing,
// files, path information, extended attributes, file-system information and
// DosSearchPath. Paths are OS/2 paths in the program's code page ("C:\DIR\FILE.TXT",
// "X:A", "\A", "A\B", "."/".."; "/" is accepted as a separator). The layer maps
// them onto the host through the drive table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os2/os2def.h"

// ---- Drives and current directories -------------------------------------------

// Drive numbers: 1 = A: .. 26 = Z:; 0 means "the current drive" where a call takes it.
APIRET DosQCurDisk(std::uint16_t& drive, std::uint32_t& logicalMap);  // map bit 0 = A:
APIRET DosSelectDisk(std::uint16_t drive);                            // 15 when unmapped
// The drive's current directory without drive and leading backslash ("" at the root).
APIRET DosQCurDir(std::uint16_t drive, std::string& dir);
// 206 when the directory's full path leaves no room for a name in it (over 257).
APIRET DosChDir(const std::string& path);
// The OS/2 path of an absolute host path lying inside a drive ("/srv/data/Docs" is
// "D:\Docs" with D: at /srv/data; names shown as listings show them, mangled ones
// included). "." and ".." are taken as written, then links, so a path through a link
// to a drive's root is found too. A last component with wildcards stays as given.
// 3 when the path lies on no drive, 206 when the OS/2 path would be too long.
APIRET DosHostPathToOs2(const std::string& hostPath, std::string& os2Path);
// Builds the drive table afresh (KYP_DRIVES, else the host's mounted file systems)
// with the start-up drive and directory taken from the working directory, releasing
// the drives attached during the run. The layer does this itself on first use; tests
// call it after changing KYP_DRIVES.
void Os2ReloadDriveTable();
// What is wrong with KYP_DRIVES in the table in use: one line per problem, each
// naming KYP_DRIVES and what is wrong ("KYP_DRIVES: \"C=data\" gives drive C: a
// relative directory: it must start with /"); empty when nothing is (and always for
// the table of the mounted file systems). A wrong entry is left out, the others are
// used. drives: how many drives are mapped. 15 when none is: the program cannot run.
APIRET DosQDriveTableProblems(std::vector<std::string>& problems, std::uint16_t& drives);

// ---- Listing ------------------------------------------------------------------

using HDIR = std::uint16_t;
constexpr HDIR HDIR_SYSTEM = 0x0001;
constexpr HDIR HDIR_CREATE = 0xFFFF;

// One found entry (FILEFINDBUF level 1; level 2 adds cbList).
struct FileFindBuf {
    FDATE fdateCreation = 0;
    FTIME ftimeCreation = 0;
    FDATE fdateLastAccess = 0;
    FTIME ftimeLastAccess = 0;
    FDATE fdateLastWrite = 0;
    FTIME ftimeLastWrite = 0;
    std::uint64_t cbFile = 0;       // size in bytes
    std::uint64_t cbFileAlloc = 0;  // allocated size in bytes
    std::uint16_t attrFile = 0;     // FILE_* bits
    std::uint32_t cbList = 0;       // level 2: size of the EA list (4 = empty)
    std::string achName;            // the name as the program shows it (code page)
};

// pattern: path with wildcards in the last component; attr: FILE_HIDDEN, FILE_SYSTEM,
// FILE_DIRECTORY select those besides normal files. hdir: HDIR_CREATE in, the new
// handle out. count: in entries wanted, out entries returned (the layer returns one
// per call). level: 1 or 2. 18 when nothing (more) matches.
APIRET DosFindFirst2(const std::string& pattern, HDIR& hdir, std::uint16_t attr,
                     FileFindBuf& buf, std::uint16_t& count, std::uint16_t level);
APIRET DosFindFirst(const std::string& pattern, HDIR& hdir, std::uint16_t attr,
                    FileFindBuf& buf, std::uint16_t& count);
APIRET DosFindNext(HDIR hdir, FileFindBuf& buf, std::uint16_t& count);
APIRET DosFindClose(HDIR hdir);
// A whole search in one call: found holds exactly the records DosFindFirst2 and then
// DosFindNext would give, one by one, for the same pattern, attr and level, in their
// order (mangled names are registered as those calls register them). It is faster
// for a large directory: the directory is read in large pieces and its entries are
// looked at by a few threads side by side, joined before the call returns. Errors are
// those of DosFindFirst2 (18 when nothing matches); when reading the directory fails
// part-way, found holds the records read before and the call gives the error.
APIRET DosFindAll(const std::string& pattern, std::uint16_t attr, std::uint16_t level,
                  std::vector<FileFindBuf>& found);

// ---- Tree walks ---------------------------------------------------------------

// A walk lists a directory and everything below it on worker threads and hands the
// directories to the caller one at a time, on the caller's thread, in the order of a
// walk with one thread: a directory's whole listing, then each of its subdirectories
// in listing order with everything below it. So a tree built from the results is
// the same whatever the number of workers. Entries are the records DosFindFirst2
// level 2 gives (names shown or mangled as listings show them, attributes, sizes,
// dates), without "." and "..". A link is listed (FILE_LINK) and never entered; a
// pseudo file system mounted below the start (proc, sysfs, devtmpfs, tmpfs,
// cgroup, ...) and a directory that is one of its own ancestors (a bind mount) are
// listed and not entered. Depth and directory sizes have no limit; counts and
// indices are 32-bit.
//
//   HWALK hw;  DosWalkOpen("C:\\", {WALK_EAS_DIRS, 0, false}, hw);   // a tree scan
//   WalkDir d; while (DosWalkNext(hw, d) == 0) { ... d.rc, d.entries ... }
//   DosWalkClose(hw);   // also in the middle, to stop the walk
//
// A handle is used by one thread at a time. Every handle DosWalkOpen gives must be
// closed with DosWalkClose, which stops the workers, waits for them and frees
// everything; results not yet taken are dropped.

using HWALK = std::uint16_t;

// WalkOptions::fsEas: whose EA list size (cbList) the walk asks for. It costs an
// xattr listing per entry asked for; cbList is 0 where it was not asked.
enum : std::uint16_t {
    WALK_EAS_NONE = 0x0000,
    WALK_EAS_DIRS = 0x0001,   // each directory entry (the tree scan's EA bytes)
    WALK_EAS_FILES = 0x0002,  // each other entry (File Find's EA-size test)
    WALK_EAS_ALL = 0x0003,
};
struct WalkOptions {
    std::uint16_t fsEas = WALK_EAS_NONE;
    std::uint16_t cThreads = 0;  // workers: 0 = one per processor, 1 = one (a plain walk)
    // false: entries that are no directory carry the attributes of their mode and name
    // only (read-only, hidden for a dot name, link), not the stored hidden, system and
    // archive bits, unless their EA size is asked for; saves an xattr read per file
    // for callers that look at sizes only (the tree scan, disk usage).
    bool fFileAttrs = true;
};

// WalkEntry::fsWalk: what the walk does with the entry.
enum : std::uint8_t {
    WALK_LEAF = 0,         // not a directory, or a link: never entered
    WALK_ENTERED = 1,      // a directory whose own result comes later (unless skipped)
    WALK_NOT_ENTERED = 2,  // a directory on a pseudo file system, or one of its own ancestors
};
struct WalkEntry : FileFindBuf {
    std::uint8_t fsWalk = WALK_LEAF;
};

constexpr std::uint32_t WALK_NO_PARENT = 0xFFFFFFFF;

// One directory of the walk.
struct WalkDir {
    std::uint32_t iDir = 0;     // 0 for the start directory, then 1, 2, ... in walk order
    std::uint32_t iParent = WALK_NO_PARENT;  // iDir of the directory holding it
    std::uint32_t iEntry = 0;   // its index in the parent's entries
    std::uint32_t level = 0;    // depth below the start directory
    APIRET rc = NO_ERROR;       // why it could not be listed (whole or in part): 3 it has
                                // gone, 5 access denied, 21 the drive has gone, ...
    std::string achPath;        // its OS/2 path (C:\ or C:\OS2\SYSTEM), of any length
    std::vector<WalkEntry> entries;  // in the host's listing order
};

// path: an existing directory (a link to one is followed for the start). 3 when it is
// not there or no directory; errors of the directories themselves come as results.
APIRET DosWalkOpen(const std::string& path, const WalkOptions& options, HWALK& hwalk);
// The next directory; 18 when the walk is complete. timeoutMs: how long to wait for
// it (-1 = until it is there); 121 when it is not there yet (call again, or close).
APIRET DosWalkNext(HWALK hwalk, WalkDir& dir, std::int32_t timeoutMs = -1);
// The subdirectory at entries[iEntry] of the directory DosWalkNext gave last is not
// entered: its result and everything below it never come. 87 for an index out of range.
APIRET DosWalkSkip(HWALK hwalk, std::uint32_t iEntry);
APIRET DosWalkClose(HWALK hwalk);

// Disk usage of a directory and everything below it, by a walk.
struct TreeUsage {
    std::uint64_t cbFiles = 0;     // sum of the sizes of every entry that is no directory
    std::uint64_t cbAlloc = 0;     // the same, allocated sizes
    std::uint32_t cFiles = 0;      // entries that are no directory
    std::uint32_t cDirs = 0;       // directories listed, the start included
    std::uint32_t cErrors = 0;     // directories that could not be listed (whole or in part)
};
APIRET DosQTreeUsage(const std::string& path, TreeUsage& usage, std::uint16_t cThreads = 0);

// ---- Files --------------------------------------------------------------------

using HFILE = std::uint16_t;

// openFlag (what to do when the file exists / is new):
enum : std::uint16_t {
    OPEN_ACTION_FAIL_IF_EXISTS = 0x0000,
    OPEN_ACTION_OPEN_IF_EXISTS = 0x0001,
    OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002,
    OPEN_ACTION_FAIL_IF_NEW = 0x0000,
    OPEN_ACTION_CREATE_IF_NEW = 0x0010,
};
// openMode: access, sharing, inheritance, flags.
enum : std::uint16_t {
    OPEN_ACCESS_READONLY = 0x0000,
    OPEN_ACCESS_WRITEONLY = 0x0001,
    OPEN_ACCESS_READWRITE = 0x0002,
    OPEN_SHARE_DENYREADWRITE = 0x0010,
    OPEN_SHARE_DENYWRITE = 0x0020,
    OPEN_SHARE_DENYREAD = 0x0030,
    OPEN_SHARE_DENYNONE = 0x0040,
    OPEN_FLAGS_NOINHERIT = 0x0080,
    OPEN_FLAGS_FAIL_ON_ERROR = 0x2000,
    OPEN_FLAGS_WRITE_THROUGH = 0x4000,
    OPEN_FLAGS_DASD = 0x8000,
};
// action out:
enum : std::uint16_t { FILE_EXISTED = 1, FILE_CREATED = 2, FILE_TRUNCATED = 3 };

// A host FIFO, socket or device inside a drive is no file: opening one gives 5 at once
// (it never waits for a peer). The device names NUL, PRN, LPTn and COMn open devices.
APIRET DosOpen(const std::string& name, HFILE& hf, std::uint16_t& action, std::uint64_t size,
               std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode);
struct FeaList;  // below
// As DosOpen; a file it creates gets the EAs of the list (null: none).
APIRET DosOpen2(const std::string& name, HFILE& hf, std::uint16_t& action, std::uint64_t size,
                std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode,
                const FeaList* eas);
APIRET DosRead(HFILE hf, void* buf, std::uint32_t len, std::uint32_t& bytesRead);
APIRET DosWrite(HFILE hf, const void* buf, std::uint32_t len, std::uint32_t& bytesWritten);
enum : std::uint16_t { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };
APIRET DosChgFilePtr(HFILE hf, std::int64_t distance, std::uint16_t method, std::uint64_t& newPos);
APIRET DosClose(HFILE hf);

// Copies up to maxBytes from the source's current position to the target's and
// advances both; copied is the count the target gained. The end of the source is a
// call that returns 0 with copied 0. The kernel copies where it can (copy_file_range),
// else the layer reads and writes through a buffer of its own. Holes of a sparse
// source stay holes in a target that has nothing beyond its position, and count as
// copied; the target's size always follows its position, so a hole at the end stays.
// On an error, copied says what the target holds from this call, both positions stand
// just after it (calling again goes on from there), and failedSide tells whose call
// failed: the source (a read) or the target (a write: 112 for a full disk or a short
// write). For the layer's simulated failures each call counts as one DosRead and, when
// there is data to move, one DosWrite; a failure set for "DosCopyBlock" fails the whole
// call before anything moves, on the source side.
enum : std::uint16_t { COPY_SIDE_NONE = 0, COPY_SIDE_SOURCE = 1, COPY_SIDE_TARGET = 2 };
APIRET DosCopyBlock(HFILE source, HFILE target, std::uint64_t maxBytes, std::uint64_t& copied,
                    std::uint16_t& failedSide);
// What the host keeps of a file beyond the OS/2 calls, carried from source to target
// after the copy's dates (DosSetPathInfo) and attribute word (DosSetFileMode) are set:
// the permission bits (the read-only state the attribute word gave the target wins:
// where it agrees with the source, the source's bits are kept exactly), the owner and
// group where the process may give them (else the set-ID bits are dropped), the exact
// write and access times where the dates set agree with the source's, the layer's own
// attribute xattrs, ACLs and the other system xattrs the target's file system takes,
// and user xattrs too large to travel as EAs. What the target's file system cannot keep
// is left out silently, as cp -a does.
APIRET DosCopyMetadata(const std::string& source, const std::string& target);
// The same from the open source of a file copy (it needs no lookup of the source's
// path, and takes what it carries from the very file copied). The target is closed.
APIRET DosCopyMetadata(HFILE source, const std::string& target);
// Whether two paths name one host object (after case-insensitive resolution, through
// links, drive letters on the same directory and hard links). A path that does not
// exist, and a device name, names no file: 0 with same false.
APIRET DosQSameFile(const std::string& path1, const std::string& path2, bool& same);

APIRET DosDelete(const std::string& name);  // 5 for a read-only file
APIRET DosMove(const std::string& from, const std::string& to);  // never replaces; 17 across file systems
APIRET DosMkDir(const std::string& name);
APIRET DosRmDir(const std::string& name);

// ---- Path and file information ------------------------------------------------

// FILESTATUS (levels 1 and 2; level 2 adds cbList).
struct FileStatus {
    FDATE fdateCreation = 0;
    FTIME ftimeCreation = 0;
    FDATE fdateLastAccess = 0;
    FTIME ftimeLastAccess = 0;
    FDATE fdateLastWrite = 0;
    FTIME ftimeLastWrite = 0;
    std::uint64_t cbFile = 0;
    std::uint64_t cbFileAlloc = 0;
    std::uint16_t attrFile = 0;
    std::uint32_t cbList = 0;
};

APIRET DosQFileInfo(HFILE hf, std::uint16_t level, FileStatus& info);
APIRET DosQPathInfo(const std::string& path, std::uint16_t level, FileStatus& info);  // levels 1, 2
// Level 4: every EA of the object in the FEALIST byte layout (see DosQPathEAs below);
// bufferSize is the room the caller offers: 111 when the list is longer.
APIRET DosQPathInfo(const std::string& path, std::uint16_t level, std::vector<std::uint8_t>& feaList,
                    std::uint32_t bufferSize);
APIRET DosQFileInfo(HFILE hf, std::uint16_t level, std::vector<std::uint8_t>& feaList,
                    std::uint32_t bufferSize);
// DosSetPathInfo flags: write the change through to the disk before returning.
constexpr std::uint16_t DSPI_WRTTHRU = 0x0010;
// Level 1 sets the dates and times (a zero date leaves that stamp alone); the
// attribute word is set with DosSetFileMode.
APIRET DosSetPathInfo(const std::string& path, std::uint16_t level, const FileStatus& info,
                      std::uint16_t flags = 0);
APIRET DosQFileMode(const std::string& path, std::uint16_t& attr);
APIRET DosSetFileMode(const std::string& path, std::uint16_t attr);
// Level 1 wildcard renaming: applies the wildcards of edit to source ("*.BAK" on "A.TXT" is "A.BAK").
APIRET DosEditName(std::uint16_t level, const std::string& source, const std::string& edit,
                   std::string& target);

// ---- Extended attributes ------------------------------------------------------

// One EA (FEA): flags (critical bit 0x80, always 0 on this host), name, value bytes
// (the value holds the EA's type word first).
struct Fea {
    std::uint8_t fEA = 0;
    std::string name;
    std::vector<std::uint8_t> value;
};
struct FeaList {
    std::vector<Fea> list;
};
// Size of an EA list as the file system reports it: 4 + per EA 5 + name + value (4 = empty).
std::uint32_t FeaListSize(const FeaList& eas);

// Level 4 of DosQPathInfo / DosQFileInfo: the EAs in the OS/2 FEALIST byte layout
// (ULONG cbList, then per entry BYTE fEA, BYTE cbName, USHORT cbValue, name, NUL, value).
// 111 when the buffer is too small (the needed size is in needed).
APIRET DosQPathEAs(const std::string& path, std::vector<std::uint8_t>& buffer,
                   std::uint32_t bufferSize, std::uint32_t& needed);
APIRET DosQPathEAList(const std::string& path, FeaList& eas);  // the same, as records
APIRET DosQFileEAList(HFILE hf, FeaList& eas);
// Sets each EA of the list; an entry with an empty value removes that EA.
APIRET DosSetPathEAs(const std::string& path, const FeaList& eas);
APIRET DosSetFileEAs(HFILE hf, const FeaList& eas);
// Level 2 of DosSetPathInfo: the same as DosSetPathEAs (DSPI_WRTTHRU in flags
// writes the EAs through to the disk).
APIRET DosSetPathInfo(const std::string& path, std::uint16_t level, const FeaList& eas,
                      std::uint16_t flags = 0);
// The FEALIST byte layout of a list, and back (255 when the bytes are not a
// consistent list).
std::vector<std::uint8_t> FeaListToBytes(const FeaList& eas);
APIRET FeaListFromBytes(const std::uint8_t* data, std::size_t size, FeaList& eas);

// ---- File-system information --------------------------------------------------

struct FsAllocate {  // level 1
    std::uint32_t idFileSystem = 0;
    std::uint64_t cSectorUnit = 0;  // sectors per allocation unit
    std::uint64_t cUnit = 0;        // units in all
    std::uint64_t cUnitAvail = 0;   // units free for the user
    std::uint16_t cbSector = 512;
};
struct FsInfo {  // level 2
    FDATE fdateCreation = 0;
    FTIME ftimeCreation = 0;
    std::string volumeLabel;  // at most 11 characters
};
APIRET DosQFSInfo(std::uint16_t drive, std::uint16_t level, FsAllocate& alloc);  // level 1
APIRET DosQFSInfo(std::uint16_t drive, std::uint16_t level, FsInfo& info);       // level 2
APIRET DosSetFSInfo(std::uint16_t drive, std::uint16_t level, const FsInfo& info);

// DosQFSAttach: the device name is "X:"; ordinal and level as OS/2 (level 1).
struct FsAttachInfo {
    std::uint16_t iType = 0;   // 3 local, 4 remote (FSAT_*)
    std::string deviceName;    // "C:"
    std::string fsdName;       // "EXT4", "SSHFS", ...
    std::string fsaData;       // remote name for an attached or remote drive
};
APIRET DosQFSAttach(const std::string& device, std::uint16_t ordinal, std::uint16_t level,
                    FsAttachInfo& info);
enum : std::uint16_t { FS_ATTACH = 0, FS_DETACH = 1 };
// device "X:"; data is the remote name, plain or as OS/2's attach data (a 16-bit count
// of names, 1, then the name and a zero byte); fsd and data by driver:
//   LOCAL  a host directory or an OS/2 path, mapped like SUBST;
//   SSHFS  [user@]host:[path] mounted with sshfs (ssh keys or agent; KYP_SSH_CONFIG
//          names an ssh configuration file to use instead of the user's own);
//   LAN, SMB, CIFS  \\server\share[\path] mounted with mount.cifs, as a guest unless
//          $XDG_CONFIG_HOME/kyp2/cifs/SERVER (or .../cifs/default) is a credentials
//          file of mode 0600;
//   NFS    server:/export mounted with mount.nfs.
// Attach: 252 for another driver, 85 for a letter in use, 87 for a name that is an
// option, holds a password or an option separator, 50 when the helper or the
// kernel's support is missing, 53/65/67 when the server is not reached / refuses the
// credentials / has no such path, 54 when it does not answer in about 15 s. A failed
// attach leaves no letter and no mount point.
// Detach (data empty, fsd the drive's own driver): only drives attached in this run
// and those of KYP_DRIVES (whose folders stay as they are), never the host's root or
// the boot drive (5); 16 for the current drive; 32 while files are open on a mount.
APIRET DosFSAttach(const std::string& device, const std::string& fsd, const std::string& data,
                   std::uint16_t flag);

// ---- Search path --------------------------------------------------------------

enum : std::uint16_t {
    SEARCH_PATH = 0x0000,             // pathRef is a list of directories
    SEARCH_CUR_DIRECTORY = 0x0001,    // look in the current directory first
    SEARCH_ENVIRONMENT = 0x0002,      // pathRef names an environment variable
    SEARCH_IGNORENETERRS = 0x0004,
};
// Host directories of the list that lie on a drive are searched under their OS/2
// path; the others too, so that the user's settings and help files are found whatever
// the drive table maps. result: the OS/2 path of the file found, or for a file outside
// every drive its host form: "\\.\" and the host path with "\" as separator
// ("\\.\home\ann\.config\kyp2\KYP.INI"). DosOpen opens a host-form name for
// reading (read-only access, open if it exists, fail if new; anything else gives 5),
// DosQPathInfo and DosQFileMode query it; every other call takes it for a network
// name (53). 2 when not found.
APIRET DosSearchPath(std::uint16_t control, const std::string& pathRef, const std::string& name,
                     std::string& result);
// When DPATH is not set, sets it to the user's and the system's configuration folders
// and the installed data folders: the install prefix's share/kyp2, then the share/kyp2
// beside the program's own bin/ when that is another (host directories separated by
// ':'). The layer calls it on first use; calling it again changes nothing.
void DosSetDefaultDPath();
