// The menu engine: menu chains built from the tables the modes register, the menu bar,
// the pull-down and submenu boxes, RunMenu's key and mouse rules, and GetCommand, the
// one way a mode loop reads its input.
#include "ui/menu.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#include "console/console.h"
#include "base/memory.h"
#include "os2/dosproc.h"
#include "os2/vio.h"
#include "ui/box.h"

char CheckMark = '*';

namespace {

// ---- Mode state -----------------------------------------------------------------------

// The tables the modes' owners registered, and the switches other subsystems added.
const MenuModeTable* Registered[7] = {};
struct AddedSwitch {
    int mode;
    MenuSwitchSource source;
};
std::vector<AddedSwitch> AddedSwitches;

// The bars of one mode, built on the first GetCommand for it and kept for the run.
struct ModeBars {
    MenuNode* chain = nullptr;
    Button* keyBar = nullptr;
    bool built = false;
};

constexpr int MAX_MODE = 6;
ModeBars Bars[MAX_MODE + 1];

MenuNode* CurrentMenu = nullptr;   // the chain of the mode last shown
Button* CurrentKeyBar = nullptr;   // its key bar
int ShownMode = 0;                 // the mode whose bars are on screen; 0 = none

constexpr int MENU_BAR_ROW = 0;
constexpr int KEY_BAR_ROW = 24;
constexpr int LAST_COL = 79;
constexpr char SUBMENU_ARROW = 0x10;

bool IsFullScreenSession()
{
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    if (DosGetInfoSeg(global, local) != NO_ERROR || !local) return false;
    return local->typeProcess == 0;
}

MenuNode* BuildChain(const MenuModeTable& table)
{
    const bool fullScreen = IsFullScreenSession();
    MenuNode* first = nullptr;
    MenuNode* last = nullptr;
    auto add = [&](const MenuTableRow& row) {
        if ((row.flags & MT_FULLSCREEN) && !fullScreen) return;
        last = AddMenuNode(last, row.label, row.key, row.hot, row.flags & 0xFF);
        if (!first) first = last;
    };
    for (std::size_t i = 0; i < table.rowCount; ++i) add(table.rows[i]);
    if (table.withHelp)
        for (std::size_t i = 0; i < MenuHelpRowCount; ++i) add(MenuHelpRows[i]);
    return first;
}

Button* BuildKeyBar(const MenuModeTable& table)
{
    Button* first = nullptr;
    Button* last = nullptr;
    for (std::size_t i = 0; i < table.keyBarCount; ++i) {
        last = AddButton(last, table.keyBar[i].label, table.keyBar[i].key, KEY_BAR_ROW, 0, 0);
        if (!first) first = last;
    }
    return first;
}

ModeBars* BarsOf(int mode)
{
    const MenuModeTable* table = FindMenuTable(mode);
    if (!table || mode < 0 || mode > MAX_MODE) return nullptr;
    ModeBars& bars = Bars[mode];
    if (!bars.built) {
        bars.chain = BuildChain(*table);
        bars.keyBar = BuildKeyBar(*table);
        bars.built = true;
    }
    return &bars;
}

// Switch entries follow the program's settings; only the file panel has such sources.
void RefreshSwitches()
{
    for (int mode = 0; mode <= MAX_MODE; ++mode) {
        if (!Bars[mode].built) continue;
        const MenuModeTable* table = FindMenuTable(mode);
        auto apply = [&](const MenuSwitchSource& source) {
            for (MenuNode* node = Bars[mode].chain; node; node = node->next)
                if ((node->flags & MF_SWITCH) && node->key == source.key)
                    node->state = source.setting() ? 1 : 0;
        };
        for (std::size_t i = 0; i < table->switchCount; ++i) apply(table->switches[i]);
        for (const AddedSwitch& added : AddedSwitches)
            if (added.mode == mode) apply(added.source);
    }
}

// ---- Labels ------------------------------------------------------------------------------

// A label without its "~" and the visible columns [hotStart, hotEnd) of its hotkey part.
struct VisibleLabel {
    std::string text;
    int hotStart = 0;
    int hotEnd = 0;
};

VisibleLabel ParseLabel(const std::string& label)
{
    VisibleLabel out;
    int tildes = 0;
    for (char ch : label) {
        if (ch == '~') {
            ++tildes;
            if (tildes == 1) out.hotStart = out.hotEnd = static_cast<int>(out.text.size());
            else if (tildes == 2) out.hotEnd = static_cast<int>(out.text.size());
            continue;
        }
        out.text += ch;
    }
    // A single "~" marks the one character after it.
    if (tildes == 1 && out.hotStart < static_cast<int>(out.text.size())) out.hotEnd = out.hotStart + 1;
    return out;
}

int VisibleLength(const std::string& label)
{
    return static_cast<int>(ParseLabel(label).text.size());
}

// Writes the label padded to width at (row, col) in attr with its hotkey part in hotAttr;
// first and last, when not 0, replace the first and the last visible character.
void DrawLabel(const std::string& label, int row, int col, int width, std::uint8_t attr,
               std::uint8_t hotAttr, char first = 0, char last = 0)
{
    VisibleLabel visible = ParseLabel(label);
    std::string text = visible.text;
    if (static_cast<int>(text.size()) < width) text.resize(width, ' ');
    if (text.empty() || col > LAST_COL) return;
    if (first) text.front() = first;
    if (last) text.back() = last;
    const int room = LAST_COL - col + 1;
    if (static_cast<int>(text.size()) > room) text.resize(room);

    const std::uint8_t old = SetAttr(attr);
    PutStrAt(text, row, col);
    SetAttr(old);
    const int hotEnd = std::min(visible.hotEnd, static_cast<int>(text.size()));
    if (visible.hotStart < hotEnd) SetAttrRect(row, col + visible.hotStart, row, col + hotEnd - 1, hotAttr);
}

// ---- Titles ------------------------------------------------------------------------------

std::vector<MenuNode*> Titles(MenuNode* first)
{
    std::vector<MenuNode*> titles;
    for (MenuNode* node = first; node; node = node->next)
        if (node->flags & MF_TITLE) titles.push_back(node);
    return titles;
}

// The first title at column 1, each further one where the previous one ends.
void LayoutTitles(MenuNode* first)
{
    int col = 1;
    for (MenuNode* title : Titles(first)) {
        title->row = MENU_BAR_ROW;
        title->col = static_cast<std::int16_t>(col);
        col += title->width;
    }
}

void DrawTitle(const MenuNode* title, bool open)
{
    DrawLabel(title->label, MENU_BAR_ROW, title->col, title->width, open ? AttrMenuSel : AttrMenuBar,
              open ? AttrKeyHot : AttrMenuHot);
}

// The title whose text (its blanks around it left out, so that a click between two
// titles opens neither) covers the column.
MenuNode* TitleAt(MenuNode* first, int col)
{
    for (MenuNode* title : Titles(first)) {
        const std::string text = ParseLabel(title->label).text;
        const std::size_t a = text.find_first_not_of(' ');
        if (a == std::string::npos) continue;
        const std::size_t b = text.find_last_not_of(' ');
        if (col >= title->col + static_cast<int>(a) && col <= title->col + static_cast<int>(b)) return title;
    }
    return nullptr;
}

MenuNode* TitleByKey(MenuNode* first, KeyCode key)
{
    for (MenuNode* title : Titles(first))
        if (title->key == key) return title;
    return nullptr;
}

// ---- Open menus ------------------------------------------------------------------------

// A pull-down or submenu as it is laid out on the screen.
struct OpenMenu {
    MenuNode* owner = nullptr;  // its title, or the entry that opens the submenu
    std::vector<MenuNode*> entries;
    int top = 0, left = 0, bottom = 0, right = 0;  // the box, frame included
    bool sub = false;
    int sel = 0;
};

// Box and entry positions for entries of the widest label's width, the box's top-left
// corner at (top, left); kept on the screen.
void PlaceEntries(OpenMenu& menu, int top, int left)
{
    int width = 0;
    for (MenuNode* entry : menu.entries) width = std::max(width, VisibleLength(entry->label));
    const int count = static_cast<int>(menu.entries.size());
    if (left + width + 1 > LAST_COL) left = std::max(0, LAST_COL - width - 1);
    if (top + count + 1 > KEY_BAR_ROW - 1) top = std::max(1, KEY_BAR_ROW - 1 - count - 1);
    menu.top = top;
    menu.left = left;
    menu.right = left + width + 1;
    menu.bottom = top + count + 1;
    for (int i = 0; i < count; ++i) {
        MenuNode* entry = menu.entries[i];
        entry->row = static_cast<std::int16_t>(top + 1 + i);
        entry->col = static_cast<std::int16_t>(left + 1);
        entry->width = static_cast<std::int16_t>(width);
    }
}

// A title's pull-down: its entries up to the next title, without submenu entries; the box
// starts at the title's column on row 1.
OpenMenu LayoutPullDown(MenuNode* title)
{
    OpenMenu menu;
    menu.owner = title;
    for (MenuNode* node = title->next; node && !(node->flags & MF_TITLE); node = node->next)
        if (!(node->flags & MF_SUBITEM)) menu.entries.push_back(node);
    PlaceEntries(menu, 1, title->col);
    return menu;
}

// A submenu: its top border on the row of the entry that opens it, shifted right by half
// the width of the parent menu.
OpenMenu LayoutSubmenu(const OpenMenu& parent, MenuNode* opener)
{
    OpenMenu menu;
    menu.owner = opener;
    menu.sub = true;
    for (MenuNode* node = opener->child; node && (node->flags & MF_SUBITEM); node = node->next)
        menu.entries.push_back(node);
    const int parentWidth = parent.right - parent.left - 1;
    PlaceEntries(menu, opener->row, parent.left + parentWidth / 2);
    return menu;
}

void DrawEntry(const OpenMenu& menu, int index, bool selected)
{
    const MenuNode* entry = menu.entries[index];
    std::uint8_t attr = menu.sub ? AttrSubMenu : AttrMenuBar;
    std::uint8_t hot = menu.sub ? AttrSubMenuHot : AttrMenuHot;
    if (selected) {
        attr = AttrMenuSel;
        hot = AttrKeyHot;
    }
    const char first = ((entry->flags & MF_SWITCH) && entry->state == 1) ? CheckMark : 0;
    const char last = (entry->flags & MF_SUBMENU) ? SUBMENU_ARROW : 0;
    DrawLabel(entry->label, entry->row, entry->col, entry->width, attr, hot, first, last);
}

void DrawOpenMenu(const OpenMenu& menu)
{
    if (menu.entries.empty()) return;
    const std::uint8_t attr = menu.sub ? AttrSubMenu : AttrMenuBar;
    ClearRect(menu.top, menu.left, menu.bottom, menu.right, attr);
    DrawFrame(menu.top, menu.left, menu.bottom, menu.right, attr);
    DrawShadow(menu.top, menu.left, menu.bottom, menu.right);
    for (int i = 0; i < static_cast<int>(menu.entries.size()); ++i) DrawEntry(menu, i, i == menu.sel);
}

void Select(OpenMenu& menu, int index)
{
    if (menu.entries.empty() || index == menu.sel) return;
    DrawEntry(menu, menu.sel, false);
    menu.sel = index;
    DrawEntry(menu, menu.sel, true);
}

int EntryAt(const OpenMenu& menu, const MouseEvent& event)
{
    for (int i = 0; i < static_cast<int>(menu.entries.size()); ++i) {
        const MenuNode* entry = menu.entries[i];
        if (event.row == entry->row && event.col >= entry->col && event.col < entry->col + entry->width)
            return i;
    }
    return -1;
}

// A typed character chooses the entry with that hot letter; failing that, the entry whose
// key it is (so that typing an entry's own key inside its open menu chooses it too).
int EntryByCharacter(const OpenMenu& menu, KeyCode key)
{
    for (int i = 0; i < static_cast<int>(menu.entries.size()); ++i)
        if (menu.entries[i]->hot == key) return i;
    for (int i = 0; i < static_cast<int>(menu.entries.size()); ++i)
        if (menu.entries[i]->key == key) return i;
    return -1;
}

constexpr std::uint16_t BUTTON_PRESS = MOUSE_BN1_DOWN | MOUSE_BN2_DOWN | MOUSE_BN3_DOWN;

// The next key, or a mouse press (0 with the press in event). Releases and drags are
// passed over: a press on a title that opened the menu must not close it again when the
// hand moves a little before letting go.
KeyCode ReadMenuEvent(MouseEvent& event)
{
    for (;;) {
        const KeyCode key = GetEvent("@!", event, 0);
        if (key != 0) return key;
        if (event.fs & BUTTON_PRESS) return 0;
    }
}

// A clicked entry lights up until both buttons are up again.
void FlashEntry(const OpenMenu& menu, int index)
{
    const MenuNode* entry = menu.entries[index];
    const std::uint8_t flash = static_cast<std::uint8_t>(ColorTable.blue | 0x08);
    SetAttrRect(entry->row, entry->col, entry->row, entry->col + entry->width - 1, flash);
    while (Button1Down.load() || Button2Down.load()) DosSleep(20);
}

// ---- Running a menu ----------------------------------------------------------------------

// How one menu level ended: with a choice, with nothing, or by handing its last event
// (a key or a press it has no use for) to the level below it.
enum class LevelEnd { Chosen, Nothing, Forward };
struct LevelResult {
    LevelEnd end = LevelEnd::Nothing;
    KeyCode key = 0;     // Chosen: the result; Forward: the key (0: the press in event)
    MouseEvent event{};  // Forward: the press
};

LevelResult RunSubmenu(MenuNode* first, const OpenMenu& parent, MenuNode* opener);

// Chooses an entry: an entry with a submenu opens it, any other gives its key (a switch
// entry is toggled first).
LevelResult Choose(MenuNode* first, const OpenMenu& menu, int index)
{
    MenuNode* entry = menu.entries[index];
    if (entry->flags & MF_SUBMENU) {
        if (!entry->child) return {};
        return RunSubmenu(first, menu, entry);
    }
    if (entry->flags & MF_SWITCH) ToggleSwitch(entry);
    LevelResult result;
    result.end = LevelEnd::Chosen;
    result.key = entry->key;
    return result;
}

// A press on an entry of the menu: flash, wait for the release, choose it. -1 when the
// press is not on an entry (false).
bool PressOnEntry(MenuNode* first, OpenMenu& menu, const MouseEvent& event, LevelResult& result)
{
    const int index = EntryAt(menu, event);
    if (index < 0) return false;
    Select(menu, index);
    FlashEntry(menu, index);
    DrawEntry(menu, index, true);
    result = Choose(first, menu, index);
    return true;
}

LevelResult RunSubmenu(MenuNode* first, const OpenMenu& parent, MenuNode* opener)
{
    ScreenCopy copy;
    OpenMenu menu = LayoutSubmenu(parent, opener);
    DrawOpenMenu(menu);
    const int count = static_cast<int>(menu.entries.size());
    LevelResult result;
    for (;;) {
        MouseEvent event{};
        const KeyCode key = ReadMenuEvent(event);
        if (key == 0) {
            if (PressOnEntry(first, menu, event, result)) {
                if (result.end == LevelEnd::Nothing) continue;
                break;
            }
            result.end = LevelEnd::Forward;
            result.key = 0;
            result.event = event;
            break;
        }
        if (key == KEY_DOWN) Select(menu, (menu.sel + 1) % count);
        else if (key == KEY_UP) Select(menu, (menu.sel + count - 1) % count);
        else if (key == KEY_HOME) Select(menu, 0);
        else if (key == KEY_END) Select(menu, count - 1);
        else if (key == KEY_LEFT || key == KEY_ESC || key == KEY_F10) {
            result = {};
            break;
        } else if (key == KEY_RIGHT) {
            // nothing: a submenu has no title to the right
        } else if (key == KEY_ENTER) {
            result = Choose(first, menu, menu.sel);
            if (result.end != LevelEnd::Nothing) break;
        } else if (TitleByKey(first, key)) {
            result.end = LevelEnd::Forward;
            result.key = key;
            break;
        } else if (key > 0 && key < 256) {
            const int index = EntryByCharacter(menu, key);
            if (index < 0) continue;
            result = Choose(first, menu, index);
            if (result.end != LevelEnd::Nothing) break;
        }
    }
    copy.Restore();
    return result;
}

// The pull-downs of the menu bar, starting with title; the screen as it was before is in
// copy.
KeyCode RunPullDowns(MenuNode* first, MenuNode* title, const ScreenCopy& copy)
{
    const std::vector<MenuNode*> titles = Titles(first);
    if (titles.empty()) return 0;
    std::size_t current = 0;
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == title) current = i;

