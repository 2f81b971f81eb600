// The program's screen (80 x 25 cells behind one mutex) and the renderer that keeps
// the terminal showing it.
//
// The renderer remembers the last frame it sent and sends only cells that differ:
// per row it walks the changed cells, reprints a short unchanged gap when that costs
// fewer bytes than a cursor move, and erases runs of blanks (ECH, or EL at the end of
// a row) where that is shorter than printing them. Attributes go as SGR, glyphs as
// UTF-8 of the code page, the cursor's position, shape and visibility last.
//
// When it flushes: at once when a thread starts to wait for input (InputWait) or
// sleeps visibly long, and otherwise from the flusher thread once the oldest unsent
// change is about 16 ms old, so long work shows progress at most ~60 times a second.
#include "os2/vio.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "os2/codepage.h"
#include "os2/term_internal.h"

namespace {

// The program's screen has this fixed size whatever the terminal's size is; FrameBuilder draws
// only the part of it that fits, counted from the top left corner.
constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kCells = kRows * kCols;
constexpr auto kFlushDelay = std::chrono::milliseconds(16);

// One screen position as the program writes it: a code page byte and a PC attribute with the
// foreground in the low four bits and the background in the high four. The defaulted comparison is
// what decides whether a cell is sent again.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// ---- The screen (g_screenMutex) ---------------------------------------------------

std::mutex g_screenMutex;
// Stored row after row, so a position is row * kCols + col: row 2, column 5 is index 165. Text
// written past the end of a row therefore runs on into the next one.
std::array<Cell, kCells> g_cells;
std::uint16_t g_curRow = 0;
std::uint16_t g_curCol = 0;
VioCursorInfo g_curType{6, 7, 1, 0};
bool g_dirty = false;
// Time of the oldest change not yet copied by a flush. Later changes leave it alone, so a steady
// stream of writes cannot keep pushing the flush back.
std::chrono::steady_clock::time_point g_firstDirty;
std::condition_variable g_flushCv;
bool g_flusherStop = false;
// Thread id whose screen writes count, 0 when every thread may write. Atomic because Writable
// reads it without a lock.
std::atomic<std::uint16_t> g_critOwner{0};

// ---- The renderer (g_outMutex) -----------------------------------------------------

std::mutex g_outMutex;
TermBackend* g_backend = nullptr;
std::atomic<bool> g_shown{false};  // read without the lock by signal handlers
// While false, nothing is known of the terminal's contents, and the next flush that can send asks
// for the size, clears the terminal and draws against a blank frame.
bool g_frameValid = false;
// What the terminal shows now, cell by cell, as far as the renderer knows. It must be updated
// together with every byte sequence that draws or erases, or later differences are computed
// against the wrong picture.
std::array<Cell, kCells> g_frame;
int g_termRows = kRows;
int g_termCols = kCols;
int g_sgr = -1;          // attribute the terminal draws with now; -1 unknown
int g_tRow = -1;         // terminal cursor; -1 unknown
int g_tCol = -1;
int g_shapeSent = -1;    // DECSCUSR parameter in force; -1 the terminal's own
int g_cursorShown = -1;  // terminal cursor visibility; -1 unknown
int g_colors = 16;
bool g_bce = true;
bool g_shapes = true;
// UTF-8 text of each code page byte, kept for the page in g_glyphPage and rebuilt by Glyph when
// the active page differs.
std::array<std::string, 256> g_glyphs;
std::uint16_t g_glyphPage = 0;
std::atomic<bool> g_silenced{false};  // a signal handler gave the terminal back

// Joinable while the flusher runs; started and moved away under g_outMutex.
std::thread g_flusher;

// The classic VGA palette, for COLORTERM=truecolor.
// PC colour number (0..7) to its SGR colour number; the table is its own inverse.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Red, green and blue as 0xRRGGBB, indexed by the PC colour number: entry 6 is 0xAA5500, which
// SgrCodes sends as 170;85;0.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Callers ask this after checking their parameters and return NO_ERROR when it is false, so a
// thread shut out by another's critical section loses the write without seeing an error.
bool Writable()
{
    const std::uint16_t owner = g_critOwner.load();
    return owner == 0 || owner == os2term::CurrentTid();
}

// Call with g_screenMutex held after a change.
void MarkDirty()
{
    // Only the first change after a flush sets the time and wakes the flusher; the ones after it
    // join the same pending flush.
    if (!g_dirty) {
        g_dirty = true;
        g_firstDirty = std::chrono::steady_clock::now();
        g_flushCv.notify_all();
    }
}

// Tells whether the cell really changed, so that rewriting the same contents does not schedule a
// flush. The caller holds g_screenMutex and has checked that pos is on the screen.
bool SetCell(int pos, std::uint8_t ch, std::uint8_t attr)
{
    Cell& c = g_cells[static_cast<std::size_t>(pos)];
    if (c.ch == ch && c.attr == attr)
        return false;
    c.ch = ch;
    c.attr = attr;
    return true;
}

APIRET CheckPos(std::uint16_t row, std::uint16_t col, HVIO hvio)
{
    if (hvio != 0)
        return ERROR_VIO_INVALID_HANDLE;
    if (row >= kRows)
        return ERROR_VIO_ROW;
    if (col >= kCols)
        return ERROR_VIO_COL;
    return NO_ERROR;
}

// ---- Building a frame ------------------------------------------------------------------

void AppendNumber(std::string& out, int n)
{
    out += std::to_string(n);
}

// The escape sequence that takes the terminal from attribute from to attribute to, empty when both
// look the same; from is -1 when the current one is unknown. With 16 colours, 0x07 to 0x1F changes
// both halves and gives ESC[97;44m, while 0x07 to 0x0F gives only ESC[97m.
std::string SgrCodes(int from, int to)
{
    std::string s;
    if (g_colors == 0) {
        // Monochrome: a coloured background is reverse video, the intensity bit bold.
        if (from >= 0 && ((from & 0xF0) != 0) == ((to & 0xF0) != 0) && ((from & 8) == (to & 8)))
            return s;
        // Starts with a reset because bold and reverse video add up and would otherwise stay on:
        // 0x70 becomes ESC[0;7m, and going back to 0x07 needs just ESC[0m.
        s = "\x1b[0";
        if (to & 0xF0)
            s += ";7";
        if (to & 0x08)
            s += ";1";
        s += 'm';
        return s;
    }
    // The value -1 matches no colour number, so an unknown attribute makes both colours go out.
    const int fgFrom = from < 0 ? -1 : from & 0x0F;
    const int bgFrom = from < 0 ? -1 : ((from >> 4) & 7) | (from & 0x80 ? 8 : 0);
    const int fg = to & 0x0F;
    // Bits 4 to 6 are the base colour and bit 7 becomes bit 3 of the index: 0x9F gives background
    // 9, the bright form of colour 1.
    const int bg = ((to >> 4) & 7) | (to & 0x80 ? 8 : 0);  // bit 7: bright background
    if (fg == fgFrom && bg == bgFrom)
        return s;
    s = "\x1b[";
    auto colour = [&](int base, int brightBase, int index) {
        if (g_colors > 256) {
            const std::uint32_t rgb = kVga[static_cast<std::size_t>(index)];
            s += base == 30 ? "38;2;" : "48;2;";
            AppendNumber(s, static_cast<int>(rgb >> 16));
            s += ';';
            AppendNumber(s, static_cast<int>((rgb >> 8) & 0xFF));
            s += ';';
            AppendNumber(s, static_cast<int>(rgb & 0xFF));
        } else {
            // PC colour numbers run black, blue, green, cyan, red, magenta, brown, grey;
            // SGR's run black, red, green, yellow, blue, magenta, cyan, white.
            const int ansi = kPcToAnsi[static_cast<std::size_t>(index & 7)];
            AppendNumber(s, index < 8 ? base + ansi : brightBase + ansi);
        }
    };
    if (fg != fgFrom)
        colour(30, 90, fg);
    if (bg != bgFrom) {
        if (fg != fgFrom)
            s += ';';
        colour(40, 100, bg);
    }
    s += 'm';
    return s;
}

// Byte 0 is drawn as a space, so that it still fills its cell. The cache has no lock of its own;
// FlushLocked's callers hold g_outMutex.
const std::string& Glyph(std::uint8_t ch)
{
    const std::uint16_t page = ActiveCodePage();
    if (page != g_glyphPage) {
        for (int b = 0; b < 256; ++b) {
            std::string& g = g_glyphs[static_cast<std::size_t>(b)];
            g.clear();
            AppendUtf8(g, b == 0 ? U' ' : CodePageToUnicode(static_cast<std::uint8_t>(b)));
        }
        g_glyphPage = page;
    }
    return g_glyphs[ch];
}

bool IsBlank(const Cell& c)
{
    return c.ch == ' ' || c.ch == 0;
}

// Appends to out what turns the remembered frame into cells. It reads and updates the renderer's
// globals (g_frame, g_sgr, g_tRow, g_tCol) as it goes, so g_outMutex must be held and the bytes
// must be sent in the order they were built.
class FrameBuilder {
public:
    FrameBuilder(const std::array<Cell, kCells>& cells, std::string& out)
        : cells_(cells), out_(out)
    {
        // Taken once at construction, so the terminal's size must be settled before the object is
        // made.
        rows_ = std::min(kRows, g_termRows);
        cols_ = std::min(kCols, g_termCols);
    }

