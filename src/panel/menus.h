// The file panel's bars: its menu bar with the pull-down menus and its key bar.
#pragma once

#include "ui/menu.h"

extern const MenuModeTable FilePanelBars;