    OpenMenu menu;
    bool changed = true;
    bool pending = false;  // a submenu handed over its last event
    KeyCode key = 0;
    MouseEvent event{};
    auto openTitle = [&](MenuNode* other) {
        for (std::size_t i = 0; i < titles.size(); ++i)
            if (titles[i] == other && i != current) {
                current = i;
                changed = true;
            }
    };
    for (;;) {
        if (changed) {
            copy.Restore();
            menu = LayoutPullDown(titles[current]);
            DrawOpenMenu(menu);
            DrawTitle(titles[current], true);
            changed = false;
        }
        if (!pending) {
            event = {};
            key = ReadMenuEvent(event);
        }
        pending = false;
        const int count = static_cast<int>(menu.entries.size());

        LevelResult result;
        bool chose = false;  // an entry was chosen (result tells how it ended)
        if (key == 0) {
            if (PressOnEntry(first, menu, event, result)) {
                chose = true;
            } else if (event.row == MENU_BAR_ROW) {
                MenuNode* other = TitleAt(first, event.col);
                if (!other || other == titles[current]) return 0;
                openTitle(other);
                continue;
            } else {
                return 0;
            }
        } else if (key == KEY_ESC || key == KEY_F10) {
            return 0;
        } else if (key == KEY_LEFT) {
            if (current > 0) openTitle(titles[current - 1]);
        } else if (key == KEY_RIGHT) {
            if (current + 1 < titles.size()) openTitle(titles[current + 1]);
        } else if (count == 0) {
            // an empty pull-down has nothing to move to or choose
        } else if (key == KEY_DOWN) {
            Select(menu, (menu.sel + 1) % count);
        } else if (key == KEY_UP) {
            Select(menu, (menu.sel + count - 1) % count);
        } else if (key == KEY_HOME) {
            Select(menu, 0);
        } else if (key == KEY_END) {
            Select(menu, count - 1);
        } else if (key == KEY_ENTER) {
            result = Choose(first, menu, menu.sel);
            chose = true;
        } else if (MenuNode* other = TitleByKey(first, key)) {
            openTitle(other);
        } else if (key > 0 && key < 256) {
            const int index = EntryByCharacter(menu, key);
            if (index >= 0) {
                Select(menu, index);
                result = Choose(first, menu, index);
                chose = true;
            }
        }
        if (!chose) continue;
        if (result.end == LevelEnd::Chosen) return result.key;
        if (result.end == LevelEnd::Forward) {
            key = result.key;
            event = result.event;
            pending = true;
        }
    }
}

