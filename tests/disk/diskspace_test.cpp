// The disk space monitor: the cycle rules, the swap file's path and size, the line of
// a drive, and the window on the virtual terminal with the drives C:, D: and P:.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/config.h"
#include "disk/diskspace.h"
#include "disk/drives.h"
#include "os2/dosfile.h"
#include "base/format.h"
#include "ui/form_test_support.h"

namespace {

namespace fs = std::filesystem;

// Points ConfigText at a text for one test and puts the old value back.
class ConfigFromText {
public:
    // ConfigText is a plain pointer, so it must aim at text_, which the object owns, and not at
    // the parameter, which has been moved from. Objects have to end in the reverse order of their
    // creation, or the wrong old value comes back.
    explicit ConfigFromText(std::string text) : text_(std::move(text)), old_(ConfigText)
    {
        ConfigText = text_.c_str();
    }
    ~ConfigFromText() { ConfigText = old_; }

private:
    std::string text_;
    const char* old_;
};

TEST(DiskSpaceCycle, KeysChangeTheCycle)
{
    struct Case {
        std::uint16_t cycle;
        KeyCode key;
        std::uint16_t after;
    };
    // Steps are 5 wide and stay within 1 to 999: 5 - 5 becomes 1 and 995 + 5 becomes 999. Below 5,
    // '+' goes to 5 itself, so 1 leads to 5 and 10 instead of 6 and 11.
    const Case cases[] = {
        {30, '-', 25}, {30, '+', 35}, {5, '-', 1}, {1, '+', 5}, {6, '-', 1},  {7, '-', 2},
        {4, '+', 5},   {5, '+', 10},  {1, '-', 1}, {30, 'x', 30}, {995, '+', 999}, {999, '+', 999},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangeUpdateCycle(c.cycle, c.key), c.after) << c.cycle << " " << c.key;
}

TEST(DiskSpaceCycle, StartsFromTheConfiguration)
{
    struct Case {
        const char* config;
        std::uint16_t cycle;
    };
    // A missing or empty value gives the default of 5, while a number out of range is brought to
    // the nearer limit.
    const Case cases[] = {
        {"[Refresh]\r\nDiskSpace = 30\r\n", 30},
        {"[Refresh]\r\nOther = 30\r\n", 5},  // absent
        {"[Refresh]\r\nDiskSpace =\r\n", 5},  // empty
        {"[Refresh]\r\nDiskSpace = 0\r\n", 1},  // no refresh without a pause
        {"[Refresh]\r\nDiskSpace = 5000\r\n", 999},
    };
    for (const Case& c : cases) {
        ConfigFromText config(c.config);
        EXPECT_EQ(InitialUpdateCycle(), c.cycle) << c.config;
    }
}

TEST(DiskSpaceLineTest, LetterNumberAndDescription)
{
    // The letter, 8 digits with separators from column 2, the text from column 13.
    EXPECT_EQ(DiskSpaceLine('C', true, 1234567, "SYSTEM"), "C:" + std::string(" 1,234,567") + " SYSTEM" + std::string(18, ' '));
    EXPECT_EQ(DiskSpaceLine('E', false, 99, "ignored"), "E:" + std::string(35, ' '));
    // The line is 37 characters long with or without a drive: 13 up to the description and 24 for
    // it. The share name here is therefore cut in the middle of its fourth part.
    EXPECT_EQ(DiskSpaceLine('D', true, 0, "\\\\server\\share\\with\\a\\long\\name"),
              "D:" + std::string(9, ' ') + "0 " + "\\\\server\\share\\with\\a\\lo");
}

class DiskSpaceTest : public formtest::ClickScreenTest {
protected:
    fs::path base;

