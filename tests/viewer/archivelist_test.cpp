// The archive listing on the virtual terminal: archives made by zip (and the other
// kinds by the fixture writer) listed with their head lines, member lines, summary and
// footer; Home, End, Find, Next Find and Print (the print file's bytes); the archive in
// the hex viewer and back; a damaged archive with its damage line; files that are no
// archive, and an archive whose structure cannot be read, left to the viewer.
#include <cstdio>
#include <string>
#include <vector>

#include "base/shared.h"
#include "viewer/archive_fixtures.h"
#include "viewer/archive_test_support.h"
#include "viewer/archivelist.h"
#include "viewer/viewer_fixture.h"

namespace {

namespace fs = std::filesystem;
using archive_test::Quote;
using archive_test::Slurp;
using testsupport::Program;
using viewertest::Trim;
using viewertest::WaitFor;

// The list's box: columns 3..77, rows 3..21; the heading on row 4, the lines on rows
// 6..17 (columns 4..75), the position line on row 19 from column 61, the footer on
// row 20.
constexpr int HeadingRow = 4, FirstRow = 6, LastRow = 17, PositionRow = 19, FooterRow = 20;
constexpr int ListLeft = 4, ListWidth = 72;

// Texts at the columns of a member line.
std::string Placed(const std::vector<std::pair<int, std::string>>& parts)
{
    std::string line;
    for (const auto& [pos, text] : parts) {
        if (line.size() < pos + text.size()) line.resize(pos + text.size(), ' ');
        line.replace(static_cast<std::size_t>(pos), text.size(), text);
    }
    return line;
}
std::string Right(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string MemberLine(const std::string& original, const std::string& packed, const std::string& date,
                       const std::string& time, const std::string& name)
{
    return Placed({{0, Right(original, 10)}, {10, Right(packed, 10)}, {25, date}, {35, time}, {47, name}});
}

class ArchiveList : public viewertest::ViewerScreen {
protected:
    // ListArchive on C:\name on the program thread; returns when the list (or a box)
    // waits for input, or when ListArchive has returned without asking anything.
    void List(const std::string& name)
    {
        name_ = "C:\\" + name;
        done_ = false;
        program_ = std::make_unique<Program>([this] {
            result_ = ListArchive(name_);
            done_ = true;
        });
        ASSERT_TRUE(WaitFor([this] { return done_.load() || vterm::WaitForInput(20); }));
    }
    // Leaves with key; ListArchive's result.
    int LeaveList(KeyCode key = KEY_ESC) { return Leave(key); }

    // Runs a shell command in the fixture directory (drive C:).
    int Shell(const std::string& command) const
    {
        return std::system(("cd " + Quote(root_.string()) + " && " + command).c_str());
    }
    void File(const std::string& name, const std::string& bytes, const std::string& stamp)
    {
        fs::create_directories(Path(name).parent_path());
        Write(name, bytes);
        ASSERT_EQ(Shell("touch -d " + Quote(stamp) + " " + Quote(name)), 0);
    }

    // The screen below the clock's row.
    static std::string Body()
    {
        const std::string screen = vterm::Screen();
        return screen.substr(screen.find('\n') + 1);
    }
    static std::string ListRow(int row) { return Trim(vterm::Text(row, ListLeft, ListWidth)); }
    static std::string Position() { return vterm::Text(PositionRow, 61, 15); }
};

TEST_F(ArchiveList, ZipMadeByZipShowsHeadLinesMembersSummaryAndFooter)
{
    ASSERT_TRUE(archive_test::HaveTool("zip")) << "zip is missing (make test installs it)";
    File("big.dat", std::string(12345, 'a'), "1999-12-31 23:59:58");
    File("readme.txt", "hello\n", "2003-07-05 09:05:08");
    File("Grüße.txt", "x\n", "2024-03-05 14:07:10");
    File("sub/deep.txt", "deep\n", "2010-10-10 10:10:10");
    ASSERT_EQ(Shell("LC_ALL=C.UTF-8 zip -q -X arc.zip big.dat readme.txt Grüße.txt sub/deep.txt"), 0);
    // big.dat is the first member: its packed size is in the first local header.
    const std::string bytes = Slurp(Path("arc.zip"));
    const unsigned packed = static_cast<unsigned char>(bytes[18]) | static_cast<unsigned char>(bytes[19]) << 8;
    ASSERT_LT(packed, 1000u);

    List("arc.zip");
    EXPECT_EQ(vterm::Char(3, 3), 0xDA);
    EXPECT_EQ(vterm::Char(21, 77), 0xD9);
    EXPECT_EQ(Trim(vterm::Text(HeadingRow, ListLeft, ListWidth)), " Org. Size   Arc. Size      Last Write");
    const std::vector<std::string> expected = {
        "Name      : C:\\arc.zip",
        "Type      : ZIP",
        "Files     : 4",
        "Org. Size :    12,358",
        "Arc. Size :" + Right(std::to_string(packed + 13), 10),
        "",
        MemberLine("12,345", std::to_string(packed), "31.12.99", "23.59.58", "big.dat"),
        MemberLine("6", "6", " 5.07.03", "09.05.08", "readme.txt"),
        MemberLine("2", "2", " 5.03.24", "14.07.10", "Grüße.txt"),  // UTF-8 in the code page
        MemberLine("5", "5", "10.10.10", "10.10.10", "sub/deep.txt"),
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ListRow(FirstRow + static_cast<int>(i)), expected[i]) << i;
    EXPECT_EQ(ListRow(FirstRow + 10), "");
    EXPECT_EQ(Position(), "Line :   1/  10");
    EXPECT_EQ(Trim(vterm::Text(FooterRow, ListLeft, ListWidth)), " Archive: C:\\arc.zip");
    const std::string keys = vterm::Line(24);
    std::size_t at = 0;
    for (const char* item : {"ESCancel", "HOME", "END", "Find", "Next Find", "Print", "View in dump mode"}) {
        at = keys.find(item, at);
        EXPECT_NE(at, std::string::npos) << item << " in " << keys;
    }
    EXPECT_EQ(LeaveList(), 1);
}

// Every kind on the same screen; a ZOO entry with a long name shows it.
TEST_F(ArchiveList, EveryKindShowsItsTypeAndMembers)
{
    const FDATE date = PackDate(5, 7, 2001);
    const FTIME time = PackTime(9, 5, 8);
    fixture::ZooEntry zoo;
    zoo.shortName = "ZOO.TXT";
    zoo.longName = "a long zoo name.text";
    zoo.original = 9, zoo.packed = 4, zoo.date = date, zoo.time = time;
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        const char* member;
    };
    const Case cases[] = {
        {"a.lzh", fixture::LzhArchive({{0, "lzh.txt", "", "-lh5-", 4, 9, date, time}}), "LZH", "lzh.txt"},
        {"a.arj", fixture::ArjArchive({{"arj.txt", 1, 0, 9, 4, date, time}}), "ARJ", "arj.txt"},
        {"a.zoo", fixture::ZooArchive({zoo}), "ZOO",
         "a long zoo name.text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        List(c.name);
        EXPECT_EQ(ListRow(FirstRow + 1), std::string("Type      : ") + c.type);
        EXPECT_EQ(ListRow(FirstRow + 2), "Files     : 1");
        EXPECT_EQ(ListRow(FirstRow + 6), MemberLine("9", "4", " 5.07.01", "09.05.08", c.member));
        EXPECT_EQ(LeaveList(), 1);
    }
}

// A list of 406 lines (beyond the 300 of old): the keys, Find, Next Find and Print.
class ArchiveListOfMany : public ArchiveList {
protected:
    void SetUp() override
    {
        ArchiveList::SetUp();
        ASSERT_TRUE(archive_test::HaveTool("zip")) << "zip is missing (make test installs it)";
        fs::create_directories(Path(dir_));
        for (int i = 0; i < 400; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "m%03d.txt", i);
            std::ofstream(Path(dir_) / name, std::ios::binary) << std::string(static_cast<std::size_t>(i % 50 + 1), 'x');
        }
        ASSERT_EQ(Shell("cd " + Quote(dir_) + " && touch -d '2021-02-03 04:05:06' m*.txt && zip -q -0 -X many.zip m*.txt"), 0);
    }
    static std::string Member(int i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "m%03d.txt", i);
        return MemberLine(std::to_string(i % 50 + 1), std::to_string(i % 50 + 1), " 3.02.21", "04.05.06", name);
    }
    // A folder name long enough that the footer must shorten the path.
    const std::string dir_ = "a folder whose name is far too long for the footer of the list";
};

