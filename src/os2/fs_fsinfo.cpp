// File-system information: DosQFSInfo (allocation from statvfs, the volume label),
// DosSetFSInfo (the label as user.KYP.VOLUME on the drive root) and DosQFSAttach (the
// file-system type and remote name). A drive on a network file system is asked on a
// helper thread with a time limit, without the layer's lock, so that a server that has
// gone makes the drive "not ready" instead of holding the program.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "os2/codepage.h"
#include "os2/fs_internal.h"

namespace os2fs {
namespace {

// Read by both DosQFSInfo paths and written by DosSetFSInfo. The value is host text without a
// terminating null, so its length comes from the xattr call.
constexpr const char* kVolumeXattr = "user.KYP.VOLUME";

// 0 selects the current drive and other numbers count from 1, so 3 (C:) gives index 2.
int DriveIndexOf(std::uint16_t drive)
{
    return drive == 0 ? CurrentDriveIndex() : static_cast<int>(drive) - 1;
}

// The root of a mapped drive that is there; 15 or 21 otherwise.
APIRET ReadyRoot(int index, const Drive*& d)
{
    // d points into the drive table, so callers hold the layer's lock for as long as they use it.
    // It is set even when the result is ERROR_NOT_READY.
    d = DriveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    struct stat st {};
    if (::stat(d->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
    return NO_ERROR;
}

// Host text to the code page, unknown characters as '_'.
std::string ToCodePage(std::string_view text, std::size_t maxChars)
{
    // maxChars limits the bytes produced, one per decoded character, so a two-byte UTF-8 letter
    // uses up only one of a label's 11 places.
    std::string out;
    while (!text.empty() && out.size() < maxChars) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(text, cp);
        std::uint8_t b = '_';
        // Length 0 means the bytes do not decode. Stepping over one byte, shown as '_', keeps the
        // loop moving; without it text would never shrink.
        if (len == 0) len = 1;
        else if (cp >= 0x20 && !UnicodeToCodePage(cp, b)) b = '_';
        else if (cp < 0x20) b = '_';
        out.push_back(static_cast<char>(b));
        text.remove_prefix(len);
    }
    return out;
}

std::string FromCodePage(std::string_view text)
{
    std::string out;
    // Control codes and 0x7F keep their own value as code points; only the other bytes go through
    // the code page table.
    for (unsigned char c : text) AppendUtf8(out, c < 0x20 || c == 0x7F ? c : CodePageToUnicode(c));
    return out;
}

// The label /dev/disk/by-label gives the device the drive's file system is on.
std::string DeviceLabel(const std::string& root)
{
    MountEntry m;
    // Only a source under /dev/ can match a by-label link; for a network or virtual file system
    // the label stays empty.
    if (!MountOf(root, m) || m.source.rfind("/dev/", 0) != 0) return {};
    char want[PATH_MAX];
    // The mount source may itself be a link, so both sides are resolved to the real device node
    // before they are compared.
    if (!::realpath(m.source.c_str(), want)) return {};
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (!dir) return {};
    std::string label;
    while (struct dirent* de = ::readdir(dir)) {
        if (de->d_name[0] == '.') continue;
        const std::string link = std::string("/dev/disk/by-label/") + de->d_name;
        char real[PATH_MAX];
        if (::realpath(link.c_str(), real) && std::string(real) == want) {
            // udev writes unsafe bytes as \xNN.
            const std::string raw = de->d_name;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // For "My\x20Disk" the match is at i = 2: "20" is read as hex and gives a space,
                // then i += 3 and the loop's own step pass all four characters. The bound makes
                // sure both digits are there.
                if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
                    label.push_back(static_cast<char>(std::strtol(raw.substr(i + 2, 2).c_str(), nullptr, 16)));
                    i += 3;
                } else {
                    label.push_back(raw[i]);
                }
            }
            break;
        }
    }
    ::closedir(dir);
    return label;
}

// Only SMB sources are rewritten, "//server/share" to "\\server\share"; another source, such as
// NFS "host:/path", is returned as mounted.
std::string RemoteNameOf(const MountEntry& m)
{
    std::string s = m.source;
    if ((m.fsType == "cifs" || m.fsType == "smb3") && s.rfind("//", 0) == 0) {
        for (char& c : s) {
            if (c == '/') c = '\\';
        }
    }
    return s;
}

// What a query of a drive needs, copied so that a remote drive can be asked without
// the layer's lock.
struct DriveView {
    std::string root, label, fsdName, remoteData;
    bool remote = false, attached = false;
};

// The lock is released on return, so v is a snapshot and the drive may change afterwards. The
// local branches of DosQFSInfo therefore look the drive up again with ReadyRoot under their own
// lock.
APIRET ViewDrive(int index, DriveView& v)
{
    Guard g(Lock());
    EnsureInit();
    const Drive* d = DriveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    v.root = d->root;
    v.label = d->label;
    v.fsdName = d->fsdName;
    v.remoteData = d->remoteData;
    v.remote = d->remote;
    v.attached = d->attached;
    return NO_ERROR;
}

// A stat of a remote drive's root within the time limit: 0, an errno value, or
// ETIMEDOUT when the server does not answer in time.
int BoundedRootCheck(const std::string& root)
{
    int err = 0;
    // The lambda takes its own copy of root because the call may still be running after the time
    // limit, when this function has returned. err counts only when the call finished.
    const bool done = BoundedHostCall(
        root,
        [root] {
            struct stat st {};
            if (::stat(root.c_str(), &st) != 0) return errno;
            return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        },
        err, kRemoteQueryMs);
    return done ? err : ETIMEDOUT;
}

}  // namespace
}  // namespace os2fs

