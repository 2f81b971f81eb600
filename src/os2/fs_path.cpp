// OS/2 paths to host paths: drive letters, per-drive current directories, "." and
// ".." (never above the root), and the lookup of each component exactly first, then
// without regard to case, mangled names included. Also DosEditName.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::string ChildPath(const std::string& dir, std::string_view name)
{
    std::string p = dir;
    if (p.empty() || p.back() != '/') p.push_back('/');
    p.append(name);
    return p;
}

// Listings of recently searched directories, for the case-insensitive lookup: a copy
// into a large directory would otherwise read the whole directory for every new
// name. An entry is valid while the directory's change time is the one it was read
// at; changes the layer makes itself are applied to it directly.
//
// Memory is bounded by bytes, because a directory may hold any number of names. A
// listing of a directory whose names fit kFullListingBytes maps every upper-case name
// to its host name. A larger one keeps only a 64-bit hash of each upper-case name (8
// bytes a name): a name whose hash is absent is certainly not there (the usual case:
// a new name), one whose hash is present is looked for by reading the directory. All
// listings together stay within kListingCacheBytes; a directory whose hashes alone
// exceed that is read for each lookup.
struct DirListing {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    bool full = true;
    std::unordered_map<std::string, std::string> byUpperShown;  // full: first entry wins
    std::vector<std::uint64_t> hashes;  // not full: sorted, one per entry, repeats kept
    std::size_t bytes = 0;              // what the listing holds, roughly
};

struct ListingCache {
    std::list<DirListing> listings;  // most recently used first
    std::size_t bytes = 0;
    std::size_t fullListingBytes = kDefaultFullListingBytes;
    std::size_t cacheBytes = kDefaultListingCacheBytes;
    // Counts the layer's own changes of directories: a listing read while one was
    // made may lack it, and is not kept.
    std::uint64_t changes = 0;
};

// The cache has a lock of its own, never held across a system call and never while
// another lock is taken: lookups on any thread read directories and stat them
// without it, and take it only to look at or change the listings.
std::mutex gListingLock;
using ListingGuard = std::lock_guard<std::mutex>;

ListingCache& Cache()
{
    static ListingCache cache;
    return cache;
}
constexpr std::size_t kMaxListings = 8;

std::string UpperKey(std::string_view shown)
{
    std::string key(shown);
    for (char& c : key) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
    return key;
}

