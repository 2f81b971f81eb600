// SearchTree on real trees: every criterion on files made for it, the order of the
// results and of the ones kept at the limit, links, the base path, the text search and
// what goes wrong on the way (files that cannot be read, a directory or a file that
// vanishes, a drive that is not ready, a cancel).
#include "find/find_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "base/format.h"
#include "base/shared.h"
#include "viewer/search.h"

namespace {

using namespace findtest;

using Names = std::vector<std::string>;

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FindTree, MaskStarListsEveryFileInTheOrderOfARecursiveWalkAndNoDirectory)
{
    for (int f = 0; f < 6; ++f) WriteFile(C() / ("top" + std::to_string(f) + ".txt"), "x");
    for (int d = 0; d < 4; ++d) {
        const fs::path dir = C() / ("dir" + std::to_string(d));
        for (int f = 0; f < 3; ++f) WriteFile(dir / ("f" + std::to_string(f)), "x");
        WriteFile(dir / "deeper" / "leaf.c", "x");
        fs::create_directories(dir / "empty");
    }
    Names expected;
    PlainWalk("C:\\", expected);
    ASSERT_EQ(expected.size(), 6u + 4u * 4u);
    EXPECT_EQ(Search(), expected);
    EXPECT_TRUE(errors_.empty());
    EXPECT_FALSE(full_);
    EXPECT_EQ(result_, 0);
}

TEST_F(FindTree, AtTheLimitTheWalkStopsKeepingTheFirstMatchesOfTheRecursiveWalk)
{
    for (int d = 0; d < 5; ++d)
        for (int f = 0; f < 4; ++f) WriteFile(C() / ("d" + std::to_string(d)) / ("f" + std::to_string(f)), "x");
    for (int f = 0; f < 5; ++f) WriteFile(C() / ("top" + std::to_string(f)), "x");
    Names order;
    PlainWalk("C:\\", order);
    limit_ = 9;
    EXPECT_EQ(Search(), Names(order.begin(), order.begin() + 9));
    EXPECT_TRUE(full_);
    // Exactly as many matches as the array holds fill it too.
    limit_ = static_cast<int>(order.size());
    EXPECT_EQ(Search(), order);
    EXPECT_TRUE(full_);
}

TEST_F(FindTree, DirectoriesAreDescendedWhateverTheirNamesAndLinksAreNeverEntered)
{
    WriteFile(C() / "src" / "main.C", "x");
    WriteFile(C() / "src" / "notes" / "todo.C", "x");
    WriteFile(C() / "elsewhere" / "lib.C", "x");
    WriteFile(C() / "file.c", "x");
    fs::create_directory_symlink(C() / "elsewhere", C() / "linked.c");
    fs::create_symlink(C() / "file.c", C() / "alias.c");
    params_.mask = "*.C";
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\alias.c", "C:\\elsewhere\\lib.C", "C:\\file.c", "C:\\src\\main.C",
                                       "C:\\src\\notes\\todo.C"}));
}

TEST_F(FindTree, AttributesHRListHiddenOrReadOnlyFilesAndSHRAListAll)
{
    const char* names[] = {"plain", "hidden", "readonly", "system", "archive", "both"};
    for (const char* n : names) WriteFile(C() / "attr" / n, "x");
    ASSERT_EQ(DosSetFileMode("C:\\attr\\hidden", FILE_HIDDEN), NO_ERROR);
    ASSERT_EQ(DosSetFileMode("C:\\attr\\readonly", FILE_READONLY), NO_ERROR);
    ASSERT_EQ(DosSetFileMode("C:\\attr\\system", FILE_SYSTEM), NO_ERROR);
    ASSERT_EQ(DosSetFileMode("C:\\attr\\archive", FILE_ARCHIVED), NO_ERROR);
    ASSERT_EQ(DosSetFileMode("C:\\attr\\both", FILE_HIDDEN | FILE_READONLY | FILE_ARCHIVED), NO_ERROR);
    params_.attributes = "HR  ";
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\attr\\both", "C:\\attr\\hidden", "C:\\attr\\readonly"}));
    params_.attributes = "S";
    EXPECT_EQ(Search(), Names{"C:\\attr\\system"});
    params_.attributes = "ARHS";
    EXPECT_EQ(Search().size(), 6u);
    // The stored attributes are those of the file.
    params_.attributes = "HR";
    params_.mask = "BOTH";
    ASSERT_EQ(Search().size(), 1u);
    EXPECT_EQ((*entries_)[1].attr, FILE_HIDDEN | FILE_READONLY | FILE_ARCHIVED);
}

