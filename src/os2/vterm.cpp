// The virtual terminal of the tests: a backend that keeps what the layer wrote and
// feeds it what a test types, plus a small VT interpreter that rebuilds the picture a
// real terminal would show from those bytes.
#include "os2/vterm.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os2/codepage.h"
#include "os2/kbd.h"
#include "os2/term_internal.h"
#include "os2/vio.h"

namespace {

// Tests see two pictures through this code: the program's own cell buffer, read back with Vio
// calls, and the picture a terminal would show, rebuilt by Vt from the bytes the layer wrote.
// Install hands a VirtualBackend to the layer. From then on each Write goes both into a raw log
// and through the interpreter, while typed bytes and mouse reports queue up as chunks for Read.
// The usual cycle is Install, type something, WaitForInput, then look at either picture, and
// Uninstall at the end. The size here is that of the program's screen; the terminal's size is
// separate and can change through Resize.
constexpr int kRows = 25;
constexpr int kCols = 80;

// SGR colour numbers (black, red, green, yellow, blue, magenta, cyan, white) to the PC
// colour numbers of attribute bytes (black, blue, green, cyan, red, magenta, brown, grey).
int AnsiToPc(int ansi)
{
    // The two numberings swap the red and blue bits: ANSI 1 (red) becomes PC 4, and ANSI 3
    // (yellow) becomes PC 6 (brown).
    static constexpr int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return pc[ansi & 7];
}

// The classic VGA palette: truecolor SGR maps back to the colour index.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Picks the palette entry with the smallest squared distance over the three channels. For example
// 170, 85, 0 matches entry 6 exactly. On a tie the lower index stays, because only a strictly
// smaller distance replaces it.
int NearestVga(int r, int g, int b)
{
    int best = 0;
    // A negative distance means that nothing has been compared yet, so entry 0 is taken on the
    // first pass.
    long bestDist = -1;
    for (int i = 0; i < 16; ++i) {
        const int dr = r - static_cast<int>(kVga[i] >> 16);
        const int dg = g - static_cast<int>((kVga[i] >> 8) & 0xFF);
        const int db = b - static_cast<int>(kVga[i] & 0xFF);
        const long d = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
        if (bestDist < 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

// ---- The VT interpreter ---------------------------------------------------------------

class Vt {
public:
    // The size members still hold 0 when the body runs, so Resize copies nothing and just creates
    // two blank screens.
    Vt(int rows, int cols, bool bce) : bce_(bce) { Resize(rows, cols); }

    void Resize(int rows, int cols)
    {
        rows = std::max(rows, 1);
        cols = std::max(cols, 1);
        // Both screens are resized, not just the shown one, so a later switch finds a buffer of
        // the right size. The top left part that fits is kept and the rest is cut off or filled
        // with default blanks; lines are not rewrapped.
        for (auto* screen : {&primary_, &alternate_}) {
            std::vector<Cell> fresh(static_cast<std::size_t>(rows * cols));
            for (int r = 0; r < std::min(rows, rows_); ++r)
                for (int c = 0; c < std::min(cols, cols_); ++c)
                    fresh[static_cast<std::size_t>(r * cols + c)] =
                        (*screen)[static_cast<std::size_t>(r * cols_ + c)];
            *screen = std::move(fresh);
        }
        // The size members change only after the copy, since the old width is needed to index the
        // old cells. The cursor is then pulled inside the new screen.
        rows_ = rows;
        cols_ = cols;
        row_ = std::min(row_, rows_ - 1);
        col_ = std::min(col_, cols_ - 1);
        wrapPending_ = false;
    }

    void Feed(std::string_view bytes)
    {
        for (char ch : bytes)
            Byte(static_cast<unsigned char>(ch));
    }

    // Gives the row as UTF-8 without its trailing spaces, whatever attribute those have, so a
    // coloured but empty rest of a row is not visible here. A row outside the screen gives an
    // empty string.
    std::string Line(int row) const
    {
        std::string out;
        if (row < 0 || row >= rows_)
            return out;
        int end = cols_;
        while (end > 0 && At(row, end - 1).cp == U' ')
            --end;
        for (int c = 0; c < end; ++c)
            AppendUtf8(out, At(row, c).cp);
        return out;
    }

    std::uint8_t Attr(int row, int col) const
    {
        if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
            return 0x07;
        return At(row, col).attr;
    }

    // Completes the stored modes with state kept elsewhere in the interpreter. Button reporting
    // counts as on only while modes 1000 and 1002 are both set.
    vterm::TermModes Modes() const
    {
        vterm::TermModes m = modes_;
        m.alternateScreen = alternateOn_;
        m.cursorRow = row_;
        m.cursorCol = col_;
        m.mouseButtons = mouse1000_ && mouse1002_;
        return m;
    }

    void SetRaw(bool raw) { modes_.raw = raw; }

private:
    struct Cell {
        char32_t cp = U' ';
        std::uint8_t attr = 0x07;
    };
    // The parser state outlives a Feed call, so a sequence that is split over two writes is still
    // understood.
    enum class State { Ground, Esc, EscIntermediate, Csi, String, StringEsc };

    Cell& At(int r, int c) { return Screen()[static_cast<std::size_t>(r * cols_ + c)]; }
    const Cell& At(int r, int c) const
    {
        const auto& s = alternateOn_ ? alternate_ : primary_;
        return s[static_cast<std::size_t>(r * cols_ + c)];
    }
    std::vector<Cell>& Screen() { return alternateOn_ ? alternate_ : primary_; }

    // Packs the SGR state into a PC attribute byte: foreground in bits 0 to 3, background in bits
    // 4 to 6, bright background in bit 7. With foreground 7, background 1, reverse and bold, the
    // swap gives 1 on 7, bold makes the 1 a 9, and the result is 0x79.
    std::uint8_t CurrentAttr() const
    {
        int fg = fg_, bg = bg_;
        // The swap comes before bold, so bold brightens the colour that ends up as the foreground.
        if (reverse_)
            std::swap(fg, bg);
        if (bold_)
            fg |= 8;
        return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 7) << 4) | ((bg & 8) ? 0x80 : 0));
    }

    // With back colour erase, erased cells take the current colours; without it they become grey
    // on black. This lets tests cover both kinds of terminal.
    Cell Blank() const { return Cell{U' ', bce_ ? CurrentAttr() : std::uint8_t{0x07}}; }

    void Erase(int r, int c0, int c1)  // columns c0..c1-1 of row r
    {
        // Both ends are clipped, so callers may pass a count that reaches past the right edge.
        for (int c = std::max(c0, 0); c < std::min(c1, cols_); ++c)
            At(r, c) = Blank();
    }

    void ScrollUp()
    {
        auto& s = Screen();
        // The move runs forward to a lower position, which is the overlap std::move permits. The
        // bottom row still holds its old cells afterwards and is blanked next.
        std::move(s.begin() + cols_, s.end(), s.begin());
        for (int c = 0; c < cols_; ++c)
            At(rows_ - 1, c) = Blank();
    }

    void LineFeed()
    {
        if (row_ + 1 < rows_)
            ++row_;
        else
            ScrollUp();
    }

    void Print(char32_t cp)
    {
        // The wrap is delayed: a character in the last column leaves the cursor there, and only
        // the next character moves to a new row. So filling the bottom right cell does not scroll
        // the screen by itself.
        if (wrapPending_) {
            wrapPending_ = false;
            col_ = 0;
            LineFeed();
        }
        At(row_, col_) = Cell{cp, CurrentAttr()};
        // With autowrap off the cursor stays in the last column and further characters overwrite
        // that cell.
        if (col_ + 1 < cols_)
            ++col_;
        else if (autowrap_)
            wrapPending_ = true;
    }

    void MoveTo(int r, int c)
    {
        row_ = std::clamp(r, 0, rows_ - 1);
        col_ = std::clamp(c, 0, cols_ - 1);
        wrapPending_ = false;
    }

    void Byte(unsigned char b)
    {
        if (b == 0x18 || b == 0x1A) {  // CAN, SUB: abandon any sequence
            state_ = State::Ground;
            utf8_.clear();
            return;
        }
        switch (state_) {
        case State::Ground:
            Ground(b);
            return;
        case State::Esc:
            EscByte(b);
            return;
        // Covers sequences such as ESC ( B, where the parenthesis led here and the B ends it. They
        // are swallowed so that their last byte does not appear as text.
        case State::EscIntermediate:
            if (b >= 0x30 && b <= 0x7E)
                state_ = State::Ground;  // charset designations and the like
            else if (b == 0x1B)
                state_ = State::Esc;
            return;
        case State::Csi:
            CsiByte(b);
            return;
        // The contents of OSC, DCS and similar strings are skipped until BEL or ESC backslash. An
        // ESC followed by another byte returns to skipping.
        case State::String:
            if (b == 0x07)
                state_ = State::Ground;
            else if (b == 0x1B)
                state_ = State::StringEsc;
            return;
        case State::StringEsc:
            state_ = b == '\\' ? State::Ground : State::String;
            return;
        }
    }

    void Ground(unsigned char b)
    {
        // Bytes from 0x80 up are gathered until they decode to one character: 0xE2 0x94 0x80
        // prints U+2500 on the third byte. No such byte is taken as a control code.
        if (!utf8_.empty() || b >= 0x80) {
            // An ASCII byte in the middle of a character drops the partial one and is then handled
            // itself below; a continuation byte with no start is ignored.
            if (b < 0x80 || (utf8_.empty() && b < 0xC0)) {
                utf8_.clear();  // invalid UTF-8 shows nothing
                if (b >= 0x80)
                    return;
            } else {
                utf8_.push_back(static_cast<char>(b));
                char32_t cp = 0;
                // The character is printed once DecodeUtf8 reports that it used all the gathered
                // bytes. If four bytes still do not decode, they are dropped, so bad input cannot
                // pile up.
                if (DecodeUtf8(utf8_, cp) == utf8_.size()) {
                    utf8_.clear();
                    Print(cp);
                } else if (utf8_.size() >= 4) {
                    utf8_.clear();
                }
                return;
            }
        }
        switch (b) {
        case 0x1B:
            state_ = State::Esc;
            return;
        case '\r':
            col_ = 0;
            wrapPending_ = false;
            return;
        case '\n':
        case 0x0B:
        case 0x0C:
            // A line feed keeps the column, as in a terminal in raw mode; a return to column 0
            // needs its own CR.
            wrapPending_ = false;
            LineFeed();
            return;
        case '\b':
            if (col_ > 0)
                --col_;
            wrapPending_ = false;
            return;
        case '\t':
            // Tab stops lie at every eighth column: from column 9 the cursor goes to 16. Near the
            // right edge it stops in the last column.
            MoveTo(row_, std::min(cols_ - 1, (col_ / 8 + 1) * 8));
            return;
        default:
            if (b >= 0x20 && b < 0x7F)
                Print(b);
            return;  // other controls show nothing
        }
    }

    void EscByte(unsigned char b)
    {
        // Returning to Ground is the default, so a single byte escape is finished after its case;
        // the cases that begin something longer set their own state.
        state_ = State::Ground;
        switch (b) {
        case '[':
            state_ = State::Csi;
            csi_.clear();
            return;
        case ']':
        case 'P':
        case '_':
        case '^':
            state_ = State::String;
            return;
        case '7':
            // Only the position is saved, not the colours. Mode 1049 uses the same slot.
            saved_ = {row_, col_};
            return;
        case '8':
            MoveTo(saved_[0], saved_[1]);
            return;
        case 'D':
            LineFeed();
            return;
        case 'E':
            col_ = 0;
            LineFeed();
            return;
        case 'M':
            if (row_ > 0)
                --row_;
            return;
        case 'c':
            Reset();
            return;
        case 0x1B:
            state_ = State::Esc;
            return;
        default:
            if (b >= 0x20 && b <= 0x2F)
                state_ = State::EscIntermediate;
            return;  // ESC = and ESC > (keypad modes) change nothing shown
        }
    }

    void Reset()
    {
        alternateOn_ = false;
        std::fill(primary_.begin(), primary_.end(), Cell{});
        std::fill(alternate_.begin(), alternate_.end(), Cell{});
        fg_ = 7;
        bg_ = 0;
        bold_ = reverse_ = false;
        autowrap_ = true;
        MoveTo(0, 0);
        // Raw mode is set by a backend call and not by the byte stream, so a terminal reset must
        // leave it as it was.
        const bool raw = modes_.raw;
        modes_ = vterm::TermModes{};
        modes_.raw = raw;
        mouse1000_ = mouse1002_ = false;
    }

    void CsiByte(unsigned char b)
    {
        // A byte from 0x40 to 0x7E ends the sequence; those from 0x20 to 0x3F are its prefix,
        // parameters and intermediates, and are collected for Dispatch.
        if (b >= 0x40 && b <= 0x7E) {
            state_ = State::Ground;
            Dispatch(static_cast<char>(b));
        } else if (b >= 0x20 && b <= 0x3F) {
            // Longer sequences lose the excess bytes but still end at their final byte, so the
            // memory used stays bounded and the parser stays in step.
            if (csi_.size() < 256)
                csi_.push_back(static_cast<char>(b));
        } else if (b == 0x1B) {
            state_ = State::Esc;
        }
        // other controls inside a sequence are ignored
    }

    // Splits at semicolons or colons and marks an empty field with -1, so that a caller can tell
    // it from a written 0. For example 5;;7 gives 5, -1, 7, and an empty text gives a single -1.
    static std::vector<int> Params(std::string_view text)
    {
        std::vector<int> out;
        int value = -1;
        for (char c : text) {
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                // Capping after each digit keeps a long run of digits from overflowing the int.
                if (value > 65535)
                    value = 65535;
            } else if (c == ';' || c == ':') {
                out.push_back(value);
                value = -1;
            }
        }
        out.push_back(value);
        return out;
    }