MenuNode* TitleOf(MenuNode* node)
{
    while (node && !(node->flags & MF_TITLE)) node = node->prev;
    return node;
}

void ShowBars(int mode)
{
    ShownMode = mode;
    ModeBars* bars = BarsOf(mode);
    if (!bars) {
        CurrentMenu = nullptr;
        CurrentKeyBar = nullptr;
        return;
    }
    CurrentMenu = bars->chain;
    CurrentKeyBar = bars->keyBar;
    const int row = GetCursorRow();
    const int col = GetCursorCol();
    ClearRect(KEY_BAR_ROW, 0, KEY_BAR_ROW, LAST_COL, AttrPanel);
    LayoutButtons(CurrentKeyBar, 0, 0, 0, BL_DISTRIBUTE);
    DrawMenuBar(CurrentMenu);
    SetCursor(row, col);
}

// GetEvent until a key or a mouse event with a state; a time-out still ends the wait
// when it runs out (releases do not restart it).
KeyCode ReadCommandEvent(std::string_view filter, MouseEvent& event, std::uint32_t timeoutMs)
{
    const std::uint32_t start = DosMilliseconds();
    for (;;) {
        std::uint32_t wait = 0;
        if (timeoutMs != 0) {
            const std::uint32_t elapsed = DosMilliseconds() - start;
            if (elapsed >= timeoutMs) {
                event = {};
                return 0;
            }
            wait = timeoutMs - elapsed;
        }
        const KeyCode key = GetEvent(filter, event, wait);
        if (key != 0 || event.fs != 0) return key;
        const bool timedOut = event.time == 0 && event.row == 0 && event.col == 0;
        if (timeoutMs != 0 && timedOut) return 0;
    }
}