TEST_F(FindTree, TheEaFilterListsOnlyFilesWithEasInTheRange)
{
    WriteFile(C() / "ea" / "none", "x");
    WriteFile(C() / "ea" / "small", "x");
    WriteFile(C() / "ea" / "large", "x");
    FeaList small;
    small.list = {Fea{0, "COMMENT", {0xFD, 0xFF, 4, 0, 'n', 'o', 't', 'e'}}};
    FeaList large;
    large.list = {Fea{0, "COMMENT", std::vector<std::uint8_t>(300, 'x')}};
    ASSERT_EQ(DosSetPathEAs("C:\\ea\\small", small), NO_ERROR);
    ASSERT_EQ(DosSetPathEAs("C:\\ea\\large", large), NO_ERROR);
    params_.minEaSize = 0;
    params_.maxEaSize = 100;
    EXPECT_EQ(Search(), Names{"C:\\ea\\small"});
    EXPECT_EQ((*entries_)[1].eaSize, FeaListSize(small));
    params_.maxEaSize = 0;
    params_.minEaSize = 1;
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\ea\\large", "C:\\ea\\small"}));
    // Without the filter a file without EAs is listed, its EA size 0.
    params_.minEaSize = 0;
    params_.mask = "NONE";
    ASSERT_EQ(Search(), Names{"C:\\ea\\none"});
    EXPECT_EQ((*entries_)[1].eaSize, 0u);
}

TEST_F(FindTree, SizesCompareIn64Bits)
{
    WriteFile(C() / "size" / "small", std::string(100, 'x'));
    WriteFile(C() / "size" / "big", "");
    // Sparse: it takes no room on the disk.
    fs::resize_file(C() / "size" / "big", 5ull << 30);
    params_.minSize = 100;
    params_.maxSize = 100;
    EXPECT_EQ(Search(), Names{"C:\\size\\small"});
    params_.minSize = 4294967297ull;
    params_.maxSize = 0;
    ASSERT_EQ(Search(), Names{"C:\\size\\big"});
    EXPECT_EQ((*entries_)[1].size, 5ull << 30);
    params_.minSize = 1;
    params_.maxSize = 4294967295ull;
    EXPECT_EQ(Search(), Names{"C:\\size\\small"});
}

TEST_F(FindTree, WriteDatesWithTwoDigitYearsOfBothCenturies)
{
    WriteFile(C() / "dates" / "d1995", "x");
    WriteFile(C() / "dates" / "d2001", "x");
    WriteFile(C() / "dates" / "d2026", "x");
    Touch(C() / "dates" / "d1995", "1995-06-15 10:00:00");
    Touch(C() / "dates" / "d2001", "2001-01-01 10:00:00");
    Touch(C() / "dates" / "d2026", "2026-06-01 10:00:00");
    params_.writtenFrom = "01.01.95";
    params_.writtenTo = "31.12.99";
    EXPECT_EQ(Search(), Names{"C:\\dates\\d1995"});
    params_.writtenFrom = "01.01.00";
    params_.writtenTo = "  .  .  ";
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\dates\\d2001", "C:\\dates\\d2026"}));
    params_.writtenFrom = "  .  .  ";
    params_.writtenTo = "31.12.26";
    EXPECT_EQ(Search().size(), 3u);
    params_.writtenTo = "31.05.26";
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\dates\\d1995", "C:\\dates\\d2001"}));
    // The access dates came with touch too.
    params_ = PlainParams();
    params_.accessedFrom = "01.01.01";
    params_.accessedTo = "31.12.01";
    EXPECT_EQ(Search(), Names{"C:\\dates\\d2001"});
}