    // The default stands in for a missing or empty field; an explicit 0 is passed through, which
    // is why the cursor movements also apply a minimum of 1.
    static int P(const std::vector<int>& p, std::size_t i, int def)
    {
        return i < p.size() && p[i] >= 0 ? p[i] : def;
    }

    void Dispatch(char final)
    {
        char prefix = 0;
        std::string_view body = csi_;
        if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '<' || body[0] == '=')) {
            prefix = body[0];
            body.remove_prefix(1);
        }
        std::string intermediates;
        // Intermediates sit between the parameters and the final byte, so they are peeled off the
        // end. The cursor shape sequence with body "2 " and final q leaves the parameter 2 and a
        // single space as intermediate.
        while (!body.empty() && body.back() >= 0x20 && body.back() <= 0x2F) {
            intermediates.insert(intermediates.begin(), body.back());
            body.remove_suffix(1);
        }
        const std::vector<int> p = Params(body);

        if (prefix == '?') {
            if (final == 'h' || final == 'l')
                for (int mode : p)
                    PrivateMode(mode, final == 'h');
            return;
        }
        if (prefix == '>') {
            // Pushes add one and pops subtract their count, 1 by default, so a test can see
            // whether the program undid its pushes.
            if (final == 'u')
                ++modes_.kittyFlagsPushed;
            else if (final == 'm' && P(p, 0, 0) == 4)
                modes_.modifyOtherKeys = P(p, 1, 0);
            return;
        }
        if (prefix == '<') {
            if (final == 'u')
                modes_.kittyFlagsPushed -= P(p, 0, 1);
            return;
        }
        if (prefix == '=')
            return;
        if (intermediates == " ") {
            if (final == 'q')
                modes_.cursorShape = P(p, 0, 0);
            return;
        }
        if (!intermediates.empty())
            return;

        switch (final) {
        case 'H':
        case 'f':
            // Positions in the sequence start at 1. Without parameters this goes to the top left
            // corner, and MoveTo clamps 0 or too large values to the screen.
            MoveTo(P(p, 0, 1) - 1, P(p, 1, 1) - 1);
            return;
        case 'A':
            MoveTo(row_ - std::max(1, P(p, 0, 1)), col_);
            return;
        case 'B':
            MoveTo(row_ + std::max(1, P(p, 0, 1)), col_);
            return;
        case 'C':
            MoveTo(row_, col_ + std::max(1, P(p, 0, 1)));
            return;
        case 'D':
            MoveTo(row_, col_ - std::max(1, P(p, 0, 1)));
            return;
        case 'G':
            MoveTo(row_, P(p, 0, 1) - 1);
            return;
        case 'd':
            MoveTo(P(p, 0, 1) - 1, col_);
            return;
        case 'J': {
            const int mode = P(p, 0, 0);
            if (mode == 0) {
                Erase(row_, col_, cols_);
                for (int r = row_ + 1; r < rows_; ++r)
                    Erase(r, 0, cols_);
            } else if (mode == 1) {
                for (int r = 0; r < row_; ++r)
                    Erase(r, 0, cols_);
                Erase(row_, 0, col_ + 1);
            } else {
                for (int r = 0; r < rows_; ++r)
                    Erase(r, 0, cols_);
            }
            return;
        }
        case 'K': {
            const int mode = P(p, 0, 0);
            if (mode == 0)
                Erase(row_, col_, cols_);
            else if (mode == 1)
                Erase(row_, 0, col_ + 1);
            else
                Erase(row_, 0, cols_);
            // Erasing also cancels a delayed wrap, so the next character lands in the last column
            // and not in the next row.
            wrapPending_ = false;
            return;
        }
        case 'X':
            Erase(row_, col_, col_ + std::max(1, P(p, 0, 1)));
            wrapPending_ = false;
            return;
        case 'm':
            Sgr(p);
            return;
        default:
            return;
        }
    }

    void PrivateMode(int mode, bool on)
    {
        switch (mode) {
        case 25:
            modes_.cursorVisible = on;
            break;
        case 7:
            autowrap_ = on;
            if (!on)
                wrapPending_ = false;
            break;
        case 1049:
            // A repeated request is ignored; otherwise a second switch on would overwrite the
            // saved cursor position with one from the alternate screen.
            if (on == alternateOn_)
                break;
            if (on) {
                saved_ = {row_, col_};
                alternateOn_ = true;
                // The alternate screen starts out empty on each entry, while the primary one keeps
                // its cells for the way back. The cursor itself is not moved on entry.
                std::fill(alternate_.begin(), alternate_.end(), Blank());
            } else {
                alternateOn_ = false;
                MoveTo(saved_[0], saved_[1]);
            }
            break;
        case 47:
        case 1047:
            // These older modes just switch buffers: no cursor is saved and nothing is cleared.
            alternateOn_ = on;
            break;
        case 1000:
            mouse1000_ = on;
            break;
        case 1002:
            mouse1002_ = on;
            break;
        case 1006:
            modes_.mouseSgr = on;
            break;
        case 2004:
            modes_.bracketedPaste = on;
            break;
        default:
            break;
        }
    }

    void Sgr(const std::vector<int>& p)
    {
        for (std::size_t i = 0; i < p.size(); ++i) {
            // An empty parameter counts as 0, so a bare CSI m resets colours, bold and reverse.
            const int v = p[i] < 0 ? 0 : p[i];
            if (v == 0) {
                fg_ = 7;
                bg_ = 0;
                bold_ = reverse_ = false;
            } else if (v == 1) {
                bold_ = true;
            } else if (v == 22) {
                bold_ = false;
            } else if (v == 7) {
                reverse_ = true;
            } else if (v == 27) {
                reverse_ = false;
            } else if (v >= 30 && v <= 37) {
                fg_ = AnsiToPc(v - 30);
            } else if (v >= 90 && v <= 97) {
                fg_ = AnsiToPc(v - 90) + 8;
            } else if (v == 39) {
                fg_ = 7;
            } else if (v >= 40 && v <= 47) {
                bg_ = AnsiToPc(v - 40);
            } else if (v >= 100 && v <= 107) {
                bg_ = AnsiToPc(v - 100) + 8;
            } else if (v == 49) {
                bg_ = 0;
            } else if (v == 38 || v == 48) {
                // Stays negative when no complete colour follows, and the current colour is then
                // kept.
                int index = -1;
                if (P(p, i + 1, 0) == 2 && i + 4 < p.size()) {
                    // Truecolor takes four more parameters: 38;2;170;85;0 gives foreground 6. The
                    // index skips them so that they are not read as codes of their own.
                    index = NearestVga(P(p, i + 2, 0), P(p, i + 3, 0), P(p, i + 4, 0));
                    i += 4;
                } else if (P(p, i + 1, 0) == 5 && i + 2 < p.size()) {
                    const int n = P(p, i + 2, 0);
                    index = n < 16 ? n : 7;
                    i += 2;
                }
                if (index >= 0)
                    (v == 38 ? fg_ : bg_) = index;
            }
        }
    }

    std::vector<Cell> primary_;
    std::vector<Cell> alternate_;
    bool alternateOn_ = false;
    int rows_ = 0;
    int cols_ = 0;
    int row_ = 0;
    int col_ = 0;
    bool wrapPending_ = false;
    bool autowrap_ = true;
    bool bce_ = true;
    int fg_ = 7;
    int bg_ = 0;
    bool bold_ = false;
    bool reverse_ = false;
    std::array<int, 2> saved_{0, 0};
    bool mouse1000_ = false;
    bool mouse1002_ = false;
    vterm::TermModes modes_;
    State state_ = State::Ground;
    std::string csi_;
    std::string utf8_;
};

