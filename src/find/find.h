// File Find: files on one drive or a set of drives that meet every criterion of the
// form " File Find " (a name mask, size and EA-size ranges, attributes, ranges of the
// three dates and of their times of day, a text contained in the file) go into the
// active panel's entry array, named by their full paths; the panel then shows them in
// File Find mode (panel/state.h findResults).
//
// The search descends into every subdirectory below its start, whatever the names;
// directories themselves are never results, and symbolic links are never entered. The
// directories are listed by the layer's tree walk on worker threads, but the files are
// tested and kept in the order of a plain recursive walk that enters each
// subdirectory where its listing meets it, so the results, and the ones kept when the
// entry array is full, are the same as such a walk gives.
//
// A date is compared as the number (year - 1900) x 10000 + month x 100 + day; the form's
// two-digit years 80 to 99 are 1980 to 1999 and 00 to 79 are 2000 to 2079 (packed dates
// begin in 1980). A time of day is hours x 10000 + minutes x 100 + seconds. A bound of 0
// excludes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os2/dosfile.h"

struct EntryArray;

// ---- The parameter block ---------------------------------------------------------

// Field lengths: texts are held padded with blanks to these lengths, as the form edits
// them; check boxes are "X" (checked) or " ".
constexpr std::size_t FIND_MASK_LENGTH = 260;
constexpr std::size_t FIND_PATH_LENGTH = 260;
constexpr std::size_t FIND_DRIVES_LENGTH = 26;
constexpr std::size_t FIND_ATTR_LENGTH = 4;
constexpr std::size_t FIND_STRING_LENGTH = 40;
constexpr std::size_t FIND_DATE_LENGTH = 8;  // "DD.MM.YY" and "HH.MM.SS"

// The criteria as the user fills them in, kept from one search to the next.
struct FindSpec {
    std::string mask;              // file-name mask, upper case
    std::string basePath;          // where the search starts when useBasePath is checked
    std::string drives;            // drive letters searched unless onlyCurrentDrive; blanks skipped
    std::string onlyCurrentDrive;  // search only the current drive
    std::string ignoreCase;        // the text search ignores case
    std::string useBasePath;       // start at basePath instead of the root
    std::uint64_t minSize = 0, maxSize = 0;      // bytes; 0 = no bound
    std::uint32_t minEaSize = 0, maxEaSize = 0;  // EA-list size in bytes; 0 = no bound
    std::string attributes;        // H, R, S, A in any order, blanks allowed
    std::string findString;        // text a file must contain; blank = none
    // Dates DD.MM.YY of last write, last access and creation; "  .  .  " = no bound.
    std::string writtenFrom, writtenTo, accessedFrom, accessedTo, createdFrom, createdTo;
    // Times of day HH.MM.SS of the same three kinds.
    std::string writtenTimeFrom, writtenTimeTo, accessedTimeFrom, accessedTimeTo, createdTimeFrom,
        createdTimeTo;
};

// The program's parameter block.
extern FindSpec FindParams;

// The initial values: every text blank (padded), the dates and times "  .  .  ",
// onlyCurrentDrive and ignoreCase checked, useBasePath not, the sizes 0.
void FindSpecDefaults(FindSpec& params);
// FindParams as at start-up.
void ResetFind();

// Whether a check box text is checked.
bool IsChecked(const std::string& box);

// ---- Dates and times ---------------------------------------------------------------

// A form date DD.MM.YY as (year - 1900) x 10000 + month x 100 + day, every blank counted
// as the digit 0; YY from 00 to 79 is 2000 to 2079. A date whose six digits are all 0
// (the blank date, also "00.00.00") gives 0: no bound. The digits are not checked
// against the calendar: 31.02.26 lies between 28.02.26 and 01.03.26.
std::int32_t ParseFormDate(std::string_view date);
// A form time HH.MM.SS as the number HHMMSS, blanks counted as 0.
std::int32_t ParseFormTime(std::string_view time);
// The value of a packed date on the same scale: (year - 1900) x 10000 + month x 100 +
// day; a date the file system does not keep (0) is 800000.
std::int32_t FileDateValue(FDATE date);
// A packed time as HHMMSS.
std::int32_t FileTimeValue(FTIME time);

