// Tree walks: a directory and everything below it, listed on a pool of worker
// threads and handed to the caller one directory at a time, in the order of a walk
// with one thread.
//
// The walk is a tree of nodes, one per directory to enter. Workers take the pending
// nodes that come first in walk order, a few at a time so that small directories do
// not make the threads queue for the lock, list them and attach their subdirectories
// as new pending nodes; the caller takes the listings in walk order and frees each
// subtree once it has passed it. The pending nodes are runs of siblings in a
// priority queue ordered by each run's first node: siblings follow each other in
// walk order, so a run is taken from its front. Workers never run further ahead of
// the caller than a fixed number of listings: beyond that only the node the caller
// waits for and a few that follow it are listed. Nodes hold names, not descriptors: a worker opens its
// directory below the start directory (openat2, no links on the way), or right
// below the directory it listed before, and keeps at most that one open, in a
// descriptor table of its own, because threads that share a descriptor table wait
// on each other in the kernel.
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

constexpr std::size_t kDentsBytes = 256 * 1024;     // one getdents64 buffer per worker
constexpr std::size_t kMaxQueuedEntries = 1 << 16;  // listed entries the caller has not taken
constexpr std::size_t kMaxQueuedDirs = 4096;        // listed directories the caller has not taken
constexpr unsigned kMaxWorkers = 64;
constexpr unsigned kStopCheck = 64;        // entries between two looks at the stop flag
constexpr std::size_t kTakeBatch = 8;      // nodes a worker takes at once, at most
constexpr std::size_t kPublishEntries = 4096;  // a batch's listings go out when they hold this many
constexpr int kCallerSpins = 200;          // yields before the caller sleeps on a listing
constexpr std::size_t kMaxWalks = 256;
constexpr std::size_t kPathChunk = 4000;   // below PATH_MAX: one open call's share of a deep path
constexpr APIRET kNoProcSlots = 89;        // ERROR_NO_PROC_SLOTS: no thread could be started
constexpr unsigned kEntryMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_ATIME |
                                STATX_MTIME | STATX_BTIME | STATX_INO | STATX_MNT_ID;

// File systems whose directories are listed but never entered: kernel views of
// processes, devices and settings, memory-backed scratch space, and union views of
// directories that lie elsewhere on the disk.
bool IsPseudoFileSystem(const std::string& type)
{
    static const char* const kPseudo[] = {
        "proc",     "sysfs",     "devtmpfs", "devpts",      "tmpfs",      "ramfs",     "cgroup",
        "cgroup2",  "securityfs", "debugfs", "tracefs",     "configfs",   "fusectl",   "pstore",
        "bpf",      "mqueue",    "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "selinuxfs",
        "smackfs",  "rpc_pipefs", "nfsd",    "nsfs",        "overlay",    "fuse.lxcfs", "fuse.gvfsd-fuse",
        "fuse.portal"};
    for (const char* t : kPseudo) {
        if (type == t) return true;
    }
    return false;
}

enum class State : std::uint8_t { Pending, Taken, Listed };

struct Node {
    Node* parent = nullptr;
    std::string host, shown;  // its name in the parent
    std::uint64_t serial = 0;
    std::uint64_t dev = 0, ino = 0, mnt = 0;  // what it is, for loops and mount crossings
    std::uint32_t index = 0;   // among the parent's children
    std::uint32_t iEntry = 0;  // in the parent's entries
    std::uint32_t level = 0;
    std::uint32_t iDir = 0;    // set when the caller takes it
    std::atomic<State> state{State::Pending};  // Listed is stored last, with the listing
    bool skip = false;         // the caller does not want it (or an ancestor)
    bool counted = false;      // its listing counts against the queue limits
    // The listing, until the caller takes it.
    APIRET rc = NO_ERROR;
    std::vector<WalkEntry> entries;
    std::vector<std::pair<std::uint32_t, std::string>> mangled;  // entry index, host name
    std::vector<std::unique_ptr<Node>> children;  // the subdirectories to enter, in order
};
using NodeList = std::vector<std::unique_ptr<Node>>;

// A worker's listing of one node, before it goes into the tree.
struct Listing {
    APIRET rc = NO_ERROR;
    std::vector<WalkEntry> entries;
    std::vector<std::pair<std::uint32_t, std::string>> mangled;
    NodeList children;
};

