// The bars of the file viewer and of the hex editor.
#pragma once

#include "ui/menu.h"

extern const MenuModeTable ViewerBars;
extern const MenuModeTable HexEditBars;
