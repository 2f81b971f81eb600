// System-Info, the version and About boxes, and the ASCII table on the virtual
// terminal: their texts, the figures of this machine, the table's cells in both modes
// and the clock held while the table shows.
#include "disk/sysinfo.h"

#include "disk_fixture.h"

#include <map>

#include "base/config.h"
#include "base/shared.h"

namespace {

using namespace disktest;

class ConfigFromText {
public:
    explicit ConfigFromText(std::string text) : text_(std::move(text)), old_(ConfigText) { ConfigText = text_.c_str(); }
    ~ConfigFromText() { ConfigText = old_; }

private:
    std::string text_;
    const char* old_;
};

std::uint64_t MemInfoBytes(const std::string& name)
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    while (in >> key >> kb) {
        if (key == name + ":") return kb * 1024;
        in.ignore(64, '\n');
    }
    return 0;
}

TEST(SystemInfoText, ShowsTheFiguresThatAreKnown)
{
    struct Case {
        SystemFigures f;
        std::string text;
    };
    const Case cases[] = {
        {{20, 30, 0, 437, 0, 0, 0}, "System-Info||OS/2 Level: 2.30||Code Page: 437"},
        {{20, 0, 'A', 850, 0, 0, 0}, "System-Info||OS/2 Level: 2.0A||Code Page: 850"},
        {{20, 30, 0, 0, 0, 0, 0}, "System-Info||OS/2 Level: 2.30"},  // no code page, no swap space
        {{20, 30, 0, 437, 1234567890, 0, 0}, "System-Info||OS/2 Level: 2.30||Code Page: 437||Swapper Size: 1,234,567,890"},
        {{20, 30, 0, 437, 0, 68719476736ull, 1024},
         "System-Info||OS/2 Level: 2.30||Code Page: 437||Memory: 68,719,476,736||Available: 1,024"},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemInfoText(c.f), c.text);
}

TEST(SystemInfoText, AboutLinesAndAsciiCells)
{
    EXPECT_EQ(AboutLineText("KYP2084: KYP/2  4.0 "), " KYP/2  4.0 ");
    EXPECT_EQ(AboutLineText("KYP2095: Settings: KYP.INI"), " Settings: KYP.INI");
    // A message stored with a type that has no prefix shows whole, colons and all.
    EXPECT_EQ(AboutLineText(" Settings: KYP.INI"), " Settings: KYP.INI");
    EXPECT_EQ(AboutLineText("Mail: someone"), "Mail: someone");
    EXPECT_EQ(AboutLineText(""), "");
    EXPECT_EQ(AboutLineText("KYP2085:"), "");

    EXPECT_EQ(AsciiCellText(0, false), "     ");
    EXPECT_EQ(AsciiCellText(0, true), "     ");
    EXPECT_EQ(AsciiCellText('A', false), "A  65");
    EXPECT_EQ(AsciiCellText('A', true), "A 41 ");
    EXPECT_EQ(AsciiCellText(255, false), "\xFF 255");
    EXPECT_EQ(AsciiCellText(7, true), "\x07 07 ");
}

class SystemInfoTest : public DiskTest {
protected:
    void SetUp() override
    {
        DiskTest::SetUp();
        Map("C=" + (root_ / "c").string());
        ResetShared();
    }
    // Rows 1 to 24: putting the screen back draws the clock on row 0 afresh.
    static std::string BelowClock()
    {
        std::string rows;
        for (int r = 1; r < 25; ++r) rows += vterm::Line(r) + "\n";
        return rows;
    }
    static bool ScreenHas(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }
};

TEST_F(SystemInfoTest, FiguresOfThisSystem)
{
    {
        ConfigFromText none("");
        const SystemFigures f = CurrentSystemFigures();
        EXPECT_EQ(f.majorVersion, 20);
        EXPECT_EQ(f.minorVersion, 30);
        EXPECT_EQ(f.codePage, 437);
        EXPECT_EQ(f.swapperBytes, MemInfoBytes("SwapTotal"));  // no swap file configured
        EXPECT_EQ(f.memoryBytes, MemInfoBytes("MemTotal"));
        EXPECT_GT(f.availableBytes, 0u);
    }
    // A configured swap file is the swapper, also while it is missing.
    ConfigFromText config("[Misc]\r\nSwapPath = C:\\SWAP\r\n");
    EXPECT_EQ(CurrentSystemFigures().swapperBytes, 0u);
    WriteFile(root_ / "c" / "SWAP" / "SWAPPER.DAT", std::string(12345, 'x'));
    EXPECT_EQ(CurrentSystemFigures().swapperBytes, 12345u);
}

