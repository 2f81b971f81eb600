// Code pages 437 and 850 and UTF-8.
#include <gtest/gtest.h>

#include "os2/codepage.h"

namespace {

// Checks the two-way mapping between single bytes and Unicode characters, and then the UTF-8
// encoder and decoder. The conversion calls take no page argument and depend on the page last set
// with SetActiveCodePage, so a test selects its page before converting. The two code page tests
// put 437 back at the end, because the setting outlives the test that made it.
struct CpCase {
    std::uint16_t page;
    std::uint8_t byte;
    char32_t cp;
};

TEST(CodePage, GlyphsOfBothPages)
{
    const CpCase cases[] = {
        {437, 0x00, U' '},    {437, 0x01, U'☺'},    {437, 0x0F, U'☼'},    {437, 0x14, U'¶'},
        {437, 0x1B, U'←'},    {437, 0x1F, U'▼'},    {437, 0x7F, U'⌂'},    {437, 0x41, U'A'},
        {437, 0x84, U'ä'},    {437, 0x9E, U'₧'},    {437, 0xB3, U'│'},    {437, 0xC9, U'╔'},
        {437, 0xE1, U'ß'},    {437, 0xFE, U'■'},    {437, 0xFF, 0xA0},    {850, 0x01, U'☺'},
        {850, 0x9B, U'ø'},    {850, 0x9D, U'Ø'},    {850, 0xB5, U'Á'},    {850, 0xD5, U'ı'},
        {850, 0xF0, 0xAD},    {850, 0xF5, U'§'},    {850, 0xC9, U'╔'},    {850, 0x7F, U'⌂'},
    };
    for (const CpCase& c : cases) {
        SetActiveCodePage(c.page);
        EXPECT_EQ(CodePageToUnicode(c.byte), c.cp) << c.page << " byte " << int(c.byte);
    }
    SetActiveCodePage(437);
}

TEST(CodePage, EveryUpperByteRoundTrips)
{
    for (std::uint16_t page : {437, 850}) {
        SetActiveCodePage(page);
        EXPECT_EQ(ActiveCodePage(), page);
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::uint8_t back = 0;
            ASSERT_TRUE(UnicodeToCodePage(CodePageToUnicode(static_cast<std::uint8_t>(b)), back)) << page << " " << b;
            EXPECT_EQ(back, b) << page;
        }
        // Starts at 1 because byte 0 maps to a space, as the glyph table above shows, and a space
        // does not lead back to 0.
        for (int b = 1; b < 0x20; ++b) {
            std::uint8_t back = 0;
            ASSERT_TRUE(UnicodeToCodePage(CodePageToUnicode(static_cast<std::uint8_t>(b)), back));
            // In 850 the pilcrow and section sign have real places of their own.
            if (!(page == 850 && (b == 0x14 || b == 0x15))) {
                EXPECT_EQ(back, b) << page;
            }
        }
        std::uint8_t none = 0;
        EXPECT_FALSE(UnicodeToCodePage(U'報', none));
    }
    SetActiveCodePage(437);
    std::uint8_t b = 0;
    EXPECT_FALSE(UnicodeToCodePage(U'ø', b));  // 850 only
    SetActiveCodePage(999);                     // refused
    EXPECT_EQ(ActiveCodePage(), 437);
}

TEST(Utf8, EncodeAndDecode)
{
    for (char32_t cp : {U'A', U'ä', U'│', U'報', U'😀'}) {
        std::string s;
        AppendUtf8(s, cp);
        char32_t back = 0;
        EXPECT_EQ(DecodeUtf8(s, back), s.size());
        EXPECT_EQ(back, cp);
    }
    // In order: an overlong NUL, the surrogate U+D800, a three-byte sequence cut after two bytes,
    // a byte UTF-8 never uses, a lone continuation byte, and U+110000, one past the last code
    // point.
    const char* invalid[] = {"\xC0\x80", "\xED\xA0\x80", "\xE5\xA0", "\xFF", "\x80", "\xF4\x90\x80\x80"};
    for (const char* s : invalid) {
        // A preset value, to prove that a refused sequence leaves the output alone as well as
        // returning length 0.
        char32_t cp = 0x1234;
        EXPECT_EQ(DecodeUtf8(s, cp), 0u) << s;
        EXPECT_EQ(cp, 0x1234u);
    }
}

}  // namespace
