// Test-only switches of the file-system layer (simulated failures, the lookup cache's
// bounds) and the layer's lock.
#include "os2/fs_test.h"

#include <atomic>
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

PendingFailure& Pending()
{
    static PendingFailure pending;
    return pending;
}

}  // namespace

std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool Injected(const char* call, APIRET& rc, const char* detail)
{
    Guard g(Lock());
    PendingFailure& p = Pending();
    if (p.count <= 0) return false;
    if (!p.call.empty() && p.call != call && !(detail && p.call == detail)) return false;
    if (p.skip > 0) {
        --p.skip;
        return false;
    }
    --p.count;
    rc = p.code;
    return true;
}

bool CopyRangeDisabled() { return gNoCopyRange.load(std::memory_order_relaxed); }

}  // namespace os2fs

void Os2DisableCopyRange(bool disable) { os2fs::gNoCopyRange.store(disable, std::memory_order_relaxed); }

void Os2FailNextCalls(int n, APIRET code, std::string_view call, int after)
{
    os2fs::Guard g(os2fs::Lock());
    os2fs::Pending() = {n, after, code, std::string(call)};
}

void Os2ClearFailures()
{
    os2fs::Guard g(os2fs::Lock());
    os2fs::Pending() = {};
}

void Os2SetListingCacheBounds(std::size_t fullListingBytes, std::size_t cacheBytes)
{
    os2fs::SetListingCacheBounds(fullListingBytes, cacheBytes);
}

std::size_t Os2ListingCacheBytes()
{
    return os2fs::ListingCacheBytes();
}
