// The form's dates and times as numbers, the two-digit years, and each test of one
// file on records as the walk reports them.
#include <gtest/gtest.h>

#include <string>

#include "find/find.h"

namespace {

// A params as the form leaves it for a plain search: mask "*", attributes "SHRA".
FindSpec PlainParams()
{
    FindSpec params;
    // The defaults go in first, so the mask and attributes set below are the two fields that
    // differ from them.
    FindSpecDefaults(params);
    params.mask = "*";
    params.attributes = "SHRA";
    return params;
}

// Builds the record that each row of the one-file table starts from: written, accessed and created
// on 5 March 2024 at 12:00:00, 100 bytes long, with an EA list of 4 bytes. PackDate takes day,
// month, year. The size rows lean on the 100 bytes: a minimum of 100 passes and one of 101 does
// not, so a change here changes what those rows prove.
FileFindBuf File(const std::string& name)
{
    FileFindBuf f;
    f.achName = name;
    f.fdateLastWrite = f.fdateLastAccess = f.fdateCreation = PackDate(5, 3, 2024);
    f.ftimeLastWrite = f.ftimeLastAccess = f.ftimeCreation = PackTime(12, 0, 0);
    f.cbFile = 100;
    f.cbList = 4;
    return f;
}

TEST(FindDates, FormDatesAndTimesAsNumbers)
{
    // Each text goes through both parsers, because a date DD.MM.YY and a time HH.MM.SS share one
    // layout of three two-digit groups.
    struct Case {
        const char* text;
        std::int32_t date;  // ParseFormDate
        std::int32_t time;  // ParseFormTime of the same text
    };
    // A date becomes (year - 1900) * 10000 + month * 100 + day, so plain integer comparison orders
    // dates across the century: "15.06.95" gives 950615 and "01.01.00" gives 1000101. A time
    // becomes hour * 10000 + minute * 100 + second, so "15.06.95" read as a time is 150695. A
    // blank group or digit counts as zero, as in "  .  .95", which gives 950000. A text of nothing
    // but zeros gives 0 and not the 1000000 that the date formula would yield.
    const Case cases[] = {
        {"  .  .  ", 0, 0},
        // Not a date or time, and no bound either, as a blank one.
        {"00.00.00", 0, 0},
        {"15.06.95", 950615, 150695},
        {"01.01.80", 800101, 10180},
        {"31.12.99", 991231, 311299},
        {"01.01.00", 1000101, 10100},
        {"25.12.26", 1261225, 251226},
        {"31.12.79", 1791231, 311279},
        // The digits are not checked against the calendar.
        {"31.02.26", 1260231, 310226},
        {" 1.01.01", 1010101, 10101},
        {"  .  .95", 950000, 95},
        {"08.00.00", 1000008, 80000},
        {"23.59.58", 1585923, 235958},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFormDate(c.text), c.date) << c.text;
        EXPECT_EQ(ParseFormTime(c.text), c.time) << c.text;
    }
}

TEST(FindDates, TwoDigitYearsFrom80Are19YYAndBelow80Are20YY)
{
    for (int yy = 0; yy <= 99; ++yy) {
        char text[9];
        // Eight characters and the terminating null fill the nine bytes exactly, and %02d keeps
        // the leading zero that holds the groups in their columns.
        std::snprintf(text, sizeof text, "01.01.%02d", yy);
        const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
        // The 101 is 1 January, month 1 * 100 + day 1. At the turn of the window, 80 gives 800101
        // for 1980 and 79 gives 1790101 for 2079.
        EXPECT_EQ(ParseFormDate(text), (year - 1900) * 10000 + 101) << text;
        // The same scale as the files' dates, for every year a packed date holds up to 2079.
        if (year >= 1980) {
            // A bound from the form is compared with a file's date as a number, so both
            // conversions must agree; if one of them changed its base year, date filters would
            // pick the wrong files.
            EXPECT_EQ(ParseFormDate(text), FileDateValue(PackDate(1, 1, static_cast<unsigned>(year)))) << text;
        }
    }
}