// True when a comes before b in walk order.
bool Before(const Node* a, const Node* b)
{
    const Node* x = a;
    const Node* y = b;
    while (x->level > y->level) x = x->parent;
    while (y->level > x->level) y = y->parent;
    if (x == y) return a->level < b->level;  // an ancestor comes first
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    return x->index < y->index;
}
// The children of parent from next on that no worker has taken yet; the start
// directory alone is the run without a parent.
struct Run {
    Node* parent = nullptr;
    Node* start = nullptr;
    std::uint32_t next = 0;
    Node* First() const { return parent ? parent->children[next].get() : start; }
    std::size_t Left() const { return parent ? parent->children.size() - next : 1 - next; }
};
struct Later {
    bool operator()(const Run& a, const Run& b) const { return Before(b.First(), a.First()); }
};

// Frees a subtree without recursion (a chain of thousands of levels).
void FreeTree(NodeList& nodes)
{
    NodeList work = std::move(nodes);
    nodes.clear();
    while (!work.empty()) {
        std::unique_ptr<Node> n = std::move(work.back());
        work.pop_back();
        if (!n) continue;
        for (auto& c : n->children) work.push_back(std::move(c));
    }
}

struct Walk {
    // Set by DosWalkOpen, read-only while the workers run.
    int anchor = -1;            // O_PATH descriptor of the start directory
    std::string startPath;      // its OS/2 path
    std::string driveRoot;      // host root of its drive
    std::uint16_t fsEas = 0;
    bool fileAttrs = true;

    std::atomic<bool> stop{false};
    std::mutex m;  // everything below
    std::condition_variable workCv;   // workers: work, room in the queue, or stop
    std::condition_variable readyCv;  // the caller: the node it waits for is listed
    std::priority_queue<Run, std::vector<Run>, Later> pending;
    std::size_t pendingNodes = 0;
    NodeList root;              // the start directory, alone
    Node* needed = nullptr;     // the next node in walk order; null when the walk is done
    Node* last = nullptr;       // the node DosWalkNext gave last, while it has children ahead
    std::size_t lastEntries = 0;
    std::size_t queuedDirs = 0, queuedEntries = 0;
    std::uint32_t nextIDir = 0;
    std::uint64_t nextSerial = 1;
    unsigned workerCount = 1;   // set before the workers start
    unsigned idle = 0;          // workers waiting for work
    bool callerWaits = false;   // the caller sleeps on readyCv
    std::vector<std::thread> workers;

    std::mutex mountLock;  // the mount table below
    std::unordered_map<std::uint64_t, bool> pseudoById, pseudoByDev;

    // Workers held back by a full queue go on once the caller has taken half of it,
    // not at every listing it takes.
    bool throttled = false;
    bool Full()
    {
        if (queuedDirs >= kMaxQueuedDirs || queuedEntries >= kMaxQueuedEntries) throttled = true;
        return throttled;
    }
    // Whether n may be listed now: always while the queue has room; when it is
    // full, the node the caller waits for and the few that follow it closely (its
    // first subdirectories, its next siblings), so that a queue filled with listings
    // far ahead (big directories listed early) never leaves the caller's own
    // neighbourhood to one worker at a time.
    bool MayTake(const Node* n)
    {
        if (!Full() || n == needed) return true;
        if (!needed) return false;
        const std::size_t window = 4u * workerCount;
        if (n->parent == needed) return n->index < window;
        return n->parent == needed->parent && n->index < needed->index + window;
    }
    bool MayTakeAny() { return !pending.empty() && MayTake(pending.top().First()); }
    bool Drained() const { return queuedDirs <= kMaxQueuedDirs / 2 && queuedEntries <= kMaxQueuedEntries / 2; }

    void LoadMounts()
    {
        for (const MountEntry& e : ReadMountInfo()) {
            const bool pseudo = IsPseudoFileSystem(e.fsType);
            pseudoById[e.id] = pseudo;
            pseudoByDev.emplace(makedev(e.major, e.minor), pseudo);
        }
    }

    // mnt: the mount's number, 0 where the kernel gives none (then dev decides).
    bool IsPseudo(std::uint64_t mnt, std::uint64_t dev)
    {
        std::lock_guard<std::mutex> g(mountLock);
        auto& table = mnt ? pseudoById : pseudoByDev;
        const std::uint64_t key = mnt ? mnt : dev;
        auto it = table.find(key);
        if (it != table.end()) return it->second;
        LoadMounts();  // mounted since the walk began
        it = table.find(key);
        if (it != table.end()) return it->second;
        table.emplace(key, false);  // unknown (a btrfs subvolume): a directory like any other
        return false;
    }

