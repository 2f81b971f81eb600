// The EA primitives on real files (EAs made with setfattr, checked with getfattr), the
// EA viewer and the Extended File Info box on the virtual terminal, and X, Alt+Z and Z
// in the file panel.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ea/ea.h"
#include "ea/viewer.h"
#include "os2/dosproc.h"
#include "os2/fs_test.h"
#include "os2/vterm.h"
#include "panel/commands_test_fixture.h"
#include "support/screen_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}
std::string Q(const fs::path& p)
{
    std::string q = "'";
    for (char ch : p.string()) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}
bool HaveAttrTools() { return std::system("command -v setfattr >/dev/null 2>&1 && command -v getfattr >/dev/null 2>&1") == 0; }
void SetEa(const fs::path& p, const std::string& name, const std::string& hex)
{
    Shell("setfattr -n user." + name + " -v 0x" + hex + " " + Q(p));
}
// The user xattrs of a path as getfattr dumps them in hex, without the file line.
std::string UserXattrs(const fs::path& p)
{
    const std::string dump = Shell("getfattr -d -e hex " + Q(p));
    const std::size_t nl = dump.find('\n');
    return nl == std::string::npos ? dump : dump.substr(nl + 1);
}
bool OnScreen(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }
// A screen without its first row (the clock).
std::string Below(const std::string& screen) { return screen.substr(screen.find('\n')); }

// Queues key once the program reads input (a box may empty the queues after it is
// drawn; GetEvent sets the key semaphore before it looks at them) and wakes its wait as
// the keyboard thread does.
void Press(KeyCode key)
{
    DosSemClear(SemKeyArrived);
    testsupport::WaitFor([] { return DosSemWait(SemKeyArrived, SEM_IMMEDIATE_RETURN) == ERROR_SEM_TIMEOUT; }, 20000);
    testsupport::QueueKey(key);
    DosSemClear(SemKeyArrived);
}

// The text EA ".COMMENTS" of type 0xFFFD: "Hello".
const std::string CommentHex = "fdff050048656c6c6f";

class EaFiles : public testsupport::ProgramScreenTest {
protected:
    fs::path base, c;
    void SetUp() override
    {
        if (!HaveAttrTools()) GTEST_SKIP() << "setfattr and getfattr (package attr) are not installed";
        testsupport::ProgramScreenTest::SetUp();
        base = testsupport::UniqueTempPath("kyp_ea_");
        c = base / "c";
        fs::create_directories(c);
        fs::current_path(c);
        testsupport::MapDrives("C=" + c.string());
        ResetEa();
    }
    void TearDown() override
    {
        Os2ClearFailures();
        fs::current_path("/");
        testsupport::RemoveTree(base);
        ::unsetenv("KYP_DRIVES");
        testsupport::ProgramScreenTest::TearDown();
    }

    // Runs body on the program's thread; each step waits for its text, looks, and types
    // its key (keys are queued and the program's wait woken, as the keyboard thread does).
    struct Step {
        std::string text;
        KeyCode key;
        std::function<void()> look = {};
    };
    void Drive(const std::function<void()>& body, const std::vector<Step>& steps)
    {
        std::atomic<bool> done{false};
        testsupport::Program program([&] {
            body();
            done = true;
        });
        for (const Step& s : steps) {
            if (!testsupport::WaitFor([&] { return OnScreen(s.text); }, 20000)) {
                ADD_FAILURE() << "no \"" << s.text << "\":\n" << vterm::Screen();
                break;
            }
            // The rest of the screen (its lines, the key bar) follows the text waited for.
            testsupport::WaitFor([] { return vterm::WaitForInput(50); }, 20000);
            if (s.look) s.look();
            const std::string before = vterm::Screen();
            Press(s.key);
            testsupport::WaitFor([&] { return vterm::Screen() != before; }, 20000);
        }
        while (!testsupport::WaitFor([&] { return done.load(); }, 20000)) {
            ADD_FAILURE() << "still waiting:\n" << vterm::Screen();
            Press(KEY_ESC);
        }
        program.Finish();
    }
};

