// The Current/Marked popup of a right click on the list: the commands for the entry
// under the cursor on the left, those for the marked entries on the right.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "panel/commands.h"
#include "panel/entries.h"
#include "ui/menu.h"

namespace {

// Writes a label with "~" markup: the part between the first "~" and the second (or the
// character after a single "~") in hot.
void PutLabel(const std::string& label, int row, int col, std::uint8_t attr, std::uint8_t hot)
{
    // One "~" makes a single character hot: in " ~View" it is the V. A pair encloses the hot part:
    // in "~Ctrl-V~" it is all of Ctrl-V.
    const std::size_t first = label.find('~');
    const std::size_t second = first == std::string::npos ? std::string::npos : label.find('~', first + 1);
    const std::uint8_t old = SetAttr(attr);
    for (std::size_t i = 0; i < label.size(); ++i) {
        // The markers take no screen column, since col advances only when a character is put; a
        // twelve-character label with one "~" fills eleven columns.
        if (i == first || i == second)
            continue;
        const bool inHot = first != std::string::npos &&
                           (second == std::string::npos ? i == first + 1 : (i > first && i < second));
        SetAttr(inHot ? hot : attr);
        PutChar(label[i], row, col++);
    }
    SetAttr(old);
}

}  // namespace

namespace {

// The key serves both as the shortcut that picks the item and as the value EntryPopup returns for
// it.
struct PopupItem {
    const char* label;
    KeyCode key;
    int column;  // 0 left ("Current"), 1 right ("Marked")
    int line;    // 0-based row inside the frame
};
// Commands for marked entries share the line of their counterpart, Ctrl-C beside Copy for
// instance, which leaves gaps in the right column. Lines must stay within 0 to 7, as the arrow
// keys count modulo 8.
constexpr PopupItem PopupItems[] = {
    {" ~View      ", 'V', 0, 0},  {" ~Edit      ", 'E', 0, 1},  {" ~Copy      ", 'C', 0, 2},
    {" ~Move      ", 'M', 0, 3},  {" ~Attribute ", 'A', 0, 4},  {" ~Delete    ", 'D', 0, 5},
    {" ~Rename    ", 'R', 0, 6},  {" E~xt. Att. ", 'X', 0, 7},  {"  ~Ctrl-V~  ", KEY_CTRL_V, 1, 0},
    {"  ~Ctrl-C~  ", KEY_CTRL_C, 1, 2},    {"  ~Ctrl-M~  ", KEY_CTRL_M, 1, 3},  {"  ~Ctrl-A~  ", KEY_CTRL_A, 1, 4},
    {"  ~Ctrl-D~  ", KEY_CTRL_D, 1, 5},
};
// Offsets to the far borders rather than cell counts: the right border is at left + 23 and the
// bottom one at top + 9, with eight item rows between.
constexpr int PopupWidth = 23, PopupHeight = 9, PopupMiddle = 12;

}  // namespace