// ---- The backend ------------------------------------------------------------------------

class VirtualBackend final : public TermBackend {
public:
    VirtualBackend(int rows, int cols, const vterm::Options& options)
        : rows_(rows), cols_(cols), options_(options), vt_(rows, cols, options.backColorErase)
    {
    }

    void Write(std::string_view bytes) override
    {
        // Log and picture change under one lock, so a test thread sees both at the same stage.
        std::lock_guard<std::mutex> lock(outMutex_);
        output_ += bytes;
        vt_.Feed(bytes);
    }

    std::size_t Read(char* buffer, std::size_t size, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(inMutex_);
        // The predicate guards against spurious wakeups and also catches input or a Wake that came
        // before the wait began.
        auto ready = [this] { return !chunks_.empty() || wake_; };
        if (timeoutMs < 0)
            inCv_.wait(lock, ready);
        else
            inCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        // One Wake ends one Read, even when that Read also finds typed bytes to return.
        wake_ = false;
        // A result of 0 stands for a timeout, a Wake or a buffer of size 0.
        if (chunks_.empty() || size == 0)
            return 0;
        std::string& chunk = chunks_.front();
        // A read takes bytes from a single chunk, so separately typed pieces are not joined. What
        // does not fit stays at the front for the next call.
        const std::size_t n = std::min(size, chunk.size());
        std::copy_n(chunk.data(), n, buffer);
        chunk.erase(0, n);
        if (chunk.empty())
            chunks_.pop_front();
        // Counted under the lock together with the removal, so Drained sees an emptied queue and
        // the matching count at once.
        ++handedOut_;
        return n;
    }

