// DosFindFirst, DosFindFirst2, DosFindNext, DosFindClose: one entry per call in the
// host's directory order, "." and ".." first below a drive root, OS/2 wildcard and
// attribute selection. An entry is read with statx on the directory descriptor;
// xattrs are read for the stored attribute bits and, at level 2, the EA list size.
// Per entry nothing is allocated beyond the returned name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

struct Search {
    std::unique_ptr<DIR, DirCloser> dir;
    int drive = -1;
    std::uint16_t attr = 0;
    std::uint16_t level = 1;
    std::string pattern;              // shown, wildcards allowed
    std::vector<std::string> dirHostComps;
    std::string dirHost;              // host directory, with a trailing '/'
    std::string pathBuf;              // dirHost + entry name, reused
    int dotsPending = 0;              // 2: "." then ".."; 1: ".."
    bool single = false;              // a name without wildcards: one lookup, no listing
    std::string singleHost;
    bool done = false;
};

constexpr std::size_t kMaxSearches = 4096;

std::vector<std::unique_ptr<Search>>& Searches()
{
    static std::vector<std::unique_ptr<Search>> searches(2);  // 0 unused, 1 = HDIR_SYSTEM
    return searches;
}

bool Wanted(std::uint16_t entryAttr, std::uint16_t want)
{
    // Normal files always; hidden, system and directories only when asked for.
    if ((entryAttr & FILE_DIRECTORY) && !(want & FILE_DIRECTORY)) return false;
    if ((entryAttr & FILE_HIDDEN) && !(want & FILE_HIDDEN)) return false;
    if ((entryAttr & FILE_SYSTEM) && !(want & FILE_SYSTEM)) return false;
    return true;
}

void Fill(const HostStat& st, std::uint16_t attr, FileFindBuf& buf)
{
    FillDates(st, buf);
    buf.cbFile = st.isDir() ? 0 : st.size;
    buf.cbFileAlloc = st.isDir() ? 0 : st.blocks * 512;
    buf.attrFile = attr;
    buf.cbList = 0;
}

// Fills buf from the entry at s.pathBuf; false when it is not wanted or has gone.
bool TakeEntry(Search& s, int dirfd, const char* name, std::string_view hostName, FileFindBuf& buf)
{
    HostStat st;
    if (StatAt(dirfd, name, st) != 0) return false;  // vanished since the listing
    std::uint16_t stored = 0;
    std::uint32_t cbList = 4;
    if (!st.dangling) {  // a dangling link has no xattrs to ask for
        s.pathBuf.resize(s.dirHost.size());
        s.pathBuf.append(hostName);
        if (s.level == 2) XattrSummary(dirfd, name, s.pathBuf.c_str(), stored, cbList);
        else stored = StoredBits(s.pathBuf.c_str());
    }
    const std::uint16_t attr = AttributesOf(st, hostName, stored);
    if (!Wanted(attr, s.attr)) return false;
    Fill(st, attr, buf);
    if (s.level == 2) buf.cbList = cbList;
    return true;
}

APIRET Next(Search& s, FileFindBuf& buf)
{
    if (s.done) return ERROR_NO_MORE_FILES;
    if (s.single) {
        s.done = true;
        if (!HostToShown(s.singleHost, buf.achName)) RememberMangled(buf.achName, s.singleHost);
        s.pathBuf = s.dirHost;
        if (!TakeEntry(s, AT_FDCWD, (s.dirHost + s.singleHost).c_str(), s.singleHost, buf)) return ERROR_NO_MORE_FILES;
        return NO_ERROR;
    }
    while (s.dotsPending > 0) {
        const bool dot = s.dotsPending == 2;
        --s.dotsPending;
        const char* name = dot ? "." : "..";
        if (!(s.attr & FILE_DIRECTORY) || !MatchWildcard(s.pattern, name)) continue;
        // "." is the open directory itself; ".." is the parent on the way as named
        // (a directory entered through a link has another parent on the host).
        std::string host;
        if (dot) {
            host.assign(s.dirHost, 0, s.dirHost.size() - 1);
        } else {
            std::vector<std::string> comps = s.dirHostComps;
            comps.pop_back();
            host = JoinHost(DriveAt(s.drive)->root, comps);
        }
        const int at = dot ? ::dirfd(s.dir.get()) : AT_FDCWD;
        const char* atName = dot ? "." : host.c_str();
        HostStat st;
        if (StatAt(at, atName, st) != 0) continue;
        std::uint16_t stored = 0;
        std::uint32_t cbList = 4;
        if (s.level == 2) XattrSummary(at, atName, host.c_str(), stored, cbList);
        else stored = StoredBits(host.c_str());
        Fill(st, AttributesOf(st, {}, stored), buf);
        if (s.level == 2) buf.cbList = cbList;
        buf.achName = name;
        return NO_ERROR;
    }
    const int dirfd = ::dirfd(s.dir.get());
    for (;;) {
        errno = 0;
        struct dirent* de = ::readdir(s.dir.get());
        if (!de) {
            s.done = true;
            if (errno != 0) return DriveError(s.drive, errno, true);
            return ERROR_NO_MORE_FILES;
        }
        const char* name = de->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const std::string_view hostName(name);
        const bool exact = HostToShown(hostName, buf.achName);
        if (!MatchWildcard(s.pattern, buf.achName)) continue;
        if (!TakeEntry(s, dirfd, name, hostName, buf)) continue;
        if (!exact) RememberMangled(buf.achName, hostName);
        return NO_ERROR;
    }
}

