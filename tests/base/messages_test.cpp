/*
 * Checks the message texts at three levels: the raw bytes of the bound store, the retrieval that
 * builds a prefixed text from a message number, and the text for a system error code. The byte
 * test decodes the store with two small readers of its own, following the offsets from the header
 * to the tables and from there to the records, so it does not rely on the retrieval being right.
 * The retrieval test then reads the same store through DosGetMessage and GetMessageText. The last
 * test covers codes with and without a system message.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/messages.h"
#include "os2/dosfile.h"
#include "os2/msg.h"

namespace {

// Low byte first: the bytes 2A 00 give 42. The range is not checked, so the caller must keep at +
// 1 inside the span.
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

// The program's own texts, character for character.
const std::map<int, std::string> ProgramTexts = {
    {2104, " No entries selected"},
    {2106, " Cannot perform tree copy !||target directory belongs to the source directory"},
    {2107, " No file matches condition(s)"},
    {2108, " Resultlist empty|| Leaving FileFind mode"},
    {2110, " Array for file data exhausted"},
    {2111, " Directory no longer valid"},
    {2112, " No Extended Attributes related"},
    {2113, " Zero Length File"},
    {2114, " String not found"},
    {2115, " Marker not set"},
    {2116, " Target is no directory"},
    {2117, " No unassigned drive available"},
    {2118, " No list entries available"},
    {2119, " Directory already exists"},
    {2122, " ||Quick Format || Current drive must be A: or B:"},
    {2123, " Message text not found"},
};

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
    // The name offsets at 44 and 46 and the table offsets at 48 and 50 are read as fixed positions
    // for two files, so any other count ends the test here.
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
        // Both ranges hold 41 numbers, for example 2124 - 2084 + 1. The check is fatal because
        // count drives the loop below.
        ASSERT_EQ(count, static_cast<std::size_t>(c.last - c.first + 1)) << c.name;
        for (std::size_t m = 0; m < count; ++m) {
            // A table is a three-letter name, a 16-bit count and one 16-bit record offset per
            // message, so the offset for m = 2 is at table + 9.
            const std::size_t record = Word(s, table + 5 + 2 * m);
            EXPECT_EQ(Word(s, record), c.first + m) << c.name;
            // The length counts the type letter and the closing CR LF as well as the text, but not
            // the four bytes of number and length before them.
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
            const std::string bytes(s.begin() + record + 4, s.begin() + record + 4 + length);
            const int number = static_cast<int>(c.first + m);
            // Above 2096 each number missing from ProgramTexts, such as 2105 or 2109, must be the
            // bare type letter. Lower numbers without an entry get only the format checks above.
            if (const auto it = ProgramTexts.find(number); it != ProgramTexts.end()) {
                EXPECT_EQ(bytes, "E" + it->second + "\r\n") << number;
            } else if (number > 2096) {
                EXPECT_EQ(bytes, "E") << number << ": no text of its own";
            }
        }
    }
}

// What the retrieval reads back from those bytes.
TEST(MessageStore, RetrievalReadsTheStore)
{
    std::string text;
    // DosGetMessage puts the component and a four-digit number in place of the type letter and
    // keeps the CR LF, which GetMessageText drops in the cases below.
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
    for (const auto& c : cases) {
        EXPECT_EQ(GetMessageText(c.number, text, 511, c.file), 0) << c.number;
        EXPECT_EQ(text, c.text) << c.number;
    }
    // 2000 lies below the first KYP number, 42 just past the last UPM one.
    EXPECT_EQ(DosGetMessage({""}, text, 511, 2000, "KYPMSG.MSG", BoundMessageStore()), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(DosGetMessage({""}, text, 511, 42, "UPMKYP.MSG", BoundMessageStore()), ERROR_MR_MID_NOT_FOUND);
    // The old content shows that a failed call empties the text.
    text = "junk";
    EXPECT_EQ(GetMessageText(2104, text, 511, 3), 1);
    EXPECT_EQ(text, "");

    // The About lines fit the 76-column About box behind their prefix.
    for (int n = MSG_ABOUT_FIRST; n <= MSG_ABOUT_LAST; ++n) {
        ASSERT_EQ(GetMessageText(n, text, 511, MSGFILE_KYP), 0);
        EXPECT_LE(text.size() - text.find(':') - 1, 72u) << n;
    }
}

// The system's text for a code: OSO001.MSG (carried by the layer), its CR LF line
// breaks folded into "|" and a blank, the final CR LF dropped.
TEST(OsErrorText, TextsOfCodes)
{
    // The last two codes do not fit an unsigned 16-bit number and must still be printed whole; cut
    // to 16 bits, 70000 would read 4464.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {2, "SYS0002: The file cannot be found.| Check the name, the path and the drive."},
        {5, "SYS0005: Access is denied."},
        {112, "SYS0112: There is not enough space on the disk."},
        {9999, "Error: 9999"},  // in neither message file
        {70000, "Error: 70000"},
        {-27, "Error: -27"},
    };
    for (const auto& c : cases) EXPECT_STREQ(GetOsErrorText(c.code), c.text) << c.code;
    // One shared buffer: the next call replaces the text.
    const char* first = GetOsErrorText(5);
    const char* second = GetOsErrorText(2);
    EXPECT_EQ(first, second);
}

}  // namespace
