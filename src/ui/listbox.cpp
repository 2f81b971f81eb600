// The list-box engine and the scroll-bar helpers.
//
// RunListBox keeps what is on screen (first visible item, offset, bar row) and compares
// it with the wanted state after every event, so that a bar move recolours two lines and
// a one-line scroll moves the area with one scroll call and draws one new line; only
// other changes redraw the page.
#include "ui/listbox.h"

#include <algorithm>
#include <cstdlib>

#include "console/console.h"
#include "ui/menu.h"

namespace {

constexpr std::uint8_t LIGHT_GREY_ARROWS = 0x07;  // arrow cells of a list-box scroll bar
constexpr std::uint8_t TRACK_CHAR = 0xB0;
constexpr std::uint8_t THUMB_CHAR = 0xDB;
constexpr std::uint32_t LINE_REPEAT_MS = 40;  // pace of a held button on a line step

// The default key bar of plain lists.
Button* BuildDefaultKeyBar(const ListBox& list)
{
    Button* first = AddButton(nullptr, "~ ESC~ Close Box", KEY_ESC, 24, 0, 0);
    Button* last = AddButton(first, "~\x18\x19 \x1B\x1A~ Scroll", 0, 24, 0, 0);
    if (list.hScrollMax > 0) AddButton(last, "~Ctrl \x1B\x1A~ Fast Scroll", 0, 24, 0, 0);
    return first;
}

// Also called again after a redraw request or a return from QuitProgram, because the bar's row may
// have been overwritten. A list without a key bar leaves that row alone.
void LayOutKeyBar(Button* keyBar)
{
    if (!keyBar) return;
    SetButtonStyle(4);
    ClearKeyBar();
    LayoutButtons(keyBar, 0, 0, 0, BL_DISTRIBUTE);
}

// What the engine last put on the screen.
struct Shown {
    int first = -1;    // first visible item, -1: nothing drawn yet
    int offset = -1;
    int current = -1;  // item under the bar as drawn, 0: none
};

// Runs one list until it is left. Key and mouse handling only change first_, l_.current and
// l_.hOffset; Refresh compares these with shown_ at the start of the next turn and does the
// drawing. The list's bottom and right are exclusive: the items end one row and one column before
// them, and the scroll bars lie on them.
class ListRunner {
public:
    explicit ListRunner(ListBox& list) : l_(list) {}

    int Run();

private:
    // Top 3 and bottom 13 give 10 rows. An area turned inside out counts as 0 rows instead of a
    // negative number.
    int Visible() const { return std::max(0, l_.bottom - l_.top); }
    int Width() const { return std::max(0, l_.right - l_.left); }
    bool ScrollMode() const { return (l_.flags & LB_SCROLL) != 0; }
    // Highest first item that still fills the page: 25 items on 10 rows give 16, showing 16..25. A
    // list shorter than the page gives 1.
    int LastFirst() const { return std::max(1, l_.count - Visible() + 1); }
    bool VBarShown() const { return l_.count > Visible() && Visible() > 0; }
    bool HBarShown() const { return l_.hScrollMax > 0 && Width() > 0; }

    void Adopt();          // the count changed: clip current, choose the page
    void Refresh();        // bring the screen up to the wanted state
    void DrawItem(int item);
    void DrawPage();
    void DrawBars();
    void RowColour(int item, std::uint8_t attr);
    int RowOf(int item) const { return l_.top + (item - first_); }
    bool OnPage(int item) const { return item >= first_ && item < first_ + Visible() && item <= l_.count; }

    KeyCode ReadEvent(MouseEvent& event);
    void Mouse(const MouseEvent& event, KeyCode& key);
    ListScrollBars Bars() const;
    bool BarHit(const MouseEvent& event, KeyCode& key);
    void Act(KeyCode key);
    void ActScroll(KeyCode key);
    void Horizontal(int delta);
    // Columns Left, Right, Ctrl+Left and Ctrl+Right move the view; 0 for other keys.
    static int HorizontalStep(KeyCode key)
    {
        switch (key) {
        case KEY_LEFT: return -1;
        case KEY_RIGHT: return 1;
        case KEY_CTRL_LEFT: return -10;
        case KEY_CTRL_RIGHT: return 10;
        default: return 0;
        }
    }

