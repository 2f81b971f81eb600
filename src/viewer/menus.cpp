// The bars of the file viewer (mode 3) and of the hex editor (mode 6). Labels are the
// system's own texts, character for character ("~" marks the hotkey part); keys are the
// codes the entries return.
#include "viewer/menus.h"

#include <iterator>

namespace {

// ---- Mode 3: file viewer ------------------------------------------------------------------

const KeyBarTableRow ViewerKeys[] = {
    {"~ESC~", KEY_ESC},      {"~F2~ Mode", KEY_F2}, {"~Edit", 'E'},     {"~Find", 'F'},
    {"~Next Find", 'N'}, {"~ HOME ~", KEY_HOME},  {"~ END ~", KEY_END},  {"~F10~Menu", KEY_F10},
};

// The order of the rows matters: the items of a menu follow its MF_TITLE row up to the next title.
// The quoted letter is the one after "~" in the label and differs between the items of one menu,
// so Go To Offset uses O because Go To Marker has G. A letter may return in another menu, as F
// does. Edit, Find, Next and F2 return the same codes here as in the key bar.
const MenuTableRow ViewerMenu[] = {
    {" ~File ", KEY_ALT_F, 'F', MF_TITLE},
    {" ~Quit Program     Alt-X ", KEY_ALT_X, 'Q', MF_ITEM},
    {" ~View Next File   TAB", KEY_TAB, 'V', MF_ITEM},
    {" ~Edit File (Hex)  E", 'E', 'E', MF_ITEM},
    {" ~Options ", KEY_ALT_O, 'O', MF_TITLE},
    {" ~Refresh Filesize  F5 ", KEY_F5, 'R', MF_ITEM},
    {" ~Ascii Table       Alt-A ", KEY_ALT_A, 'A', MF_ITEM},
    {" ~Find String...    F ", 'F', 'F', MF_ITEM},
    {" ~Next Occurrence   N ", 'N', 'N', MF_ITEM},
    {" Go To ~Offset      O ", 'O', 'O', MF_ITEM},
    {" ~Set Marker...     S ", 'S', 'S', MF_ITEM},
    {" ~Go To Marker...   G ", 'G', 'G', MF_ITEM},
    {" ~Switches ", KEY_ALT_S, 'S', MF_TITLE},
    {" ~Toggle Hex/Ascii   F2 ", KEY_F2, 'T', MF_ITEM},
    {" ~Formatted/Raw      CTRL-F2", KEY_CTRL_F2, 'F', MF_ITEM},
};

// ---- Mode 6: hex editor ---------------------------------------------------------------------

const KeyBarTableRow HexEditKeys[] = {
    {"~ESC~", KEY_ESC},
    {"~TAB~ Hex/Ascii", KEY_TAB},
    {"~F4~ Save", KEY_F4},
    {"~HOME~ Begin of Line", KEY_HOME},
    {"~END~ End of Line", KEY_END},
    {"~F10~Menu", KEY_F10},
};

// No item here returns a plain letter, unlike the viewer's 'E' or 'S', which leaves letters free
// for typing bytes.
const MenuTableRow HexEditMenu[] = {
    {" ~File ", KEY_ALT_F, 'F', MF_TITLE},
    {" ~Save File       F4 ", KEY_F4, 'S', MF_ITEM},
    {" ~Quit Program    Alt-X ", KEY_ALT_X, 'Q', MF_ITEM},
    {" ~Options ", KEY_ALT_O, 'O', MF_TITLE},
    {" ~Ascii Table       Alt-A ", KEY_ALT_A, 'A', MF_ITEM},
    {" ~Switches ", KEY_ALT_S, 'S', MF_TITLE},
    {" ~Toggle Hex/Ascii  F2 ", KEY_F2, 'T', MF_ITEM},
};

}  // namespace

// The row counts come from the arrays, so a new row needs no change here. The extern declaration
// in menus.h must stay included: without it a const object at namespace scope would be local to
// this source.
const MenuModeTable ViewerBars = {
    MODE_VIEWER, ViewerKeys, std::size(ViewerKeys), ViewerMenu, std::size(ViewerMenu), true, nullptr, 0};
const MenuModeTable HexEditBars = {
    MODE_HEX_EDIT, HexEditKeys, std::size(HexEditKeys), HexEditMenu, std::size(HexEditMenu), true, nullptr, 0};
