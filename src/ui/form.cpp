// Forms: the per-level form context, the focus loop of RunForm and the ready-made
// one-field dialog.
#include "ui/form.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "console/screen.h"
#include "base/config.h"
#include "base/memory.h"
#include "ui/box.h"
#include "ui/form_internal.h"
#include "ui/menu.h"

namespace {

// Index 0 is "no form"; 1 .. FORM_MAX_LEVELS are the open forms. A fixed array keeps
// every level's address stable while a key handler opens a nested form.
std::array<FormLevel, FORM_MAX_LEVELS + 1> Levels;
// Index of the innermost accepted form in Levels. It stays at FORM_MAX_LEVELS while calls are
// being refused, so code must test RefusedLevels as well before it uses Levels[Level].
int Level = 0;
// BeginForm calls refused because all levels were in use, still to be matched by EndForm.
int RefusedLevels = 0;

FormField* FieldNumber(const FormLevel& form, int number)
{
    for (FormField* f = form.first; f != nullptr; f = f->next)
        if (f->number == number) return f;
    return nullptr;
}

// A hidden field is drawn from an empty view, so its text never reaches PutField. The previous
// attribute is put back afterwards.
void DrawAtRest(const FormLevel& form, const FormField& f)
{
    const std::uint8_t old = SetAttr(form.normalAttr);
    PutField(MaskHidden(f.mask.c_str()) ? std::string_view() : std::string_view(f.text), f.row, f.col, f.width);
    SetAttr(old);
}

// Links a new field to the current form. Number fields pass the text they own.
FormField* Append(char* text, int row, int col, std::string mask, std::string* ownText = nullptr)
{
    if (Level == 0 || RefusedLevels > 0 || (text == nullptr && ownText == nullptr)) return nullptr;
    FormLevel& form = Levels[Level];
    std::unique_ptr<FormField> record(new (std::nothrow) FormField);
    if (!record) OutOfMemory(OOM_GETSEGMEM);
    FormField* f = record.get();
    f->mask = std::move(mask);
    if (ownText != nullptr) {
        // The string is moved in before data() is taken, because a short string may keep its
        // characters inside the string object and a pointer into the caller's one would then
        // dangle.
        f->ownText = std::move(*ownText);
        text = f->ownText.data();  // the record is never moved, so neither is its text
    }
    f->text = text;
    f->row = static_cast<std::int16_t>(row);
    f->col = static_cast<std::int16_t>(col);
    // Reads f->mask, not the parameter, which has been moved from by now.
    f->width = static_cast<std::int16_t>(FieldWidth(text, col, f->mask.c_str()));
    f->number = static_cast<std::int16_t>(++form.fieldCount);
    f->prev = form.last;
    if (form.last != nullptr) form.last->next = f;
    else form.first = f;
    form.last = f;
    // The vector owns the record; the chain and form.current hold plain pointers. Growth of the
    // vector moves only the unique_ptrs, so those pointers stay valid until the level is reset.
    form.owned.push_back(std::move(record));
    return f;
}

// Widest line of a box text as the box will show it.
int LongestLine(const char* text)
{
    int longest = 0;
    for (const BoxLine& line : SplitBoxText(text)) longest = std::max(longest, static_cast<int>(line.text.size()));
    return longest;
}

}  // namespace

// While a refused form is pending this returns level 0 although Level is not 0, so the outer
// form's fields, buttons and handler stay out of reach. The two attributes are copied again on
// each call and so follow the current globals.
FormLevel& CurrentFormLevel()
{
    if (Level == 0 || RefusedLevels > 0) {
        FormLevel& none = Levels[0];
        none.normalAttr = AttrField;
        none.editAttr = AttrFieldActive;
        return none;
    }
    return Levels[Level];
}

int BeginForm(std::uint8_t normalAttr, std::uint8_t editAttr, Button* buttons, FormKeyHandler handler)
{
    // A refused call must still be matched by an EndForm. With nine forms open, a tenth BeginForm
    // sets RefusedLevels to 1 and the next EndForm takes it back to 0, leaving the ninth form
    // untouched.
    if (Level == FORM_MAX_LEVELS || RefusedLevels > 0) {
        ++RefusedLevels;
        return 1;
    }
    FormLevel& form = Levels[++Level];
    form = FormLevel{};
    form.normalAttr = normalAttr;
    form.editAttr = editAttr;
    form.buttons = buttons;
    form.handler = std::move(handler);
    return 0;
}

FormField* AddField(char* text, int row, int col, const char* mask)
{
    FormField* f = Append(text, row, col, mask != nullptr ? mask : "");
    if (f != nullptr) DrawAtRest(Levels[Level], *f);
    return f;
}

FormField* AddNumberField(std::int32_t* value, int row, int col, int width)
{
    // Tests the level before calling Append, which would return null in the same states, since the
    // returned record is filled in below.
    if (Level == 0 || RefusedLevels > 0 || value == nullptr) return nullptr;
    const bool isSigned = width < 0;
    const std::size_t cells = static_cast<std::size_t>(std::max(1, isSigned ? -width : width));
    const std::string digits = isSigned ? std::to_string(*value) : std::to_string(static_cast<std::uint32_t>(*value));
    // Width 5 shows 42 as three blanks and "42", and 123456 as "*****". Width 0 is treated as one
    // cell.
    std::string shown = digits.size() > cells ? std::string(cells, '*') : std::string(cells - digits.size(), ' ') + digits;

    // Append moves its string away, so a second copy is kept for shownText, against which EndForm
    // compares.
    std::string own = shown;
    FormField* f = Append(nullptr, row, col, isSigned ? "@I" : "@U", &own);
    f->shownText = std::move(shown);
    f->target = value;
    DrawAtRest(Levels[Level], *f);
    return f;
}

