/*
 * Checks the functions that turn numbers, dates, times, names and paths into the texts shown in
 * fixed columns. Most tests walk a table of inputs and exact expected strings, blanks included,
 * because a text of the wrong width would shift the columns beside it. Letters beyond ASCII are
 * written as code-page bytes, so the case tests compare byte values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/format.h"

namespace {

// The width counts digits, not characters: separators of a grouped number come on top of it.
struct NumberCase {
    std::uint64_t value;
    int width;
    unsigned style;
    const char* text;
};

TEST(FormatNumber, TableOfCases)
{
    // Width 5 grouped gives 5 + 4 / 3 = 6 characters, so 1500 becomes " 1,500". Zero padding fills
    // the digit places before grouping, which turns 5 at width 4 into "0,005". Left-aligned texts
    // get no padding and can be shorter than the field.
    const NumberCase cases[] = {
        // plain: right-aligned, blank-padded
        {0, 1, NumPlain, "0"},
        {2, 1, NumPlain, "2"},
        {42, 4, NumPlain, "  42"},
        {1234, 4, NumPlain, "1234"},
        // grouped: width + (width - 1) / 3 characters whatever the value
        {1234567, 10, NumGrouped, "    1,234,567"},
        {5, 10, NumGrouped, "            5"},
        {123456789, 9, NumGrouped, "123,456,789"},
        {1500, 5, NumGrouped, " 1,500"},
        {0, 5, NumGrouped, "     0"},
        {999, 7, NumGrouped, "      999"},
        {1000, 7, NumGrouped, "    1,000"},
        {1000000, 7, NumGrouped, "1,000,000"},
        {12, 8, NumGrouped, "        12"},
        // separator "." and zero padding
        {1234567, 7, NumGrouped | NumDotGroups, "1.234.567"},
        {7, 2, NumZeroPad, "07"},
        {5, 4, NumZeroPad | NumGrouped, "0,005"},
        // left-aligned
        {5, 4, NumLeft, "5"},
        {1234, 4, NumLeft, "1234"},
        {1500, 7, NumLeft | NumGrouped, "1,500"},
        // width 0: as wide as the value
        {1234567, 0, NumGrouped, "1,234,567"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.width, c.style), c.text)
            << c.value << " width " << c.width << " style " << c.style;
    }
}

// Values with more digits than their field keep the field's width and show a unit.
TEST(FormatNumber, ValuesBeyondTheFieldShowAUnit)
{
    // The value is divided by 1024 until number and unit letter fit the whole field, and the
    // remainder is dropped. 1953125000 at width 7 has 9 characters: "1,907,348K" needs 10, so the
    // next step gives "1,862M" with three blanks before it. When even T is too long, as at width 5
    // for the largest value, the field is filled with stars.
    const NumberCase cases[] = {
        // 4 GiB and more in the 13-column size field of the file list
        {4294967296ull, 10, NumGrouped, "4,294,967,296"},
        {12345678901ull, 10, NumGrouped, "  12,056,327K"},
        {10000000000ull, 10, NumGrouped, "   9,765,625K"},
        {1ull << 62, 10, NumGrouped, "   4,194,304T"},
        // 9-column byte figures of the status panel
        {1234567890ull, 9, NumGrouped, " 1,205,632K"},
        // 7-column KB figures: a 2 TB disk
        {1953125000ull, 7, NumGrouped, "   1,862M"},
        {10000000ull, 7, NumGrouped, "   9,765K"},
        {99999, 4, NumPlain, " 97K"},
        {UINT64_MAX, 10, NumGrouped, "  16,777,215T"},
        {UINT64_MAX, 9, NumPlain, "16777215T"},
        {UINT64_MAX, 5, NumPlain, "*****"},
        {10, 1, NumPlain, "*"},
        {12345678901ull, 10, NumGrouped | NumLeft, "12,056,327K"},
        {1048576, 2, NumPlain, "1M"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.width, c.style), c.text)
            << c.value << " width " << c.width << " style " << c.style;
    }
}

TEST(FormatNumber, GroupedLengthDoesNotDependOnTheValue)
{
    for (int width = 1; width <= 13; ++width) {
        // One separator for each full group of three digits behind the first digit: width 13 gives
        // 13 + 12 / 3 = 17. The values reach from a single digit to 20, so plain, unit and star
        // results must all keep to it.
        const std::size_t expected = static_cast<std::size_t>(width + (width - 1) / 3);
        for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{999}, std::uint64_t{1000},
                                std::uint64_t{123456789}, std::uint64_t{98765432109876}, UINT64_MAX}) {
            EXPECT_EQ(FormatNumber(v, width, NumGrouped).size(), expected) << v << " width " << width;
            EXPECT_EQ(FormatNumber(v, width, NumPlain).size(), static_cast<std::size_t>(width));
        }
    }
}

// Takes the full year, while the text shows its last two digits, so 2107 reads "07".
struct DateCase {
    unsigned day, month, year;
    const char* text;
};

TEST(FormatDate, TableOfCases)
{
    // The day is padded with a blank and the month with a zero. The packed year counts from 1980
    // in seven bits, which makes 1980 and 2107 the two ends of the range.
    const DateCase cases[] = {
        {5, 7, 1995, " 5.07.95"},
        {1, 1, 2000, " 1.01.00"},
        {31, 12, 1999, "31.12.99"},
        {10, 10, 2010, "10.10.10"},
        {1, 1, 1980, " 1.01.80"},
        {29, 2, 2107, "29.02.07"},
        {9, 11, 2024, " 9.11.24"},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(FormatDate(PackDate(c.day, c.month, c.year), 0), c.text) << c.text;
    }
    // A file system that keeps no date reports 0.
    EXPECT_EQ(FormatDate(0, 0), " 0.00.80");
}

TEST(FormatDate, TodayOnlyWithTheFlagAndTheSameDay)
{
    // Passed as the third argument, so these checks do not depend on the clock. The three dates
    // that follow differ from it in the year, the day and the month alone, so a comparison that
    // skips one part is noticed. " Today  " has eight characters like a date and keeps the
    // column's width.
    const FDATE today = PackDate(14, 3, 2025);
    EXPECT_EQ(FormatDate(today, 1, today), " Today  ");
    EXPECT_EQ(FormatDate(today, 0, today), "14.03.25");
    EXPECT_EQ(FormatDate(PackDate(14, 3, 2024), 1, today), "14.03.24");
    EXPECT_EQ(FormatDate(PackDate(13, 3, 2025), 1, today), "13.03.25");
    EXPECT_EQ(FormatDate(PackDate(14, 4, 2025), 1, today), "14.04.25");
    // An unreadable clock makes no date today, not even a zero date.
    EXPECT_EQ(FormatDate(0, 1, 0), " 0.00.80");
    // The real clock.
    EXPECT_EQ(FormatDate(TodayDate(), 1), " Today  ");
    // TodayDate gives 0 for a clock that cannot be read, so a working clock must give something
    // else.
    EXPECT_NE(TodayDate(), 0);
}

struct TimeCase {
    unsigned hours, minutes, seconds;
    const char* text;
};

TEST(FormatTime, TableOfCases)
{
    // Seconds are stored halved: 1 / 2 is 0, so 12:30:01 comes back as "12.30.00". The hour is
    // padded with a blank, the other two parts with zeros.
    const TimeCase cases[] = {
        {9, 5, 8, " 9.05.08"},
        {0, 0, 0, " 0.00.00"},
        {23, 59, 58, "23.59.58"},
        {12, 30, 1, "12.30.00"},  // two-second resolution
        {10, 10, 10, "10.10.10"},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(FormatTime(PackTime(c.hours, c.minutes, c.seconds)), c.text) << c.text;
    }
}

TEST(Case, UpperCharConvertsLettersAndTheThreeUmlauts)
{
    // Goes through all 256 byte values, so a change to a byte outside the letters and the three
    // umlauts is caught too. Results are compared as unsigned char, since plain char may be signed
    // and would turn 0x8E negative.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const auto up = static_cast<unsigned char>(UpperChar(ch));
        if (c >= 'a' && c <= 'z') {
            EXPECT_EQ(up, c - 'a' + 'A');
        } else if (c == 0x84) {
            EXPECT_EQ(up, 0x8E);
        } else if (c == 0x94) {
            EXPECT_EQ(up, 0x99);
        } else if (c == 0x81) {
            EXPECT_EQ(up, 0x9A);
        } else {
            EXPECT_EQ(up, c) << "byte " << c;
        }
    }
}

TEST(Case, UpperAndLowerTextInPlace)
{
    struct Case {
        std::string text, upper, lower;
    };
    // The umlaut rows run both ways, so the two functions must use the same three pairs.
    const Case cases[] = {
        {"readme.txt", "README.TXT", "readme.txt"},
        {"MiXeD_09-~", "MIXED_09-~", "mixed_09-~"},
        {"\x84\x94\x81", "\x8E\x99\x9A", "\x84\x94\x81"},
        {"\x8E\x99\x9A", "\x8E\x99\x9A", "\x84\x94\x81"},
        // other code-page letters (é 0x82, É 0x90) stay as they are
        {"\x82\x90", "\x82\x90", "\x82\x90"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string up = c.text;
        std::string low = c.text;
        // Comparing addresses shows that the text is changed in place and a reference to the same
        // string comes back, not to a copy.
        EXPECT_EQ(&UpperText(up), &up);
        EXPECT_EQ(up, c.upper);
        EXPECT_EQ(&LowerText(low), &low);
        EXPECT_EQ(low, c.lower);
    }
}

}  // namespace

TEST(ShortenPath, KeepsShortTextsAndCutsTheMiddleOfLongOnes)
{
    // Of the 60 characters allowed, " ... " takes 5 and 55 are left: 28 from the front and 27 from
    // the end, the odd one going to the front.
    const std::string hundred = std::string(50, 'a') + std::string(50, 'z');
    const std::string shown = ShortenPath(hundred, 60);
    EXPECT_EQ(shown, std::string(28, 'a') + " ... " + std::string(27, 'z'));
    EXPECT_EQ(shown.size(), 60u);
    EXPECT_EQ(ShortenPath("C:\\SHORT", 60), "C:\\SHORT");
    // A text exactly as long as the limit is not shortened.
    EXPECT_EQ(ShortenPath(std::string(61, 'x'), 61), std::string(61, 'x'));
    EXPECT_EQ(ShortenPath("ABCDEFGHIJ", 9), "AB ... IJ");
    // Four characters have no room for the five of the separator, so the text is simply cut off.
    EXPECT_EQ(ShortenPath("ABCDEFGHIJ", 4), "ABCD");
}