    void Cells()
    {
        for (int r = 0; r < rows_; ++r)
            Row(r);
    }

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }

    // The cheapest way found from the tracked cursor to row r, column c, without moving anything,
    // so Row can also use it to compare costs. From row 4, column 10 to column 14, ESC[4C takes 4
    // bytes and wins over ESC[5;15H with 7. With an unknown column only the absolute form is
    // possible.
    std::string MoveBytes(int r, int c) const
    {
        if (g_tRow == r && g_tCol == c)
            return {};
        std::string cup = "\x1b[";
        AppendNumber(cup, r + 1);
        // The terminal counts from 1 and a missing column means 1, so column 0 can be left out.
        if (c > 0) {
            cup += ';';
            AppendNumber(cup, c + 1);
        }
        cup += 'H';
        if (g_tRow == r && g_tCol >= 0) {
            if (c == 0)
                return "\r";
            if (c > g_tCol) {
                std::string cuf = "\x1b[";
                if (c - g_tCol > 1)
                    AppendNumber(cuf, c - g_tCol);
                cuf += 'C';
                if (cuf.size() < cup.size())
                    return cuf;
            }
        }
        return cup;
    }

    void MoveTo(int r, int c)
    {
        out_ += MoveBytes(r, c);
        g_tRow = r;
        g_tCol = c;
    }

private:
    bool Changed(int i) const
    {
        return !g_frameValid || !(g_frame[static_cast<std::size_t>(i)] == cells_[static_cast<std::size_t>(i)]);
    }