TEST_F(FindTree, ATimeWindowSelectsTheHoursOfAnyDay)
{
    const std::pair<const char*, const char*> files[] = {
        {"early", "2020-03-01 07:30:00"}, {"noon", "2021-07-14 12:00:00"}, {"eight", "1999-12-31 08:00:00"},
        {"five", "2024-02-29 17:00:00"},  {"late", "2020-03-01 18:00:00"},
    };
    for (const auto& [name, when] : files) {
        WriteFile(C() / "times" / name, "x");
        Touch(C() / "times" / name, when);
    }
    params_.writtenTimeFrom = "08.00.00";
    params_.writtenTimeTo = "17.00.00";
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\times\\eight", "C:\\times\\five", "C:\\times\\noon"}));
}

TEST_F(FindTree, CreationDatesAreBirthTimes)
{
    WriteFile(C() / "made" / "new.txt", "x");
    Touch(C() / "made" / "new.txt", "1995-06-15 10:00:00");
    FileStatus status;
    ASSERT_EQ(DosQPathInfo("C:\\made\\new.txt", 1, status), NO_ERROR);
    if (status.fdateCreation == 0) GTEST_SKIP() << "this file system keeps no birth times";
    const std::string today = FormatDate(TodayDate(), 0);
    // Made today, though last written in 1995.
    params_.createdFrom = today;
    EXPECT_EQ(Search(), Names{"C:\\made\\new.txt"});
    params_ = PlainParams();
    params_.writtenFrom = today;
    EXPECT_TRUE(Search().empty());
    params_ = PlainParams();
    params_.createdTo = "31.12.25";
    EXPECT_TRUE(Search().empty());
}

TEST_F(FindTree, OnAFileSystemWithoutBirthTimesNoFilePassesACreationFromDate)
{
    if (std::system("test \"$(id -u)\" = 0") != 0) GTEST_SKIP() << "mounting a ramfs needs root";
    const fs::path ram = root_ / "ram";
    fs::create_directories(ram);
    if (std::system(("mount -t ramfs ramfs " + Quote(ram.string())).c_str()) != 0)
        GTEST_SKIP() << "ramfs could not be mounted here";
    struct Unmount {
        fs::path dir;
        ~Unmount() { std::system(("umount " + Quote(dir.string())).c_str()); }
    } unmount{ram};
    WriteFile(ram / "sub" / "a.txt", "x");
    MapDrives("R=" + ram.string());
    FileStatus status;
    ASSERT_EQ(DosQPathInfo("R:\\sub\\a.txt", 1, status), NO_ERROR);
    if (status.fdateCreation != 0) GTEST_SKIP() << "ramfs keeps birth times on this kernel";
    params_.createdFrom = "01.01.95";
    EXPECT_TRUE(Search("R:\\").empty());
    params_ = PlainParams();
    ASSERT_EQ(Search("R:\\"), Names{"R:\\sub\\a.txt"});
    EXPECT_EQ((*entries_)[1].created.date, 0);
    params_.createdTo = "31.12.79";
    EXPECT_EQ(Search("R:\\").size(), 1u);
}