    APIRET DirError(int err) const
    {
        switch (err) {
        case ENOENT: case ENOTDIR: case ENOTCONN: case ESTALE: case EIO: case ENODEV: case ENXIO: {
            struct stat st {};
            if (::stat(driveRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
            break;
        }
        default:
            break;
        }
        return Os2ErrorFromErrno(err, true);
    }

    // A worker's listing of n goes into the tree (the lock is held).
    void Publish(Node& n, Listing& l)
    {
        std::size_t added = 0;
        if (!n.skip) {
            n.rc = l.rc;
            n.entries = std::move(l.entries);
            n.mangled = std::move(l.mangled);
            n.children = std::move(l.children);
            n.counted = true;
            ++queuedDirs;
            queuedEntries += n.entries.size();
            for (auto& c : n.children) c->serial = nextSerial++;
            added = n.children.size();
            if (added) {
                pending.push(Run{&n, nullptr, 0});
                pendingNodes += added;
            }
        }
        n.state.store(State::Listed, std::memory_order_release);
        for (std::size_t i = 0; i < std::min<std::size_t>(added, idle); ++i) workCv.notify_one();
        if (&n == needed && callerWaits) readyCv.notify_one();
    }

    // Moves needed past n, which the caller has just taken or dropped; subtrees it
    // has passed completely go to freed (destroyed outside the lock).
    void Advance(Node* n, NodeList& freed)
    {
        if (!n->children.empty()) {
            needed = n->children.front().get();
            return;
        }
        Node* x = n;
        for (;;) {
            Node* p = x->parent;
            if (!p) {
                needed = nullptr;
                return;
            }
            x->host = {};
            x->shown = {};
            if (x->index + 1u < p->children.size()) {
                needed = p->children[x->index + 1].get();
                return;
            }
            for (auto& c : p->children) freed.push_back(std::move(c));
            p->children.clear();
            x = p;
        }
    }

    std::vector<const Node*> chain;  // the caller's, for PathOf
    void PathOf(const Node* n, std::string& out)
    {
        chain.clear();
        for (const Node* x = n; x->parent; x = x->parent) chain.push_back(x);
        out = startPath;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (out.back() != '\\') out.push_back('\\');
            out.append((*it)->shown);
        }
    }

    ~Walk()
    {
        {
            std::lock_guard<std::mutex> g(m);
            stop.store(true);
        }
        workCv.notify_all();
        for (std::thread& t : workers) t.join();
        FreeTree(root);
        if (anchor >= 0) ::close(anchor);
    }
};

int OpenDirAt(int dirfd, const char* rel)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    static std::atomic<bool> noOpenat2{false};
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        // No link anywhere on the way: a directory swapped for a link since it was
        // listed is not followed.
        struct open_how how {};
        how.flags = kFlags;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, dirfd, rel, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM) return -1;
        // ENOSYS: an older kernel; EPERM: a sandbox that refuses the call itself.
        const int e = errno;
        const int plain = ::openat(dirfd, rel, kFlags);
        if (plain < 0 && e == EPERM) {
            errno = EPERM;
            return -1;
        }
        noOpenat2.store(true, std::memory_order_relaxed);
        return plain;
    }
    return ::openat(dirfd, rel, kFlags);
}