    void SetSgr(int attr)
    {
        out_ += SgrCodes(g_sgr, attr);
        g_sgr = attr;
    }

    // Prints one cell where the terminal's cursor already stands, so the caller must have moved
    // there or just printed the cell before it. The frame and the tracked column follow at once.
    void Put(int r, int c)
    {
        const int i = r * kCols + c;
        const Cell& cell = cells_[static_cast<std::size_t>(i)];
        SetSgr(cell.attr);
        out_ += Glyph(cell.ch);
        g_frame[static_cast<std::size_t>(i)] = cell;
        g_tCol = c + 1;
        if (g_tCol >= g_termCols)
            g_tCol = -1;  // autowrap is off: the cursor sticks at the margin
    }

    // Erase a run of changed blanks when that is shorter than printing it.
    bool TryErase(int r, int c)
    {
        const int i = r * kCols + c;
        const Cell& first = cells_[static_cast<std::size_t>(i)];
        // Erased cells take the current background only on terminals with background colour erase.
        // In monochrome a coloured background is shown as reverse video, which an erase is not
        // relied on to fill.
        if (!g_bce || !IsBlank(first) || (g_colors == 0 && (first.attr & 0xF0)))
            return false;
        // The run may include blanks that did not change; they only need the same attribute, since
        // the erase leaves them looking the same.
        int n = 1;
        while (c + n < cols_ && IsBlank(cells_[static_cast<std::size_t>(i + n)]) &&
               cells_[static_cast<std::size_t>(i + n)].attr == first.attr)
            ++n;
        // EL clears up to the terminal's own right edge, so it is used only when the last drawn
        // column is that edge. On a 100 column terminal a run ending at column 79 uses ECH with a
        // count.
        const bool toEnd = c + n == cols_ && cols_ == g_termCols;
        std::string erase = "\x1b[";
        if (toEnd) {
            erase += 'K';
        } else {
            AppendNumber(erase, n);
            erase += 'X';
        }
        const std::size_t after = toEnd ? 0 : 6;  // a cursor move past the erased cells
        // Inside a row, 11 blanks are printed, as ESC[11X is 5 bytes plus 6 for the move; 12 are
        // erased. At the terminal's edge ESC[K costs 3 bytes, so 4 blanks are enough.
        if (static_cast<std::size_t>(n) <= erase.size() + after)
            return false;
        MoveTo(r, c);
        SetSgr(first.attr);
        out_ += erase;
        // The erase does not move the cursor, so only the frame is brought up to date, not the
        // tracked column.
        for (int k = 0; k < n; ++k)
            g_frame[static_cast<std::size_t>(i + k)] = cells_[static_cast<std::size_t>(i + k)];
        return true;
    }

