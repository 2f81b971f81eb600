// The menu bar on row 0 with its pull-down menus and submenus, and the key bar on row
// 24. Every full-screen mode reads its input through GetCommand with its mode number:
// GetCommand draws the mode's bars, waits for an event, lets the user click a key-bar
// item or open a menu, and returns one key code. A menu choice comes back exactly like
// the key its entry names, so a mode loop handles typed keys, key-bar clicks and menu
// choices in one place. A few entries return command codes (1001 and up) that no key
// produces.
//
// Modes with bars (MODE_* below): 1 file panel, 2 directory tree, 3 file viewer, 5
// allocation list (and list boxes that ask for it), 6 hex editor. Mode 0 and every other
// number have neither bar: GetCommand is then plain GetEvent. Each mode's owner
// registers its tables (RegisterMenuMode).
//
// How RunMenu moves between its states:
//
//        F10 / Alt+title / click on a title (GetCommand)
//                          |
//                          v
//     +--------------- pull-down open ----------------+
//     | Up Down Home End: selection                    |
//     | Left Right, Alt+title, click on a title:       |--- Esc, F10, click elsewhere --> 0
//     |     another pull-down                          |
//     | Enter, hot letter, click on an entry ----------+--> the entry's key (a switch
//     +------------------------------------------------+    entry is toggled first)
//            | Enter on an entry with MF_SUBMENU    ^
//            v                                      | Left, Esc, F10: back, nothing chosen
//     +------------------ submenu open ----------------+
//     | its own entries; a click outside it or an Alt   |
//     | title key goes on to the pull-down, which acts  |
//     | on it as if it had read it itself               |
//     +-------------------------------------------------+
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/input.h"

struct Button;  // ui/box.h

// The menu modes.
enum : int {
    MODE_NONE = 0,
    MODE_FILE_PANEL = 1,
    MODE_TREE = 2,
    MODE_VIEWER = 3,
    MODE_LISTS = 5,
    MODE_HEX_EDIT = 6,
};

// Mark of the current choice in choice menus and of a switch entry that is on: 0xFB on
// code page 437, else '*' (SetCheckMark).
extern char CheckMark;

// ---- Menu nodes -----------------------------------------------------------------------

// Flags of a node.
enum : std::uint16_t {
    MF_TITLE = 0x01,    // menu-bar title
    MF_ITEM = 0x02,     // entry of a pull-down
    MF_SWITCH = 0x04,   // on/off entry: shows CheckMark while on
    MF_SUBITEM = 0x08,  // entry of a submenu
    MF_SUBMENU = 0x10,  // entry that opens a submenu (its key is -1)
};

constexpr std::size_t MENU_LABEL_MAX = 50;  // characters of a label, "~" included

// One menu title or entry. All nodes of one mode form a single chain in creation order:
// a pull-down is the entries after a title up to the next title; a submenu is the
// MF_SUBITEM entries after an MF_SUBMENU entry.
struct MenuNode {
    MenuNode* prev = nullptr;
    MenuNode* next = nullptr;
    MenuNode* child = nullptr;  // MF_SUBMENU: its first submenu entry (also its next node)
    std::int16_t state = 0;     // switch entries: 1 on, 0 off
    std::uint16_t flags = 0;    // MF_*
    KeyCode key = 0;            // returned when chosen; titles: the Alt key that opens them
    std::int16_t hot = -1;      // upper-case letter that chooses it in its open menu; -1 none
    std::int16_t row = 0;       // screen row of an entry, set when its menu is drawn
    std::int16_t col = 0;       // screen column of a title, or of an entry's first cell
    std::int16_t width = 0;     // titles: label length without "~"; entries: padded width
    std::string label;          // with "~" markup, at most MENU_LABEL_MAX characters
};

// Creates a node and links it after prev (null: a new chain). An MF_SUBITEM node whose
// previous node has MF_SUBMENU becomes that node's child. width is the label's length
// without "~". Allocation failure ends the program ("AddMenuNode").
MenuNode* AddMenuNode(MenuNode* prev, const char* label, KeyCode key, int hot, std::uint16_t flags);

// A switch entry that is off is set on; any other node is set off.
void ToggleSwitch(MenuNode* node);

