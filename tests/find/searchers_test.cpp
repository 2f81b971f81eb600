// TextSearchers on their own: results in the order the files came however the
// searches finish, the ring of places reused, what cannot be read, a stop in the
// middle of long searches, and no descriptor or handle left behind.
#include "find/find_fixture.h"

#include <chrono>

#include "find/searchers.h"

namespace {

using namespace findtest;

// The descriptors the process holds now.
int OpenDescriptors()
{
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// The handle DosOpen gives next: the same before and after means every handle went back.
HFILE NextHandle(const std::string& file)
{
    HFILE hf = 0;
    std::uint16_t action = 0;
    EXPECT_EQ(DosOpen(file, hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
              0);
    DosClose(hf);
    return hf;
}

// Takes the next result, waiting for it up to a minute (TEXT_PENDING after that).
TextResult TakeWaiting(TextSearchers& searchers)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    TextResult r = TEXT_PENDING;
    while (r == TEXT_PENDING && std::chrono::steady_clock::now() < end) r = searchers.TakeNext(100);
    return r;
}

using Searchers = FindTree;

TEST_F(Searchers, ResultsComeInTheOrderTheFilesCameHoweverTheSearchesEnd)
{
    // Large files without the text finish long after the small ones behind them; a
    // place is reused many times over with a ring of 4.
    struct Case {
        std::string name;
        TextResult expected;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i);
        std::string bytes;
        TextResult expected = TEXT_FOUND;
        switch (i % 7) {
        case 0: bytes = std::string(3 << 20, 'x'); expected = TEXT_ABSENT; break;   // more than one block
        case 1: bytes = std::string((1 << 20) - 3, 'x') + "needle"; break;          // across two blocks
        case 2: bytes = "NEEDLE"; expected = TEXT_ABSENT; break;                     // case kept
        case 3: bytes = ""; expected = TEXT_ABSENT; break;
        case 4: bytes = std::string(1 << 20, 'x') + "needle"; break;                 // starts the second block
        default: bytes = "a needle " + std::to_string(i); break;
        }
        WriteFile(C() / name, bytes);
        cases.push_back({"C:\\" + name, expected});
    }
    // What cannot be opened is not a match: no such file, a directory.
    cases.push_back({"C:\\missing.txt", TEXT_ABSENT});
    fs::create_directories(C() / "adir");
    cases.push_back({"C:\\adir", TEXT_ABSENT});
    cases.push_back({"C:\\f5", TEXT_FOUND});

    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        const int descriptors = OpenDescriptors();
        const HFILE next = NextHandle("C:\\f5");
        {
            TextSearchers searchers(TextForms("needle", false), threads, 4);
            ASSERT_EQ(searchers.Count(), threads);
            std::size_t added = 0, taken = 0;
            while (taken < cases.size()) {
                // Hand in until the ring is full, then take one.
                while (added < cases.size() && searchers.Add(cases[added].name)) ++added;
                EXPECT_TRUE(searchers.Full() || added == cases.size());
                ASSERT_EQ(TakeWaiting(searchers), cases[taken].expected) << cases[taken].name;
                ++taken;
                EXPECT_EQ(searchers.Outstanding(), added - taken);
            }
            EXPECT_EQ(searchers.TakeNext(0), TEXT_PENDING);  // nothing outstanding
        }
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_EQ(NextHandle("C:\\f5"), next);
    }
}

TEST_F(Searchers, WithoutRegardToCaseEveryFormIsFound)
{
    const std::vector<std::pair<std::string, TextResult>> cases = {
        {"NeEdLe", TEXT_FOUND}, {"NEEDLE", TEXT_FOUND}, {"needl", TEXT_ABSENT}, {"nee dle", TEXT_ABSENT}};
    TextSearchers searchers(TextForms("needle", true), 2, 8);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        WriteFile(C() / ("c" + std::to_string(i)), "text " + cases[i].first + " text");
        ASSERT_TRUE(searchers.Add("C:\\c" + std::to_string(i)));
    }
    for (const auto& [text, expected] : cases) EXPECT_EQ(TakeWaiting(searchers), expected) << text;
}

TEST_F(Searchers, AStopEndsTheLongSearchesAtTheirNextBlockAndNoOtherBegins)
{
    // Files far larger than could be read in the test's time (sparse: no disk is
    // used); a search that ends with TEXT_CANCELLED stopped in the middle.
    constexpr unsigned kThreads = 3;
    for (unsigned i = 0; i < kThreads; ++i) {
        WriteFile(C() / ("huge" + std::to_string(i)), "");
        fs::resize_file(C() / ("huge" + std::to_string(i)), std::uintmax_t{1} << 40);
    }
    WriteFile(C() / "small", "needle");
    const int descriptors = OpenDescriptors();
    {
        TextSearchers searchers(TextForms("needle", false), kThreads, 16);
        for (unsigned i = 0; i < kThreads; ++i) ASSERT_TRUE(searchers.Add("C:\\huge" + std::to_string(i)));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(searchers.Add("C:\\small"));
        // Each searcher has opened its huge file: the small ones wait behind them.
        testsupport::WaitFor([&] { return OpenDescriptors() == descriptors + static_cast<int>(kThreads); }, 20000);
        ASSERT_EQ(OpenDescriptors(), descriptors + static_cast<int>(kThreads));
        EXPECT_EQ(searchers.TakeNext(50), TEXT_PENDING);
        searchers.Stop();
        EXPECT_FALSE(searchers.Add("C:\\small"));
        for (unsigned i = 0; i < kThreads; ++i) EXPECT_EQ(TakeWaiting(searchers), TEXT_CANCELLED);
        // The files no searcher had begun stay without a result.
        EXPECT_EQ(searchers.TakeNext(200), TEXT_PENDING);
        EXPECT_EQ(searchers.Outstanding(), 5u);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(Searchers, TheThreadsAreFewAndNeverMoreThanTheProcessors)
{
    const unsigned n = TextSearchers::DefaultCount();
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_LE(n, 8u);
}

}  // namespace
