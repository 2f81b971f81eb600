// The read buffer and the line rules of the viewer.
#include "viewer/lines.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"

namespace {

constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t TAB = 0x09;
constexpr char DOUBLE_BAR = static_cast<char>(0xBA);
// PrevLineStart uses this in raw and goes back 2 * 79 = 158 bytes, while LineUp goes back one line
// of 79.
constexpr int RAW_PREV_LINES = 2;
// How far back the start of a line is looked for; a longer line is shown from 79 bytes
// before wherever the view came up to.
constexpr std::uint64_t LF_SCAN_LIMIT = 1u << 20;

}  // namespace

// The limit is passed only above 100000000 bytes, not at it: a file of exactly that size has its
// last line at 99999984, which still fits 8 digits. One byte more starts a line at 100000000,
// which needs nine.
HexColumns HexColumnsFor(std::uint64_t fileSize)
{
    HexColumns c;
    // The largest offset shown is that of the last line's first byte.
    if (fileSize > 100000000ULL) {
        c.offsetWidth = 10;
        c.hexCol = 13;
        c.charCol = 63;
    }
    return c;
}

// The size stays 0 until TakeFileSize is called, and until then EnsureBuffered sees nothing beyond
// the buffer and reads nothing. The presentation fields (hex, layout, lineWidth) keep their
// values.
void ViewText::Open(HFILE file, std::uint16_t bufferSize)
{
    file_ = file;
    buffer_.assign(bufferSize, 0);
    bufStart_ = bufEnd_ = 0;
    fileSize_ = 0;
    readError_ = NO_ERROR;
    lfScan_ = LfScan{};
}

APIRET ViewText::TakeFileSize()
{
    std::uint64_t size = 0, start = 0;
    const APIRET rc = DosChgFilePtr(file_, 0, FILE_END, size);
    // The result is not needed, since EnsureBuffered seeks to an absolute offset before each read.
    // When the seek to the end failed, the former size stays.
    DosChgFilePtr(file_, 0, FILE_BEGIN, start);
    if (rc == NO_ERROR)
        fileSize_ = size;
    return rc;
}

// The LF scan goes with the buffer because it describes bytes that may have changed since. A
// pending read error stays and still blocks refills until TakeReadError.
void ViewText::Forget()
{
    bufStart_ = bufEnd_ = 0;
    lfScan_ = LfScan{};
}

bool ViewText::NoticeShrink()
{
    std::uint64_t size = 0;
    // A failed seek counts as no shrink, so the known size and the buffer stay in use.
    if (DosChgFilePtr(file_, 0, FILE_END, size) != NO_ERROR || size >= fileSize_)
        return false;
    fileSize_ = size;
    Forget();
    return true;
}

void ViewText::EnsureBuffered(std::uint64_t position, std::uint64_t length)
{
    // A step back before the buffer usually means the view is moving up, so the window starts a
    // line width earlier still. With a 2048-byte buffer and width 512, asking for 10000 gives
    // 9488, and the read starts at 9488 - 256 = 9232.
    if (position < bufStart_)
        position = position > static_cast<std::uint64_t>(lineWidth) ? position - lineWidth : 0;
    const bool before = position < bufStart_;
    // Once the buffer reaches the known end of the file, a request past that end causes no read.
    const bool beyond = position + length > bufEnd_ && bufEnd_ < fileSize_;
    if (!before && !beyond)
        return;
    if (readError_ != NO_ERROR || buffer_.empty())
        return;
    const std::uint64_t back = buffer_.size() / 8;
    const std::uint64_t start = position > back ? position - back : 0;
    std::uint64_t at = 0;
    std::uint32_t got = 0;
    APIRET rc = DosChgFilePtr(file_, static_cast<std::int64_t>(start), FILE_BEGIN, at);
    if (rc == NO_ERROR)
        rc = DosRead(file_, buffer_.data(), static_cast<std::uint32_t>(buffer_.size()), got);
    if (rc != NO_ERROR) {
        readError_ = rc;
        return;
    }
    // The window's bounds move only after both the seek and the read have succeeded.
    bufStart_ = start;
    bufEnd_ = start + got;
    if (got < buffer_.size() && bufEnd_ < fileSize_) {
        // The file has shrunk: its end is at most where the read stopped.
        std::uint64_t size = 0;
        fileSize_ = DosChgFilePtr(file_, 0, FILE_END, size) == NO_ERROR ? std::min(size, bufEnd_) : bufEnd_;
    }
}

std::size_t ViewText::Available(std::uint64_t position) const
{
    // The buffer can hold bytes past the known size when the file has grown; they stay hidden
    // until TakeFileSize takes the new size.
    const std::uint64_t end = std::min(bufEnd_, fileSize_);
    if (position < bufStart_ || position >= end)
        return 0;
    return static_cast<std::size_t>(end - position);
}

