// The drive table: letters A: to Z: mapped to host directories, each with its own
// current directory, built from KYP_DRIVES or from the host's mounted file systems,
// and the calls on drives and current directories.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

// The longest full OS/2 path in characters, counting the drive letter, colon and backslash.
// DosHostPathToOs2 refuses a result above it.
constexpr std::size_t kMaxPath = 259;
// 257 characters: adding a backslash and a one-character name gives 257 + 2 = 259, which is
// exactly kMaxPath.
constexpr std::size_t kMaxCurrentDirectory = kMaxPath - 2;

// The state behind the drive calls, kept in one static object that is read and changed under
// Lock(). The array index is the letter: 0 is A:, 2 is C:, 25 is Z:. The OS/2 calls number drives
// from 1 instead, so they subtract or add one at their border.
struct DriveTable {
    // Set at the end of BuildTable. EnsureInit tests it under the lock, so a table that a reload
    // has built already is not built a second time.
    bool ready = false;
    // A slot counts as a drive when its mapped flag is set; DriveAt hides the others.
    std::array<Drive, 26> drives;
    // Index of the current drive, or -1 while no letter is mapped. DriveAt turns -1 into a null
    // pointer, so callers need no test of their own.
    int current = -1;
    std::vector<std::string> problems;  // what KYP_DRIVES got wrong, one line each
};

// The table is a function-local static, so it is constructed on first use and does not depend on
// the order in which other files' globals are initialized.
DriveTable& Table()
{
    static DriveTable table;
    return table;
}
// The table has been built once: every call asks, and only the first needs the lock.
std::atomic<bool> gTableBuilt{false};

// File systems that get a letter in the default table; everything else (proc,
// sysfs, tmpfs, devtmpfs, cgroup, overlay, ...) is a pseudo file system here.
bool IsRealFileSystem(const std::string& type)
{
    static const char* const kReal[] = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "zfs",
                                        "vfat", "exfat", "ntfs", "ntfs3", "fuseblk", "iso9660",
                                        "udf", "nfs", "nfs4", "cifs", "smb3"};
    for (const char* t : kReal) {
        if (type == t) return true;
    }
    // A search with rfind from position 0 can match at the start alone, so this is a prefix test:
    // "fuse.sshfs" gets a letter, while plain "fuse" does not.
    return type.rfind("fuse.", 0) == 0;
}

