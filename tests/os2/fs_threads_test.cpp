// The file calls on many threads at once: what one thread opens, reads, makes and
// deletes never reaches another's handles or names, names made on one thread are
// found at once on another under any case, a listing running beside them sees only
// whole names, and nothing waits for ever.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <regex>
#include <thread>

#include "fs_fixture.h"
#include "os2/os2host.h"

namespace {

using ThreadsTest = FsTest;

// Ends the run with a message when the work has not finished in time: a deadlock
// would otherwise hold it until the test driver's own limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lk(m_);
              if (!cv_.wait_for(lk, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "the threads did not finish within %lld s: deadlock\n",
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// What went wrong on the threads, kept for the report at the end.
class Problems {
public:
    void Add(const std::string& what)
    {
        std::lock_guard<std::mutex> g(m_);
        if (list_.size() < 20) list_.push_back(what);
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> g(m_);
        std::string all;
        for (const std::string& p : list_) all += p + "\n";
        return all;
    }

private:
    std::mutex m_;
    std::vector<std::string> list_;
};

std::string Lower(std::string s)
{
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Each file's own text, of a size of its own, so that data read through a wrong
// handle shows.
std::string Content(int thread, int round)
{
    const std::string line = "thread " + std::to_string(thread) + " round " + std::to_string(round) + "\n";
    std::string text;
    while (text.size() < static_cast<std::size_t>(300 + 97 * ((thread * 31 + round) % 50))) text += line;
    return text;
}

const std::string kMangledStem = "\xE5\xA0\xB1\xE5\x91\x8A";  // 報告: not in the code page

TEST_F(ThreadsTest, ManyThreadsOpenReadMakeAndDeleteWhileAnotherLists)
{
    constexpr int kThreads = 6, kRounds = 120, kMangled = 6;
    fs::create_directories(c / "shared");
    for (int t = 0; t < kThreads; ++t) fs::create_directories(c / ("own" + std::to_string(t)));
    for (int k = 0; k < kMangled; ++k)
        Write(c / "shared" / (kMangledStem + std::to_string(k) + ".txt"), "mangled " + std::to_string(k));
    // The shown names of the mangled files, by their number.
    std::vector<std::string> shown(kMangled);
    for (const std::string& name : List("C:\\shared\\*")) {
        if (name == "." || name == "..") continue;
        std::string host;
        ASSERT_EQ(Os2HostPath("C:\\shared\\" + name, host), 0);
        const std::string base = fs::path(host).filename().string();
        ASSERT_EQ(base.compare(0, kMangledStem.size(), kMangledStem), 0) << base;
        shown[std::stoi(base.substr(kMangledStem.size()))] = name;
    }
    for (const std::string& s : shown) ASSERT_NE(s.find('~'), std::string::npos) << s;
    // The first free handle now, to show at the end that every handle went back.
    auto firstFree = [&] {
        HFILE hf = 0;
        std::uint16_t action = 0;
        EXPECT_EQ(DosOpen("C:\\shared\\" + shown[0], hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
                  0);
        DosClose(hf);
        return hf;
    };
    const HFILE freeBefore = firstFree();

    Problems problems;
    std::atomic<bool> stop{false};
    auto worker = [&](int t) {
        const std::string own = "C:\\OWN" + std::to_string(t) + "\\";
        for (int round = 0; round < kRounds; ++round) {
            const std::string dir = round % 2 ? std::string("C:\\shared\\") : own;
            const std::string name = dir + "T" + std::to_string(t) + "_" + std::to_string(round) + ".DAT";
            const std::string content = Content(t, round);
            HFILE hf = 0;
            std::uint16_t action = 0;
            APIRET rc = DosOpen2(name, hf, action, 0, FILE_NORMAL,
                                 OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                                 OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, nullptr);
            if (rc != NO_ERROR || action != FILE_CREATED) {
                problems.Add(name + ": made with " + std::to_string(rc));
                continue;
            }
            std::uint32_t written = 0;
            rc = DosWrite(hf, content.data(), static_cast<std::uint32_t>(content.size()), written);
            if (rc != NO_ERROR || written != content.size()) problems.Add(name + ": written " + std::to_string(rc));
            if ((rc = DosClose(hf)) != NO_ERROR) problems.Add(name + ": closed with " + std::to_string(rc));

            // Read back under another case, in pieces smaller than the file.
            std::string back;
            if ((rc = ReadAll(Lower(name), back)) != NO_ERROR || back != content)
                problems.Add(name + ": read back with " + std::to_string(rc) + ", " + std::to_string(back.size()) +
                             " bytes");
            const int k = (t + round) % kMangled;
            if ((rc = ReadAll("C:\\shared\\" + shown[k], back)) != NO_ERROR || back != "mangled " + std::to_string(k))
                problems.Add(shown[k] + ": read with " + std::to_string(rc) + ": " + back);
            // A file made under a mangled name gets the host name it stands for.
            if (round % 10 == 0 && (rc = WriteNew(own + shown[t % kMangled], "copy")) != NO_ERROR)
                problems.Add(own + shown[t % kMangled] + ": made with " + std::to_string(rc));
            // Every third file goes again, and is then not there under any case.
            if (round % 3 == 0) {
                if ((rc = DosDelete(name)) != NO_ERROR) problems.Add(name + ": deleted with " + std::to_string(rc));
                FileStatus st;
                if ((rc = DosQPathInfo(Lower(name), 1, st)) != ERROR_FILE_NOT_FOUND)
                    problems.Add(name + ": after the delete " + std::to_string(rc));
            }
        }
    };
    const std::regex made(R"(T\d+_\d+\.DAT)");
    auto lister = [&] {
        std::vector<std::string> dirs = {"C:\\shared\\*"};
        for (int t = 0; t < kThreads; ++t) dirs.push_back("C:\\own" + std::to_string(t) + "\\*");
        while (!stop.load()) {
            for (const std::string& pattern : dirs) {
                for (const std::string& name : List(pattern)) {
                    const bool known = name == "." || name == ".." || std::regex_match(name, made) ||
                                       std::find(shown.begin(), shown.end(), name) != shown.end();
                    if (!known) problems.Add(pattern + " lists \"" + name + "\"");
                }
            }
        }
    };
    {
        Watchdog dog(std::chrono::seconds(120));
        std::thread listing(lister);
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) workers.emplace_back(worker, t);
        for (std::thread& w : workers) w.join();
        stop = true;
        listing.join();
    }
    EXPECT_EQ(problems.Text(), "");

    // On the host: exactly the files not deleted, each with its own text, and the
    // copies made under mangled names under their real names.
    for (int t = 0; t < kThreads; ++t) {
        for (int round = 0; round < kRounds; ++round) {
            const fs::path host = (round % 2 ? c / "shared" : c / ("own" + std::to_string(t))) /
                                  ("T" + std::to_string(t) + "_" + std::to_string(round) + ".DAT");
            ASSERT_EQ(fs::exists(host), round % 3 != 0) << host;
            if (round % 3 != 0) {
                EXPECT_EQ(Slurp(host), Content(t, round)) << host;
            }
        }
        const fs::path copy = c / ("own" + std::to_string(t)) / (kMangledStem + std::to_string(t % kMangled) + ".txt");
        EXPECT_EQ(Slurp(copy), "copy") << copy;
    }
    EXPECT_EQ(firstFree(), freeBefore);
}

// The lookup cache is read and filled by the threads that look names up while another
// makes names in the same directory: each name made is found at once under another
// case (a listing read just before it was made must not stand for the directory).
TEST_F(ThreadsTest, ANameMadeOnOneThreadIsFoundAtOnceUnderAnyCase)
{
    constexpr int kMade = 400, kReaders = 4;
    const fs::path dir = c / "busy";
    fs::create_directories(dir);
    for (int i = 0; i < 300; ++i) std::ofstream(dir / ("old" + std::to_string(i) + ".txt")).put('o');
    std::atomic<int> published{-1};
    Problems problems;
    auto maker = [&] {
        for (int i = 0; i < kMade; ++i) {
            if (const APIRET rc = WriteNew("C:\\busy\\Made" + std::to_string(i) + ".txt", std::to_string(i)))
                problems.Add("Made" + std::to_string(i) + ": " + std::to_string(rc));
            published.store(i);
        }
    };
    auto reader = [&](int r) {
        int seen = -1;
        while (seen < kMade - 1) {
            const int k = published.load();
            if (k == seen) {
                // Names not made yet, in upper case: the directory is read and kept
                // again and again while names are being made.
                FileStatus st;
                const std::string ahead = "C:\\BUSY\\MADE" + std::to_string(k + 1 + r) + ".TXT";
                const APIRET rc = DosQPathInfo(ahead, 1, st);
                if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND) problems.Add(ahead + ": " + std::to_string(rc));
                continue;
            }
            seen = k;
            std::string back;
            const std::string name = "C:\\BUSY\\MADE" + std::to_string(k) + ".TXT";
            if (const APIRET rc = ReadAll(name, back); rc != NO_ERROR || back != std::to_string(k))
                problems.Add(name + ": " + std::to_string(rc) + " \"" + back + "\"");
        }
    };
    {
        Watchdog dog(std::chrono::seconds(120));
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r) readers.emplace_back(reader, r);
        std::thread making(maker);
        making.join();
        for (std::thread& t : readers) t.join();
    }
    EXPECT_EQ(problems.Text(), "");
    // No name was made twice under another case.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 300 + kMade);
}

// Threads make names in one directory while another lists it and looks every
// name it lists up under another case: a change noted by one thread must not make a
// kept listing current that lacks a name the other has made but not yet noted.
TEST_F(ThreadsTest, NamesMadeOnSeveralThreadsInOneDirectoryAreFoundAsSoonAsTheyAreListed)
{
    constexpr int kMade = 300, kMakers = 4;
    fs::create_directories(c / "two");
    for (int i = 0; i < 50; ++i) std::ofstream(c / "two" / ("old" + std::to_string(i))).put('o');
    std::atomic<int> makersDone{0};
    Problems problems;
    auto maker = [&](int m) {
        for (int i = 0; i < kMade; ++i) {
            const std::string name = "C:\\two\\M" + std::to_string(m) + "_" + std::to_string(i);
            if (const APIRET rc = WriteNew(name, "x")) problems.Add(name + ": " + std::to_string(rc));
        }
        ++makersDone;
    };
    auto looker = [&] {
        while (makersDone.load() < kMakers) {
            for (const std::string& name : List("C:\\two\\M*")) {
                FileStatus st;
                if (const APIRET rc = DosQPathInfo("C:\\TWO\\" + Lower(name), 1, st); rc != NO_ERROR)
                    problems.Add(Lower(name) + " listed, then looked up with " + std::to_string(rc));
            }
        }
    };
    {
        Watchdog dog(std::chrono::seconds(120));
        std::thread looking(looker);
        std::vector<std::thread> makers;
        for (int m = 0; m < kMakers; ++m) makers.emplace_back(maker, m);
        for (std::thread& t : makers) t.join();
        looking.join();
    }
    EXPECT_EQ(problems.Text(), "");
}

// The same made certain: a name made on the host while a change is under way (as on
// another thread), then a file deleted through the layer in that directory (named as
// just written, so without a look at the directory). The layer's note sees the
// directory's new status, which counts the other name too, and must not make the kept
// listing current without it.
TEST_F(ThreadsTest, ANoteWhileAnotherChangeIsUnderWayDoesNotHideThatChange)
{
    Os2SetListingCacheBounds(1, 0);  // listings kept as hashes of the names
    struct Restore {
        ~Restore()
        {
            Os2EndNameChange();
            Os2SetListingCacheBounds(0, 0);
        }
    } restore;
    fs::create_directories(c / "pair");
    for (int i = 0; i < 20; ++i) std::ofstream(c / "pair" / ("old" + std::to_string(i))).put('o');
    ASSERT_EQ(WriteNew("C:\\pair\\Mine.txt", "mine"), NO_ERROR);
    FileStatus st;
    // The directory's listing is read and kept by a lookup under another case.
    ASSERT_EQ(DosQPathInfo("C:\\PAIR\\NOPE", 1, st), ERROR_FILE_NOT_FOUND);
    ASSERT_GT(Os2ListingCacheBytes(), 0u);
    Os2BeginNameChange();
    Write(c / "pair" / "Other.txt", "other");
    const APIRET deleted = DosDelete("C:\\pair\\Mine.txt");
    const APIRET other = DosQPathInfo("C:\\PAIR\\OTHER.TXT", 1, st);
    Os2EndNameChange();
    EXPECT_EQ(deleted, NO_ERROR);
    EXPECT_EQ(other, NO_ERROR);
    EXPECT_EQ(DosQPathInfo("C:\\PAIR\\MINE.TXT", 1, st), ERROR_FILE_NOT_FOUND);
}

}  // namespace