// The pointer leads into the buffer, and the next refill replaces the bytes behind it. Take it
// after EnsureBuffered, and again after each further call.
const std::uint8_t* ViewText::At(std::uint64_t position) const
{
    return buffer_.data() + (position - bufStart_);
}

APIRET ViewText::TakeReadError()
{
    const APIRET rc = readError_;
    readError_ = NO_ERROR;
    return rc;
}

// Looks only at what is buffered and reads nothing; an empty buffer gives formatted. An LF takes
// one off the count but never below 0, so early LFs earn no credit. Ten NULs in a row give raw;
// nine NULs, an LF and one more NUL end at 9 and give formatted.
int ViewText::DetectLayout() const
{
    int counter = 0;
    const std::size_t n = Available(bufStart_);
    const std::uint8_t* p = n > 0 ? At(bufStart_) : nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] < 9) {
            if (++counter >= 10)
                return LAYOUT_RAW;
        } else if (p[i] == LF && counter > 0) {
            --counter;
        }
    }
    return LAYOUT_FORMATTED;
}

void ViewText::SetLayout(int newLayout)
{
    layout = newLayout;
    // Raw lines are cut at VIEW_COLS (79), not at this width; in raw, EnsureBuffered still uses
    // the 78 for its step back.
    lineWidth = layout == LAYOUT_RAW ? RAW_LINE_WIDTH : FORMATTED_LINE_WIDTH;
}

// The cases are tried in order: hex, whatever the layout, then raw, then an LF within the width,
// then the end of the file, then a slice. LineHolding finds the same line starts going backwards,
// so a change to the formatted rules here must be made there too.
LineExtent ViewText::Line(std::uint64_t position)
{
    LineExtent e;
    if (hex) {
        EnsureBuffered(position, HEX_BYTES);
        e.length = std::min<std::size_t>(HEX_BYTES, Available(position));
        e.advance = e.length;
        return e;
    }
    EnsureBuffered(position, std::max(lineWidth, VIEW_COLS + 1));
    const std::size_t avail = Available(position);
    if (avail == 0)
        return e;
    const std::uint8_t* p = At(position);
    if (layout == LAYOUT_RAW) {
        e.length = std::min<std::size_t>(VIEW_COLS, avail);
        e.advance = e.length;
        return e;
    }
    // The LF itself must lie within the width: at index 511 it still ends a line of 511 bytes, at
    // index 512 the run is sliced.
    const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(lineWidth), avail);
    if (const void* lf = std::memchr(p, LF, limit)) {
        e.length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - p);
        e.advance = e.length + 1;
        e.scrollable = true;
        return e;
    }
    // Exactly 512 remaining bytes without an LF are too many for this case: 79 are shown as a
    // slice, and the other 433 then form the last line.
    if (position + avail >= fileSize_ && avail < static_cast<std::size_t>(lineWidth)) {
        // The file's last line, without an LF of its own.
        e.length = avail;
        e.advance = avail;
        e.scrollable = true;
        return e;
    }
    e.length = std::min<std::size_t>(VIEW_COLS, avail);
    e.advance = e.length;
    if (avail > e.length && p[e.length] == LF)
        ++e.advance;
    return e;
}

std::uint64_t ViewText::NextLineStart(std::uint64_t position)
{
    return position + Line(position).advance;
}

std::uint64_t ViewText::PrevLineStart(std::uint64_t position)
{
    if (position == 0)
        return 0;
    if (hex)
        return position >= HEX_BYTES ? position - HEX_BYTES : 0;
    if (layout == LAYOUT_RAW) {
        const std::uint64_t back = static_cast<std::uint64_t>(RAW_PREV_LINES) * VIEW_COLS;
        return position >= back ? position - back : 0;
    }
    // The byte before position belongs to the previous line when position starts a line, and to
    // the same line otherwise.
    return LineHolding(position - 1);
}

std::uint64_t ViewText::LineUp(std::uint64_t top)
{
    if (top == 0)
        return 0;
    if (hex)
        return top >= HEX_BYTES ? top - HEX_BYTES : 0;
    if (layout == LAYOUT_RAW)
        return top >= static_cast<std::uint64_t>(VIEW_COLS) ? top - VIEW_COLS : 0;
    return LineHolding(top - 1);
}

