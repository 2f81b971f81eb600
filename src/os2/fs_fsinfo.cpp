// File-system information and attachment: DosQFSInfo (allocation from statvfs, the
// volume label), DosSetFSInfo (the label as user.KYP.VOLUME on the drive root),
// DosQFSAttach (the file-system type and remote name) and DosFSAttach (LOCAL like
// SUBST; SSHFS, LAN/SMB/CIFS and NFS through the system's helpers, run with argv
// and never through a shell, into private mount directories released at exit).
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "os2/codepage.h"
#include "os2/fs_internal.h"

extern char** environ;

namespace os2fs {
namespace {

constexpr const char* kVolumeXattr = "user.KYP.VOLUME";

int DriveIndexOf(std::uint16_t drive)
{
    return drive == 0 ? CurrentDriveIndex() : static_cast<int>(drive) - 1;
}

// The root of a mapped drive that is there; 15 or 21 otherwise.
APIRET ReadyRoot(int index, const Drive*& d)
{
    d = DriveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    struct stat st {};
    if (::stat(d->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
    return NO_ERROR;
}

// Host text to the code page, unknown characters as '_'.
std::string ToCodePage(std::string_view text, std::size_t maxChars)
{
    std::string out;
    while (!text.empty() && out.size() < maxChars) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(text, cp);
        std::uint8_t b = '_';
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
    for (unsigned char c : text) AppendUtf8(out, c < 0x20 || c == 0x7F ? c : CodePageToUnicode(c));
    return out;
}

// The label /dev/disk/by-label gives the device the drive's file system is on.
std::string DeviceLabel(const std::string& root)
{
    MountEntry m;
    if (!MountOf(root, m) || m.source.rfind("/dev/", 0) != 0) return {};
    char want[PATH_MAX];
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

std::string UpperAscii(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsRemoteType(const std::string& t)
{
    return t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "fuse.sshfs" ||
           t == "9p" || t == "ceph" || t == "afs" || t == "fuse.rclone" || t == "davfs";
}

std::string FsdNameOfType(const std::string& t)
{
    if (t == "fuse.sshfs") return "SSHFS";
    if (t == "smb3" || t == "smbfs") return "CIFS";
    if (t.rfind("fuse.", 0) == 0) return UpperAscii(t.substr(5));
    return UpperAscii(t);
}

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

// Runs a helper with argv; its output does not reach the screen. The exit status
// comes back in status (-1 when it did not end normally); errno of a failed start.
int RunHelper(const std::vector<std::string>& args, int& status)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int e = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0) return e;
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return 0;
}

bool HelperExists(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    p += ":/sbin:/usr/sbin";
    std::size_t i = 0;
    while (i <= p.size()) {
        std::size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        const std::string dir = p.substr(i, j - i);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        i = j + 1;
    }
    return false;
}

APIRET MakeMountDir(std::string& dir)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? runtime : "/tmp";
    std::string templ = base + "/kyp2-mount-XXXXXX";
    if (!::mkdtemp(templ.data())) return Os2ErrorFromErrno(errno, true);
    dir = templ;
    return NO_ERROR;
}

// The helper's failure as an OS/2 code: mount(8) exits with 1 for a usage or
// permission problem and 32 when the mount itself failed.
APIRET HelperFailure(int status)
{
    if (status == 1) return ERROR_ACCESS_DENIED;
    return ERROR_BAD_NETPATH;
}

APIRET MountRemote(const std::string& fsd, const std::string& data, Drive& d)
{
    if (data.empty()) return ERROR_INVALID_PARAMETER;
    if (data[0] == '-') return ERROR_INVALID_PARAMETER;  // never an option to the helper
    std::vector<std::string> args;
    std::string source = data;
    if (fsd == "SSHFS") {
        if (data.find(':') == std::string::npos) return ERROR_BAD_NETPATH;
        args = {"sshfs", source, "-o", "BatchMode=yes"};
    } else if (fsd == "NFS") {
        if (data.find(":/") == std::string::npos) return ERROR_BAD_NETPATH;
        args = {"mount", "-t", "nfs", "--", source};
    } else {
        // \\server\share for the LAN requester, SMB and CIFS.
        if (data.size() < 5 || data[0] != '\\' || data[1] != '\\') return ERROR_BAD_NETPATH;
        for (char& c : source) {
            if (c == '\\') c = '/';
        }
        // mount.cifs takes the password from PASSWD when it is set; without it a
        // guest session is asked for, since no terminal prompt can be answered here.
        std::string opts = "uid=" + std::to_string(::getuid()) + ",gid=" + std::to_string(::getgid());
        if (!std::getenv("PASSWD")) opts += ",guest";
        args = {"mount", "-t", "cifs", "-o", opts, "--", source};
    }
    if (!HelperExists(args[0])) return ERROR_FILE_NOT_FOUND;
    std::string dir;
    APIRET rc = MakeMountDir(dir);
    if (rc != NO_ERROR) return rc;
    if (fsd == "SSHFS") args.insert(args.begin() + 2, dir);
    else args.push_back(dir);
    int status = 0;
    if (const int e = RunHelper(args, status)) {
        ::rmdir(dir.c_str());
        return Os2ErrorFromErrno(e, false);
    }
    if (status != 0) {
        ::rmdir(dir.c_str());
        return HelperFailure(status);
    }
    d.mountDir = dir;
    d.root = dir;
    d.remoteData = data;
    return NO_ERROR;
}

const char* Family(const std::string& fsd)
{
    if (fsd == "LAN" || fsd == "SMB" || fsd == "CIFS") return "LAN";
    return fsd.c_str();
}

}  // namespace

void ReleaseAttachment(Drive& d)
{
    if (!d.mountDir.empty()) {
        int status = 0;
        if (d.fsdName == "SSHFS") {
            if (RunHelper({"fusermount3", "-u", "-z", d.mountDir}, status) != 0 || status != 0)
                RunHelper({"fusermount", "-u", "-z", d.mountDir}, status);
        } else {
            RunHelper({"umount", "-l", d.mountDir}, status);
        }
        ::rmdir(d.mountDir.c_str());
    }
    d = Drive{};
}

}  // namespace os2fs

using namespace os2fs;

APIRET DosQFSInfo(std::uint16_t drive, std::uint16_t level, FsAllocate& alloc)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFSInfo", rc)) return rc;
    if (level != 1) return ERROR_INVALID_LEVEL;
    Guard g(Lock());
    EnsureInit();
    const Drive* d = nullptr;
    if ((rc = ReadyRoot(DriveIndexOf(drive), d)) != NO_ERROR) return rc;
    struct statvfs vfs {};
    if (::statvfs(d->root.c_str(), &vfs) != 0) return DriveError(DriveIndexOf(drive), errno, true);
    const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    alloc = FsAllocate{};
    alloc.idFileSystem = static_cast<std::uint32_t>(vfs.f_fsid);
    alloc.cbSector = 512;
    if (unit >= 512) {
        alloc.cSectorUnit = unit / 512;
        alloc.cUnit = vfs.f_blocks;
        alloc.cUnitAvail = vfs.f_bavail;  // what the user may fill, not what root may
    } else {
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
    Guard g(Lock());
    EnsureInit();
    const Drive* d = nullptr;
    if ((rc = ReadyRoot(DriveIndexOf(drive), d)) != NO_ERROR) return rc;
    info = FsInfo{};
    HostStat st;
    if (StatAt(AT_FDCWD, d->root.c_str(), st) == 0 && st.hasBtime) {
        PackTimestamp(st.btime, info.fdateCreation, info.ftimeCreation);
    }
    std::string label = d->label;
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
    Drive& d = *DriveAt(index);
    std::string label = info.volumeLabel;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    if (label.size() > 11) return ERROR_LABEL_TOO_LONG;
    for (unsigned char c : label) {
        if (c < 0x20 || std::string_view("*?/\\|.,;:+=<>[]\"").find(static_cast<char>(c)) != std::string_view::npos)
            return ERROR_INVALID_NAME;
    }
    // Only the owner of the root (or root) may change it, as with any other attribute.
    struct stat st {};
    if (::stat(d.root.c_str(), &st) == 0 && ::geteuid() != 0 && st.st_uid != ::geteuid()) return ERROR_ACCESS_DENIED;
    int r;
    if (label.empty()) {
        r = ::removexattr(d.root.c_str(), kVolumeXattr);
        if (r != 0 && errno == ENODATA) r = 0;
    } else {
        const std::string host = FromCodePage(label);
        r = ::setxattr(d.root.c_str(), kVolumeXattr, host.data(), host.size(), 0);
    }
    if (r != 0) {
        if (errno == ENOTSUP) return ERROR_NOT_SUPPORTED;
        return DriveError(index, errno, true);
    }
    d.label.clear();  // the label just written is the one to show
    return NO_ERROR;
}

APIRET DosQFSAttach(const std::string& device, std::uint16_t ordinal, std::uint16_t level,
                    FsAttachInfo& info)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQFSAttach", rc)) return rc;
    Guard g(Lock());
    EnsureInit();
    int index = -1;
    if (level == 1) {
        // By name: "X:".
        if (device.size() < 2 || device[1] != ':' || !std::isalpha(static_cast<unsigned char>(device[0])) ||
            (device.size() > 2 && device.find_first_not_of("\\/", 2) != std::string::npos))
            return ERROR_INVALID_DRIVE;
        index = std::toupper(static_cast<unsigned char>(device[0])) - 'A';
    } else if (level == 2) {
        // By ordinal: the n-th mapped drive, from 1.
        int n = 0;
        for (int i = 0; i < 26 && index < 0; ++i) {
            if (DriveAt(i) && ++n == ordinal) index = i;
        }
        if (index < 0) return ERROR_NO_MORE_FILES;
    } else {
        return ERROR_INVALID_LEVEL;
    }
    const Drive* d = DriveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    info = FsAttachInfo{};
    info.deviceName = std::string(1, static_cast<char>('A' + index)) + ":";
    if (d->attached) {
        info.iType = d->fsdName == "LOCAL" ? 3 : 4;
        info.fsdName = d->fsdName;
        info.fsaData = ToCodePage(d->remoteData, 255);
        struct stat st {};
        if (::stat(d->root.c_str(), &st) != 0) return ERROR_NOT_READY;
        return NO_ERROR;
    }
    MountEntry m;
    if (!MountOf(d->root, m)) return ERROR_NOT_READY;
    info.fsdName = FsdNameOfType(m.fsType);
    if (IsRemoteType(m.fsType)) {
        info.iType = 4;
        info.fsaData = ToCodePage(RemoteNameOf(m), 255);
    } else {
        info.iType = 3;
    }
    return NO_ERROR;
}