    ListBox& l_;
    int first_ = 1;
    // Starts at a value that no count from 0 up equals, so the first Refresh adopts the list.
    // Later, a count changed by a callback is noticed the same way.
    int adoptedCount_ = -1;
    bool full_ = true;  // redraw every line, whatever is shown
    Shown shown_;
    int vThumb_ = -1;
    int hThumb_ = -1;
    ScrollBarRepeat repeat_;  // scroll-bar key repeated while button 1 stays down
};

void ListRunner::Adopt()
{
    adoptedCount_ = l_.count;
    if (l_.count <= 0) {
        l_.current = 0;
        first_ = 1;
    } else {
        l_.current = static_cast<std::int16_t>(std::clamp<int>(l_.current, 1, l_.count));
        // Puts the current item on the bottom row when it lies beyond the first page: item 15 on
        // 10 rows gives first item 6, showing 6..15.
        first_ = l_.current > Visible() ? l_.current - Visible() + 1 : 1;
        if (ScrollMode()) first_ = std::min(first_, LastFirst());
    }
    full_ = true;
}

void ListRunner::DrawItem(int item)
{
    const int row = RowOf(item);
    // The whole row is cleared first, since drawLine may write fewer cells than the line that
    // stood there before.
    ClearRect(row, l_.left, row, l_.right - 1, l_.attr);
    if (l_.drawLine) l_.drawLine(l_, item, row, l_.left, l_.attr);
}

void ListRunner::RowColour(int item, std::uint8_t attr)
{
    // An item that is off the page has no row of its own; without this test its colour would land
    // outside the list area.
    if (!OnPage(item) || Width() == 0) return;
    SetAttrRect(RowOf(item), l_.left, RowOf(item), l_.right - 1, attr);
}

void ListRunner::DrawPage()
{
    const int visible = Visible();
    if (Width() == 0 || visible == 0) return;
    for (int i = 0; i < visible; ++i) {
        const int item = first_ + i;
        if (item <= l_.count) {
            DrawItem(item);
        } else {
            // The first row without an item clears itself and all rows below it in one call, then
            // the loop ends. With 3 items on 10 rows this happens at i = 3.
            ClearRect(l_.top + i, l_.left, l_.bottom - 1, l_.right - 1, l_.attr);
            break;
        }
    }
}

void ListRunner::DrawBars()
{
    // Reset first, so that a bar not drawn this time keeps no old thumb and Bars() reports it as
    // not shown.
    vThumb_ = hThumb_ = -1;
    // The two arrows need at least two cells. The thumb follows the current item, not the first
    // visible one; max keeps the value at 1 or more.
    if (VBarShown() && l_.bottom - l_.top >= 2)
        vThumb_ = DrawVScrollBar(l_.right, l_.top, l_.bottom - 1, std::max<int>(l_.current, 1), l_.count);
    if (HBarShown() && l_.right - l_.left >= 2)
        hThumb_ = DrawHScrollBar(l_.bottom, l_.left, l_.right - 1, l_.hOffset, l_.hScrollMax);
}

void ListRunner::Refresh()
{
    if (l_.count != adoptedCount_) Adopt();
    const bool bar = !ScrollMode() && l_.count > 0;
    // 0 means no bar, as in scroll mode or an empty list. Scroll mode therefore never enters the
    // bar-only branch below.
    const int wantedBar = bar ? l_.current : 0;
    const bool moved = shown_.first != first_ || shown_.offset != l_.hOffset;

    if (full_ || moved) {
        const int step = first_ - shown_.first;
        const std::uint8_t old = SetAttr(l_.attr);
        // The cheap path needs an unchanged offset, because a sideways move alters the text of
        // every line, and a page start that moved by exactly one item.
        if (!full_ && shown_.offset == l_.hOffset && std::abs(step) == 1 && Visible() > 1) {
            // One line: take the bar off its old row (where it is still drawn), move
            // the area, draw the new line.
            if (shown_.current > 0 && shown_.current >= shown_.first && shown_.current < shown_.first + Visible()) {
                // Counted from shown_.first, not with RowOf, because first_ already holds the new
                // position while the screen still shows the old one.
                const int oldRow = l_.top + (shown_.current - shown_.first);
                SetAttrRect(oldRow, l_.left, oldRow, l_.right - 1, l_.attr);
            }
            ScrollVert(l_.top, l_.left, l_.bottom - 1, l_.right - 1, -step);
            // After a step down from 5 to 6 on 10 rows the new line is item 15 at the bottom;
            // after a step up it is first_ at the top.
            const int item = step > 0 ? first_ + Visible() - 1 : first_;
            if (item <= l_.count) DrawItem(item);
        } else {
            DrawPage();
        }
        SetAttr(old);
        // Colours the bar only after the lines are drawn, since DrawItem clears its row in the
        // normal attribute.
        if (wantedBar) RowColour(wantedBar, l_.barAttr);
        DrawBars();
        if (l_.onMove) l_.onMove(l_, l_.current);
    } else if (wantedBar != shown_.current) {
        // The page has not moved here, so RowColour finds the old bar row correctly with the
        // present first_.
        if (shown_.current > 0) RowColour(shown_.current, l_.attr);
        if (wantedBar) RowColour(wantedBar, l_.barAttr);
        DrawBars();
        if (l_.onMove) l_.onMove(l_, l_.current);
    }
    // Stores the bar computed before onMove ran. If that callback picks another current item, the
    // next Refresh sees the difference and moves the bar.
    shown_ = {first_, l_.hOffset, wantedBar};
    full_ = false;
}

KeyCode ListRunner::ReadEvent(MouseEvent& event)
{
    event = MouseEvent{};
    KeyCode key = 0;
    // A held scroll-bar button comes before new input. The key may be 0 when the repeat has just
    // ended; the main loop then simply takes an idle turn.
    if (NextScrollBarRepeat(Bars(), repeat_, key)) return key;
    key = GetCommand(l_.mode, "@!", event, 0);
    if (l_.keyBar) ButtonHit(l_.keyBar, key, event);
    // The mouse is looked at only when neither the keyboard nor a key-bar button has supplied a
    // key.
    if (key == 0 && event.fs != 0) Mouse(event, key);
    return key;
}

ListScrollBars ListRunner::Bars() const
{
    ListScrollBars bars;
    bars.vShown = VBarShown() && vThumb_ >= 0;
    // Turns the exclusive list edges into the inclusive cells ScrollBarHit expects, hence the -1
    // on the last cell. These must match the cells used in DrawBars.
    bars.v = {l_.top, l_.right, static_cast<std::int16_t>(l_.bottom - 1), l_.right, true};
    bars.vThumb = vThumb_;
    bars.hShown = HBarShown() && hThumb_ >= 0;
    bars.h = {l_.bottom, l_.left, l_.bottom, static_cast<std::int16_t>(l_.right - 1), false};
    bars.hThumb = hThumb_;
    return bars;
}

bool ListRunner::BarHit(const MouseEvent& event, KeyCode& key) { return ListScrollBarHit(event, Bars(), repeat_, key); }

void ListRunner::Mouse(const MouseEvent& event, KeyCode& key)
{
    if (BarHit(event, key)) return;
    if (!(event.fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN))) return;
    if (Width() == 0 || !PointInRect(event, l_.top, l_.left, l_.bottom - 1, l_.right - 1)) return;
    // With first_ 11 and top 5, a click on row 7 means item 13. The next test drops clicks on the
    // empty rows below a short list.
    const int item = first_ + (event.row - l_.top);
    if (item < 1 || item > l_.count) return;
    if (!ScrollMode()) l_.current = static_cast<std::int16_t>(item);
    if (Button1Double && (event.fs & MOUSE_BN1_DOWN)) {
        // Cleared so that one double click yields one Enter. The engine takes no action on Enter
        // itself; it is there for onKey.
        Button1Double = 0;
        key = KEY_ENTER;
    }
}