TEST(FindDates, FileDatesAndTimesAsNumbers)
{
    // The values keep rising past the century, 950615 < 1010101 < 2071231, since years count on
    // from 1900 as 101 and 207 instead of starting again at 00.
    EXPECT_EQ(FileDateValue(PackDate(15, 6, 1995)), 950615);
    EXPECT_EQ(FileDateValue(PackDate(1, 1, 2001)), 1010101);
    EXPECT_EQ(FileDateValue(PackDate(31, 12, 2107)), 2071231);
    // A date the file system does not keep.
    EXPECT_EQ(FileDateValue(0), 800000);
    // The seconds used here are even because a packed time counts them in steps of two. A zero
    // time is midnight and gives 0, while the zero date above gives 800000: year 1980 with month 0
    // and day 0, below each real date.
    EXPECT_EQ(FileTimeValue(PackTime(9, 5, 8)), 90508);
    EXPECT_EQ(FileTimeValue(PackTime(23, 59, 58)), 235958);
    EXPECT_EQ(FileTimeValue(0), 0);
}

TEST(FindCriteriaTest, AttributeLettersGiveTheMaskAndAllFourGiveNone)
{
    struct Case {
        const char* letters;
        std::uint16_t mask;
    };
    // Neither the order nor the column of a letter matters, and blanks are skipped. A mask of 0
    // stands for no attribute test at all. That is why all four letters give 0 like four blanks
    // do: a mask with all four bits would turn away files that have no attribute set.
    const Case cases[] = {
        {"HR  ", FILE_HIDDEN | FILE_READONLY},
        {"SHRA", 0},
        {"ARHS", 0},
        {" S A", FILE_SYSTEM | FILE_ARCHIVED},
        {"H", FILE_HIDDEN},
        {"    ", 0},
    };
    for (const Case& c : cases) {
        FindSpec params = PlainParams();
        params.attributes = c.letters;
        EXPECT_EQ(MakeCriteria(params).attrMask, c.mask) << c.letters;
    }
}

TEST(FindCriteriaTest, FiltersAreOnOnlyForBoundsThatAreSet)
{
    const FindCriteria plain = MakeCriteria(PlainParams());
    // One true flag makes the whole expression true, so this fails if any of the four filters is
    // on without a bound.
    EXPECT_FALSE(plain.sizeFilter || plain.eaFilter || plain.dateFilter || plain.timeFilter);
    FindSpec params = PlainParams();
    // The mask loses its trailing blanks and is put in upper case, whereas the search text loses
    // the blanks but keeps its case, which matters when case is not ignored.
    params.mask = "*.txt   ";
    params.findString = "Needle  ";
    params.ignoreCase = " ";
    // Each of the four bounds that follow sets one end of one range, which shows that a single end
    // is enough to switch its filter on.
    params.maxSize = 10;
    params.minEaSize = 1;
    params.createdTo = "01.01.26";
    params.accessedTimeFrom = "08.00.00";
    const FindCriteria c = MakeCriteria(params);
    EXPECT_EQ(c.findMask, "*.TXT");
    EXPECT_EQ(c.text, "Needle");
    EXPECT_FALSE(c.ignoreCase);
    EXPECT_TRUE(c.sizeFilter && c.eaFilter && c.dateFilter && c.timeFilter);
    // The bounds are held per kind of date, so the kind must match the field that was set:
    // createdTo lands under KIND_CREATED as (2026 - 1900) * 10000 + 101, and accessedTimeFrom
    // under KIND_ACCESSED.
    EXPECT_EQ(c.dateTo[KIND_CREATED], 1260101);
    EXPECT_EQ(c.timeFrom[KIND_ACCESSED], 80000);
}

// One file against one change of the plain params.
struct TestCase {
    const char* what;
    // Plain function pointers, so the lambdas in the table must not capture anything; each row has
    // to bring its own constants.
    void (*setParams)(FindSpec&);
    void (*setFile)(FileFindBuf&);
    bool passes;
};

