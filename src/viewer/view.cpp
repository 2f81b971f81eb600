// The file viewer's loop: drawing the screen from the text model, the keys, the mouse
// areas and their repetition, the edge message, Go to offset, the markers, Find and
// Next, and the way into the hex editor.
//
// What is on the screen is described by viewTop_ (the first line's offset), viewNext_
// (the offset after the last line drawn) and rowStart_ (each drawn row's offset), so
// that one-line scrolling moves the rows with one scroll call and draws one new line.
#include "viewer/view.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "base/config.h"
#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/sysinfo.h"
#include "help/help.h"
#include "os2/dosproc.h"
#include "os2/vio.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "viewer/hexedit.h"
#include "viewer/lines.h"
#include "viewer/search.h"

bool HexMode = false;

namespace {

constexpr int TEXT_TOP = 2;
constexpr int TEXT_BOTTOM = 19;
constexpr int TEXT_ROWS = TEXT_BOTTOM - TEXT_TOP + 1;
constexpr int TEXT_RIGHT = VIEW_COLS - 1;
constexpr int BAR_COL = 79;
constexpr int HBAR_ROW = 20;
constexpr int SIZE_ROW = 21;
constexpr int POS_ROW = 22;
constexpr int VALUE_COL = 5;
constexpr int SECOND_LABEL_COL = 21;  // three columns after a 13-column value
constexpr int FOUND_COL = 60;
// Steps of the position bar: the file position as a share of the file.
constexpr std::int32_t POSITION_STEPS = 10000;
// Where the formatted layout moves a match that lies far right on its line.
constexpr int MATCH_COLUMN_FIND = 39;
constexpr int MATCH_COLUMN_NEXT = 40;
constexpr int WIDEST_VISIBLE = 78;

std::string Grouped(std::uint64_t value) { return FormatNumber(value, 10, NumGrouped); }

void PutText(std::string_view text, int row, int col, std::uint8_t attr)
{
    const std::uint8_t old = SetAttr(attr);
    PutStrAt(text, row, col);
    SetAttr(old);
}

// Rows 1 to 23 cleared, with the single lines on rows 1 and 23.
void DrawViewerFrame()
{
    const std::uint8_t old = SetAttr(AttrPanel);
    ClearRect(1, 0, 23, 79, AttrPanel);
    HLineFull(1);
    HLineFull(23);
    SetAttr(old);
}

struct StatusValues {
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    int hOffset = 0;
    const char* mode = "Formatted";
    std::int64_t found = -1;  // the last match, -1: none
};

// The two status lines: labels in the normal colour, values in the highlight colour.
void DrawStatusLines(const std::string& name, const StatusValues& v)
{
    ClearRect(SIZE_ROW, 0, POS_ROW, 79, AttrPanel);
    PutText("Size:", SIZE_ROW, 0, AttrPanel);
    PutText(Grouped(v.size), SIZE_ROW, VALUE_COL, AttrHighlight);
    PutText("File: ", SIZE_ROW, SECOND_LABEL_COL, AttrPanel);
    PutText(ShortenPath(name, 80 - SECOND_LABEL_COL - 6), SIZE_ROW, SECOND_LABEL_COL + 6, AttrHighlight);

    PutText("Pos :", POS_ROW, 0, AttrPanel);
    PutText(Grouped(v.position), POS_ROW, VALUE_COL, AttrHighlight);
    PutText("Col:", POS_ROW, SECOND_LABEL_COL, AttrPanel);
    PutText(FormatNumber(static_cast<std::uint64_t>(std::max(0, v.hOffset)), 3, NumPlain), POS_ROW,
            SECOND_LABEL_COL + 4, AttrHighlight);
    PutText("Mode:", POS_ROW, SECOND_LABEL_COL + 13, AttrPanel);
    PutText(v.mode, POS_ROW, SECOND_LABEL_COL + 19, AttrHighlight);
    if (v.found >= 0) {
        PutText("Found at:", POS_ROW, FOUND_COL, AttrPanel);
        const int digits = static_cast<int>(std::to_string(v.found).size());
        PutText(FormatNumber(static_cast<std::uint64_t>(v.found), std::clamp(digits, 8, 11), NumPlain), POS_ROW,
                FOUND_COL + 9, AttrHighlight);
    }
}

// "Top of file reached" or "End of file reached" for 300 ms, and longer while the user
// keeps typing or holds a button; what was typed meanwhile is dropped.
void EdgeMessage(bool end)
{
    ScreenCopy screen;
    ShowMessage(end ? "End of file reached" : "Top of file reached", AttrNotice, 0, 0);
    VioFlush();
    DosSleep(300);
    // A button whose release was lost must not hold the viewer for ever.
    for (int rounds = 0; rounds < 50 && (KeyPending() || MousePending() || Button1Down || Button2Down); ++rounds) {
        FlushKeys();
        FlushMouse();
        DosSleep(200);
    }
    FlushKeys();
    screen.Restore();
}

bool IsRepeatKey(KeyCode key)
{
    return key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_PGUP ||
           key == KEY_PGDN;
}

// A one-digit marker number; -1 when the dialog was left or the text is no digit.
int AskMarker(const char* label)
{
    std::vector<char> digit = FieldBuffer("0", 1);
    if (InputDialog(digit.data(), 1, "@N", label, nullptr) != 0)
        return -1;
    return digit[0] >= '0' && digit[0] <= '9' ? digit[0] - '0' : -1;
}

class Viewer {
public:
    Viewer(HFILE file, const std::string& name, int flags) : file_(file), name_(name), flags_(flags)
    {
        markers_.fill(-1);
    }
    int Run(std::uint64_t& position);

private:
    bool Formatted() const { return !text_.hex && text_.layout == LAYOUT_FORMATTED; }
    HexColumns Columns() const { return HexColumnsFor(text_.FileSize()); }
    const char* ModeText() const
    {
        return text_.hex ? "Hex" : text_.layout == LAYOUT_RAW ? "Raw" : "Formatted";
    }

