// The file panel's records and routines in one include: its state (state.h), entries
// and reading (entries.h), marking and sorting (sort.h), column views and entry lines
// (views.h), drawing (display.h), and the masks, numbers, dates and case of the base.
#pragma once

#include "base/format.h"
#include "base/mask.h"
#include "panel/display.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "panel/state.h"
#include "panel/views.h"
