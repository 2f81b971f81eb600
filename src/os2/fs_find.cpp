// DosFindFirst, DosFindFirst2, DosFindNext, DosFindClose: one entry per call in the
// host's directory order, "." and ".." first below a drive root, OS/2 wildcard and
// attribute selection. An entry is read with statx on the directory descriptor;
// xattrs are read for the stored attribute bits and, at level 2, the EA list size.
// Per entry nothing is allocated beyond the returned name.
//
// DosFindAll gives the same records for a whole directory in one call. The caller
// reads the names with getdents64 in large blocks; for a large directory the status
// and xattr queries, where the time goes, are shared out in runs of names to a few
// helper threads that start on the first blocks while the rest is read. The records
// keep the listing order; the layer's lock is not held meanwhile.
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "os2/fs_internal.h"
#include "os2/fs_test.h"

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

// Fills buf from the entry name in dirfd; false when it is not wanted or has gone.
// pathBuf starts with s.dirHost and is the caller's own (one per thread).
bool TakeEntry(const Search& s, std::string& pathBuf, int dirfd, const char* name, std::string_view hostName,
               FileFindBuf& buf)
{
    HostStat st;
    if (StatAt(dirfd, name, st) != 0) return false;  // vanished since the listing
    std::uint16_t stored = 0;
    std::uint32_t cbList = 4;
    if (!st.dangling) {  // a dangling link has no xattrs to ask for
        pathBuf.resize(s.dirHost.size());
        pathBuf.append(hostName);
        if (s.level == 2) XattrSummary(dirfd, name, pathBuf.c_str(), stored, cbList);
        else stored = StoredBits(pathBuf.c_str());
    }
    const std::uint16_t attr = AttributesOf(st, hostName, stored);
    if (!Wanted(attr, s.attr)) return false;
    Fill(st, attr, buf);
    if (s.level == 2) buf.cbList = cbList;
    return true;
}

// The next of "." and ".." still due; false when none is (the lock is held).
bool NextDot(Search& s, FileFindBuf& buf)
{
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
        return true;
    }
    return false;
}

bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

APIRET Next(Search& s, FileFindBuf& buf)
{
    if (s.done) return ERROR_NO_MORE_FILES;
    if (s.single) {
        s.done = true;
        if (!HostToShown(s.singleHost, buf.achName)) RememberMangled(buf.achName, s.singleHost);
        s.pathBuf = s.dirHost;
        if (!TakeEntry(s, s.pathBuf, AT_FDCWD, (s.dirHost + s.singleHost).c_str(), s.singleHost, buf))
            return ERROR_NO_MORE_FILES;
        return NO_ERROR;
    }
    if (NextDot(s, buf)) return NO_ERROR;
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
        if (IsDotName(name)) continue;
        const std::string_view hostName(name);
        const bool exact = HostToShown(hostName, buf.achName);
        if (!MatchWildcard(s.pattern, buf.achName)) continue;
        if (!TakeEntry(s, s.pathBuf, dirfd, name, hostName, buf)) continue;
        if (!exact) RememberMangled(buf.achName, hostName);
        return NO_ERROR;
    }
}

// Resolves the pattern and opens the search: the directory to list, or the one name
// to look up (the lock is held).
APIRET Open(const std::string& pattern, std::uint16_t attr, std::uint16_t level, Search& s)
{
    APIRET rc = NO_ERROR;
    s.attr = attr;
    s.level = level;
    // A listing opens its directory anyway: the first try takes the way as named and
    // lets the open check it (a tree scan lists thousands of directories).
    for (unsigned trust = kTrustExactWay;; trust = 0) {
        Resolved r;
        if ((rc = Resolve(pattern, r, kAllowWildcards | kKeepLastAsGiven | trust)) != NO_ERROR) return rc;
        if (r.isRoot()) return ERROR_NO_MORE_FILES;  // "X:\" names no entry
        s.drive = r.drive;
        s.pattern = r.shown.back();
        if (trust && !HasWildcards(s.pattern)) continue;
        s.dirHostComps.assign(r.host.begin(), r.host.end() - 1);
        const Drive* d = DriveAt(r.drive);
        s.dirHost = JoinHost(d->root, s.dirHostComps);
        if (s.dirHost.back() != '/') s.dirHost.push_back('/');
        s.pathBuf = s.dirHost;
        s.pathBuf.reserve(s.dirHost.size() + 256);

        if (!HasWildcards(s.pattern)) {
            // One name: looked up exactly first, then without regard to case.
            bool found = false;
            std::string dirNoSlash = JoinHost(d->root, s.dirHostComps);
            if ((rc = LookupComponent(r.drive, dirNoSlash, s.pattern, s.singleHost, found)) != NO_ERROR) return rc;
            if (!found) return ERROR_NO_MORE_FILES;
            s.single = true;
        } else {
            DIR* dir = ::opendir(s.dirHost.c_str());
            if (!dir) {
                if (trust && (errno == ENOENT || errno == ENOTDIR)) continue;  // not as named: look it up
                return DriveError(r.drive, errno, true);
            }
            s.dir.reset(dir);
            s.dotsPending = s.dirHostComps.empty() ? 0 : 2;
        }
        return NO_ERROR;
    }
}