KeyCode OpenFromCommand(MenuNode* title, MouseEvent& event)
{
    const KeyCode key = RunMenu(CurrentMenu, title);
    event = {};
    return key;
}

}  // namespace

// ---- Nodes -----------------------------------------------------------------------------------

MenuNode* AddMenuNode(MenuNode* prev, const char* label, KeyCode key, int hot, std::uint16_t flags)
{
    MenuNode* node = new (std::nothrow) MenuNode;
    if (!node) OutOfMemory(OOM_MENUNODE);
    node->label = label ? label : "";
    if (node->label.size() > MENU_LABEL_MAX) node->label.resize(MENU_LABEL_MAX);
    node->key = key;
    node->hot = static_cast<std::int16_t>(hot);
    node->flags = flags;
    node->width = static_cast<std::int16_t>(VisibleLength(node->label));
    node->prev = prev;
    if (prev) {
        node->next = prev->next;
        if (node->next) node->next->prev = node;
        prev->next = node;
        if ((flags & MF_SUBITEM) && (prev->flags & MF_SUBMENU)) prev->child = node;
    }
    return node;
}

void ToggleSwitch(MenuNode* node)
{
    if (!node) return;
    node->state = ((node->flags & MF_SWITCH) && node->state == 0) ? 1 : 0;
}

