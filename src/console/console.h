// The console subsystem: the character-cell screen and its colour roles (screen.h),
// windows that save what they cover (window.h), and the keyboard, mouse and clock
// threads with the two event queues (input.h), and buttons (button.h).
#pragma once

#include "console/button.h"
#include "console/input.h"
#include "console/screen.h"
#include "console/window.h"
