// The texts of the EA viewer and of the Extended File Info box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "ea/viewer.h"
#include "os2/codepage.h"
#include "os2/dossession.h"

namespace {

// Pins, character for character, the strings that describe extended attributes and file details,
// blanks and cut-off marks included. MakeEa and AsciiValue build the attributes by hand, the tests
// gather them into an FeaList or pass raw value bytes, and the formatters' results are compared
// with literals or with sums of the column widths. Texts that depend on the code page need it set
// before the formatter runs.
Fea MakeEa(const std::string& name, std::vector<std::uint8_t> value, std::uint8_t flags = 0)
{
    return Fea{flags, name, std::move(value)};
}

// An EA of type 0xFFFD: the type word, the length word, the text.
std::vector<std::uint8_t> AsciiValue(const std::string& text)
{
    // Both words are stored low byte first, so "Hi" becomes FD FF 02 00 48 69. The length word
    // holds 16 bits; a text over 65535 bytes would lose its upper bits here.
    std::vector<std::uint8_t> v = {0xFD, 0xFF, static_cast<std::uint8_t>(text.size()),
                                   static_cast<std::uint8_t>(text.size() >> 8)};
    v.insert(v.end(), text.begin(), text.end());
    return v;
}

TEST(EaTypeText, TheTypeTable)
{
    // The type word is read low byte first, so {0xFF, 0xFD} is 0xFDFF and unknown. Values of one
    // byte or none hold no complete type word and must give the unknown text too.
    const struct {
        std::vector<std::uint8_t> value;
        const char* text;
    } rows[] = {
        {{0xFE, 0xFF}, "Length preceded binary"}, {{0xFD, 0xFF, 1, 0, 'x'}, "Length preceded ASCII"},
        {{0xFB, 0xFF}, "Length preceded bitmap"}, {{0xFA, 0xFF}, "Metafile"},
        {{0xF9, 0xFF}, "Length preceded icon"},   {{0xEE, 0xFF}, "EA name of assoc. data"},
        {{0xDF, 0xFF}, "Multi-value multi-type"}, {{0xDE, 0xFF}, "Multi-value single-type"},
        {{0xDD, 0xFF}, "ASN.1"},                  {{0xFF, 0xFD}, "Unknown EA type"},
        {{0xFD}, "Unknown EA type"},              {{}, "Unknown EA type"},
    };
    for (const auto& r : rows) EXPECT_EQ(EaTypeText(r.value), r.text);
}

TEST(EaLines, FiveLinesPerEaInListOrder)
{
    FeaList eas;
    eas.list.push_back(MakeEa(".LONGNAME", AsciiValue("Hi")));
    eas.list.push_back(MakeEa("B", {0xFE, 0xFF, 0x00, 0x41}, 0x80));
    const std::vector<std::string> hex = EaLines(eas, 1);
    // The second EA's lines start at index 5, which makes 7 its type line and 8 its data line.
    ASSERT_EQ(hex.size(), 10u);
    EXPECT_EQ(hex[0], "NAME: .LONGNAME");
    // Five fixed bytes, nine for the name, and six for the value with its two header words; the
    // number is right-aligned in six columns.
    EXPECT_EQ(hex[1], "SIZE:     20");  // 5 + 9 + 6
    EXPECT_EQ(hex[2], "TYPE: Length preceded ASCII" + std::string(59 - 27, ' '));
    EXPECT_EQ(hex[3], "DATA: FD FF 02 00 48 69 ");
    EXPECT_EQ(hex[4], "");
    // A critical EA: the mark from column 40 of its 59-column line.
    EXPECT_EQ(hex[7], "TYPE: Length preceded binary" + std::string(40 - 28, ' ') + "(Critical EA)" +
                          std::string(59 - 53, ' '));
    EXPECT_EQ(hex[7].substr(40, 13), "(Critical EA)");
    // As characters: a zero byte is a blank, every other byte its character.
    const std::vector<std::string> chars = EaLines(eas, 0);
    EXPECT_EQ(chars[3], std::string("DATA: \xFD\xFF\x02 Hi"));
    EXPECT_EQ(chars[8], std::string("DATA: \xFE\xFF A"));
}

TEST(EaLines, LongValuesHexStopsAt21000BytesCharactersShowAll)
{
    FeaList eas;
    eas.list.push_back(MakeEa("BIG", std::vector<std::uint8_t>(30000, 0x41)));
    const std::string hex = EaLines(eas, 1)[3];
    // The prefix takes 6 characters, each shown byte 3, and the closing " ..." 4: 63010 in all.
    EXPECT_EQ(hex.size(), 6 + 21000 * 3 + 4);
    // Two blanks, because the last byte brings its own trailing one before the mark's.
    EXPECT_EQ(hex.substr(hex.size() - 7), "41  ...");
    const std::string chars = EaLines(eas, 0)[3];
    EXPECT_EQ(chars, "DATA: " + std::string(30000, 'A'));
    // The longest value an EA can hold is shown whole as characters too.
    eas.list[0].value.assign(65535, 0x42);
    const std::string longest = EaLines(eas, 0)[3];
    // 65500 characters are expected before the mark, out of a value of 65535 bytes.
    EXPECT_EQ(longest, "DATA: " + std::string(65500, 'B') + " ...");
    // 5 + 3 for "BIG" + 65535.
    EXPECT_EQ(EaLines(eas, 0)[1], "SIZE: 65,543");
}

TEST(EaNameText, NamesTheCodePageCannotShow)
{
    // The expected bytes hold for this page only: the two UTF-8 bytes C3 A4 become the single byte
    // 84. What cannot be shown is escaped byte by byte, so one three-byte character yields three
    // escapes.
    SetActiveCodePage(437);
    const struct {
        std::string name;
        std::string shown;
    } rows[] = {
        {".TYPE", ".TYPE"},
        {"user.xdg.origin.url", "user.xdg.origin.url"},
        {"\xC3\xA4rger", "\x84rger"},                   // a umlaut of code page 437
        {"\xE5\xA0\xB1", "\\xE5\\xA0\\xB1"},             // a character the page has not
        {"a\xFF" "b", "a\\xFFb"},                        // no UTF-8
        {"tab\there", "tab\\x09here"},                   // a control character
        {"\xC3", "\\xC3"},                               // a sequence cut short
    };
    for (const auto& r : rows) EXPECT_EQ(EaNameText(r.name), r.shown) << r.name;
}

TEST(EaViewerTexts, TitleAndInformationLine)
{
    const std::string path = "C:\\" + std::string(97, 'p');
    ASSERT_EQ(path.size(), 100u);
    // A long path keeps its first 28 and last 27 characters, 60 with the " ... " between them.
    EXPECT_EQ(EaViewerTitle(path), " EA Data: " + path.substr(0, 28) + " ... " + path.substr(100 - 27));
    EXPECT_EQ(EaViewerTitle("C:\\A"), " EA Data: C:\\A");
    FeaList eas;
    eas.list.push_back(MakeEa("A", AsciiValue("x")));
    eas.list.push_back(MakeEa("B", std::vector<std::uint8_t>(2000, 1)));
    // The EAs take 5 + 1 + 5 = 11 and 5 + 1 + 2000 = 2006 bytes; the list's own 4-byte length
    // field brings 2017 to 2021.
    EXPECT_EQ(EaInfoLine(eas), " EA Count:   2   EA Length: 2,021 Bytes");
}

TEST(AppTypeText, EveryBitInItsOrder)
{
    // The lowest two bits are one number, so 3 is "PM-Window" and not the texts of 1 and 2 joined.
    // Further bits append their texts in ascending order without a separator; only the 32-bit text
    // brings a leading blank. 0x171B is 0x1000 + 0x400 + 0x200 + 0x100 + 0x10 + 8 + 3.
    const struct {
        std::uint16_t type;
        const char* text;
    } rows[] = {
        {0x0000, "Not Specified"},
        {0x0001, "Not Window Compatible"},
        {0x0002, "Window Compatible"},
        {0x0003, "PM-Window"},
        {0x0009, "Not Window CompatibleFamily Application"},
        {0x0010, "Dynamic-link Module"},
        {0x0020, "DOS"},
        {0x0040, "Physical Device Driver"},
        {0x0080, "Virtual Device Driver"},
        {0x0100, "Protected Memory DLL"},
        {0x0200, "Windows Real Mode"},
        {0x0400, "Windows Protected Mode"},
        {0x1000, "Windows 3.1 Protected Mode"},
        {0x4002, "Window Compatible 32-Bit"},
        {0x171B, "PM-WindowFamily ApplicationDynamic-link ModuleProtected Memory DLLWindows Real Mode"
                 "Windows Protected ModeWindows 3.1 Protected Mode"},
    };
    for (const auto& r : rows) EXPECT_EQ(AppTypeText(r.type), r.text) << r.type;
}

TEST(FileInfoLines, EveryLine)
{
    FileFindBuf f;
    f.cbFile = 1234567;
    // A list length of 4 is the bare length field with no EA behind it, and is shown as size 0.
    f.cbList = 4;
    f.attrFile = FILE_ARCHIVED | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;
    // Years since 1980 start at bit 9, the month at bit 5, the day at bit 0: 15, 7 and 5 pack to
    // 0x1EE5.
    f.fdateLastWrite = static_cast<FDATE>(((1995 - 1980) << 9) | (7 << 5) | 5);
    // Seconds are stored in units of two, so the 4 means 8 seconds: 09:05:08.
    f.ftimeLastWrite = static_cast<FTIME>((9 << 11) | (5 << 5) | 4);
    // Built with the same formatters, so this test checks where the stamps stand, not how a date
    // looks.
    const std::string stamp = FormatDate(f.fdateLastWrite, 0) + " " + FormatTime(f.ftimeLastWrite);
    const std::string none = FormatDate(0, 0) + " " + FormatTime(0);
    EXPECT_EQ(FileInfoLines("A.TXT", f, false, 0),
              (std::vector<std::string>{"Filename   : A.TXT", "", "File Size  : 1,234,567", "EA Size    : 0",
                                        "Attributes : shra", "", "Last Write : " + stamp, "Last Access: " + none,
                                        "Creation   : " + none}));
    f.cbList = 2017;
    f.attrFile = FILE_DIRECTORY;
    const std::vector<std::string> lines = FileInfoLines("C:\\BIN\\RUN", f, true, 0x0002);
    // The true argument adds a blank line and the application type to the usual nine lines.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[3], "EA Size    : 2,017");
    EXPECT_EQ(lines[4], "Attributes : d");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "Application Type: Window Compatible");
}

}  // namespace