std::int64_t ViewText::LastLfBefore(std::uint64_t position)
{
    if (lfScan_.valid && position > lfScan_.low && position <= lfScan_.high)
        return lfScan_.below;
    const std::uint64_t floor = position > LF_SCAN_LIMIT ? position - LF_SCAN_LIMIT : 0;
    // Backwards in pieces that one refill holds (it starts an eighth of the buffer and a
    // line width before the piece).
    const std::uint64_t room = buffer_.size() * 7 / 8;
    const std::uint64_t piece = room > static_cast<std::uint64_t>(lineWidth) + 1 ? room - lineWidth - 1 : 1;
    // Reaching the floor without an LF proves that the line starts at 0 only if the floor is the
    // file's start.
    std::int64_t below = floor == 0 ? -1 : -2;
    std::uint64_t low = floor;
    for (std::uint64_t end = position; end > floor;) {
        const std::uint64_t from = end - std::min(piece, end - floor);
        EnsureBuffered(from, end - from);
        if (Available(from) < end - from) {
            // Not readable: what lies further back is unknown.
            below = -2;
            // Only the bytes from end on were searched. If the first piece already fails, low
            // equals position, the remembered range is empty and the next call scans again.
            low = end;
            break;
        }
        const std::uint8_t* p = At(from);
        std::uint64_t i = end - from;
        while (i > 0 && p[i - 1] != LF)
            --i;
        if (i > 0) {
            below = static_cast<std::int64_t>(from + i - 1);
            low = from + i;
            break;
        }
        end = from;
    }
    lfScan_ = LfScan{true, low, position, below};
    return below;
}

std::uint64_t ViewText::LineHolding(std::uint64_t byte)
{
    const std::int64_t lf = LastLfBefore(byte);
    // With the line's start unknown, byte becomes the last of the 79 columns.
    if (lf == -2)
        return byte > static_cast<std::uint64_t>(VIEW_COLS - 1) ? byte - (VIEW_COLS - 1) : 0;
    const std::uint64_t start = static_cast<std::uint64_t>(lf + 1);
    const std::uint64_t width = static_cast<std::uint64_t>(lineWidth);
    // The slice of 79 that holds the byte, unless the line's end lies within the line
    // width from there: then the line's last part, which starts at the first such slice.
    const std::uint64_t slice = start + (byte - start) / VIEW_COLS * VIEW_COLS;
    std::uint64_t end = 0;
    bool ends = false;
    EnsureBuffered(byte, slice + width - byte);
    const std::size_t avail = Available(byte);
    const std::size_t look = static_cast<std::size_t>(std::min<std::uint64_t>(avail, slice + width - byte));
    if (look > 0) {
        if (const void* found = std::memchr(At(byte), LF, look)) {
            end = byte + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - At(byte));
            ends = true;
        }
    }
    if (!ends && byte + avail >= fileSize_ && fileSize_ < slice + width) {
        end = fileSize_;
        ends = true;
    }
    if (!ends)
        return slice;
    // The first slice from which the end is less than a width away starts the last part. With
    // start 0, width 512 and an LF at 600 that is (600 - 512) / 79 + 1 = 2 slices, so 158: byte
    // 400 lies in the slice at 395 but is shown on the line at 158.
    const std::uint64_t lastPart = end - start >= width ? start + ((end - start - width) / VIEW_COLS + 1) * VIEW_COLS : start;
    return std::min(slice, lastPart);
}

std::string TextLineText(const std::uint8_t* bytes, const LineExtent& extent, int layout, int hOffset)
{
    std::string text(VIEW_COLS, ' ');
    std::size_t from = 0;
    if (extent.scrollable) {
        // A line scrolled past its end is blank; a negative offset counts as 0.
        if (static_cast<std::size_t>(std::max(0, hOffset)) >= extent.length)
            return text;
        from = static_cast<std::size_t>(std::max(0, hOffset));
    }
    const std::size_t count = std::min<std::size_t>(VIEW_COLS, extent.length - from);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[from + i];
        char c = static_cast<char>(b);
        if (b == 0)
            c = ' ';
        else if (layout == LAYOUT_FORMATTED && (b == TAB || (b == CR && i + 1 == count)))
            c = ' ';
        text[i] = c;
    }
    return text;
}

// Everything is written over a row of 79 blanks, so a short last line keeps its columns. In the
// wide layout the sixteenth character lands at 63 + 15 = 78, the last column, which leaves no room
// to widen further.
std::string HexLineText(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count, const HexColumns& columns)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text(VIEW_COLS, ' ');
    const std::string number = FormatNumber(offset, columns.offsetWidth, NumPlain);
    text.replace(0, number.size(), number);
    text[static_cast<std::size_t>(columns.offsetWidth + 1)] = DOUBLE_BAR;
    count = std::min<std::size_t>(count, HEX_BYTES);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(columns.hexCol) + 3 * k;
        text[at] = Digits[bytes[k] >> 4];
        text[at + 1] = Digits[bytes[k] & 0x0F];
        text[static_cast<std::size_t>(columns.charCol) + k] = bytes[k] == 0 ? ' ' : static_cast<char>(bytes[k]);
    }
    text[static_cast<std::size_t>(columns.charCol - 2)] = DOUBLE_BAR;
    return text;
}