void ListRunner::Horizontal(int delta)
{
    // Ctrl+Left at offset 5 stops at 0 instead of -5. With hScrollMax at 0 the offset stays 0.
    l_.hOffset = static_cast<std::int16_t>(std::clamp<int>(l_.hOffset + delta, 0, std::max<int>(0, l_.hScrollMax)));
}

void ListRunner::Act(KeyCode key)
{
    if (ScrollMode()) {
        ActScroll(key);
        return;
    }
    const int visible = std::max(1, Visible());
    const int count = l_.count;
    // Works on a copy that is written back after the switch, so cases that end in EndOfList leave
    // the current item as it was.
    int cur = l_.current;
    switch (key) {
    case KEY_UP:
        if (count <= 0) break;
        if (cur <= 1) { EndOfList(0); break; }
        --cur;
        if (cur < first_) first_ = cur;
        break;
    case KEY_DOWN:
        if (count <= 0) break;
        if (cur >= count) { EndOfList(1); break; }
        ++cur;
        // The bar moves by one item, so one step of the page is enough to bring it back into view.
        if (cur > first_ + visible - 1) ++first_;
        break;
    case KEY_PGUP:
        if (count <= 0) break;
        if (cur <= 1) { EndOfList(0); break; }
        if (cur - visible < 1) {
            cur = 1;
            first_ = 1;
        } else {
            // Bar and page move by the same amount, which keeps the bar on its row unless the page
            // is stopped at item 1. On 10 rows, item 15 with first item 11 becomes item 5 with
            // first item 1.
            cur -= visible;
            first_ = std::max(1, first_ - visible);
        }
        break;
    case KEY_PGDN:
        if (count <= 0) break;
        if (cur >= count) { EndOfList(1); break; }
        if (first_ + visible - 1 >= count) {
            cur = count;  // the last page: the last item
        } else {
            // With 25 items on 10 rows, item 3 on page 1 goes to item 13 on page 11, then to item
            // 23 on page 16, where LastFirst stops the page. The next PgDn jumps to item 25.
            cur = std::min(count, cur + visible);
            first_ = std::min(first_ + visible, LastFirst());
        }
        break;
    case KEY_HOME:
        // Home and End move only within the visible page; Ctrl+Home and Ctrl+End go to the ends of
        // the list.
        if (count > 0) cur = first_;
        break;
    case KEY_END:
        if (count > 0) cur = std::min(count, first_ + visible - 1);
        break;
    case KEY_CTRL_HOME:
        if (count > 0) cur = first_ = 1;
        break;
    case KEY_CTRL_END:
        if (count > 0) {
            cur = count;
            first_ = LastFirst();
        }
        break;
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_CTRL_LEFT:
    case KEY_CTRL_RIGHT: Horizontal(HorizontalStep(key)); break;
    default: break;
    }
    l_.current = static_cast<std::int16_t>(cur);
}