// ---- The criteria of one search ----------------------------------------------------

enum : int { KIND_WRITTEN = 0, KIND_ACCESSED = 1, KIND_CREATED = 2 };

struct FindCriteria {
    std::string findMask;    // the mask, trailing blanks removed
    std::string text;        // the text searched for (TextSearchText)
    bool ignoreCase = true;  // IgnoreCase
    std::uint64_t minSize = 0, maxSize = 0;
    std::uint32_t minEaSize = 0, maxEaSize = 0;
    std::int32_t dateFrom[3] = {}, dateTo[3] = {};  // by KIND_*
    std::int32_t timeFrom[3] = {}, timeTo[3] = {};
    std::uint16_t attrMask = 0;  // FILE_* bits; 0 = no attribute filter (also for all four)
    bool sizeFilter = false, eaFilter = false, dateFilter = false, timeFilter = false;
};
FindCriteria MakeCriteria(const FindSpec& params);

// The tests of one file short of the text, in their order: dates, times (only after
// the dates passed), size, EA size (the file must have EAs: a list above 4 bytes),
// attributes (at least one bit shared with the mask), the name (MatchMask).
bool PassesTests(const FindCriteria& criteria, const FileFindBuf& file);

// ---- The search ----------------------------------------------------------------------

// What one search works with and where it reports.
struct FindRun {
    FindCriteria criteria;
    EntryArray* entries = nullptr;
    int findCount = 1;   // the entry index the next match is stored at
    int findCancel = 0;  // RC_CANCELLED once the user has cancelled
    int maxMatches = 0;  // the array's limit (MaxEntries when 0)
    bool full = false;   // the limit was reached: the walk stopped there
    // Names are stored without their drive letter ("\DIR\A.TXT").
    bool noDriveLetter = false;
    // Shown before each directory is searched and each file's text is searched (path
    // with a trailing backslash, or the file's name).
    std::function<void(const std::string& path)> showPath;
    // Told of each match as it is stored (its number from 1 and its name).
    std::function<void(int number, const std::string& name)> showMatch;
    // Polled once per directory, once per entry and once per block of a text search;
    // true stops the search.
    std::function<bool()> cancelled;
    // A directory that could not be listed (its code and search pattern); null: the
    // error box.
    std::function<void(APIRET rc, const std::string& pattern)> showError;
};

// Searches the directory path and everything below it, storing each match at
// run.findCount and counting on. A start that does not exist is silent; another error
// of a directory listing is shown in the error box with the search pattern (the path,
// "\" and "*"), and the search goes on with the other directories. A file that cannot
// be opened or read for the text search does not match. Returns run.findCancel.
int SearchTree(FindRun& run, const std::string& path);

// The whole search params ask for: the boxes "File Find" and "Last Match" while it runs, the
// matches stored in entries 1..n (every old name freed), message 2110 when the array is
// full, the matches sorted (by size, then in the panel's order), n stored in count.
// Sets TextSearchText and IgnoreCase from the form. Returns 0, or RC_CANCELLED when the
// user stopped it (the matches found until then are kept and sorted).
int FileFind(EntryArray& entries, int& count, FindSpec& params);

// ---- The form ------------------------------------------------------------------------

// Refreshes basePath (the current directory of the current drive), drives (the
// existing letters, A: and B: blanked) and a blank attributes ("SHRA"), then shows the
// form " File Find " and edits params in place. A base path typed as a host path ("/srv")
// becomes the drive path that holds it; one on no drive shows why and the form comes
// back. Returns the key that ended the form (13, or 27 for Esc).
int FileFindForm(FindSpec& params);