TEST_F(EaFiles, QueryReadCopyAndDelete)
{
    std::ofstream(c / "src") << "data";
    std::ofstream(c / "none") << "data";
    std::ofstream(c / "dst") << "other";
    SetEa(c / "src", ".COMMENTS", CommentHex);
    SetEa(c / "src", "bin", "00ff00");
    Shell("setfattr -n user.KYP.NOTE -v kept " + Q(c / "src"));  // the layer's own: no EA

    std::uint32_t size = 99;
    ASSERT_EQ(QueryEASize("C:\\none", size), 0);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(QueryEASize("C:\\src", size), 0);
    EXPECT_EQ(size, 4u + (5 + 9 + 9) + (5 + 3 + 3));
    FeaList eas;
    ASSERT_EQ(ReadAllEAs("C:\\src", eas), 0);
    EXPECT_EQ(FeaListSize(eas), size);
    EXPECT_EQ(QueryEASize("C:\\missing", size), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(CopyEAs("C:\\none", "C:\\dst"), 0);  // nothing to copy
    EXPECT_EQ(UserXattrs(c / "dst"), "");
    ASSERT_EQ(CopyEAs("C:\\src", "C:\\dst"), 0);
    const std::string copied = UserXattrs(c / "dst");
    EXPECT_NE(copied.find("user..COMMENTS=0x" + CommentHex), std::string::npos) << copied;
    EXPECT_NE(copied.find("user.bin=0x00ff00"), std::string::npos) << copied;
    EXPECT_EQ(copied.find("KYP"), std::string::npos) << copied;

    ASSERT_EQ(DeleteAllEAs("C:\\dst"), 0);
    EXPECT_EQ(UserXattrs(c / "dst"), "");
    EXPECT_EQ(DeleteAllEAs("C:\\dst"), 0);  // none left: nothing happens
}

TEST_F(EaFiles, FailuresAreShownWithTheirContext)
{
    std::ofstream(c / "src") << "data";
    SetEa(c / "src", "a", "01");
    SetEa(c / "src", "b", "02");
    APIRET rc = 0;
    Drive([&] { rc = CopyEAs("C:\\src", "C:\\missing"); }, {{"Set EAs", KEY_ENTER}});
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosQPathEAList");
    Drive([&] { rc = CopyEAs("C:\\src", "C:\\src"); }, {{"Get EAs", KEY_ENTER}});
    EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
    // A removal that fails is said, and the next one is still made.
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosSetPathEAs");
    std::string box;
    Drive([&] { rc = DeleteAllEAs("C:\\src"); }, {{"Set EAs", KEY_ENTER, [&] { box = vterm::Screen(); }}});
    EXPECT_NE(box.find("C:\\src"), std::string::npos) << box;
    EXPECT_EQ(rc, 0);
    const std::string left = UserXattrs(c / "src");
    EXPECT_EQ(left.find("user.a") == std::string::npos, left.find("user.b") != std::string::npos) << left;
}

// The viewer's box: 76 x 18 from row 3, column 1; its lines from row 6, column 2.
constexpr int ListTop = 6;
constexpr int ListLeft = 2;
std::string ListRow(int i) { return testsupport::Trim(vterm::Text(ListTop + i, ListLeft, 75)); }

TEST_F(EaFiles, ViewerShowsFiveLinesPerEaAndF2SwitchesTheData)
{
    std::ofstream(c / "file.txt") << "data";
    SetEa(c / "file.txt", ".COMMENTS", CommentHex);
    const std::string panel = vterm::Screen();
    std::string hex, chars, hexBar, charBar;
    // Each step waits for the last line the viewer draws, not for its title.
    Drive([] { ShowEAs("C:\\file.txt"); },
          {{"DATA: FD FF", KEY_F2,
            [&] {
                hex = vterm::Screen();
                hexBar = vterm::Line(24);
            }},
           {"Hello", KEY_ESC, [&] {
                chars = vterm::Screen();
                charBar = vterm::Line(24);
            }}});
    EXPECT_NE(hex.find(" EA Count:   1   EA Length:    27 Bytes"), std::string::npos) << hex;
    EXPECT_NE(hex.find("NAME: .COMMENTS"), std::string::npos) << hex;
    EXPECT_NE(hex.find("SIZE:     23"), std::string::npos) << hex;
    EXPECT_NE(hex.find("TYPE: Length preceded ASCII"), std::string::npos) << hex;
    EXPECT_NE(hex.find("DATA: FD FF 05 00 48 65 6C 6C 6F"), std::string::npos) << hex;
    EXPECT_NE(hexBar.find("ESClose"), std::string::npos) << hexBar;
    EXPECT_NE(hexBar.find("HOME Data Beg."), std::string::npos) << hexBar;
    EXPECT_NE(hexBar.find("END Data End"), std::string::npos) << hexBar;
    EXPECT_NE(hexBar.find("Fast Scroll"), std::string::npos) << hexBar;
    EXPECT_NE(hexBar.find("F2 ASCII"), std::string::npos) << hexBar;
    EXPECT_NE(chars.find("Hello"), std::string::npos) << chars;
    EXPECT_NE(charBar.find("F2 HEX"), std::string::npos) << charBar;
    EXPECT_EQ(EAHexMode, 0);  // kept for the next time
    EXPECT_EQ(Below(vterm::Screen()), Below(panel));  // the screen is back as it was
}

TEST_F(EaFiles, EndAndHomeScrollTheLongestLine)
{
    std::ofstream(c / "file") << "data";
    SetEa(c / "file", "long", std::string(2 * 300, 'a'));  // 300 bytes: 906 columns in hex
    std::string atEnd, atHome;
    Drive([] { ShowEAs("C:\\file"); },
          {{"NAME: long", KEY_END},
           {"EA Data", KEY_HOME, [&] { atEnd = ListRow(3); }},
           {"DATA: AA", KEY_ESC, [&] { atHome = ListRow(3); }}});
    // The end of the longest line is the last column of the list.
    EXPECT_EQ(atEnd.substr(atEnd.size() - 3), " AA");
    EXPECT_EQ(atEnd.size(), 74u) << atEnd;
    EXPECT_EQ(atHome.substr(0, 9), "DATA: AA ");
}

TEST_F(EaFiles, AValueOf30000BytesInHexShows21000Bytes)
{
    // Few file systems keep a value this large (ext4 keeps one block): a tmpfs does.
    if (Shell("id -u") != "0\n") GTEST_SKIP() << "a file system with large EAs needs a tmpfs (root)";
    const fs::path t = base / "t";
    fs::create_directories(t);
    if (Shell("mount -t tmpfs -o size=4m tmpfs " + Q(t) + " && echo ok") != "ok\n") GTEST_SKIP() << "no tmpfs here";
    testsupport::MapDrives("C=" + c.string() + ";T=" + t.string());
    std::ofstream(t / "file") << "data";
    const bool kept = Shell("setfattr -n user.big -v 0x" + std::string(60000, 'a') + " " + Q(t / "file") +
                            " && echo ok") == "ok\n";
    std::string atEnd, chars;
    if (kept) {
        Drive([] { ShowEAs("T:\\file"); },
              {{"NAME: big", KEY_END}, {"EA Data", KEY_F2, [&] { atEnd = ListRow(3); }},
               {"F2 HEX", KEY_END}, {"EA Data", KEY_ESC, [&] { chars = ListRow(3); }}});
    }
    Shell("umount " + Q(t));
    if (!kept) GTEST_SKIP() << "this tmpfs keeps no large EAs";
    // Hexadecimal: 21,000 of the 30,000 bytes, then " ..."; as characters: all of them.
    EXPECT_EQ(atEnd.substr(atEnd.size() - 7), "AA  ...") << atEnd;
    const std::string notSign = "\u00ac";  // byte 0xAA of code page 437
    EXPECT_EQ(chars.substr(chars.size() - 3 * notSign.size()), notSign + notSign + notSign) << chars;
    EXPECT_EQ(chars.find("..."), std::string::npos) << chars;
}

TEST_F(EaFiles, NamesTheCodePageCannotShowAreShownByTheirBytes)
{
    std::ofstream(c / "file") << "data";
    Shell("setfattr -n user.\xe5\xa0\xb1 -v 0xfdff0100" "41 " + Q(c / "file"));
    std::string shown;
    Drive([] { ShowEAs("C:\\file"); }, {{"EA Data", KEY_ESC, [&] { shown = vterm::Screen(); }}});
    EXPECT_NE(shown.find("NAME: \\xE5\\xA0\\xB1"), std::string::npos) << shown;
}

TEST_F(EaFiles, NoEasMissingPathAndADirectoryWithItsDrive)
{
    std::ofstream(c / "plain") << "data";
    fs::create_directories(c / "dir");
    SetEa(c / "dir", "icon", "f9ff0100ff");
    Drive([] { ShowEAs("C:\\plain"); }, {{"No Extended Attributes related", KEY_ENTER}});
    Drive([] { ShowEAs("C:\\missing"); }, {{"C:\\missing", KEY_ENTER}});
    std::string shown;
    Drive([] { ShowEAs("C:\\dir"); }, {{"EA Data: C:\\dir", KEY_ESC, [&] { shown = vterm::Screen(); }}});
    EXPECT_NE(shown.find("TYPE: Length preceded icon"), std::string::npos) << shown;
}

TEST_F(EaFiles, ExtendedFileInfo)
{
    std::ofstream(c / "run.sh") << "#!/bin/sh\necho hi\n";
    fs::permissions(c / "run.sh", fs::perms::owner_all);
    std::ofstream(c / "data.bin") << "plain data";
    SetEa(c / "data.bin", "x", "fdff0100" "41");
    ASSERT_EQ(DosSetFileMode("C:\\data.bin", FILE_READONLY | FILE_ARCHIVED), 0);
    std::string script, data;
    APIRET rc = 99;
    Drive([&] { rc = ShowFileInfo("run.sh"); }, {{"Extended File Info", KEY_ESC, [&] { script = vterm::Screen(); }}});
    EXPECT_EQ(rc, 0);
    EXPECT_NE(script.find("Filename   : run.sh"), std::string::npos) << script;
    EXPECT_NE(script.find("File Size  : 18"), std::string::npos) << script;
    EXPECT_NE(script.find("Application Type: Window Compatible"), std::string::npos) << script;
    Drive([&] { rc = ShowFileInfo("C:\\data.bin"); }, {{"Extended File Info", KEY_ESC, [&] { data = vterm::Screen(); }}});
    EXPECT_NE(rc, 0);
    EXPECT_NE(data.find("EA Size    : 15"), std::string::npos) << data;
    EXPECT_NE(data.find("Attributes : ra"), std::string::npos) << data;
    EXPECT_NE(data.find("Last Write : "), std::string::npos) << data;
    EXPECT_NE(data.find("Last Access: "), std::string::npos) << data;
    EXPECT_NE(data.find("Creation   : "), std::string::npos) << data;
    EXPECT_EQ(data.find("Application Type"), std::string::npos) << data;
    Drive([&] { rc = ShowFileInfo("gone"); }, {{"gone", KEY_ENTER}});
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
}

// X, Alt+Z and Z in the file panel.
class EaPanel : public paneltest::PanelProgram {};

TEST_F(EaPanel, XAltZAndZOpenTheViewerAndTheInfo)
{
    if (!HaveAttrTools()) GTEST_SKIP() << "setfattr and getfattr (package attr) are not installed";
    paneltest::WriteFile(C() / "a.txt", "data");
    SetEa(C() / "a.txt", ".COMMENTS", CommentHex);
    Start({});
    ASSERT_EQ(CursorName(), "a.txt");
    const std::string panel = vterm::Screen();
    Key('x', 0x2D);
    EXPECT_TRUE(OnScreen("EA Data: C:\\a.txt")) << vterm::Screen();
    EXPECT_TRUE(OnScreen("NAME: .COMMENTS")) << vterm::Screen();
    Key(27, paneltest::ScanEsc);
    EXPECT_EQ(vterm::Screen(), panel);
    for (auto key : {std::pair<std::uint8_t, std::uint8_t>{0, 0x2C}, {'z', 0x2C}}) {
        if (key.first == 0) vterm::TypeKey(0, 0x2C, KBDSTF_ALT);
        else vterm::TypeKey(key.first, key.second);
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(OnScreen("Extended File Info")) << vterm::Screen();
        EXPECT_TRUE(OnScreen("Filename   : a.txt")) << vterm::Screen();
        Key(27, paneltest::ScanEsc);
        EXPECT_EQ(vterm::Screen(), panel);
    }
}

}  // namespace