TEST_F(SystemInfoTest, TheBoxesShowTheirTextsAndPutTheScreenBack)
{
    SetAttr(0x07);
    PutStrAt("screen before", 10, 20);
    const std::string before = BelowClock();
    ConfigFromText config("[Misc]\r\nSwapPath = C:\\SWAP\r\n");
    WriteFile(root_ / "c" / "SWAP" / "SWAPPER.DAT", std::string(12345, 'x'));

    Run([] { ShowSystemInfo(); });
    EXPECT_TRUE(ScreenHas("System-Info")) << vterm::Screen();
    EXPECT_TRUE(ScreenHas("OS/2 Level: 2.30")) << vterm::Screen();
    EXPECT_TRUE(ScreenHas("Code Page: 437")) << vterm::Screen();
    EXPECT_TRUE(ScreenHas("Swapper Size: 12,345")) << vterm::Screen();
    EXPECT_TRUE(ScreenHas("Memory: ")) << vterm::Screen();
    vterm::TypeKey('\r', 0x1C);
    Finish();
    EXPECT_EQ(BelowClock(), before);

    Run([] { ShowVersion(); });
    EXPECT_TRUE(ScreenHas("KYP/2  4.0")) << vterm::Screen();
    EXPECT_TRUE(ScreenHas("Service Level: A4055")) << vterm::Screen();
    vterm::TypeKey('\r', 0x1C);
    Finish();
    EXPECT_EQ(BelowClock(), before);

    Run([] { ShowAbout(); });
    EXPECT_TRUE(ScreenHas(" KYP/2  4.0")) << vterm::Screen();
    EXPECT_TRUE(ScreenHas(" Settings: KYP.INI along DPATH")) << vterm::Screen();
    EXPECT_FALSE(ScreenHas("KYP2084")) << vterm::Screen();
    vterm::TypeKey('\r', 0x1C);
    Finish();
    EXPECT_EQ(BelowClock(), before);
}

TEST_F(SystemInfoTest, AsciiTableInBothModesWithTheClockHeld)
{
    DateTime now;
    now.day = 5, now.month = 3, now.year = 2024, now.hours = 14, now.minutes = 7, now.seconds = 9;
    vterm::SetDateTime(now);
    const std::string clock = " 5.03.24 14:07:09";
    SetAttr(0x07);
    PutStrAt("screen before", 10, 20);
    Run([] {
        StartDateTimeThread();
        // The clock is on screen before the table opens.
        for (int i = 0; i < 2000 && vterm::Text(0, 63, 17) != " 5.03.24 14:07:09"; ++i) DosSleep(100);
        ShowAsciiTable();
    });
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Text(24, 0, 13) == "Codepage: 437"; })) << vterm::Screen();

    struct Cell {
        int code, row, col;
        const char* dec;
        const char* hex;
    };
    const Cell cells[] = {
        {0, 0, 0, "     ", "     "},      {23, 23, 0, "  23", " 17 "}, {24, 0, 7, "  24", " 18 "},
        {239, 23, 63, " 239", " EF "},   {240, 0, 70, " 240", " F0 "}, {255, 15, 70, " 255", " FF "},
    };
    auto check = [&](bool hex) {
        for (const Cell& c : cells) {
            SCOPED_TRACE(c.code);
            if (c.code == 0) {
                EXPECT_EQ(vterm::Text(c.row, c.col, 5), hex ? c.hex : c.dec);
                continue;
            }
            EXPECT_EQ(vterm::Char(c.row, c.col), c.code);
            const std::string digits = hex ? c.hex : c.dec;
            EXPECT_EQ(vterm::Text(c.row, c.col + 1, static_cast<int>(digits.size())), digits);
        }
        // The last column ends after 255.
        EXPECT_EQ(vterm::Text(16, 70, 10), std::string(10, ' '));
        EXPECT_EQ(vterm::Text(23, 70, 10), std::string(10, ' '));
        EXPECT_EQ(vterm::Text(24, 71, 9), hex ? "Hex      " : "Dec Mode ");
        EXPECT_GE(testsupport::ColumnOf(24, "ESC Cancel"), 14);
        EXPECT_GE(testsupport::ColumnOf(24, "F2 Toggle Hex/Decimal"), 14);
    };
    check(false);
    // The clock stays off row 0 while the table shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(vterm::Char(0, 63), 216);
    EXPECT_EQ(vterm::Text(0, 64, 4), " 216");
    EXPECT_EQ(vterm::Text(0, 63, 17).find(clock), std::string::npos);

    vterm::TypeKey(0, 0x3C);  // F2
    ASSERT_TRUE(vterm::WaitForInput());
    check(true);
    // A click on the key bar's F2 item flips it back.
    const int f2 = testsupport::ColumnOf(24, "F2 Toggle");
    ASSERT_GE(f2, 0);
    vterm::Click(24, f2 + 3);
    ASSERT_TRUE(vterm::WaitForInput());
    check(false);

    vterm::TypeKey(27, 0x01);
    Finish();
    EXPECT_EQ(vterm::Text(10, 20, 13), "screen before");
}

}  // namespace
