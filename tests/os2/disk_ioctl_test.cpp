// Direct access to diskette images and the disk requests of DosDevIOCtl (category 8),
// on images made by mkfs.fat and checked with cmp, mdir and fsck.fat.
#include <array>

#include "os2/dosproc.h"
#include "fs_fixture.h"

namespace {

// Direct access to the whole drive, shared with nobody. It is the default mode of OpenDrive, under
// which a second open gets ERROR_DRIVE_LOCKED.
constexpr std::uint16_t kDasdOpen = OPEN_FLAGS_DASD | OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE;

// Gives a test drive A: backed by an image file and short forms of the disk calls. The usual
// course is Format, OpenDrive, Params for the geometry, then Transfer with a layout from
// SectorLayout; ImageBytes reads the file past the calls, so that what they report can be held
// against what is really stored.
class DiskIOCtlTest : public FsTest {
protected:
    fs::path img;

    void SetUp() override
    {
        // The base class goes first, since img and the folder for A: are placed under its base
        // directory. A skip here keeps the test body from running.
        FsTest::SetUp();
        if (!HaveTool("mkfs.fat")) GTEST_SKIP() << "mkfs.fat (package dosfstools) is not installed";
        img = base / "floppy.img";
        fs::create_directories(base / "fd");
    }

    // A fresh FAT12 image of kib KiB as drive A:.
    void Format(unsigned kib)
    {
        // mkfs.fat -C creates the file itself and refuses one that exists, so a test can call
        // Format again only because the old image goes first.
        fs::remove(img);
        ASSERT_EQ(Run("mkfs.fat -C -F 12 " + Quote(img.string()) + " " + std::to_string(kib) + " >/dev/null && echo ok"),
                  "ok\n");
        // A: gets two places: the folder serves ordinary file names such as A:\OPEN.TXT, and the
        // image after the comma is what a direct open of "A:" reaches.
        MapDrives("C=" + c.string() + ";A=" + (base / "fd").string() + "," + img.string(), c);
    }