    // Bytes that printing n cells from here would take, attribute changes included. It follows the
    // attribute in a local copy, so the renderer's state stays as it is.
    std::size_t PrintCost(int r, int c, int n) const
    {
        std::size_t cost = 0;
        int sgr = g_sgr;
        for (int k = 0; k < n; ++k) {
            const Cell& cell = cells_[static_cast<std::size_t>(r * kCols + c + k)];
            cost += SgrCodes(sgr, cell.attr).size() + Glyph(cell.ch).size();
            sgr = cell.attr;
        }
        return cost;
    }

    // Length of the run of blanks with one attribute starting here, or 0 when erasing is not
    // possible or the cell is not blank.
    int EraseRunAt(int r, int c) const
    {
        const Cell& first = cells_[static_cast<std::size_t>(r * kCols + c)];
        if (!g_bce || !IsBlank(first))
            return 0;
        int n = 1;
        while (c + n < cols_ && IsBlank(cells_[static_cast<std::size_t>(r * kCols + c + n)]) &&
               cells_[static_cast<std::size_t>(r * kCols + c + n)].attr == first.attr)
            ++n;
        return n;
    }

    // The outer loop looks for the next changed cell and either erases from there or moves there
    // and prints. The inner loop then goes on printing from the cursor until a long blank run, the
    // row's end or a costly gap sends it back to the outer loop.
    void Row(int r)
    {
        int c = 0;
        while (c < cols_) {
            if (!Changed(r * kCols + c)) {
                ++c;
                continue;
            }
            // After an erase the frame equals the cells, so Changed is false for the whole run and
            // the loop below steps over it; this is what moves c forward.
            if (TryErase(r, c)) {
                while (c < cols_ && IsBlank(cells_[static_cast<std::size_t>(r * kCols + c)]) &&
                       !Changed(r * kCols + c))
                    ++c;
                continue;
            }
            MoveTo(r, c);
            Put(r, c);
            ++c;
            while (c < cols_) {
                if (Changed(r * kCols + c)) {
                    // Should TryErase decline, as it does for a coloured background in monochrome,
                    // the outer loop still prints one cell, so the row always advances.
                    if (EraseRunAt(r, c) > 12)
                        break;  // let TryErase weigh it
                    Put(r, c);
                    ++c;
                    continue;
                }
                int gap = 0;
                while (c + gap < cols_ && !Changed(r * kCols + c + gap))
                    ++gap;
                // Nothing further on this row differs, so the rest is left as the terminal has it.
                if (c + gap >= cols_)
                    break;
                // With plain one-byte glyphs in the current attribute, a gap of 2 costs 2 bytes
                // against 4 for ESC[2C and is reprinted; a gap of 5 costs 5 against 4 and is
                // jumped. Right of the margin column the position is unknown and printing on is
                // not possible.
                if (g_tCol < 0 || PrintCost(r, c, gap) > MoveBytes(r, c + gap).size())
                    break;
                for (int k = 0; k < gap; ++k)
                    Put(r, c + k);
                c += gap;
            }
        }
    }

    const std::array<Cell, kCells>& cells_;
    std::string& out_;
    int rows_ = kRows;
    int cols_ = kCols;
};

// DECSCUSR for an OS/2 cursor: a full cell is a block, a low thin one an underline,
// anything in between the terminal's bar.
int ShapeFor(const VioCursorInfo& ci)
{
    if (ci.yStart == 0 || ci.yStart > ci.cEnd)
        return 1;
    // A cursor over at most half of the cell (the overwrite cursor of colour and
    // monochrome cells alike) is an underline; a taller one (insert) is a bar.
    const int height = ci.cEnd + 1;
    if ((ci.cEnd - ci.yStart + 1) * 2 <= height)
        return 3;
    return 5;
}