    bool DrawLineAt(int row, std::uint64_t position, std::uint64_t& advance);
    void Redraw(std::uint64_t from);
    void AfterChange();
    void DrawBars();
    void Highlight();

    void Down();
    void Up();
    void PageUp();
    void End();
    void SetHOffset(int offset);
    void SwitchLayout();
    void GoToOffset();
    void GoToMarker();
    void Find();
    bool Next();
    void ShowMatch(std::uint64_t match, bool byFind);
    void Edit();

    KeyCode ReadKey();
    KeyCode MouseKey(const MouseEvent& event) const;

    ViewText text_;
    HFILE file_;
    std::string name_;
    int flags_;
    std::uint64_t viewTop_ = 0;
    std::uint64_t viewNext_ = 0;
    int hOffset_ = 0;
    std::array<std::int64_t, 10> markers_{};
    bool found_ = false;             // flag bit 0: highlighting and Next
    std::int64_t lastFound_ = -1;    // the match of the last Find or Next
    std::uint64_t findTop_ = UINT64_MAX;  // viewTop_ as the last Find or Next left it
    std::array<std::uint64_t, TEXT_ROWS> rowStart_{};
    int rowsDrawn_ = 0;
    int vThumb_ = -1;
    int hThumb_ = -1;
    // The press whose key repeats while button 1 stays down.
    MouseEvent press_{};
    KeyCode pressKey_ = 0;
    bool repeating_ = false;
};

bool Viewer::DrawLineAt(int row, std::uint64_t position, std::uint64_t& advance)
{
    const LineExtent line = text_.Line(position);
    advance = line.advance;
    if (line.advance == 0) {
        ClearRect(row, 0, row, TEXT_RIGHT, AttrPanel);
        return false;
    }
    const std::string shown = text_.hex ? HexLineText(position, text_.At(position), line.length, Columns())
                                        : TextLineText(text_.At(position), line, text_.layout, hOffset_);
    PutText(shown, row, 0, AttrPanel);
    return true;
}

void Viewer::Redraw(std::uint64_t from)
{
    viewTop_ = viewNext_ = from;
    rowsDrawn_ = 0;
    for (int row = TEXT_TOP; row <= TEXT_BOTTOM; ++row) {
        std::uint64_t advance = 0;
        if (viewNext_ >= text_.FileSize() || !DrawLineAt(row, viewNext_, advance)) {
            ClearRect(row, 0, TEXT_BOTTOM, TEXT_RIGHT, AttrPanel);
            break;
        }
        rowStart_[static_cast<std::size_t>(rowsDrawn_++)] = viewNext_;
        viewNext_ += advance;
    }
    AfterChange();
}

void Viewer::AfterChange()
{
    StatusValues v;
    v.size = text_.FileSize();
    v.position = viewNext_;
    v.hOffset = hOffset_;
    v.mode = ModeText();
    v.found = lastFound_;
    DrawStatusLines(name_, v);
    DrawBars();
    Highlight();
    if (const APIRET rc = text_.TakeReadError())
        ErrorBox(rc, name_.c_str(), 0);
}

void Viewer::DrawBars()
{
    const std::uint64_t size = text_.FileSize();
    std::int32_t step = 1;
    if (size > 0) {
        const double share = static_cast<double>(std::min(viewNext_, size)) / static_cast<double>(size);
        step = 1 + static_cast<std::int32_t>(share * (POSITION_STEPS - 1));
    }
    vThumb_ = DrawVScrollBar(BAR_COL, TEXT_TOP, TEXT_BOTTOM, step, POSITION_STEPS);
    hThumb_ = DrawHScrollBar(HBAR_ROW, 0, TEXT_RIGHT, hOffset_, text_.lineWidth);
}

// Every occurrence of the search text on the text rows gets the found colour, each
// character compared with both case forms of the pattern's.
void Viewer::Highlight()
{
    if (!found_)
        return;
    const std::string& pattern = TextSearchText;
    const int m = static_cast<int>(pattern.size());
    if (m == 0 || m > VIEW_COLS)
        return;
    const int painted = MatchLength > 0 ? MatchLength : m;
    const int firstCol = text_.hex ? Columns().charCol - 1 : 0;
    for (int row = TEXT_TOP; row <= TEXT_BOTTOM; ++row) {
        char cells[VIEW_COLS];
        for (int col = 0; col < VIEW_COLS; ++col)
            cells[col] = static_cast<char>(ReadChar(row, col));
        for (int start = firstCol; start + m <= VIEW_COLS; ++start) {
            int j = 0;
            while (j < m && (cells[start + j] == UpperChar(pattern[static_cast<std::size_t>(j)]) ||
                             cells[start + j] == LowerChar(pattern[static_cast<std::size_t>(j)])))
                ++j;
            if (j == m)
                SetAttrRect(row, start, row, std::min(TEXT_RIGHT, start + painted - 1), AttrNotice);
        }
    }
}

void Viewer::Down()
{
    if (viewNext_ >= text_.FileSize()) {
        EdgeMessage(true);
        return;
    }
    if (rowsDrawn_ < TEXT_ROWS) {
        // A screen left short by a failed read is drawn anew.
        Redraw(text_.NextLineStart(viewTop_));
        return;
    }
    const std::uint8_t old = SetAttr(AttrPanel);
    ScrollVert(TEXT_TOP, 0, TEXT_BOTTOM, TEXT_RIGHT, -1);
    SetAttr(old);
    std::copy(rowStart_.begin() + 1, rowStart_.end(), rowStart_.begin());
    viewTop_ = rowStart_[0];
    std::uint64_t advance = 0;
    if (DrawLineAt(TEXT_BOTTOM, viewNext_, advance)) {
        rowStart_[TEXT_ROWS - 1] = viewNext_;
        viewNext_ += advance;
    } else {
        rowsDrawn_ = TEXT_ROWS - 1;
    }
    AfterChange();
}

void Viewer::Up()
{
    if (viewTop_ == 0) {
        EdgeMessage(false);
        return;
    }
    if (text_.hex && viewTop_ < static_cast<std::uint64_t>(HEX_BYTES)) {
        Redraw(0);
        return;
    }
    const std::uint64_t newTop = text_.LineUp(viewTop_);
    const std::uint8_t old = SetAttr(AttrPanel);
    ScrollVert(TEXT_TOP, 0, TEXT_BOTTOM, TEXT_RIGHT, 1);
    SetAttr(old);
    if (rowsDrawn_ == TEXT_ROWS)
        viewNext_ = rowStart_[TEXT_ROWS - 1];
    else
        ++rowsDrawn_;
    std::copy_backward(rowStart_.begin(), rowStart_.end() - 1, rowStart_.end());
    rowStart_[0] = newTop;
    std::uint64_t advance = 0;
    DrawLineAt(TEXT_TOP, newTop, advance);
    viewTop_ = newTop;
    AfterChange();
}

void Viewer::PageUp()
{
    if (viewTop_ == 0) {
        EdgeMessage(false);
        return;
    }
    std::uint64_t top = viewTop_;
    for (int i = 0; i < TEXT_ROWS && top > 0; ++i)
        top = text_.LineUp(top);
    Redraw(top);
}

void Viewer::End()
{
    text_.TakeFileSize();
    text_.Forget();
    const std::uint64_t size = text_.FileSize();
    if (viewNext_ == size) {
        AfterChange();
        EdgeMessage(true);
        return;
    }
    std::uint64_t top = size;
    for (int i = 0; i < TEXT_ROWS && top > 0; ++i)
        top = text_.LineUp(top);
    Redraw(top);
}

void Viewer::SetHOffset(int offset)
{
    hOffset_ = std::clamp(offset, 0, text_.lineWidth);
    Redraw(viewTop_);
}

void Viewer::SwitchLayout()
{
    hOffset_ = 0;
    if (text_.layout == LAYOUT_FORMATTED) {
        text_.SetLayout(LAYOUT_RAW);
        Redraw(viewTop_);
        return;
    }
    text_.SetLayout(LAYOUT_FORMATTED);
    // The line that holds the first byte shown, by the formatted rule even under hex.
    const bool hex = text_.hex;
    text_.hex = false;
    const std::uint64_t start = text_.PrevLineStart(viewTop_);
    text_.hex = hex;
    Redraw(start);
}

void Viewer::GoToOffset()
{
    // Wide enough for every offset of the file (at least the classic 8 columns).
    const int width = std::max<int>(8, static_cast<int>(std::to_string(text_.FileSize()).size()));
    std::vector<char> offset = FieldBuffer(std::string(static_cast<std::size_t>(width - 1), ' ') + "0",
                                           static_cast<std::size_t>(width));
    if (InputDialog(offset.data(), width, "@N", "Offset:", nullptr) != 0)
        return;
    const long long value = DecimalNumber(offset.data(), 0, LLONG_MAX);
    if (static_cast<std::uint64_t>(value) > text_.FileSize())
        return;
    hOffset_ = 0;
    Redraw(static_cast<std::uint64_t>(value));
}

void Viewer::GoToMarker()
{
    const int marker = AskMarker("Goto Marker [0-9] :");
    if (marker < 0)
        return;
    const std::int64_t at = markers_[static_cast<std::size_t>(marker)];
    if (at < 0) {
        ShowProgramMessage(MSG_MARKER_NOT_SET, "", AttrWindow);
        return;
    }
    Redraw(std::min<std::uint64_t>(static_cast<std::uint64_t>(at), text_.FileSize()));
}

void Viewer::Find()
{
    IgnoreCase = true;
    std::vector<char> text = FieldBuffer(TextSearchText, 40);
    std::vector<char> hex = FieldBuffer(FindHex, 80);
    KeyCode key = KEY_ESC;
    {
        Window* win = OpenDialog("Find", 60, 11, StdButtonsUnplaced(SB_EXECUTE | SB_CANCEL, SB_EXECUTE));
        WinPutStr(win, "Ascii:", 2, 5, AttrWindow);
        WinPutStr(win, "Hex  :", 3, 5, AttrWindow);
        BeginForm(AttrField, AttrFieldActive, win->buttons, nullptr);
        WinEditField(win, text.data(), 2, 12, "@C@S40");
        WinEditField(win, hex.data(), 3, 12, "@!@S40$ 0123456789ABCDEF");
        key = RunForm(1);
        Button* buttons = win->buttons;
        WinClose(win, 1);
        WinFree(win);
        FreeButtons(buttons);
    }
    TextSearchText = TrimRight(text.data());
    FindHex = hex.data();
    const bool byHex = !TrimRight(FindHex).empty();
    if (byHex) {
        std::string bytes;
        ParseHexBytes(FindHex, bytes);
        TextSearchText = bytes;
    }
    if (key == KEY_ESC || TextSearchText.empty())
        return;
    std::uint64_t position = 0;
    std::int64_t match = -1;
    {
        ScreenCopy screen;
        match = SearchInFile(file_, name_, position, byHex ? SEARCH_NEW | SEARCH_HEX : SEARCH_NEW);
        screen.Restore();
    }
    if (match == RC_CANCELLED)
        return;
    if (match < 0) {
        ShowProgramMessage(MSG_STRING_NOT_FOUND, "", AttrWindow);
        return;
    }
    found_ = true;
    ShowMatch(static_cast<std::uint64_t>(match), true);
}

bool Viewer::Next()
{
    std::uint64_t start = viewTop_ != findTop_ ? viewTop_ : viewNext_;
    std::int64_t match = -1;
    {
        ScreenCopy screen;
        match = SearchInFile(file_, name_, start, LastSearchHex ? SEARCH_HEX : 0);
        screen.Restore();
    }
    if (match == RC_CANCELLED)
        return true;
    if (match < 0) {
        ShowProgramMessage(MSG_STRING_NOT_FOUND, "", AttrWindow);
        return (flags_ & VIEW_NEXT_OR_LEAVE) == 0;
    }
    ShowMatch(static_cast<std::uint64_t>(match), false);
    return true;
}

// The screen around a match: hex starts at the match, raw on the third line above it
// after Find (at the match after Next), formatted at the start of its line, moved right
// when the match would lie beyond the visible columns of a line that scrolls.
void Viewer::ShowMatch(std::uint64_t match, bool byFind)
{
    lastFound_ = static_cast<std::int64_t>(match);
    hOffset_ = 0;
    std::uint64_t top = match;
    if (!text_.hex && (byFind || text_.layout != LAYOUT_RAW)) {
        top = text_.PrevLineStart(match);
        const std::int64_t distance = static_cast<std::int64_t>(match - top);
        if (Formatted() && distance > WIDEST_VISIBLE - MatchLength && text_.Line(top).scrollable)
            hOffset_ = std::clamp<int>(static_cast<int>(distance) - (byFind ? MATCH_COLUMN_FIND : MATCH_COLUMN_NEXT),
                                       0, text_.lineWidth);
    }
    Redraw(top);
    findTop_ = viewTop_;
}

void Viewer::Edit()
{
    if (!text_.hex) {
        // The editor works on the hex screen: switch, and let E come again.
        HexMode = text_.hex = true;
        hOffset_ = 0;
        PutKey('E', 0);
        Redraw(viewTop_);
        return;
    }
    if (viewNext_ > viewTop_)
        HexEdit(name_, viewTop_, viewNext_, Columns());
    // What the file holds now, saved or not.
    hOffset_ = 0;
    text_.Forget();
    Redraw(viewTop_);
}

KeyCode Viewer::MouseKey(const MouseEvent& event) const
{
    if (!(event.fs & MOUSE_BN1_DOWN))
        return 0;
    KeyCode key = 0;
    ScrollBarPos bar;
    bar.top = TEXT_TOP;
    bar.bottom = TEXT_BOTTOM;
    bar.left = bar.right = BAR_COL;
    bar.vertical = true;
    if (ScrollBarHit(event, bar, vThumb_, key))
        return key;
    bar.top = bar.bottom = HBAR_ROW;
    bar.left = 0;
    bar.right = TEXT_RIGHT;
    bar.vertical = false;
    if (ScrollBarHit(event, bar, hThumb_, key))
        return key;
    const int row = event.row, col = event.col;
    if (row < TEXT_TOP || row > TEXT_BOTTOM)
        return 0;
    if (col <= 9 && hOffset_ > 0)
        return col == 0 ? KEY_CTRL_LEFT : KEY_LEFT;
    if (col >= 70)
        return col >= 78 ? KEY_CTRL_RIGHT : KEY_RIGHT;
    if (row <= 10)
        return row == TEXT_TOP ? KEY_PGUP : KEY_UP;
    return row == TEXT_BOTTOM ? KEY_PGDN : KEY_DOWN;
}

// The next command: typed, from the bars, from a click, or the repetition of a held click
// (after 200 ms, then every 50 ms, for as long as nothing else is waiting).
KeyCode Viewer::ReadKey()
{
    auto held = [] { return Button1Down && !KeyPending() && !MousePending(); };
    if (pressKey_ != 0 && held()) {
        DosSleep(repeating_ ? 50 : 200);
        if (held()) {
            repeating_ = true;
            const KeyCode key = MouseKey(press_);
            if (IsRepeatKey(key) && !(key == KEY_LEFT && hOffset_ == 0))
                return key;
        }
    }
    pressKey_ = 0;
    repeating_ = false;
    MouseEvent event{};
    KeyCode key = GetCommand(MODE_VIEWER, "@!", event, 0);
    if (key == 0 && event.fs != 0) {
        key = MouseKey(event);
        if (IsRepeatKey(key)) {
            press_ = event;
            pressKey_ = key;
        }
    }
    return key;
}

int Viewer::Run(std::uint64_t& position)
{
    text_.Open(file_, ConfigViewBufferSize());
    text_.hex = HexMode;
    text_.SetLayout(LAYOUT_FORMATTED);
    DrawViewerFrame();
    if (const APIRET rc = text_.TakeFileSize()) {
        ErrorBox(rc, name_.c_str(), 0);
        return VIEW_LEFT;
    }
    if (text_.FileSize() == 0)
        return ShowEmptyFile(name_);

    found_ = (flags_ & VIEW_FOUND) != 0;
    const std::uint64_t start = std::min(position, text_.FileSize());
    text_.EnsureBuffered(start, static_cast<std::uint64_t>(text_.lineWidth));
    text_.SetLayout(text_.DetectLayout());
    std::uint64_t first = text_.PrevLineStart(start);
    if (Formatted() && start - first > static_cast<std::uint64_t>(WIDEST_VISIBLE) && text_.Line(first).scrollable)
        hOffset_ = std::clamp<int>(static_cast<int>(start - first) - MATCH_COLUMN_FIND, 0, text_.lineWidth);
    if (start != 0 && !found_) {
        first = start;
        hOffset_ = 0;
    }
    if (found_)
        lastFound_ = static_cast<std::int64_t>(start);
    Redraw(first);
    findTop_ = viewTop_;

    for (;;) {
        const KeyCode key = ReadKey();
        // Every key acts on what the file holds: lines that are gone leave the screen first.
        if (text_.NoticeShrink())
            Redraw(std::min(viewTop_, text_.FileSize()));
        switch (key) {
        case KEY_DOWN: Down(); break;
        case KEY_UP: Up(); break;
        case KEY_PGDN:
            if (viewNext_ >= text_.FileSize())
                EdgeMessage(true);
            else
                Redraw(viewNext_);
            break;
        case KEY_PGUP: PageUp(); break;
        case KEY_HOME:
            hOffset_ = 0;
            Redraw(0);
            break;
        case KEY_END: End(); break;
        case KEY_LEFT:
            if (hOffset_ > 0)
                SetHOffset(hOffset_ - 1);
            break;
        case KEY_RIGHT:
            if (Formatted() && hOffset_ < text_.lineWidth)
                SetHOffset(hOffset_ + 1);
            break;
        case KEY_CTRL_LEFT: SetHOffset(hOffset_ - 10); break;
        case KEY_CTRL_RIGHT:
            if (Formatted())
                SetHOffset(hOffset_ + 10);
            break;
        case KEY_CTRL_HOME: SetHOffset(0); break;
        case KEY_F2:
            HexMode = text_.hex = !text_.hex;
            SetHOffset(0);
            break;
        case KEY_CTRL_F2: SwitchLayout(); break;
        case KEY_F5:
            hOffset_ = 0;
            text_.TakeFileSize();
            text_.Forget();
            Redraw(viewTop_);
            break;
        case 'O': GoToOffset(); break;
        case 'F': Find(); break;
        case 'N':
            if (found_ && !Next()) {
                position = viewTop_;
                return VIEW_NEXT_FILE;
            }
            break;
        case 'S':
            if (const int marker = AskMarker("Set Marker [0-9] :"); marker >= 0)
                markers_[static_cast<std::size_t>(marker)] = static_cast<std::int64_t>(viewTop_);
            break;
        case 'G': GoToMarker(); break;
        case 'E': Edit(); break;
        case KEY_TAB:
            position = viewTop_;
            return VIEW_NEXT_FILE;
        case KEY_ESC:
        case KEY_F3:
            position = viewTop_;
            return VIEW_LEFT;
        case KEY_ALT_X: QuitProgram(0); break;
        case KEY_F1: ShowHelp(HELP_TOPIC_VIEWER); break;
        default: ShowSystemScreen(key); break;
        }
    }
}

}  // namespace

int ViewFile(HFILE file, const std::string& name, std::uint64_t& position, int flags)
{
    const int visible = ShowCursor(false);
    Viewer viewer(file, name, flags);
    const int result = viewer.Run(position);
    ShowCursor(visible != 0);
    return result;
}

int ShowEmptyFile(const std::string& name)
{
    DrawViewerFrame();
    StatusValues v;
    v.mode = HexMode ? "Hex" : "Formatted";
    DrawStatusLines(name, v);
    return ShowProgramMessage(MSG_ZERO_LENGTH_FILE, "", AttrWindow);
}

APIRET OpenViewedFile(const std::string& name, HFILE& file, bool& empty)
{
    file = 0;
    empty = false;
    FileStatus status;
    APIRET rc = DosQPathInfo(name, 1, status);
    if (rc == NO_ERROR && !(status.attrFile & FILE_DIRECTORY) && status.cbFile == 0) {
        empty = true;
        return NO_ERROR;
    }
    std::uint16_t action = 0;
    rc = DosOpen(name, file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                 OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT);
    if (rc != NO_ERROR)
        file = 0;
    return rc;
}

void ResetViewer()
{
    HexMode = false;
    ResetSearch();
}