    static APIRET OpenDrive(HFILE& hf, std::uint16_t mode = kDasdOpen)
    {
        std::uint16_t action = 0;
        return DosOpen("A:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode);
    }

    static APIRET Params(HFILE hf, std::uint8_t command, BiosParameterBlock& bpb)
    {
        // The command byte is the parameter packet and chooses whose block comes back, that of the
        // medium or the one the device recommends; bpb is the data packet that receives it.
        return DosDevIOCtl(&bpb, sizeof bpb, &command, sizeof command, DSK_GETDEVICEPARAMS, IOCTL_DISK, hf);
    }

    static APIRET Plain(HFILE hf, std::uint16_t function)
    {
        const std::uint8_t command = 0;
        // These requests carry no data, only a zero command byte, so a test sees the bare return
        // code of locking, unlocking or redetermining.
        return DosDevIOCtl(nullptr, 0, &command, sizeof command, function, IOCTL_DISK, hf);
    }

    // The one-sector layout of logical sector n, with a table for the whole track.
    static TrackLayout SectorLayout(const BiosParameterBlock& b, std::uint32_t n)
    {
        TrackLayout t;
        // Both values divide below, so b must have been filled by a successful Params call. With
        // 18 sectors and 2 heads a cylinder has 36 sectors; sector 1000 is then cylinder 27, head
        // 1, index 10.
        const std::uint32_t perCylinder = b.usSectorsPerTrack * b.cHeads;
        t.usCylinder = static_cast<std::uint16_t>(n / perCylinder);
        t.usHead = static_cast<std::uint16_t>((n % perCylinder) / b.usSectorsPerTrack);
        // This is an index into TrackTable and counts from 0, while the sector numbers in the
        // table count from 1: index 10 stands for sector number 11.
        t.usFirstSector = static_cast<std::uint16_t>(n % b.usSectorsPerTrack);
        t.cSectors = 1;
        for (std::uint16_t s = 1; s <= b.usSectorsPerTrack; ++s) t.TrackTable.push_back({s, b.usBytesPerSector});
        return t;
    }

    static APIRET Transfer(HFILE hf, std::uint16_t function, const TrackLayout& t, std::vector<std::uint8_t>& buf)
    {
        // The length given for the layout is that of the structure, whatever the number of entries
        // in its TrackTable. The size of buf is passed as it is, so a test can offer a buffer that
        // is too small.
        return DosDevIOCtl(buf.data(), buf.size(), &t, sizeof t, function, IOCTL_DISK, hf);
    }

    std::vector<std::uint8_t> ImageBytes() const
    {
        const std::string s = Slurp(img);
        return {s.begin(), s.end()};
    }
};

// Reads a little-endian word, as the boot sector and the FAT store them: the bytes 00 02 at offset
// 11 give 0x0200, or 512. The caller keeps at + 1 inside the vector.
std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

TEST_F(DiskIOCtlTest, DeviceParametersAreThoseOfTheBootSector)
{
    struct Case {
        unsigned kib;
        std::uint16_t sectorsPerTrack, cylinders;
        std::uint8_t deviceType;
    };
    // The five diskette sizes differ in sectors per track, cylinders or device type, so a geometry
    // fixed for one of them fails on another. 360 and 720 KiB share 9 sectors and are told apart
    // by 40 and 80 cylinders.
    const Case cases[] = {
        {360, 9, 40, DEVTYPE_48TPI}, {720, 9, 80, DEVTYPE_35},     {1200, 15, 80, DEVTYPE_96TPI},
        {1440, 18, 80, DEVTYPE_OTHER}, {2880, 36, 80, DEVTYPE_288},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kib);
        Format(k.kib);
        // Read before the drive is opened; the offsets used below are those of the parameter block
        // in a FAT boot sector.
        const std::vector<std::uint8_t> boot = ImageBytes();
        HFILE hf = 0;
        ASSERT_EQ(OpenDrive(hf), 0);
        BiosParameterBlock b;
        ASSERT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
        EXPECT_EQ(b.usBytesPerSector, Word(boot, 11));
        EXPECT_EQ(b.bSectorsPerCluster, boot[13]);
        EXPECT_EQ(b.usReservedSectors, Word(boot, 14));
        EXPECT_EQ(b.cFATs, boot[16]);
        EXPECT_EQ(b.cRootEntries, Word(boot, 17));
        EXPECT_EQ(b.cSectors, Word(boot, 19));
        // Ties the sector count to the file size, not just to the boot sector: 360 KiB is 720
        // sectors of 512 bytes.
        EXPECT_EQ(b.cSectors * 512u, k.kib * 1024u);
        EXPECT_EQ(b.bMedia, boot[21]);
        EXPECT_EQ(b.usSectorsPerFAT, Word(boot, 22));
        EXPECT_EQ(b.usSectorsPerTrack, k.sectorsPerTrack);
        EXPECT_EQ(b.usSectorsPerTrack, Word(boot, 24));
        EXPECT_EQ(b.cHeads, 2);
        EXPECT_EQ(b.cHeads, Word(boot, 26));
        EXPECT_EQ(b.cCylinders, k.cylinders);
        EXPECT_EQ(b.bDeviceType, k.deviceType);
        EXPECT_EQ(b.fsDeviceAttr & DEVATTR_NONREMOVABLE, 0);
        // What the device recommends is the standard format of its size.
        BiosParameterBlock rec;
        ASSERT_EQ(Params(hf, BUILD_BPB_FROM_DEVICE, rec), 0);
        EXPECT_EQ(rec.usSectorsPerTrack, k.sectorsPerTrack);
        EXPECT_EQ(rec.cSectors, b.cSectors);
        EXPECT_EQ(rec.bDeviceType, k.deviceType);
        EXPECT_EQ(DosClose(hf), 0);
    }

    // An unformatted medium has no BPB of its own; its device still recommends one.
    fs::resize_file(img, 0);
    // Cutting the file to nothing and growing it again leaves only zero bytes, so no boot sector
    // is there, while the size still tells which standard format to recommend. Drive A: is still
    // mapped to this file by the last Format.
    fs::resize_file(img, 1440 * 1024);
    HFILE hf = 0;
    ASSERT_EQ(OpenDrive(hf), 0);
    BiosParameterBlock b;
    EXPECT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), ERROR_NOT_DOS_DISK);
    ASSERT_EQ(Params(hf, BUILD_BPB_FROM_DEVICE, b), 0);
    EXPECT_EQ(b.usSectorsPerTrack, 18);
    // Neither of the two BUILD_BPB commands has this value.
    const std::uint8_t bad = 2;
    EXPECT_EQ(DosDevIOCtl(&b, sizeof b, &bad, 1, DSK_GETDEVICEPARAMS, IOCTL_DISK, hf), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosDevIOCtl(&b, 3, nullptr, 0, DSK_GETDEVICEPARAMS, IOCTL_DISK, hf), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosClose(hf), 0);
}