// ---- The bars -------------------------------------------------------------------------

// The mode's next key code. timeoutMs 0 waits for ever; when a time-out runs out the
// result is 0 with an all-zero event, as from GetEvent. A mouse event that opened a
// menu is consumed: event is all zero when the menu gives back 0.
KeyCode GetCommand(int mode, std::string_view filter, MouseEvent& event, std::uint32_t timeoutMs);

// Clears row 0 in AttrMenuBar and draws every title of the chain from first: the first
// title at column 1, each further one right after the previous (at its column plus its
// width), in AttrMenuBar with the hotkey in AttrMenuHot.
void DrawMenuBar(MenuNode* first);

// Opens open (a title of the chain from first, or an MF_SUBMENU entry) and lets the user
// choose. Returns the chosen entry's key, or 0 when the menu was left without a choice.
// The screen is as before when it returns; the key bar is cleared, so the next
// GetCommand draws both bars again.
KeyCode RunMenu(MenuNode* first, MenuNode* open);

// Row 24 (columns 0..79) cleared in AttrPanel; the shown mode is forgotten.
void ClearKeyBar();
// Row 0 (columns 0..79) recoloured to AttrMenuBar (removes a title highlight); the
// shown mode is forgotten.
void MenuBarNormal();
// Both of the above.
void MenuBarNormalClearKeys();

// Key-bar items of list boxes and pick lists, appended after listEnd (null: a new list)
// on row 24; each returns the new item: "~ESC~ancel" (27), "~Print" (80), "~Find" (70),
// "~Next Find" (78).
Button* AddEscKey(Button* listEnd);
Button* AddPrintKey(Button* listEnd);
Button* AddFindKey(Button* listEnd);
Button* AddNextFindKey(Button* listEnd);

// The mode whose bars are on screen (0: none).
int MenuShownMode();
// The mode's menu chain and key bar, built on first use and kept for the run; null for
// modes without tables. Tests and the help viewer read them; nobody frees them.
MenuNode* MenuChainOf(int mode);
Button* KeyBarOf(int mode);

// CheckMark for a display code page: 0xFB (the check mark of code page 437) on 437,
// "*" on any other.
char CheckMarkFor(std::uint16_t codePage);
// Start-up: sets CheckMark from the code page VioGetCp reports.
void SetCheckMark();

// ---- The tables (menutables.cpp) ----------------------------------------------------

// A table row that only full-screen sessions get (a windowed session has no use for it).
constexpr std::uint16_t MT_FULLSCREEN = 0x100;

// One row of a menu table: a title or an entry with the flags of its node.
struct MenuTableRow {
    const char* label;
    KeyCode key;
    std::int16_t hot;     // -1 none
    std::uint16_t flags;  // MF_* and MT_*
};

// One key-bar item.
struct KeyBarTableRow {
    const char* label;
    KeyCode key;  // 0: a scroll item that acts through the arrows of its label
};

// A switch entry whose state follows a setting of the program (refreshed by every
// GetCommand once the chain exists).
struct MenuSwitchSource {
    KeyCode key;           // the switch entry's key
    bool (*setting)();     // the setting's current value
};

// The bars of one mode. The Help menu (MenuHelpRows) follows the rows when withHelp.
struct MenuModeTable {
    int mode;
    const KeyBarTableRow* keyBar;
    std::size_t keyBarCount;
    const MenuTableRow* rows;
    std::size_t rowCount;
    bool withHelp;
    const MenuSwitchSource* switches;
    std::size_t switchCount;
};

// Each mode's owner hands its table to the menu engine once at start-up; the engine
// builds the mode's bars from it on first use. A second table for a mode replaces the
// first (only before its bars are built).
void RegisterMenuMode(const MenuModeTable& table);
// A switch entry whose state follows a setting of another subsystem than the mode's
// owner (the file panel's Confirm entry follows the copy side's switch).
void AddMenuSwitch(int mode, KeyCode key, bool (*setting)());
// The table of a mode; null when the mode has no bars.
const MenuModeTable* FindMenuTable(int mode);
// The Help menu appended to the menus of every mode with bars.
extern const MenuTableRow MenuHelpRows[];
extern const std::size_t MenuHelpRowCount;