TEST_F(FindTree, ABasePathSearchesItsDirectoryNotNamesThatBeginLikeIt)
{
    WriteFile(C() / "DIR" / "in.txt", "x");
    WriteFile(C() / "DIR" / "SUB" / "deep.txt", "x");
    WriteFile(C() / "DIRX" / "out.txt", "x");
    WriteFile(C() / "DIRY.TXT", "x");
    EXPECT_EQ(Sorted(Search("C:\\DIR")), (Names{"C:\\DIR\\SUB\\deep.txt", "C:\\DIR\\in.txt"}));
    EXPECT_EQ(Sorted(Search("C:\\dir\\")), (Names{"C:\\DIR\\SUB\\deep.txt", "C:\\DIR\\in.txt"}));
    // A start that is not there gives nothing, silently.
    EXPECT_TRUE(Search("C:\\NOWHERE").empty());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(FindTree, NamesWithoutDriveLetterForTheCurrentDrive)
{
    WriteFile(C() / "a" / "b.txt", "x");
    WriteFile(C() / "c.txt", "x");
    noDriveLetter_ = true;
    EXPECT_EQ(Sorted(Search("\\")), (Names{"\\a\\b.txt", "\\c.txt"}));
    EXPECT_EQ(Search("\\a"), Names{"\\a\\b.txt"});
}

TEST_F(FindTree, TheTextSearchFindsTheTextAnywhereWithOrWithoutCase)
{
    WriteFile(C() / "t" / "lower.txt", "one needle here");
    WriteFile(C() / "t" / "upper.txt", "ONE NEEDLE HERE");
    WriteFile(C() / "t" / "none.txt", "nothing to see");
    WriteFile(C() / "t" / "empty.txt", "");
    // The text across the end of the first block read.
    std::string across(SEARCH_BLOCK_SIZE + 100, '.');
    across.replace(SEARCH_BLOCK_SIZE - 3, 6, "needle");
    WriteFile(C() / "t" / "across.bin", across);
    params_.findString = "needle";
    params_.ignoreCase = "X";
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\t\\across.bin", "C:\\t\\lower.txt", "C:\\t\\upper.txt"}));
    params_.ignoreCase = " ";
    EXPECT_EQ(Sorted(Search()), (Names{"C:\\t\\across.bin", "C:\\t\\lower.txt"}));
    // The other tests come first: the text is looked for only in the files they pass.
    params_.mask = "*.TXT";
    EXPECT_EQ(Search(), Names{"C:\\t\\lower.txt"});
}

TEST_F(FindTree, FilesThatCannotBeReadAreSkippedAndTheWalkGoesOn)
{
    for (const char* n : {"a", "b", "c", "d"}) WriteFile(C() / "r" / n, "holds the needle");
    params_.findString = "needle";
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosOpen", 1);
    EXPECT_EQ(Search().size(), 3u);
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead");
    EXPECT_EQ(Search().size(), 3u);
    // A FIFO is no file to read: it does not wait for a writer.
    ASSERT_EQ(std::system(("mkfifo " + Quote((C() / "r" / "pipe").string())).c_str()), 0);
    EXPECT_EQ(Search().size(), 4u);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(result_, 0);
}

TEST_F(FindTree, AFileOrADirectoryThatVanishesDuringTheWalkIsPassedOver)
{
    WriteFile(C() / "v" / "stay.txt", "needle");
    WriteFile(C() / "v" / "gone.txt", "needle");
    for (int d = 0; d < 20; ++d) WriteFile(C() / "v" / "tree" / ("d" + std::to_string(d)) / "x" / "f.txt", "needle");
    WriteFile(C() / "w" / "other.txt", "needle");
    params_.findString = "needle";
    showPath_ = [this](const std::string& path) {
        if (path == "C:\\v\\") {
            fs::remove(C() / "v" / "gone.txt");
            fs::remove_all(C() / "v" / "tree");
        }
    };
    const Names found = Search();
    EXPECT_NE(std::find(found.begin(), found.end(), "C:\\v\\stay.txt"), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), "C:\\w\\other.txt"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), "C:\\v\\gone.txt"), found.end());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(FindTree, ADriveThatIsNotReadyIsReportedWithItsPattern)
{
    WriteFile(C() / "a.txt", "x");
    Os2FailNextCalls(1, ERROR_NOT_READY, "DosWalkOpen");
    EXPECT_TRUE(Search().empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], std::make_pair(APIRET{ERROR_NOT_READY}, std::string("C:\\*")));
    // The drive's folder gone: an error, nothing found, nothing made.
    WriteFile(D() / "d.txt", "x");
    testsupport::RemoveTree(D());
    errors_.clear();
    EXPECT_TRUE(Search("D:\\").empty());
    EXPECT_FALSE(fs::exists(D()));
}

