// The bars of the directory tree (mode 2) and of its directory list (mode 5, which list
// boxes of the tree ask for). Labels are the system's own texts, character for
// character ("~" marks the hotkey part); keys are the codes the entries return.
#include "tree/menus.h"

#include <iterator>

namespace {

// ---- Mode 2: directory tree -------------------------------------------------------------

const KeyBarTableRow TreeKeys[] = {
    {"~ESC~", KEY_ESC},  {"~\\Root", '\\'},    {"~Zoom", 'Z'},    {"~F2~ Size Mode", KEY_F2},
    {"~L Drive", 'L'}, {"~Print", 'P'},   {"~Find", 'F'},    {"~Next Find", 'N'},
    {"~Del", 'D'},   {"~PgUp~", KEY_PGUP},    {"~PgDn~", KEY_PGDN},  {"~F10~Menu", KEY_F10},
};

// Each row holds the label, the code the entry returns, the letter that picks it in its open menu,
// and its kind. A MF_TITLE row opens a menu and the MF_ITEM rows after it belong to that menu, so
// the order of the rows is the layout. Letter and code are separate things: Hide is picked with H
// but returns '-', the same code as the key itself, so one key handler serves both ways. A letter
// may come back under another title (L stands under Disk, Options and Directory), but within one
// title no two rows share one.
const MenuTableRow TreeMenu[] = {
    {" ~Quit ", KEY_ALT_Q, 'Q', MF_TITLE},
    {" ~Quit Program  Alt-X ", KEY_ALT_X, 'Q', MF_ITEM},
    {" ~Disk ", KEY_ALT_D, 'D', MF_TITLE},
    {" ~Change Volume Label  Alt-L  ", KEY_ALT_L, 'C', MF_ITEM},
    {" ~Log another Disk     L      ", 'L', 'L', MF_ITEM},
    {" ~Options ", KEY_ALT_O, 'O', MF_TITLE},
    {" Allocation ~List    TAB", KEY_TAB, 'L', MF_ITEM},
    {" Refresh ~Tree       F5 ", KEY_F5, 'T', MF_ITEM},
    {" Refresh ~Subtree    Ctrl-F5 ", KEY_CTRL_F5, 'S', MF_ITEM},
    {" ~Read Subtree       F9", KEY_F9, 'R', MF_ITEM},
    {" Read  Tree ~File    ALT-R ", KEY_ALT_R, 'F', MF_ITEM},
    {" ~Write Tree File    ALT-W ", KEY_ALT_W, 'W', MF_ITEM},
    {" ~Change To Root     \\", '\\', 'C', MF_ITEM},
    {" ~Operating System   O", 'O', 'O', MF_ITEM},
    {" ~Print Tree         P", 'P', 'P', MF_ITEM},
    {" ~Ascii Table        Alt-A ", KEY_ALT_A, 'A', MF_ITEM},
    {" ~Switches ", KEY_ALT_S, 'S', MF_TITLE},
    {" ~Directory Size Mode  F2 ", KEY_F2, 'D', MF_ITEM},
    {" D~irectory ", KEY_ALT_I, 'I', MF_TITLE},
    {" ~Make              F8", KEY_F8, 'M', MF_ITEM},
    {" ~Delete            D ", 'D', -1, MF_ITEM},
    {" ~Rename            R ", 'R', -1, MF_ITEM},
    {" Show E~xt. Att.    X", 'X', 'X', MF_ITEM},
    {" ~Zoom Name         Z ", 'Z', 'Z', MF_ITEM},
    {" ~Find Name         F ", 'F', 'F', MF_ITEM},
    {" ~Next Find         N ", 'N', 'N', MF_ITEM},
    {" ~Hide              - ", '-', 'H', MF_ITEM},
    {" ~Show              + ", '+', 'S', MF_ITEM},
    {" ~Tree Filter       Ctrl-F ", KEY_CTRL_F, 'T', MF_ITEM},
    {" Show ~1 Level      1 ", '1', '1', MF_ITEM},
    {" Show ~2 Level      2 ", '2', '2', MF_ITEM},
    {" Show ~All Levels   0 ", '0', 'A', MF_ITEM},
    {" Make ~Upper Case   F7 ", KEY_F7, 'U', MF_ITEM},
    {" Make ~Lower Case   Shift F7 ", KEY_SHIFT_F7, 'L', MF_ITEM},
};

// ---- Mode 5: allocation list of the tree, and list boxes that ask for it ------------------

const KeyBarTableRow AllocListKeys[] = {
    {"~ESC~", KEY_ESC},
    {"~Ctrl-HOME~", KEY_CTRL_HOME},
    {"~Ctrl-END~", KEY_CTRL_END},
    {"~\x18\x19 \x1B\x1A~ Scroll", KEY_NONE},  // the arrows are clicked to scroll
    {"~L Drive", 'L'},
    {"~Find", 'F'},
    {"~Next Find", 'N'},
    {"~Sort", 'S'},
    {"~Zoom", 'Z'},
    {"~F10~Menu", KEY_F10},
};

// Built like TreeMenu, but the same letter can mean something else here: under Directory, S picks
// Set Filter, which returns KEY_CTRL_F, while the code 'S' comes from Mode of Sorting, picked with
// M. Check both columns when a row is added or changed.
const MenuTableRow AllocListMenu[] = {
    {" ~Quit ", KEY_ALT_Q, 'Q', MF_TITLE},
    {" ~Quit Program   Alt-X ", KEY_ALT_X, 'Q', MF_ITEM},
    {" ~Disk ", KEY_ALT_D, 'D', MF_TITLE},
    {" ~Change Volume Label  Alt-L  ", KEY_ALT_L, 'C', MF_ITEM},
    {" ~Log another Disk     L      ", 'L', 'L', MF_ITEM},
    {" ~Options ", KEY_ALT_O, 'O', MF_TITLE},
    {" ~Operating System     O", 'O', 'O', MF_ITEM},
    {" ~Print Alloc List     P", 'P', 'P', MF_ITEM},
    {" ~Ascii Table          Alt-A ", KEY_ALT_A, 'A', MF_ITEM},
    {" D~irectory ", KEY_ALT_I, 'I', MF_TITLE},
    {" ~Find Name        F ", 'F', 'F', MF_ITEM},
    {" ~Next Occurrence  N ", 'N', 'N', MF_ITEM},
    {" ~Set Filter       Ctrl-F ", KEY_CTRL_F, 'S', MF_ITEM},
    {" ~Mode of Sorting  S ", 'S', 'M', MF_ITEM},
};

}  // namespace

// The header's extern declarations give these two tables external linkage; without that include a
// const at namespace scope would stay private to this unit. The counts come from std::size, so a
// row added above is counted without a change here.
const MenuModeTable TreeBars = {
    MODE_TREE, TreeKeys, std::size(TreeKeys), TreeMenu, std::size(TreeMenu), true, nullptr, 0};
// The initializers go by position, so they must follow the member order of MenuModeTable. The row
// arrays have static storage, which keeps the pointers to them valid for the whole run.
const MenuModeTable DirListBars = {
    MODE_LISTS, AllocListKeys, std::size(AllocListKeys), AllocListMenu, std::size(AllocListMenu), true, nullptr, 0};