// ---- Bars ------------------------------------------------------------------------------------

void DrawMenuBar(MenuNode* first)
{
    ClearRect(MENU_BAR_ROW, 0, MENU_BAR_ROW, LAST_COL, AttrMenuBar);
    LayoutTitles(first);
    for (const MenuNode* title : Titles(first)) DrawTitle(title, false);
    // The cleared cells held the clock; put it back at once rather than at its next tick.
    if (DateTimeThreadId != 0) DrawClock();
}

KeyCode RunMenu(MenuNode* first, MenuNode* open)
{
    if (!first) return 0;
    const int row = GetCursorRow();
    const int col = GetCursorCol();
    const int visible = ShowCursor(false);
    ClearKeyBar();
    LayoutTitles(first);

    KeyCode result = 0;
    {
        ScreenCopy copy;
        if (open && (open->flags & MF_SUBMENU)) {
            // A submenu on its own: its parent pull-down gives it its place but stays shut.
            MenuNode* title = TitleOf(open);
            if (title && open->child) {
                const OpenMenu parent = LayoutPullDown(title);
                const LevelResult level = RunSubmenu(first, parent, open);
                if (level.end == LevelEnd::Chosen) result = level.key;
            }
        } else {
            MenuNode* title = (open && (open->flags & MF_TITLE)) ? open : TitleOf(first);
            if (title) result = RunPullDowns(first, title, copy);
        }
        copy.Restore();
    }
    ShowCursor(visible != 0);
    SetCursor(row, col);
    return result;
}