// One worker's tools: the getdents64 buffer, the directory it keeps open.
class Lister {
public:
    // A worker has a descriptor table of its own where the kernel allows it: every
    // open and close in a shared table takes one lock for all threads, and a shared
    // descriptor has its references counted by each. Only the start's descriptor
    // (and standard input, output and error, for diagnostics) come along; elsewhere
    // the worker at least looks paths up from a start descriptor of its own.
    explicit Lister(Walk& w) : w_(w), buf_(new std::uint64_t[kDentsBytes / 8])
    {
        anchor_ = w.anchor;
        const auto keep = static_cast<unsigned>(w.anchor);
        if (::syscall(SYS_close_range, keep + 1, ~0u, CLOSE_RANGE_UNSHARE) == 0) {
            if (keep > 3) ::syscall(SYS_close_range, 3u, keep - 1, 0u);
            return;
        }
        anchor_ = ::openat(w.anchor, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (anchor_ < 0) anchor_ = w.anchor;
    }
    ~Lister()
    {
        Drop();
        if (anchor_ != w_.anchor) ::close(anchor_);
    }
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;

    void List(Node& n, Listing& out)
    {
        out = Listing{};
        int err = 0;
        const int fd = Open(n, err);
        if (fd < 0) {
            out.rc = w_.DirError(err);
            return;
        }
        if (n.parent && !SameAsListed(fd, n)) {
            ::close(fd);
            out.rc = ERROR_PATH_NOT_FOUND;
            return;
        }
        char* const buf = reinterpret_cast<char*>(buf_.get());
        unsigned seen = 0;
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, buf, kDentsBytes);
            if (got < 0) {
                if (errno == EINTR) continue;
                out.rc = w_.DirError(errno);
                break;
            }
            if (got == 0) break;
            if (out.entries.empty()) out.entries.reserve(static_cast<std::size_t>(got) / 32);
            for (long off = 0; off < got;) {
                // linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
                std::uint16_t reclen;
                std::memcpy(&reclen, buf + off + 16, sizeof reclen);
                const char* name = buf + off + 19;
                off += reclen;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (++seen % kStopCheck == 0 && w_.stop.load(std::memory_order_relaxed)) {
                    ::close(fd);
                    return;
                }
                Take(fd, n, name, out);
            }
        }
        if (out.children.empty()) {
            ::close(fd);
        } else {
            // Its first subdirectory may well be this worker's next node.
            held_ = fd;
            heldSerial_ = n.serial;
        }
    }

