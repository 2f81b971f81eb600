// The bars of the directory tree and of its directory list.
#pragma once

#include "ui/menu.h"

extern const MenuModeTable TreeBars;
extern const MenuModeTable DirListBars;
