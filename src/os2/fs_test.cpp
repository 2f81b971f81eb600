// Test-only switches of the file-system layer (simulated failures, the lookup cache's
// bounds) and the layer's lock.
#include "os2/fs_test.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "os2/fs_internal.h"

namespace os2fs {
namespace {

struct PendingFailure {
    int count = 0;
    int skip = 0;
    APIRET code = NO_ERROR;
    std::string call;  // empty: any call
};

std::atomic<bool> gNoCopyRange{false};

// The failures have a lock of their own, and calls look at it only while one is
// pending: every call asks, and the layer's other locks must not be taken for that.
std::mutex gFailureLock;
std::atomic<bool> gFailurePending{false};

PendingFailure& Pending()
{
    static PendingFailure pending;
    return pending;
}

// The change of names a test has begun (Os2BeginNameChange), guarded by gFailureLock.
std::optional<DirChange>& TestChange()
{
    static std::optional<DirChange> change;
    return change;
}

void SetPending(PendingFailure p)
{
    std::lock_guard<std::mutex> g(gFailureLock);
    gFailurePending.store(p.count > 0, std::memory_order_release);
    Pending() = std::move(p);
}

}  // namespace

std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool Injected(const char* call, APIRET& rc, const char* detail)
{
    if (!gFailurePending.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> g(gFailureLock);
    PendingFailure& p = Pending();
    if (p.count <= 0) return false;
    if (!p.call.empty() && p.call != call && !(detail && p.call == detail)) return false;
    if (p.skip > 0) {
        --p.skip;
        return false;
    }
    if (--p.count == 0) gFailurePending.store(false, std::memory_order_release);
    rc = p.code;
    return true;
}

bool CopyRangeDisabled() { return gNoCopyRange.load(std::memory_order_relaxed); }

}  // namespace os2fs

void Os2DisableCopyRange(bool disable) { os2fs::gNoCopyRange.store(disable, std::memory_order_relaxed); }

void Os2FailNextCalls(int n, APIRET code, std::string_view call, int after)
{
    os2fs::SetPending({n, after, code, std::string(call)});
}

void Os2ClearFailures() { os2fs::SetPending({}); }

void Os2SetListingCacheBounds(std::size_t fullListingBytes, std::size_t cacheBytes)
{
    os2fs::SetListingCacheBounds(fullListingBytes, cacheBytes);
}

std::size_t Os2ListingCacheBytes()
{
    return os2fs::ListingCacheBytes();
}

void Os2BeginNameChange()
{
    std::lock_guard<std::mutex> g(os2fs::gFailureLock);
    os2fs::TestChange().emplace();
}

void Os2EndNameChange()
{
    std::lock_guard<std::mutex> g(os2fs::gFailureLock);
    os2fs::TestChange().reset();
}
