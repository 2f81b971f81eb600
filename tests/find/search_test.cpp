// SearchTree on real trees: every criterion on files made for it, the order of the
// results and of the ones kept at the limit, links, the base path, the text search and
// what goes wrong on the way (files that cannot be read, a directory or a file that
// vanishes, a drive that is not ready, a cancel).
#include "find/find_fixture.h"

#include <algorithm>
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
