// The bars of the file viewer (mode 3) and of the hex editor (mode 6). Labels are the
// system's own texts, character for character ("~" marks the hotkey part); keys are the
// codes the entries return.
#include "viewer/menus.h"

#include <iterator>

namespace {

// ---- Mode 3: file viewer ------------------------------------------------------------------

const KeyBarTableRow ViewerKeys[] = {
    {"~ESC~", 27},      {"~F2~ Mode", 316}, {"~Edit", 69},     {"~Find", 70},
    {"~Next Find", 78}, {"~ HOME ~", 327},  {"~ END ~", 335},  {"~F10~Menu", 324},
};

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

// ---- Mode 6: hex editor ---------------------------------------------------------------------

const KeyBarTableRow HexEditKeys[] = {
    {"~ESC~", 27},
    {"~TAB~ Hex/Ascii", 9},
    {"~F4~ Save", 318},
    {"~HOME~ Begin of Line", 327},
    {"~END~ End of Line", 335},
    {"~F10~Menu", 324},
};

const MenuTableRow HexEditMenu[] = {
    {" ~File ", 289, 'F', MF_TITLE},
    {" ~Save File       F4 ", 318, 'S', MF_ITEM},
    {" ~Quit Program    Alt-X ", 301, 'Q', MF_ITEM},
    {" ~Options ", 280, 'O', MF_TITLE},
    {" ~Ascii Table       Alt-A ", 286, 'A', MF_ITEM},
    {" ~Switches ", 287, 'S', MF_TITLE},
    {" ~Toggle Hex/Ascii  F2 ", 316, 'T', MF_ITEM},
};

}  // namespace

const MenuModeTable ViewerBars = {
    MODE_VIEWER, ViewerKeys, std::size(ViewerKeys), ViewerMenu, std::size(ViewerMenu), true, nullptr, 0};
const MenuModeTable HexEditBars = {
    MODE_HEX_EDIT, HexEditKeys, std::size(HexEditKeys), HexEditMenu, std::size(HexEditMenu), true, nullptr, 0};