std::uint64_t KeyHash(std::string_view key)
{
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Heap bytes of one name of a full listing: the map node, its bucket, and the two
// strings where they do not fit in place.
std::size_t EntryBytes(const std::string& key, const std::string& host)
{
    auto heap = [](const std::string& t) { return t.size() < 16 ? std::size_t{0} : t.size() + 17; };
    return 112 + heap(key) + heap(host);
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Forget, Trim, ListingAt and CurrentListing are called with gListingLock held.
void Forget(std::list<DirListing>::iterator it)
{
    ListingCache& cache = Cache();
    cache.bytes -= it->bytes;
    cache.listings.erase(it);
}

// Drops the least recently used listings beyond the bounds (never the first).
void Trim()
{
    ListingCache& cache = Cache();
    while (cache.listings.size() > 1 && (cache.listings.size() > kMaxListings || cache.bytes > cache.cacheBytes))
        Forget(std::prev(cache.listings.end()));
}

std::list<DirListing>::iterator ListingAt(const std::string& dirHost)
{
    ListingCache& cache = Cache();
    return std::find_if(cache.listings.begin(), cache.listings.end(),
                        [&](const DirListing& l) { return l.path == dirHost; });
}

// The kept listing of the directory whose status is st, made current (first); null
// when none is kept or it is out of date (then it is dropped).
DirListing* CurrentListing(const std::string& dirHost, const struct stat& st)
{
    ListingCache& cache = Cache();
    const auto it = ListingAt(dirHost);
    if (it == cache.listings.end() || it->dev != st.st_dev || it->ino != st.st_ino) return nullptr;
    if (!SameTime(it->mtime, st.st_mtim)) {
        Forget(it);
        return nullptr;
    }
    cache.listings.splice(cache.listings.begin(), cache.listings, it);
    return &cache.listings.front();
}

// The first entry of the directory whose upper-case shown name is key (a direct read).
int ScanFor(const std::string& dirHost, const std::string& key, std::string& hostName, bool& found)
{
    found = false;
    DIR* dir = ::opendir(dirHost.c_str());
    if (!dir) return errno;
    std::string shown;
    while (struct dirent* de = ::readdir(dir)) {
        const std::string_view name = de->d_name;
        if (name == "." || name == "..") continue;
        HostToShown(name, shown);
        if (UpperKey(shown) == key) {
            hostName.assign(name);
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return 0;
}

// Reads the directory into a new listing within the bounds, answering the lookup of
// key on the way. Runs without the lock.
int ReadListing(const std::string& dirHost, const struct stat& st, const std::string& key, std::size_t fullBound,
                std::size_t cacheBytes, DirListing& listing, std::string& hostName, bool& found)
{
    found = false;
    DIR* dir = ::opendir(dirHost.c_str());
    if (!dir) return errno;
    const std::size_t hashBound = cacheBytes / sizeof(std::uint64_t);
    bool keep = true;  // false: too large to keep at all, only the lookup is answered
    listing.path = dirHost;
    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    listing.mtime = st.st_mtim;
    std::string shown;
    while (struct dirent* de = ::readdir(dir)) {
        const std::string_view name = de->d_name;
        if (name == "." || name == "..") continue;
        HostToShown(name, shown);
        std::string upper = UpperKey(shown);
        if (!found && upper == key) {
            hostName.assign(name);
            found = true;
        }
        if (!keep) continue;
        if (listing.hashes.size() >= hashBound) {
            keep = false;
            listing.hashes = {};
            listing.byUpperShown = {};
            continue;
        }
        listing.hashes.push_back(KeyHash(upper));
        if (!listing.full) continue;
        std::string host(name);
        const std::size_t bytes = EntryBytes(upper, host);
        if (listing.bytes + bytes > fullBound) {
            listing.full = false;  // too many names: hashes only from here on
            listing.byUpperShown = {};
            continue;
        }
        if (listing.byUpperShown.emplace(std::move(upper), std::move(host)).second) listing.bytes += bytes;
    }
    ::closedir(dir);
    if (!keep) {
        listing.full = false;
        listing.bytes = SIZE_MAX;
    } else if (listing.full) {
        listing.hashes = {};
    } else {
        std::sort(listing.hashes.begin(), listing.hashes.end());
        listing.hashes.shrink_to_fit();
        listing.bytes = listing.hashes.capacity() * sizeof(std::uint64_t);
    }
    return 0;
}

// What a kept, current listing says of key.
enum class Kept { Unknown, Absent, Present, MaybeScan };

Kept AskListing(const std::string& dirHost, const struct stat& st, const std::string& key, std::string& hostName)
{
    ListingGuard g(gListingLock);
    const DirListing* l = CurrentListing(dirHost, st);
    if (!l) return Kept::Unknown;
    if (l->full) {
        const auto hit = l->byUpperShown.find(key);
        if (hit == l->byUpperShown.end()) return Kept::Absent;
        hostName = hit->second;
        return Kept::Present;
    }
    return std::binary_search(l->hashes.begin(), l->hashes.end(), KeyHash(key)) ? Kept::MaybeScan : Kept::Absent;
}

bool KeepsListing(const std::string& dirHost)
{
    ListingGuard g(gListingLock);
    return ListingAt(dirHost) != Cache().listings.end();
}

// Looks a shown name up without regard to case in a host directory: errno, 0 when
// the directory could be read (found tells whether the name is there). dirStat: the
// directory's status when the caller has just taken it.
int FindNoCase(const std::string& dirHost, std::string_view shownName, std::string& hostName, bool& found,
               const struct stat* dirStat = nullptr)
{
    found = false;
    struct stat st {};
    if (dirStat) st = *dirStat;
    else if (::stat(dirHost.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    const std::string key = UpperKey(shownName);
    switch (AskListing(dirHost, st, key, hostName)) {
    case Kept::Absent: return 0;
    case Kept::Present: found = true; return 0;
    case Kept::MaybeScan: return ScanFor(dirHost, key, hostName, found);
    case Kept::Unknown: break;
    }
    std::uint64_t changes = 0;
    std::size_t fullBound = 0, cacheBytes = 0;
    {
        ListingGuard g(gListingLock);
        changes = Cache().changes;
        fullBound = Cache().fullListingBytes;
        cacheBytes = Cache().cacheBytes;
    }
    DirListing listing;
    if (const int e = ReadListing(dirHost, st, key, fullBound, cacheBytes, listing, hostName, found)) return e;
    ListingGuard g(gListingLock);
    ListingCache& cache = Cache();
    if (cache.changes != changes || listing.bytes > cache.cacheBytes) return 0;
    // Another thread may have read the same directory meanwhile: the newer stays.
    if (const auto old = ListingAt(dirHost); old != cache.listings.end()) Forget(old);
    cache.bytes += listing.bytes;
    cache.listings.push_front(std::move(listing));
    Trim();
    return 0;
}

// The DirChanges under way on all threads.
std::atomic<int> gChangesUnderWay{0};

// A change the layer made in a directory: counted first, so that a listing being read
// meanwhile is not kept, then applied to the kept listing with the directory's new
// status (taken without the lock), unless another change is under way.
template <class Apply>
void NoteChange(const std::string& dirHost, const std::string& hostName, Apply apply)
{
    {
        ListingGuard g(gListingLock);
        ++Cache().changes;
        if (ListingAt(dirHost) == Cache().listings.end()) return;
    }
    struct stat st {};
    if (::stat(dirHost.c_str(), &st) != 0) return;
    std::string shown;
    HostToShown(hostName, shown);
    std::string key = UpperKey(shown);
    ListingGuard g(gListingLock);
    const auto it = ListingAt(dirHost);
    if (it == Cache().listings.end() || it->dev != st.st_dev || it->ino != st.st_ino) return;
    if (gChangesUnderWay.load() > 1) {
        Forget(it);  // read again when next needed
        return;
    }
    it->mtime = st.st_mtim;
    apply(it, std::move(key));
}

}  // namespace

DirChange::DirChange() { gChangesUnderWay.fetch_add(1); }
DirChange::~DirChange() { gChangesUnderWay.fetch_sub(1); }

void NoteAdded(const std::string& dirHost, const std::string& hostName)
{
    NoteChange(dirHost, hostName, [&](std::list<DirListing>::iterator l, std::string key) {
        ListingCache& cache = Cache();
        if (l->full) {
            const std::size_t bytes = EntryBytes(key, hostName);
            if (l->byUpperShown.count(key)) return;
            if (l->bytes + bytes > cache.fullListingBytes) {
                Forget(l);  // read again as hashes when next needed
                return;
            }
            l->byUpperShown.emplace(std::move(key), hostName);
            l->bytes += bytes;
            cache.bytes += bytes;
        } else {
            const std::uint64_t h = KeyHash(key);
            l->hashes.insert(std::upper_bound(l->hashes.begin(), l->hashes.end(), h), h);
            const std::size_t bytes = l->hashes.capacity() * sizeof(std::uint64_t);
            cache.bytes += bytes - l->bytes;
            l->bytes = bytes;
        }
        if (l->bytes > cache.cacheBytes) {
            Forget(l);
            return;
        }
        Trim();
    });
}

void NoteRemoved(const std::string& dirHost, const std::string& hostName)
{
    NoteChange(dirHost, hostName, [&](std::list<DirListing>::iterator l, const std::string& key) {
        if (l->full) {
            const auto it = l->byUpperShown.find(key);
            // Another name of the same upper-case form may be there too: read again.
            if (it != l->byUpperShown.end() && it->second == hostName) Forget(l);
        } else {
            const auto it = std::lower_bound(l->hashes.begin(), l->hashes.end(), KeyHash(key));
            if (it != l->hashes.end() && *it == KeyHash(key)) l->hashes.erase(it);
        }
    });
}

void SetListingCacheBounds(std::size_t fullListingBytes, std::size_t cacheBytes)
{
    ListingGuard g(gListingLock);
    ListingCache& cache = Cache();
    while (!cache.listings.empty()) Forget(cache.listings.begin());
    ++cache.changes;
    cache.fullListingBytes = fullListingBytes ? fullListingBytes : kDefaultFullListingBytes;
    cache.cacheBytes = cacheBytes ? cacheBytes : kDefaultListingCacheBytes;
}

std::size_t ListingCacheBytes()
{
    ListingGuard g(gListingLock);
    return Cache().bytes;
}

std::string ParentOf(const std::string& hostPath)
{
    const std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

std::string BaseOf(const std::string& hostPath)
{
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string Resolved::ParentHost() const { return ParentOf(hostPath); }

int Resolved::Status(struct stat& st) const
{
    if (haveLst && !S_ISLNK(lst.st_mode)) {
        st = lst;
        return 0;
    }
    return ::stat(hostPath.c_str(), &st) == 0 ? 0 : errno;
}

std::string Os2PathOf(int drive, const std::vector<std::string>& shown)
{
    std::string p;
    p.push_back(static_cast<char>('A' + drive));
    p.append(":\\");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i) p.push_back('\\');
        p.append(shown[i]);
    }
    return p;
}

APIRET LookupComponent(int drive, const std::string& dirHost, std::string_view shown, std::string& hostName,
                       bool& found, struct stat* status, bool expectNew, bool* exact)
{
    found = false;
    if (exact) *exact = false;
    std::string candidate;
    if (!ShownToHost(shown, candidate)) return ERROR_INVALID_NAME;
    struct stat st {};
    struct stat dirSt {};
    bool haveDirSt = false;
    // Not found under any case: the name made for a host name the code page cannot show,
    // else the name as given (a new one).
    auto notListed = [&]() -> APIRET {
        std::string original;
        if (RecallMangled(shown, original)) {
            hostName = original;
            if (::lstat(ChildPath(dirHost, hostName).c_str(), &st) == 0) {
                found = true;
                if (status) *status = st;
            }
            return NO_ERROR;
        }
        hostName = std::move(candidate);
        if (exact) *exact = true;
        return NO_ERROR;
    };
    // A name about to be made is mostly not there: a kept listing of the directory
    // says so with the one stat that proves the listing current, and the look at the
    // exact name is saved. It speaks for the exact name only where that name shows as
    // given.
    if (expectNew && KeepsListing(dirHost) && ::stat(dirHost.c_str(), &dirSt) == 0 && S_ISDIR(dirSt.st_mode)) {
        haveDirSt = true;
        std::string back;
        std::string ignored;
        if (HostToShown(candidate, back) && back == shown &&
            AskListing(dirHost, dirSt, UpperKey(shown), ignored) == Kept::Absent) {
            return notListed();
        }
    }
    if (::lstat(ChildPath(dirHost, candidate).c_str(), &st) == 0) {
        hostName = std::move(candidate);
        found = true;
        if (status) *status = st;
        if (exact) *exact = true;
        return NO_ERROR;
    }
    const int e = errno;
    if (e != ENOENT) return e == ENOTDIR ? APIRET{ERROR_PATH_NOT_FOUND} : DriveError(drive, e, false);

    std::string match;
    bool matched = false;
    const int le = FindNoCase(dirHost, shown, match, matched, haveDirSt ? &dirSt : nullptr);
    if (le == ENOENT || le == ENOTDIR) return DriveError(drive, le, true);
    if (le == 0 && matched && ::lstat(ChildPath(dirHost, match).c_str(), &st) == 0) {
        hostName = std::move(match);
        found = true;
        if (status) *status = st;
        return NO_ERROR;
    }
    // A directory we may search but not read (le == EACCES) keeps the exact lookup only.
    return notListed();
}

bool IsHostForm(std::string_view path)
{
    return path.size() >= 4 && IsSep(path[0]) && IsSep(path[1]) && path[2] == '.' && IsSep(path[3]);
}

std::string HostFormOf(const std::vector<std::string>& shown)
{
    std::string p = kHostFormPrefix;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i) p.push_back('\\');
        p.append(shown[i]);
    }
    return p;
}

std::string NameOf(const Resolved& r)
{
    return r.drive < 0 ? HostFormOf(r.shown) : Os2PathOf(r.drive, r.shown);
}

namespace {

// What a resolution needs of the drive table, copied under the layer's lock so that
// the lookups run without it.
struct PathStart {
    int drive = -1;
    bool hostForm = false;
    bool absolute = false;  // from the root, not from the current directory
    std::string root;
    std::vector<std::string> host, shown;  // the current directory, for a relative path
    std::string_view rest;                  // what follows the drive and the root
};

APIRET StartOf(const std::string& path, unsigned flags, PathStart& start)
{
    EnsureInit();
    if (path.empty()) return ERROR_INVALID_NAME;
    std::string_view p = path;
    start.hostForm = IsHostForm(p);
    if (start.hostForm && !(flags & kAllowHostForm)) return ERROR_BAD_NETPATH;
    // Host paths are held in std::string everywhere; only OS/2 paths keep OS/2's limit.
    if (!start.hostForm && path.size() > 259) return ERROR_FILENAME_EXCED_RANGE;
    if (!start.hostForm && p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) return ERROR_BAD_NETPATH;
    if (start.hostForm) {
        start.root.assign(1, '/');
        start.absolute = true;
        start.rest = p.substr(4);
        return NO_ERROR;
    }
    Guard g(Lock());
    int drive = CurrentDriveIndex();
    if (p.size() >= 2 && p[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(p[0]))) return ERROR_INVALID_DRIVE;
        drive = std::toupper(static_cast<unsigned char>(p[0])) - 'A';
        p.remove_prefix(2);
    }
    const Drive* d = DriveAt(drive);
    if (!d) return ERROR_INVALID_DRIVE;
    start.drive = drive;
    start.root = d->root;
    if (!p.empty() && IsSep(p[0])) {
        p.remove_prefix(1);
        start.absolute = true;
    } else {
        start.host = d->curHost;
        start.shown = d->curShown;
    }
    start.rest = p;
    return NO_ERROR;
}

APIRET ResolveOnce(const PathStart& start, Resolved& out, unsigned flags, bool& exactAll, bool& mangled)
{
    out = Resolved{};
    out.drive = start.drive;
    out.host = start.host;
    out.shown = start.shown;
    exactAll = true;
    mangled = false;
    const std::string& root = start.root;
    const int drive = start.drive;
    std::string_view p = start.rest;

    std::vector<std::string_view> comps;
    while (!p.empty()) {
        std::size_t j = 0;
        while (j < p.size() && !IsSep(p[j])) ++j;
        if (j > 0) comps.push_back(p.substr(0, j));
        p.remove_prefix(j < p.size() ? j + 1 : j);
    }

    // The directories on the way are usually named exactly as they are on the host:
    // one stat of the whole way then stands for a lookup per component.
    std::vector<std::string> exact(comps.size());
    bool exactWay = false;
    {
        std::vector<std::string> way = out.host;
        bool ok = true, any = false;
        for (std::size_t i = 0; ok && i + 1 < comps.size(); ++i) {
            switch (ClassifyComponent(comps[i], false)) {
            case CompKind::Dot: break;
            case CompKind::DotDot:
                if (!way.empty()) way.pop_back();
                break;
            case CompKind::Name:
                ok = ShownToHost(comps[i], exact[i]);
                way.push_back(exact[i]);
                any = true;
                break;
            case CompKind::Invalid: ok = false; break;
            }
        }
        struct stat st {};
        exactWay = ok && any &&
                   ((flags & kTrustExactWay) ||
                    (::stat(JoinHost(root, way).c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
    }

    out.exists = true;
    std::string shownName;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const bool last = i + 1 == comps.size();
        const std::string_view comp = comps[i];
        switch (ClassifyComponent(comp, last && (flags & kAllowWildcards))) {
        case CompKind::Invalid:
            return comp.size() > 255 ? APIRET{ERROR_FILENAME_EXCED_RANGE} : APIRET{ERROR_INVALID_NAME};
        case CompKind::Dot:
            exactAll = false;  // not a path to remember (see Recent)
            continue;
        case CompKind::DotDot:
            exactAll = false;
            if (!out.host.empty()) {
                out.host.pop_back();
                out.shown.pop_back();
            }
            continue;
        case CompKind::Name:
            break;
        }
        const std::string dirHost = JoinHost(root, out.host);
        if (last && (flags & kKeepLastAsGiven)) {
            out.host.emplace_back(comp);
            out.shown.emplace_back(comp);
            out.exists = false;
            exactAll = false;
            break;
        }
        std::string hostName;
        bool found = false, asNamed = false;
        struct stat status {};
        if (exactWay && !last) {
            hostName = std::move(exact[i]);
            found = true;
            asNamed = true;
            status.st_mode = S_IFDIR;
        } else if (const APIRET rc = LookupComponent(drive, dirHost, comp, hostName, found, &status,
                                                     last && (flags & kExpectNew), &asNamed);
                   rc != NO_ERROR) {
            return rc;
        }
        exactAll = exactAll && asNamed;
        const mode_t mode = status.st_mode;
        if (last && found) {
            out.lst = status;
            out.haveLst = true;
        }
        if (!last) {
            if (!found) return DriveError(drive, ENOENT, true);
            if (!S_ISDIR(mode)) {
                struct stat st {};
                const std::string sub = JoinHost(dirHost, {hostName});
                if (!S_ISLNK(mode) || ::stat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                    return ERROR_PATH_NOT_FOUND;
            }
        }
        if (found) {
            if (!HostToShown(hostName, shownName)) {
                RememberMangled(shownName, hostName);
                mangled = true;
            }
        } else {
            shownName.assign(comp);
        }
        out.exists = found;
        out.host.push_back(std::move(hostName));
        out.shown.push_back(shownName);
    }
    if (!comps.empty()) {
        // A path ending in "." or ".." names an existing directory.
        const CompKind k = ClassifyComponent(comps.back(), false);
        if (k == CompKind::Dot || k == CompKind::DotDot) out.exists = true;
    }
    // The whole path, current directory included, must fit what OS/2 programs hold.
    std::size_t length = 3;
    for (const std::string& sname : out.shown) length += sname.size() + 1;
    if (!start.hostForm && length - (out.shown.empty() ? 0 : 1) > 259) return ERROR_FILENAME_EXCED_RANGE;
    out.hostPath = JoinHost(root, out.host);
    return NO_ERROR;
}

// The last paths this thread opened for writing (kRememberResult) whose names are all
// as they are on the host, so that the calls that follow such an open of the same path
// (its dates, its attributes, its metadata) need only look at the object again. An
// entry speaks for a path while the drive keeps its root and the object is there: a
// path of plain names taken as given resolves to the same host path whenever that
// exists, since each name is looked up exactly first.
struct Recent {
    std::string path;
    int drive = -1;
    std::string root;
    Resolved r;            // without a status
    bool mangled = false;  // names on the way were mangled: remembered again on use
};
constexpr std::size_t kRecentPaths = 4;
thread_local std::array<Recent, kRecentPaths> tRecent;
thread_local std::size_t tRecentNext = 0;

bool Rememberable(const PathStart& start, unsigned flags)
{
    return start.drive >= 0 && start.absolute && !(flags & (kAllowWildcards | kKeepLastAsGiven));
}

Recent* RecentFor(const std::string& path, const PathStart& start)
{
    for (Recent& e : tRecent) {
        if (e.drive == start.drive && e.path == path && e.root == start.root) return &e;
    }
    return nullptr;
}

void RememberRecent(const std::string& path, const PathStart& start, const Resolved& r, bool mangled)
{
    Recent* e = RecentFor(path, start);
    if (!e) {
        e = &tRecent[tRecentNext];
        tRecentNext = (tRecentNext + 1) % kRecentPaths;
        e->path = path;
        e->drive = start.drive;
        e->root = start.root;
    }
    e->r = r;
    e->r.haveLst = false;
    e->r.lst = {};
    e->mangled = mangled;
}

// The remembered resolution of path with the object's status now; false when there is
// none or the object is not there (the full resolution decides then).
bool UseRecent(const std::string& path, const PathStart& start, Resolved& out)
{
    Recent* e = RecentFor(path, start);
    if (!e || e->r.host.empty()) return false;
    struct stat st {};
    if (::lstat(e->r.hostPath.c_str(), &st) != 0) return false;
    out = e->r;
    out.exists = true;
    out.lst = st;
    out.haveLst = true;
    // A name made since it was remembered is now shown as the host has it.
    std::string shown;
    if (!HostToShown(out.host.back(), shown)) RememberMangled(shown, out.host.back());
    out.shown.back() = std::move(shown);
    if (e->mangled) {
        for (std::size_t i = 0; i + 1 < out.host.size(); ++i) {
            if (!HostToShown(out.host[i], shown)) RememberMangled(shown, out.host[i]);
        }
    }
    return true;
}

}  // namespace

bool RememberedResolution(const std::string& path, Resolved& out)
{
    PathStart start;
    if (StartOf(path, 0, start) != NO_ERROR || !Rememberable(start, 0)) return false;
    const Recent* e = RecentFor(path, start);
    if (!e || e->r.host.empty()) return false;
    out = e->r;
    return true;
}

APIRET Resolve(const std::string& path, Resolved& out, unsigned flags)
{
    PathStart start;
    if (const APIRET rc = StartOf(path, flags, start); rc != NO_ERROR) {
        out = Resolved{};
        return rc;
    }
    const bool rememberable = Rememberable(start, flags);
    if (rememberable && UseRecent(path, start, out)) return NO_ERROR;
    bool exactAll = false, mangled = false;
    auto done = [&] {
        if (rememberable && (flags & kRememberResult) && exactAll && !out.host.empty())
            RememberRecent(path, start, out, mangled);
        return NO_ERROR;
    };
    // The directories on the way are mostly named as they are on the host. Taken as
    // named, the lookup of a last name proves them (it fails when they are not there),
    // which saves a stat of the way on every call; on any failure the way is looked
    // up properly. A last "." or "..", or a name kept as given, would prove nothing.
    if (!(flags & (kTrustExactWay | kKeepLastAsGiven))) {
        std::size_t end = path.size();
        while (end > 0 && IsSep(path[end - 1])) --end;
        std::size_t begin = end;
        while (begin > 0 && !IsSep(path[begin - 1]) && path[begin - 1] != ':') --begin;
        const std::string_view last = std::string_view(path).substr(begin, end - begin);
        if (!last.empty() && last != "." && last != ".." &&
            ResolveOnce(start, out, flags | kTrustExactWay, exactAll, mangled) == NO_ERROR)
            return done();
    }
    if (const APIRET rc = ResolveOnce(start, out, flags, exactAll, mangled); rc != NO_ERROR) return rc;
    return done();
}

APIRET ResolveExisting(const std::string& path, Resolved& out, unsigned flags)
{
    if (const APIRET rc = Resolve(path, out, flags); rc != NO_ERROR) return rc;
    return out.exists ? APIRET{NO_ERROR} : DriveError(out.drive, ENOENT, false);
}

}  // namespace os2fs

using namespace os2fs;

APIRET Os2HostPath(const std::string& os2Path, std::string& hostPath)
{
    Resolved r;
    const APIRET rc = Resolve(os2Path, r);
    if (rc == NO_ERROR) hostPath = r.hostPath;
    return rc;
}

APIRET DosEditName(std::uint16_t level, const std::string& source, const std::string& edit,
                   std::string& target)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosEditName", rc)) return rc;
    if (level != 1) return ERROR_INVALID_LEVEL;
    // Only the name parts take part.
    auto namePart = [](const std::string& s) {
        const std::size_t cut = s.find_last_of("\\/:");
        return cut == std::string::npos ? s : s.substr(cut + 1);
    };
    const std::string src = namePart(source);
    const std::string ed = namePart(edit);
    std::string out;
    std::size_t i = 0;  // position in src
    for (std::size_t k = 0; k < ed.size(); ++k) {
        const char c = ed[k];
        if (c == '?') {
            // Copies the source character; nothing at a dot or at the end.
            if (i < src.size() && src[i] != '.') out.push_back(src[i++]);
        } else if (c == '*') {
            if (k + 1 >= ed.size()) {
                out.append(src, i, std::string::npos);
                i = src.size();
            } else {
                // Copies up to the last occurrence of the character that follows.
                const std::size_t stop = src.rfind(ed[k + 1]);
                const std::size_t end = (stop == std::string::npos || stop < i) ? src.size() : stop;
                out.append(src, i, end - i);
                i = end;
            }
        } else if (c == '.') {
            out.push_back('.');
            const std::size_t dot = src.find('.', i);
            i = dot == std::string::npos ? src.size() : dot + 1;
        } else {
            out.push_back(c);
            if (i < src.size() && src[i] != '.') ++i;
        }
    }
    while (!out.empty() && out.back() == '.') out.pop_back();
    if (out.empty()) return ERROR_INVALID_NAME;
    if (out.size() > 255) return ERROR_FILENAME_EXCED_RANGE;
    target = out;
    return NO_ERROR;
}