TEST_F(DiskIOCtlTest, TrackWritesLandAtTheirSectorsAndReadBack)
{
    Format(1440);
    const fs::path expected = base / "expected.img";
    fs::copy_file(img, expected);
    std::vector<std::uint8_t> want = ImageBytes();
    HFILE hf = 0;
    ASSERT_EQ(OpenDrive(hf), 0);
    BiosParameterBlock b;
    ASSERT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
    // The lock is held for the writes and given back before the image is compared. The unlock near
    // the end then finds nothing to release and gets ERROR_NOT_LOCKED.
    ASSERT_EQ(Plain(hf, DSK_LOCKDRIVE), 0);
    // Sectors on both heads, at a track's end and start, and the disk's last.
    for (std::uint32_t n : {1u, 17u, 18u, 35u, 36u, 1000u, 2879u}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> sector(512);
        // The pattern starts at a different value in each of these sectors, for example 119 in
        // sector 17 and 126 in sector 18, so data that lands in a neighbour's place is noticed.
        for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<std::uint8_t>(n * 7 + i);
        ASSERT_EQ(Transfer(hf, DSK_WRITETRACK, SectorLayout(b, n), sector), 0);
        // want follows each write by plain offset, n * 512, without cylinders and heads. It is an
        // independent reckoning of where the bytes belong.
        std::copy(sector.begin(), sector.end(), want.begin() + n * 512);
        std::vector<std::uint8_t> back(512);
        ASSERT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, n), back), 0);
        EXPECT_EQ(back, sector);
    }
    ASSERT_EQ(Plain(hf, DSK_UNLOCKDRIVE), 0);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when cmp reads it.
    std::ofstream(expected, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(want.data()), static_cast<std::streamsize>(want.size()));
    EXPECT_EQ(Run("cmp " + Quote(img.string()) + " " + Quote(expected.string()) + " && echo same"), "same\n");

    // A whole track at once, its sectors consecutive from 1: cylinder 1, head 1.
    TrackLayout track;
    // With this command no TrackTable is filled in: the sectors are taken to run from 1 upwards.
    // Cylinder 1, head 1 is the fourth track, so its first logical sector is (1 * 2 + 1) * 18 =
    // 54.
    track.bCommand = 1;
    track.usCylinder = 1;
    track.usHead = 1;
    track.cSectors = 18;
    std::vector<std::uint8_t> whole(18 * 512);
    ASSERT_EQ(Transfer(hf, DSK_READTRACK, track, whole), 0);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), want.begin() + 54 * 512));
    EXPECT_EQ(DosDevIOCtl(nullptr, 0, &track, sizeof track, DSK_VERIFYTRACK, IOCTL_DISK, hf), 0);

    // Addresses outside the medium and malformed layouts.
    struct Bad {
        std::uint16_t cylinder, head, number, size;
        APIRET rc;
    };
    const Bad bad[] = {
        {80, 0, 1, 512, ERROR_SECTOR_NOT_FOUND},  // past the last cylinder
        {0, 2, 1, 512, ERROR_SECTOR_NOT_FOUND},   // a third head
        {0, 0, 19, 512, ERROR_SECTOR_NOT_FOUND},  // past the track's end
        {0, 0, 0, 512, ERROR_SECTOR_NOT_FOUND},   // sectors count from 1
        {0, 0, 1, 1024, ERROR_INVALID_PARAMETER}, // not this medium's sector size
    };
    for (const Bad& k : bad) {
        TrackLayout t;
        t.usCylinder = k.cylinder;
        t.usHead = k.head;
        t.cSectors = 1;
        t.TrackTable = {{k.number, k.size}};
        // Room for 1024 bytes, so that the last case is refused for its sector size and not for a
        // short buffer, which gives the same error code.
        std::vector<std::uint8_t> buf(1024);
        EXPECT_EQ(Transfer(hf, DSK_READTRACK, t, buf), k.rc) << k.cylinder << "/" << k.head << "/" << k.number;
    }
    TrackLayout shortTable = SectorLayout(b, 5);
    // Sector 5 has index 5 in the table, and the five entries left end at index 4.
    shortTable.TrackTable.resize(5);  // index 5 is past its end
    std::vector<std::uint8_t> buf(512);
    EXPECT_EQ(Transfer(hf, DSK_READTRACK, shortTable, buf), ERROR_INVALID_PARAMETER);
    std::vector<std::uint8_t> small(100);
    EXPECT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, 5), small), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Plain(hf, DSK_UNLOCKDRIVE), ERROR_NOT_LOCKED);
    EXPECT_EQ(DosClose(hf), 0);
    // Compared once more, to show that neither the reads nor the refused calls since then changed
    // the image.
    EXPECT_EQ(Run("cmp " + Quote(img.string()) + " " + Quote(expected.string()) + " && echo same"), "same\n");
}

