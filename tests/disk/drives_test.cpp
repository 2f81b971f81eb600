// Drive letters, descriptions, the drive box, Log another Disk and the volume label, on
// fixture drives mapped with KYP_DRIVES.
#include "disk/drives.h"

#include <gtest/gtest.h>

#include "support/screen_test_support.h"

#include <functional>
#include <string>
#include <thread>

#include "console/console.h"
#include "app/app.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "panel/commands_test_fixture.h"
#include "ui/menu.h"

namespace {

using namespace paneltest;

// Runs drive routines on a thread of their own, while the test types, clicks and reads the virtual
// screen. A test maps its drives, calls Run, sends input and calls Finish before it looks at
// results. Drives is global, so SetUp resets it to keep one test's labels out of the next.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = testsupport::UniqueTempPath("kyp_drives_");
        fs::remove_all(root_);
        vterm::Install();
        InitScreenGeometry();
        SetupColors(false);
        InitEventQueues();
        FlushKeys();
        FlushMouse();
        MenuBarNormalClearKeys();
        for (DriveState& d : Drives) d = DriveState{};
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion may leave the thread unjoined, and destroying it
        // then would end the whole process.
        if (thread_.joinable()) thread_.join();
        vterm::Uninstall();
        ::unsetenv("KYP_DRIVES");
        Os2ReloadDriveTable();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Maps each letter to its own fixture directory.
    void MapDrives(const std::string& letters)
    {
        // The letters CD give C=root/C;D=root/D, with a semicolon from the second entry on.
        std::string table;
        for (char l : letters) {
            fs::create_directories(root_ / std::string(1, l));
            table += std::string(table.empty() ? "" : ";") + l + "=" + (root_ / std::string(1, l)).string();
        }
        ::setenv("KYP_DRIVES", table.c_str(), 1);
        Os2ReloadDriveTable();
    }
    // Runs body on a program thread with the input threads running.
    void Run(std::function<void()> body)
    {
        // The lambdas copy body, because Run returns while the thread still uses it. Variables
        // that body itself holds by reference must live until Finish.
        thread_ = std::thread([body] {
            vterm::RunProgram([body] {
                StartKbdThread();
                SetupMouse(0, 0);
                body();
            });
        });
        // A successful wait means the routine is asking for input, so its box is drawn before the
        // test reads the screen.
        ASSERT_TRUE(vterm::WaitForInput());
    }
    void Finish()
    {
        if (thread_.joinable()) thread_.join();
    }
    fs::path root_;
    std::thread thread_;
};

TEST_F(DrivesTest, LettersAndDescriptions)
{
    MapDrives("CDF");
    std::string letters;
    DriveLetters(letters);
    EXPECT_EQ(letters, "CDF");

    FsInfo label;
    label.volumeLabel = "FIXTURE";
    ASSERT_EQ(DosSetFSInfo(3, 2, label), NO_ERROR);
    // The description has room for 21 characters. The root "C:\" and 19 letters make 22, one too
    // many; with 18 letters the path just fits.
    const std::string q(19, 'q');
    fs::create_directories(root_ / "C" / q);
    fs::create_directories(root_ / "C" / q.substr(0, 18));
    ASSERT_EQ(DosFSAttach("G:", "LOCAL", (root_ / "F").string(), FS_ATTACH), NO_ERROR);
    ASSERT_EQ(DosFSAttach("H:", "LOCAL", "C:\\" + q, FS_ATTACH), NO_ERROR);                // 22 characters
    ASSERT_EQ(DosFSAttach("I:", "LOCAL", "C:\\" + q.substr(0, 18), FS_ATTACH), NO_ERROR);  // 21 characters

    std::string fsd;
    ASSERT_EQ(FSDName('G', fsd), NO_ERROR);
    EXPECT_EQ(fsd, "LOCAL");

    struct Case {
        char letter;
        std::string text;
    };
    const std::string remote = (root_ / "F").string();
    std::string cName;
    ASSERT_EQ(FSDName('C', cName), NO_ERROR);
    // The file system name is cut to four letters; with brackets and a blank that makes 7 columns.
    // resize pads a shorter name so that the label still starts at column 7.
    std::string cLead = "(" + cName.substr(0, 4) + ") ";
    cLead.resize(7, ' ');
    // A path that is too long keeps 17 characters and gets a blank and three dots, 21 in total: H:
    // shows the root and 14 letters.
    const Case cases[] = {
        {'C', cLead + "FIXTURE"},
        {'G', "(LOCA) " + (remote.size() > 21 ? remote.substr(0, 17) + " ..." : remote)},
        {'H', "(LOCA) C:\\" + q.substr(0, 14) + " ..."},
        {'I', "(LOCA) C:\\" + q.substr(0, 18)},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(DriveDescription(c.letter, text), DescriptionTextColumn);
        EXPECT_EQ(text, c.text) << c.letter;
    }

    // A drive that stopped answering.
    fs::remove_all(root_ / "F");
    std::string text;
    // G: now points to a folder that is gone. The lead is seven blanks, and the error is kept
    // under the drive number, 7 for G:.
    DriveDescription('G', text);
    EXPECT_EQ(text, "       Not Ready ?");
    EXPECT_NE(DriveLastError[7], 0);
}

