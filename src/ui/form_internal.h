// The form context shared by the field editor and the form routines: one record per
// open form level. Level 0 stands for "no form" and holds the attributes used by
// EditField when it is called outside a form.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/form.h"

struct FormLevel {
    std::uint8_t normalAttr = 0;
    std::uint8_t editAttr = 0;
    Button* buttons = nullptr;
    FormKeyHandler handler;
    int fieldCount = 0;
    FormField* first = nullptr;
    FormField* last = nullptr;
    FormField* current = nullptr;
    std::vector<std::unique_ptr<FormField>> owned;  // the records of the chain
};

// The level fields are added to and edited in: the innermost open form, or level 0
// when none is open (or when the innermost BeginForm was refused).
FormLevel& CurrentFormLevel();

// Display width of a field at column col: its "@S" value or the text length, never past
// the last screen column.
int FieldWidth(const char* text, int col, const char* mask);
bool MaskHidden(const char* mask);   // "@H"
bool MaskLogical(const char* mask);  // "@L"