// Root passes every permission check: a test that needs a directory no one may read
// runs once more as the user "nobody". "" when it passed there, "unavailable" when it
// could not run there, else its output.
std::string RerunAsNobody()
{
    if (!shelltest::HaveTool("setpriv")) return "unavailable";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string out = shelltest::Sh("setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(exe) +
                                          " --gtest_filter=" + Quote(filter) + " 2>&1");
    if (out.find("[ RUN      ]") == std::string::npos) return "unavailable";
    const bool passed =
        out.find("[  PASSED  ] 1 test.") != std::string::npos && out.find("[  SKIPPED ]") == std::string::npos;
    return passed ? std::string() : out;
}

bool HoldsNeedle(const fs::path& host)
{
    std::ifstream in(host, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find("needle") != std::string::npos;
}

// What a search of one file at a time reports, in its order: "match NAME" for each file
// below dir (an OS/2 path ending in "\", hostDir its folder) that holds "needle", and
// "error PATTERN" for each directory that cannot be listed, where the walk meets it.
void OneAtATime(const std::string& dir, const fs::path& hostDir, std::vector<std::string>& events)
{
    HDIR h = HDIR_CREATE;
    FileFindBuf b;
    std::uint16_t n = 1;
    APIRET rc = DosFindFirst2(dir + "*", h, 0x17, b, n, 2);
    if (rc != NO_ERROR && rc != ERROR_NO_MORE_FILES) events.push_back("error " + dir + "*");
    while (rc == NO_ERROR) {
        if (b.achName != "." && b.achName != "..") {
            if (!(b.attrFile & FILE_DIRECTORY)) {
                if (HoldsNeedle(hostDir / b.achName)) events.push_back("match " + dir + b.achName);
            } else {
                OneAtATime(dir + b.achName + "\\", hostDir / b.achName, events);
            }
        }
        rc = DosFindNext(h, b, n);
    }
    DosFindClose(h);
}

// With a text to find, the files are searched on threads of their own while the walk
// goes on; the matches, the ones kept at the limit and the error boxes between them
// are still those of a search of one file at a time, in its order.
TEST_F(FindTree, SearchesOnThreadsKeepTheOrderTheLimitAndTheErrorsOfOneAtATime)
{
    if (std::system("test \"$(id -u)\" = 0") == 0) {
        const std::string verdict = RerunAsNobody();
        if (verdict == "unavailable") GTEST_SKIP() << "root reads every directory and cannot run this as nobody";
        EXPECT_EQ(verdict, "");
        return;
    }
    // Some files large, with the text at their end, so that their searches end
    // after those of many files behind them.
    int number = 0;
    for (int d = 0; d < 12; ++d) {
        for (int f = 0; f < 15; ++f, ++number) {
            const fs::path file = C() / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".txt");
            std::string bytes = number % 11 == 0 ? std::string(2 << 20, '.') : "some text ";
            if (number % 4 != 3) bytes += "needle";
            WriteFile(file, bytes);
        }
    }
    WriteFile(C() / "d5" / "closed" / "hidden.txt", "needle");
    WriteFile(C() / "d5" / "zz.txt", "needle");
    fs::permissions(C() / "d5" / "closed", fs::perms::none);
    struct Reopen {
        fs::path dir;
        ~Reopen() { fs::permissions(dir, fs::perms::owner_all); }
    } reopen{C() / "d5" / "closed"};

    std::vector<std::string> expected;
    OneAtATime("C:\\", C(), expected);
    const auto error = std::find(expected.begin(), expected.end(), "error C:\\d5\\closed\\*");
    ASSERT_NE(error, expected.end());
    const int matchesBefore = static_cast<int>(error - expected.begin());

    params_.findString = "needle";
    params_.ignoreCase = " ";
    auto search = [&](int limit) {
        std::vector<std::string> events;
        FindRun run;
        run.criteria = MakeCriteria(params_);
        run.entries = entries_;
        run.maxMatches = limit;
        run.showMatch = [&](int, const std::string& name) { events.push_back("match " + name); };
        run.showError = [&](APIRET rc, const std::string& pattern) {
            EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
            events.push_back("error " + pattern);
        };
        ClearEntryNames(*entries_);
        EXPECT_EQ(SearchTree(run, "C:\\"), 0);
        return events;
    };
    EXPECT_EQ(search(0), expected);
    // Full at the last match before the directory: the walk stops there, and the
    // directory is never reported.
    EXPECT_EQ(search(matchesBefore), std::vector<std::string>(expected.begin(), error));
    EXPECT_EQ(search(matchesBefore + 1), std::vector<std::string>(expected.begin(), error + 2));
}