TEST_F(ArchiveListOfMany, HomeEndFindNextAndPrint)
{
    const std::string archive = "C:\\" + dir_ + "\\many.zip";
    List(dir_ + "\\many.zip");
    EXPECT_EQ(ListRow(FirstRow), "Name      : " + archive.substr(0, ListWidth - 12));
    EXPECT_EQ(ListRow(FirstRow + 2), "Files     : 400");
    EXPECT_EQ(ListRow(FirstRow + 3), "Org. Size :    10,200");
    EXPECT_EQ(Position(), "Line :   1/ 406");
    const std::string footer = Trim(vterm::Text(FooterRow, ListLeft, ListWidth));
    EXPECT_EQ(footer.size(), 10u + 56u) << footer;
    EXPECT_EQ(footer.substr(0, 13), " Archive: C:\\");
    EXPECT_NE(footer.find(" ... "), std::string::npos) << footer;
    EXPECT_EQ(footer.substr(footer.size() - 9), "\\many.zip");

    Press(KEY_END);
    EXPECT_EQ(Position(), "Line : 406/ 406");
    EXPECT_EQ(ListRow(FirstRow), Member(388));
    EXPECT_EQ(ListRow(LastRow), Member(399));
    Press(KEY_HOME);
    EXPECT_EQ(Position(), "Line :   1/ 406");
    EXPECT_EQ(ListRow(FirstRow), "Name      : " + archive.substr(0, ListWidth - 12));
    vterm::Click(24, testsupport::ColumnOf(24, "END"));  // the key bar gives the same keys
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Position(), "Line : 406/ 406");
    vterm::Click(24, testsupport::ColumnOf(24, "HOME"));
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Position(), "Line :   1/ 406");

    Press('f');
    ASSERT_TRUE(Shows("Find String Match"));
    TypeText("m25");  // the field upper-cases; the search ignores case
    Press(KEY_ENTER);
    EXPECT_EQ(Position(), "Line : 257/ 406");
    EXPECT_EQ(ListRow(FirstRow), Member(250));
    Press('n');  // a hit on the page leaves the view as it is
    EXPECT_EQ(Position(), "Line : 258/ 406");
    EXPECT_EQ(ListRow(FirstRow), Member(250));
    Press('f');
    TypeText("nowhere");
    Press(KEY_ENTER);
    EXPECT_TRUE(Shows("NOWHERE"));
    EXPECT_TRUE(Shows("Not found"));
    Press(KEY_ENTER);
    EXPECT_EQ(Position(), "Line : 258/ 406");

    Press('p');
    ASSERT_TRUE(Shows("Print file:"));
    TypeText("C:\\LIST.TXT");
    Press(KEY_ENTER);
    EXPECT_EQ(ListRow(FirstRow), Member(250));  // the list is back
    EXPECT_EQ(LeaveList(), 1);

    std::string expected = " Org. Size   Arc. Size      Last Write\r\n\r\n";
    for (const std::string& line : {"Name      : " + archive, std::string("Type      : ZIP"), std::string("Files     : 400"),
                                    std::string("Org. Size :    10,200"), std::string("Arc. Size :    10,200"),
                                    std::string()})
        expected += line + "\r\n";
    for (int i = 0; i < 400; ++i) expected += Member(i) + "\r\n";
    EXPECT_EQ(Slurp(Path("LIST.TXT")), expected);
}