private:
    void Drop()
    {
        if (held_ >= 0) ::close(held_);
        held_ = -1;
        heldSerial_ = 0;
    }

    // The node's directory, opened below the start (errno in err on failure).
    int Open(const Node& n, int& err)
    {
        int fd;
        if (!n.parent) {
            fd = ::openat(anchor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else if (held_ >= 0 && heldSerial_ == n.parent->serial) {
            fd = OpenDirAt(held_, n.host.c_str());
        } else {
            fd = OpenBelowStart(n);
        }
        err = errno;
        Drop();
        return fd;
    }

    int OpenBelowStart(const Node& n)
    {
        chain_.clear();
        std::size_t length = 0;
        for (const Node* x = &n; x->parent; x = x->parent) {
            chain_.push_back(x);
            length += x->host.size() + 1;
        }
        rel_.clear();
        if (length < kPathChunk) {
            for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
                if (!rel_.empty()) rel_.push_back('/');
                rel_.append((*it)->host);
            }
            return OpenDirAt(anchor_, rel_.c_str());
        }
        // Deeper than one path may reach: step down in pieces, one descriptor held.
        int at = anchor_;
        for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
            if (!rel_.empty() && rel_.size() + 1 + (*it)->host.size() >= kPathChunk) {
                const int next = OpenDirAt(at, rel_.c_str());
                const int e = errno;
                if (at != anchor_) ::close(at);
                if (next < 0) {
                    errno = e;
                    return -1;
                }
                at = next;
                rel_.clear();
            }
            if (!rel_.empty()) rel_.push_back('/');
            rel_.append((*it)->host);
        }
        const int fd = OpenDirAt(at, rel_.c_str());
        const int e = errno;
        if (at != anchor_) ::close(at);
        errno = e;
        return fd;
    }

    // The directory opened is the one its parent listed, or another one that may be
    // entered as well (not a pseudo file system, not an ancestor).
    bool SameAsListed(int fd, Node& n)
    {
        struct statx sx {};
        if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0) return true;
        const std::uint64_t dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        if (dev == n.dev && sx.stx_ino == n.ino) return true;
        const std::uint64_t mnt = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        if (IsLoop(n.parent, dev, sx.stx_ino)) return false;
        if ((mnt ? mnt != n.parent->mnt : dev != n.parent->dev) && w_.IsPseudo(mnt, dev)) return false;
        n.dev = dev;
        n.ino = sx.stx_ino;
        n.mnt = mnt;
        return true;
    }

    static bool IsLoop(const Node* from, std::uint64_t dev, std::uint64_t ino)
    {
        for (const Node* x = from; x; x = x->parent) {
            if (x->ino == ino && x->dev == dev) return true;
        }
        return false;
    }

    bool NoXattrs(std::uint64_t mnt) const
    {
        return std::find(noXattrs_.begin(), noXattrs_.end(), mnt) != noXattrs_.end();
    }

    // One entry, as DosFindFirst2 level 2 shows it; vanished entries are left out.
    void Take(int fd, Node& n, const char* name, Listing& out)
    {
        struct statx sx {};
        if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kEntryMask, &sx) != 0) return;
        HostStat st;
        HostStatFromStatx(sx, st);
        if (S_ISLNK(sx.stx_mode)) {
            // A link shows its target; a dangling one is an empty file.
            struct statx target {};
            if (::statx(fd, name, AT_NO_AUTOMOUNT, kEntryMask, &target) == 0) {
                HostStatFromStatx(target, st);
            } else {
                st.dangling = true;
                st.mode = S_IFREG | 0644;
                st.size = 0;
                st.blocks = 0;
            }
            st.isLink = true;
        }
        const std::uint64_t mnt = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        const bool wantEas = (w_.fsEas & (st.isDir() ? WALK_EAS_DIRS : WALK_EAS_FILES)) != 0;
        std::uint16_t stored = 0;
        std::uint32_t cbList = 4;
        const bool wantStored = wantEas || w_.fileAttrs || st.isDir();
        if (wantStored && !st.dangling && (st.isLink || !NoXattrs(mnt))) {
            const int e = XattrSummary(fd, name, nullptr, stored, cbList, wantEas);
            // The file system keeps no xattrs: no need to ask again on this mount.
            if ((e == ENOTSUP || e == EOPNOTSUPP) && !st.isLink) noXattrs_.push_back(mnt);
        }
        const auto index = static_cast<std::uint32_t>(out.entries.size());
        WalkEntry& e = out.entries.emplace_back();
        if (!HostToShown(name, e.achName)) out.mangled.emplace_back(index, name);
        FillDates(st, e);
        e.cbFile = st.isDir() ? 0 : st.size;
        e.cbFileAlloc = st.isDir() ? 0 : st.blocks * 512;
        e.attrFile = AttributesOf(st, name, stored);
        e.cbList = wantEas ? cbList : 0;
        if (!st.isDir() || st.isLink) return;

        const std::uint64_t dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        const bool crossing = mnt ? mnt != n.mnt : dev != n.dev;
        if ((crossing && w_.IsPseudo(mnt, dev)) || IsLoop(&n, dev, sx.stx_ino)) {
            e.fsWalk = WALK_NOT_ENTERED;
            return;
        }
        e.fsWalk = WALK_ENTERED;
        auto c = std::make_unique<Node>();
        c->parent = &n;
        c->host = name;
        c->shown = e.achName;
        c->dev = dev;
        c->ino = sx.stx_ino;
        c->mnt = mnt;
        c->index = static_cast<std::uint32_t>(out.children.size());
        c->iEntry = index;
        c->level = n.level + 1;
        out.children.push_back(std::move(c));
    }

    Walk& w_;
    std::unique_ptr<std::uint64_t[]> buf_;  // 8-byte aligned, as the records are
    int anchor_ = -1;
    int held_ = -1;
    std::uint64_t heldSerial_ = 0;
    std::vector<const Node*> chain_;
    std::string rel_;
    std::vector<std::uint64_t> noXattrs_;  // mounts whose file system keeps no xattrs
};

void Worker(Walk& w)
{
    Lister lister(w);
    std::vector<Node*> batch;
    std::vector<bool> skips;
    std::vector<Listing> listings(kTakeBatch);
    const std::size_t workers = w.workerCount;
    std::unique_lock<std::mutex> lk(w.m);
    for (;;) {
        if (w.stop.load(std::memory_order_relaxed)) return;
        // A share of what is pending, first in walk order; far enough ahead of the
        // caller, only what comes next for it (MayTake).
        batch.clear();
        skips.clear();
        const std::size_t want = std::clamp<std::size_t>(w.pendingNodes / (2 * workers), 1, kTakeBatch);
        if (w.MayTakeAny()) {
            // The run at the top stays first while its front is taken: no other
            // pending node lies between two siblings that are both unlisted.
            Run run = w.pending.top();
            w.pending.pop();
            while (batch.size() < want && run.Left() > 0) {
                Node* n = run.First();
                if (!w.MayTake(n)) break;
                ++run.next;
                --w.pendingNodes;
                n->state.store(State::Taken, std::memory_order_relaxed);
                batch.push_back(n);
                skips.push_back(n->skip);
            }
            if (run.Left() > 0) w.pending.push(run);
        }
        if (batch.empty()) {
            ++w.idle;
            w.workCv.wait(lk, [&] { return w.stop.load(std::memory_order_relaxed) || w.MayTakeAny(); });
            --w.idle;
            continue;
        }
        lk.unlock();
        std::size_t published = 0, entries = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!skips[i]) lister.List(*batch[i], listings[i]);
            else listings[i] = Listing{};
            entries += listings[i].entries.size();
            if (entries < kPublishEntries && i + 1 < batch.size()) continue;
            lk.lock();
            if (w.stop.load(std::memory_order_relaxed)) return;
            for (; published <= i; ++published) w.Publish(*batch[published], listings[published]);
            if (i + 1 < batch.size()) lk.unlock();
            entries = 0;
        }
    }
}