// Call with g_outMutex held.
void FlushLocked()
{
    // The screen is copied under its own mutex and everything after works on the copy, so program
    // threads can go on writing while a slow terminal takes the bytes.
    std::array<Cell, kCells> cells;
    std::uint16_t row, col;
    VioCursorInfo type;
    {
        std::lock_guard<std::mutex> lock(g_screenMutex);
        cells = g_cells;
        row = g_curRow;
        col = g_curCol;
        type = g_curType;
        // Cleared even if the flush ends below without sending, or the flusher would keep coming
        // back at once. Nothing is lost: RendererEnter invalidates the frame and so draws all
        // cells again.
        g_dirty = false;
    }
    if (!g_backend || !g_shown || g_silenced)
        return;

    std::string body;
    if (!g_frameValid) {
        g_backend->GetSize(g_termRows, g_termCols);
        if (g_termRows <= 0 || g_termCols <= 0)
            g_termRows = kRows, g_termCols = kCols;
        // Truecolor: the erase fills with the palette's black, not the theme's background.
        body += "\x1b[0m";
        if (g_colors > 256)
            body += SgrCodes(-1, 0x07);
        body += "\x1b[H\x1b[2J";
        // The state right after the clear: attribute 0x07 in force and the cursor at the top left.
        // Blank cells with that attribute therefore need no bytes in a full repaint.
        g_sgr = 0x07;
        g_tRow = 0;
        g_tCol = 0;
        // What the terminal shows after that erase: the frame to draw against.
        g_frame.fill(Cell{' ', 0x07});
        g_frameValid = true;
    }
    FrameBuilder fb(cells, body);
    fb.Cells();
    g_frameValid = true;
    // Must be read before the cursor's move is added to body, or a mere cursor move would hide and
    // show the cursor again.
    const bool drewCells = !body.empty();
    std::string out;
    if (drewCells && g_cursorShown != 0) {
        out += "\x1b[?25l";  // no cursor flying about while cells are drawn
        g_cursorShown = 0;
    }
    // Attribute 0xFFFF means hidden. A cursor outside the part that fits the terminal is hidden
    // too, rather than shown at a wrong place.
    const bool visible = type.attr != 0xFFFF && row < fb.Rows() && col < fb.Cols();
    if (visible) {
        fb.MoveTo(row, col);  // appends to body
        if (g_shapes) {
            const int shape = ShapeFor(type);
            if (shape != g_shapeSent) {
                body += "\x1b[" + std::to_string(shape) + " q";
                g_shapeSent = shape;
            }
        }
        if (g_cursorShown != 1) {
            body += "\x1b[?25h";
            g_cursorShown = 1;
        }
    } else if (g_cursorShown != 0) {
        body += "\x1b[?25l";
        g_cursorShown = 0;
    }
    // Hiding the cursor, the cells and then the cursor's final state go out in one Write, in that
    // order.
    out += body;
    if (!out.empty())
        g_backend->Write(out);
}

void FlusherLoop()
{
    std::unique_lock<std::mutex> lock(g_screenMutex);
    while (!g_flusherStop) {
        g_flushCv.wait(lock, [] { return g_flusherStop || g_dirty; });
        if (g_flusherStop)
            break;
        const auto due = g_firstDirty + kFlushDelay;
        // Gives later changes until the due time to join. The condition is also tested at the
        // time-out, so when another thread has flushed meanwhile, g_dirty is false and the loop
        // starts over.
        g_flushCv.wait_until(lock, due, [] { return g_flusherStop || !g_dirty; });
        if (g_flusherStop)
            break;
        if (!g_dirty)
            continue;
        // RendererFlush takes g_outMutex and then g_screenMutex, so holding the latter here would
        // block this thread on itself and reverse the lock order.
        lock.unlock();
        os2term::RendererFlush();
        lock.lock();
    }
}

}  // namespace

// ---- Internal controls ------------------------------------------------------------------