// V shows the archive in the hex viewer over the list; the list stays, and the next V
// starts where the viewer was left. The viewer of the file panel keeps its own mode.
TEST_F(ArchiveListOfMany, ViewInDumpModeAndBack)
{
    List(dir_ + "\\many.zip");
    const std::string list = vterm::Screen();
    Press('v');
    EXPECT_EQ(ModeValue(), "Hex");
    EXPECT_EQ(vterm::Text(2, 0, 22), "       0 ║ 50 4B 03 04");
    Press(KEY_PGDN);
    EXPECT_EQ(vterm::Text(2, 0, 8), "     288");
    Press(KEY_ESC);
    EXPECT_EQ(vterm::Screen(), list);
    Press('v');
    EXPECT_EQ(vterm::Text(2, 0, 8), "     288");
    EXPECT_EQ(ModeValue(), "Hex");
    Press(KEY_ESC);
    EXPECT_EQ(vterm::Screen(), list);
    EXPECT_EQ(LeaveList(), 1);
    EXPECT_FALSE(HexMode);  // hex was for the archive's openings only
}

// A walk that stops early keeps what it read and says so on a line of its own.
TEST_F(ArchiveList, DamagedArchiveShowsItsMembersAndTheDamageLine)
{
    ASSERT_TRUE(archive_test::HaveTool("zip")) << "zip is missing (make test installs it)";
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) File(name, name, "2015-06-07 08:09:10");
    ASSERT_EQ(Shell("zip -q -0 -X whole.zip one.txt two.txt three.txt"), 0);
    std::string bytes = Slurp(Path("whole.zip"));
    const std::size_t third = bytes.find("PK\x03\x04", bytes.find("PK\x03\x04", 4) + 4);
    ASSERT_NE(third, std::string::npos);
    Write("cut.zip", bytes.substr(0, third + 10));

    List("cut.zip");
    EXPECT_EQ(ListRow(FirstRow + 2), "Files     : 2");
    EXPECT_EQ(ListRow(FirstRow + 6), MemberLine("7", "7", " 7.06.15", "08.09.10", "one.txt"));
    EXPECT_EQ(ListRow(FirstRow + 7), MemberLine("7", "7", " 7.06.15", "08.09.10", "two.txt"));
    EXPECT_EQ(ListRow(FirstRow + 8), "Archive damaged after member 2");
    EXPECT_EQ(Position(), "Line :   1/   9");
    EXPECT_EQ(LeaveList(), 1);
}