    void GetSize(int& rows, int& cols) override
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        rows = rows_;
        cols = cols_;
    }

    void SetRawMode(bool raw) override
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        vt_.SetRaw(raw);
    }

    void Wake() override
    {
        {
            std::lock_guard<std::mutex> lock(inMutex_);
            wake_ = true;
        }
        inCv_.notify_all();
    }

    int Colors() override
    {
        if (!options_.color)
            return 0;
        // Truecolor is reported as 1 << 24 colours, otherwise 16; without colour the answer is 0.
        return options_.truecolor ? 1 << 24 : 16;
    }
    bool BackColorErase() override { return options_.backColorErase; }

    void Type(std::string_view bytes)
    {
        // An empty chunk would end a wait and be counted as a read although it delivers 0 bytes.
        if (bytes.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(inMutex_);
            chunks_.emplace_back(bytes);
        }
        inCv_.notify_all();
    }

    // No typed bytes wait to be read; handed: the reads completed so far.
    bool Drained(std::uint64_t& handed)
    {
        std::lock_guard<std::mutex> lock(inMutex_);
        handed = handedOut_;
        return chunks_.empty();
    }

    void Resize(int rows, int cols)
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        rows_ = rows;
        cols_ = cols;
        vt_.Resize(rows, cols);
    }

    std::string Output()
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        return output_;
    }
    void ClearOutput()
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        output_.clear();
    }
    std::string TermLine(int row)
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        return vt_.Line(row);
    }
    std::uint8_t TermAttr(int row, int col)
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        return vt_.Attr(row, col);
    }
    vterm::TermModes Modes()
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        return vt_.Modes();
    }