void EndForm()
{
    // Refused levels are the innermost ones and are undone first; they have no fields to store.
    if (RefusedLevels > 0) {
        --RefusedLevels;
        return;
    }
    if (Level == 0) return;
    FormLevel& form = Levels[Level];
    for (FormField* f = form.first; f != nullptr; f = f->next) {
        if (f->target == nullptr) continue;
        const std::string text(f->text);
        if (text == f->shownText) continue;  // not edited: the value stays exactly as it was
        if (f->mask.find("@I") != std::string::npos) {
            *f->target = static_cast<std::int32_t>(DecimalNumber(text, INT32_MIN, INT32_MAX));
        } else {
            *f->target = static_cast<std::int32_t>(static_cast<std::uint32_t>(DecimalNumber(text, 0, UINT32_MAX)));
        }
    }
    // Destroys the records and the number texts in them, so FormField pointers from this level
    // must not be used afterwards. The values therefore have to be stored before this.
    form = FormLevel{};
    --Level;
}

KeyCode RunForm(int startField)
{
    // EndForm is called here too, so that a caller's BeginForm and RunForm pair stays balanced
    // even when the form was refused.
    if (RefusedLevels > 0) {
        EndForm();
        return 27;
    }
    if (Level == 0) return 27;
    FormLevel& form = Levels[Level];
    KeyCode key = 27;
    if (form.first == nullptr) {
        // Nothing to edit: the buttons alone decide.
        if (form.buttons != nullptr) key = WaitButton(form.buttons);
        EndForm();
        return key;
    }
    MenuBarNormalClearKeys();
    // A startField outside 1..fieldCount finds nothing, and the first field is used instead.
    form.current = FieldNumber(form, startField);
    if (form.current == nullptr) form.current = form.first;
    for (;;) {
        // Fetched anew on each turn, because a click inside EditField may have changed
        // form.current.
        FormField* f = form.current;
        key = EditField(f->text, f->row, f->col, f->mask.c_str(), f->number);
        if (key == KEY_ENTER || key == KEY_ESC || key < 0) break;
        switch (key) {
        case KEY_TAB:
        case KEY_DOWN:
            form.current = f->next != nullptr ? f->next : form.first;
            break;
        case KEY_UP:  // Shift+Tab arrives as Up
            form.current = f->prev != nullptr ? f->prev : form.last;
            break;
        case KEY_CTRL_END:
            form.current = form.last;
            break;
        case KEY_CTRL_HOME:
            form.current = form.first;
            break;
        default:  // 0 after a click: the click has chosen form.current
            break;
        }
    }
    // Runs for every ending key, so edited number fields are stored after Esc as well. key is a
    // local copy and survives the reset of the level.
    EndForm();
    return key < 0 ? -key : key;
}

int InputDialog(char* text, int width, const char* mask, const char* label, const char* boxText)
{
    if (text == nullptr) return 27;
    if (label == nullptr) label = "";
    const bool hasBox = boxText != nullptr && *boxText != '\0';
    // Measured before editing, as this is the editable length; the trimming after RunForm relies
    // on it.
    const int length = static_cast<int>(std::strlen(text));
    if (width <= 0) width = length;
    const int labelLength = static_cast<int>(std::strlen(label));

    ScreenCopy screen;
    // The extra 1 is the blank between label and field. A label of 10 and a width of 20 give 31 +
    // 4 = 35 columns; the minimum is 30.
    const int boxWidth = std::max(30, std::max(hasBox ? LongestLine(boxText) : 0, labelLength + width + 1) + 4);
    BoxRect box;
    FormBox(hasBox ? boxText : "", AttrWindow, boxWidth, hasBox ? 11 : 8, box);
    Button* buttons = ExecCancelButtons(box.bottom - 3, box.left);
    BeginForm(AttrField, AttrFieldActive, buttons, nullptr);

    const int row = box.top + (hasBox ? 4 : 2);
    const int col = 39 - (labelLength + width) / 2;
    const std::uint8_t old = SetAttr(AttrWindow);
    PutStr(label, row, col);
    SetAttr(old);
    // The display width goes first: everything after a "$" in the mask is its set.
    std::string fieldMask = width != length ? "@S" + std::to_string(width) : std::string();
    fieldMask += mask != nullptr ? mask : "";
    AddField(text, row, col + labelLength + 1, fieldMask.c_str());

    const KeyCode key = RunForm(1);
    // Freed only after RunForm, since the form uses the buttons while it runs but does not own
    // them.
    FreeButtons(buttons);
    // Trimming must come before the result is chosen: an all-blank text becomes empty here, and
    // that is what turns Enter into -1.
    for (int i = length - 1; i >= 0 && text[i] == ' '; --i) text[i] = '\0';
    screen.Restore();
    if (key == KEY_ENTER) return text[0] != '\0' ? 0 : -1;
    return key;
}

FormField* WinEditField(const Window* window, char* text, int row, int col, const char* mask)
{
    if (window == nullptr) return nullptr;
    return AddField(text, window->top + row, window->left + col, mask);
}

std::vector<char> FieldBuffer(const std::string& text, std::size_t length)
{
    // One extra cell holds the NUL. "abc" with length 5 gets two blanks after it; "abcdef" with
    // length 4 is cut to "abcd".
    std::vector<char> buffer(length + 1, ' ');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), length));
    buffer[length] = '\0';
    return buffer;
}