Search* SearchAt(HDIR hdir)
{
    auto& all = Searches();
    return hdir < all.size() ? all[hdir].get() : nullptr;
}

// ---- A whole directory at once --------------------------------------------------

constexpr std::size_t kDentsBytes = 64 * 1024;  // one getdents64 read
constexpr std::size_t kThreadedFrom = 1000;     // up to this many names stay on the caller's thread
constexpr std::size_t kNamesPerThread = 500;    // beyond it, a thread for each this many names
constexpr unsigned kMaxThreads = 8;             // the caller's included
constexpr std::size_t kShare = 128;             // names a thread takes at a time

// A test's pause between the listing and the look at its entries (Os2SetListingPause).
std::function<void()>& ListingPause()
{
    static std::function<void()> pause;
    return pause;
}

// One getdents64 read and the records made of its names.
struct Block {
    std::unique_ptr<std::uint64_t[]> dents{new std::uint64_t[kDentsBytes / 8]};  // 8-byte aligned, as the kernel writes
    std::vector<const char*> names;    // into dents, dots left out
    std::vector<FileFindBuf> records;  // records[i] is made from names[i]
    std::vector<std::uint8_t> kept;    // 0 left out, 1 taken, 2 taken under a mangled name
};

// A run of a block's names for one thread to look at.
struct Share {
    Block* block = nullptr;
    std::size_t from = 0, to = 0;
};

// The listing of one directory: the caller reads it a block at a time and hands the
// names out in shares while it goes on reading; helper threads (and the caller, once
// it has read everything) make the records of the shares they take. Each writes only
// the records of its shares.
class Bulk {
public:
    Bulk(const Search& s, int dirfd) : s_(s), dirfd_(dirfd) {}

    // Reads the whole directory, the helpers looking at what is read meanwhile; then
    // the caller helps until everything is looked at. errno of a failed read, 0 when
    // the directory was read to its end; what was read before a failure is kept.
    int Run(const std::function<void()>& pause)
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(kMaxThreads);
        // Destroyed before the helpers are joined: they stop waiting for more names
        // whatever way this ends.
        struct EndOfReading {
            Bulk& b;
            ~EndOfReading() { b.EndReading(); }
        } end{*this};
        std::size_t total = 0;
        int err = 0;
        for (;;) {
            auto block = std::make_unique<Block>();
            char* const base = reinterpret_cast<char*>(block->dents.get());
            const long got = ::syscall(SYS_getdents64, dirfd_, base, kDentsBytes);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                err = got < 0 ? errno : 0;
                break;
            }
            for (long off = 0; off < got;) {
                // linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
                std::uint16_t reclen;
                std::memcpy(&reclen, base + off + 16, sizeof reclen);
                if (!IsDotName(base + off + 19)) block->names.push_back(base + off + 19);
                off += reclen;
            }
            total += block->names.size();
            block->records.resize(block->names.size());
            block->kept.assign(block->names.size(), 0);
            blocks_.push_back(std::move(block));
            // With a test's pause nothing is looked at before the whole listing is read.
            if (!pause) {
                HandOut(*blocks_.back());
                AddHelpers(helpers, total);
            }
        }
        if (pause) {
            pause();
            for (auto& block : blocks_) HandOut(*block);
            AddHelpers(helpers, total);
        }
        EndReading();
        Work();
        return err;
    }

    // Appends the kept records in listing order to found and registers the mangled
    // names among them (the lock is held).
    void Collect(std::vector<FileFindBuf>& found)
    {
        std::size_t kept = found.size();
        for (const auto& block : blocks_) kept += static_cast<std::size_t>(std::count_if(block->kept.begin(), block->kept.end(), [](std::uint8_t k) { return k != 0; }));
        found.reserve(kept);
        for (auto& block : blocks_) {
            for (std::size_t i = 0; i < block->records.size(); ++i) {
                if (!block->kept[i]) continue;
                if (block->kept[i] == 2) RememberMangled(block->records[i].achName, block->names[i]);
                found.push_back(std::move(block->records[i]));
            }
        }
    }

