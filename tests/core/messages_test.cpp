/*
 * Checks the bound message store and the calls that read messages from it, from the system
 * messages and from message files on disk. The first test decodes the store's bytes with Word and
 * Zstring alone, so an error in the retrieval cannot hide an error in the data; the next ones
 * compare the texts that DosGetMessage, GetMessageText and GetOsErrorText give back. The last test
 * builds a small file in the same layout, finds it through DPATH, and then feeds the retrieval cut
 * and altered copies. It changes KYP_DRIVES and DPATH for the process and puts both back at the
 * end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/messages.h"
#include "os2/dosfile.h"
#include "os2/msg.h"

namespace {

// Reads two bytes with the low byte first, so 2A 00 gives 42. It has no bounds check: at + 1 must
// lie inside the span.
std::uint16_t Word(std::span<const std::uint8_t> s, std::size_t at)
{
    return static_cast<std::uint16_t>(s[at] | (s[at + 1] << 8));
}

std::string Zstring(std::span<const std::uint8_t> s, std::size_t at)
{
    std::string out;
    while (at < s.size() && s[at]) out += static_cast<char>(s[at++]);
    return out;
}

// Walks the bound store as the layout describes it, independently of the retrieval.
TEST(MessageStore, ByteLayout)
{
    const std::span<const std::uint8_t> s = BoundMessageStore();
    ASSERT_GT(s.size(), 42u);
    const std::uint8_t signature[10] = {0xFF, 'M', 'K', 'M', 'S', 'G', 'S', 'E', 'G', 0};
    EXPECT_TRUE(std::equal(signature, signature + 10, s.begin()));
    EXPECT_EQ(Word(s, 10), 1);
    EXPECT_EQ(Word(s, 12), 0);
    EXPECT_EQ(Word(s, 14), 42);
    EXPECT_EQ(s[41], 0xFF);
    // The file count is followed by that many name offsets and then as many table offsets. With
    // two files the names are at 44 and 46, which puts the tables at 48 and 50; a one-file store
    // has its table offset at 46.
    ASSERT_EQ(Word(s, 42), 2);
    EXPECT_EQ(Zstring(s, Word(s, 44)), "UPMKYP.MSG");
    EXPECT_EQ(Zstring(s, Word(s, 46)), "KYPMSG.MSG");

    const struct {
        const char* name;
        std::uint16_t first, last;
        std::size_t tableOffsetAt;
    } components[] = {{"UPM", 1, 41, 48}, {"KYP", 2084, 2124, 50}};
    for (const auto& c : components) {
        const std::size_t table = Word(s, c.tableOffsetAt);
        EXPECT_EQ(std::string(s.begin() + table, s.begin() + table + 3), c.name);
        const std::size_t count = Word(s, table + 3);
        ASSERT_EQ(count, static_cast<std::size_t>(c.last - c.first + 1)) << c.name;
        for (std::size_t m = 0; m < count; ++m) {
            // Record offsets start after the three letters of the name and the two-byte count,
            // hence table + 5.
            const std::size_t record = Word(s, table + 5 + 2 * m);
            EXPECT_EQ(Word(s, record), c.first + m) << c.name;
            // The length covers the type letter, the text and its CR LF, but not the four bytes of
            // number and length before them. It is bounded here because the reads below index up
            // to record + 4 + length - 1.
            const std::size_t length = Word(s, record + 2);
            ASSERT_GE(length, 1u);
            ASSERT_LE(record + 4 + length, s.size());
            EXPECT_EQ(s[record + 4], 'E');
            if (length > 1) {
                EXPECT_EQ(s[record + 4 + length - 2], '\r');
                EXPECT_EQ(s[record + 4 + length - 1], '\n');
                EXPECT_EQ(s[record + 5], ' ') << "texts begin with a blank";
            }
            if (c.first == 1) {
                EXPECT_EQ(length, 1u) << "UPM texts are empty";
            }
            if (c.first + m == 2104) {
                EXPECT_EQ(std::string(s.begin() + record + 4, s.begin() + record + 4 + length),
                          "E No entries selected\r\n");
            }
        }
    }
}

// What the retrieval reads back from those bytes.
TEST(MessageStore, RetrievalReadsTheStore)
{
    std::string text;
    // The stored type letter E is replaced by the identifier and a colon; the blank after the
    // colon is the one the stored text begins with.
    ASSERT_EQ(DosGetMessage({""}, text, 511, 2104, "KYPMSG.MSG", BoundMessageStore()), 0);
    EXPECT_EQ(text, "KYP2104: No entries selected\r\n");

    const struct {
        int number;
        int file;
        const char* text;
    } cases[] = {
        {2084, MSGFILE_KYP, "KYP2084: KYP/2  4.0 "},
        {2085, MSGFILE_KYP, "KYP2085:"},  // an empty line of the About box
        {2106, MSGFILE_KYP, "KYP2106: Cannot perform tree copy !||target directory belongs to the source directory"},
        {2122, MSGFILE_KYP, "KYP2122: ||Quick Format || Current drive must be A: or B:"},
        {2123, MSGFILE_KYP, "KYP2123: Message text not found"},
        {2124, MSGFILE_KYP, "KYP2124:"},
        {1, MSGFILE_UPM, "UPM0001:"},
        {41, MSGFILE_UPM, "UPM0041:"},
    };
    // GetMessageText drops the closing CR LF that DosGetMessage keeps, so the expected texts end
    // with their last character, such as the blank after 4.0.
    for (const auto& c : cases) {
        EXPECT_EQ(GetMessageText(c.number, text, 511, c.file), 0) << c.number;
        EXPECT_EQ(text, c.text) << c.number;
    }
    text = "junk";
    EXPECT_EQ(GetMessageText(2104, text, 511, 3), 1);
    EXPECT_EQ(text, "");

    // The About lines fit the 76-column About box behind their prefix.
    for (int n = MSG_ABOUT_FIRST; n <= MSG_ABOUT_LAST; ++n) {
        ASSERT_EQ(GetMessageText(n, text, 511, MSGFILE_KYP), 0);
        EXPECT_LE(text.size() - text.find(':') - 1, 72u) << n;
    }
}

TEST(SystemMessages, EveryLayerCodeHasAText)
{
    const std::uint16_t codes[] = {1,   2,   3,   4,   5,   6,   8,   12,  13,  15,  16,  17,  18,  19,  21,  23,
                                   25,  27,  29,  30,  31,  32,  33,  38,  50,  53,  54,  55,  65,  67,  80,  82,
                                   85,  86,  87,  88,  95,  108, 109, 110, 111, 112, 113, 114, 121, 122, 123, 124,
                                   125, 131, 132, 144, 145, 148, 164, 191, 206, 252, 253, 254, 255, 275, 276, 277,
                                   278, 282, 316, 317, 318, 319, 320, 321, 376, 385, 386, 387, 421, 460};
    for (std::uint16_t code : codes) {
        std::string text;
        ASSERT_EQ(DosGetMessage({""}, text, 3000, code, "OSO001.MSG"), 0) << code;
        char id[16];
        std::snprintf(id, sizeof id, "SYS%04u: ", code);
        EXPECT_EQ(text.rfind(id, 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
    }
}

TEST(SystemMessages, ErrorTextsAndFailures)
{
    EXPECT_STREQ(GetOsErrorText(2), "SYS0002: The file cannot be found.| Check the name, the path and the drive.");
    EXPECT_STREQ(GetOsErrorText(5), "SYS0005: Access is denied.");
    EXPECT_STREQ(GetOsErrorText(9999), "Error: 9999");

    std::string text;
    EXPECT_EQ(DosGetMessage({""}, text, 100, 2, "C:\\OS2\\SYSTEM\\OSO001.MSG"), 0);  // found by its name
    EXPECT_EQ(DosGetMessage({""}, text, 100, 2, "NET.MSG"), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(DosGetMessage({""}, text, 100, 2, "NOSUCH.MSG"), ERROR_MR_UN_ACC_MSGF);
    EXPECT_EQ(DosGetMessage({""}, text, 100, 9999, "OSO001.MSG"), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(DosGetMessage(std::vector<std::string>(10), text, 100, 2, "OSO001.MSG"), ERROR_MR_INV_IVCOUNT);
    // Ten characters hold just "SYS0002: T". The call reports the overflow but still hands over
    // the part that fits.
    EXPECT_EQ(DosGetMessage({""}, text, 10, 2, "OSO001.MSG"), ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(text, "SYS0002: T");
    EXPECT_EQ(DosGetMessage({""}, text, 511, 2000, "KYPMSG.MSG", BoundMessageStore()), ERROR_MR_MID_NOT_FOUND);
}

// A message file on DPATH in the store's layout, and damaged ones.
TEST(MessageFiles, FoundAlongDpath)
{
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("kyp_msg_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    // Both values are copied, since setenv may overwrite the storage getenv points to. The
    // pointers serve later just to tell an unset variable from an empty one.
    const char* oldDrives = std::getenv("KYP_DRIVES");
    const std::string savedDrives = oldDrives ? oldDrives : "";
    const char* oldDpath = std::getenv("DPATH");
    const std::string savedDpath = oldDpath ? oldDpath : "";
    setenv("KYP_DRIVES", ("C=" + dir.string()).c_str(), 1);
    setenv("DPATH", dir.c_str(), 1);
    Os2ReloadDriveTable();

    // One message file "TEST.MSG", component "TST", messages 5 (E, with an insertion) and 6 (I).
    std::vector<std::uint8_t> b(42, 0);
    const char sig[] = "\xFFMKMSGSEG";
    std::copy(sig, sig + 10, b.begin());
    // put grows the buffer when the field lies at its end, while append writes wherever the buffer
    // now ends. Their order therefore fixes the offsets: after the put at 46 the size is 48, where
    // the name goes, and its 9 bytes put the table at 57.
    auto put = [&](std::size_t at, std::size_t v) {
        if (b.size() < at + 2) b.resize(at + 2);
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto append = [&](std::string_view bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); };
    put(10, 1);
    put(14, 42);
    b[41] = 0xFF;
    put(42, 1);
    put(44, 48);  // name
    put(46, 57);  // table
    append("TEST.MSG");
    b.push_back(0);
    append("TST");
    put(60, 2);
    put(62, 66);
    const std::string r5 = "E Name %1\r\n";
    const std::string r6 = "I Info\r\n";
    // r5 is 11 bytes long, so the second record starts at 66 + 4 + 11 = 81.
    put(64, 66 + 4 + r5.size());
    put(66, 5);
    put(68, r5.size());
    append(r5);
    put(b.size(), 6);
    put(b.size(), r6.size());
    append(r6);
    ASSERT_EQ(Word(b, 64), 66 + 4 + r5.size());
    // The file is written in lower case and asked for in upper case, so the lookup has to ignore
    // case. The temporary stream closes at the end of the statement, before the first read.
    std::ofstream(dir / "test.msg", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());

    std::string text;
    EXPECT_EQ(DosGetMessage({"X.TXT"}, text, 100, 5, "TEST.MSG"), 0);
    EXPECT_EQ(text, "TST0005: Name X.TXT\r\n");
    EXPECT_EQ(DosGetMessage({}, text, 100, 6, "TEST.MSG"), 0);
    EXPECT_EQ(text, " Info\r\n");  // type I: no identifier in front
    EXPECT_EQ(DosGetMessage({}, text, 100, 7, "TEST.MSG"), ERROR_MR_MID_NOT_FOUND);

    // Damaged copies: every prefix of the file, and offsets pointing outside it.
    for (std::size_t cut = 0; cut < b.size(); ++cut) {
        std::ofstream(dir / "CUT.MSG", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), cut);
        const APIRET rc = DosGetMessage({}, text, 100, 6, "CUT.MSG");
        EXPECT_TRUE(rc == ERROR_MR_INV_MSGF_FORMAT || rc == ERROR_MR_MID_NOT_FOUND) << cut << " " << rc;
    }
    std::vector<std::uint8_t> bad = b;
    // Bytes 62 and 63 are the record offset of message 5; 0xFFFF points far behind the end of the
    // 93-byte file.
    bad[62] = 0xFF;
    bad[63] = 0xFF;
    std::ofstream(dir / "BAD.MSG", std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), bad.size());
    EXPECT_EQ(DosGetMessage({}, text, 100, 5, "BAD.MSG"), ERROR_MR_INV_MSGF_FORMAT);

    if (oldDrives) setenv("KYP_DRIVES", savedDrives.c_str(), 1); else unsetenv("KYP_DRIVES");
    if (oldDpath) setenv("DPATH", savedDpath.c_str(), 1); else unsetenv("DPATH");
    Os2ReloadDriveTable();
    std::filesystem::remove_all(dir);
}

}  // namespace
