// The bars of the directory tree (mode 2) and of its directory list (mode 5, which list
// boxes of the tree ask for). Labels are the system's own texts, character for
// character ("~" marks the hotkey part); keys are the codes the entries return.
#include "tree/menus.h"

#include <iterator>

namespace {

// ---- Mode 2: directory tree -------------------------------------------------------------

const KeyBarTableRow TreeKeys[] = {
    {"~ESC~", 27},  {"~\\Root", 92},    {"~Zoom", 90},    {"~F2~ Size Mode", 316},
    {"~L Drive", 76}, {"~Print", 80},   {"~Find", 70},    {"~Next Find", 78},
    {"~Del", 68},   {"~PgUp~", 329},    {"~PgDn~", 337},  {"~F10~Menu", 324},
};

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

}  // namespace

const MenuModeTable TreeBars = {
    MODE_TREE, TreeKeys, std::size(TreeKeys), TreeMenu, std::size(TreeMenu), true, nullptr, 0};
const MenuModeTable DirListBars = {
    MODE_LISTS, AllocListKeys, std::size(AllocListKeys), AllocListMenu, std::size(AllocListMenu), true, nullptr, 0};