std::mutex& WalksLock()
{
    static std::mutex lock;
    return lock;
}
std::vector<std::unique_ptr<Walk>>& Walks()
{
    static std::vector<std::unique_ptr<Walk>> walks;
    return walks;
}
Walk* WalkAt(HWALK h)
{
    std::lock_guard<std::mutex> g(WalksLock());
    auto& all = Walks();
    return h >= 1 && h <= all.size() ? all[h - 1u].get() : nullptr;
}

}  // namespace
}  // namespace os2fs

using namespace os2fs;

APIRET DosWalkOpen(const std::string& path, const WalkOptions& options, HWALK& hwalk)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosWalkOpen", rc)) return rc;
    auto w = std::make_unique<Walk>();
    std::string host;
    {
        Guard g(Lock());
        Resolved r;
        if ((rc = Resolve(path, r)) != NO_ERROR) return rc;
        if (!r.exists) return ERROR_PATH_NOT_FOUND;
        w->startPath = Os2PathOf(r.drive, r.shown);
        w->driveRoot = DriveAt(r.drive)->root;
        host = r.hostPath;
    }
    w->fsEas = options.fsEas;
    w->fileAttrs = options.fFileAttrs;
    w->anchor = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (w->anchor < 0) return errno == ENOTDIR || errno == ENOENT ? APIRET{ERROR_PATH_NOT_FOUND} : w->DirError(errno);
    auto root = std::make_unique<Node>();
    struct statx sx {};
    if (::statx(w->anchor, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0) {
        root->dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        root->ino = sx.stx_ino;
        root->mnt = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    }
    root->serial = w->nextSerial++;
    w->needed = root.get();
    w->pending.push(Run{nullptr, root.get(), 0});
    w->pendingNodes = 1;
    w->root.push_back(std::move(root));

    unsigned count = options.cThreads;
    if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
    count = std::min(count, kMaxWorkers);
    w->workerCount = count;
    for (unsigned i = 0; i < count; ++i) {
        if (Injected("DosCreateThread", rc)) break;
        try {
            w->workers.emplace_back(Worker, std::ref(*w));
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
    if (w->workers.empty()) return kNoProcSlots;

    std::lock_guard<std::mutex> g(WalksLock());
    auto& all = Walks();
    std::size_t slot = 0;
    while (slot < all.size() && all[slot]) ++slot;
    if (slot == all.size()) {
        if (all.size() >= kMaxWalks) return ERROR_NO_MORE_SEARCH_HANDLES;
        all.emplace_back();
    }
    all[slot] = std::move(w);
    hwalk = static_cast<HWALK>(slot + 1);
    return NO_ERROR;
}

APIRET DosWalkNext(HWALK hwalk, WalkDir& dir, std::int32_t timeoutMs)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosWalkNext", rc)) return rc;
    Walk* w = WalkAt(hwalk);
    if (!w) return ERROR_INVALID_HANDLE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    NodeList freed;
    std::vector<std::pair<std::uint32_t, std::string>> mangled;
    {
        std::unique_lock<std::mutex> lk(w->m);
        w->last = nullptr;  // what it was may be freed below
        w->lastEntries = 0;
        for (;;) {
            Node* n = w->needed;
            if (!n) return ERROR_NO_MORE_FILES;
            if (n->state.load(std::memory_order_acquire) != State::Listed) {
                // Most listings are a moment away: waiting without the lock and
                // without sleeping spares the workers a wake-up per directory.
                lk.unlock();
                for (int i = 0; timeoutMs != 0 && i < kCallerSpins &&
                                n->state.load(std::memory_order_acquire) != State::Listed;
                     ++i)
                    std::this_thread::yield();
                lk.lock();
                if (n->state.load(std::memory_order_acquire) == State::Listed) continue;
                w->callerWaits = true;
                bool late = false;
                if (timeoutMs < 0) w->readyCv.wait(lk);
                else late = w->readyCv.wait_until(lk, deadline) == std::cv_status::timeout;
                w->callerWaits = false;
                if (late && n->state.load(std::memory_order_acquire) != State::Listed) return ERROR_SEM_TIMEOUT;
                continue;
            }
            if (n->counted) {
                --w->queuedDirs;
                w->queuedEntries -= n->entries.size();
                n->counted = false;
            }
            const bool skipped = n->skip;
            if (!skipped) {
                n->iDir = w->nextIDir++;
                dir.iDir = n->iDir;
                dir.iParent = n->parent ? n->parent->iDir : WALK_NO_PARENT;
                dir.iEntry = n->parent ? n->iEntry : 0;
                dir.level = n->level;
                dir.rc = n->rc;
                dir.entries = std::move(n->entries);
                mangled = std::move(n->mangled);
                w->PathOf(n, dir.achPath);
                w->last = n->children.empty() ? nullptr : n;
                w->lastEntries = dir.entries.size();
            }
            n->entries = {};
            n->mangled = {};
            w->Advance(n, freed);
            if (w->throttled && w->Drained()) {
                w->throttled = false;
                w->workCv.notify_all();
            } else if (w->throttled && w->idle && w->MayTakeAny()) {
                w->workCv.notify_all();  // the caller's neighbourhood is pending
            }
            if (!skipped) break;
        }
    }
    FreeTree(freed);
    if (!mangled.empty()) {
        // Registered here, on the caller's thread, once per directory.
        for (const auto& [index, hostName] : mangled) RememberMangled(dir.entries[index].achName, hostName);
    }
    return NO_ERROR;
}

APIRET DosWalkSkip(HWALK hwalk, std::uint32_t iEntry)
{
    Walk* w = WalkAt(hwalk);
    if (!w) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(w->m);
    if (iEntry >= w->lastEntries) return ERROR_INVALID_PARAMETER;
    if (!w->last) return NO_ERROR;
    const NodeList& kids = w->last->children;
    auto it = std::lower_bound(kids.begin(), kids.end(), iEntry,
                               [](const std::unique_ptr<Node>& c, std::uint32_t i) { return c->iEntry < i; });
    if (it == kids.end() || (*it)->iEntry != iEntry) return NO_ERROR;  // not a directory the walk enters
    std::vector<Node*> work{it->get()};
    while (!work.empty()) {
        Node* n = work.back();
        work.pop_back();
        n->skip = true;
        for (auto& c : n->children) work.push_back(c.get());
    }
    return NO_ERROR;
}

APIRET DosWalkClose(HWALK hwalk)
{
    std::unique_ptr<Walk> w;
    {
        std::lock_guard<std::mutex> g(WalksLock());
        auto& all = Walks();
        if (hwalk < 1 || hwalk > all.size() || !all[hwalk - 1u]) return ERROR_INVALID_HANDLE;
        w = std::move(all[hwalk - 1u]);
    }
    w.reset();  // stops and joins the workers, frees the nodes, closes the descriptors
    return NO_ERROR;
}

APIRET DosQTreeUsage(const std::string& path, TreeUsage& usage, std::uint16_t cThreads)
{
    usage = TreeUsage{};
    HWALK hw = 0;
    APIRET rc = DosWalkOpen(path, WalkOptions{WALK_EAS_NONE, cThreads, false}, hw);
    if (rc != NO_ERROR) return rc;
    WalkDir dir;
    while ((rc = DosWalkNext(hw, dir)) == NO_ERROR) {
        ++usage.cDirs;
        if (dir.rc != NO_ERROR) ++usage.cErrors;
        for (const WalkEntry& e : dir.entries) {
            if (e.attrFile & FILE_DIRECTORY) continue;
            ++usage.cFiles;
            usage.cbFiles += e.cbFile;
            usage.cbAlloc += e.cbFileAlloc;
        }
    }
    DosWalkClose(hw);
    return rc == ERROR_NO_MORE_FILES ? APIRET{NO_ERROR} : rc;
}
