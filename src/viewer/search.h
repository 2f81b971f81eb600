// Searching files for a text or a byte sequence: the viewer's Find and Next, the search
// in marked files and File Find all go through SearchInFile.
//
// A pattern has two comparison forms of the same length: a byte matches position i when
// it equals either form's byte i. A text searched without regard to case has the
// program's upper-case and lower-case forms (UpperChar, LowerChar); a text with case kept
// and a byte sequence have the same bytes twice. Matching restarts at every position, so
// overlapping starts ("AAB" in "AAAB") are never missed, and a match may straddle the
// blocks the file is read in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os2/dosfile.h"

// ---- Patterns --------------------------------------------------------------------

struct SearchForms {
    std::string upper;  // with case kept: the bytes themselves
    std::string lower;  // same length as upper
};

// The forms of a text (trailing blanks removed first, as fields hold texts padded).
SearchForms TextForms(std::string_view text, bool ignoreCase);
// The forms of a byte sequence: the bytes twice.
SearchForms ByteForms(std::string_view bytes);

// Reads hex as pairs of hex digits (0-9, A-F; blanks skipped) into bytes and returns how
// many there are. A digit left without its pair at the end is dropped; any other
// character ends the text.
int ParseHexBytes(std::string_view hex, std::string& bytes);

// ---- The search core ----------------------------------------------------------------

// Offset of the first match of forms in data[0, size), or -1. An empty pattern never
// matches.
std::int64_t FindForms(const SearchForms& forms, const std::uint8_t* data, std::size_t size);

// Searches a stream given in consecutive pieces; a match may begin in one piece and end
// in a later one. Feed returns the stream offset (from 0, the first byte fed) of the
// first match that ends within the piece, or -1; after a match the search is done.
class StreamSearch {
public:
    explicit StreamSearch(SearchForms forms);
    std::int64_t Feed(const std::uint8_t* data, std::size_t size);
    // Bytes fed so far.
    std::uint64_t Fed() const { return fed_; }

private:
    SearchForms forms_;
    std::string tail_;  // the last bytes fed, fewer than the pattern's length
    std::uint64_t fed_ = 0;
};

// What a long search reports after each block: the bytes looked at so far (from the
// start position); returns true to go on, false to stop (cancel).
using SearchProgress = std::function<bool(std::uint64_t done)>;

// Bytes read at once; a match in progress is carried from one block to the next.
constexpr std::uint32_t SEARCH_BLOCK_SIZE = 1u << 20;

// Searches the open file from position start for forms, reading blocks of
// SEARCH_BLOCK_SIZE. Returns the offset of the match, -1 when there is none, RC_CANCELLED
// when progress asked to stop; rc gets the code of a failing call (the result is then
// -1). The file pointer is left wherever the reads left it. block: a buffer the caller
// keeps from one search to the next (made SEARCH_BLOCK_SIZE long when it is shorter),
// for callers that search many files; null: a buffer of the call's own.
std::int64_t FindInFile(HFILE file, const SearchForms& forms, std::uint64_t start, const SearchProgress& progress,
                        APIRET& rc, std::vector<std::uint8_t>* block = nullptr);

// ---- SearchInFile -------------------------------------------------------------------------

// Type bits of SearchInFile.
enum : int {
    SEARCH_NEW = 0x01,          // a new search: the file size is taken again for the progress figure
    SEARCH_NO_PROGRESS = 0x02,  // no progress box (and no cancel)
    SEARCH_HEX = 0x04,          // the pattern is the hex text FindHex, not TextSearchText
};

// The hex digits of the last hex search (80 characters, blank-padded as its field).
extern std::string FindHex;
// The length of the last search's pattern, for highlighting.
extern int MatchLength;
// Whether the pattern in TextSearchText came from a hex search (SEARCH_HEX) the last
// time a search set it, so that Next searches the same kind again.
extern bool LastSearchHex;
// The values above (and the size kept for the progress figure) as at start-up.
void ResetSearch();

// Searches the open file for TextSearchText (IgnoreCase decides the forms) or, with
// SEARCH_HEX, for the bytes of FindHex (which then replace TextSearchText), from
// position on. Returns the offset of the first match at or after the position, -1 when
// there is none (also for an empty pattern), RC_CANCELLED when the user cancelled (Esc
// in the key queue or the progress box's Cancel); position is advanced to the byte
// after the match. Unless SEARCH_NO_PROGRESS, the "Text Search" box shows name and the
// share processed after each block. A failing read is shown in the error box with
// name, or, when readError is given, stored there without a box (the result is -1).
// The file pointer of the handle is put back where it was.
std::int64_t SearchInFile(HFILE file, const std::string& name, std::uint64_t& position, int type,
                          APIRET* readError = nullptr);