// Example: "My\040Disk" has the digits 0, 4, 0, so the byte is (0 << 6) | (4 << 3) | 0 = 32, a
// space, and the result is "My Disk". The first digit must be 0 to 3 so that the value fits in one
// byte. A backslash with fewer than three characters after it is copied as it stands.
std::string Unescape(const std::string& s)
{
    // mountinfo writes space, tab, newline and backslash as \ooo.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
            out.push_back(static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Makes a root comparable by text with the paths of getcwd and mountinfo, which hold no links. If
// realpath fails, the given text is kept with its trailing slashes removed; a lone "/" is left
// whole.
std::string NormalizeRoot(std::string root)
{
    char buf[PATH_MAX];
    if (::realpath(root.c_str(), buf)) root = buf;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// Cuts a host path into its names. Empty parts are dropped, so "a//b/" gives a and b, and both ""
// and "/" give an empty list, which stands for a drive's root.
std::vector<std::string> SplitHost(const std::string& rest)
{
    std::vector<std::string> comps;
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        if (j > i) comps.emplace_back(rest.substr(i, j - i));
        i = j + 1;
    }
    return comps;
}

// Where the host path lies below root: true with the rest ("" for the root itself).
bool BelowRoot(const std::string& root, const std::string& path, std::string& rest)
{
    // The root "/" needs its own case because it already ends in the separator: for "/home" the
    // general code below would look for a slash at position 1 and find the "h".
    if (root == "/") {
        rest = path.size() > 1 ? path.substr(1) : "";
        return !path.empty() && path[0] == '/';
    }
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) {
        rest.clear();
        return true;
    }
    // The prefix must end at a component border. With root "/home", the path "/homer" matches five
    // characters but has "r" next and is refused, while "/home/u" gives the rest "u".
    if (path[root.size()] != '/') return false;
    rest = path.substr(root.size() + 1);
    return true;
}

// Fills both forms of a drive's current directory from host names. curHost and curShown run in
// parallel, one entry per component, so they must be replaced together. The host form serves chdir
// and JoinHost, the shown form is what DosQCurDir returns.
void SetCurrentFromHost(Drive& d, const std::vector<std::string>& hostComps)
{
    d.curHost = hostComps;
    d.curShown.clear();
    std::string shown;
    for (const std::string& h : hostComps) {
        // When HostToShown returns false, the shown name is recorded with its host name before it
        // is handed out.
        if (!HostToShown(h, shown)) RememberMangled(shown, h);
        d.curShown.push_back(shown);
    }
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // The result is a view into the caller's text, so it lives no longer than that text.
    return s;
}

// Reads KYP_DRIVES into the table: entries LETTER=ROOT[,DEVICE] separated by ';',
// blanks allowed around ';', '=' and ','. A wrong entry is named in the problems and
// left out; the others are used, a later entry for a letter replacing an earlier one.
void ParseDriveSpec(std::string_view spec, DriveTable& t)
{
    auto problem = [&t](std::string_view entry, const std::string& what) {
        t.problems.push_back("KYP_DRIVES: \"" + std::string(entry) + "\" " + what);
    };
    if (Trim(spec).empty()) {
        t.problems.emplace_back("KYP_DRIVES is set but empty: it maps no drive "
                                "(set it as C=/path;D=/other/path, or unset it for the mounted file systems)");
        return;
    }
    std::array<bool, 26> given{};
    bool anyEntry = false;
    std::size_t i = 0;
    // The test is <= so that the text after the last semicolon is looked at too, even when it is
    // empty. For "C=/a;" the rounds start at 0 and 5; the second finds an empty entry, sets i to 6
    // and ends the loop.
    while (i <= spec.size()) {
        std::size_t j = spec.find(';', i);
        if (j == std::string_view::npos) j = spec.size();
        const std::string_view entry = Trim(spec.substr(i, j - i));
        i = j + 1;
        if (entry.empty()) continue;  // ";;" and a closing ';' as in PATH
        anyEntry = true;
        const std::size_t eq = entry.find('=');
        const std::string_view letter = eq == std::string_view::npos ? entry : Trim(entry.substr(0, eq));
        // Without "=" the whole entry was taken as the letter, and it is refused here whatever its
        // length. The test against 0x80 keeps out bytes that isalpha may accept in some locales,
        // which would give an index outside the 26 slots.
        if (eq == std::string_view::npos || letter.size() != 1 ||
            !std::isalpha(static_cast<unsigned char>(letter[0])) || static_cast<unsigned char>(letter[0]) >= 0x80) {
            problem(entry, "is not a drive entry (LETTER=/directory[,device])");
            continue;
        }
        // Lower case is accepted: "d" becomes "D", and "D" - "A" gives index 3.
        const int index = std::toupper(static_cast<unsigned char>(letter[0])) - 'A';
        const std::string name = std::string(1, static_cast<char>('A' + index)) + ":";
        std::string_view rest = Trim(entry.substr(eq + 1));
        std::string_view device;
        // The first comma ends the root; later commas belong to the device. The device may be
        // absent or empty, in which case the field stays empty.
        if (const std::size_t comma = rest.find(','); comma != std::string_view::npos) {
            device = Trim(rest.substr(comma + 1));
            rest = Trim(rest.substr(0, comma));
        }
        if (rest.empty()) {
            problem(entry, "gives drive " + name + " no directory");
            continue;
        }
        if (rest[0] != '/') {
            problem(entry, "gives drive " + name + " a relative directory: it must start with /");
            continue;
        }
        if (!device.empty() && device[0] != '/') {
            problem(entry, "gives drive " + name + " a relative device: it must start with /");
            continue;
        }
        const std::string root(rest);
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0) {
            // errno is copied at once, because building the message strings below may change it.
            const int e = errno;
            problem(entry, "gives drive " + name + " " + root +
                               (e == ENOENT || e == ENOTDIR ? std::string(", which does not exist")
                                                            : ", which cannot be reached (" + std::string(std::strerror(e)) + ")"));
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            problem(entry, "gives drive " + name + " " + root + ", which is not a directory");
            continue;
        }
        // This point is reached by entries that passed all checks. A wrong second entry for a
        // letter therefore leaves the first in force, and a wrong first one does not make a good
        // second one count as a repeat.
        if (given[index])
            t.problems.push_back("KYP_DRIVES gives drive " + name + " more than once: \"" + std::string(entry) +
                                 "\" is used");
        given[index] = true;
        Drive& d = t.drives[index];
        // The slot is reset first so that nothing of an earlier entry for the same letter, such as
        // its device, carries over.
        d = Drive{};
        d.mapped = true;
        d.configured = true;
        d.root = NormalizeRoot(root);
        d.device = std::string(device);
    }
    bool anyDrive = false;
    for (const Drive& d : t.drives) anyDrive = anyDrive || d.mapped;
    // The two messages tell apart a value of nothing but separators, such as ";;", and one whose
    // entries were all refused.
    if (!anyEntry)
        t.problems.emplace_back("KYP_DRIVES holds no drive entry (set it as C=/path;D=/other/path)");
    else if (!anyDrive)
        t.problems.emplace_back("KYP_DRIVES maps no drive that can be used");
}