// What the quick format does with these calls: every cluster of the first FAT free but
// the bad ones, both copies written, the root directory zeroed.
class QuickFormatSteps {
public:
    explicit QuickFormatSteps(HFILE hf) : hf_(hf) {}

    APIRET Run(const BiosParameterBlock& b)
    {
        // Reckons with FAT12 entries and one reserved sector, so the first FAT starts at sector 1.
        // The first call that fails ends the run with its code, and what was written until then
        // stays.
        const std::size_t bps = b.usBytesPerSector;
        std::vector<std::uint8_t> fat(b.usSectorsPerFAT * bps);
        for (std::uint32_t s = 0; s < b.usSectorsPerFAT; ++s) {
            std::vector<std::uint8_t> sector(bps);
            if (APIRET rc = Sector(b, DSK_READTRACK, 1 + s, sector)) return rc;
            std::copy(sector.begin(), sector.end(), fat.begin() + s * bps);
        }
        // Three bytes hold two entries: nine sectors of 512 bytes are 4608 bytes and 3072 entries.
        const std::size_t entries = fat.size() * 2 / 3;
        // Entries 0 and 1 belong to no cluster; they hold the media byte and an end mark, and must
        // survive the format.
        for (std::size_t e = 2; e < entries; ++e) {
            // Entry 100 starts at byte 150 and is the low 12 bits of the word there. Entry 101
            // starts at byte 151 and is the high 12 bits.
            const std::size_t at = e * 3 / 2;
            std::uint16_t word = static_cast<std::uint16_t>(fat[at] | (fat[at + 1] << 8));
            const std::uint16_t value = e % 2 ? word >> 4 : word & 0xFFF;
            // A cluster marked bad keeps its mark; freeing it would let files be stored on it
            // again.
            if (value == 0xFF7) continue;
            // The four bits that stay are part of the neighbouring entry, which shares this byte.
            // Clearing the whole word would damage a bad mark next to it.
            word = e % 2 ? word & 0x000F : word & 0xF000;
            fat[at] = static_cast<std::uint8_t>(word);
            fat[at + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        // Both copies are written from the one buffer read from the first FAT, so they end up
        // equal. With nine sectors each they start at sectors 1 and 10.
        for (std::uint32_t k = 0; k < b.cFATs; ++k) {
            for (std::uint32_t s = 0; s < b.usSectorsPerFAT; ++s) {
                std::vector<std::uint8_t> sector(fat.begin() + s * bps, fat.begin() + (s + 1) * bps);
                if (APIRET rc = Sector(b, DSK_WRITETRACK, k * b.usSectorsPerFAT + 1 + s, sector)) return rc;
            }
        }
        // A directory entry takes 32 bytes: 224 entries fill 14 sectors. With two FATs of nine
        // sectors they are sectors 19 to 32.
        const std::uint32_t rootSectors = b.cRootEntries * 32u / bps;
        for (std::uint32_t s = 0; s < rootSectors; ++s) {
            std::vector<std::uint8_t> zero(bps);
            if (APIRET rc = Sector(b, DSK_WRITETRACK, b.cFATs * b.usSectorsPerFAT + 1 + s, zero)) return rc;
        }
        return NO_ERROR;
    }

private:
    // Addresses logical sector n as SectorLayout of the fixture does: sector 19 with 18 sectors a
    // track is cylinder 0, head 1, index 1.
    APIRET Sector(const BiosParameterBlock& b, std::uint16_t function, std::uint32_t n, std::vector<std::uint8_t>& buf)
    {
        TrackLayout t;
        const std::uint32_t perCylinder = b.usSectorsPerTrack * b.cHeads;
        t.usCylinder = static_cast<std::uint16_t>(n / perCylinder);
        t.usHead = static_cast<std::uint16_t>((n % perCylinder) / b.usSectorsPerTrack);
        t.usFirstSector = static_cast<std::uint16_t>(n % b.usSectorsPerTrack);
        t.cSectors = 1;
        for (std::uint16_t s = 1; s <= b.usSectorsPerTrack; ++s) t.TrackTable.push_back({s, b.usBytesPerSector});
        return DosDevIOCtl(buf.data(), buf.size(), &t, sizeof t, function, IOCTL_DISK, hf_);
    }
    // Borrowed: the caller opens the drive and closes it after the run.
    HFILE hf_;
};

TEST_F(DiskIOCtlTest, QuickFormatThroughTheCallsEmptiesTheDiskAndKeepsBadClusters)
{
    if (!HaveTool("mcopy") || !HaveTool("fsck.fat")) GTEST_SKIP() << "mtools or fsck.fat is not installed";
    Format(1440);
    Write(base / "a.txt", std::string(5000, 'a'));
    Write(base / "b.txt", "bee");
    ASSERT_EQ(Run("mcopy -i " + Quote(img.string()) + " " + Quote((base / "a.txt").string()) + " " +
                  Quote((base / "b.txt").string()) + " ::/ && echo ok"),
              "ok\n");
    // Cluster 100 marked bad in both FAT copies (entry 100 is even: the low 12 bits at 150).
    {
        std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
        for (int copy = 0; copy < 2; ++copy) {
            // 512 skips the boot sector, and each FAT copy is nine sectors long.
            const std::streamoff at = 512 + copy * 9 * 512 + 150;
            char w[2];
            f.seekg(at);
            f.read(w, 2);
            w[0] = static_cast<char>(0xF7);
            // The low four bits complete 0xFF7; the high four belong to entry 101 and are kept.
            w[1] = static_cast<char>((w[1] & 0xF0) | 0x0F);
            f.seekp(at);
            f.write(w, 2);
        }
    }
    // The files have to be listed before the format, or the empty listing after it would prove
    // nothing.
    ASSERT_NE(Run("mdir -b -i " + Quote(img.string()) + " ::/"), "");

    HFILE hf = 0;
    ASSERT_EQ(OpenDrive(hf), 0);
    ASSERT_EQ(Plain(hf, DSK_LOCKDRIVE), 0);
    BiosParameterBlock b;
    ASSERT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
    ASSERT_EQ(QuickFormatSteps(hf).Run(b), 0);
    // The FAT and the root directory have changed under the drive, so the medium is determined
    // anew while the lock is still held.
    ASSERT_EQ(Plain(hf, DSK_REDETERMINEMEDIA), 0);
    ASSERT_EQ(Plain(hf, DSK_UNLOCKDRIVE), 0);
    ASSERT_EQ(DosClose(hf), 0);

    EXPECT_EQ(Run("mdir -b -i " + Quote(img.string()) + " ::/"), "");
    const std::vector<std::uint8_t> disk = ImageBytes();
    EXPECT_EQ(Word(disk, 512 + 150) & 0xFFF, 0xFF7);
    EXPECT_EQ(Word(disk, 512 + 9 * 512 + 150) & 0xFFF, 0xFF7);
    EXPECT_EQ(Word(disk, 512 + 3) , 0);  // entries 2 and 3 free
    // fsck.fat counts the bad cluster and finds nothing else to repair.
    const std::string check = Run("fsck.fat -n " + Quote(img.string()) + " 2>&1; echo rc=$?");
    // The exit status is printed into the text by the shell, as Run hands back only the output.
    EXPECT_NE(check.find("rc=0"), std::string::npos) << check;
}

TEST_F(DiskIOCtlTest, AWriteFailureInTheMiddleOfAFormatWritesNothingMore)
{
    Format(1440);
    // Two snapshots are needed: this one shows the root directory as mkfs.fat left it, and the
    // later one the FAT sectors with the pattern in them.
    const std::vector<std::uint8_t> before = ImageBytes();
    HFILE hf = 0;
    ASSERT_EQ(OpenDrive(hf), 0);
    BiosParameterBlock b;
    ASSERT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
    // Fill the first FAT with a pattern the format must replace.
    for (std::uint32_t s = 1; s <= 18; ++s) {
        // The pattern gives the entries 0xA5A and 0x5A5 in turn, neither of them the bad mark
        // 0xFF7, so the format clears them from entry 2 on.
        std::vector<std::uint8_t> sector(512, 0x5A);
        TrackLayout t = SectorLayout(b, s);
        ASSERT_EQ(Transfer(hf, DSK_WRITETRACK, t, sector), 0);
    }
    const std::vector<std::uint8_t> patterned = ImageBytes();
    // The 12th write fails: the first FAT copy is written (9), the second in part (2).
    Os2FailNextCalls(1, ERROR_WRITE_FAULT, "DSK_WRITETRACK", 11);
    // Writes 1 to 9 fill the first copy, 10 and 11 go to sectors 10 and 11, and the twelfth, for
    // sector 12, fails. The failure was armed after the pattern was written, as those writes would
    // have counted too.
    EXPECT_EQ(QuickFormatSteps(hf).Run(b), ERROR_WRITE_FAULT);
    Os2ClearFailures();
    const std::vector<std::uint8_t> after = ImageBytes();
    auto sector = [](const std::vector<std::uint8_t>& img, std::uint32_t n) {
        return std::vector<std::uint8_t>(img.begin() + n * 512, img.begin() + (n + 1) * 512);
    };
    EXPECT_NE(sector(after, 1), sector(patterned, 1));
    // Sector 11 is the second sector of the second copy and sector 2 that of the first, so they
    // must match.
    EXPECT_EQ(sector(after, 11), sector(after, 2));       // second copy, written
    EXPECT_EQ(sector(after, 12), sector(patterned, 12));  // the failed write changed nothing
    for (std::uint32_t n = 19; n < 33; ++n) EXPECT_EQ(sector(after, n), sector(before, n)) << n;  // root untouched
    // Reads do not count towards the failure aimed at writes.
    Os2FailNextCalls(1, ERROR_WRITE_FAULT, "DSK_WRITETRACK");
    std::vector<std::uint8_t> buf(512);
    EXPECT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, 3), buf), 0);
    EXPECT_EQ(Transfer(hf, DSK_WRITETRACK, SectorLayout(b, 3), buf), ERROR_WRITE_FAULT);
    // The single failure was used up by the write before this one.
    EXPECT_EQ(Transfer(hf, DSK_WRITETRACK, SectorLayout(b, 3), buf), 0);
    EXPECT_EQ(DosClose(hf), 0);
}