// The view moves; the current item is its first line after a move up and its last line
// after a move down.
void ListRunner::ActScroll(KeyCode key)
{
    const int visible = std::max(1, Visible());
    const int count = l_.count;
    // An empty list can still be shifted sideways, but gives no end-of-list message.
    if (count <= 0) {
        if (const int step = HorizontalStep(key)) Horizontal(step);
        return;
    }
    const bool atEnd = first_ + visible - 1 >= count;
    // Reads first_ when it is called, so the cases below must change first_ before they use it. On
    // a page that is not full it gives the last item.
    const auto lastLine = [&] { return std::min(count, first_ + visible - 1); };
    switch (key) {
    case KEY_UP:
        if (first_ <= 1) { EndOfList(0); break; }
        l_.current = static_cast<std::int16_t>(--first_);
        break;
    case KEY_DOWN:
        if (atEnd) { EndOfList(1); break; }
        ++first_;
        l_.current = static_cast<std::int16_t>(lastLine());
        break;
    case KEY_PGUP:
        if (first_ <= 1) { EndOfList(0); break; }
        first_ = std::max(1, first_ - visible);
        l_.current = static_cast<std::int16_t>(first_);
        break;
    case KEY_PGDN:
        if (atEnd) { EndOfList(1); break; }
        // With 25 items on 10 rows, first item 11 goes to 16, not 21, so the last page stays full
        // and the current item becomes 25.
        first_ = std::min(first_ + visible, LastFirst());
        l_.current = static_cast<std::int16_t>(lastLine());
        break;
    case KEY_HOME:
    case KEY_CTRL_HOME:
        first_ = 1;
        l_.current = 1;
        break;
    case KEY_END:
    case KEY_CTRL_END:
        first_ = LastFirst();
        l_.current = static_cast<std::int16_t>(count);
        break;
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_CTRL_LEFT:
    case KEY_CTRL_RIGHT: Horizontal(HorizontalStep(key)); break;
    default: break;
    }
}