// Rebuilds the table from nothing and picks the current drive. The caller holds Lock().
// Attachments are released before their slots are cleared, since the slot holds what
// ReleaseAttachment works from, and before the mounts are read, so that the list shows the state
// after the release.
void BuildTable(DriveTable& t)
{
    for (Drive& d : t.drives) {
        if (d.attached) ReleaseAttachment(d);
        d = Drive{};
    }
    t.current = -1;
    const std::vector<MountEntry> mounts = ReadMountInfo();
    t.problems.clear();
    const char* spec = std::getenv("KYP_DRIVES");
    if (spec) {
        ParseDriveSpec(spec, t);
    } else {
        // Without KYP_DRIVES, C: is the host's root and the real file systems follow from D: on.
        // Index 3 to 25 leaves room for 23 of them; further mount points get no letter but can
        // still be reached below C:.
        Drive& c = t.drives[2];
        c.mapped = true;
        c.root.assign(1, '/');  // (a plain "/" assignment trips a false GCC 12 warning)
        std::vector<std::string> points;
        for (const MountEntry& m : mounts) {
            if (m.mountPoint != "/" && IsRealFileSystem(m.fsType)) points.push_back(m.mountPoint);
        }
        // Sorting makes the letters follow the path order rather than the mount order. It also
        // brings equal mount points together, as std::unique removes neighbours only; a point
        // mounted over twice must not take two letters.
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        int next = 3;
        for (const std::string& p : points) {
            if (next >= 26) break;
            t.drives[next].mapped = true;
            t.drives[next].root = p;
            ++next;
        }
    }

    // Drives on network file systems are asked with a time limit (a server may be gone).
    for (Drive& d : t.drives) {
        MountEntry m;
        // The type comes from comparing the root with the mount list by text, so finding out
        // whether a drive is remote does not itself touch a server that may hang.
        d.remote = d.mapped && MountByPath(d.root, mounts, m) && IsRemoteType(m.fsType);
    }

    // Start-up: the drive whose root is the longest prefix of the working directory.
    char cwd[PATH_MAX];
    // If getcwd fails, the empty string lies below no root, and the first mapped letter becomes
    // the current drive.
    std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    std::size_t best = 0;
    for (int i = 0; i < 26; ++i) {
        Drive& d = t.drives[i];
        std::string rest;
        if (!d.mapped || !BelowRoot(d.root, here, rest)) continue;
        // Example: with C: on "/" and D: on "/home", the directory "/home/u" matches both, with
        // lengths 1 and 5, so D: wins. For equal roots the lower letter stays, because the length
        // must be greater.
        if (t.current < 0 || d.root.size() > best) {
            best = d.root.size();
            t.current = i;
        }
    }
    if (t.current >= 0) {
        std::string rest;
        // The rest is worked out again for the winner, as the loop above did not keep it. In the
        // example it is "u", which becomes the current directory of D:; the other drives start at
        // their roots.
        BelowRoot(t.drives[t.current].root, here, rest);
        SetCurrentFromHost(t.drives[t.current], SplitHost(rest));
    } else {
        for (int i = 0; i < 26; ++i) {
            if (t.drives[i].mapped) {
                t.current = i;
                break;
            }
        }
    }
    t.ready = true;
}

}  // namespace

