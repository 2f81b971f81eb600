/*
 * Checks the texts and result codes of DosGetMessage for the system texts behind OSO001.MSG and
 * for message files found along DPATH, opened by path or passed in as bytes. The system tests take
 * their codes from the sources, so they grow with the layer. The file tests share one small store
 * built in memory, written to disk whole, cut short or damaged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "os2/fs_fixture.h"
#include "os2/msg.h"

namespace {

// Every result code the layer defines, read from its own sources, so that a code added
// later without a text fails here.
std::map<int, std::string> LayerCodes()
{
    std::map<int, std::string> codes;
    // Matches a name, a single equals sign and decimal digits, so a definition such as ERROR_X = 5
    // counts and a comparison such as ERROR_X == 5 does not.
    const std::regex definition(R"((ERROR_[A-Z0-9_]+)\s*=\s*([0-9]+))");
    for (const auto& entry : fs::directory_iterator(fs::path(KYP_SOURCE_DIR) / "src" / "os2")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (auto it = std::sregex_iterator(s.begin(), s.end(), definition); it != std::sregex_iterator(); ++it)
            codes[std::stoi((*it)[2])] = (*it)[1];
    }
    return codes;
}

TEST(SystemMessages, EveryLayerCodeHasAText)
{
    const std::map<int, std::string> codes = LayerCodes();
    // A wrong directory or a pattern that matches nothing would leave the map empty, and the loop
    // below would then pass without testing anything.
    ASSERT_TRUE(codes.count(2) && codes.count(112) && codes.count(282)) << "the sources were read";
    for (const auto& [code, name] : codes) {
        std::string text;
        ASSERT_EQ(DosGetMessage({""}, text, 3000, static_cast<std::uint16_t>(code), "OSO001.MSG"), 0) << name;
        char id[16];
        std::snprintf(id, sizeof id, "SYS%04d: ", code);
        EXPECT_EQ(text.rfind(id, 0), 0u) << name << ": " << text;
        // A four-digit identifier takes 9 characters and the line end 2, so more than 12 means at
        // least two characters of actual text.
        EXPECT_GT(text.size(), 12u) << name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    }
}

TEST(SystemMessages, Results)
{
    // The text counts on failure too: the cut message still delivers its first 10 bytes, 9 of
    // identifier and one of text, while the other errors must replace the "junk" with an empty
    // string.
    const struct {
        const char* what;
        std::vector<std::string> inserts;
        std::size_t length;
        std::uint16_t number;
        const char* file;
        APIRET rc;
        const char* text;
    } cases[] = {
        {"two lines", {""}, 3000, 2, "OSO001.MSG",
         0, "SYS0002: The file cannot be found.\r\nCheck the name, the path and the drive.\r\n"},
        {"found by its name in a path", {""}, 3000, 5, "C:\\OS2\\SYSTEM\\oso001.msg", 0, "SYS0005: Access is denied.\r\n"},
        {"cut to the data length", {""}, 10, 2, "OSO001.MSG", ERROR_MR_MSG_TOO_LONG, "SYS0002: T"},
        {"no such number", {""}, 3000, 9999, "OSO001.MSG", ERROR_MR_MID_NOT_FOUND, ""},
        {"no layer code is a NET message", {""}, 3000, 2, "NET.MSG", ERROR_MR_MID_NOT_FOUND, ""},
        {"no such message file", {""}, 3000, 2, "NOSUCH.MSG", ERROR_MR_UN_ACC_MSGF, ""},
        {"more than nine insertion texts", std::vector<std::string>(10), 3000, 2, "OSO001.MSG",
         ERROR_MR_INV_IVCOUNT, ""},
    };
    for (const auto& c : cases) {
        std::string text = "junk";
        EXPECT_EQ(DosGetMessage(c.inserts, text, c.length, c.number, c.file), c.rc) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}

// A message store of one file "TEST.MSG", component "TST": message 5 (type E, with an
// insertion) and 6 (type I).
std::vector<std::uint8_t> TestStore()
{
    // The finished store has its file table at 42, the file name at 48, the component at 57, the
    // message count at 60, two message offsets at 62 and 64, and the messages at 66 and 81, 93
    // bytes in all. The offsets are literals, so a longer name or component moves everything
    // behind it.
    std::vector<std::uint8_t> b(42, 0);
    const char sig[] = "\xFFMKMSGSEG";
    std::copy(sig, sig + 10, b.begin());
    // Writes 16 bits, low byte first, and grows the store when the field lies past its end, so
    // put(b.size(), v) appends.
    auto put = [&](std::size_t at, std::size_t v) {
        if (b.size() < at + 2) b.resize(at + 2);
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto append = [&](std::string_view bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); };
    put(10, 1);
    put(14, 42);
    b[41] = 0xFF;
    put(42, 1);   // one message file
    put(44, 48);  // its name
    put(46, 57);  // its component table
    append("TEST.MSG");
    b.push_back(0);
    append("TST");
    put(60, 2);
    const std::string r5 = "E Name %1\r\n";
    const std::string r6 = "I Info\r\n";
    put(62, 66);
    // Message 5 takes 2 bytes of number, 2 of length and 11 of text, so message 6 starts at 66 + 4
    // + 11 = 81.
    put(64, 66 + 4 + r5.size());
    put(66, 5);
    put(68, r5.size());
    append(r5);
    put(b.size(), 6);
    put(b.size(), r6.size());
    append(r6);
    return b;
}

class MessageFile : public FsTest {
protected:
    void SetUp() override
    {
        FsTest::SetUp();
        const char* dpath = std::getenv("DPATH");
        // The flag tells an unset DPATH from an empty one. The value is copied because setenv may
        // invalidate the pointer that getenv returned.
        hadDpath_ = dpath != nullptr;
        oldDpath_ = dpath ? dpath : "";
        setenv("DPATH", (c / "msg").c_str(), 1);
        fs::create_directories(c / "msg");
    }
    void TearDown() override
    {
        if (hadDpath_)
            setenv("DPATH", oldDpath_.c_str(), 1);
        else
            unsetenv("DPATH");
        FsTest::TearDown();
    }
    // Writes only the first size bytes, which must not exceed bytes.size(); a smaller size makes a
    // cut file. The temporary stream closes at the end of the statement, so the file is complete
    // on return.
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes, std::size_t size)
    {
        std::ofstream(c / "msg" / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    }
    bool hadDpath_ = false;
    std::string oldDpath_;
};

TEST_F(MessageFile, FoundAlongDpath)
{
    const std::vector<std::uint8_t> store = TestStore();
    Put("test.msg", store, store.size());
    const struct {
        std::vector<std::string> inserts;
        std::uint16_t number;
        const char* file;
        APIRET rc;
        const char* text;
    } cases[] = {
        {{"X.TXT"}, 5, "TEST.MSG", 0, "TST0005: Name X.TXT\r\n"},
        {{}, 6, "TEST.MSG", 0, " Info\r\n"},  // type I: no identifier in front
        {{}, 7, "TEST.MSG", ERROR_MR_MID_NOT_FOUND, ""},
        {{}, 5, "C:\\MSG\\TEST.MSG", 0, "TST0005: Name %1\r\n"},  // a path is opened as given; a missing insertion stays
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(DosGetMessage(c.inserts, text, 100, c.number, c.file), c.rc) << c.number;
        EXPECT_EQ(text, c.text) << c.number;
    }
    // The bound store comes first: it answers for its own file names only.
    std::string text;
    EXPECT_EQ(DosGetMessage({}, text, 100, 6, "TEST.MSG", store), 0);
    // OTHER.MSG is neither in the store nor along DPATH, so the file is reported as out of reach,
    // not the number as missing.
    EXPECT_EQ(DosGetMessage({}, text, 100, 6, "OTHER.MSG", store), ERROR_MR_UN_ACC_MSGF);
}

// A message file in a directory of DPATH that no drive covers is still read.
TEST_F(MessageFile, FoundAlongDpathOutsideTheDrives)
{
    const std::vector<std::uint8_t> store = TestStore();
    const fs::path outside = base / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "Test.Msg", std::ios::binary)
        .write(reinterpret_cast<const char*>(store.data()), static_cast<std::streamsize>(store.size()));
    setenv("DPATH", ((base / "none").string() + ":" + outside.string()).c_str(), 1);
    std::string text;
    EXPECT_EQ(DosGetMessage({"A.TXT"}, text, 100, 5, "TEST.MSG"), 0);
    EXPECT_EQ(text, "TST0005: Name A.TXT\r\n");
    // The name DosSearchPath hands out is one DosGetMessage opens as given.
    std::string found;
    ASSERT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "DPATH", "TEST.MSG", found), 0);
    EXPECT_EQ(DosGetMessage({}, text, 100, 6, found), 0);
    EXPECT_EQ(text, " Info\r\n");
}

// Damaged files are outside input: every prefix of a good file, and offsets pointing
// outside it, give a format error or "not found", never a read beyond the data.
TEST_F(MessageFile, DamagedFiles)
{
    const std::vector<std::uint8_t> store = TestStore();
    std::string text;
    // Message 6 is the last thing in the store, so each cut, from 0 to 92 bytes, takes something
    // from it and no call can succeed.
    for (std::size_t cut = 0; cut < store.size(); ++cut) {
        Put("CUT.MSG", store, cut);
        const APIRET rc = DosGetMessage({}, text, 100, 6, "CUT.MSG");
        EXPECT_TRUE(rc == ERROR_MR_INV_MSGF_FORMAT || rc == ERROR_MR_MID_NOT_FOUND) << cut << " " << rc;
    }
    // Each row turns one 16-bit field into 65535, far beyond the 93 bytes. Message 5 is asked for
    // because the offset at 62 and the length at 68 are its own; the count at 60 must be refused
    // although message 5 itself is intact.
    const struct {
        std::size_t at;
        std::uint8_t value;
    } damages[] = {{62, 0xFF}, {14, 0xFF}, {44, 0xFF}, {46, 0xFF}, {68, 0xFF}, {60, 0xFF}};
    for (const auto& d : damages) {
        std::vector<std::uint8_t> bad = store;
        bad[d.at] = d.value;
        bad[d.at + 1] = d.value;
        Put("BAD.MSG", bad, bad.size());
        const APIRET rc = DosGetMessage({}, text, 100, 5, "BAD.MSG");
        EXPECT_TRUE(rc == ERROR_MR_INV_MSGF_FORMAT || rc == ERROR_MR_MID_NOT_FOUND) << d.at << " " << rc;
    }
    Put("ZERO.MSG", store, 0);
    EXPECT_EQ(DosGetMessage({}, text, 100, 5, "ZERO.MSG"), ERROR_MR_INV_MSGF_FORMAT);
}

}  // namespace