void ClearKeyBar()
{
    ClearRect(KEY_BAR_ROW, 0, KEY_BAR_ROW, LAST_COL, AttrPanel);
    ShownMode = 0;
}

void MenuBarNormal()
{
    SetAttrRect(MENU_BAR_ROW, 0, MENU_BAR_ROW, LAST_COL, AttrMenuBar);
    ShownMode = 0;
}

void MenuBarNormalClearKeys()
{
    MenuBarNormal();
    ClearKeyBar();
}

KeyCode GetCommand(int mode, std::string_view filter, MouseEvent& event, std::uint32_t timeoutMs)
{
    SetButtonStyle(4);
    if (mode != ShownMode) ShowBars(mode);
    RefreshSwitches();
    // The bars on screen are those of ShownMode, which a mode without tables has not.
    if (!BarsOf(mode)) return GetEvent(filter, event, timeoutMs);

    KeyCode key = ReadCommandEvent(filter, event, timeoutMs);
    if (key == 0 && event.fs == 0) return 0;  // the time-out ran out
    ButtonHit(CurrentKeyBar, key, event);

    if (key != 0) {
        for (MenuNode* node = CurrentMenu; node; node = node->next) {
            if ((node->flags & MF_TITLE) || node->key != key) continue;
            if (node->flags & MF_SWITCH) ToggleSwitch(node);
            return key;
        }
        if (key == KEY_F10) return OpenFromCommand(TitleOf(CurrentMenu), event);
        if (MenuNode* title = TitleByKey(CurrentMenu, key)) return OpenFromCommand(title, event);
        return key;
    }
    if ((event.fs & BUTTON_PRESS) && event.row == MENU_BAR_ROW) {
        if (MenuNode* title = TitleAt(CurrentMenu, event.col)) return OpenFromCommand(title, event);
    }
    return 0;
}

