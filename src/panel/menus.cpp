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
    {"~ESC~", 27},      {"~? Mask", 63}, {"~. Parent", 46}, {"~L Drive", 76},
    {"~Alt-T~ree", 276}, {"~Copy", 67},   {"~Del", 68},      {"~Edit", 69},
    {"~Move", 77},      {"~View", 86},   {"~F5~Refresh", 319}, {"~F10~Menu", 324},
};

const MenuTableRow FilePanelMenu[] = {
    {" ~File ", 289, 'F', MF_TITLE},
    {" ~Copy                C", 67, 'C', MF_ITEM},
    {" ~Move                M", 77, 'M', MF_ITEM},
    {" ~Get                 G", 71, 'G', MF_ITEM},
    {" ~Delete              D", 68, 'D', MF_ITEM},
    {" ~Rename              R", 82, 'R', MF_ITEM},
    {" ~View/HexEdit        V", 86, 'V', MF_ITEM},
    {" ~Attributes          A", 65, 'A', MF_ITEM},
    {" ~Print File List     P", 80, 'P', MF_ITEM},
    {" ~Toggle File Mark    Space", 32, 'T', MF_ITEM},
    {" Mar~k all Files      Ctrl-T", 20, 'K', MF_ITEM},
    {" ~Seek & Scan Files   Ctrl-S", 19, 'S', MF_ITEM},
    {" ~Execute File        Return", 13, 'E', MF_ITEM},
    {" File ~is Exec. Arg.  ALT-Return", 284, 'I', MF_ITEM},
    {" ~Zoom                Z", 90, 'Z', MF_ITEM},
    {" Show E~xt. Att.      X", 88, 'X', MF_ITEM},
    {" ~Locate List Entry ", -1, 'L', MF_ITEM|MF_SUBMENU},
    {" ~Find String in Entries   F ", 70, 'F', MF_SUBITEM},
    {" ~Next Occurrence          N ", 78, 'N', MF_SUBITEM},
    {" Select ~Files", -1, 'F', MF_ITEM|MF_SUBMENU},
    {" ~Include Mask    + ", 43, 'I', MF_SUBITEM},
    {" ~Exclude Mask    - ", 45, 'E', MF_SUBITEM},
    {" Case ~of Filename ", -1, 'O', MF_ITEM|MF_SUBMENU},
    {" Make ~Upper Case     F7 ", 321, 'U', MF_SUBITEM},
    {" Make ~Lower Case     Shift-F7 ", 346, 'L', MF_SUBITEM},
    {" ~Quit Program        Alt-X ", 301, 'Q', MF_ITEM},
    {" ~Disk ", 288, 'D', MF_TITLE},
    {" ~Change Volume Label       Alt-L  ", 294, 'C', MF_ITEM},
    {" Disk ~Space Summary        Ctrl-L ", 12, 'S', MF_ITEM},
    {" ~Log another Disk          L      ", 76, 'L', MF_ITEM},
    {" ~Quick floppy formatting   Q      ", 81, 'Q', MF_ITEM},
    {" ~Attach Server to Drive    J ", 74, 'A', MF_ITEM},
    {" ~Detach Server from Drive  K ", 75, 'D', MF_ITEM},
    {" ~Options ", 280, 'O', MF_TITLE},
    {" ~Change To Root        \\ ", 92, 'C', MF_ITEM},
    {" ~Jump to directory...  F4 ", 318, 'J', MF_ITEM},
    {" File & ~Dir Mask       ?", 63, 'D', MF_ITEM},
    {" ~Tree View             ALT-T ", 276, 'T', MF_ITEM},
    {" Read Tree ~File        ALT-R ", 275, 'F', MF_ITEM},
    {" Read ~Subtree          F9", 323, 'S', MF_ITEM},
    {" ~Operating System      O ", 79, 'O', MF_ITEM},
    {" ~Refresh Entries       F5 ", 319, 'R', MF_ITEM},
    {" Call ~Editor           E ", 69, 'E', MF_ITEM},
    {" ~Ascii Table           Alt-A ", 286, 'A', MF_ITEM},
    {" ~Make Directory        F8", 322, 'M', MF_ITEM},
    {" Sho~w Entry Screen     F12", 390, 'W', MF_ITEM},
    {" E~xecute any Program   SHIFT-Return", 2001, 'X', MF_ITEM},
    {" ~Name of Editor ", 1001, 'N', MF_ITEM},
    {" Mouse ~Velocity ", -1, 'V', MF_ITEM|MF_SUBMENU|MT_FULLSCREEN},
    {" ~Faster   ALT + ", 283, 'F', MF_SUBITEM|MT_FULLSCREEN},
    {" ~Slower   ALT - ", 309, 'S', MF_SUBITEM|MT_FULLSCREEN},
    {" ~Switches ", 287, 'S', MF_TITLE},
    {"  File Date ~Mode          F2 ", 316, 'M', MF_ITEM},
    {"  ~File Sort Mode          S ", 83, 'F', MF_ITEM},
    {"  E~xt. Attributes         Ctrl-X ", 24, 'X', MF_ITEM|MF_SWITCH},
    {"  ~Confirm                 Alt-C ", 302, 'C', MF_ITEM|MF_SWITCH},
    {"  ~Split Screen            Ctrl-Return ", 10, 'S', MF_ITEM|MF_SWITCH},
    {" ~Marked ", 306, 'M', MF_TITLE},
    {" ~Copy                 Ctrl-C ", 3, 'C', MF_ITEM},
    {" ~Move                 Ctrl-M ", 511, 'M', MF_ITEM},
    {" ~Delete               Ctrl-D ", 4, 'D', MF_ITEM},
    {" ~View                 Ctrl-V ", 22, 'V', MF_ITEM},
    {" ~Attributes           Ctrl-A ", 1, 'A', MF_ITEM},
    {" ~Print File List      Ctrl-P ", 16, 'P', MF_ITEM},
    {" ~Find String          Ctrl-F ", 6, 'F', MF_ITEM},
    {" ~Unmark all Files     Ctrl-U ", 21, 'U', MF_ITEM},
    {" C~ompare Files        Ctrl-F6 ", 355, 'O', MF_ITEM},
    {" ~Lower/Upper Case...  Ctrl-F7 ", 356, 'L', MF_ITEM},
};

bool EaDisplaySetting() { return ShowEaSizes; }
bool SplitScreenSetting() { return SplitScreen; }

// The Confirm switch (Alt+C) follows the copy side's setting: its owner adds it.
const MenuSwitchSource FilePanelSwitches[] = {
    {KEY_CTRL_X, EaDisplaySetting},
    {KEY_CTRL_ENTER, SplitScreenSetting},
};

}  // namespace

const MenuModeTable FilePanelBars = {
    MODE_FILE_PANEL, FilePanelKeys, std::size(FilePanelKeys), FilePanelMenu, std::size(FilePanelMenu), true,
    FilePanelSwitches, std::size(FilePanelSwitches)};