TEST_F(DiskIOCtlTest, TheDriveIsHeldExclusivelyAndReadOnlyImagesAreWriteProtected)
{
    Format(720);
    HFILE hf = 0, other = 0;
    ASSERT_EQ(OpenDrive(hf), 0);
    EXPECT_EQ(OpenDrive(other), ERROR_DRIVE_LOCKED);
    // With -n flock gives up at once if the image is locked, and then "free" is not printed.
    EXPECT_EQ(Run("flock -n " + Quote(img.string()) + " true && echo free"), "");  // another program too
    // Files of the program open on the drive keep it from being locked.
    Write(base / "fd" / "open.txt", "x");
    HFILE file = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("A:\\OPEN.TXT", file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY), 0);
    // The direct handle itself is no obstacle; the open file in the drive's folder is, and once it
    // is closed the same request succeeds.
    EXPECT_EQ(Plain(hf, DSK_LOCKDRIVE), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(DosClose(file), 0);
    EXPECT_EQ(Plain(hf, DSK_LOCKDRIVE), 0);
    EXPECT_EQ(Plain(hf, DSK_UNLOCKDRIVE), 0);
    ASSERT_EQ(DosClose(hf), 0);
    ASSERT_EQ(OpenDrive(other), 0);  // free again once closed
    ASSERT_EQ(DosClose(other), 0);

    // A handle opened for reading may not write.
    ASSERT_EQ(OpenDrive(hf, OPEN_FLAGS_DASD | OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE), 0);
    BiosParameterBlock b;
    ASSERT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
    std::vector<std::uint8_t> buf(512);
    EXPECT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, 1), buf), 0);
    // The handle's own access mode is the reason here, so the code differs from the
    // ERROR_WRITE_PROTECT that a read-only image gives below.
    EXPECT_EQ(Transfer(hf, DSK_WRITETRACK, SectorLayout(b, 1), buf), ERROR_ACCESS_DENIED);
    ASSERT_EQ(DosClose(hf), 0);

    // An image without write permission is a write-protected diskette, for root as well.
    const std::vector<std::uint8_t> before = ImageBytes();
    fs::permissions(img, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Opening for reading and writing succeeds on a protected image: the protection shows only
    // when something is written, while reading and locking still work.
    ASSERT_EQ(OpenDrive(hf), 0);
    ASSERT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
    EXPECT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, 1), buf), 0);
    EXPECT_EQ(Transfer(hf, DSK_WRITETRACK, SectorLayout(b, 1), buf), ERROR_WRITE_PROTECT);
    std::uint32_t written = 0;
    EXPECT_EQ(DosWrite(hf, buf.data(), 512, written), ERROR_WRITE_PROTECT);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(Plain(hf, DSK_LOCKDRIVE), 0);
    EXPECT_EQ(Plain(hf, DSK_UNLOCKDRIVE), 0);
    ASSERT_EQ(DosClose(hf), 0);
    EXPECT_EQ(ImageBytes(), before);
}