namespace os2term {

// Changes only the program's side; what the terminal shows follows with the next flush.
void ScreenReset()
{
    std::lock_guard<std::mutex> lock(g_screenMutex);
    g_cells.fill(Cell{});
    g_curRow = 0;
    g_curCol = 0;
    g_curType = VioCursorInfo{6, 7, 1, 0};
    MarkDirty();
}

// Sends nothing: the backend's abilities are read and the renderer stays hidden until
// RendererEnter. It also ends an earlier RendererSilence.
void RendererAttach(TermBackend* backend)
{
    std::lock_guard<std::mutex> lock(g_outMutex);
    g_backend = backend;
    g_shown = false;
    g_frameValid = false;
    g_silenced = false;
    if (backend) {
        g_colors = backend->Colors();
        g_bce = backend->BackColorErase();
        g_shapes = backend->CursorShapes();
        backend->GetSize(g_termRows, g_termCols);
    }
}

void RendererEnter()
{
    std::lock_guard<std::mutex> lock(g_outMutex);
    if (!g_backend || g_shown)
        return;
    // Alternate screen (the user's screen and cursor are saved by the terminal),
    // autowrap off so that the last column never scrolls.
    g_backend->Write("\x1b[?1049h\x1b[?7l");
    // Must be set before FlushLocked, which sends nothing while the screen is not shown. The
    // states reset after it are unknown on the new screen, so all of them are sent afresh.
    g_shown = true;
    g_frameValid = false;
    g_sgr = -1;
    g_tRow = g_tCol = -1;
    g_cursorShown = -1;
    FlushLocked();
}

// Does nothing when the program's screen is not shown, so a second call writes nothing. Cell
// contents stay in g_cells and come back with RendererEnter.
void RendererLeave()
{
    std::lock_guard<std::mutex> lock(g_outMutex);
    if (!g_backend || !g_shown)
        return;
    std::string out = "\x1b[0m";
    // Shape 0 hands back the terminal's default cursor; it is sent only if a shape was set, so a
    // terminal without shapes never gets the sequence.
    if (g_shapeSent >= 0)
        out += "\x1b[0 q";
    out += "\x1b[?25h\x1b[?7h\x1b[?1049l";
    g_backend->Write(out);
    g_shown = false;
    g_shapeSent = -1;
    g_cursorShown = -1;
}

bool RendererShown()
{
    return g_shown.load();
}

void RendererResize()
{
    std::lock_guard<std::mutex> lock(g_outMutex);
    // Also makes FlushLocked ask the backend for the new size.
    g_frameValid = false;
    // The terminal may have lost the cursor state too (a resumed stop): send it again.
    g_cursorShown = -1;
    if (g_shapeSent >= 0)
        g_shapeSent = -1;
    FlushLocked();
}

void RendererFlush()
{
    std::lock_guard<std::mutex> lock(g_outMutex);
    FlushLocked();
}

void FlusherStart()
{
    std::lock_guard<std::mutex> lock(g_outMutex);
    if (g_flusher.joinable())
        return;
    {
        std::lock_guard<std::mutex> l(g_screenMutex);
        // An earlier FlusherStop left this set, and a new thread would end at once.
        g_flusherStop = false;
    }
    g_flusher = std::thread(FlusherLoop);
}

void FlusherStop()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(g_outMutex);
        if (!g_flusher.joinable())
            return;
        // Moved out so that the join happens without g_outMutex: the flusher may be about to take
        // that mutex in RendererFlush and could then never finish. A second caller finds no
        // joinable thread and returns.
        t = std::move(g_flusher);
    }
    {
        std::lock_guard<std::mutex> l(g_screenMutex);
        // Set under the mutex the flusher waits with, so the change cannot fall between its test
        // and its sleep and be missed.
        g_flusherStop = true;
    }
    g_flushCv.notify_all();
    t.join();
}

void RendererSilence()
{
    g_silenced = true;
}

void SetCritOwner(std::uint16_t tid)
{
    g_critOwner = tid;
}

}  // namespace os2term

// ---- Vio calls ----------------------------------------------------------------------------

APIRET VioGetMode(VioModeInfo& mode, HVIO hvio)
{
    if (hvio != 0)
        return ERROR_VIO_INVALID_HANDLE;
    int colors = 16;
    {
        // The colour count belongs to the renderer, hence g_outMutex. Without a backend a colour
        // screen is reported, and truecolor is reported just like 16 colours.
        std::lock_guard<std::mutex> lock(g_outMutex);
        if (g_backend)
            colors = g_colors;
    }
    mode.col = kCols;
    mode.row = kRows;
    mode.fbType = colors ? 1 : 0;
    mode.color = colors ? 4 : 0;
    return NO_ERROR;
}

APIRET VioGetCp(std::uint16_t /*reserved*/, std::uint16_t& codePage, HVIO hvio)
{
    if (hvio != 0)
        return ERROR_VIO_INVALID_HANDLE;
    codePage = ActiveCodePage();
    return NO_ERROR;
}

APIRET VioGetCurPos(std::uint16_t& row, std::uint16_t& col, HVIO hvio)
{
    if (hvio != 0)
        return ERROR_VIO_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    row = g_curRow;
    col = g_curCol;
    return NO_ERROR;
}

APIRET VioSetCurPos(std::uint16_t row, std::uint16_t col, HVIO hvio)
{
    if (APIRET rc = CheckPos(row, col, hvio))
        return rc;
    if (!Writable())
        return NO_ERROR;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    if (g_curRow != row || g_curCol != col) {
        g_curRow = row;
        g_curCol = col;
        MarkDirty();
    }
    return NO_ERROR;
}

APIRET VioGetCurType(VioCursorInfo& info, HVIO hvio)
{
    if (hvio != 0)
        return ERROR_VIO_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    info = g_curType;
    return NO_ERROR;
}

APIRET VioSetCurType(const VioCursorInfo& info, HVIO hvio)
{
    if (hvio != 0)
        return ERROR_VIO_INVALID_HANDLE;
    if (info.cEnd > 31 || info.yStart > 31)
        return ERROR_VIO_INVALID_PARMS;
    if (!Writable())
        return NO_ERROR;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    g_curType = info;
    if (g_curType.attr != 0xFFFF)
        g_curType.attr = 0;  // any other value is a visible cursor
    MarkDirty();
    return NO_ERROR;
}