int ListRunner::Run()
{
    Button* built = nullptr;
    // Only a list in MODE_NONE without a key bar gets the default one. built remembers this, so
    // that just this bar is freed at the end and a caller's bar is left alone.
    if (!l_.keyBar && l_.mode == MODE_NONE) l_.keyBar = built = BuildDefaultKeyBar(l_);
    LayOutKeyBar(l_.keyBar);

    int result = 0;
    while (result == 0) {
        Refresh();
        MouseEvent event{};
        KeyCode key = ReadEvent(event);
        // The callback runs on every turn, also with key 0, and before the engine acts on the key.
        // A leave flag ends the loop without the key being carried out; LBK_LEAVE4 wins if both
        // are set.
        if (l_.onKey) {
            const int flags = l_.onKey(l_, key, event);
            if (flags & LBK_REDRAW) {
                full_ = true;
                LayOutKeyBar(l_.keyBar);
            }
            if (flags & LBK_LEAVE4) result = 4;
            else if (flags & LBK_LEAVE16) result = 16;
            if (result) break;
        }
        if (key == KEY_ESC) {
            result = KEY_ESC;
        } else if (key == 'Q') {
            // When QuitProgram returns, the list goes on and is drawn completely again.
            QuitProgram(1);
            full_ = true;
            LayOutKeyBar(l_.keyBar);
        } else if (key != 0) {
            Act(key);
        }
    }
    // Clipped once more because onKey may have changed the count after the last Refresh, and the
    // caller uses current as the result.
    if (l_.count > 0)
        l_.current = static_cast<std::int16_t>(std::clamp<int>(l_.current, 1, l_.count));
    if (built) {
        FreeButtons(built);
        l_.keyBar = nullptr;
    }
    return result;
}

}  // namespace

int RunListBox(ListBox& list)
{
    ListRunner runner(list);
    return runner.Run();
}

