// The help file's bytes to rows.
#include "help/helpfile.h"

#include <algorithm>
#include <cstring>

#include "help/textpool.h"
#include "ui/listtable.h"

namespace {
constexpr char CR = 13;
constexpr char LF = 10;
}  // namespace

bool HelpLineSplitter::Emit()
{
    // length_ goes back to 0 only once the row was taken. A refusal sets full_ for good, and Piece
    // and Finish then return false before they touch line_.
    if (!store_(line_, length_)) {
        full_ = true;
        return false;
    }
    length_ = 0;
    return true;
}

bool HelpLineSplitter::Piece(const char* bytes, std::size_t length)
{
    if (full_) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (afterCr_) {
            afterCr_ = false;
            if (c == LF) continue;
        }
        // After 128 characters and CR LF the cut has already stored the row: the CR is dropped
        // here and sets afterCr_, so the LF is dropped on the next turn and no empty row follows.
        if (afterCut_) {
            afterCut_ = false;
            if (c == CR || c == LF) {
                afterCr_ = c == CR;
                continue;
            }
        }
        if (c == CR || c == LF) {
            if (!Emit()) return false;
            afterCr_ = c == CR;
            continue;
        }
        // There is room here: a full line is emitted at once below, so length_ is at most 127
        // before the write.
        line_[length_++] = c == '\0' ? ' ' : c;
        if (length_ == HELP_LINE_MAX) {
            if (!Emit()) return false;
            afterCut_ = true;
        }
    }
    return true;
}

bool HelpLineSplitter::Finish()
{
    if (full_) return false;
    return length_ == 0 || Emit();
}

HelpLoadResult LoadHelpLines(const HelpRead& read, char* buffer, TextPool& pool, ListTable& list)
{
    HelpLoadResult result;
    HelpLineSplitter splitter([&](const char* text, std::size_t length) {
        void* slot = nullptr;
        if (ListRowSlot(list, sizeof(ListCell), slot) != 0) return false;
        char* cell = TextPoolAlloc(pool, HELP_LINE_PIECE);
        std::memcpy(cell, text, length);
        cell[length] = '\0';
        auto* row = static_cast<ListRow>(slot);
        row[0] = cell;
        return ListAddRow(list, row) == 0;
    });
    for (;;) {
        std::uint32_t got = 0;
        const APIRET rc = read(buffer, HELP_PIECE_SIZE, got);
        if (rc != NO_ERROR) {
            result.readRc = rc;
            break;
        }
        if (got == 0) break;
        got = std::min(got, HELP_PIECE_SIZE);
        buffer[got] = '\0';
        result.bytes += got;
        if (!splitter.Piece(buffer, got)) break;
    }
    // A read error comes here too, so a line left open by the last good piece still gets its row.
    // Finish can also meet a full list, hence Full() is asked again after it.
    if (!splitter.Full()) splitter.Finish();
    result.full = splitter.Full();
    return result;
}