// Files that are no archive go to the viewer untouched: ListArchive shows nothing.
TEST_F(ArchiveList, NonArchivesAndEmptyFilesAreLeftToTheViewer)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"notes.zip", "A text file whose name ends in .zip.\n"},
        {"short.zip", std::string("PK\x03\x04 too short", 14)},
        {"empty.zip", ""},
    };
    SetAttr(0x07);
    PutStrAt("the screen before", 10, 30);
    const std::string before = Body();
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        List(c.name);
        EXPECT_TRUE(WaitFor([this] { return done_.load(); })) << c.name;
        program_->Finish();
        EXPECT_EQ(result_, 0) << c.name;
        EXPECT_EQ(Body(), before) << c.name;
    }
}

TEST_F(ArchiveList, FileThatCannotBeOpenedShowsTheErrorBox)
{
    List("missing.zip");
    EXPECT_TRUE(Shows("C:\\missing.zip"));
    EXPECT_TRUE(Shows("The device or file cannot be opened."));
    EXPECT_EQ(LeaveList(KEY_ENTER), -1);
}

// An archive cut inside its first header has no member to show: the message with a
// beep, then the caller's viewer.
TEST_F(ArchiveList, UnreadableStructureIsToldThenLeftToTheViewer)
{
    ASSERT_TRUE(archive_test::HaveTool("zip")) << "zip is missing (make test installs it)";
    File("one.txt", "one", "2015-06-07 08:09:10");
    ASSERT_EQ(Shell("zip -q -X whole.zip one.txt"), 0);
    Write("cut.zip", Slurp(Path("whole.zip")).substr(0, 26));
    const std::string before = Body();
    List("cut.zip");
    EXPECT_TRUE(Shows("Can't read archive structure"));
    EXPECT_TRUE(Shows("C:\\cut.zip"));
    int row = 1;
    while (row < 24 && testsupport::ColumnOf(row, "Can't read archive structure") < 0) ++row;
    ASSERT_LT(row, 24) << vterm::Screen();
    EXPECT_EQ(vterm::Attr(row, testsupport::ColumnOf(row, "Can't read archive structure")), AttrError);
    EXPECT_EQ(LeaveList(KEY_ENTER), 0);
    EXPECT_EQ(Body(), before);
}

}  // namespace