// Builds the table on first use. Callers such as DosQCurDisk already hold Lock() when they get
// here, so the lock must let the same thread take it again. The release store pairs with the
// acquire load, so a thread that sees the flag set also sees the finished table.
void EnsureInit()
{
    if (gTableBuilt.load(std::memory_order_acquire)) return;
    Guard g(Lock());
    DriveTable& t = Table();
    // Another thread may have built the table while this one waited for the lock, so the question
    // is asked again here.
    if (!t.ready) {
        CleanDeadRuns();
        DosSetDefaultDPath();
        BuildTable(t);
    }
    gTableBuilt.store(true, std::memory_order_release);
}

// The checked way to a drive: null for an index outside 0 to 25 and for a letter that is not
// mapped. The pointer leads into the shared table, so it should be used under the lock; a reload
// resets the drive it points to.
Drive* DriveAt(int index)
{
    if (index < 0 || index >= 26) return nullptr;
    Drive& d = Table().drives[index];
    return d.mapped ? &d : nullptr;
}

// Unlike DriveAt this returns unmapped slots too, so that they can be filled, and does not check
// the index: the caller must pass 0 to 25.
Drive& DriveSlot(int index) { return Table().drives[index]; }

int CurrentDriveIndex() { return Table().current; }

void SetCurrentDriveIndex(int index) { Table().current = index; }

// Adds a slash only where none is there yet: root "/" with a and b gives "/a/b", root "/data"
// gives "/data/a/b". No components give the root itself.
std::string JoinHost(const std::string& root, const std::vector<std::string>& comps)
{
    std::string path = root;
    for (const std::string& c : comps) {
        if (path.empty() || path.back() != '/') path.push_back('/');
        path.append(c);
    }
    return path;
}

