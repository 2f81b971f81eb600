// The file panel's records and routines in one include: entries and reading
// (entries.h), masks (mask.h), numbers, dates and case (format.h), marking and sorting
// (sort.h), column views and entry lines (views.h), and drawing (display.h).
#pragma once

#include "panel/display.h"
#include "panel/entries.h"
#include "panel/format.h"
#include "panel/mask.h"
#include "panel/sort.h"
#include "panel/views.h"