TEST_F(FindTree, ACancelDuringTextSearchesKeepsTheFirstMatchesOfTheWalk)
{
    for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 10; ++f)
            WriteFile(C() / ("d" + std::to_string(d)) / ("f" + std::to_string(f)), "holds the needle");
    Names order;
    PlainWalk("C:\\", order);
    params_.findString = "needle";
    int polls = 0;
    cancelled_ = [&] { return ++polls > 40; };
    const Names found = Search();
    EXPECT_EQ(result_, RC_CANCELLED);
    ASSERT_LT(found.size(), order.size());
    EXPECT_EQ(found, Names(order.begin(), order.begin() + static_cast<long>(found.size())));
}

// Esc while a file far too large to read in the test's time is searched (sparse: no
// disk is used): the search of it gives up, and what was found before it is kept, as
// in a search of one file at a time; a match behind it is not.
TEST_F(FindTree, EscDuringTheSearchOfAHugeFileEndsItAndKeepsTheMatchesBefore)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(C() / name, "");
    Names order;
    PlainWalk("C:\\", order);
    ASSERT_EQ(order.size(), 3u);
    auto host = [&](const std::string& name) { return C() / name.substr(3); };
    WriteFile(host(order[0]), "a needle");
    fs::resize_file(host(order[1]), std::uintmax_t{1} << 40);
    WriteFile(host(order[2]), "a needle");
    params_.findString = "needle";
    const auto start = std::chrono::steady_clock::now();
    cancelled_ = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
    EXPECT_EQ(Search(), Names{order[0]});
    EXPECT_EQ(result_, RC_CANCELLED);
}

TEST_F(FindTree, ACancelStopsTheWalkAndKeepsWhatWasFound)
{
    for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 10; ++f) WriteFile(C() / ("d" + std::to_string(d)) / ("f" + std::to_string(f)), "x");
    Names order;
    PlainWalk("C:\\", order);
    // The user cancels while the search is under way.
    int polls = 0;
    cancelled_ = [&] { return ++polls > 40; };
    const Names found = Search();
    EXPECT_EQ(result_, RC_CANCELLED);
    const std::size_t stoppedAt = found.size();
    ASSERT_LT(stoppedAt, order.size());
    EXPECT_EQ(found, Names(order.begin(), order.begin() + static_cast<long>(stoppedAt)));
    // A search cancelled at once finds nothing and opens no walk.
    polls = 1000;
    EXPECT_TRUE(Search().empty());
    EXPECT_EQ(result_, RC_CANCELLED);
}

}  // namespace
