// The file panel as a user drives it on a real terminal (tmux): marking and the status
// panel figures, mark by mask, the sort dialog, menu choices and clicks that act as
// their keys, the print file's bytes and the disk space monitor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

const std::string kBinary = e2e::Quote(KYP_BINARY);

class AcceptanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const std::filesystem::path c = session_.Fixture();
        std::filesystem::create_directories(c / "docs");
        Write("a.txt", 6);
        Write("b.txt", 10);
        Write("big.bin", 1234567);
        Write("notes.TXT", 300);
        Write("readme", 3);
        // Fixed dates, so that no line says " Today  " and the print file is known.
        ASSERT_EQ(e2e::RunCommand("cd " + e2e::Quote(c.string()) +
                                  " && TZ=UTC touch -d '1995-07-05 09:05:08' a.txt b.txt big.bin notes.TXT"
                                  " readme docs")
                      .exitCode,
                  0);
    }

    void Write(const std::string& name, std::size_t bytes)
    {
        std::ofstream(session_.Fixture() / name, std::ios::binary) << std::string(bytes, 'x');
    }

    // Starts the program in drive C:'s root and waits for its first list.
    void StartProgram()
    {
        e2e::TmuxOptions options;
        options.env.push_back({"TZ", "UTC"});
        ASSERT_TRUE(session_.Start(kBinary + "; echo exit=$?; sleep 60", options));
        ASSERT_TRUE(e2e::WaitUntil([&] { return Row(22).compare(0, 4, "C:\\*") == 0 && Row(24).find("F10Menu") != std::string::npos; }))
            << session_.CaptureText();
        ASSERT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    }

    std::string Row(int row)
    {
        const std::vector<std::string> rows = session_.Capture();
        return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : std::string();
    }
    // The value part of a status panel row ("Marked:" bytes on row 7, count on row 12).
    std::string StatusValue(int row)
    {
        const std::string r = Row(row);
        // Columns 60 to 79 hold three bytes per line-drawing glyph before them; the
        // value is what follows the label's colon.
        const std::size_t colon = r.rfind(':');
        if (colon == std::string::npos)
            return {};
        const std::size_t first = r.find_first_not_of(' ', colon + 1);
        return first == std::string::npos ? std::string() : r.substr(first);
    }
    bool StatusIs(int row, const std::string& value)
    {
        return e2e::WaitUntil([&] { return StatusValue(row) == value; });
    }
    bool PositionIs(const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(2).substr(50, text.size()) == text; });
    }
    // The names of the list rows 3 to 20 as shown in view 0 (from column 41).
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        const std::vector<std::string> rows = session_.Capture();
        for (std::size_t r = 3; r <= 20 && r < rows.size(); ++r) {
            // Byte offsets equal columns up to the name: the list part is plain text.
            if (rows[r].size() <= 41)
                continue;
            const std::string name = rows[r].substr(41, rows[r].find("  ", 41) - 41);
            if (name.empty() || name[0] == ' ')
                continue;
            names.push_back(name.substr(0, name.find(' ')));
        }
        return names;
    }
    bool NamesAre(const std::vector<std::string>& expected)
    {
        return e2e::WaitUntil([&] { return Names() == expected; });
    }
    // The rows that carry a mark (0x10 in column 0).
    int MarkedRows()
    {
        int n = 0;
        for (const std::string& row : session_.Capture())
            if (row.compare(0, 3, "\u25BA") == 0)
                ++n;
        return n;
    }
    void Click(int col, int row)
    {
        const std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
        session_.SendLiteral("\x1b[<0;" + at + "M");
        session_.SendLiteral("\x1b[<0;" + at + "m");
    }
    void Quit()
    {
        session_.SendKeys("M-x");
        ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
    }

    e2e::TmuxSession session_;
};

// Sorted by name: docs, a.txt, b.txt, big.bin, notes.TXT, readme. Rows 3 to 8.
TEST_F(AcceptanceTest, MarkingKeysUpdateTheStatusPanelFigures)
{
    StartProgram();
    EXPECT_TRUE(StatusIs(6, "1,234,886")) << session_.CaptureText();  // Match.: bytes of all files
    EXPECT_TRUE(StatusIs(11, "6")) << session_.CaptureText();         // entries (no ".." in a root)

    // Space on docs marks it (no bytes) and moves down; "t" marks a.txt and moves on.
    session_.SendKeys("Space");
    ASSERT_TRUE(PositionIs("   2/6")) << session_.CaptureText();
    session_.SendKeys("t");
    ASSERT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(12, "2")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 2);

    session_.SendKeys("Up");
    ASSERT_TRUE(PositionIs("   2/6")) << session_.CaptureText();
    session_.SendKeys("u");  // unmarks a.txt and moves down
    ASSERT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "0")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(12, "1")) << session_.CaptureText();

    // Ctrl+T marks every file (docs stays marked); Ctrl+U clears everything.
    session_.SendKeys("C-t");
    ASSERT_TRUE(StatusIs(12, "6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "1,234,886")) << session_.CaptureText();
    session_.SendKeys("C-u");
    ASSERT_TRUE(StatusIs(12, "0")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "0")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 0);

    // A click on column 0 toggles the mark of that row without moving the cursor.
    Click(0, 7);  // notes.TXT
    ASSERT_TRUE(StatusIs(7, "300")) << session_.CaptureText();
    EXPECT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    Quit();
}