Search* SearchAt(HDIR hdir)
{
    auto& all = Searches();
    return hdir < all.size() ? all[hdir].get() : nullptr;
}

}  // namespace
}  // namespace os2fs

using namespace os2fs;

APIRET DosFindFirst2(const std::string& pattern, HDIR& hdir, std::uint16_t attr, FileFindBuf& buf,
                     std::uint16_t& count, std::uint16_t level)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosFindFirst2", rc)) return rc;
    if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
    Guard g(Lock());
    auto& all = Searches();
    // A handle already in use is reused for the new search, as OS/2 does.
    HDIR handle = hdir;
    if (hdir == HDIR_CREATE) {
        handle = 0;
        for (std::size_t i = 2; i < all.size(); ++i) {
            if (!all[i]) {
                handle = static_cast<HDIR>(i);
                break;
            }
        }
        if (handle == 0) {
            if (all.size() >= kMaxSearches) return ERROR_NO_MORE_SEARCH_HANDLES;
            all.emplace_back();
            handle = static_cast<HDIR>(all.size() - 1);
        }
    } else if (hdir == 0 || hdir >= kMaxSearches) {
        return ERROR_INVALID_HANDLE;
    } else if (hdir >= all.size()) {
        all.resize(hdir + 1u);
    }

    auto s = std::make_unique<Search>();
    s->attr = attr;
    s->level = level;
    // A listing opens its directory anyway: the first try takes the way as named and
    // lets the open check it (a tree scan lists thousands of directories).
    for (unsigned trust = kTrustExactWay;; trust = 0) {
        Resolved r;
        if ((rc = Resolve(pattern, r, kAllowWildcards | kKeepLastAsGiven | trust)) != NO_ERROR) return rc;
        if (r.isRoot()) return ERROR_NO_MORE_FILES;  // "X:\" names no entry
        s->drive = r.drive;
        s->pattern = r.shown.back();
        if (trust && !HasWildcards(s->pattern)) continue;
        s->dirHostComps.assign(r.host.begin(), r.host.end() - 1);
        const Drive* d = DriveAt(r.drive);
        s->dirHost = JoinHost(d->root, s->dirHostComps);
        if (s->dirHost.back() != '/') s->dirHost.push_back('/');
        s->pathBuf = s->dirHost;
        s->pathBuf.reserve(s->dirHost.size() + 256);

        if (!HasWildcards(s->pattern)) {
            // One name: looked up exactly first, then without regard to case.
            bool found = false;
            std::string dirNoSlash = JoinHost(d->root, s->dirHostComps);
            if ((rc = LookupComponent(r.drive, dirNoSlash, s->pattern, s->singleHost, found)) != NO_ERROR) return rc;
            if (!found) return ERROR_NO_MORE_FILES;
            s->single = true;
        } else {
            DIR* dir = ::opendir(s->dirHost.c_str());
            if (!dir) {
                if (trust && (errno == ENOENT || errno == ENOTDIR)) continue;  // not as named: look it up
                return DriveError(r.drive, errno, true);
            }
            s->dir.reset(dir);
            s->dotsPending = s->dirHostComps.empty() ? 0 : 2;
        }
        break;
    }
    rc = Next(*s, buf);
    all[handle] = rc == NO_ERROR ? std::move(s) : nullptr;
    if (rc != NO_ERROR) {
        count = 0;
        return rc;
    }
    hdir = handle;
    count = 1;
    return NO_ERROR;
}

APIRET DosFindFirst(const std::string& pattern, HDIR& hdir, std::uint16_t attr, FileFindBuf& buf,
                    std::uint16_t& count)
{
    return DosFindFirst2(pattern, hdir, attr, buf, count, 1);
}

APIRET DosFindNext(HDIR hdir, FileFindBuf& buf, std::uint16_t& count)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosFindNext", rc)) return rc;
    Guard g(Lock());
    Search* s = SearchAt(hdir);
    if (!s) return ERROR_INVALID_HANDLE;
    rc = Next(*s, buf);
    count = rc == NO_ERROR ? 1 : 0;
    return rc;
}

APIRET DosFindClose(HDIR hdir)
{
    APIRET rc = NO_ERROR;
    const bool injected = Injected("DosFindClose", rc);
    Guard g(Lock());
    auto& all = Searches();
    if (hdir >= all.size() || !all[hdir]) return injected ? rc : APIRET{ERROR_INVALID_HANDLE};
    all[hdir].reset();
    return rc;
}