private:
    static unsigned ThreadsFor(std::size_t names)
    {
        if (names <= kThreadedFrom) return 1;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        return static_cast<unsigned>(std::min<std::size_t>({kMaxThreads, cores, names / kNamesPerThread}));
    }

    void AddHelpers(std::vector<std::jthread>& helpers, std::size_t names)
    {
        while (!noMoreThreads_ && helpers.size() + 1 < ThreadsFor(names)) {
            APIRET injected = NO_ERROR;
            if (Injected("DosCreateThread", injected)) {
                noMoreThreads_ = true;
                break;
            }
            try {
                helpers.emplace_back([this] { Help(); });
            } catch (const std::system_error&) {
                noMoreThreads_ = true;  // the threads there are do the rest
            }
        }
    }

    void HandOut(Block& block)
    {
        {
            std::lock_guard<std::mutex> g(m_);
            for (std::size_t from = 0; from < block.names.size(); from += kShare)
                shares_.push_back(Share{&block, from, std::min(block.names.size(), from + kShare)});
        }
        cv_.notify_all();
    }

    void EndReading()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            readingDone_ = true;
        }
        cv_.notify_all();
    }

    // A helper has a descriptor table of its own where the kernel allows it, so that
    // finding the directory's descriptor for each call counts no references on an
    // object all threads share (a panel of 32,000 entries read in 32 ms instead of
    // 47). Only the descriptors up to the directory's come along; those below it but
    // standard input, output and error are let go at once.
    void Help()
    {
        const auto keep = static_cast<unsigned>(dirfd_);
        if (::syscall(SYS_close_range, keep + 1, ~0u, CLOSE_RANGE_UNSHARE) == 0 && keep > 3)
            ::syscall(SYS_close_range, 3u, keep - 1, 0u);
        Work();
    }

    void Work()
    {
        std::string pathBuf = s_.dirHost;
        pathBuf.reserve(s_.dirHost.size() + 256);
        for (;;) {
            Share share;
            {
                std::unique_lock<std::mutex> lk(m_);
                cv_.wait(lk, [this] { return !shares_.empty() || readingDone_; });
                if (shares_.empty()) return;
                share = shares_.front();
                shares_.pop_front();
            }
            Block& b = *share.block;
            for (std::size_t i = share.from; i < share.to; ++i) {
                const std::string_view hostName(b.names[i]);
                FileFindBuf& buf = b.records[i];
                const bool exact = HostToShown(hostName, buf.achName);
                if (!MatchWildcard(s_.pattern, buf.achName)) continue;
                if (!TakeEntry(s_, pathBuf, dirfd_, b.names[i], hostName, buf)) continue;
                b.kept[i] = exact ? 1 : 2;
            }
        }
    }

    const Search& s_;
    const int dirfd_;
    std::vector<std::unique_ptr<Block>> blocks_;  // the caller's; blocks never move
    bool noMoreThreads_ = false;
    std::mutex m_;  // the two below
    std::condition_variable cv_;
    std::deque<Share> shares_;
    bool readingDone_ = false;
};

// Lists the opened directory of s into found after the dot records already there. The
// lock is held on entry and exit, not while the directory is read.
APIRET ListAll(Search& s, std::vector<FileFindBuf>& found, std::unique_lock<std::recursive_mutex>& lk)
{
    Bulk bulk(s, ::dirfd(s.dir.get()));
    const std::function<void()> pause = ListingPause();
    lk.unlock();
    const int err = bulk.Run(pause);
    lk.lock();
    bulk.Collect(found);
    if (err != 0) return DriveError(s.drive, err, true);
    return found.empty() ? APIRET{ERROR_NO_MORE_FILES} : APIRET{NO_ERROR};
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
    if ((rc = Open(pattern, attr, level, *s)) != NO_ERROR) return rc;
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

APIRET DosFindAll(const std::string& pattern, std::uint16_t attr, std::uint16_t level, std::vector<FileFindBuf>& found)
{
    found.clear();
    APIRET rc = NO_ERROR;
    if (Injected("DosFindAll", rc)) return rc;
    if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
    std::unique_lock<std::recursive_mutex> lk(Lock());
    Search s;
    if ((rc = Open(pattern, attr, level, s)) != NO_ERROR) return rc;
    if (s.single) {
        FileFindBuf& buf = found.emplace_back();
        if ((rc = Next(s, buf)) != NO_ERROR) found.clear();
        return rc;
    }
    for (FileFindBuf buf; NextDot(s, buf);) found.push_back(std::move(buf));
    return ListAll(s, found, lk);
}

void Os2SetListingPause(std::function<void()> pause)
{
    Guard g(Lock());
    ListingPause() = std::move(pause);
}