TEST(FindCriteriaTest, EachTestOnOneFile)
{
    // Attributes pass when the file has at least one of the wanted bits, so HR takes a read-only
    // file that is also archived. An EA bound turns away lists of 0 and 4 bytes even below the
    // maximum, as neither holds an attribute. Names match without regard to case: a.txt fits
    // *.TXT. Dates compare as numbers, so from 31.02.26, 1260231, leaves out 28 February, 1260228,
    // and lets in 1 March, 1260301. A creation date of zero counts as 800000 and fails a bound of
    // 950101.
    const TestCase cases[] = {
        {"defaults let every file pass", [](FindSpec&) {}, [](FileFindBuf&) {}, true},
        {"a file without attributes passes SHRA", [](FindSpec&) {}, [](FileFindBuf& f) { f.attrFile = 0; }, true},
        {"HR: hidden", [](FindSpec& s) { s.attributes = "HR  "; },
         [](FileFindBuf& f) { f.attrFile = FILE_HIDDEN; }, true},
        {"HR: read-only", [](FindSpec& s) { s.attributes = "HR  "; },
         [](FileFindBuf& f) { f.attrFile = FILE_READONLY | FILE_ARCHIVED; }, true},
        {"HR: system only", [](FindSpec& s) { s.attributes = "HR  "; },
         [](FileFindBuf& f) { f.attrFile = FILE_SYSTEM; }, false},
        {"HR: no attribute", [](FindSpec& s) { s.attributes = "HR  "; }, [](FileFindBuf& f) { f.attrFile = 0; },
         false},
        {"EA filter: an empty list", [](FindSpec& s) { s.maxEaSize = 100; }, [](FileFindBuf& f) { f.cbList = 4; },
         false},
        {"EA filter: no list", [](FindSpec& s) { s.maxEaSize = 100; }, [](FileFindBuf& f) { f.cbList = 0; },
         false},
        {"EA filter: within", [](FindSpec& s) { s.maxEaSize = 100; }, [](FileFindBuf& f) { f.cbList = 50; },
         true},
        {"EA filter: above the maximum", [](FindSpec& s) { s.maxEaSize = 100; },
         [](FileFindBuf& f) { f.cbList = 101; }, false},
        {"EA filter: the minimum counts the list's header", [](FindSpec& s) { s.minEaSize = 20; },
         [](FileFindBuf& f) { f.cbList = 20; }, true},
        {"size below the minimum", [](FindSpec& s) { s.minSize = 101; }, [](FileFindBuf&) {}, false},
        {"size at the minimum", [](FindSpec& s) { s.minSize = 100; }, [](FileFindBuf&) {}, true},
        {"size above the maximum", [](FindSpec& s) { s.maxSize = 99; }, [](FileFindBuf&) {}, false},
        // 5 GiB is 1 GiB in 32 bits, which would miss a minimum of 4 GiB and pass a
        // maximum of 4 GiB - 1.
        {"5 GiB above a minimum past 32 bits", [](FindSpec& s) { s.minSize = 4294967297ull; },
         [](FileFindBuf& f) { f.cbFile = 5ull << 30; }, true},
        {"5 GiB above the largest 32-bit maximum", [](FindSpec& s) { s.maxSize = 4294967295ull; },
         [](FileFindBuf& f) { f.cbFile = 5ull << 30; }, false},
        {"the name against the mask", [](FindSpec& s) { s.mask = "*.TXT"; }, [](FileFindBuf&) {}, true},
        {"a name the mask misses", [](FindSpec& s) { s.mask = "*.TXT"; },
         [](FileFindBuf& f) { f.achName = "a.txt.bak"; }, false},
        {"to-date of this year passes a file of 2026", [](FindSpec& s) { s.writtenTo = "31.12.26"; },
         [](FileFindBuf& f) { f.fdateLastWrite = PackDate(1, 6, 2026); }, true},
        {"to-date of 2025 excludes a file of 2026", [](FindSpec& s) { s.writtenTo = "31.12.25"; },
         [](FileFindBuf& f) { f.fdateLastWrite = PackDate(1, 6, 2026); }, false},
        {"from-date of 1995 passes a file of 2001", [](FindSpec& s) { s.writtenFrom = "01.01.95"; },
         [](FileFindBuf& f) { f.fdateLastWrite = PackDate(1, 1, 2001); }, true},
        {"from-date of 1995 excludes a file of 1994", [](FindSpec& s) { s.writtenFrom = "01.01.95"; },
         [](FileFindBuf& f) { f.fdateLastWrite = PackDate(31, 12, 1994); }, false},
        {"from 31.02.26 excludes 28 February", [](FindSpec& s) { s.writtenFrom = "31.02.26"; },
         [](FileFindBuf& f) { f.fdateLastWrite = PackDate(28, 2, 2026); }, false},
        {"from 31.02.26 passes 1 March", [](FindSpec& s) { s.writtenFrom = "31.02.26"; },
         [](FileFindBuf& f) { f.fdateLastWrite = PackDate(1, 3, 2026); }, true},
        {"no creation date kept, creation from 1995", [](FindSpec& s) { s.createdFrom = "01.01.95"; },
         [](FileFindBuf& f) { f.fdateCreation = f.ftimeCreation = 0; }, false},
        {"no creation date kept, no creation bound", [](FindSpec& s) { s.writtenFrom = "01.01.95"; },
         [](FileFindBuf& f) { f.fdateCreation = f.ftimeCreation = 0; }, true},
        {"a birth date within the creation range",
         [](FindSpec& s) {
             // The file's value 1261225 lies between 1261201 and 1261231.
             s.createdFrom = "01.12.26";
             s.createdTo = "31.12.26";
         },
         [](FileFindBuf& f) { f.fdateCreation = PackDate(25, 12, 2026); }, true},
        {"written 07.59.58 before 08.00.00", [](FindSpec& s) { s.writtenTimeFrom = "08.00.00"; },
         [](FileFindBuf& f) { f.ftimeLastWrite = PackTime(7, 59, 58); }, false},
        {"written at 08.00.00",
         [](FindSpec& s) {
             // Both ends of a time window belong to it: 80000 passes here, and 170000 in the next
             // row.
             s.writtenTimeFrom = "08.00.00";
             s.writtenTimeTo = "17.00.00";
         },
         [](FileFindBuf& f) { f.ftimeLastWrite = PackTime(8, 0, 0); }, true},
        {"written at 17.00.00 on another day",
         [](FindSpec& s) {
             s.writtenTimeFrom = "08.00.00";
             s.writtenTimeTo = "17.00.00";
         },
         [](FileFindBuf& f) {
             // The time is tested apart from the date, so a file of 1999 passes a window that
             // names no day.
             f.fdateLastWrite = PackDate(1, 1, 1999);
             f.ftimeLastWrite = PackTime(17, 0, 0);
         },
         true},
        {"written at 17.00.02",
         [](FindSpec& s) {
             // The next packed time after the end of the window, 170002 against 170000, is already
             // outside.
             s.writtenTimeFrom = "08.00.00";
             s.writtenTimeTo = "17.00.00";
         },
         [](FileFindBuf& f) { f.ftimeLastWrite = PackTime(17, 0, 2); }, false},
        {"a time window of another kind leaves last write alone",
         [](FindSpec& s) { s.accessedTimeTo = "13.00.00"; },
         [](FileFindBuf& f) { f.ftimeLastWrite = PackTime(18, 0, 0); }, true},
    };
    for (const TestCase& c : cases) {
        // Params and file are made anew for each row, so no change leaks into the next one, and
        // the criteria are built after setParams has run.
        FindSpec params = PlainParams();
        c.setParams(params);
        FileFindBuf file = File("a.txt");
        c.setFile(file);
        EXPECT_EQ(PassesTests(MakeCriteria(params), file), c.passes) << c.what;
    }
}

TEST(FindCriteriaTest, DefaultsAndResetKeepNothingOfTheLastSearch)
{
    // FindParams is shared by the whole program. The three fields are first given values other
    // than their defaults, so a reset that skipped one of them would fail below.
    FindParams.mask = "*.C";
    FindParams.minSize = 7;
    FindParams.onlyCurrentDrive = " ";
    ResetFind();
    // An empty mask is a full field of blanks, not an empty string, and an empty date or time
    // keeps its two dots.
    EXPECT_EQ(FindParams.mask, std::string(FIND_MASK_LENGTH, ' '));
    EXPECT_EQ(FindParams.minSize, 0u);
    EXPECT_TRUE(IsChecked(FindParams.onlyCurrentDrive));
    EXPECT_TRUE(IsChecked(FindParams.ignoreCase));
    EXPECT_FALSE(IsChecked(FindParams.useBasePath));
    EXPECT_EQ(FindParams.writtenFrom, "  .  .  ");
    EXPECT_EQ(FindParams.createdTimeTo, "  .  .  ");
    EXPECT_EQ(FindParams.attributes, "    ");
}

}  // namespace
