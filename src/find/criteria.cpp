// The parameter block, the form's dates and times as numbers, and the tests of one file.
#include <string>

#include "base/format.h"
#include "base/mask.h"
#include "find/find.h"

// Turns the form's texts into numbers and bits once per search, then tests files against them.
// MakeCriteria parses a FindSpec into a FindCriteria, and PassesTests holds one file's packed
// dates, times, sizes, attributes and name against it. Form values and packed values are brought
// to the same decimal scales, so a plain integer comparison puts them in order. Each group of
// bounds has a flag that stays false while all its bounds are 0, and the group is then skipped.
FindSpec FindParams;

namespace {

// The dots stand at indexes 2 and 5, which both position tables below skip, so the same blank text
// serves dates and times.
const std::string BlankDate = "  .  .  ";

// Reads the digits at the given positions as one decimal number, a blank (or anything
// else that is no digit) counting as 0.
std::int32_t Digits(std::string_view text, const int (&positions)[6])
{
    std::int32_t value = 0;
    for (int p : positions) {
        // A position past the end counts as a blank, so a short or empty text gives 0 instead of
        // an out-of-bounds read.
        const char c = static_cast<std::size_t>(p) < text.size() ? text[static_cast<std::size_t>(p)] : ' ';
        value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return value;
}

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace

void FindSpecDefaults(FindSpec& params)
{
    params.mask = Blanks(FIND_MASK_LENGTH);
    params.basePath = Blanks(FIND_PATH_LENGTH);
    params.drives = Blanks(FIND_DRIVES_LENGTH);
    params.onlyCurrentDrive = "X";
    params.ignoreCase = "X";
    params.useBasePath = " ";
    params.minSize = params.maxSize = 0;
    params.minEaSize = params.maxEaSize = 0;
    params.attributes = Blanks(FIND_ATTR_LENGTH);
    params.findString = Blanks(FIND_STRING_LENGTH);
    for (std::string* date :
         {&params.writtenFrom, &params.writtenTo, &params.accessedFrom, &params.accessedTo, &params.createdFrom,
          &params.createdTo, &params.writtenTimeFrom, &params.writtenTimeTo, &params.accessedTimeFrom,
          &params.accessedTimeTo, &params.createdTimeFrom, &params.createdTimeTo})
        *date = BlankDate;
}

void ResetFind() { FindSpecDefaults(FindParams); }

bool IsChecked(const std::string& box) { return !box.empty() && box[0] == 'X'; }

std::int32_t ParseFormDate(std::string_view date)
{
    // Year digits come first so that later dates give larger numbers: 05.03.24 reads as 240305 and
    // becomes 1240305 with the century added.
    static const int YearMonthDay[6] = {6, 7, 3, 4, 0, 1};
    std::int32_t value = Digits(date, YearMonthDay);
    // This has to come before the century step, which would otherwise turn a blank date into the
    // bound 1000000.
    if (value == 0)
        return 0;
    // Read as 19YY, any to-date would exclude every file of this century.
    if (value / 10000 < 80)
        value += 100 * 10000;
    return value;
}

std::int32_t ParseFormTime(std::string_view time)
{
    static const int HourMinuteSecond[6] = {0, 1, 3, 4, 6, 7};
    return Digits(time, HourMinuteSecond);
}

std::int32_t FileDateValue(FDATE date)
{
    // The bits from 9 up count years from 1980, hence the 80: a year field of 44 with March 5
    // gives 1240305, equal to the form's 05.03.24.
    return static_cast<std::int32_t>(((date >> 9) + 80) * 10000 + DateMonth(date) * 100 + DateDay(date));
}

std::int32_t FileTimeValue(FTIME time)
{
    return static_cast<std::int32_t>(TimeHours(time) * 10000 + TimeMinutes(time) * 100 + TimeSeconds(time));
}

FindCriteria MakeCriteria(const FindSpec& params)
{
    FindCriteria c;
    c.findMask = TrimRight(params.mask);
    UpperText(c.findMask);
    c.text = TrimRight(params.findString);
    c.ignoreCase = IsChecked(params.ignoreCase);
    c.minSize = params.minSize;
    c.maxSize = params.maxSize;
    c.minEaSize = params.minEaSize;
    c.maxEaSize = params.maxEaSize;
    // The rows here and in the times table follow KIND_*, the order PassesTests uses for the
    // file's own values. All of them must change together, or a write date would be tested against
    // another kind's range.
    const std::string* dates[3][2] = {{&params.writtenFrom, &params.writtenTo},
                                      {&params.accessedFrom, &params.accessedTo},
                                      {&params.createdFrom, &params.createdTo}};
    const std::string* times[3][2] = {{&params.writtenTimeFrom, &params.writtenTimeTo},
                                      {&params.accessedTimeFrom, &params.accessedTimeTo},
                                      {&params.createdTimeFrom, &params.createdTimeTo}};
    for (int k = 0; k < 3; ++k) {
        c.dateFrom[k] = ParseFormDate(*dates[k][0]);
        c.dateTo[k] = ParseFormDate(*dates[k][1]);
        c.timeFrom[k] = ParseFormTime(*times[k][0]);
        c.timeTo[k] = ParseFormTime(*times[k][1]);
        // One bound of any kind switches on the date test for all three; kinds left blank still
        // pass, since their bounds are 0.
        c.dateFilter = c.dateFilter || c.dateFrom[k] != 0 || c.dateTo[k] != 0;
        c.timeFilter = c.timeFilter || c.timeFrom[k] != 0 || c.timeTo[k] != 0;
    }
    for (char letter : params.attributes) {
        switch (UpperChar(letter)) {
        case 'H': c.attrMask |= FILE_HIDDEN; break;
        case 'S': c.attrMask |= FILE_SYSTEM; break;
        case 'R': c.attrMask |= FILE_READONLY; break;
        case 'A': c.attrMask |= FILE_ARCHIVED; break;
        default: break;
        }
    }
    // All four letters ask for nothing: files without any attribute pass too.
    if (c.attrMask == (FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED))
        c.attrMask = 0;
    c.sizeFilter = c.minSize != 0 || c.maxSize != 0;
    c.eaFilter = c.minEaSize != 0 || c.maxEaSize != 0;
    return c;
}

namespace {

bool InRange(std::int32_t value, std::int32_t from, std::int32_t to)
{
    // Both ends are inclusive. Only the upper bound needs a test for 0, because the values
    // compared are not negative and a lower bound of 0 admits them anyway.
    return value >= from && (to == 0 || value <= to);
}

}  // namespace

bool PassesTests(const FindCriteria& c, const FileFindBuf& file)
{
    const FDATE dates[3] = {file.fdateLastWrite, file.fdateLastAccess, file.fdateCreation};
    const FTIME times[3] = {file.ftimeLastWrite, file.ftimeLastAccess, file.ftimeCreation};
    if (c.dateFilter) {
        for (int k = 0; k < 3; ++k)
            if (!InRange(FileDateValue(dates[k]), c.dateFrom[k], c.dateTo[k]))
                return false;
    }
    if (c.timeFilter) {
        // Times are tested apart from the dates: 09.00.00 to 17.00.00 means those hours on every
        // day in the date range, not one continuous span.
        for (int k = 0; k < 3; ++k)
            if (!InRange(FileTimeValue(times[k]), c.timeFrom[k], c.timeTo[k]))
                return false;
    }
    if (c.sizeFilter) {
        if (file.cbFile < c.minSize || (c.maxSize != 0 && file.cbFile > c.maxSize))
            return false;
    }
    if (c.eaFilter) {
        // With only a maximum set, a file without EAs still fails.
        if (file.cbList <= 4 || file.cbList < c.minEaSize || (c.maxEaSize != 0 && file.cbList > c.maxEaSize))
            return false;
    }
    // One shared bit is enough: H and S together accept a file that is only hidden.
    if (c.attrMask != 0 && (file.attrFile & c.attrMask) == 0)
        return false;
    return MatchMask(file.achName, c.findMask) == 1;
}