// Draws the framed box, fits the list area into it and runs the list. The return value is the
// current item, 0 for an empty list, whichever way the list was left; the reason goes to *result.
int WinListBox(ListBox& list, const BoxRect& box, int* result)
{
    const auto* texts = static_cast<const std::vector<std::string>*>(list.items);
    const int size = texts ? static_cast<int>(texts->size()) : 0;
    // Caps the count at the number of strings but never raises it, so the caller must set it.
    // items is read as a vector of std::string even when the caller supplies drawLine, and null
    // makes the list empty.
    list.count = static_cast<std::int16_t>(std::clamp<int>(list.count, 0, size));

    ClearRect(box.top, box.left, box.bottom, box.right, list.attr);
    DrawFrame(box.top, box.left, box.bottom, box.right, list.attr);
    DrawShadow(box.top, box.left, box.bottom, box.right);

    const std::uint8_t old = SetAttr(list.attr);
    const int inner = box.right - box.left - 1;
    int listTop = box.top + 1;
    int listBottom = box.bottom;  // exclusive
    // A header costs two rows, the text and the line under it; a footer likewise takes two at the
    // bottom.
    if (!list.header.empty()) {
        PutField(list.header, box.top + 1, box.left + 1, inner);
        HLine(box.top + 2, box.left + 1, box.right - 1);
        PutChar('\xC3', box.top + 2, box.left);
        PutChar('\xB4', box.top + 2, box.right);
        listTop = box.top + 3;
    }
    if (!list.footer.empty()) {
        PutField(list.footer, box.bottom - 1, box.left + 1, inner);
        HLine(box.bottom - 2, box.left + 1, box.right - 1);
        PutChar('\xC3', box.bottom - 2, box.left);
        PutChar('\xB4', box.bottom - 2, box.right);
        listBottom = box.bottom - 2;
    }
    SetAttr(old);

    list.left = static_cast<std::int16_t>(box.left + 1);
    // The exclusive right edge is the frame column, so the vertical scroll bar is drawn over the
    // frame. The horizontal one falls on the bottom frame, or on the footer's dividing line.
    list.right = static_cast<std::int16_t>(box.right);
    list.top = static_cast<std::int16_t>(listTop);
    list.bottom = static_cast<std::int16_t>(std::max(listTop, listBottom));
    if (!list.drawLine) {
        list.drawLine = [](ListBox& l, int item, int row, int col, std::uint8_t attr) {
            const auto* lines = static_cast<const std::vector<std::string>*>(l.items);
            if (!lines || item < 1 || item > static_cast<int>(lines->size())) return;
            const std::string& text = (*lines)[item - 1];
            // Limited to the text's length, because substr throws when it starts beyond the end. A
            // line shorter than the offset is shown blank.
            const std::size_t from = std::min<std::size_t>(text.size(), std::max<int>(0, l.hOffset));
            const std::uint8_t saved = SetAttr(attr);
            PutField(std::string_view(text).substr(from), row, col, l.right - l.left);
            SetAttr(saved);
        };
    }
    const int key = RunListBox(list);
    if (result) *result = key;
    return list.current;
}

void EndOfList(int direction)
{
    ScreenCopy screen;
    ShowMessage(direction == 1 ? "End of list reached" : "Top of list reached", AttrError, 0, 0);
    DosSleep(400);
    // Keys that arrive during the message are thrown away until a 300 ms pause passes without a
    // new one. This keeps a held arrow key from bringing up the message again and again.
    while (KeyPending()) {
        FlushKeys();
        DosSleep(300);
    }
    screen.Restore();
}

// Maps lowest to the cell after the first arrow and highest to the cell before the last. For cells
// 5..16 and value 50 in 1..100, the track has 10 cells and 49 * 9 / 99 = 4, so the thumb is at
// cell 10. Returns -1 when there is no room between the arrows.
int ScrollThumb(int first, int last, std::int32_t value, std::int32_t lowest, std::int32_t highest)
{
    const int cells = last - first - 1;  // track between the two arrows
    if (cells <= 0) return -1;
    if (highest <= lowest) return first + 1;
    // 64-bit arithmetic, as the distance between two 32-bit values and its product with the track
    // length can exceed 32 bits.
    const std::int64_t v = std::clamp<std::int64_t>(value, lowest, highest) - lowest;
    const std::int64_t span = static_cast<std::int64_t>(highest) - lowest;
    return first + 1 + static_cast<int>(v * (cells - 1) / span);
}

namespace {

// A scroll bar along column line (vertical) or row line from cell first to cell last:
// the arrows at the ends, the track between, the thumb for value within
// lowest..highest. Returns the thumb's cell.
int DrawScrollBar(bool vertical, int line, int first, int last, char firstArrow, char lastArrow, std::int32_t value,
                  std::int32_t lowest, std::int32_t highest)
{
    const auto put = [vertical, line](char ch, int cell) {
        if (vertical) PutChar(ch, cell, line);
        else PutChar(ch, line, cell);
    };
    const std::uint8_t old = SetAttr(LIGHT_GREY_ARROWS);
    put(firstArrow, first);
    put(lastArrow, last);
    SetAttr(AttrPanelBar);
    for (int cell = first + 1; cell < last; ++cell) put(static_cast<char>(TRACK_CHAR), cell);
    const int thumb = ScrollThumb(first, last, value, lowest, highest);
    // Drawn over the finished track; a bar of arrows alone has no thumb.
    if (thumb >= 0) {
        SetAttr(AttrListBar);
        put(static_cast<char>(THUMB_CHAR), thumb);
    }
    SetAttr(old);
    return thumb;
}

}  // namespace

