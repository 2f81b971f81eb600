// Quick format on diskette images made by mkfs.fat, with files copied in by mcopy and
// checked afterwards with mdir and fsck.fat; the media it refuses, each left byte for
// byte as it was; failures of the disk requests on the way.
#include "disk/format.h"

#include "disk_fixture.h"

#include <algorithm>

#include "base/shared.h"
#include "disk/drives.h"

namespace {

using namespace disktest;

// Filled by RecordForgotten, which SetUp hooks in as the drive tree forgetter, so a test can tell
// whether and for which drive a format asked for the tree to be dropped. It is global and has to
// be emptied between formats.
std::vector<std::uint16_t> Forgotten;
void RecordForgotten(std::uint16_t drive) { Forgotten.push_back(drive); }

std::uint16_t Word(const std::string& b, std::size_t at)
{
    // char may be signed; without the casts a byte such as 0xF8 would become negative and spill
    // into the high byte.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// Where the parts of an image lie, from its boot sector.
struct Layout {
    // Counts in sectors of 512 bytes, in the order in which the parts follow one another: reserved
    // sectors, FAT copies, root directory, data. With 1 reserved sector, 2 FATs of 9 and 14 root
    // sectors the FATs start at 512 and 5120, the root at 9728 and the data at 16896.
    std::size_t reserved, fats, perFat, rootSectors, total;
    std::size_t Fat(std::size_t copy) const { return (reserved + copy * perFat) * 512; }
    std::size_t Root() const { return (reserved + fats * perFat) * 512; }
    std::size_t Data() const { return Root() + rootSectors * 512; }
};
Layout LayoutOf(const std::string& img)
{
    Layout l;
    l.reserved = Word(img, 14);
    l.fats = static_cast<std::uint8_t>(img[16]);
    l.perFat = Word(img, 22);
    // Directory entries take 32 bytes, and a part sector counts as a whole one: 224 entries give
    // (7168 + 511) / 512 = 14.
    l.rootSectors = (Word(img, 17) * 32u + 511) / 512;
    l.total = Word(img, 19);
    return l;
}

std::uint16_t FatEntry(const std::string& img, const Layout& l, std::size_t copy, std::size_t entry)
{
    // An entry takes 12 bits. Entry 100 is the low 12 bits of the word at byte 150; entry 101 is
    // the high 12 bits of the word at 151.
    const std::uint16_t w = Word(img, l.Fat(copy) + entry * 3 / 2);
    return entry % 2 ? w >> 4 : w & 0xFFF;
}

class QuickFormatTest : public DiskTest {
protected:
    fs::path img, fd;

    void SetUp() override
    {
        // The base set-up comes before the skip, since TearDown runs for a skipped test too and
        // undoes it.
        DiskTest::SetUp();
        if (!HaveTool("mkfs.fat") || !HaveTool("mcopy") || !HaveTool("fsck.fat"))
            GTEST_SKIP() << "dosfstools or mtools is not installed";
        img = root_ / "floppy.img";
        fd = root_ / "fd";
        fs::create_directories(fd);
        Forgotten.clear();
        SetDriveTreeForgetter(RecordForgotten);
    }
    void TearDown() override
    {
        SetDriveTreeForgetter(nullptr);
        DiskTest::TearDown();
    }

    // A fresh image (mkfs.fat options and size in KiB) with files in it, as drive A:.
    void MakeImage(const std::string& options, unsigned kib)
    {
        fs::remove(img);
        ASSERT_EQ(Sh("mkfs.fat -C " + options + " " + Quote(img.string()) + " " + std::to_string(kib) +
                     " >/dev/null && echo ok"),
                  "ok\n");
        WriteFile(root_ / "in" / "report.txt", std::string(5000, 'r'));
        WriteFile(root_ / "in" / "note.txt", "note");
        const std::string i = "MTOOLS_SKIP_CHECK=1 ";
        ASSERT_EQ(Sh(i + "mcopy -i " + Quote(img.string()) + " " + Quote((root_ / "in" / "report.txt").string()) +
                     " " + Quote((root_ / "in" / "note.txt").string()) + " ::/ && " + i + "mmd -i " +
                     Quote(img.string()) + " ::/SUB && " + i + "mcopy -i " + Quote(img.string()) + " " +
                     Quote((root_ / "in" / "note.txt").string()) + " ::/SUB/ && echo ok"),
                  "ok\n");
        Map("C=" + (root_ / "c").string() + ";A=" + fd.string() + "," + img.string());
    }
    std::string Listing() { return Sh("MTOOLS_SKIP_CHECK=1 mdir -b -i " + Quote(img.string()) + " ::/"); }
    bool Checks() { return Sh("fsck.fat -n " + Quote(img.string()) + " >/dev/null 2>&1 && echo clean") == "clean\n"; }
    // Marks cluster entry bad in every FAT copy.
    void MarkBad(std::size_t entry)
    {
        std::string bytes = Slurp(img);
        const Layout l = LayoutOf(bytes);
        for (std::size_t copy = 0; copy < l.fats; ++copy) {
            const std::size_t at = l.Fat(copy) + entry * 3 / 2;
            std::uint16_t w = Word(bytes, at);
            // The word also holds 4 bits of the neighbour, which must survive: the low 4 for an
            // odd entry, the high 4 for an even one. Entry 101 thus becomes 0xFF70 plus the old
            // low 4 bits.
            w = entry % 2 ? static_cast<std::uint16_t>((w & 0x000F) | (0xFF7 << 4))
                          : static_cast<std::uint16_t>((w & 0xF000) | 0xFF7);
            bytes[at] = static_cast<char>(w & 0xFF);
            bytes[at + 1] = static_cast<char>(w >> 8);
        }
        WriteFile(img, bytes);
    }
    void Patch(std::size_t at, const std::vector<std::uint8_t>& values)
    {
        std::string bytes = Slurp(img);
        for (std::uint8_t v : values) bytes[at++] = static_cast<char>(v);
        WriteFile(img, bytes);
    }

    // Q on drive, answered with answer; then Enter for every box that follows.
    int Format(std::uint16_t drive, const char* answer = "y")
    {
        boxes_.clear();
        int rc = 99;
        // rc is held by reference, so it is read after AnswerBoxesWithEnter has ended the program;
        // the 99 would show a routine that set no result.
        Run([&rc, drive] { rc = QuickFormat(drive); });
        if (drive == 1 || drive == 2) {
            const std::string question = std::string("Quick Format Drive ") + static_cast<char>('A' + drive - 1) + ":";
            // Waiting for the question by name keeps the answer from reaching the program early.
            // Other drives are refused without a question, so nothing is typed for them.
            EXPECT_TRUE(testsupport::WaitFor([&] { return vterm::Screen().find(question) != std::string::npos; }))
                << vterm::Screen();
            vterm::TypeBytes(answer);
        }
        AnswerBoxesWithEnter();
        return rc;
    }
};

TEST_F(QuickFormatTest, EmptiesEveryDisketteSizeAndKeepsBadClustersBootSectorAndData)
{
    for (unsigned kib : {360u, 720u, 1200u, 1440u, 2880u}) {
        SCOPED_TRACE(kib);
        MakeImage("-F 12", kib);
        // Entry 100 uses bytes 150 and 151 of the FAT and entry 101 bytes 151 and 152, so a
        // careless write to one would spoil the other.
        MarkBad(100);
        MarkBad(101);  // both halves of a shared byte
        Drives[1].volumeLabel = "OLD LABEL";
        ASSERT_NE(Listing(), "");
        const std::string before = Slurp(img);
        const Layout l = LayoutOf(before);

        EXPECT_EQ(Format(1), 0);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        const std::string after = Slurp(img);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(Listing(), "");
        EXPECT_TRUE(Checks()) << Sh("fsck.fat -n " + Quote(img.string()) + " 2>&1");
        EXPECT_EQ(after.substr(0, l.Fat(0)), before.substr(0, l.Fat(0))) << "boot sector";
        EXPECT_EQ(after.substr(l.Data()), before.substr(l.Data())) << "data sectors";
        EXPECT_EQ(after.substr(l.Fat(0), l.perFat * 512), after.substr(l.Fat(1), l.perFat * 512)) << "FAT copies";
        for (std::size_t copy = 0; copy < 2; ++copy) {
            EXPECT_EQ(FatEntry(after, l, copy, 0), FatEntry(before, l, copy, 0));  // the media byte
            EXPECT_EQ(FatEntry(after, l, copy, 100), 0xFF7u);
            EXPECT_EQ(FatEntry(after, l, copy, 101), 0xFF7u);
            EXPECT_EQ(FatEntry(after, l, copy, 2), 0u);
            EXPECT_EQ(FatEntry(after, l, copy, 99), 0u);
        }
        EXPECT_EQ(after.substr(l.Root(), l.rootSectors * 512), std::string(l.rootSectors * 512, '\0'));
        EXPECT_EQ(Drives[1].volumeLabel, "");
        EXPECT_EQ(Forgotten, std::vector<std::uint16_t>{1});
        Forgotten.clear();
        // The drive is free again for everyone.
        EXPECT_EQ(Sh("flock -n " + Quote(img.string()) + " true && echo free"), "free\n");
    }
}

TEST_F(QuickFormatTest, TheFatsStartAfterTheReservedSectorsTheBootSectorStates)
{
    MakeImage("-F 12 -R 2", 1440);
    const std::string before = Slurp(img);
    const Layout l = LayoutOf(before);
    ASSERT_EQ(l.reserved, 2u);
    EXPECT_EQ(Format(1), 0);
    const std::string after = Slurp(img);
    EXPECT_EQ(Listing(), "");
    EXPECT_TRUE(Checks()) << Sh("fsck.fat -n " + Quote(img.string()) + " 2>&1");
    // With -R 2 the first FAT starts at byte 1024. Code that took sector 1 for the FAT would
    // overwrite the second reserved sector, which is compared here.
    EXPECT_EQ(after.substr(0, 1024), before.substr(0, 1024)) << "both reserved sectors";
    EXPECT_EQ(after.substr(l.Data()), before.substr(l.Data()));
}

TEST_F(QuickFormatTest, RefusedMediaAndAnswersLeaveTheImageAsItWas)
{
    struct Case {
        const char* why;
        std::function<void()> prepare;
        std::uint16_t drive;
        const char* answer;
        int rc;
        const char* box;  // a text the box showed; "" for none
    };
    std::string lockHolder;
    // The cases share one order: a fresh 1440K image, prepare, the copy for comparison, then the
    // format. The truncated image loses 20 sectors while its boot sector still states the full
    // size; the read-only one gets past the question and the checks and fails when a sector is
    // written.
    const std::vector<Case> cases = {
        {"drive C:", [] {}, 3, "", -1, "Current drive must be A: or B:"},
        {"No", [] {}, 1, "n", RC_CANCELLED, ""},
        {"Enter takes No", [] {}, 1, "\r", RC_CANCELLED, ""},
        {"a FAT16 image", [&] { MakeImage("-F 16", 20480); }, 1, "y", ERROR_NOT_DOS_DISK, "A:"},
        {"a truncated image", [&] { fs::resize_file(img, 1440 * 1024 - 20 * 512); }, 1, "y", ERROR_NOT_DOS_DISK, "A:"},
        {"a zeroed boot sector", [&] { Patch(0, std::vector<std::uint8_t>(512, 0)); }, 1, "y",
         ERROR_NOT_DOS_DISK, "A:"},
        {"no boot signature", [&] { Patch(510, {0, 0}); }, 1, "y", ERROR_NOT_DOS_DISK, "A:"},
        {"three FATs", [&] { Patch(16, {3}); }, 1, "y", ERROR_NOT_DOS_DISK, "A:"},
        {"256 bytes per sector", [&] { Patch(11, {0x00, 0x01}); }, 1, "y", ERROR_NOT_DOS_DISK, "A:"},
        {"no sectors per FAT", [&] { Patch(22, {0, 0}); }, 1, "y", ERROR_NOT_DOS_DISK, "A:"},
        {"a media byte the FAT does not start with", [&] { Patch(21, {0xF8}); }, 1, "y", ERROR_NOT_DOS_DISK, "A:"},
        {"an image another process holds",
         [&] {
             // The shell opens the image as descriptor 9, locks it and prints its process number.
             // exec keeps both number and descriptor, so sleep holds the lock until it is killed.
             // Its output goes to /dev/null so that it does not keep Sh waiting for more.
             lockHolder = Sh("sh -c 'exec 9<>\"$1\"; flock -n 9 || exit 1; echo $$; exec sleep 60 >/dev/null' sh " +
                             Quote(img.string()) + " &");
             while (!lockHolder.empty() && lockHolder.back() == '\n') lockHolder.pop_back();
             ASSERT_FALSE(lockHolder.empty());
         },
         1, "y", ERROR_DRIVE_LOCKED, "A:"},
        {"a read-only image", [&] { fs::permissions(img, fs::perms::owner_read | fs::perms::group_read); }, 1, "y",
         ERROR_WRITE_PROTECT, "Write Sector"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        MakeImage("-F 12", 1440);
        k.prepare();
        // Taken after prepare, so the deliberate damage counts as the state to be kept.
        const std::string before = Slurp(img);
        EXPECT_EQ(Format(k.drive, k.answer), k.rc);
        if (*k.box) {
            EXPECT_TRUE(SomeBoxShowed(k.box)) << (boxes_.empty() ? std::string("no box") : boxes_.front());
        } else {
            EXPECT_TRUE(boxes_.empty());
        }
        EXPECT_EQ(Slurp(img), before);
        EXPECT_TRUE(Forgotten.empty());
        if (!lockHolder.empty()) {
            Sh("kill " + lockHolder);
            lockHolder.clear();
        }
        fs::permissions(img, fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(QuickFormatTest, AFailedRequestStopsTheFormatAndTheFirstErrorIsTheResult)
{
    struct Case {
        const char* call;
        // How many matching calls succeed before the failing one: 2 makes the third fail.
        int after;
        APIRET rc;
        const char* box;
        bool fatsWritten;  // the first FAT copy in part at least
        bool emptied;      // the whole format done
    };
    // On a 1440K image the two FAT copies of 9 sectors take 18 writes, so letting 18 through makes
    // the first root directory write fail; letting 3 through stops within the first copy. A
    // failing unlock comes after the work, so the disk is empty though the result is an error.
    const Case cases[] = {
        {"DSK_LOCKDRIVE", 0, ERROR_DRIVE_LOCKED, "Lock Drive", false, false},
        {"DSK_GETDEVICEPARAMS", 0, ERROR_NOT_READY, "A:", false, false},
        {"DSK_READTRACK", 2, ERROR_READ_FAULT, "Read Sector", false, false},  // the first FAT sector
        {"DSK_WRITETRACK", 3, ERROR_WRITE_FAULT, "Write Sector", true, false},
        {"DSK_WRITETRACK", 18, ERROR_WRITE_FAULT, "Write Sector", true, false},  // the first root sector
        {"DSK_UNLOCKDRIVE", 0, ERROR_WRITE_FAULT, "Unlock Drive", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.call) + " " + std::to_string(k.after));
        MakeImage("-F 12", 1440);
        const std::string before = Slurp(img);
        const Layout l = LayoutOf(before);
        Os2FailNextCalls(1, k.rc, k.call, k.after);
        EXPECT_EQ(Format(1), static_cast<int>(k.rc));
        Os2ClearFailures();
        EXPECT_TRUE(SomeBoxShowed(k.box)) << (boxes_.empty() ? std::string("no box") : boxes_.front());
        const std::string after = Slurp(img);
        EXPECT_EQ(after.substr(0, l.Fat(0)), before.substr(0, l.Fat(0)));
        EXPECT_EQ(after.substr(l.Data()), before.substr(l.Data()));
        // One sector is enough: the FATs are written from their start, and the first sector holds
        // entries of the copied files.
        EXPECT_EQ(after.substr(l.Fat(0), 512) != before.substr(l.Fat(0), 512), k.fatsWritten);
        if (!k.emptied) {
            EXPECT_EQ(after.substr(l.Root(), l.rootSectors * 512), before.substr(l.Root(), l.rootSectors * 512))
                << "root directory";
        } else {
            EXPECT_EQ(Listing(), "");
        }
        // The remembered tree is stale as soon as FAT sectors have changed, even if the format
        // failed afterwards.
        EXPECT_EQ(Forgotten.empty(), !k.fatsWritten);
        Forgotten.clear();
        EXPECT_EQ(Sh("flock -n " + Quote(img.string()) + " true && echo free"), "free\n") << "drive left locked";
    }
}

TEST(QuickFormatSteps, EntriesSharingABytePartKeepTheirOwnBits)
{
    // Entries 2 (used) and 3 (bad) share byte 4; entries 4 (bad) and 5 (end of chain).
    std::vector<std::uint8_t> fat(512 * 1, 0);
    fat[0] = 0xF0, fat[1] = 0xFF, fat[2] = 0xFF;
    fat[3] = 0x03, fat[4] = 0x70, fat[5] = 0xFF;  // entry 2 = 0x003, entry 3 = 0xFF7
    fat[6] = 0xF7, fat[7] = 0xFF, fat[8] = 0xFF;  // entry 4 = 0xFF7, entry 5 = 0xFFF
    // Entry 2 loses its value while the 7 in the high half of byte 4 stays for entry 3. Entry 5 is
    // cleared, which turns byte 7 from 0xFF into 0x0F, the low half belonging to the bad entry 4.
    FreeFatEntries(fat);
    const std::vector<std::uint8_t> want = {0xF0, 0xFF, 0xFF, 0x00, 0x70, 0xFF, 0xF7, 0x0F, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(fat.begin(), fat.begin() + 9), want);
    EXPECT_TRUE(std::all_of(fat.begin() + 9, fat.end(), [](std::uint8_t b) { return b == 0; }));

    BiosParameterBlock b;
    b.usBytesPerSector = 512;
    // Sixteen entries fill a sector, and a rest takes one more: 100 entries are 3200 bytes, 6.25
    // sectors, so 7; 17 need 2 and none need 0.
    const std::pair<int, unsigned> roots[] = {{224, 14u}, {112, 7u}, {100, 7u}, {16, 1u}, {17, 2u}, {0, 0u}};
    for (auto [entries, sectors] : roots) {
        b.cRootEntries = static_cast<std::uint16_t>(entries);
        EXPECT_EQ(RootDirSectors(b), sectors) << entries;
    }
}

}  // namespace