namespace {

// count cells from (row, col) on, cell n made from the old cell by make(n, old), which
// returns the new character and attribute; stops at the end of the screen.
template <typename Make>
APIRET WriteCells(std::size_t count, std::uint16_t row, std::uint16_t col, HVIO hvio, Make make)
{
    if (APIRET rc = CheckPos(row, col, hvio))
        return rc;
    if (!Writable())
        return NO_ERROR;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    bool changed = false;
    int pos = row * kCols + col;
    for (std::size_t n = 0; n < count && pos < kCells; ++n, ++pos) {
        const auto [ch, attr] = make(n, g_cells[static_cast<std::size_t>(pos)]);
        changed |= SetCell(pos, ch, attr);
    }
    if (changed)
        MarkDirty();
    return NO_ERROR;
}

using CellBytes = std::pair<std::uint8_t, std::uint8_t>;

}  // namespace

// Every byte takes a cell; carriage returns, line feeds and the like are stored as characters and
// do not move anything.
APIRET VioWrtCharStrAtt(std::string_view text, std::uint16_t row, std::uint16_t col,
                        std::uint8_t attr, HVIO hvio)
{
    return WriteCells(text.size(), row, col, hvio, [text, attr](std::size_t n, const Cell&) {
        return CellBytes(static_cast<std::uint8_t>(text[n]), attr);
    });
}

APIRET VioWrtCharStr(std::string_view text, std::uint16_t row, std::uint16_t col, HVIO hvio)
{
    return WriteCells(text.size(), row, col, hvio, [text](std::size_t n, const Cell& old) {
        return CellBytes(static_cast<std::uint8_t>(text[n]), old.attr);
    });
}

APIRET VioWrtNCell(const std::uint8_t cell[2], std::uint16_t times, std::uint16_t row,
                   std::uint16_t col, HVIO hvio)
{
    return WriteCells(times, row, col, hvio, [cell](std::size_t, const Cell&) { return CellBytes(cell[0], cell[1]); });
}

APIRET VioWrtNChar(std::uint8_t ch, std::uint16_t times, std::uint16_t row, std::uint16_t col,
                   HVIO hvio)
{
    return WriteCells(times, row, col, hvio, [ch](std::size_t, const Cell& old) { return CellBytes(ch, old.attr); });
}

APIRET VioWrtNAttr(std::uint8_t attr, std::uint16_t times, std::uint16_t row, std::uint16_t col,
                   HVIO hvio)
{
    return WriteCells(times, row, col, hvio, [attr](std::size_t, const Cell& old) { return CellBytes(old.ch, attr); });
}

APIRET VioWrtCellStr(const std::uint8_t* cells, std::uint16_t bytes, std::uint16_t row,
                     std::uint16_t col, HVIO hvio)
{
    if (APIRET rc = CheckPos(row, col, hvio))
        return rc;
    if (!cells && bytes)
        return ERROR_VIO_INVALID_PARMS;
    if (!Writable())
        return NO_ERROR;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    bool changed = false;
    int pos = row * kCols + col;
    // Character and attribute alternate, and an odd last byte is ignored: 5 bytes write 2 cells.
    for (int i = 0; i + 1 < bytes && pos < kCells; i += 2)
        changed |= SetCell(pos++, cells[i], cells[i + 1]);
    if (changed)
        MarkDirty();
    return NO_ERROR;
}

// On entry bytes is the buffer's size, on return the number of bytes filled, always whole cells.
// Reading 10 bytes from row 24, column 78 finds 2 cells and returns 4.
APIRET VioReadCellStr(std::uint8_t* cells, std::uint16_t& bytes, std::uint16_t row,
                      std::uint16_t col, HVIO hvio)
{
    if (APIRET rc = CheckPos(row, col, hvio))
        return rc;
    if (!cells && bytes)
        return ERROR_VIO_INVALID_PARMS;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    const int start = row * kCols + col;
    const int n = std::min(bytes / 2, kCells - start);
    for (int k = 0; k < n; ++k) {
        cells[2 * k] = g_cells[static_cast<std::size_t>(start + k)].ch;
        cells[2 * k + 1] = g_cells[static_cast<std::size_t>(start + k)].attr;
    }
    bytes = static_cast<std::uint16_t>(n * 2);
    return NO_ERROR;
}

// On return length is the number of characters copied, cut at the end of the screen; no
// terminating zero is added.
APIRET VioReadCharStr(char* text, std::uint16_t& length, std::uint16_t row, std::uint16_t col,
                      HVIO hvio)
{
    if (APIRET rc = CheckPos(row, col, hvio))
        return rc;
    if (!text && length)
        return ERROR_VIO_INVALID_PARMS;
    std::lock_guard<std::mutex> lock(g_screenMutex);
    const int start = row * kCols + col;
    const int n = std::min<int>(length, kCells - start);
    for (int k = 0; k < n; ++k)
        text[k] = static_cast<char>(g_cells[static_cast<std::size_t>(start + k)].ch);
    length = static_cast<std::uint16_t>(n);
    return NO_ERROR;
}