int DrawVScrollBar(int col, int top, int bottom, int current, int count)
{
    // A count of 0 or 1 makes both limits 1, and ScrollThumb then puts the thumb at the start of
    // the track.
    return DrawScrollBar(true, col, top, bottom, '\x18', '\x19', current, 1, std::max(1, count));
}

int DrawHScrollBar(int row, int left, int right, int offset, int maximum)
{
    return DrawScrollBar(false, row, left, right, '\x1B', '\x1A', offset, 0, std::max(0, maximum));
}

// Returns 1 for an event on any cell of the bar, even on the thumb, where key becomes 0, so the
// caller does not treat it as a click on an item. Without a thumb only the arrows give a key.
int ScrollBarHit(const MouseEvent& event, const ScrollBarPos& bar, int thumb, KeyCode& key)
{
    if (event.fs == 0) return 0;
    if (!PointInRect(event, bar.top, bar.left, bar.bottom, bar.right)) return 0;
    const int pos = bar.vertical ? event.row : event.col;
    const int first = bar.vertical ? bar.top : bar.left;
    const int last = bar.vertical ? bar.bottom : bar.right;
    // -1 towards the start, +1 towards the end; 2 marks a page step.
    int direction = 0;
    bool page = false;
    if (pos == first) direction = -1;
    else if (pos == last) direction = 1;
    else if (thumb >= 0 && pos < thumb) { direction = -1; page = true; }
    else if (thumb >= 0 && pos > thumb) { direction = 1; page = true; }
    if (direction == 0) {
        key = 0;
        return 1;
    }
    // Left Shift reverses both line and page steps, so the up arrow then moves down.
    if (LeftShiftDown) direction = -direction;
    if (bar.vertical) {
        if (page) key = direction < 0 ? KEY_PGUP : KEY_PGDN;
        else key = direction < 0 ? KEY_UP : KEY_DOWN;
    } else {
        if (page) key = direction < 0 ? KEY_CTRL_LEFT : KEY_CTRL_RIGHT;
        else key = direction < 0 ? KEY_LEFT : KEY_RIGHT;
    }
    // Paces page steps while the button is held; line steps get their own wait in
    // NextScrollBarRepeat.
    if (page) DosSleep(75);
    return 1;
}

bool ListScrollBarHit(const MouseEvent& event, const ListScrollBars& bars, ScrollBarRepeat& repeat, KeyCode& key)
{
    bool hit = false;
    // The vertical bar is tried first, and the horizontal one only if that was missed.
    if (bars.vShown) hit = ScrollBarHit(event, bars.v, bars.vThumb, key) != 0;
    if (!hit && bars.hShown) hit = ScrollBarHit(event, bars.h, bars.hThumb, key) != 0;
    if (hit) {
        // Kept for NextScrollBarRepeat. A press on the thumb stores key 0, which means nothing is
        // repeated.
        repeat.press = event;
        repeat.key = key;
    }
    return hit;
}

bool NextScrollBarRepeat(const ListScrollBars& bars, ScrollBarRepeat& repeat, KeyCode& key)
{
    if (repeat.key == 0 || !Button1Down) {
        repeat.key = 0;
        return false;
    }
    // Replays the stored press at the mouse's present position, so the repeat follows a pointer
    // that has moved.
    MouseEvent at = repeat.press;
    at.row = MouseRow;
    at.col = MouseCol;
    // Saved beforehand, because ListScrollBarHit overwrites repeat.key with the key for the
    // present position.
    const KeyCode held = repeat.key;
    key = 0;
    // The repeat ends when the pointer leaves the bar or would now give another key, for example
    // when paging has brought the thumb under the pointer. True with key 0 tells the caller that
    // this turn is used up.
    if (!ListScrollBarHit(at, bars, repeat, key) || key != held) {
        repeat.key = 0;
        key = 0;
        return true;
    }
    if (key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT) DosSleep(LINE_REPEAT_MS);
    return true;
}