// Turns an errno into an OS/2 error, but first asks whether the whole drive is gone. For errors
// that a lost medium or server can cause, the drive's root is looked at: if it cannot be reached
// or is no directory, the answer is ERROR_NOT_READY instead of, say, a missing file. An index
// without a drive, such as -1, skips that look.
APIRET DriveError(int driveIndex, int err, bool pathContext)
{
    switch (err) {
    case ENOENT: case ENOTDIR: case ENOTCONN: case ESTALE: case EIO: case ENODEV: case ENXIO: {
        // The root is copied: the look at it runs without the lock.
        std::string root;
        {
            Guard g(Lock());
            if (const Drive* d = DriveAt(driveIndex)) root = d->root;
        }
        struct stat st {};
        if (!root.empty() && (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return ERROR_NOT_READY;
        break;
    }
    default:
        break;
    }
    return Os2ErrorFromErrno(err, pathContext);
}

// Reads the process's mounts in the kernel's order, which MountByPath relies on. Example: "29 1
// 8:2 / /home rw shared:5 - ext4 /dev/sda2 rw" gives id 29, major 8, minor 2, mount point /home,
// type ext4 and source /dev/sda2. If the list cannot be opened, the result is empty.
std::vector<MountEntry> ReadMountInfo()
{
    std::vector<MountEntry> out;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, majmin, root, point, opts, f;
        fields >> id >> parent >> majmin >> root >> point >> opts;
        // The number of optional fields before the lone "-" varies from mount to mount, none
        // included, so they are skipped up to that mark instead of being counted.
        while (fields >> f && f != "-") {
        }
        MountEntry m;
        fields >> m.fsType >> m.source;
        m.mountPoint = Unescape(point);
        m.source = Unescape(m.source);
        std::sscanf(majmin.c_str(), "%u:%u", &m.major, &m.minor);
        m.id = std::strtoull(id.c_str(), nullptr, 10);
        out.push_back(std::move(m));
    }
    return out;
}

// Finds the mount with the longest mount point above hostPath by text alone, without asking the
// file system. The path must be absolute and free of links for the answer to hold.
bool MountByPath(const std::string& hostPath, const std::vector<MountEntry>& mounts, MountEntry& entry)
{
    bool found = false;
    std::size_t best = 0;
    for (const MountEntry& m : mounts) {
        std::string rest;
        if (!BelowRoot(m.mountPoint, hostPath, rest)) continue;
        // The last of equal mount points is the one on top.
        if (!found || m.mountPoint.size() >= best) {
            entry = m;
            best = m.mountPoint.size();
            found = true;
        }
    }
    return found;
}

bool IsRemoteType(const std::string& t)
{
    return t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "fuse.sshfs" ||
           t == "9p" || t == "ceph" || t == "afs" || t == "fuse.rclone" || t == "davfs" || t == "fuse.davfs";
}

// Forms the file system name in capitals, without the "fuse." prefix: "ext4" gives "EXT4" and
// "fuse.rclone" gives "RCLONE". The SMB types share the name CIFS.
std::string FsdNameOfType(const std::string& t)
{
    if (t == "fuse.sshfs") return "SSHFS";
    if (t == "smb3" || t == "smbfs") return "CIFS";
    std::string name = t.rfind("fuse.", 0) == 0 ? t.substr(5) : t;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Unlike MountByPath this asks the file system: it stats the path and considers the mounts with
// the same device number. It can therefore wait on a slow server, and it fails if the path cannot
// be reached.
bool MountOf(const std::string& hostPath, MountEntry& entry)
{
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return false;
    std::string real = NormalizeRoot(hostPath);
    bool found = false;
    std::size_t best = 0;
    for (MountEntry& m : ReadMountInfo()) {
        if (m.major != major(st.st_dev) || m.minor != minor(st.st_dev)) continue;
        std::string rest;
        // Several mounts can share one device number, as bind mounts do. The one whose mount point
        // lies closest above the path wins; one that does not contain the path counts 0 and serves
        // if no other fits.
        const std::size_t len = BelowRoot(m.mountPoint, real, rest) ? m.mountPoint.size() + 1 : 0;
        if (!found || len > best) {
            entry = m;
            best = len;
            found = true;
        }
    }
    return found;
}

}  // namespace os2fs

using namespace os2fs;

// Reads KYP_DRIVES and the mounts again. Attached drives are dropped, and the current drive and
// directories are worked out anew from the process's working directory.
void Os2ReloadDriveTable()
{
    Guard g(Lock());
    DosSetDefaultDPath();
    BuildTable(Table());
}

// Bit 0 of logicalMap stands for A:, so C: and D: alone give 4 + 8 = 12. Without any drive, drive
// and logicalMap are both 0 and the call returns ERROR_INVALID_DRIVE.
APIRET DosQCurDisk(std::uint16_t& drive, std::uint32_t& logicalMap)
{
    APIRET rc = NO_ERROR;
    // When Injected returns true, the rc it set is the call's result and nothing else happens. The
    // other calls that begin this way follow the same rule.
    if (Injected("DosQCurDisk", rc)) return rc;
    Guard g(Lock());
    EnsureInit();
    logicalMap = 0;
    for (int i = 0; i < 26; ++i) {
        if (DriveAt(i)) logicalMap |= 1u << i;
    }
    const int cur = CurrentDriveIndex();
    drive = static_cast<std::uint16_t>(cur + 1);
    return cur < 0 ? APIRET{ERROR_INVALID_DRIVE} : APIRET{NO_ERROR};
}

// Takes 1 for A:. Zero becomes index -1 and is refused as an unmapped drive.
APIRET DosSelectDisk(std::uint16_t drive)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosSelectDisk", rc)) return rc;
    Guard g(Lock());
    EnsureInit();
    Drive* d = DriveAt(static_cast<int>(drive) - 1);
    if (!d) return ERROR_INVALID_DRIVE;
    SetCurrentDriveIndex(drive - 1);
    // Child programs start in the process's directory: follow the drive. Like OS/2,
    // selecting a drive does not touch it, so a drive that is not ready still selects.
    const std::string host = JoinHost(d->root, d->curHost);
    if (::chdir(host.c_str()) != 0) {
        // The drive's directory is gone; its root may still be there.
        if (::chdir(d->root.c_str()) == 0) d->curHost.clear(), d->curShown.clear();
    }
    return NO_ERROR;
}

