// FileFind with its boxes on the virtual terminal: the names by drive, the boxes while
// it runs, a cancel that keeps a sorted partial list, the array's limit and message
// 2110, and a drive that is not ready.
#include "find/find_fixture.h"

#include <algorithm>
#include <set>

#include "base/shared.h"

namespace {

using namespace findtest;

using Names = std::vector<std::string>;

constexpr std::uint8_t ScanEsc = 0x01, ScanEnter = 0x1C;

Names Stored(const EntryArray& entries, int count)
{
    // Entries count from 1, so the loop runs up to and including count and leaves out slot 0.
    Names names;
    for (int i = 1; i <= count; ++i) names.push_back(EntryName(entries[i]));
    return names;
}

TEST_F(FindScreen, NamesCarryTheDriveLetterUnlessOnlyTheCurrentDriveIsSearched)
{
    WriteFile(C() / "a" / "one.txt", "x");
    WriteFile(C() / "zed.txt", "x");
    WriteFile(D() / "two.txt", "x");
    FindSpec params = PlainParams();
    int count = 0;
    EXPECT_EQ(FileFind(*entries_, count, params), 0);
    // Sorted by name, the panel's first order.
    EXPECT_EQ(Stored(*entries_, count), (Names{"\\a\\one.txt", "\\zed.txt"}));
    EXPECT_EQ(SortMode, SortByName);
    // With the box off, the drives field decides where to search, and its blanks are skipped. The
    // runs that follow also show that a search replaces the previous results: after three names,
    // the search of D: alone leaves one.
    params.onlyCurrentDrive = " ";
    params.drives = "  CD";
    FileFind(*entries_, count, params);
    EXPECT_EQ(Stored(*entries_, count), (Names{"C:\\a\\one.txt", "C:\\zed.txt", "D:\\two.txt"}));
    params.drives = "  D ";
    FileFind(*entries_, count, params);
    EXPECT_EQ(Stored(*entries_, count), (Names{"D:\\two.txt"}));
    // A base path that names a drive is searched there, named with its letter unless
    // it is the current drive searched alone.
    params.onlyCurrentDrive = "X";
    params.useBasePath = "X";
    params.basePath = "D:\\";
    FileFind(*entries_, count, params);
    EXPECT_EQ(Stored(*entries_, count), (Names{"D:\\two.txt"}));
    // The base path is found in either case, but the result carries the folder's name as it is on
    // the disk, "a" and not "A".
    params.basePath = "C:\\A";
    FileFind(*entries_, count, params);
    EXPECT_EQ(Stored(*entries_, count), (Names{"\\a\\one.txt"}));
    params.basePath = "\\a";
    FileFind(*entries_, count, params);
    EXPECT_EQ(Stored(*entries_, count), (Names{"\\a\\one.txt"}));
}

TEST_F(FindScreen, TheSearchSetsTheSharedTextAndCaseSwitch)
{
    WriteFile(C() / "a.txt", "Needle");
    FindSpec params = PlainParams();
    // The text differs from the file's "Needle" in case alone, so the same tree gives no match
    // first and one match once case is ignored.
    params.findString = "needle";
    params.ignoreCase = " ";
    int count = 0;
    FileFind(*entries_, count, params);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TextSearchText, "needle");
    EXPECT_FALSE(IgnoreCase);
    params.ignoreCase = "X";
    FileFind(*entries_, count, params);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(IgnoreCase);
}

