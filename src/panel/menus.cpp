// The file panel's menu bar, pull-down menus and key bar (mode 1). Labels are the
// system's own texts, character for character ("~" marks the hotkey part); keys are the
// codes the entries return, the same as typing the key they name.
#include "panel/menus.h"

#include <iterator>

#include "panel/state.h"
#include "panel/views.h"

namespace {

// ---- Mode 1: file panel ---------------------------------------------------------------

const KeyBarTableRow FilePanelKeys[] = {
    {"~ESC~", KEY_ESC},      {"~? Mask", '?'}, {"~. Parent", '.'}, {"~L Drive", 'L'},
    {"~Alt-T~ree", KEY_ALT_T}, {"~Copy", 'C'},   {"~Del", 'D'},      {"~Edit", 'E'},
    {"~Move", 'M'},      {"~View", 'V'},   {"~F5~Refresh", KEY_F5}, {"~F10~Menu", KEY_F10},
};

// Order carries the structure: items belong to the MF_TITLE row above them, and MF_SUBITEM rows to
// the MF_SUBMENU row above them, so a row put in the wrong place lands in another menu. The second
// field is the key returned, with -1 for rows that just open a submenu. The third is the letter
// marked by "~" in capital form, and it may differ from the key: "~Change Volume Label" has 'C'
// but returns KEY_ALT_L. Letters are unique within one menu or submenu and reused elsewhere, so
// check a new row against its neighbours.
const MenuTableRow FilePanelMenu[] = {
    {" ~File ", KEY_ALT_F, 'F', MF_TITLE},
    {" ~Copy                C", 'C', 'C', MF_ITEM},
    {" ~Move                M", 'M', 'M', MF_ITEM},
    {" ~Get                 G", 'G', 'G', MF_ITEM},
    {" ~Delete              D", 'D', 'D', MF_ITEM},
    {" ~Rename              R", 'R', 'R', MF_ITEM},
    {" ~View/HexEdit        V", 'V', 'V', MF_ITEM},
    {" ~Attributes          A", 'A', 'A', MF_ITEM},
    {" ~Print File List     P", 'P', 'P', MF_ITEM},
    {" ~Toggle File Mark    Space", KEY_SPACE, 'T', MF_ITEM},
    {" Mar~k all Files      Ctrl-T", KEY_CTRL_T, 'K', MF_ITEM},
    {" ~Seek & Scan Files   Ctrl-S", KEY_CTRL_S, 'S', MF_ITEM},
    {" ~Execute File        Return", KEY_ENTER, 'E', MF_ITEM},
    {" File ~is Exec. Arg.  ALT-Return", KEY_ALT_ENTER, 'I', MF_ITEM},
    {" ~Zoom                Z", 'Z', 'Z', MF_ITEM},
    {" Show E~xt. Att.      X", 'X', 'X', MF_ITEM},
    {" ~Locate List Entry ", -1, 'L', MF_ITEM|MF_SUBMENU},
    {" ~Find String in Entries   F ", 'F', 'F', MF_SUBITEM},
    {" ~Next Occurrence          N ", 'N', 'N', MF_SUBITEM},
    {" Select ~Files", -1, 'F', MF_ITEM|MF_SUBMENU},
    {" ~Include Mask    + ", '+', 'I', MF_SUBITEM},
    {" ~Exclude Mask    - ", '-', 'E', MF_SUBITEM},
    {" Case ~of Filename ", -1, 'O', MF_ITEM|MF_SUBMENU},
    {" Make ~Upper Case     F7 ", KEY_F7, 'U', MF_SUBITEM},
    {" Make ~Lower Case     Shift-F7 ", KEY_SHIFT_F7, 'L', MF_SUBITEM},
    {" ~Quit Program        Alt-X ", KEY_ALT_X, 'Q', MF_ITEM},
    {" ~Disk ", KEY_ALT_D, 'D', MF_TITLE},
    {" ~Change Volume Label       Alt-L  ", KEY_ALT_L, 'C', MF_ITEM},
    {" Disk ~Space Summary        Ctrl-L ", KEY_CTRL_L, 'S', MF_ITEM},
    {" ~Log another Disk          L      ", 'L', 'L', MF_ITEM},
    {" ~Quick floppy formatting   Q      ", 'Q', 'Q', MF_ITEM},
    {" ~Attach Server to Drive    J ", 'J', 'A', MF_ITEM},
    {" ~Detach Server from Drive  K ", 'K', 'D', MF_ITEM},
    {" ~Options ", KEY_ALT_O, 'O', MF_TITLE},
    {" ~Change To Root        \\ ", '\\', 'C', MF_ITEM},
    {" ~Jump to directory...  F4 ", KEY_F4, 'J', MF_ITEM},
    {" File & ~Dir Mask       ?", '?', 'D', MF_ITEM},
    {" ~Tree View             ALT-T ", KEY_ALT_T, 'T', MF_ITEM},
    {" Read Tree ~File        ALT-R ", KEY_ALT_R, 'F', MF_ITEM},
    {" Read ~Subtree          F9", KEY_F9, 'S', MF_ITEM},
    {" ~Operating System      O ", 'O', 'O', MF_ITEM},
    {" ~Refresh Entries       F5 ", KEY_F5, 'R', MF_ITEM},
    {" Call ~Editor           E ", 'E', 'E', MF_ITEM},
    {" ~Ascii Table           Alt-A ", KEY_ALT_A, 'A', MF_ITEM},
    {" ~Make Directory        F8", KEY_F8, 'M', MF_ITEM},
    {" Sho~w Entry Screen     F12", KEY_F12, 'W', MF_ITEM},
    {" E~xecute any Program   SHIFT-Return", CMD_EXECUTE_ANY, 'X', MF_ITEM},
    {" ~Name of Editor ", CMD_EDITOR_NAME, 'N', MF_ITEM},
    {" Mouse ~Velocity ", -1, 'V', MF_ITEM|MF_SUBMENU|MT_FULLSCREEN},
    {" ~Faster   ALT + ", KEY_ALT_PLUS, 'F', MF_SUBITEM|MT_FULLSCREEN},
    {" ~Slower   ALT - ", KEY_ALT_MINUS, 'S', MF_SUBITEM|MT_FULLSCREEN},
    {" ~Switches ", KEY_ALT_S, 'S', MF_TITLE},
    {"  File Date ~Mode          F2 ", KEY_F2, 'M', MF_ITEM},
    {"  ~File Sort Mode          S ", 'S', 'F', MF_ITEM},
    {"  E~xt. Attributes         Ctrl-X ", KEY_CTRL_X, 'X', MF_ITEM|MF_SWITCH},
    {"  ~Confirm                 Alt-C ", KEY_ALT_C, 'C', MF_ITEM|MF_SWITCH},
    {"  ~Split Screen            Ctrl-Return ", KEY_CTRL_ENTER, 'S', MF_ITEM|MF_SWITCH},
    {" ~Marked ", KEY_ALT_M, 'M', MF_TITLE},
    {" ~Copy                 Ctrl-C ", KEY_CTRL_C, 'C', MF_ITEM},
    {" ~Move                 Ctrl-M ", KEY_CTRL_M, 'M', MF_ITEM},
    {" ~Delete               Ctrl-D ", KEY_CTRL_D, 'D', MF_ITEM},
    {" ~View                 Ctrl-V ", KEY_CTRL_V, 'V', MF_ITEM},
    {" ~Attributes           Ctrl-A ", KEY_CTRL_A, 'A', MF_ITEM},
    {" ~Print File List      Ctrl-P ", KEY_CTRL_P, 'P', MF_ITEM},
    {" ~Find String          Ctrl-F ", KEY_CTRL_F, 'F', MF_ITEM},
    {" ~Unmark all Files     Ctrl-U ", KEY_CTRL_U, 'U', MF_ITEM},
    {" C~ompare Files        Ctrl-F6 ", KEY_CTRL_F6, 'O', MF_ITEM},
    {" ~Lower/Upper Case...  Ctrl-F7 ", KEY_CTRL_F7, 'L', MF_ITEM},
};

// A function instead of a stored value, so a caller gets ShowEaSizes as it is at that moment, even
// after Ctrl-X has changed it. FilePanelSwitches pairs it with KEY_CTRL_X, the key of the
// MF_SWITCH row "E~xt. Attributes". That key is what the two tables have in common, so a new key
// for the row has to be entered in both.
bool EaDisplaySetting() { return ShowEaSizes; }
// Works in the same way for "~Split Screen" and KEY_CTRL_ENTER. PanelMouseAction returns this key
// too, for a click on the split line or on the status panel's list number while the screen is not
// split, so a new key would also have to be changed there.
bool SplitScreenSetting() { return SplitScreen; }

// The Confirm switch (Alt+C) follows the copy side's setting: its owner adds it.
const MenuSwitchSource FilePanelSwitches[] = {
    {KEY_CTRL_X, EaDisplaySetting},
    {KEY_CTRL_ENTER, SplitScreenSetting},
};

}  // namespace

// Filled by position, so the values must stay in the order of MenuModeTable's fields, each table
// followed by its row count. std::size takes the counts from the arrays, so a new row needs no
// change here. The tables are private to this file but have static storage, so they can be used
// through this object for the whole run. A const object at namespace scope is local to its file by
// default; the extern declaration in panel/menus.h is what makes this one visible elsewhere, so
// that include must stay.
const MenuModeTable FilePanelBars = {
    MODE_FILE_PANEL, FilePanelKeys, std::size(FilePanelKeys), FilePanelMenu, std::size(FilePanelMenu), true,
    FilePanelSwitches, std::size(FilePanelSwitches)};