TEST_F(AcceptanceTest, MarkByMaskMarksMatchingNamesAndUnmarkByStarClearsThem)
{
    StartProgram();
    session_.SendKeys("+");
    ASSERT_TRUE(session_.WaitForText("Mark Entries")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("Mask:")) << session_.CaptureText();
    session_.SendKeys("'*.txt'");
    ASSERT_TRUE(session_.WaitForText("Mask: *.TXT")) << session_.CaptureText();
    session_.SendKeys("Enter");
    // a.txt, b.txt and notes.TXT: the name is upper-cased before it is compared.
    ASSERT_TRUE(StatusIs(12, "3")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "316")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 3);

    session_.SendKeys("-");
    ASSERT_TRUE(session_.WaitForText("Unmark Entries")) << session_.CaptureText();
    // The field keeps what was typed last time; Del takes it away, "*" matches all.
    session_.SendKeys("DC DC DC DC DC");
    session_.SendKeys("'*'");
    ASSERT_TRUE(session_.WaitForText("Mask: *  ")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(StatusIs(12, "0")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 0);
    Quit();
}

TEST_F(AcceptanceTest, SortDialogChangesTheOrderOfTheList)
{
    StartProgram();
    ASSERT_TRUE(NamesAre({"docs", "a.txt", "b.txt", "big.bin", "notes.TXT", "readme"})) << session_.CaptureText();

    session_.SendKeys("s");
    ASSERT_TRUE(session_.WaitForText("Sort Mode")) << session_.CaptureText();
    EXPECT_NE(session_.CaptureText().find("\u221A  Name"), std::string::npos) << session_.CaptureText();
    EXPECT_NE(session_.CaptureText().find("\u221A  - Descending"), std::string::npos) << session_.CaptureText();
    // Size right after the start is descending: largest first, the directory (0) last.
    session_.SendKeys("s");
    ASSERT_TRUE(NamesAre({"big.bin", "notes.TXT", "b.txt", "a.txt", "readme", "docs"})) << session_.CaptureText();

    session_.SendKeys("s");
    ASSERT_TRUE(session_.WaitForText("\u221A  Size")) << session_.CaptureText();
    session_.SendKeys("+");
    ASSERT_TRUE(NamesAre({"docs", "readme", "a.txt", "b.txt", "notes.TXT", "big.bin"})) << session_.CaptureText();

    // Extension: names without one first, then .bin before .TXT/.txt.
    session_.SendKeys("s");
    ASSERT_TRUE(session_.WaitForText("Sort Mode")) << session_.CaptureText();
    session_.SendKeys("e");
    ASSERT_TRUE(e2e::WaitUntil([&] {
        const std::vector<std::string> n = Names();
        return n.size() == 6 && n[0] == "docs" && n[1] == "readme" && n[2] == "big.bin";
    })) << session_.CaptureText();

    // Esc leaves the order as it is.
    const std::vector<std::string> before = Names();
    session_.SendKeys("s");
    ASSERT_TRUE(session_.WaitForText("Sort Mode")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Sort Mode") == std::string::npos; }));
    EXPECT_EQ(Names(), before);
    Quit();
}

TEST_F(AcceptanceTest, MenuChoicesAndKeyBarClicksActAsTheirKeys)
{
    StartProgram();
    // File menu, ninth entry "Toggle File Mark  Space": marks docs and moves down.
    session_.SendKeys("F10");
    ASSERT_TRUE(session_.WaitForText("Toggle File Mark")) << session_.CaptureText();
    session_.SendKeys("Down Down Down Down Down Down Down Down");
    session_.SendKeys("Enter");
    ASSERT_TRUE(PositionIs("   2/6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(12, "1")) << session_.CaptureText();

    // Marked menu by its Alt key, "Unmark all Files" by its hot letter.
    session_.SendKeys("M-m");
    ASSERT_TRUE(session_.WaitForText("Unmark all Files")) << session_.CaptureText();
    session_.SendKeys("u");
    ASSERT_TRUE(StatusIs(12, "0")) << session_.CaptureText();

    // Switches menu, Ext. Attributes: the EA-Size column, as Ctrl+X gives it; the
    // check mark follows when the menu opens again.
    session_.SendKeys("M-s");
    ASSERT_TRUE(session_.WaitForText("Ext. Attributes")) << session_.CaptureText();
    session_.SendKeys("x");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(2).find("EA-Size") != std::string::npos; })) << session_.CaptureText();
    session_.SendKeys("M-s");
    ASSERT_TRUE(session_.WaitForText("\u221A Ext. Attributes")) << session_.CaptureText();
    session_.SendKeys("Escape");
    // Esc and a following key in one burst would read as an Alt key: let it close first.
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("\u221A Ext. Attributes") == std::string::npos; }));
    session_.SendKeys("C-x");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(2).find("Last Write       Size") != std::string::npos; }))
        << session_.CaptureText();

    // A click on "Disk" of the menu bar, then on "Log another Disk": the drive box.
    Click(9, 0);
    ASSERT_TRUE(session_.WaitForText("Log another Disk")) << session_.CaptureText();
    Click(12, 4);
    ASSERT_TRUE(session_.WaitForText("Set Current Drive")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("Press a letter for selecting a drive")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Set Current Drive") == std::string::npos; }));

    // The key bar's "? Mask" item opens the mask dialog as "?" does.
    const std::string bar = Row(24);
    const std::size_t mask = bar.find("? Mask");
    ASSERT_NE(mask, std::string::npos) << bar;
    Click(static_cast<int>(mask) + 2, 24);
    ASSERT_TRUE(session_.WaitForText("Specifications")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Specifications") == std::string::npos; }));
    Quit();
}

TEST_F(AcceptanceTest, PrintListWritesOneCrLfLinePerEntry)
{
    StartProgram();
    session_.SendKeys("p");
    ASSERT_TRUE(session_.WaitForText("Print file:")) << session_.CaptureText();
    session_.SendLiteral("C:\\list.prn");
    ASSERT_TRUE(session_.WaitForText("Print file: C:\\list.prn")) << session_.CaptureText();
    session_.SendKeys("Enter");
    const std::filesystem::path file = session_.Fixture() / "list.prn";
    // The panel is read again afterwards and lists the new file.
    ASSERT_TRUE(PositionIs("   1/7")) << session_.CaptureText();
    const std::string expected =
        " 5.07.95   9.05.08      0              0  d.....  \\docs\r\n"
        " 5.07.95   9.05.08      0              6  ......   a.txt\r\n"
        " 5.07.95   9.05.08      0             10  ......   b.txt\r\n"
        " 5.07.95   9.05.08      0      1,234,567  ......   big.bin\r\n"
        " 5.07.95   9.05.08      0            300  ......   notes.TXT\r\n"
        " 5.07.95   9.05.08      0              3  ......   readme\r\n";
    EXPECT_EQ(e2e::ReadFile(file), expected);

    // Ctrl+P with nothing marked: message 2104 and no file.
    session_.SendKeys("C-p");
    ASSERT_TRUE(session_.WaitForText("No entries selected")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("No entries selected") == std::string::npos; }));
    EXPECT_FALSE(session_.CaptureText().find("Print file:") != std::string::npos);
    Quit();
}

TEST_F(AcceptanceTest, DiskSpaceMonitorShowsTheDrivesAndChangesItsCycle)
{
    StartProgram();
    session_.SendKeys("C-l");
    ASSERT_TRUE(session_.WaitForText("Diskspace (KB)")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("Local Swapper:")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("Update Cycle:   5 [sec]")) << session_.CaptureText();
    const std::string text = session_.CaptureText();
    EXPECT_NE(text.find(" C:"), std::string::npos) << text;
    EXPECT_NE(text.find(" N:"), std::string::npos) << text;
    // "-" at 5 gives 1, "+" at 1 gives 5, then 10.
    session_.SendKeys("-");
    ASSERT_TRUE(session_.WaitForText("Update Cycle:   1 [sec]")) << session_.CaptureText();
    session_.SendKeys("+");
    ASSERT_TRUE(session_.WaitForText("Update Cycle:   5 [sec]")) << session_.CaptureText();
    session_.SendKeys("+");
    ASSERT_TRUE(session_.WaitForText("Update Cycle:  10 [sec]")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Diskspace (KB)") == std::string::npos; }))
        << session_.CaptureText();
    EXPECT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    Quit();
}

}  // namespace