TEST_F(FindScreen, ACancelKeepsTheMatchesFoundSortedWhileTheBoxesShowTheSearch)
{
    // Created out of alphabetical order, so that the sorted list at the end is not merely the
    // order of creation.
    for (const char* n : {"e", "b", "d", "a", "c"}) WriteFile(C() / "found" / (std::string(n) + ".txt"), "a needle");
    // Sparse: seconds to read, no room taken.
    WriteFile(D() / "big.bin", "");
    fs::resize_file(D() / "big.bin", 16ull << 30);
    FindSpec params = PlainParams();
    params.onlyCurrentDrive = " ";
    // C: is searched before D:. Once big.bin is on the screen the five matches of C: are complete,
    // and the count read below no longer moves.
    params.drives = "CD";
    params.findString = "needle";
    int count = -1, rc = 0;
    // Does not wait for input, since a running search asks for none and the boxes have to be read
    // while it works.
    Run([&] { rc = FileFind(*entries_, count, params); }, false);
    ASSERT_TRUE(testsupport::WaitFor([] { return Shows("D:\\big.bin"); }, 20000)) << vterm::Screen();
    const std::string screen = vterm::Screen();
    EXPECT_GT(testsupport::ColumnOf(3, " File Find "), 0);
    EXPECT_EQ(vterm::Text(5, 4, 13), "Processing  :");
    EXPECT_EQ(vterm::Text(5, 18, 10), "D:\\big.bin");
    EXPECT_EQ(vterm::Text(7, 4, 19), "Files Found :     5");
    EXPECT_EQ(vterm::Text(7, 24, 12), "File Mask: *");
    EXPECT_EQ(vterm::Text(7, 47, 19), "Find String: needle");
    EXPECT_NE(screen.find("Last Match"), std::string::npos);
    // The last match on the window's last row, the earlier ones above it.
    EXPECT_EQ(vterm::Text(17, 7, 3), "C:\\");
    EXPECT_EQ(vterm::Text(16, 7, 3), "C:\\");
    // The key is typed straight to the terminal; rc and count are read after Finish, when the
    // program's thread no longer writes them.
    vterm::TypeKey(27, ScanEsc);
    Finish();
    EXPECT_EQ(rc, RC_CANCELLED);
    EXPECT_EQ(Stored(*entries_, count), (Names{"C:\\found\\a.txt", "C:\\found\\b.txt", "C:\\found\\c.txt",
                                               "C:\\found\\d.txt", "C:\\found\\e.txt"}));
}

TEST_F(FindScreen, MoreMatchesThanTheArrayHoldsShowMessage2110AndKeepTheFirstOnes)
{
    const fs::path many = C() / "many";
    fs::create_directories(many);
    // The bound is inclusive, which makes one file more than the array holds. Each temporary
    // stream creates an empty file and closes it at once.
    for (int i = 0; i <= MaxEntries; ++i) std::ofstream(many / ("f" + std::to_string(i)));
    Names order;
    // A directory's listing need not follow the order of creation, so the reference order is read
    // from the disk.
    PlainWalk("C:\\", order);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(MaxEntries) + 1);
    FindSpec params = PlainParams();
    params.onlyCurrentDrive = " ";
    params.drives = "C";
    int count = 0;
    Run([&] { FileFind(*entries_, count, params); }, false);
    ASSERT_TRUE(testsupport::WaitFor([] { return Shows("Array for file data exhausted"); }, 120000));
    Key('\r', ScanEnter);
    Finish();
    ASSERT_EQ(count, MaxEntries);
    const Names kept = Stored(*entries_, count);
    // The kept names are sorted and the walk's are not, so they are compared as sets. The one file
    // without room is the last of the walk, hence end() - 1.
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()),
              std::set<std::string>(order.begin(), order.end() - 1));
}

TEST_F(FindScreen, ADriveThatIsNotReadyShowsTheErrorBoxAndTheOtherDrivesAreSearched)
{
    WriteFile(C() / "c.txt", "x");
    WriteFile(D() / "d.txt", "x");
    FindSpec params = PlainParams();
    params.onlyCurrentDrive = " ";
    params.drives = "CD";
    int count = 0;
    // Exactly one call fails. C: comes first and takes the failure, so the walk of D: opens
    // normally.
    Os2FailNextCalls(1, ERROR_NOT_READY, "DosWalkOpen");
    // Returns once the error box waits for a key, so its text can be read before Enter closes it.
    Run([&] { FileFind(*entries_, count, params); });
    EXPECT_TRUE(Shows("C:\\*")) << vterm::Screen();
    Key('\r', ScanEnter);
    Finish();
    EXPECT_EQ(Stored(*entries_, count), (Names{"D:\\d.txt"}));
}

}  // namespace