APIRET DosFSAttach(const std::string& device, const std::string& fsd, const std::string& data,
                   std::uint16_t flag)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosFSAttach", rc)) return rc;
    Guard g(Lock());
    EnsureInit();
    if (device.size() != 2 || device[1] != ':' || !std::isalpha(static_cast<unsigned char>(device[0])))
        return ERROR_INVALID_DRIVE;
    const int index = std::toupper(static_cast<unsigned char>(device[0])) - 'A';
    const std::string driver = UpperAscii(fsd);
    const bool known = driver == "LOCAL" || driver == "SSHFS" || driver == "LAN" || driver == "SMB" ||
                       driver == "CIFS" || driver == "NFS";
    if (flag == FS_DETACH) {
        Drive* d = DriveAt(index);
        if (!d) return ERROR_INVALID_DRIVE;
        if (!known) return ERROR_INVALID_FSD_NAME;
        if (!d->attached) return ERROR_ACCESS_DENIED;  // a drive of the table is no attachment
        if (std::string(Family(driver)) != Family(d->fsdName)) return ERROR_INVALID_FSD_NAME;
        if (index == CurrentDriveIndex()) return ERROR_CURRENT_DIRECTORY;
        if (!d->mountDir.empty()) {
            int status = 0;
            const bool fuse = d->fsdName == "SSHFS";
            const int e = fuse ? RunHelper({"fusermount3", "-u", d->mountDir}, status)
                               : RunHelper({"umount", d->mountDir}, status);
            if (fuse && (e != 0 || status != 0)) {
                if (RunHelper({"fusermount", "-u", d->mountDir}, status) != 0) status = 1;
            } else if (e != 0) {
                return Os2ErrorFromErrno(e, false);
            }
            if (status != 0) return ERROR_SHARING_VIOLATION;  // busy: files open on it
            ::rmdir(d->mountDir.c_str());
            d->mountDir.clear();
        }
        *d = Drive{};
        return NO_ERROR;
    }
    if (flag != FS_ATTACH) return ERROR_INVALID_PARAMETER;
    if (!known) return ERROR_INVALID_FSD_NAME;
    if (DriveAt(index)) return ERROR_ALREADY_ASSIGNED;
    Drive fresh;
    if (driver == "LOCAL") {
        // Like SUBST: a host directory, or a directory on another drive.
        std::string host;
        if (!data.empty() && data[0] == '/') host = data;
        else if ((rc = Os2HostPath(data, host)) != NO_ERROR) return rc;
        char real[PATH_MAX];
        if (!::realpath(host.c_str(), real)) return Os2ErrorFromErrno(errno, true);
        struct stat st {};
        if (::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
        fresh.root = real;
        fresh.remoteData = data;
    } else if ((rc = MountRemote(driver == "SMB" || driver == "CIFS" ? "LAN" : driver, data, fresh)) != NO_ERROR) {
        return rc;
    }
    fresh.mapped = true;
    fresh.attached = true;
    fresh.fsdName = driver;
    DriveSlot(index) = std::move(fresh);
    return NO_ERROR;
}
