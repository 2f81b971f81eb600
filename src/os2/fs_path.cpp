// OS/2 paths to host paths: drive letters, per-drive current directories, "." and
// ".." (never above the root), and the lookup of each component exactly first, then
// without regard to case, mangled names included. Also DosEditName.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <list>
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
};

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

// Reads the directory into a new listing, answering the lookup of key on the way.
int ReadListing(const std::string& dirHost, const struct stat& st, const std::string& key, DirListing& listing,
                std::string& hostName, bool& found)
{
    found = false;
    DIR* dir = ::opendir(dirHost.c_str());
    if (!dir) return errno;
    const std::size_t fullBound = Cache().fullListingBytes;
    const std::size_t hashBound = Cache().cacheBytes / sizeof(std::uint64_t);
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

// Looks a shown name up without regard to case in a host directory: errno, 0 when
// the directory could be read (found tells whether the name is there).
int FindNoCase(const std::string& dirHost, std::string_view shownName, std::string& hostName, bool& found)
{
    found = false;
    struct stat st {};
    if (::stat(dirHost.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    const std::string key = UpperKey(shownName);
    ListingCache& cache = Cache();
    for (auto it = cache.listings.begin(); it != cache.listings.end(); ++it) {
        if (it->dev != st.st_dev || it->ino != st.st_ino || it->path != dirHost) continue;
        if (!SameTime(it->mtime, st.st_mtim)) {
            Forget(it);
            break;
        }
        cache.listings.splice(cache.listings.begin(), cache.listings, it);
        DirListing& l = cache.listings.front();
        if (l.full) {
            const auto hit = l.byUpperShown.find(key);
            if (hit == l.byUpperShown.end()) return 0;
            hostName = hit->second;
            found = true;
            return 0;
        }
        if (!std::binary_search(l.hashes.begin(), l.hashes.end(), KeyHash(key))) return 0;
        return ScanFor(dirHost, key, hostName, found);
    }
    DirListing listing;
    if (const int e = ReadListing(dirHost, st, key, listing, hostName, found)) return e;
    if (listing.bytes <= cache.cacheBytes) {
        cache.bytes += listing.bytes;
        cache.listings.push_front(std::move(listing));
        Trim();
    }
    return 0;
}

DirListing* CachedListing(const std::string& dirHost, struct stat& st)
{
    for (DirListing& l : Cache().listings) {
        if (l.path == dirHost) {
            if (::stat(dirHost.c_str(), &st) != 0 || l.dev != st.st_dev || l.ino != st.st_ino) return nullptr;
            return &l;
        }
    }
    return nullptr;
}

void ForgetListing(DirListing* l)
{
    ListingCache& cache = Cache();
    for (auto it = cache.listings.begin(); it != cache.listings.end(); ++it) {
        if (&*it == l) {
            Forget(it);
            return;
        }
    }
}

}  // namespace

void NoteAdded(const std::string& dirHost, const std::string& hostName)
{
    Guard g(Lock());
    struct stat st {};
    DirListing* l = CachedListing(dirHost, st);
    if (!l) return;
    std::string shown;
    HostToShown(hostName, shown);
    std::string key = UpperKey(shown);
    ListingCache& cache = Cache();
    l->mtime = st.st_mtim;
    if (l->full) {
        const std::size_t bytes = EntryBytes(key, hostName);
        if (l->byUpperShown.count(key)) return;
        if (l->bytes + bytes > cache.fullListingBytes) {
            ForgetListing(l);  // read again as hashes when next needed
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
        ForgetListing(l);
        return;
    }
    Trim();
}

void NoteRemoved(const std::string& dirHost, const std::string& hostName)
{
    Guard g(Lock());
    struct stat st {};
    DirListing* l = CachedListing(dirHost, st);
    if (!l) return;
    std::string shown;
    HostToShown(hostName, shown);
    const std::string key = UpperKey(shown);
    l->mtime = st.st_mtim;
    if (l->full) {
        const auto it = l->byUpperShown.find(key);
        // Another name of the same upper-case form may be there too: read again.
        if (it != l->byUpperShown.end() && it->second == hostName) ForgetListing(l);
    } else {
        const auto it = std::lower_bound(l->hashes.begin(), l->hashes.end(), KeyHash(key));
        if (it != l->hashes.end() && *it == KeyHash(key)) l->hashes.erase(it);
    }
}

void SetListingCacheBounds(std::size_t fullListingBytes, std::size_t cacheBytes)
{
    Guard g(Lock());
    ListingCache& cache = Cache();
    while (!cache.listings.empty()) Forget(cache.listings.begin());
    cache.fullListingBytes = fullListingBytes ? fullListingBytes : kDefaultFullListingBytes;
    cache.cacheBytes = cacheBytes ? cacheBytes : kDefaultListingCacheBytes;
}

std::size_t ListingCacheBytes()
{
    Guard g(Lock());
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

APIRET LookupComponent(int drive, const std::string& dirHost, std::string_view shown,
                       std::string& hostName, bool& found, struct stat* status)
{
    found = false;
    std::string candidate;
    if (!ShownToHost(shown, candidate)) return ERROR_INVALID_NAME;
    struct stat st {};
    if (::lstat(ChildPath(dirHost, candidate).c_str(), &st) == 0) {
        hostName = std::move(candidate);
        found = true;
        if (status) *status = st;
        return NO_ERROR;
    }
    const int e = errno;
    if (e != ENOENT) return e == ENOTDIR ? APIRET{ERROR_PATH_NOT_FOUND} : DriveError(drive, e, false);

    Guard g(Lock());
    std::string match;
    bool matched = false;
    const int le = FindNoCase(dirHost, shown, match, matched);
    if (le == ENOENT || le == ENOTDIR) return DriveError(drive, le, true);
    if (le == 0 && matched && ::lstat(ChildPath(dirHost, match).c_str(), &st) == 0) {
        hostName = std::move(match);
        found = true;
        if (status) *status = st;
        return NO_ERROR;
    }
    // A directory we may search but not read (le == EACCES) keeps the exact lookup only.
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
    return NO_ERROR;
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

APIRET ResolveOnce(const std::string& path, Resolved& out, unsigned flags)
{
    EnsureInit();
    out = Resolved{};
    if (path.empty()) return ERROR_INVALID_NAME;
    std::string_view p = path;
    const bool hostForm = IsHostForm(p);
    if (hostForm && !(flags & kAllowHostForm)) return ERROR_BAD_NETPATH;
    // Host paths are held in std::string everywhere; only OS/2 paths keep OS/2's limit.
    if (!hostForm && path.size() > 259) return ERROR_FILENAME_EXCED_RANGE;
    if (!hostForm && p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) return ERROR_BAD_NETPATH;
    static const std::string kHostRoot(1, '/');
    const std::string* root = &kHostRoot;
    int drive = -1;
    if (hostForm) {
        p.remove_prefix(4);
    } else {
        drive = CurrentDriveIndex();
        if (p.size() >= 2 && p[1] == ':') {
            if (!std::isalpha(static_cast<unsigned char>(p[0]))) return ERROR_INVALID_DRIVE;
            drive = std::toupper(static_cast<unsigned char>(p[0])) - 'A';
            p.remove_prefix(2);
        }
        const Drive* d = DriveAt(drive);
        if (!d) return ERROR_INVALID_DRIVE;
        root = &d->root;
        if (!p.empty() && IsSep(p[0])) {
            p.remove_prefix(1);
        } else {
            out.host = d->curHost;
            out.shown = d->curShown;
        }
    }
    out.drive = drive;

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
                    (::stat(JoinHost(*root, way).c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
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
            continue;
        case CompKind::DotDot:
            if (!out.host.empty()) {
                out.host.pop_back();
                out.shown.pop_back();
            }
            continue;
        case CompKind::Name:
            break;
        }
        const std::string dirHost = JoinHost(*root, out.host);
        if (last && (flags & kKeepLastAsGiven)) {
            out.host.emplace_back(comp);
            out.shown.emplace_back(comp);
            out.exists = false;
            break;
        }
        std::string hostName;
        bool found = false;
        struct stat status {};
        if (exactWay && !last) {
            hostName = std::move(exact[i]);
            found = true;
            status.st_mode = S_IFDIR;
        } else if (const APIRET rc = LookupComponent(drive, dirHost, comp, hostName, found, &status); rc != NO_ERROR) {
            return rc;
        }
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
            if (!HostToShown(hostName, shownName)) RememberMangled(shownName, hostName);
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
    if (!hostForm && length - (out.shown.empty() ? 0 : 1) > 259) return ERROR_FILENAME_EXCED_RANGE;
    out.hostPath = JoinHost(*root, out.host);
    return NO_ERROR;
}

}  // namespace

APIRET Resolve(const std::string& path, Resolved& out, unsigned flags)
{
    Guard g(Lock());
    // The directories on the way are mostly named as they are on the host. Taken as
    // named, the lookup of a last name proves them (it fails when they are not there),
    // which saves a stat of the way on every call; on any failure the way is looked
    // up properly. A last "." or "..", or a name kept as given, would prove nothing.
    if (!(flags & (kTrustExactWay | kKeepLastAsGiven))) {
        std::size_t end = path.size();
        while (end > 0 && IsSep(path[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && !IsSep(path[start - 1]) && path[start - 1] != ':') --start;
        const std::string_view last = std::string_view(path).substr(start, end - start);
        if (!last.empty() && last != "." && last != ".." && ResolveOnce(path, out, flags | kTrustExactWay) == NO_ERROR)
            return NO_ERROR;
    }
    return ResolveOnce(path, out, flags);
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
