// TextSearchers: a ring of file places, a few threads that claim the files in turn
// and search each with a buffer of their own, and the results taken in the order the
// files came. Handing in, claiming and taking are single atomic steps: the lock is
// taken only by a side that sleeps or wakes a sleeper.
#include "find/searchers.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "base/shared.h"
#include "os2/dosfile.h"

TextResult SearchFileText(const std::string& name, const SearchForms& forms, std::vector<std::uint8_t>& block,
                          const SearchProgress& keepGoing)
{
    HFILE file = 0;
    std::uint16_t action = 0;
    if (DosOpen(name, file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT) != NO_ERROR)
        return TEXT_ABSENT;
    if (block.size() < SEARCH_BLOCK_SIZE)
        block.resize(SEARCH_BLOCK_SIZE);
    // A fresh file is read from its start; DosOpen opens regular files only, and a
    // read of one gives less than was asked only at the end, so the read that would
    // say so is saved (most files fit one block).
    StreamSearch search(forms);
    TextResult result = TEXT_ABSENT;
    for (;;) {
        std::uint32_t got = 0;
        if (DosRead(file, block.data(), SEARCH_BLOCK_SIZE, got) != NO_ERROR || got == 0)
            break;
        if (search.Feed(block.data(), got) >= 0) {
            result = TEXT_FOUND;
            break;
        }
        if (got < SEARCH_BLOCK_SIZE)
            break;
        if (keepGoing && !keepGoing(search.Fed())) {
            result = TEXT_CANCELLED;
            break;
        }
    }
    DosClose(file);
    return result;
}

unsigned TextSearchers::DefaultCount()
{
    // Measured on 200,000 small files: the opens and reads of the kernel stop
    // gaining beyond about eight threads.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1u, 8u);
}

TextSearchers::TextSearchers(const SearchForms& forms, unsigned count, std::size_t capacity)
    : forms_(forms), capacity_(std::max<std::size_t>(1, capacity)), slots_(new Slot[capacity_])
{
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
}

TextSearchers::~TextSearchers()
{
    Stop();
    for (std::thread& t : threads_)
        t.join();
}

bool TextSearchers::Add(std::string name)
{
    if (Full() || stop_.load())
        return false;
    const std::uint64_t number = added_.load();
    Slot& slot = slots_[number % capacity_];
    slot.name = std::move(name);
    added_.store(number + 1);
    if (idle_.load() > 0) {
        std::lock_guard<std::mutex> g(m_);
        work_.notify_one();
    }
    return true;
}

TextResult TextSearchers::TakeNext(int waitMs)
{
    if (Outstanding() == 0)
        return TEXT_PENDING;
    Slot& slot = slots_[taken_ % capacity_];
    int result = slot.result.load();
    if (result == TEXT_PENDING && waitMs > 0) {
        std::unique_lock<std::mutex> lk(m_);
        waitedFor_.store(taken_);
        done_.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return slot.result.load() != TEXT_PENDING; });
        waitedFor_.store(NoneWaited);
        result = slot.result.load();
    }
    if (result == TEXT_PENDING)
        return TEXT_PENDING;
    // The worker is done with the place: it may take the next file.
    slot.result.store(TEXT_PENDING);
    ++taken_;
    return static_cast<TextResult>(result);
}

void TextSearchers::Stop()
{
    stop_.store(true);
    std::lock_guard<std::mutex> g(m_);
    work_.notify_all();
}

bool TextSearchers::Claim(std::uint64_t& number)
{
    number = claimed_.load();
    for (;;) {
        if (stop_.load())
            return false;
        if (number < added_.load()) {
            if (claimed_.compare_exchange_weak(number, number + 1))
                return true;
            continue;  // another worker took it: number is the next one now
        }
        std::unique_lock<std::mutex> lk(m_);
        idle_.fetch_add(1);
        work_.wait(lk, [&] { return stop_.load() || claimed_.load() < added_.load(); });
        idle_.fetch_sub(1);
        number = claimed_.load();
    }
}

void TextSearchers::Work()
{
    std::vector<std::uint8_t> block;
    const SearchProgress keepGoing = [this](std::uint64_t) { return !stop_.load(std::memory_order_relaxed); };
    std::uint64_t number = 0;
    while (Claim(number)) {
        Slot& slot = slots_[number % capacity_];
        const TextResult result = SearchFileText(slot.name, forms_, block, keepGoing);
        slot.result.store(result);
        // Only the file the caller sleeps for wakes it: the others are taken after it.
        if (waitedFor_.load() == number) {
            std::lock_guard<std::mutex> g(m_);
            done_.notify_one();
        }
    }
}