using namespace os2fs;

APIRET DosQFSInfo(std::uint16_t drive, std::uint16_t level, FsAllocate& alloc)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFSInfo", rc)) return rc;
    if (level != 1) return ERROR_INVALID_LEVEL;
    const int index = DriveIndexOf(drive);
    DriveView v;
    if ((rc = ViewDrive(index, v)) != NO_ERROR) return rc;
    struct statvfs vfs {};
    if (v.remote) {
        // The helper may still be inside statvfs after the wait is given up. Shared ownership
        // keeps the buffer alive for it, which a local variable here would not.
        auto out = std::make_shared<struct statvfs>();
        int err = 0;
        const std::string root = v.root;
        if (!BoundedHostCall(root, [root, out] { return ::statvfs(root.c_str(), out.get()) == 0 ? 0 : errno; }, err,
                             kRemoteQueryMs))
            return ERROR_NOT_READY;
        // A timeout has already returned ERROR_NOT_READY; this is an answer that came in time but
        // reports a failure.
        if (err) return RemoteError(err, true);
        vfs = *out;
    } else {
        Guard g(Lock());
        const Drive* d = nullptr;
        if ((rc = ReadyRoot(index, d)) != NO_ERROR) return rc;
        if (::statvfs(d->root.c_str(), &vfs) != 0) return DriveError(index, errno, true);
    }
    // statvfs counts blocks in units of f_frsize; f_bsize stands in where the file system leaves
    // that at 0.
    const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    alloc = FsAllocate{};
    alloc.idFileSystem = static_cast<std::uint32_t>(vfs.f_fsid);
    alloc.cbSector = 512;
    // With 4096-byte units this gives 8 sectors per unit and the block counts pass through
    // unchanged.
    if (unit >= 512) {
        alloc.cSectorUnit = unit / 512;
        alloc.cUnit = vfs.f_blocks;
        alloc.cUnitAvail = vfs.f_bavail;  // what the user may fill, not what root may
    } else {
        // Units smaller than a sector are converted to whole sectors: 1000 blocks of 256 bytes
        // become 500 units of one sector.
        alloc.cSectorUnit = 1;
        alloc.cUnit = vfs.f_blocks * unit / 512;
        alloc.cUnitAvail = vfs.f_bavail * unit / 512;
    }
    return NO_ERROR;
}