    // The base class is set up first and torn down last, so the drive folders exist only while its
    // set-up is in force.
    void SetUp() override
    {
        formtest::ClickScreenTest::SetUp();
        base = testsupport::UniqueTempPath("kypdisk-");
        for (const char* d : {"c", "d", "p"}) fs::create_directories(base / d);
        testsupport::MapDrives("C=" + (base / "c").string() + ";D=" + (base / "d").string() +
                               ";P=" + (base / "p").string());
    }
    void TearDown() override
    {
        testsupport::RemoveTree(base);
        formtest::ClickScreenTest::TearDown();
    }
};

TEST_F(DiskSpaceTest, SwapFilePathAndSize)
{
    {
        ConfigFromText config("[Misc]\r\nSwapPath = C:\\SWAP\r\n");
        EXPECT_EQ(SwapFilePath(), "C:\\SWAP\\SWAPPER.DAT");
        EXPECT_EQ(SwapFileSize(), 0u);  // missing
        fs::create_directories(base / "c" / "SWAP");
        std::ofstream(base / "c" / "SWAP" / "SWAPPER.DAT", std::ios::binary) << std::string(12345, 'x');
        EXPECT_EQ(SwapFileSize(), 12345u);
    }
    {
        // The path already ends with a backslash, and no second one is put before the file name.
        ConfigFromText config("[Misc]\r\nSwapPath = D:\\\r\n");
        EXPECT_EQ(SwapFilePath(), "D:\\SWAPPER.DAT");
    }
    ConfigFromText none("");
    // Without SwapPath the folder is \OS2\SYSTEM. The drive letter is left open, so the length
    // check covers it: one letter plus the 24 characters compared below.
    const std::string path = SwapFilePath();
    ASSERT_EQ(path.size(), 25u);
    EXPECT_EQ(path.substr(1), ":\\OS2\\SYSTEM\\SWAPPER.DAT");
}

TEST_F(DiskSpaceTest, FreeSpaceOfADrive)
{
    APIRET rc = 99;
    FsAllocate alloc;
    ASSERT_EQ(DosQFSInfo(3, 1, alloc), 0);
    // Free units times sectors per unit times bytes per sector gives bytes; 1024 turns them into
    // the KB the function returns.
    const std::uint64_t expected = alloc.cUnitAvail * alloc.cSectorUnit * alloc.cbSector / 1024;
    const std::uint64_t kb = FreeSpaceKB(3, rc);
    EXPECT_EQ(rc, 0);
    // The file system is shared with the rest of the machine: allow it to move a little.
    EXPECT_NEAR(static_cast<double>(kb), static_cast<double>(expected), 64.0 * 1024);
    // The error code is what tells a drive that fails from one that is full, as both would give 0.
    EXPECT_EQ(FreeSpaceKB(5, rc), 0u);  // E: does not exist
    EXPECT_NE(rc, 0);
}

// The window is centred: rows 3..22, columns 1..77; C: to M: on rows 6..16 from column
// 3, N: to Z: on rows 6..18 from column 41.
TEST_F(DiskSpaceTest, MonitorShowsTheDrivesAndFollowsTheCycleKeys)
{
    ConfigFromText config("[Refresh]\r\nDiskSpace=30\r\n[Misc]\r\nSwapPath=C:\\SWAP\r\n");
    fs::create_directories(base / "c" / "SWAP");
    std::ofstream(base / "c" / "SWAP" / "SWAPPER.DAT", std::ios::binary) << std::string(12345, 'x');
    // This text lies under the window and must be back once the monitor has closed.
    SetAttr(0x07);
    PutStrAt("screen before", 10, 20);

    formtest::Program program([] { ShowDiskSpace(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_NE(vterm::Line(3).find("Diskspace (KB)"), std::string::npos);
    EXPECT_EQ(vterm::Char(3, 1), 0xC9);
    const std::string buttons = vterm::Screen();
    EXPECT_NE(buttons.find("ESC"), std::string::npos);
    EXPECT_NE(buttons.find("+ Increase Cycle"), std::string::npos);
    EXPECT_NE(buttons.find("- Decrease Cycle"), std::string::npos);

    struct Drive {
        char letter;
        int row, col;
        bool exists;
    };
    // The row is 6 plus the distance from C in the left column and from N in the right one: P is 6
    // + 2 = 8 and Z is 6 + 12 = 18.
    const Drive drives[] = {
        {'C', 6, 3, true},   {'D', 7, 3, true},   {'E', 8, 3, false},  {'M', 16, 3, false},
        {'N', 6, 41, false}, {'P', 8, 41, true},  {'Z', 18, 41, false},
    };
    // A present drive has the window's colours with the intensity bit set; a missing one keeps the
    // window's background in the high four bits and takes dark grey as foreground.
    const std::uint8_t present = static_cast<std::uint8_t>(AttrWindow | 0x08);
    const std::uint8_t missing = static_cast<std::uint8_t>((AttrWindow & 0xF0) | ColorTable.darkGrey);
    for (const Drive& d : drives) {
        SCOPED_TRACE(std::string(1, d.letter));
        EXPECT_EQ(vterm::Text(d.row, d.col, 2), std::string(1, d.letter) + ":");
        EXPECT_EQ(vterm::Attr(d.row, d.col), d.exists ? present : missing);
        const std::string number = vterm::Text(d.row, d.col + 2, 10);
        if (d.exists) {
            EXPECT_NE(number.back(), ' ') << number;  // right-aligned in the field
            EXPECT_EQ(number.find_first_not_of(" 0123456789,KMGT"), std::string::npos) << number;
            std::string description;
            // The return value is the index where the description proper starts; the monitor
            // leaves out the file system name before it and shows at most 24 characters.
            const int from = DriveDescription(d.letter, description);
            const std::string shown = description.substr(static_cast<std::size_t>(from), 24);
            EXPECT_EQ(vterm::Text(d.row, d.col + 13, static_cast<int>(shown.size())), shown);
        } else {
            EXPECT_EQ(vterm::Text(d.row, d.col + 2, 30), std::string(30, ' '));
        }
    }
    EXPECT_EQ(vterm::Text(4, 3, 25), "Local Swapper: " + std::string("    12,345"));
    EXPECT_EQ(vterm::Text(4, 52, 23), "Update Cycle:  30 [sec]");
    struct Press {
        KeyCode key;
        const char* cycle;
    };
    // The presses add up, from the configured 30 to 25, 30 and 35. Waiting for input after a key
    // makes sure the monitor has dealt with it before the screen is read.
    const Press presses[] = {{'-', " 25"}, {'+', " 30"}, {'+', " 35"}};
    for (const Press& k : presses) {
        vterm::TypeKey(static_cast<std::uint8_t>(k.key), 0);
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Text(4, 66, 3), k.cycle) << k.key;
    }
    vterm::TypeKey(27, 0x01);
    program.Finish();
    EXPECT_EQ(vterm::Text(10, 20, 13), "screen before");
    EXPECT_EQ(vterm::Line(3).find("Diskspace"), std::string::npos);
}

TEST_F(DiskSpaceTest, EscButtonClosesTheMonitor)
{
    ConfigFromText config("");
    formtest::Program program([] { ShowDiskSpace(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Text(4, 66, 3), "  5");  // no configuration: 5 seconds
    EXPECT_EQ(vterm::Text(4, 18, 10), "         0");  // no swap file
    // The column of the button is looked up in row 20, so the click follows the text if the
    // buttons move sideways.
    const std::string row = vterm::Line(20);
    const std::size_t esc = row.find("ESC");
    ASSERT_NE(esc, std::string::npos) << row;
    vterm::Click(20, static_cast<int>(esc));
    program.Finish();
    EXPECT_EQ(vterm::Line(3).find("Diskspace"), std::string::npos);
}

}  // namespace