// Gives the directory without drive letter or leading backslash: the names a and b give "a\b", a
// drive's root gives an empty string. Drive 0 means the current drive. The answer comes from the
// table, not from the disk.
APIRET DosQCurDir(std::uint16_t drive, std::string& dir)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosQCurDir", rc)) return rc;
    Guard g(Lock());
    EnsureInit();
    const int index = drive == 0 ? CurrentDriveIndex() : drive - 1;
    const Drive* d = DriveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    dir.clear();
    for (const std::string& c : d->curShown) {
        if (!dir.empty()) dir.push_back('\\');
        dir.append(c);
    }
    return NO_ERROR;
}

// Changes the current directory of the drive that the path names, without selecting that drive.
// The table is written after every check has passed, so a failing call leaves the old directory in
// place.
APIRET DosChDir(const std::string& path)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosChDir", rc)) return rc;
    Guard g(Lock());
    Resolved r;
    rc = Resolve(path, r);
    if (rc != NO_ERROR) return rc == ERROR_FILE_NOT_FOUND ? APIRET{ERROR_PATH_NOT_FOUND} : rc;
    if (!r.exists) return ERROR_PATH_NOT_FOUND;
    // A current directory leaves room for a backslash and a name of one character, so
    // that what it holds (its listing "*" first of all) stays within a path's 259.
    if (Os2PathOf(r.drive, r.shown).size() > kMaxCurrentDirectory) return ERROR_FILENAME_EXCED_RANGE;
    struct stat st {};
    if (::stat(r.hostPath.c_str(), &st) != 0) return DriveError(r.drive, errno, true);
    if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    // Search permission is tested separately because chdir is tried for the current drive alone;
    // on another drive a forbidden directory would otherwise be accepted.
    if (::access(r.hostPath.c_str(), X_OK) != 0) return DriveError(r.drive, errno, true);
    if (r.drive == CurrentDriveIndex() && ::chdir(r.hostPath.c_str()) != 0) {
        return DriveError(r.drive, errno, true);
    }
    Drive& d = *DriveAt(r.drive);
    d.curHost = r.host;
    d.curShown = r.shown;
    return NO_ERROR;
}

// Copies the drive's data out under the lock, so the caller can use it afterwards without holding
// the lock. Drives count from 1, and 0 does not mean the current drive here.
APIRET Os2QueryDrive(std::uint16_t drive, DriveInfo& info)
{
    Guard g(Lock());
    EnsureInit();
    const Drive* d = DriveAt(static_cast<int>(drive) - 1);
    if (!d) return ERROR_INVALID_DRIVE;
    info.drive = drive;
    info.root = d->root;
    info.device = d->device;
    info.label = d->label;
    info.fsdName = d->fsdName;
    info.remoteData = d->remoteData;
    info.attached = d->attached;
    return NO_ERROR;
}

// Looks in three rounds: the first letter whose root is "/", then the first that was not attached,
// then any mapped letter. Returns 1 for A: and so on, or 0 if there is no drive.
std::uint16_t Os2BootDrive()
{
    Guard g(Lock());
    EnsureInit();
    for (int i = 0; i < 26; ++i) {
        if (DriveAt(i) && DriveAt(i)->root == "/") return static_cast<std::uint16_t>(i + 1);
    }
    // A letter attached during the run is never where the program falls back to.
    for (int i = 0; i < 26; ++i) {
        if (DriveAt(i) && !DriveAt(i)->attached) return static_cast<std::uint16_t>(i + 1);
    }
    for (int i = 0; i < 26; ++i) {
        if (DriveAt(i)) return static_cast<std::uint16_t>(i + 1);
    }
    return 0;
}