// Runs until a choice is made and returns the key of the chosen item, or 0 for Esc or a click
// outside; carrying out the command is left to the caller. Entries are numbered from 1.
KeyCode EntryPopup(EntryArray& entries, int cursorIndex, int count)
{
    bool anyMarked = false;
    for (int i = 1; i <= count; ++i)
        anyMarked = anyMarked || entries[i].marked != 0;
    int left = MouseCol, top = MouseRow;
    // A popup that would reach the limit is put on the other side of the mouse: column 60 gives
    // 83, so left becomes 37; row 15 gives 24, so top becomes 6. The clamps below keep it on the
    // screen and off row 0.
    if (left + PopupWidth >= 80) left -= PopupWidth;
    if (top + PopupHeight >= 23) top -= PopupHeight;
    left = std::max(0, left);
    top = std::max(1, top);
    const std::uint8_t attr = ColorTable.cyanBg;

    Window* win = nullptr;
    WinAlloc(win);
    win->top = static_cast<std::int16_t>(top);
    win->left = static_cast<std::int16_t>(left);
    win->width = PopupWidth;
    win->height = PopupHeight;
    win->flags = WF_SHADOW | WF_SINGLE;
    win->attr = attr;
    win->buttonStyle = 4;
    WinOpen(win);
    WinDraw(win);
    const std::uint8_t old = SetAttr(attr);
    const int middle = left + PopupMiddle;
    PutStr(" Current ", top, left + 2);
    PutStr(" Marked ", top, middle + 2);
    VLine(middle, top + 1, top + PopupHeight - 1);
    PutChar(static_cast<char>(0xC2), top, middle);
    PutChar(static_cast<char>(0xC1), top + PopupHeight, middle);
    SetAttr(AttrNotice);
    PutStr("Current Entry: ", 24, 0);
    // An index outside 1 to count gives no entry, and the name field is then drawn blank.
    const FileEntry* cursor = cursorIndex >= 1 && cursorIndex <= count ? &entries[cursorIndex] : nullptr;
    PutField(cursor ? EntryName(*cursor) : std::string(), 24, 15, 65);
    SetAttr(old);

    std::vector<const PopupItem*> items;
    // Drawing, arrows, shortcuts and clicks all work from this list, so with nothing marked the
    // right column cannot be chosen in any way.
    for (const PopupItem& item : PopupItems)
        if (item.column == 0 || anyMarked)
            items.push_back(&item);
    auto rowOf = [&](const PopupItem& i) { return top + 1 + i.line; };
    auto colOf = [&](const PopupItem& i) { return i.column == 0 ? left + 1 : middle + 1; };
    auto draw = [&](std::size_t index, bool selected) {
        const PopupItem& i = *items[index];
        PutLabel(i.label, rowOf(i), colOf(i), selected ? AttrMenuSel : attr, selected ? AttrKeyHot : AttrMenuHot);
    };
    std::size_t selected = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        draw(i, i == selected);

    // Negative means still undecided, which leaves 0 free to report a cancelled popup.
    KeyCode result = -1;
    while (result < 0) {
        MouseEvent event{};
        const KeyCode key = GetEvent("@!", event, 0);
        std::size_t next = selected;
        if (key == KEY_ESC) {
            result = 0;
        } else if (key == KEY_ENTER) {
            result = items[selected]->key;
        } else if (key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT) {
            const PopupItem& cur = *items[selected];
            const bool vertical = key == KEY_UP || key == KEY_DOWN;
            const int wantColumn = vertical ? cur.column : (key == KEY_LEFT ? 0 : 1);
            // If the wanted column has no items, best stays -1 and the selection does not move.
            int best = -1, bestDistance = 99;
            for (std::size_t i = 0; i < items.size(); ++i) {
                // The selected item must be passed over, or its distance of 0 would win and Up and
                // Down would never move.
                if (items[i]->column != wantColumn || i == selected) continue;
                // Up and Down go round their column; Left and Right take the nearest line.
                int distance = items[i]->line - cur.line;
                if (key == KEY_UP) distance = (cur.line - items[i]->line + 8) % 8;
                else if (key == KEY_DOWN) distance = (items[i]->line - cur.line + 8) % 8;
                else distance = std::abs(distance);
                if (distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
            }
            if (best >= 0) next = static_cast<std::size_t>(best);
        } else if (key != 0) {
            for (const PopupItem* i : items)
                if (i->key == key) result = key;
        } else if (event.fs & (MOUSE_BN1_DOWN | MOUSE_BN2_DOWN)) {
            const int row = event.row, col = event.col;
            // The frame counts as outside, so a click on it cancels too. A click inside that hits
            // no item, such as the gap beside Edit, changes nothing.
            if (row <= top || row >= top + PopupHeight || col <= left || col >= left + PopupWidth) {
                result = 0;
            } else {
                for (std::size_t i = 0; i < items.size(); ++i) {
                    const int c = colOf(*items[i]);
                    if (row == rowOf(*items[i]) && col >= c && col < c + 11) result = items[i]->key;
                }
            }
        }
        if (next != selected) {
            draw(selected, false);
            selected = next;
            draw(selected, true);
        }
    }
    WinClose(win, 1);
    WinFree(win);
    return result;
}