Button* AddEscKey(Button* listEnd) { return AddButton(listEnd, "~ESC~ancel", KEY_ESC, KEY_BAR_ROW, 0, 0); }
Button* AddPrintKey(Button* listEnd) { return AddButton(listEnd, "~Print", 'P', KEY_BAR_ROW, 0, 0); }
Button* AddFindKey(Button* listEnd) { return AddButton(listEnd, "~Find", 'F', KEY_BAR_ROW, 0, 0); }
Button* AddNextFindKey(Button* listEnd) { return AddButton(listEnd, "~Next Find", 'N', KEY_BAR_ROW, 0, 0); }

int MenuShownMode() { return ShownMode; }

MenuNode* MenuChainOf(int mode)
{
    ModeBars* bars = BarsOf(mode);
    return bars ? bars->chain : nullptr;
}

Button* KeyBarOf(int mode)
{
    ModeBars* bars = BarsOf(mode);
    return bars ? bars->keyBar : nullptr;
}

char CheckMarkFor(std::uint16_t codePage)
{
    return codePage == 437 ? static_cast<char>(0xFB) : '*';
}

void SetCheckMark()
{
    std::uint16_t codePage = 0;
    if (VioGetCp(0, codePage) != NO_ERROR) codePage = 0;
    CheckMark = CheckMarkFor(codePage);
}

// ---- Help menu, appended to every mode with bars ---------------------------------------------

const MenuTableRow MenuHelpRows[] = {
    {" ~Help ", KEY_ALT_H, 'H', MF_TITLE},
    {" ~Help Screen   F1", KEY_F1, 'H', MF_ITEM},
    {" ~System Info   Ctrl-F12", KEY_CTRL_F12, 'S', MF_ITEM},
    {" Service ~Level ", CMD_SERVICE_LEVEL, 'L', MF_ITEM},
    {" ~About KYP/2 ", CMD_ABOUT, 'A', MF_ITEM},  // the program's name and a blank
};
const std::size_t MenuHelpRowCount = std::size(MenuHelpRows);

void RegisterMenuMode(const MenuModeTable& table)
{
    if (table.mode >= 0 && table.mode <= MAX_MODE) Registered[table.mode] = &table;
}

void AddMenuSwitch(int mode, KeyCode key, bool (*setting)())
{
    for (const AddedSwitch& added : AddedSwitches)
        if (added.mode == mode && added.source.key == key) return;
    AddedSwitches.push_back({mode, {key, setting}});
}

const MenuModeTable* FindMenuTable(int mode)
{
    return mode >= 0 && mode <= MAX_MODE ? Registered[mode] : nullptr;
}