TEST_F(DiskIOCtlTest, AnImageThatVanishesIsNotReady)
{
    Format(1440);
    HFILE hf = 0;
    ASSERT_EQ(OpenDrive(hf), 0);
    BiosParameterBlock b;
    ASSERT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
    std::vector<std::uint8_t> buf(512, 0xE5);
    ASSERT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, 1), buf), 0);
    // Removing the file takes away its name only, and data already open could still be read. The
    // errors below therefore need a look at whether the image is still in its place.
    fs::remove(img);
    EXPECT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, 1), buf), ERROR_NOT_READY);
    EXPECT_EQ(Transfer(hf, DSK_WRITETRACK, SectorLayout(b, 1), buf), ERROR_NOT_READY);
    EXPECT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), ERROR_NOT_READY);
    EXPECT_EQ(Plain(hf, DSK_REDETERMINEMEDIA), ERROR_NOT_READY);
    std::uint32_t n = 0;
    EXPECT_EQ(DosWrite(hf, buf.data(), 512, n), ERROR_NOT_READY);
    // Another diskette under the same name is not the one this handle holds.
    ASSERT_EQ(Run("mkfs.fat -C -F 12 " + Quote(img.string()) + " 1440 >/dev/null && echo ok"), "ok\n");
    EXPECT_EQ(Transfer(hf, DSK_READTRACK, SectorLayout(b, 1), buf), ERROR_NOT_READY);
    EXPECT_EQ(DosClose(hf), 0);
    // A new handle takes the diskette that is there now; only the old one was tied to the image
    // that was removed.
    ASSERT_EQ(OpenDrive(hf), 0);
    EXPECT_EQ(DosClose(hf), 0);
    fs::remove(img);
    EXPECT_EQ(OpenDrive(hf), ERROR_NOT_READY);
}