// The directory according to the table, which is not checked on disk. Without a current drive it
// is the process's own working directory, or "/" if that cannot be read.
std::string Os2CurrentHostDirectory()
{
    Guard g(Lock());
    EnsureInit();
    const Drive* d = DriveAt(CurrentDriveIndex());
    if (!d) {
        char cwd[PATH_MAX];
        return ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
    return JoinHost(d->root, d->curHost);
}

// Picks the drive whose root is the longest prefix of the path. With C: on "/" and D: on "/home",
// the path "/home/u/x" goes to D: with the components u and x. For equal roots the lower letter
// wins.
APIRET Os2PathFromHost(const std::string& hostPath, std::string& os2Path)
{
    Guard g(Lock());
    EnsureInit();
    std::string path = hostPath;
    if (path.empty() || path[0] != '/') return ERROR_PATH_NOT_FOUND;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    int bestDrive = -1;
    std::size_t best = 0;
    std::string bestRest;
    for (int i = 0; i < 26; ++i) {
        const Drive* d = DriveAt(i);
        std::string rest;
        if (!d || !BelowRoot(d->root, path, rest)) continue;
        if (bestDrive < 0 || d->root.size() > best) {
            bestDrive = i;
            best = d->root.size();
            bestRest = rest;
        }
    }
    if (bestDrive < 0) return ERROR_PATH_NOT_FOUND;
    std::vector<std::string> shown;
    std::string s;
    for (const std::string& h : SplitHost(bestRest)) {
        // The drive was chosen by comparing text, which "." and ".." would mislead: "/home/../etc"
        // starts with "/home" but does not lie there. DosHostPathToOs2 resolves them before it
        // calls.
        if (h == "." || h == "..") return ERROR_PATH_NOT_FOUND;
        if (!HostToShown(h, s)) RememberMangled(s, h);
        shown.push_back(s);
    }
    os2Path = Os2PathOf(bestDrive, shown);
    return NO_ERROR;
}

APIRET DosHostPathToOs2(const std::string& hostPath, std::string& os2Path)
{
    if (hostPath.empty() || hostPath[0] != '/') return ERROR_PATH_NOT_FOUND;
    std::vector<std::string> comps;
    for (std::string& comp : SplitHost(hostPath)) {
        if (comp == ".") continue;
        if (comp == "..") {
            // A ".." takes away the name before it without asking the disk; at the root there is
            // nothing to take away and it is dropped.
            if (!comps.empty()) comps.pop_back();
            continue;
        }
        comps.push_back(std::move(comp));
    }
    // A mask in the last component stays a mask: it names no host object to convert.
    std::string mask;
    if (!comps.empty() && HasWildcards(comps.back())) {
        mask = comps.back();
        comps.pop_back();
    }
    std::string lexical = "/";
    for (std::size_t i = 0; i < comps.size(); ++i) lexical += (i ? "/" : "") + comps[i];
    std::string path;
    APIRET rc = Os2PathFromHost(lexical, path);
    if (rc != NO_ERROR) {
        // The way may lead through a link to a drive's root (the roots are real paths).
        char real[PATH_MAX];
        // The retry needs a path that exists, since realpath fails otherwise; the first error is
        // then returned.
        if (!::realpath(lexical.c_str(), real)) return rc;
        rc = Os2PathFromHost(real, path);
        if (rc != NO_ERROR) return rc;
    }
    // A converted path that already ends in a backslash, as a drive's root does, must not get a
    // second one before the mask.
    if (!mask.empty()) path += (path.back() == '\\' ? "" : "\\") + mask;
    if (path.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
    os2Path = std::move(path);
    return NO_ERROR;
}

// Hands out the messages gathered while the table was built and the number of mapped drives, a
// count and not a bit map. Both are filled even when the count is 0 and the call returns
// ERROR_INVALID_DRIVE.
APIRET DosQDriveTableProblems(std::vector<std::string>& problems, std::uint16_t& drives)
{
    Guard g(Lock());
    EnsureInit();
    problems = Table().problems;
    drives = 0;
    for (int i = 0; i < 26; ++i) {
        if (DriveAt(i)) ++drives;
    }
    return drives == 0 ? APIRET{ERROR_INVALID_DRIVE} : APIRET{NO_ERROR};
}