APIRET DosQFSInfo(std::uint16_t drive, std::uint16_t level, FsInfo& info)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFSInfo", rc)) return rc;
    if (level != 2) return ERROR_INVALID_LEVEL;
    const int index = DriveIndexOf(drive);
    DriveView v;
    if ((rc = ViewDrive(index, v)) != NO_ERROR) return rc;
    if (v.remote) {
        struct Answer {
            HostStat st;
            std::string label;
        };
        // Shared with the helper for the same reason as the statvfs buffer at level 1: it may be
        // written after the time limit has passed.
        auto out = std::make_shared<Answer>();
        int err = 0;
        const std::string root = v.root;
        const bool done = BoundedHostCall(
            root,
            [root, out] {
                if (const int e = StatAt(AT_FDCWD, root.c_str(), out->st)) return e;
                if (!out->st.isDir()) return ENOTDIR;
                char buf[256];
                // A missing or unreadable label is no error: the label stays empty and the query
                // still succeeds. A value longer than buf fails with ERANGE and ends the same way.
                const ssize_t n = ::getxattr(root.c_str(), kVolumeXattr, buf, sizeof buf);
                if (n > 0) out->label.assign(buf, static_cast<std::size_t>(n));
                return 0;
            },
            err, kRemoteQueryMs);
        if (!done) return ERROR_NOT_READY;
        if (err) return RemoteError(err, true);
        info = FsInfo{};
        if (out->st.hasBtime) PackTimestamp(out->st.btime, info.fdateCreation, info.ftimeCreation);
        // A label held in the drive table wins over the stored one. Unlike the local branch, this
        // one does not go on to DeviceLabel.
        info.volumeLabel = ToCodePage(v.label.empty() ? out->label : v.label, 11);
        return NO_ERROR;
    }
    Guard g(Lock());
    const Drive* d = nullptr;
    if ((rc = ReadyRoot(index, d)) != NO_ERROR) return rc;
    info = FsInfo{};
    HostStat st;
    // The creation date is optional: if the stat fails or the file system records no birth time,
    // the fields keep their initial values.
    if (StatAt(AT_FDCWD, d->root.c_str(), st) == 0 && st.hasBtime) {
        PackTimestamp(st.btime, info.fdateCreation, info.ftimeCreation);
    }
    std::string label = d->label;
    // The sources are tried in order: the drive table, the xattr on the root, then the device's
    // own label.
    if (label.empty()) {
        char buf[256];
        const ssize_t n = ::getxattr(d->root.c_str(), kVolumeXattr, buf, sizeof buf);
        if (n > 0) label.assign(buf, static_cast<std::size_t>(n));
        else label = DeviceLabel(d->root);
    }
    info.volumeLabel = ToCodePage(label, 11);
    return NO_ERROR;
}

APIRET DosSetFSInfo(std::uint16_t drive, std::uint16_t level, const FsInfo& info)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosSetFSInfo", rc)) return rc;
    if (level != 2) return ERROR_INVALID_LEVEL;
    Guard g(Lock());
    EnsureInit();
    const Drive* cd = nullptr;
    const int index = DriveIndexOf(drive);
    if ((rc = ReadyRoot(index, cd)) != NO_ERROR) return rc;
    // The same entry as cd, but writable, since the label in the table is cleared at the end.
    Drive& d = *DriveAt(index);
    // Trailing blanks are dropped before the length check, so padding does not count towards the
    // 11. A label of blanks alone becomes empty and removes the stored one.
    std::string label = info.volumeLabel;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    if (label.size() > 11) return ERROR_LABEL_TOO_LONG;
    for (unsigned char c : label) {
        if (c < 0x20 || std::string_view("*?/\\|.,;:+=<>[]\"").find(static_cast<char>(c)) != std::string_view::npos)
            return ERROR_INVALID_NAME;
    }
    // Only the owner of the root (or root) may change it, as with any other attribute.
    struct stat st {};
    // The kernel lets anyone with write permission on a directory set its user xattrs, so
    // ownership has to be checked here.
    if (::stat(d.root.c_str(), &st) == 0 && ::geteuid() != 0 && st.st_uid != ::geteuid()) return ERROR_ACCESS_DENIED;
    int r;
    if (label.empty()) {
        r = ::removexattr(d.root.c_str(), kVolumeXattr);
        // Removing a label that was never stored counts as success.
        if (r != 0 && errno == ENODATA) r = 0;
    } else {
        const std::string host = FromCodePage(label);
        // Flags 0 creates the attribute or replaces an existing one.
        r = ::setxattr(d.root.c_str(), kVolumeXattr, host.data(), host.size(), 0);
    }
    if (r != 0) {
        if (errno == ENOTSUP) return ERROR_NOT_SUPPORTED;
        return DriveError(index, errno, true);
    }
    // DosQFSInfo prefers this field to the xattr, so an old value left here would hide the new
    // label.
    d.label.clear();  // the label just written is the one to show
    return NO_ERROR;
}