TEST_F(DiskIOCtlTest, OnlyADrivesOwnImageOrDeviceIsOpened)
{
    Format(1440);
    HFILE hf = 0;
    std::uint16_t action = 0;
    // A: has a folder and no image, and B: names a folder where the image should be.
    MapDrives("C=" + c.string() + ";A=" + (base / "fd").string() + ";B=" + (base / "fd").string() + "," +
                  (base / "fd").string(),
              c);
    EXPECT_EQ(OpenDrive(hf), ERROR_NOT_SUPPORTED);  // A: has no image
    EXPECT_EQ(DosOpen("C:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDasdOpen), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosOpen("B:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDasdOpen), ERROR_NOT_SUPPORTED);  // a folder
    EXPECT_EQ(DosOpen("Q:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDasdOpen), ERROR_INVALID_DRIVE);
    // Direct access takes a bare drive; with a path behind it the call is malformed, whether or
    // not the drive has an image.
    EXPECT_EQ(DosOpen("C:\\X", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDasdOpen), ERROR_INVALID_PARAMETER);

    // Category 8 wants a drive handle; other categories and functions are refused.
    Write(c / "file.txt", "text");
    ASSERT_EQ(DosOpen("C:\\FILE.TXT", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE), 0);
    EXPECT_EQ(Plain(hf, DSK_LOCKDRIVE), ERROR_NOT_SUPPORTED);
    ASSERT_EQ(DosClose(hf), 0);
    // hf still holds the number of the file just closed.
    EXPECT_EQ(Plain(hf, DSK_LOCKDRIVE), ERROR_INVALID_HANDLE);
    const std::uint8_t command = 0;
    // The handle is still closed here, yet the code is not ERROR_INVALID_HANDLE: function and
    // category are examined before the handle.
    EXPECT_EQ(DosDevIOCtl(nullptr, 0, &command, 1, 0x45, IOCTL_DISK, hf), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(DosDevIOCtl(nullptr, 0, &command, 1, 0, 9, hf), 117);
    // A failure can be aimed at the open of the drive as well.
    MapDrives("C=" + c.string() + ";A=" + (base / "fd").string() + "," + img.string(), c);
    Os2FailNextCalls(1, ERROR_NOT_READY, "DosOpen");
    EXPECT_EQ(OpenDrive(hf), ERROR_NOT_READY);
    ASSERT_EQ(OpenDrive(hf), 0);
    EXPECT_EQ(DosClose(hf), 0);
}

TEST_F(DiskIOCtlTest, ABlockDeviceIsOpenedOnlyWhenNotMounted)
{
    if (!IsRoot() || !HaveTool("losetup") || !fs::exists("/dev/loop-control"))
        GTEST_SKIP() << "loop devices need root and losetup";
    Format(1440);
    // losetup prints the name of the device it took, with a line end that is stripped next. Output
    // that does not start with /dev/loop means that no device was attached.
    std::string loop = Run("losetup -f --show " + Quote(img.string()));
    while (!loop.empty() && loop.back() == '\n') loop.pop_back();
    if (loop.rfind("/dev/loop", 0) != 0) GTEST_SKIP() << "no free loop device";
    MapDrives("C=" + c.string() + ";A=" + (base / "fd").string() + "," + loop, c);
    HFILE hf = 0, other = 0;
    // EXPECT and not ASSERT from here on, so that a failure still reaches losetup -d and leaves no
    // loop device attached.
    EXPECT_EQ(OpenDrive(hf), 0);
    BiosParameterBlock b;
    EXPECT_EQ(Params(hf, BUILD_BPB_FROM_MEDIUM, b), 0);
    EXPECT_EQ(b.usSectorsPerTrack, 18);
    EXPECT_EQ(OpenDrive(other), ERROR_DRIVE_LOCKED);
    std::vector<std::uint8_t> sector(512, 0x3C);
    EXPECT_EQ(Transfer(hf, DSK_WRITETRACK, SectorLayout(b, 40), sector), 0);
    EXPECT_EQ(Plain(hf, DSK_REDETERMINEMEDIA), 0);
    EXPECT_EQ(DosClose(hf), 0);
    Run("losetup -d " + Quote(loop));
    // The image is read only after the handle is closed and the device detached, so the written
    // sector has reached the file behind it.
    const std::vector<std::uint8_t> disk = ImageBytes();
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), disk.begin() + 40 * 512));

    // A mounted device is refused.
    const fs::path ext = base / "ext.img";
    const fs::path mnt = base / "mnt";
    fs::create_directories(mnt);
    if (!HaveTool("mkfs.ext2")) return;
    Run("mkfs.ext2 -q " + Quote(ext.string()) + " 1024");
    std::string dev = Run("losetup -f --show " + Quote(ext.string()));
    while (!dev.empty() && dev.back() == '\n') dev.pop_back();
    if (dev.rfind("/dev/loop", 0) != 0) return;
    // Where mounting is not permitted the check is left out, and the device is still detached
    // below.
    if (Run("mount " + Quote(dev) + " " + Quote(mnt.string()) + " && echo ok") == "ok\n") {
        MapDrives("C=" + c.string() + ";A=" + mnt.string() + "," + dev, c);
        // A mounted device gets the same code as a drive that another handle holds.
        EXPECT_EQ(OpenDrive(hf), ERROR_DRIVE_LOCKED);
        Run("umount " + Quote(mnt.string()));
    }
    Run("losetup -d " + Quote(dev));
}

}  // namespace