namespace {

enum class Dir { Up, Down, Left, Right };

// Moves the rectangle's contents by n rows or columns and fills what is freed with cell. The top
// left corner must be on the screen, while bottom and right are cut to its edges, so 0xFFFF means
// up to the edge.
APIRET Scroll(Dir dir, std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
              std::uint16_t n, const std::uint8_t cell[2], HVIO hvio)
{
    if (hvio != 0)
        return ERROR_VIO_INVALID_HANDLE;
    if (top >= kRows)
        return ERROR_VIO_ROW;
    if (left >= kCols)
        return ERROR_VIO_COL;
    if (!cell)
        return ERROR_VIO_INVALID_PARMS;
    const int b = std::min<int>(bottom, kRows - 1);
    const int r = std::min<int>(right, kCols - 1);
    if (top > b || left > r)
        return ERROR_VIO_INVALID_PARMS;
    // A count of 0 moves nothing, but only after the rectangle and the cell were checked.
    if (n == 0 || !Writable())
        return NO_ERROR;
    const int height = b - top + 1;
    const int width = r - left + 1;
    const int span = dir == Dir::Up || dir == Dir::Down ? height : width;
    const int k = n >= span ? span : n;  // 0xFFFF or more than the rectangle: clear it
    std::lock_guard<std::mutex> lock(g_screenMutex);
    auto at = [](int row, int col) -> Cell& { return g_cells[static_cast<std::size_t>(row * kCols + col)]; };
    const Cell fill{cell[0], cell[1]};
    switch (dir) {
    // The copy works in place, so each direction writes a cell only after its old value was read.
    // Upwards that means from the top: with rows 1 to 10 and k = 2, row 1 takes row 3, and rows 9
    // and 10 are filled.
    case Dir::Up:
        for (int y = top; y <= b; ++y)
            for (int x = left; x <= r; ++x)
                at(y, x) = y + k <= b ? at(y + k, x) : fill;
        break;
    case Dir::Down:
        // Starts at the bottom, because each row takes its contents from a row above that must
        // still be unchanged.
        for (int y = b; y >= top; --y)
            for (int x = left; x <= r; ++x)
                at(y, x) = y - k >= top ? at(y - k, x) : fill;
        break;
    case Dir::Left:
        for (int y = top; y <= b; ++y)
            for (int x = left; x <= r; ++x)
                at(y, x) = x + k <= r ? at(y, x + k) : fill;
        break;
    // From right to left for the same reason: the source lies to the left.
    case Dir::Right:
        for (int y = top; y <= b; ++y)
            for (int x = r; x >= left; --x)
                at(y, x) = x - k >= left ? at(y, x - k) : fill;
        break;
    }
    // Set without comparing cells; the flush finds out which ones really differ.
    MarkDirty();
    return NO_ERROR;
}

}  // namespace

APIRET VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t lines, const std::uint8_t cell[2], HVIO hvio)
{
    return Scroll(Dir::Up, top, left, bottom, right, lines, cell, hvio);
}

APIRET VioScrollDn(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t lines, const std::uint8_t cell[2], HVIO hvio)
{
    return Scroll(Dir::Down, top, left, bottom, right, lines, cell, hvio);
}

APIRET VioScrollLf(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t cols, const std::uint8_t cell[2], HVIO hvio)
{
    return Scroll(Dir::Left, top, left, bottom, right, cols, cell, hvio);
}

APIRET VioScrollRt(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t cols, const std::uint8_t cell[2], HVIO hvio)
{
    return Scroll(Dir::Right, top, left, bottom, right, cols, cell, hvio);
}

void VioFlush()
{
    os2term::RendererFlush();
}

void VioShowUserScreen()
{
    os2term::RendererLeave();
}

void VioEnterProgramScreen()
{
    os2term::RendererEnter();
}

APIRET VioWrtTTYUser(const std::string& text)
{
    // Refused while the program's screen is shown, since the renderer would not know of the text
    // and its frame and cursor position would no longer match the terminal.
    if (os2term::RendererShown())
        return ERROR_NOT_SUPPORTED;
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Line ends must act on the user's screen, so they pass unchanged; other bytes are
        // translated from the code page to UTF-8.
        if (byte == '\r' || byte == '\n')
            out.push_back(c);
        else
            AppendUtf8(out, CodePageToUnicode(byte));
    }
    os2term::WriteDirect(out);
    return NO_ERROR;
}
