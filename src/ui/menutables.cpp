// The menu and key-bar tables of every mode with bars. Labels are the system's own
// texts, character for character ("~" marks the hotkey part); keys are the codes the
// entries return, the same as typing the key they name.
#include "core/core.h"
#include "panel/display.h"
#include "panel/views.h"
#include "ui/menu.h"

namespace {

// ---- Mode 1: file panel ---------------------------------------------------------------

const KeyBarTableRow FilePanelKeys[] = {
    {"~ESC~", 27},      {"~? Mask", 63}, {"~. Parent", 46}, {"~L Drive", 76},
    {"~Alt-T~ree", 276}, {"~Copy", 67},   {"~Del", 68},      {"~Edit", 69},
    {"~Move", 77},      {"~View", 86},   {"~F5~Refresh", 319}, {"~F10~Menu", 324},
};

// Row order is the structure: a title owns the rows up to the next title, and MF_SUBITEM rows must
// directly follow their MF_SUBMENU row. Hot letters must be unique within one open menu, but a
// submenu has its own set, so F under Locate List Entry does not clash with Select Files. Mouse
// Velocity and both its subentries carry MT_FULLSCREEN together; subentries kept without their
// opener would belong to no submenu. Ctrl-letter keys are the letter's position (Ctrl-C is 3), but
// Ctrl-M would be 13, the code of Return and Execute File, so Move uses 511.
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

// MenuSwitchSource holds a plain function pointer, so each setting needs a small function that
// reads the variable at the moment of the call. Storing the value itself in the table would freeze
// it at its start-up state.
bool SplitScreenSetting() { return SplitScreen; }
// Serves the Ext. Attributes entry: the check mark follows ShowEaSizes, however that setting was
// changed.
bool EaDisplaySetting() { return ShowEaSizes; }
// Confirmation starts on, so its switch must take the setting too: a switch that only
// toggled with Alt+C would show the opposite of the setting from the start.
bool ConfirmSetting() { return ConfirmOn; }

// Sources are tied to entries by key, so each key here must equal that of an MF_SWITCH row in
// FilePanelMenu: 24 is Ctrl-X, 302 is Alt-C, 10 is Ctrl-Return. Changing a key in one table means
// changing it in the other. A switch entry without a source would start off, whatever its setting,
// because a new node's state is 0.
const MenuSwitchSource FilePanelSwitches[] = {
    {24, EaDisplaySetting},
    {302, ConfirmSetting},
    {10, SplitScreenSetting},
};

// ---- Mode 2: directory tree -------------------------------------------------------------

const KeyBarTableRow TreeKeys[] = {
    {"~ESC~", 27},  {"~\\Root", 92},    {"~Zoom", 90},    {"~F2~ Size Mode", 316},
    {"~L Drive", 76}, {"~Print", 80},   {"~Find", 70},    {"~Next Find", 78},
    {"~Del", 68},   {"~PgUp~", 329},    {"~PgDn~", 337},  {"~F10~Menu", 324},
};

// The same code can mean something else in another mode: 6 (Ctrl-F) is Tree Filter here but Find
// String in the file panel, so the mode's own loop gives it its meaning. Directory opens with
// Alt-I (279) because Alt-D (288) already opens Disk; title keys must differ within a mode. Delete
// and Rename have hot -1: in the open pull-down their letters choose nothing, and they are taken
// with Enter or a click.
const MenuTableRow TreeMenu[] = {
    {" ~Quit ", 272, 'Q', MF_TITLE},
    {" ~Quit Program  Alt-X ", 301, 'Q', MF_ITEM},
    {" ~Disk ", 288, 'D', MF_TITLE},
    {" ~Change Volume Label  Alt-L  ", 294, 'C', MF_ITEM},
    {" ~Log another Disk     L      ", 76, 'L', MF_ITEM},
    {" ~Options ", 280, 'O', MF_TITLE},
    {" Allocation ~List    TAB", 9, 'L', MF_ITEM},
    {" Refresh ~Tree       F5 ", 319, 'T', MF_ITEM},
    {" Refresh ~Subtree    Ctrl-F5 ", 354, 'S', MF_ITEM},
    {" ~Read Subtree       F9", 323, 'R', MF_ITEM},
    {" Read  Tree ~File    ALT-R ", 275, 'F', MF_ITEM},
    {" ~Write Tree File    ALT-W ", 273, 'W', MF_ITEM},
    {" ~Change To Root     \\", 92, 'C', MF_ITEM},
    {" ~Operating System   O", 79, 'O', MF_ITEM},
    {" ~Print Tree         P", 80, 'P', MF_ITEM},
    {" ~Ascii Table        Alt-A ", 286, 'A', MF_ITEM},
    {" ~Switches ", 287, 'S', MF_TITLE},
    {" ~Directory Size Mode  F2 ", 316, 'D', MF_ITEM},
    {" D~irectory ", 279, 'I', MF_TITLE},
    {" ~Make              F8", 322, 'M', MF_ITEM},
    {" ~Delete            D ", 68, -1, MF_ITEM},
    {" ~Rename            R ", 82, -1, MF_ITEM},
    {" Show E~xt. Att.    X", 88, 'X', MF_ITEM},
    {" ~Zoom Name         Z ", 90, 'Z', MF_ITEM},
    {" ~Find Name         F ", 70, 'F', MF_ITEM},
    {" ~Next Find         N ", 78, 'N', MF_ITEM},
    {" ~Hide              - ", 45, 'H', MF_ITEM},
    {" ~Show              + ", 43, 'S', MF_ITEM},
    {" ~Tree Filter       Ctrl-F ", 6, 'T', MF_ITEM},
    {" Show ~1 Level      1 ", 49, '1', MF_ITEM},
    {" Show ~2 Level      2 ", 50, '2', MF_ITEM},
    {" Show ~All Levels   0 ", 48, 'A', MF_ITEM},
    {" Make ~Upper Case   F7 ", 321, 'U', MF_ITEM},
    {" Make ~Lower Case   Shift F7 ", 346, 'L', MF_ITEM},
};

// ---- Mode 3: file viewer ------------------------------------------------------------------

const KeyBarTableRow ViewerKeys[] = {
    {"~ESC~", 27},      {"~F2~ Mode", 316}, {"~Edit", 69},     {"~Find", 70},
    {"~Next Find", 78}, {"~ HOME ~", 327},  {"~ END ~", 335},  {"~F10~Menu", 324},
};

// Both entries under Switches are plain MF_ITEM rows: they return 316 or 351 and show no check
// mark, so this mode needs no switch sources. Letters are reused freely between modes; 79 (O)
// means Go To Offset here and Operating System in the other menus that have it.
const MenuTableRow ViewerMenu[] = {
    {" ~File ", 289, 'F', MF_TITLE},
    {" ~Quit Program     Alt-X ", 301, 'Q', MF_ITEM},
    {" ~View Next File   TAB", 9, 'V', MF_ITEM},
    {" ~Edit File (Hex)  E", 69, 'E', MF_ITEM},
    {" ~Options ", 280, 'O', MF_TITLE},
    {" ~Refresh Filesize  F5 ", 319, 'R', MF_ITEM},
    {" ~Ascii Table       Alt-A ", 286, 'A', MF_ITEM},
    {" ~Find String...    F ", 70, 'F', MF_ITEM},
    {" ~Next Occurrence   N ", 78, 'N', MF_ITEM},
    {" Go To ~Offset      O ", 79, 'O', MF_ITEM},
    {" ~Set Marker...     S ", 83, 'S', MF_ITEM},
    {" ~Go To Marker...   G ", 71, 'G', MF_ITEM},
    {" ~Switches ", 287, 'S', MF_TITLE},
    {" ~Toggle Hex/Ascii   F2 ", 316, 'T', MF_ITEM},
    {" ~Formatted/Raw      CTRL-F2", 351, 'F', MF_ITEM},
};

// ---- Mode 5: allocation list of the tree, and list boxes that ask for it ------------------

const KeyBarTableRow AllocListKeys[] = {
    {"~ESC~", 27},
    {"~Ctrl-HOME~", 375},
    {"~Ctrl-END~", 373},
    {"~\x18\x19 \x1B\x1A~ Scroll", 0},  // the arrows are clicked to scroll
    {"~L Drive", 76},
    {"~Find", 70},
    {"~Next Find", 78},
    {"~Sort", 83},
    {"~Zoom", 90},
    {"~F10~Menu", 324},
};

// List boxes that ask for mode 5 get this whole menu, so their loops can receive codes such as 294
// (Change Volume Label) or 6 (Set Filter) besides their own keys. Directory uses Alt-I here too,
// since Alt-D belongs to Disk.
const MenuTableRow AllocListMenu[] = {
    {" ~Quit ", 272, 'Q', MF_TITLE},
    {" ~Quit Program   Alt-X ", 301, 'Q', MF_ITEM},
    {" ~Disk ", 288, 'D', MF_TITLE},
    {" ~Change Volume Label  Alt-L  ", 294, 'C', MF_ITEM},
    {" ~Log another Disk     L      ", 76, 'L', MF_ITEM},
    {" ~Options ", 280, 'O', MF_TITLE},
    {" ~Operating System     O", 79, 'O', MF_ITEM},
    {" ~Print Alloc List     P", 80, 'P', MF_ITEM},
    {" ~Ascii Table          Alt-A ", 286, 'A', MF_ITEM},
    {" D~irectory ", 279, 'I', MF_TITLE},
    {" ~Find Name        F ", 70, 'F', MF_ITEM},
    {" ~Next Occurrence  N ", 78, 'N', MF_ITEM},
    {" ~Set Filter       Ctrl-F ", 6, 'S', MF_ITEM},
    {" ~Mode of Sorting  S ", 83, 'M', MF_ITEM},
};

// ---- Mode 6: hex editor ---------------------------------------------------------------------

const KeyBarTableRow HexEditKeys[] = {
    {"~ESC~", 27},
    {"~TAB~ Hex/Ascii", 9},
    {"~F4~ Save", 318},
    {"~HOME~ Begin of Line", 327},
    {"~END~ End of Line", 335},
    {"~F10~Menu", 324},
};

// Every entry's key lies above 255 (F4 is 318, F2 is 316), so no menu choice can be mistaken for a
// typed character. Keep that when adding entries. Hex/Ascii is offered under two codes, 9 from TAB
// on the key bar and 316 from the menu, and the editor's loop has to accept both.
const MenuTableRow HexEditMenu[] = {
    {" ~File ", 289, 'F', MF_TITLE},
    {" ~Save File       F4 ", 318, 'S', MF_ITEM},
    {" ~Quit Program    Alt-X ", 301, 'Q', MF_ITEM},
    {" ~Options ", 280, 'O', MF_TITLE},
    {" ~Ascii Table       Alt-A ", 286, 'A', MF_ITEM},
    {" ~Switches ", 287, 'S', MF_TITLE},
    {" ~Toggle Hex/Ascii  F2 ", 316, 'T', MF_ITEM},
};

// Takes the array by reference so that N is deduced from its type. Passing a pointer fails to
// compile instead of giving a wrong count, and a table can grow without a length being edited
// elsewhere.
template <typename T, std::size_t N>
constexpr std::size_t Count(const T (&)[N])
{
    return N;
}

// The first field identifies the mode; the position does not, as there is no mode 4 and mode 6
// sits at index 4. The rows hold pointers to the constant arrays above, which live for the whole
// run. A mode without switch entries passes nullptr with count 0.
const MenuModeTable ModeTables[] = {
    {1, FilePanelKeys, Count(FilePanelKeys), FilePanelMenu, Count(FilePanelMenu), true,
     FilePanelSwitches, Count(FilePanelSwitches)},
    {2, TreeKeys, Count(TreeKeys), TreeMenu, Count(TreeMenu), true, nullptr, 0},
    {3, ViewerKeys, Count(ViewerKeys), ViewerMenu, Count(ViewerMenu), true, nullptr, 0},
    {5, AllocListKeys, Count(AllocListKeys), AllocListMenu, Count(AllocListMenu), true, nullptr, 0},
    {6, HexEditKeys, Count(HexEditKeys), HexEditMenu, Count(HexEditMenu), true, nullptr, 0},
};

}  // namespace

// ---- Help menu, appended to every mode with bars ---------------------------------------------

const MenuTableRow MenuHelpRows[] = {
    {" ~Help ", 291, 'H', MF_TITLE},
    {" ~Help Screen   F1", 315, 'H', MF_ITEM},
    {" ~System Info   Ctrl-F12", 394, 'S', MF_ITEM},
    {" Service ~Level ", 1004, 'L', MF_ITEM},
    {" ~About KYP/2 ", 1003, 'A', MF_ITEM},  // the program's name and a blank
};
// The header declares MenuHelpRows without a size, so the count can only be taken here, where the
// array is complete. The extern declaration in menu.h also gives this constant external linkage,
// which a const at namespace scope would otherwise lack.
const std::size_t MenuHelpRowCount = Count(MenuHelpRows);

// Searches by mode number. The result points into ModeTables, so it stays valid for the whole run
// and the caller must not free it.
const MenuModeTable* FindMenuTable(int mode)
{
    // The loop variable has to be a reference: its address is returned, and a copy would be gone
    // once the function returns.
    for (const MenuModeTable& table : ModeTables)
        if (table.mode == mode) return &table;
    // Null is a normal answer meaning no bars: mode 0 and mode 4, for example, match no row.
    return nullptr;
}