APIRET DosQFSAttach(const std::string& device, std::uint16_t ordinal, std::uint16_t level,
                    FsAttachInfo& info)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFSAttach", rc)) return rc;
    int index = -1;
    if (level == 1) {
        // By name: "X:".
        if (device.size() < 2 || device[1] != ':' || !std::isalpha(static_cast<unsigned char>(device[0])) ||
            (device.size() > 2 && device.find_first_not_of("\\/", 2) != std::string::npos))
            return ERROR_INVALID_DRIVE;
        // The letter's case does not matter and trailing slashes are accepted: "c:" and "C:\" both
        // give 2, while "C:\DIR" has been refused above.
        index = std::toupper(static_cast<unsigned char>(device[0])) - 'A';
    } else if (level == 2) {
        // By ordinal: the n-th mapped drive, from 1.
        Guard g(Lock());
        EnsureInit();
        int n = 0;
        for (int i = 0; i < 26 && index < 0; ++i) {
            // n advances only on mapped drives: with C: and E: mapped, ordinal 2 gives index 4.
            // Ordinal 0 matches nothing, as n is at least 1 when compared, and ends in
            // ERROR_NO_MORE_FILES.
            if (DriveAt(i) && ++n == ordinal) index = i;
        }
        if (index < 0) return ERROR_NO_MORE_FILES;
    } else {
        return ERROR_INVALID_LEVEL;
    }
    DriveView v;
    if ((rc = ViewDrive(index, v)) != NO_ERROR) return rc;
    info = FsAttachInfo{};
    info.deviceName = std::string(1, static_cast<char>('A' + index)) + ":";
    // An attached drive reports the names it was attached with; the mount table is consulted only
    // for the others. info is filled before the root is checked, so it can hold data even when an
    // error is returned.
    if (v.attached) {
        info.iType = v.fsdName == "LOCAL" ? 3 : 4;
        info.fsdName = v.fsdName;
        info.fsaData = ToCodePage(v.remoteData, 255);
        if (v.remote) {
            if (const int e = BoundedRootCheck(v.root)) return RemoteError(e, true);
            return NO_ERROR;
        }
        Guard g(Lock());
        struct stat st {};
        if (::stat(v.root.c_str(), &st) != 0) return ERROR_NOT_READY;
        return NO_ERROR;
    }
    MountEntry m;
    if (v.remote) {
        // A drive of the host's own table on a network file system.
        if (!MountByPath(v.root, ReadMountInfo(), m)) return ERROR_NOT_READY;
        if (const int e = BoundedRootCheck(v.root)) return RemoteError(e, true);
    } else {
        Guard g(Lock());
        if (!MountOf(v.root, m)) return ERROR_NOT_READY;
    }
    info.fsdName = FsdNameOfType(m.fsType);
    // The mount's type decides here, not v.remote, so a drive not marked remote is still reported
    // as type 4 when its root lies on a network mount.
    if (IsRemoteType(m.fsType)) {
        info.iType = 4;
        info.fsaData = ToCodePage(RemoteNameOf(m), 255);
    } else {
        info.iType = 3;
    }
    return NO_ERROR;
}