TEST_F(DrivesTest, BoxWithFewDrivesIsOneColumnAndSkipsFloppies)
{
    MapDrives("ABCD");
    DriveLastError[4] = 21;
    int chosen = 0;
    Run([&] { chosen = DriveBox(" Set Current Drive ", DRIVEBOX_ALL); });
    const int aRow = [] {
        for (int r = 0; r < 25; ++r)
            if (ColumnOf(r, "A: ") >= 0) return r;
        return -1;
    }();
    ASSERT_GE(aRow, 0) << vterm::Screen();
    const int col = ColumnOf(aRow, "A: ");
    EXPECT_EQ(vterm::Text(aRow, col, 10), "A:        ");
    EXPECT_EQ(vterm::Text(aRow + 1, col, 10), "B:        ");
    EXPECT_EQ(vterm::Text(aRow + 2, col, 4), "C: (");
    EXPECT_EQ(vterm::Text(aRow + 3, col, 16), "D: ???    SYS 21");
    EXPECT_GE(ColumnOf(aRow + 7, "Press a letter for selecting a drive"), 0) << vterm::Screen();
    EXPECT_GE(ColumnOf(aRow - 2, "Set Current Drive"), 0) << vterm::Screen();
    vterm::TypeBytes("x");  // not a drive: ignored
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(aRow + 2, col + 5);
    Finish();
    EXPECT_EQ(chosen, 'C');
}

TEST_F(DrivesTest, BoxWithFourteenDrivesHasTwoColumns)
{
    MapDrives("CDEFGHIJKLMNOP");
    int chosen = 0;
    Run([&] { chosen = DriveBox(" Set Current Drive ", DRIVEBOX_FROM_C); });
    int cRow = -1;
    for (int r = 0; r < 25 && cRow < 0; ++r)
        if (ColumnOf(r, "C: (") >= 0) cRow = r;
    ASSERT_GE(cRow, 0) << vterm::Screen();
    const int left = ColumnOf(cRow, "C: (");
    // A column takes 13 drives: C: to O: fill the first, with O: 12 rows below C:, and P: opens
    // the second.
    EXPECT_EQ(vterm::Text(cRow + 12, left, 4), "O: (");
    const int right = ColumnOf(cRow, "P: (");
    EXPECT_GT(right, left + 20) << vterm::Screen();
    vterm::TypeBytes("p");
    Finish();
    EXPECT_EQ(chosen, 'P');
}

TEST_F(DrivesTest, LogAnotherDiskRetriesAfterAFailingDriveAndEscCancels)
{
    MapDrives("CD");
    fs::create_directories(root_ / "E");
    ASSERT_EQ(DosFSAttach("E:", "LOCAL", (root_ / "E").string(), FS_ATTACH), NO_ERROR);
    fs::remove_all(root_ / "E");
    std::uint16_t drive = 3;
    int rc = 1;
    Run([&] { rc = LogAnotherDisk(drive); });
    vterm::TypeBytes("e");
    ASSERT_TRUE(vterm::WaitForInput());
    // Relies on ColumnOf giving -1 for a miss: three misses make -3 + 2 = -1 and fail, while a
    // single hit at column c gives c - 2 + 2 = c.
    EXPECT_GE(ColumnOf(12, "Drive  E:") + ColumnOf(11, "Drive  E:") + ColumnOf(10, "Drive  E:") + 2, 0)
        << vterm::Screen();
    vterm::TypeBytes("\r");  // the error box
    ASSERT_TRUE(vterm::WaitForInput());
    int eRow = -1;
    for (int r = 0; r < 25 && eRow < 0; ++r)
        if (ColumnOf(r, "E: ???    SYS ") >= 0) eRow = r;
    EXPECT_GE(eRow, 0) << vterm::Screen();
    vterm::TypeBytes("d");
    Finish();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(drive, 4);
    EXPECT_NE(DriveLastError[5], 0);
    std::uint16_t current = 0;
    std::uint32_t map = 0;
    DosQCurDisk(current, map);
    EXPECT_EQ(current, 4);

    Run([&] { rc = LogAnotherDisk(drive); });
    vterm::TypeKey(27, 0x01);
    Finish();
    // Esc gives -27 here, but 27 from ChangeVolumeLabel below.
    EXPECT_EQ(rc, -27);
}

TEST_F(DrivesTest, VolumeLabelIsStoredOnTheDriveRoot)
{
    MapDrives("CD");
    Drives[4].volumeLabel = "OLD";
    int rc = -5;
    Run([&] { rc = ChangeVolumeLabel(4); });
    EXPECT_GE(ColumnOf(11, "Rename Volume Label") + ColumnOf(10, "Rename Volume Label") + 1, 0) << vterm::Screen();
    // Typed in lower case, the label is stored in upper case, in Drives as well as on the disk.
    vterm::TypeBytes("new label\r");
    Finish();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Drives[4].volumeLabel, "NEW LABEL");
    FsInfo info;
    ASSERT_EQ(DosQFSInfo(4, 2, info), NO_ERROR);
    EXPECT_EQ(info.volumeLabel, "NEW LABEL");

    Run([&] { rc = ChangeVolumeLabel(4); });
    vterm::TypeBytes("other");
    // Waiting first makes sure the typed text has been taken in, so Esc really discards something.
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::TypeKey(27, 0x01);
    Finish();
    EXPECT_EQ(rc, 27);
    ASSERT_EQ(DosQFSInfo(4, 2, info), NO_ERROR);
    EXPECT_EQ(info.volumeLabel, "NEW LABEL");
}

}  // namespace
