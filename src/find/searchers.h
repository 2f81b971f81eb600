// The text searches of File Find on a few threads of their own, so that the files
// are opened and read while the walk goes on. Files are handed in one after another
// and their results are taken in that same order, so that the search keeps the order
// of a plain walk. Only the thread that made the searchers hands files in and takes
// results.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer/search.h"

// Whether the file holds the text; one that cannot be opened or read does not.
// keepGoing is asked once per block read; false gives TEXT_CANCELLED.
enum TextResult : int { TEXT_PENDING = -1, TEXT_ABSENT = 0, TEXT_FOUND = 1, TEXT_CANCELLED = 2 };
TextResult SearchFileText(const std::string& name, const SearchForms& forms, std::vector<std::uint8_t>& block,
                          const SearchProgress& keepGoing);

class TextSearchers {
public:
    // The usual number of threads: a few, never more than the processors.
    static unsigned DefaultCount();
    // Starts up to count threads (fewer when the system gives fewer: Count() says);
    // at most capacity files wait to be taken back at a time.
    TextSearchers(const SearchForms& forms, unsigned count, std::size_t capacity);
    // Stops the searches under way and waits for the threads.
    ~TextSearchers();
    TextSearchers(const TextSearchers&) = delete;
    TextSearchers& operator=(const TextSearchers&) = delete;

    unsigned Count() const { return static_cast<unsigned>(threads_.size()); }
    // Files handed in whose results have not been taken.
    std::size_t Outstanding() const { return static_cast<std::size_t>(added_.load() - taken_); }
    bool Full() const { return Outstanding() >= capacity_; }
    // Hands a file in; false (and nothing done) when Full() or stopped.
    bool Add(std::string name);
    // The result of the oldest file not yet taken, waiting for it at most waitMs (0:
    // not at all); TEXT_PENDING while it is not known (or nothing is outstanding).
    TextResult TakeNext(int waitMs);
    // The searches under way give up at their next block, and no other begins.
    void Stop();

private:
    // A file's place, reused once its result has been taken: the caller writes the
    // name before the file is counted as added, a worker writes the result last.
    struct Slot {
        std::string name;
        std::atomic<int> result{TEXT_PENDING};
    };
    void Work();
    bool Claim(std::uint64_t& number);

    const SearchForms forms_;
    const std::size_t capacity_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<std::uint64_t> added_{0};    // written by the caller only
    std::atomic<std::uint64_t> claimed_{0};  // files begun by the workers
    std::uint64_t taken_ = 0;                // the caller's
    std::atomic<bool> stop_{false};
    // Sleeping is under m_: a worker with nothing to do, the caller waiting for a
    // result. Each side says it sleeps before it looks once more, and the other looks
    // at that after its change, so that no wake-up is lost and none is sent in vain.
    std::mutex m_;
    std::condition_variable work_, done_;
    std::atomic<int> idle_{0};
    static constexpr std::uint64_t NoneWaited = ~std::uint64_t{0};
    std::atomic<std::uint64_t> waitedFor_{NoneWaited};  // the file the caller sleeps for
    std::vector<std::thread> threads_;
};
