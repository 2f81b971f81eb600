// The viewer's text model: one read buffer refilled around the position being drawn,
// the file size, the three presentations and their line rules, and the text of one
// screen line. Nothing here draws; the viewer (viewer/view.h) puts the lines on the
// screen.
//
// Presentations and their lines:
//   hex        16 bytes a line
//   raw        79 bytes a line (a layout for binary files: LF is a byte like any other)
//   formatted  a line ends after its LF when the LF comes within LineWidth bytes; a
//              longer run is shown in slices of 79 bytes; the last line of the file needs
//              no LF
// Offsets and sizes are 64-bit: the buffer holds a window of the file, never the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os2/dosfile.h"

// ViewLayout values.
enum : int {
    LAYOUT_FORMATTED = 1,
    LAYOUT_RAW = 2,
};

constexpr int VIEW_COLS = 79;           // text columns 0..78
constexpr int FORMATTED_LINE_WIDTH = 512;
constexpr int RAW_LINE_WIDTH = 78;
constexpr int HEX_BYTES = 16;

// One line at a position: the bytes it holds, how far the next line starts, and whether
// it scrolls horizontally (a line that ends in its LF or at the end of the file does; a
// slice of a longer run does not).
struct LineExtent {
    std::size_t length = 0;     // bytes of text (without the LF)
    std::uint64_t advance = 0;  // to the next line's start; 0 when there is nothing to show here
    bool scrollable = false;
};

// The columns of a hex line: the offset, the two hex digits of byte k (0..15) at
// hexCol + 3k, its character at charCol + k. Offsets of up to 8 digits keep the classic
// columns 11 and 61; a file whose offsets need more digits gets a 10-digit offset and
// everything moves two columns right.
struct HexColumns {
    int offsetWidth = 8;
    int hexCol = 11;
    int charCol = 61;
};
HexColumns HexColumnsFor(std::uint64_t fileSize);

class ViewText {
public:
    // The file (opened by the caller, not owned) and the buffer size (2048 to 32000);
    // the buffer starts empty.
    void Open(HFILE file, std::uint16_t bufferSize);
    // The size by a seek to the end of the file; the file pointer goes back to the start.
    APIRET TakeFileSize();
    std::uint64_t FileSize() const { return fileSize_; }
    // Empties the buffer, so that everything shown next is read again.
    void Forget();
    // A file that has become shorter than its known size gets its new size and an empty
    // buffer, so that no byte that is gone is shown again; true when that happened.
    // (A file that grows keeps its known size until TakeFileSize.)
    bool NoticeShrink();

    // Makes bytes [position, position + length) available as far as the file reaches:
    // refills the buffer from an eighth of its size before the position when they lie
    // beyond it (and the file goes on) or when the position lies before it. A read that
    // comes back short where the file was longer means the file has shrunk: the size
    // becomes what was read. A failing read keeps the buffer as it was; no read is
    // tried again until TakeReadError has taken the code.
    void EnsureBuffered(std::uint64_t position, std::uint64_t length);
    // Bytes available from position in the buffer and before the file size (0: none).
    std::size_t Available(std::uint64_t position) const;
    const std::uint8_t* At(std::uint64_t position) const;  // valid while Available(position) > 0
    std::uint64_t BufStart() const { return bufStart_; }
    std::uint64_t BufEnd() const { return bufEnd_; }
    // The code of the read that failed since the last call (0: none).
    APIRET TakeReadError();

    // 2 (raw) when the buffer, from its start, holds ten bytes below 9 more than the LFs
    // that balance them, else 1 (formatted).
    int DetectLayout() const;

    // The presentation the line rules follow.
    bool hex = false;
    int layout = LAYOUT_FORMATTED;
    int lineWidth = FORMATTED_LINE_WIDTH;
    void SetLayout(int newLayout);  // sets lineWidth too

    LineExtent Line(std::uint64_t position);
    // The start of the line after the one at position (position itself when there is no
    // line there).
    std::uint64_t NextLineStart(std::uint64_t position);
    // The start of the line holding position, or of the line before when position
    // starts a line: hex 16 bytes back, raw 158 (two lines); formatted the shown line
    // that holds the byte before position. Never below 0.
    std::uint64_t PrevLineStart(std::uint64_t position);
    // The start of the line shown above a line that starts at top: exactly one line up in
    // every presentation (79 bytes in raw, 16 in hex, the slice or line before in
    // formatted); 0 at the top.
    std::uint64_t LineUp(std::uint64_t top);
    // Formatted: the start of the shown line that holds byte, as the lines come when the
    // file is shown from the start of byte's line (found up to 1 MiB back; a longer line
    // gives 78 bytes before byte).
    std::uint64_t LineHolding(std::uint64_t byte);

private:
    // The offset of the last LF before position; -1 when there is none up to the file's
    // start, -2 when none lies within the scan limit (or the bytes cannot be read).
    std::int64_t LastLfBefore(std::uint64_t position);

    // Bytes [low, high) hold no LF, and below is LastLfBefore for every position in
    // (low, high]: going up a long line line by line scans it once.
    struct LfScan {
        bool valid = false;
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::int64_t below = -1;
    };

    HFILE file_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufStart_ = 0;
    std::uint64_t bufEnd_ = 0;
    std::uint64_t fileSize_ = 0;
    APIRET readError_ = NO_ERROR;
    LfScan lfScan_;
};

// The 79 columns of a text line at position with extent: from hOffset on for a
// scrollable line; NUL shown as a blank; in the formatted layout a TAB as one blank and a
// CR that is the last character shown as a blank. Padded with blanks.
std::string TextLineText(const std::uint8_t* bytes, const LineExtent& extent, int layout, int hOffset);
// The 79 columns of a hex line: offset, the bytes in hex, the bytes as characters (NUL as
// a blank); count may be below 16 at the end of the file.
std::string HexLineText(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count, const HexColumns& columns);
