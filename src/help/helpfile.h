// Reading the help file into the rows of a table list: the file is read in pieces of
// HELP_PIECE_SIZE bytes, each piece is split into lines of at most HELP_LINE_MAX
// characters, and every line becomes one row whose only cell is a text in the pool.
//
// How bytes become lines:
// - CR, LF and CR LF end a line and are not part of it; only the LF right after a CR
//   belongs to that CR, so LF LF and CR CR each leave an empty line between them.
// - A line longer than HELP_LINE_MAX runs on in the next row; a line end right after
//   such a cut is the line's own end and adds no empty row.
// - A line that runs on across the end of a piece goes on in the next piece: where
//   the file was cut for reading never shows.
// - A NUL shows as a blank: it would end the row's text there and hide the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "os2/os2def.h"

struct ListTable;
struct TextPool;

inline constexpr const char* HelpFileName = "KYP.HLP";
constexpr std::size_t HELP_LINE_MAX = 128;          // characters of a row
constexpr std::uint32_t HELP_LINE_PIECE = 129;      // pool bytes of every row, the zero included
constexpr std::uint32_t HELP_PIECE_SIZE = 64000;    // bytes split at a time
constexpr std::uint32_t HELP_BUFFER_SIZE = 64001;   // a piece and the zero behind it
constexpr std::uint32_t HELP_POOL_CHUNK = 64000;

// Cuts the bytes of one file, piece after piece, into lines. What a piece leaves open
// (a line without its end, a CR whose LF may come next) carries over to the next one.
class HelpLineSplitter {
public:
    // Stores one line (text, its length, at most HELP_LINE_MAX); false when no row
    // takes it (the list is full): the splitter stops there.
    using Store = std::function<bool(const char* text, std::size_t length)>;
    explicit HelpLineSplitter(Store store) : store_(std::move(store)) {}

    // Splits one piece. False once a line found no row (Full()); the rest of the bytes
    // is not looked at.
    bool Piece(const char* bytes, std::size_t length);
    // The end of the file: a last line without a line end is stored.
    bool Finish();
    bool Full() const { return full_; }

private:
    bool Emit();

    Store store_;
    char line_[HELP_LINE_MAX];
    std::size_t length_ = 0;
    bool afterCr_ = false;  // the last line ended with a CR: an LF next is its pair
    bool afterCut_ = false; // the last row was cut at the width: a line end next is its own
    bool full_ = false;
};

// What reading the whole file gave besides the rows.
struct HelpLoadResult {
    APIRET readRc = 0;       // the first read error; reading stopped there (0: none)
    bool full = false;       // the file holds more lines than the list; the rest is not shown
    std::uint64_t bytes = 0; // bytes read
};

// Reads into buffer (HELP_BUFFER_SIZE bytes) through read, HELP_PIECE_SIZE bytes at
// most at a time, until a read gives no bytes (the end of the file) or fails; a
// short read only means that more may come. Each line takes a row slot of the list
// (one cell pointer) and a HELP_LINE_PIECE piece of the pool.
using HelpRead = std::function<APIRET(char* buffer, std::uint32_t length, std::uint32_t& got)>;
HelpLoadResult LoadHelpLines(const HelpRead& read, char* buffer, TextPool& pool, ListTable& list);
