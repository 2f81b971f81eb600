// Reading real directories: a temporary directory under /tmp mapped as drive X:.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drive_x_fixture.h"
#include "os2/dosfile.h"
#include "panel/entries.h"
#include "panel/sort.h"

namespace {

namespace fs = std::filesystem;

using paneltest::DriveX;

// Each test builds its files under root_, makes the directory to be read current with DosChDir,
// calls Find and then looks into entries_. Entries are numbered from 1, so the count that Find
// returns is also the index of the last one.
class FindEntriesTest : public paneltest::DriveXTest {
protected:
    FindEntriesTest() : DriveXTest("kyp-panel-") {}

    // The directory part of relative must exist already, because a stream creates no directories.
    void MakeFile(const std::string& relative, std::size_t size = 0)
    {
        std::ofstream out(root_ / relative, std::ios::binary);
        out << std::string(size, 'x');
    }

    // Clears the names first, so that nothing left from an earlier read can pass for a result of
    // this one.
    int Find(const std::string& fileMask = "*", const std::string& dirMask = "*")
    {
        ClearEntryNames(*entries_);
        return FindEntries(*entries_, fileMask, dirMask);
    }

    // The order in which a directory is read is not fixed, so the names are sorted before
    // comparing. The sort goes by byte value: ".." comes first and capitals come before small
    // letters, as in "ATLAS.TXT" before "a.txt".
    std::vector<std::string> SortedNames(int count) const
    {
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            names.push_back(EntryName((*entries_)[i]));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The match keeps case, which lets a test tell "C" from "c". The pointer leads into entries_,
    // so the next Find changes what it shows.
    const FileEntry* Entry(int count, const std::string& name) const
    {
        for (int i = 1; i <= count; ++i) {
            if (EntryName((*entries_)[i]) == name) {
                return &(*entries_)[i];
            }
        }
        return nullptr;
    }
};

TEST_F(FindEntriesTest, EmptyDirectoryBelowTheRootYieldsTheParentOnly)
{
    MakeDir("EMPTY");
    ASSERT_EQ(DosChDir("X:\\EMPTY"), NO_ERROR);
    ASSERT_EQ(Find(), 1);
    EXPECT_EQ(EntryName((*entries_)[1]), "..");
    EXPECT_TRUE((*entries_)[1].attr & FILE_DIRECTORY);
    EXPECT_EQ(EntryName((*entries_)[0]), "") << "slot 0 keeps its placeholder";
    EXPECT_FALSE((*entries_)[2].name.has_value());
}

TEST_F(FindEntriesTest, RootHasNeitherDotNorParent)
{
    MakeFile("a.txt", 3);
    MakeDir("Sub");
    ASSERT_EQ(Find(), 2);
    EXPECT_EQ(SortedNames(2), (std::vector<std::string>{"Sub", "a.txt"}));
}

TEST_F(FindEntriesTest, FieldsOfFilesAndDirectories)
{
    MakeDir("SUB");
    // 70000 does not fit in 16 bits; a size cut to that width would read 4464.
    MakeFile("SUB/data.bin", 70000);
    MakeDir("SUB/inner");
    MakeFile("SUB/inner/x", 5);  // the directory's content is not its size
    ASSERT_EQ(DosChDir("X:\\SUB"), NO_ERROR);
    const int n = Find();
    // "..", data.bin and inner; the file inside inner is not listed.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(EntryName((*entries_)[1]), "..");

    const FileEntry* file = Entry(n, "data.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 70000u);
    EXPECT_EQ(file->nameLength, 8);
    EXPECT_EQ(file->marked, 0);
    EXPECT_FALSE(file->attr & FILE_DIRECTORY);
    EXPECT_NE(file->written.date, 0);
    EXPECT_EQ(file->eaSize, 0u) << "an empty EA list counts as none";

    const FileEntry* dir = Entry(n, "inner");
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(dir->attr & FILE_DIRECTORY);
    EXPECT_EQ(dir->size, 0u);
}

TEST_F(FindEntriesTest, MasksForFilesAndDirectories)
{
    MakeDir("TOP");
    MakeDir("TOP/ALPHA");
    MakeDir("TOP/beta");
    MakeFile("TOP/a.txt");
    MakeFile("TOP/b.doc");
    MakeFile("TOP/ATLAS.TXT");
    ASSERT_EQ(DosChDir("X:\\TOP"), NO_ERROR);

    // The first mask picks files and the second directories. "*.TXT" also takes a.txt, so case
    // does not matter, while ".." and both subdirectories come in through "*".
    int n = Find("*.TXT", "*");
    EXPECT_EQ(SortedNames(n), (std::vector<std::string>{"..", "ALPHA", "ATLAS.TXT", "a.txt", "beta"}));

    // With the directory mask A* the parent is not listed and the first entry is real.
    n = Find("*", "A*");
    EXPECT_EQ(SortedNames(n), (std::vector<std::string>{"ALPHA", "ATLAS.TXT", "a.txt", "b.doc"}));
    EXPECT_FALSE(IsDotEntry((*entries_)[1]));

    n = Find("B*", "B*");
    EXPECT_EQ(SortedNames(n), (std::vector<std::string>{"b.doc", "beta"}));
}

TEST_F(FindEntriesTest, ExtendedAttributeSizes)
{
    MakeFile("plain");
    MakeFile("tagged");
    FeaList eas;
    Fea fea;
    fea.name = ".SUBJECT";
    fea.value = {0xFD, 0xFF, 5, 0, 'h', 'e', 'l', 'l', 'o'};
    eas.list.push_back(fea);
    const APIRET rc = DosSetPathEAs("X:\\tagged", eas);
    // Only the two codes for missing support skip the test; another error goes on to the assertion
    // below and fails it.
    if (rc == ERROR_EAS_NOT_SUPPORTED || rc == ERROR_NOT_SUPPORTED) {
        GTEST_SKIP() << "the temporary directory keeps no extended attributes";
    }
    ASSERT_EQ(rc, NO_ERROR);
    const int n = Find();
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Entry(n, "plain")->eaSize, 0u);
    EXPECT_EQ(Entry(n, "tagged")->eaSize, FeaListSize(eas));
    // Rules out agreement on a figure too small for the attribute: its name and value alone take 8
    // + 9 = 17 bytes.
    EXPECT_GT(Entry(n, "tagged")->eaSize, 4u);
}

TEST_F(FindEntriesTest, AFullDirectoryYieldsTheFirstMaxEntries)
{
    // Five files more than the array takes. They lie in the root, where no ".." uses up a slot.
    for (int i = 0; i < MaxEntries + 5; ++i) {
        MakeFile("F" + std::to_string(i));
    }
    EXPECT_EQ(Find(), MaxEntries);
    EXPECT_FALSE((*entries_)[MaxEntries + 1].name.has_value());
}

// The marks survive a re-read for the names that are still there.
TEST_F(FindEntriesTest, MarksFollowTheNamesThatSurvive)
{
    MakeFile("A");
    MakeFile("B");
    MakeFile("C");
    const int oldCount = Find();
    ASSERT_EQ(oldCount, 3);
    // The next Find refills entries_, so the old list with its marks needs an array of its own.
    paneltest::ArrayPtr old(NewEntryArray("test"));
    for (int i = 1; i <= oldCount; ++i) {
        (*old)[i] = (*entries_)[i];
        const std::string& name = EntryName((*old)[i]);
        (*old)[i].marked = (name == "B" || name == "C") ? 1 : 0;
    }
    fs::remove(root_ / "B");
    MakeFile("c");  // another name: the comparison keeps case

    const int newCount = Find();
    ASSERT_EQ(newCount, 3);
    // The names are now A, C and c. B was marked but is gone, so C alone carries a mark over.
    CopyMarks(*old, oldCount, *entries_, newCount);
    EXPECT_EQ(Entry(newCount, "A")->marked, 0);
    EXPECT_EQ(Entry(newCount, "C")->marked, 1);
    EXPECT_EQ(Entry(newCount, "c")->marked, 0);
    EXPECT_EQ(CountMarked(*entries_, newCount), 1);
}

TEST_F(FindEntriesTest, DriveQueries)
{
    // Starts as an error value, so that NO_ERROR below must come from the call.
    APIRET rc = 99;
    // Drive 0 is the current drive, which SetUp made X:, so size and free space below belong to
    // the same disk.
    const std::uint64_t size = DiskSizeKB(0, rc);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_GT(size, 0u);
    const std::uint64_t free = DiskFreeKB(DriveX, rc);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_LE(free, size);

    // Drives count from A = 1, which makes X 24 and 26 the unmapped Z.
    EXPECT_EQ(DiskSizeKB(26, rc), 0u);
    EXPECT_EQ(rc, ERROR_INVALID_DRIVE);
    EXPECT_EQ(DiskFreeKB(26, rc), 0u);
    EXPECT_NE(rc, NO_ERROR);

    // Filled beforehand to show that a failed query empties the label.
    std::string label = "stale";
    EXPECT_NE(QueryVolumeLabel(26, label), NO_ERROR);
    EXPECT_EQ(label, "");
    FsInfo info;
    info.volumeLabel = "PANELTEST";
    // The label is read back only where the drive let it be set.
    if (DosSetFSInfo(DriveX, 2, info) == NO_ERROR) {
        EXPECT_EQ(QueryVolumeLabel(DriveX, label), NO_ERROR);
        EXPECT_EQ(label, "PANELTEST");
    }
}

}  // namespace
