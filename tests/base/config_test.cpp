/*
 * Pins down how KYP.INI is read, from single lookups in a text held in memory up to finding and
 * loading the file from disk. The lookup tests hand a text straight to GetConfigValue and its
 * helpers. The feature tests go through the global ConfigText, which ConfigFromText swaps for the
 * length of a scope, and LoadPathList also fills the global PathList, so those tests clear it
 * around their work. The ConfigFile tests build a private folder tree and environment, call
 * LoadConfig, look values up in the text it returns and release that text with FreeSegMem.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/env_guard.h"

#include "console/console.h"
#include "base/config.h"
#include "base/memory.h"
#include "base/pathlist.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"

namespace {

// Points ConfigText at a text for one test and puts the old value back.
class ConfigFromText {
public:
    // With loaded false ConfigText becomes null, the state of a program that found no file, which
    // differs from an empty text. Otherwise it points into text_, so this object has to outlive
    // the reads made through it.
    explicit ConfigFromText(std::string text, bool loaded = true) : text_(std::move(text)), old_(ConfigText)
    {
        // Points at the member and not at the parameter, whose content was moved away and which
        // ends with the constructor.
        ConfigText = loaded ? text_.c_str() : nullptr;
    }
    // The body runs before the members are destroyed, so ConfigText is back on its old value
    // before text_ gives up its storage.
    ~ConfigFromText() { ConfigText = old_; }

private:
    // Owns the bytes ConfigText points to while the object lives.
    std::string text_;
    // Saved in the initializer list, before the constructor body overwrites ConfigText.
    const char* old_;
};

struct LookupCase {
    const char* what;
    std::string ini;
    const char* section;
    const char* key;
    int line;
    // Counts the end of the string too: "abcdef" with a size of 4 comes back as "abc".
    std::size_t outSize;
    // An empty text here also means that the return code has to be 1.
    const char* value;
};

// The lookup rules, quirks included: each row is what a hand-written file means.
TEST(Config, LookupRules)
{
    // Several rows differ from a neighbour in one detail, so a failing row points at the rule that
    // broke. Blanks before a value are dropped but blanks behind it are kept, which is why "ON "
    // comes back with its blank and later fails as a boolean. The section is searched as plain
    // text, so a "[Misc]" inside a value opens the section there.
    const LookupCase cases[] = {
        {"case and blanks around = ignored", "[misc]\r\ncomspec = C:\\4OS2\\4OS2.EXE\r\n", "MISC", "COMSPEC", 0, 260,
         "C:\\4OS2\\4OS2.EXE"},
        {"all = signs skipped", "[MISC]\r\nCOMSPEC==X.EXE\r\n", "MISC", "COMSPEC", 0, 260, "X.EXE"},
        {"blanks and = mixed", "[MISC]\r\nCOMSPEC = = X.EXE\r\n", "MISC", "COMSPEC", 0, 260, "X.EXE"},
        {"commented out", "[MISC]\r\n;COMSPEC=X.EXE\r\n", "MISC", "COMSPEC", 0, 260, ""},
        {"comment after leading blanks", "[MISC]\r\n   ; COMSPEC=X.EXE\r\n", "MISC", "COMSPEC", 0, 260, ""},
        {"leading white space before a key", "[S]\r\n\t  k = v\r\n", "S", "k", 0, 20, "v"},
        {"only row given", "[MouseSpeed]\r\nrow=4\r\n", "MouseSpeed", "row", 0, 20, "4"},
        {"col missing", "[MouseSpeed]\r\nrow=4\r\n", "MouseSpeed", "col", 0, 20, ""},
        {"longer key never answers a prefix", "[MouseSpeed]\r\nrowcount=3\r\n", "MouseSpeed", "row", 0, 20, ""},
        {"key needs = after blanks", "[S]\r\nk x=1\r\n", "S", "k", 0, 20, ""},
        {"trailing blanks kept", "[Misc]\r\nmono=ON \r\n", "Misc", "mono", 0, 20, "ON "},
        {"first line carrying the key wins", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", 0, 20, "1"},
        {"empty value of the first line wins", "[S]\r\nk=\r\nk=2\r\n", "S", "k", 0, 20, ""},
        {"key at the very end without value", "[S]\r\nk=", "S", "k", 0, 20, ""},
        {"first [section] text wins, inside a value too",
         "[A]\r\nx=[Misc]\r\nmono=ON\r\n[Misc]\r\nmono=OFF\r\n", "Misc", "mono", 0, 20, "ON"},
        {"section ends at the next [", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", 0, 20, ""},
        {"text behind the header counts as a line", "[S] k=v\r\n", "S", "k", 0, 20, "v"},
        {"header without closing bracket", "[S\r\nk=1\r\n", "S", "k", 0, 20, ""},
        {"LF line ends", "[S]\nk=v\nq=w\n", "S", "q", 0, 20, "w"},
        {"value cut to the out size", "[S]\r\nk=abcdef\r\n", "S", "k", 0, 4, "abc"},
        {"umlaut section matched without case", "[\x84x]\r\nk=1\r\n", "\x8EX", "K", 0, 20, "1"},
        {"list line 0 is empty", "[PathList]\r\nA\r\nB\r\n", "PathList", "", 0, 300, ""},
        {"list lines skip comments", "[PathList]\r\nA\r\n; note\r\n  B  \r\n", "PathList", "", 2, 300, "B  "},
        {"list ends at the end of the text", "[PathList]\r\nA\r\n", "PathList", "", 2, 300, ""},
        {"last line without CR LF is whole", "[Editor]\r\nEPM.EXE /PM", "Editor", "", 1, 32, "EPM.EXE /PM"},
        {"missing section", "[S]\r\nk=1\r\n", "T", "k", 0, 20, ""},
    };
    for (const LookupCase& c : cases) {
        // Starts with junk in each round, so a lookup that finds nothing must empty the string
        // itself to pass.
        std::string out = "junk";
        const int rc = GetConfigValue(c.ini.c_str(), c.section, c.key, out, c.outSize, c.line);
        EXPECT_EQ(out, c.value) << c.what;
        // The code tells whether there is a value, not whether the key exists: "k=" is found, yet
        // gives 1 just like a missing key.
        EXPECT_EQ(rc, *c.value ? 0 : 1) << c.what;
    }
    // A null text is a legal argument and behaves like a missing key: code 1 and an emptied
    // result.
    std::string out = "junk";
    EXPECT_EQ(GetConfigValue(nullptr, "S", "k", out, 20, 0), 1);
    EXPECT_EQ(out, "");
}

// What hand-written files mean, read through the features that use the keys.
TEST(Config, EdgeCasesOfHandWrittenFiles)
{
    // These readers take no text. They work on whatever ConfigText holds when they are called, so
    // a row has to install its text first.
    auto shell = [] {
        // Preset with the default, because ConfigCommandShell leaves its argument as it is when
        // COMSPEC is missing or empty.
        std::string s = "CMD.EXE";
        ConfigCommandShell(s);
        return s;
    };
    auto mouse = [] {
        // A factor that is not in the file keeps its preset. With just row=4 the reader returns "4
        // 8".
        std::uint16_t row = 16, col = 8;
        ConfigMouseScale(row, col);
        return std::to_string(row) + " " + std::to_string(col);
    };
    auto buffer = [] { return std::to_string(ConfigViewBufferSize()); };
    auto mono = [] { return std::to_string(ConfigMono()); };
    auto editor = [] { return ConfigEditorLine(); };
    // PathList is global, so it is cleared before loading, to drop entries of an earlier row, and
    // again afterwards, to leave none behind. Entries count from 1 and the first empty one ends
    // the list.
    auto pathList = [] {
        PathListClear();
        LoadPathList();
        std::string all;
        for (std::size_t i = 1; i <= PATHLIST_ENTRIES && !PathList[i].empty(); ++i) all += PathList[i] + ";";
        PathListClear();
        return all;
    };
    // Joins the results with bars so that one string covers the features together. An empty result
    // still leaves its bar: in "0|||5" the editor line and the path list between 0 and 5 are both
    // empty.
    auto everything = [&] {
        return shell() + "|" + mouse() + "|" + buffer() + "|" + mono() + "|" + editor() + "|" + pathList() + "|" +
               std::to_string(ConfigDiskSpaceCycle()) + "|" + ConfigSwapPath(3) + "|" + ConfigExtension("TXT");
    };
    // Each row pairs a text with the reader that interprets it. Rows that expect a default, such
    // as 32000 for a BufferSize of 1000 or 32001, show that an unusable value is ignored and not
    // moved to the nearest limit.
    const struct {
        const char* what;
        std::string ini;
        std::function<std::string()> read;
        std::string expected;
        // False in the last row alone, where ConfigText is null and the readers must supply their
        // defaults without a text.
        bool loaded = true;
    } cases[] = {
        {"section and key case, blanks around =", "[misc]\r\ncomspec = C:\\4OS2\\4OS2.EXE\r\n", shell,
         "C:\\4OS2\\4OS2.EXE"},
        {"all = signs after the key", "[MISC]\r\nCOMSPEC==X.EXE\r\n", shell, "X.EXE"},
        {"commented out", "[MISC]\r\n;COMSPEC=X.EXE\r\n", shell, "CMD.EXE"},
        {"comment after leading blanks", "[MISC]\r\n   ;COMSPEC=X.EXE\r\n", shell, "CMD.EXE"},
        {"empty COMSPEC ignored", "[MISC]\r\nCOMSPEC=\r\n", shell, "CMD.EXE"},
        {"path list: last line on top", "[PathList]\r\nA\r\nB\r\nC\r\n", pathList, "C;B;A;"},
        {"only the row factor", "[MouseSpeed]\r\nrow=4\r\n", mouse, "4 8"},
        {"BufferSize 1000 ignored", "[FileView]\r\nBufferSize=1000\r\n", buffer, "32000"},
        {"BufferSize 32001 ignored", "[FileView]\r\nBufferSize=32001\r\n", buffer, "32000"},
        {"BufferSize 2048 used", "[FileView]\r\nBufferSize=2048\r\n", buffer, "2048"},
        {"BufferSize 4096 used", "[FileView]\r\nBufferSize=4096\r\n", buffer, "4096"},
        {"BufferSize 32000 used", "[FileView]\r\nBufferSize=32000\r\n", buffer, "32000"},
        {"BufferSize not a number", "[FileView]\r\nBufferSize=big\r\n", buffer, "32000"},
        {"last list line without CR LF", "[Editor]\r\nEPM.EXE /PM", editor, "EPM.EXE /PM"},
        {"editor path with arguments past 32 characters",
         "[Editor]\r\n/usr/local/bin/emacsclient --tty --alternate-editor= /FS\r\n", editor,
         "/usr/local/bin/emacsclient --tty --alternate-editor= /FS"},
        {"editor line cut at 260 characters", "[Editor]\r\n" + std::string(300, 'e') + "\r\n", editor,
         std::string(260, 'e')},
        {"mono ON", "[Misc]\r\nmono=ON\r\n", mono, "1"},
        {"mono ON and a blank is not set", "[Misc]\r\nmono=ON \r\n", mono, "0"},
        {"no file at all: every default", "", everything, "CMD.EXE|16 8|32000|0|||5|C:\\OS2\\SYSTEM|", false},
    };
    for (const auto& c : cases) {
        // Constructed inside the loop, so ConfigText is restored before the next row installs its
        // own text.
        ConfigFromText ini(c.ini, c.loaded);
        EXPECT_EQ(c.read(), c.expected) << c.what;
    }
}

TEST(Config, BooleansAndNumbers)
{
    // Three results: 1 for on, 2 for off and 0 for a value that is missing or not understood, so a
    // caller can tell an explicit "no" from no setting. The whole value must match, which makes
    // "ON " a 0.
    struct BoolCase {
        const char* value;
        int expected;
    } bools[] = {{"ON", 1}, {"yes", 1}, {"Off", 2}, {"no", 2}, {"ON ", 0}, {"1", 0}, {"", 0}};
    for (const BoolCase& b : bools) {
        const std::string ini = std::string("[Misc]\r\nmono=") + b.value + "\r\n";
        EXPECT_EQ(GetConfigBool(ini.c_str(), "Misc", "mono"), b.expected) << b.value;
    }
    EXPECT_EQ(GetConfigBool("[Misc]\r\n", "Misc", "mono"), 0);

    // A cycle below 1 is raised to 1. "abc" ends there too, since text without a number reads as
    // 0. A missing key is a different case and gives 5.
    const struct {
        const char* value;
        std::uint16_t cycle;
    } cycles[] = {{"30", 30}, {"0", 1}, {"abc", 1}, {"-5", 1}, {"1", 1}};
    for (const auto& c : cycles) {
        ConfigFromText ini(std::string("[Refresh]\r\nDiskSpace=") + c.value + "\r\n");
        EXPECT_EQ(ConfigDiskSpaceCycle(), c.cycle) << c.value;
    }

    // Reading skips leading blanks, takes one sign and stops at the first character that is no
    // digit, so " -12x" is -12. Too many digits stop at the largest 32-bit signed value and do not
    // wrap.
    EXPECT_EQ(ConfigNumber(" -12x"), -12);
    EXPECT_EQ(ConfigNumber("+7"), 7);
    EXPECT_EQ(ConfigNumber("x7"), 0);
    EXPECT_EQ(ConfigNumber("99999999999999999999"), 2147483647);
}

TEST(Config, KeysOfTheFeatures)
{
    {
        // The order of the sections matters: "[Misc]" stands before "[MISC]", and section names
        // match without case, so a lookup of either name lands in the first one.
        ConfigFromText ini("[MouseSpeed]\r\nrow=4\r\n[Refresh]\r\nDiskSpace=30\r\n[Misc]\r\nmono=yes\r\n"
                           "SwapPath=D:\\SWAP\r\n[Editor]\r\nEPM.EXE /PM\r\n[Ext]\r\nTXT=E.EXE,,\r\n"
                           "[Nicknames]\r\nsrv=\\\\server\\share\r\n[MISC]\r\nCOMSPEC=\r\n");
        std::uint16_t row = 16, col = 8;
        ConfigMouseScale(row, col);
        EXPECT_EQ(row, 4);
        EXPECT_EQ(col, 8);
        EXPECT_EQ(ConfigDiskSpaceCycle(), 30);
        EXPECT_EQ(ConfigMono(), 1);
        EXPECT_EQ(ConfigSwapPath(3), "D:\\SWAP");
        EXPECT_EQ(ConfigEditorLine(), "EPM.EXE /PM");
        EXPECT_EQ(ConfigExtension("txt"), "E.EXE,,");
        EXPECT_EQ(ConfigExtension("ZIP"), "");
        // GetNickname writes its result on a hit alone. The word "keep" makes a write on a miss
        // visible.
        std::string remote = "keep";
        EXPECT_EQ(GetNickname("SRV", remote, 60), 0);
        EXPECT_EQ(remote, "\\\\server\\share");
        remote = "keep";
        EXPECT_EQ(GetNickname("other", remote, 60), 1);
        EXPECT_EQ(remote, "keep");
        // The size here counts characters without an end mark: 5 gives two backslashes and "ser",
        // five characters. GetConfigValue given 5 would leave room for four.
        EXPECT_EQ(GetNickname("srv", remote, 5), 0);
        EXPECT_EQ(remote, "\\\\ser");
        // "MISC" is found inside "[Misc]" first, without COMSPEC there: the shell stays.
        std::string shell = "CMD.EXE";
        EXPECT_EQ(ConfigCommandShell(shell), 1);
        EXPECT_EQ(shell, "CMD.EXE");
    }
    {
        // With no other "[Misc]" in front, the same key is now found and the code turns to 0. The
        // sections left out of this text give their defaults.
        ConfigFromText ini("[MISC]\r\nCOMSPEC=C:\\4OS2\\4OS2.EXE\r\n");
        std::string shell = "CMD.EXE";
        EXPECT_EQ(ConfigCommandShell(shell), 0);
        EXPECT_EQ(shell, "C:\\4OS2\\4OS2.EXE");
        EXPECT_EQ(ConfigDiskSpaceCycle(), 5);
        EXPECT_EQ(ConfigSwapPath(3), "C:\\OS2\\SYSTEM");
        EXPECT_EQ(ConfigMono(), 0);
    }
}

TEST(Config, NextLineAndSearch)
{
    // Preset to a wrong value, because the length is purely a result and must be set by each call.
    std::size_t length = 99;
    const char* text = "  ; comment\r\n\r\n  value line \r\nnext";
    // The first call passes over the comment, the empty line and the leading blanks in one go. The
    // returned pointer lies inside the text and the line has no end mark of its own, so it is
    // valid just together with length. The blank before CR LF belongs to the line.
    const char* line = NextConfigLine(text, length);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line, length), "value line ");
    // Goes on from the end of the line just read. The CR LF standing there is skipped as an empty
    // line, so callers need not step over it.
    line = NextConfigLine(line + length, length);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line, length), "next");
    // At the end of the text the result is null and the length goes back to 0.
    EXPECT_EQ(NextConfigLine(line + length, length), nullptr);
    EXPECT_EQ(length, 0u);
    // A line that starts with "[" closes the section, also with blanks before it, so k=v behind it
    // is not handed out.
    EXPECT_EQ(NextConfigLine("\r\n [Next]\r\nk=v", length), nullptr);
    EXPECT_EQ(NextConfigLine("; only a comment", length), nullptr);

    const char* hay = "abc [MiSc] def";
    // The result is a position in the text searched: "abc " takes four characters, hence hay + 4.
    // An empty search text matches at the start, and one longer than the rest of the text gives
    // null.
    EXPECT_EQ(FindTextNoCase(hay, "[misc]"), hay + 4);
    EXPECT_EQ(FindTextNoCase(hay, "misc]x"), nullptr);
    EXPECT_EQ(FindTextNoCase(hay, ""), hay);
    EXPECT_EQ(FindTextNoCase("ab", "abc"), nullptr);
}

// Lines are added in file order and a new one goes on top. C:\A, then C:\B, then the known c:\a,
// then C:\C leave C:\C, C:\B, C:\A.
TEST(PathListSeeding, LastLineEndsUpFirst)
{
    // The list may hold entries from an earlier test in the same process.
    PathListClear();
    {
        ConfigFromText ini("[PathList]\r\nC:\\A\r\nC:\\B\\\r\nc:\\a\r\nC:\\C");
        LoadPathList();
    }
    // Read after the text has gone out of scope, so the list has to hold copies and not pointers
    // into ConfigText.
    EXPECT_EQ(PathList[1], "C:\\C");
    EXPECT_EQ(PathList[2], "C:\\B");  // one trailing backslash removed
    EXPECT_EQ(PathList[3], "C:\\A");  // the duplicate in other case kept its place
    EXPECT_EQ(PathList[4], "");

    // The backslash is removed before the comparison, so this is the C:\B already in the list.
    // Duplicates and blank paths give 1 and leave the list unchanged.
    EXPECT_EQ(PathListAdd("C:\\B\\"), 1);
    EXPECT_EQ(PathListAdd("   "), 1);
    EXPECT_EQ(PathList[4], "");

    PathListClear();
    std::string ini = "[PathList]\r\n";
    for (int i = 1; i <= 60; ++i) ini += "D:\\DIR" + std::to_string(i) + "\r\n";
    {
        ConfigFromText text(ini);
        LoadPathList();
    }
    EXPECT_EQ(PathList[1], "D:\\DIR50");  // lines 1 to 50 only
    EXPECT_EQ(PathList[PATHLIST_ENTRIES], "D:\\DIR2");  // the oldest dropped
    PathListClear();
}

// The sample file documents every key; with its examples switched on, each is read.
TEST(Config, SampleFileReadsBack)
{
    // The expected values below are those of doc/KYP.INI, so changing an example there means
    // changing this test too.
    std::ifstream in(std::string(KYP_SOURCE_DIR) + "/doc/KYP.INI", std::ios::binary);
    ASSERT_TRUE(in) << "doc/KYP.INI";
    std::string sample, line;
    while (std::getline(in, line)) {
        // ";" directly followed by text is a switched-off example; "; " starts prose.
        if (line.size() > 1 && line[0] == ';' && line[1] != ' ') line.erase(0, 1);
        sample += line + "\r\n";
    }
    ConfigFromText ini(sample);
    std::string shell = "CMD.EXE";
    EXPECT_EQ(ConfigCommandShell(shell), 0);
    EXPECT_EQ(shell, "C:\\BIN\\BASH");
    EXPECT_EQ(ConfigMono(), 1);
    EXPECT_EQ(ConfigSwapPath(3), "C:\\OS2\\SYSTEM");
    // Starts from 1 and 1, not from the usual 16 and 8, so the result shows that both factors came
    // from the sample.
    std::uint16_t row = 1, col = 1;
    ConfigMouseScale(row, col);
    EXPECT_EQ(row, 16);
    EXPECT_EQ(col, 8);
    EXPECT_EQ(ConfigViewBufferSize(), 32000);
    EXPECT_EQ(ConfigDiskSpaceCycle(), 5);
    EXPECT_EQ(ConfigEditorLine(), "E.EXE /WIN");
    EXPECT_EQ(ConfigExtension("inf"), "VIEW.EXE,,");
    std::string remote;
    EXPECT_EQ(GetNickname("backup", remote, 60), 0);
    EXPECT_EQ(remote, "user@backuphost:/srv/backup");
    // The list is filled from the sample's last path line upwards, so C:\TMP, read last, stands
    // first.
    PathListClear();
    LoadPathList();
    EXPECT_EQ(PathList[1], "C:\\TMP");
    EXPECT_EQ(PathList[2], "C:\\HOME\\USER");
    EXPECT_EQ(PathList[3], "");
    PathListClear();
    // Every section of the table is in the sample.
    for (std::size_t i = 0; i < ConfigKeyCount; ++i)
        EXPECT_NE(FindTextNoCase(sample.c_str(), (std::string("[") + ConfigKeys[i].section + "]").c_str()), nullptr);
}

// ---- Loading the file ------------------------------------------------------------------

class ConfigFile : public ::testing::Test {
protected:
    // Builds a drive C: on a fresh temporary folder and aims both search paths below it, so that
    // no KYP.INI of the machine is found. The drive table is reloaded last because it has to see
    // the new KYP_DRIVES.
    void SetUp() override
    {
        // Must come before the first setenv, and must name each variable the tests of this class
        // change. HOME and XDG_CONFIG_HOME are here because SearchOrder sets them.
        environment_.emplace(std::initializer_list<const char*>{"KYP_DRIVES", "DPATH", "PATH", "HOME", "XDG_CONFIG_HOME"});
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("kyp_cfg_" + std::to_string(rd()));
        std::filesystem::create_directories(dir_ / "etc");
        setenv("KYP_DRIVES", ("C=" + dir_.string()).c_str(), 1);
        setenv("DPATH", (dir_ / "etc").c_str(), 1);
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        Os2ReloadDriveTable();
    }
    // The environment goes first, so that the reloaded drive table no longer maps C: to the folder
    // that is then deleted.
    void TearDown() override
    {
        environment_.reset();
        Os2ReloadDriveTable();
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& bytes)
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before LoadConfig opens the file. Opening it replaces what an earlier case wrote.
        std::ofstream(dir_ / "etc" / "KYP.INI", std::ios::binary) << bytes;
    }
    std::filesystem::path dir_;
    // Optional so that saving happens in SetUp and restoring can be forced in TearDown, ahead of
    // the reload.
    std::optional<testsupport::SavedEnvironment> environment_;
};

TEST_F(ConfigFile, NotFoundLeavesDefaults)
{
    // A failed load must overwrite this with null. A pointer left as it was would later be read as
    // a loaded text.
    const char* config = "stale";
    EXPECT_NE(LoadConfig("KYP.INI", config), 0);
    EXPECT_EQ(config, nullptr);
}

// Where the file is found: along DPATH, else along PATH; without DPATH the layer's
// default puts the user's configuration folder and /etc/kyp2 on it.
TEST_F(ConfigFile, SearchOrder)
{
    const struct {
        const char* what;
        const char* fileIn;    // folder below the fixture holding the file
        const char* fileName;  // its name on disk
        const char* dpath;     // folders below the fixture; "" unsets DPATH (the layer's default)
        const char* xdg;       // XDG_CONFIG_HOME below the fixture, "" unset
    } cases[] = {
        {"along DPATH", "etc", "KYP.INI", "etc", ""},
        {"name case ignored", "etc", "kyp.ini", "etc", ""},
        {"second DPATH entry", "more", "KYP.INI", "etc:more", ""},
        {"along PATH when DPATH lacks it", "bin", "KYP.INI", "etc", ""},
        {"default DPATH: XDG_CONFIG_HOME/kyp2", "xdg/kyp2", "KYP.INI", "", "xdg"},
        {"default DPATH: ~/.config/kyp2", "home/.config/kyp2", "KYP.INI", "", ""},
    };
    for (const auto& c : cases) {
        // The row's own description is the value, so the comparison below proves that this row's
        // file was loaded and no other.
        const std::string text = std::string("[Refresh]\r\nDiskSpace=") + c.what + "\r\n";
        std::filesystem::create_directories(dir_ / c.fileIn);
        std::ofstream(dir_ / c.fileIn / c.fileName, std::ios::binary) << text;
        if (*c.dpath) {
            std::string dpath;
            // Puts the fixture's folder before each part: "etc:more" becomes the full paths of etc
            // and more, joined by a colon. When no colon is left, rest becomes empty and the loop
            // ends.
            for (std::string_view rest = c.dpath; !rest.empty();) {
                const std::size_t colon = rest.find(':');
                if (!dpath.empty()) dpath += ':';
                dpath += (dir_ / std::string(rest.substr(0, colon))).string();
                rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            }
            setenv("DPATH", dpath.c_str(), 1);
        } else {
            // Clears what an earlier row set. XDG_CONFIG_HOME and HOME are then put in place
            // before DosSetDefaultDPath, since the default is built from them.
            unsetenv("DPATH");
            if (*c.xdg)
                setenv("XDG_CONFIG_HOME", (dir_ / c.xdg).c_str(), 1);
            else
                unsetenv("XDG_CONFIG_HOME");
            // Also set in the XDG row, so the user's real home folder plays no part in the search.
            setenv("HOME", (dir_ / "home").c_str(), 1);
            DosSetDefaultDPath();
        }
        const char* config = nullptr;
        ASSERT_EQ(LoadConfig("KYP.INI", config), 0) << c.what;
        ASSERT_NE(config, nullptr);
        std::string value;
        EXPECT_EQ(GetConfigValue(config, "Refresh", "DiskSpace", value, 100, 0), 0) << c.what;
        EXPECT_EQ(value, c.what);
        // LoadConfig hands over the text's memory on success. The cast is needed because the
        // pointer it fills is const.
        FreeSegMem(const_cast<char*>(config));
        // A file left behind could answer for a later row: etc/KYP.INI from the first row would
        // hide the one in bin that the PATH row looks for.
        std::filesystem::remove(dir_ / c.fileIn / c.fileName);
    }
}

// Outside bytes never crash the lookups, values stay cut to their out sizes.
TEST_F(ConfigFile, BadFiles)
{
    const std::string longLine(100000, 'x');
    std::string binary;
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(random() & 0xFF);
    // Texts with a NUL byte pass their length (19 and 14), since a literal alone would end at that
    // byte. In the loaded text the NUL is the end, so q=1 behind it is not found. The q=1 behind
    // the long line is missing for another reason: it lies past what LoadConfig keeps.
    const struct {
        const char* what;
        std::string bytes;
        const char* section;
        const char* key;
        std::size_t outSize;
        std::string expected;
    } cases[] = {
        {"NUL byte ends the text", std::string("[S]\r\nk=ab\0cd\r\nq=1\r\n", 19), "S", "q", 20, ""},
        {"NUL inside a value", std::string("[S]\r\nk=ab\0cd\r\n", 14), "S", "k", 20, "ab"},
        {"line of 100000 characters", "[S]\r\nk=" + longLine + "\r\nq=1\r\n", "S", "k", 20, std::string(19, 'x')},
        {"line after a 100000 character line", "[S]\r\n" + longLine + "\r\nq=1\r\n", "S", "q", 20, ""},
        {"no line end at all", "[S] k=v", "S", "k", 20, "v"},
        {"key without value", "[S]\r\nk\r\nk =\r\n", "S", "k", 20, ""},
        {"section without closing bracket", "[S\r\nk=1", "S", "k", 20, ""},
        {"binary", binary, "S", "k", 20, ""},
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        const char* config = nullptr;
        ASSERT_EQ(LoadConfig("KYP.INI", config), 0) << c.what;
        std::string value;
        GetConfigValue(config, c.section, c.key, value, c.outSize, 0);
        EXPECT_EQ(value, c.expected) << c.what;
        // Walks the section as a list as well, over the 50 lines the path list may ask for. The
        // values are not compared; the calls just have to return.
        for (int l = 1; l <= 50; ++l) GetConfigValue(config, c.section, "", value, 300, l);
        FreeSegMem(const_cast<char*>(config));
    }
}

TEST_F(ConfigFile, OnlyTheFirst65000BytesAreRead)
{
    // As many blanks as the limit itself follow the first key, so the cut falls inside them and
    // [T] lies beyond it, whatever CONFIG_MAX_BYTES is.
    std::string big = "[S]\r\nk=early\r\n";
    big += std::string(CONFIG_MAX_BYTES, ' ');
    big += "\r\n[T]\r\nq=late\r\n";
    Write(big);
    const char* config = nullptr;
    ASSERT_EQ(LoadConfig("KYP.INI", config), 0);
    // Measured up to the NUL byte, so this also checks that a cut text is properly ended right
    // behind its last kept byte.
    EXPECT_EQ(std::char_traits<char>::length(config), CONFIG_MAX_BYTES);
    std::string value;
    EXPECT_EQ(GetConfigValue(config, "S", "k", value, 20, 0), 0);
    EXPECT_EQ(GetConfigValue(config, "T", "q", value, 20, 0), 1);
    FreeSegMem(const_cast<char*>(config));
}

}  // namespace