private:
    // Guards the size, the interpreter and the log, which the layer and the test may use from
    // different threads.
    std::mutex outMutex_;
    int rows_;
    int cols_;
    vterm::Options options_;
    Vt vt_;
    std::string output_;

    // Guards the chunks, the wake flag and the read count. No method holds both mutexes, so there
    // is no lock order to keep.
    std::mutex inMutex_;
    std::condition_variable inCv_;
    std::deque<std::string> chunks_;
    bool wake_ = false;
    std::uint64_t handedOut_ = 0;
};

// Owns the backend while the layer holds a plain pointer to it, so it must outlive that use. Null
// means that no virtual terminal is installed.
std::unique_ptr<VirtualBackend> g_vt;

// ---- Mouse reports ------------------------------------------------------------------------

int ButtonCode(int button)
{
    // Translates to the button numbers of terminal mouse reports, where 0 is left, 1 middle and 2
    // right. Button 3 is therefore the middle one here, and other values count as left.
    switch (button) {
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// Left, right and general flags of a key all give the same bit, since a report cannot tell the
// sides apart. Shift with Ctrl gives 4 + 16 = 20.
int ModBits(std::uint16_t mods)
{
    int bits = 0;
    if (mods & (KBDSTF_RIGHTSHIFT | KBDSTF_LEFTSHIFT))
        bits |= 4;
    if (mods & (KBDSTF_ALT | KBDSTF_LEFTALT | KBDSTF_RIGHTALT))
        bits |= 8;
    if (mods & (KBDSTF_CONTROL | KBDSTF_LEFTCONTROL | KBDSTF_RIGHTCONTROL))
        bits |= 16;
    return bits;
}

void SendMouse(int code, int row, int col, bool press)
{
    // Builds an SGR mouse report, column first and counted from 1: a left press at row 0, column 4
    // is ESC [ < 0 ; 5 ; 1 M. The final letter tells press (M) from release (m).
    vterm::TypeBytes("\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" +
                     std::to_string(row + 1) + (press ? "M" : "m"));
}

}  // namespace

namespace vterm {

void Install(int rows, int cols, const Options& options)
{
    // Clears whatever an earlier test left behind, including a fixed date or sleep scale, even if
    // no terminal is installed.
    Uninstall();
    g_vt = std::make_unique<VirtualBackend>(rows, cols, options);
    os2term::SetVirtualMode(true);
    TermInstall(g_vt.get());
    os2term::ScreenReset();
    os2term::InputReset();
    // Started last, once the backend is in place and the screen and input state have been reset.
    TermStart();
}

void Uninstall()
{
    // The layer is stopped and its pointer cleared before the backend is destroyed at the end; the
    // other order would leave it with a dangling pointer.
    TermStop();
    TermInstall(nullptr);
    os2term::SetMouseWanted(false);
    os2term::SetVirtualMode(false);
    os2term::ScreenReset();
    os2term::InputReset();
    os2term::ResetExitList();
    os2term::SetFixedDateTime(nullptr);
    os2term::SetSleepScale(1.0);
    os2term::SetCritOwner(0);
    g_vt.reset();
}

bool Installed()
{
    return g_vt != nullptr;
}

void Resize(int rows, int cols)
{
    if (!g_vt)
        return;
    // The backend gets the new size before the renderer is told, so a size query made in response
    // sees the new values.
    g_vt->Resize(rows, cols);
    os2term::RendererResize();
}

void TypeBytes(std::string_view bytes)
{
    if (g_vt)
        g_vt->Type(bytes);
}

void Paste(std::string_view text)
{
    if (!g_vt)
        return;
    // Like a real terminal, this adds the paste markers only if the program has turned bracketed
    // paste on. Text and markers go in as one chunk.
    if (g_vt->Modes().bracketedPaste)
        g_vt->Type("\x1b[200~" + std::string(text) + "\x1b[201~");
    else
        g_vt->Type(text);
}

void TypeKey(std::uint8_t ch, std::uint8_t scan, std::uint16_t shift)
{
    // Goes straight to the layer as character, scan code and shift state, past the byte queue and
    // its decoding. It thus reaches keys that have no byte sequence.
    os2term::InjectKey(ch, scan, shift);
}

void Press(int row, int col, int button, std::uint16_t mods)
{
    SendMouse(ButtonCode(button) | ModBits(mods), row, col, true);
}

void Release(int row, int col, int button, std::uint16_t mods)
{
    SendMouse(ButtonCode(button) | ModBits(mods), row, col, false);
}

void Move(int row, int col)
{
    // Code 3 means no button and 32 marks motion, so this reports a move with nothing pressed.
    SendMouse(3 + 32, row, col, true);
}

void Drag(int fromRow, int fromCol, int toRow, int toCol, int button, std::uint16_t mods)
{
    const int code = ButtonCode(button) | ModBits(mods);
    SendMouse(code, fromRow, fromCol, true);
    // The longer axis sets the number of steps, so neither coordinate jumps by more than one cell.
    // From (2,10) to (4,15) there are 5 steps, and the third is at row 2 + 2 * 3 / 5 = 3, column
    // 13. With equal ends the loop is skipped, so there is no division by 0.
    const int steps = std::max(std::abs(toRow - fromRow), std::abs(toCol - fromCol));
    for (int i = 1; i <= steps; ++i) {
        const int r = fromRow + (toRow - fromRow) * i / steps;
        const int c = fromCol + (toCol - fromCol) * i / steps;
        SendMouse(code + 32, r, c, true);
    }
    SendMouse(code, toRow, toCol, false);
}

void Click(int row, int col, int button, std::uint16_t mods)
{
    Press(row, col, button, mods);
    Release(row, col, button, mods);
}

void DoubleClick(int row, int col, int button, std::uint16_t mods)
{
    Click(row, col, button, mods);
    // Separates the two clicks in time while keeping them close together.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Click(row, col, button, mods);
}

void Wheel(int row, int col, bool up)
{
    // Codes 64 and 65 are wheel up and down. A wheel step has no release report.
    SendMouse(up ? 64 : 65, row, col, true);
}

// Polls until the typed input has been dealt with and the program waits for more, which is the
// moment to check its screen. False means that the time ran out or no terminal is installed. The
// test comes before the deadline check, so a timeout of 0 still looks once.
bool WaitForInput(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!g_vt)
            return false;
        std::uint64_t handed = 0;
        // An empty queue alone is not enough, as bytes may have been read but not yet handled; the
        // read count is passed on for that reason. A waiter for fresh input must exist as well.
        if (g_vt->Drained(handed) && os2term::InputIdle(handed) && os2term::FreshInputWaiters() > 0) {
            // Sends pending cell changes first, so that TermLine and Output can be checked right
            // after the return.
            os2term::RendererFlush();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// ---- The program's screen -----------------------------------------------------------------

namespace {

std::string CellsText(int row, int col, int len)
{
    std::string out;
    if (row < 0 || row >= kRows || col < 0 || col >= kCols || len <= 0)
        return out;
    std::uint8_t cells[2 * kCols * kRows];
    // Clips the length to the end of the screen, which also keeps it within the local buffer. From
    // row 24, column 70, a length of 20 becomes 2000 - 1990 = 10 cells, or 20 bytes. Longer texts
    // run on into the next row.
    std::uint16_t bytes = static_cast<std::uint16_t>(2 * std::min(len, kRows * kCols - (row * kCols + col)));
    if (VioReadCellStr(cells, bytes, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col)) != NO_ERROR)
        return out;
    // Characters sit at the even offsets, so the step of 2 passes over the attributes. A zero byte
    // is shown as a space.
    for (int i = 0; i + 1 < bytes; i += 2)
        AppendUtf8(out, cells[i] == 0 ? U' ' : CodePageToUnicode(cells[i]));
    return out;
}

std::uint8_t CellByte(int row, int col, int which)
{
    if (row < 0 || row >= kRows || col < 0 || col >= kCols)
        return 0;
    // Starts as zeros, so a read that stores nothing yields 0, the same as a position outside the
    // screen.
    std::uint8_t cell[2] = {0, 0};
    std::uint16_t bytes = 2;
    VioReadCellStr(cell, bytes, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
    return cell[which];
}

}  // namespace

std::string Line(int row)
{
    std::string text = CellsText(row, 0, kCols);
    // Trailing blanks are cut after the conversion, so zero cells at the end of the row vanish
    // too.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string Text(int row, int col, int len)
{
    return CellsText(row, col, len);
}

// Joins all 25 rows, each ended by a newline, so empty rows still count and row numbers can be
// found by counting lines.
std::string Screen()
{
    std::string out;
    for (int r = 0; r < kRows; ++r)
        out += Line(r) + "\n";
    return out;
}

std::uint8_t Attr(int row, int col)
{
    return CellByte(row, col, 1);
}

std::uint8_t Char(int row, int col)
{
    return CellByte(row, col, 0);
}

// Reports the cursor the program set through the Vio calls; where the terminal's cursor stands is
// found through Modes.
CursorState Cursor()
{
    CursorState state;
    std::uint16_t row = 0, col = 0;
    VioGetCurPos(row, col);
    VioCursorInfo info;
    VioGetCurType(info);
    state.row = row;
    state.col = col;
    state.visible = info.attr != 0xFFFF;
    state.yStart = info.yStart;
    state.cEnd = info.cEnd;
    return state;
}

// ---- What the terminal received -------------------------------------------------------------

std::string Output()
{
    return g_vt ? g_vt->Output() : std::string();
}

void ClearOutput()
{
    if (g_vt)
        g_vt->ClearOutput();
}

std::string TermLine(int row)
{
    return g_vt ? g_vt->TermLine(row) : std::string();
}

std::uint8_t TermAttr(int row, int col)
{
    // Without a terminal this gives the attribute of a default blank cell, the same as for a
    // position outside the screen.
    return g_vt ? g_vt->TermAttr(row, col) : std::uint8_t{0x07};
}

TermModes Modes()
{
    return g_vt ? g_vt->Modes() : TermModes{};
}

// ---- Time ----------------------------------------------------------------------------------

void SetDateTime(const DateTime& dt)
{
    os2term::SetFixedDateTime(&dt);
}

void ClearDateTime()
{
    os2term::SetFixedDateTime(nullptr);
}

void SetSleepScale(double factor)
{
    os2term::SetSleepScale(factor);
}

// ---- Whole programs ------------------------------------------------------------------------

int RunProgram(std::function<void()> body)
{
    return os2term::RunVirtualProgram(std::move(body));
}

}  // namespace vterm
