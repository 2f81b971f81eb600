// The field editor. One FieldEditor lives for one EditField call; it owns nothing but
// its positions: the text is the caller's buffer and is never reallocated, so every
// edit shifts characters inside the buffer's fixed length.
#include "ui/field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "os2/dosproc.h"
#include "os2/vio.h"
#include "base/format.h"
#include "ui/box.h"
#include "ui/form_internal.h"

// Nonzero means insert, 0 means typing over. The mode is shared by all fields and outlives each
// EditField call, so it carries over from one field to the next. Change it through ToggleInsert,
// which keeps the cursor shape in step.
int InsertMode = 0;

namespace {

// Keys the editor acts on besides those of console/input.h.
enum : KeyCode {
    KEY_CTRL_T = 20,
    KEY_CTRL_Y = 25,
    KEY_BLANK = 32,
};

constexpr int kScreenWidth = 80;  // layouts use the fixed 80-column screen

// Keys that leave a "@C" field's text alone when they come first.
constexpr KeyCode kNavigationKeys[] = {
    KEY_HOME, KEY_END, KEY_UP, KEY_DOWN, KEY_ESC, KEY_SHIFT_TAB, KEY_CTRL_END,
    KEY_CTRL_HOME, KEY_TAB, KEY_CTRL_RIGHT, KEY_RIGHT, KEY_INS, KEY_ENTER,
};

// Flags from several codes may be set together, and Accepts and Run decide which of them takes
// precedence.
struct MaskInfo {
    bool upper = false;       // @!
    bool digits = false;      // @9
    bool letters = false;     // @X
    bool noBlanks = false;    // @B
    bool clearFirst = false;  // @C
    bool date = false;        // @D
    bool time = false;        // @T
    bool hidden = false;      // @H
    bool number = false;      // @N
    bool unsignedNum = false; // @U
    bool signedNum = false;   // @I
    bool logical = false;     // @L
    int width = 0;            // @S, 0 = the text length
    bool hasSet = false;      // $
    std::string set;

    bool Numeric() const { return number || unsignedNum || signedNum; }
    bool DateTime() const { return date || time; }
};

MaskInfo ParseMask(const char* mask)
{
    MaskInfo m;
    if (mask == nullptr) return m;
    for (const char* p = mask; *p != '\0'; ++p) {
        // Everything after "$" is taken literally, so the set has to come last in a mask:
        // "@!$YN@9" allows Y, N, @ and 9 and does not switch on the digit rule.
        if (*p == '$') {
            m.hasSet = true;
            m.set = p + 1;
            break;
        }
        if (*p != '@' || p[1] == '\0') continue;
        ++p;
        switch (*p) {
        case '!': m.upper = true; break;
        case '9': m.digits = true; break;
        case 'X': m.letters = true; break;
        case 'B': m.noBlanks = true; break;
        case 'C': m.clearFirst = true; break;
        case 'D': m.date = true; break;
        case 'T': m.time = true; break;
        case 'H': m.hidden = true; break;
        case 'N': m.number = true; break;
        case 'U': m.unsignedNum = true; break;
        case 'I': m.signedNum = true; break;
        // Upper case is implied so that a typed x, y or n matches the capitals tested in Run.
        case 'L': m.logical = m.upper = true; break;
        case 'S': {
            int width = 0;
            // At most three digits are read: "@S25" gives 25, while "@S1234" gives 123 and the 4
            // is skipped as a stray character. The pointer stops on the last digit because the
            // outer loop steps past it.
            for (int n = 0; n < 3 && p[1] >= '0' && p[1] <= '9'; ++n) width = width * 10 + (*++p - '0');
            m.width = width;
            break;
        }
        default: break;  // unknown codes are ignored
        }
    }
    return m;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The values are those of the DOS code pages 437 and 850. The parameter must stay unsigned, since
// a signed char with its top bit set would be negative and match none of these cases.
bool IsLetter(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
    case 0x8E: case 0x99: case 0x9A:  // Ä Ö Ü
    case 0x84: case 0x94: case 0x81:  // ä ö ü
    case 0xE1:                        // ß
        return true;
    default: return false;
    }
}

// The acceptance rule for a typed character (already upper-cased where the mask asks).
bool Accepts(const MaskInfo& m, unsigned char c)
{
    // With no restricting code, any character from blank upwards is taken.
    if (!m.hasSet && !m.digits && !m.letters && !m.Numeric()) return c >= 0x20;
    if (m.letters && IsLetter(c)) return true;
    // A number field decides here, so "@9" and a "$" set add nothing to it. In other fields the
    // rules add up: "@9$." takes digits and a full stop.
    if (m.Numeric()) return IsDigit(c) || (c == '-' && m.signedNum);
    if (m.digits && IsDigit(c)) return true;
    return m.hasSet && m.set.find(static_cast<char>(c)) != std::string::npos;
}

// pos_ is the cursor's index in the text and scroll_ the index of the first character shown. pos_
// stays between 0 and Last(), or at 0 for an empty text, so the cursor never stands behind the
// last character. len_ is measured once, so nothing may change the length of the buffer during the
// edit, the key handler included.
class FieldEditor {
public:
    FieldEditor(char* text, int row, int col, const char* mask, int number)
        : text_(text), row_(row), col_(col), number_(number), m_(ParseMask(mask)),
          len_(static_cast<int>(std::strlen(text)))
    {
        width_ = FieldWidth(text, col, mask);
    }

    KeyCode Run();

private:
    int Last() const { return len_ - 1; }
    bool AllBlank(int from, int to) const  // [from, to)
    {
        for (int i = from; i < to; ++i)
            if (text_[i] != ' ') return false;
        return true;
    }
    void Blank(int from) { std::fill(text_ + from, text_ + len_, ' '); }
    // Deletes [from, to) and fills the freed end with blanks.
    void Delete(int from, int to)
    {
        // The two ranges can overlap, hence memmove. Deleting [1, 3) from "ABCDEF" leaves "ADEF"
        // and two blanks, so the length stays the same.
        std::memmove(text_ + from, text_ + to, static_cast<std::size_t>(len_ - to));
        std::fill(text_ + len_ - (to - from), text_ + len_, ' ');
    }

    // The visible part of the field in CurAttr (blanks for "@H").
    void Draw() const
    {
        // An empty view is still passed to PutField, which then shows a hidden field as blanks
        // over its full width.
        std::string_view visible;
        if (!m_.hidden && scroll_ < len_) visible = std::string_view(text_ + scroll_, len_ - scroll_);
        PutField(visible, row_, col_, width_);
    }
    void ShowCell(int p) const
    {
        // Positions scrolled out of view must be skipped, or the character would land on a screen
        // column outside the field.
        if (m_.hidden || p < scroll_ || p >= scroll_ + width_) return;
        PutChar(text_[p], row_, col_ + p - scroll_);
    }
    void SkipDotRight()
    {
        if (m_.DateTime() && pos_ < Last() && text_[pos_] == '.') ++pos_;
    }
    void SkipDotLeft()
    {
        if (m_.DateTime() && pos_ > 0 && text_[pos_] == '.') --pos_;
    }

    KeyCode ReadEvent(MouseEvent& ev) const;
    // Returns true when the click ends editing (another field became current).
    bool Click(const MouseEvent& ev);
    bool DateDigitFits(unsigned char c);
    void TypeChar(unsigned char c);
    void Finish();

    char* text_;
    int row_, col_, number_;
    MaskInfo m_;
    int len_;
    int width_ = 0;
    int pos_ = 0;
    int scroll_ = 0;
};

KeyCode FieldEditor::ReadEvent(MouseEvent& ev) const
{
    FormLevel& form = CurrentFormLevel();
    // The cursor is shown just for the wait, so it is off while Run redraws.
    ShowCursor(true);
    const PastedKeysWanted pasteIntoTheField;
    KeyCode key;
    for (;;) {
        ev = MouseEvent{};
        key = GetEvent("", ev, 0);
        if (key != 0 || ev.fs != 0) break;  // releases carry nothing for a field
    }
    // A click on a button comes back as that button's key. Run therefore sees key 0 just for a
    // click that no button took.
    if (form.buttons != nullptr) ButtonHit(form.buttons, key, ev);
    ShowCursor(false);
    return key;
}

// Toggles a check box's first character, shows it and lets the click settle.
void ToggleCheckBox(char* text, int row, int col, bool hidden)
{
    // The text must hold at least one character, which both callers check. Whatever is not "X"
    // becomes "X".
    text[0] = text[0] == 'X' ? ' ' : 'X';
    if (!hidden) PutChar(text[0], row, col);
    // Clicks that arrive during the pause are thrown away, so a double click does not switch the
    // box straight back.
    DosSleep(200);
    FlushMouse();
}

bool FieldEditor::Click(const MouseEvent& ev)
{
    const int r = ev.row, c = ev.col;
    if (r == row_ && c >= col_ && c < col_ + width_) {
        if (len_ > 0) {
            // With the field at column 10 scrolled by 5, a click on column 13 gives position 8. A
            // click beyond the end of the text goes to the last character.
            pos_ = std::min(scroll_ + c - col_, Last());
            if (m_.DateTime() && pos_ > 0 && text_[pos_] == '.') --pos_;
        }
        if (m_.logical && len_ > 0) ToggleCheckBox(text_, row_, col_, m_.hidden);
        return false;
    }
    FormLevel& form = CurrentFormLevel();
    for (FormField* f = form.first; f != nullptr; f = f->next) {
        const bool box = MaskLogical(f->mask.c_str());
        // A check box also reacts one column to either side: at column 10 with width 1 it takes
        // clicks on columns 9 to 11.
        const int from = f->col - (box ? 1 : 0);
        const int to = f->col + f->width - 1 + (box ? 1 : 0);
        if (f->row != r || c < from || c > to) continue;
        // The new field is recorded in the form before true is returned, because Run then ends
        // with key 0 and its caller has just form.current to tell where to go on.
        form.current = f;
        if (box && f->text[0] != '\0') {
            // The newly current box is shown in the normal attribute until it is edited.
            const std::uint8_t old = SetAttr(form.normalAttr);
            ToggleCheckBox(f->text, f->row, f->col, MaskHidden(f->mask.c_str()));
            SetAttr(old);
        }
        return true;
    }
    // A click outside every field is ignored and editing goes on.
    return false;
}

// The per-position digit rules of date and time fields; may blank the next position.
bool FieldEditor::DateDigitFits(unsigned char c)
{
    // Positions 0 and 1 hold the day and 3 and 4 the month, or hours and minutes in a time. A
    // digit is checked before it is stored, and against its partner already in the text.
    if (!IsDigit(c)) return false;
    const int p = pos_;
    if (p == 2 || p == 5) return false;  // the separators
    if (m_.time) {
        if (p == 0) return c <= '2';
        if (p == 3) return c <= '5';
        return true;
    }
    switch (p) {
    case 0:
        if (c > '3') return false;
        // Typing 3 over the 2 of "25" would make 35, so the 5 is blanked and the user types the
        // second digit anew. A following 0, 1 or blank can stay.
        if (c == '3' && len_ > 1 && text_[1] >= '2' && text_[1] <= '9') {
            text_[1] = ' ';
            ShowCell(1);
        }
        return true;
    case 1:
        if (text_[0] == '0' && c == '0') return false;
        if (text_[0] == '3' && c >= '2') return false;
        return true;
    case 3:
        if (c > '1') return false;
        // The month works the same way: 1 typed over the 0 of "05" would give 15, so the 5 is
        // blanked.
        if (c == '1' && len_ > 4 && text_[4] >= '3' && text_[4] <= '9') {
            text_[4] = ' ';
            ShowCell(4);
        }
        return true;
    case 4:
        if (text_[3] == '0' && c == '0') return false;
        if (text_[3] == '1' && c >= '3') return false;
        return true;
    default: return true;
    }
}

// Stores an accepted character at the cursor.
void FieldEditor::TypeChar(unsigned char c)
{
    // Inserting pushes the rest to the right and the last character is lost: X typed at position 1
    // of "ABCD" gives "AXBC". On the last position there is nothing to push, so the character is
    // replaced in either mode.
    if (InsertMode != 0 && pos_ < Last()) {
        std::memmove(text_ + pos_ + 1, text_ + pos_, static_cast<std::size_t>(Last() - pos_));
        text_[pos_] = static_cast<char>(c);
        Draw();
    } else {
        text_[pos_] = static_cast<char>(c);
        ShowCell(pos_);
    }
    // On the last position the cursor stays put, and the next character replaces the one just
    // typed.
    if (pos_ < Last()) ++pos_;
    SkipDotRight();
}

// Number fields: blank becomes "0" in the last position; otherwise the first run of
// non-blanks is kept alone and right-aligned.
void FieldEditor::Finish()
{
    // "  12 3 " becomes "     12": the 3 after the gap is dropped.
    if (!m_.Numeric() || len_ == 0) return;
    int start = 0;
    while (start < len_ && text_[start] == ' ') ++start;
    if (start == len_) {
        text_[Last()] = '0';
        return;
    }
    int end = start;
    while (end < len_ && text_[end] != ' ') ++end;
    // The run is copied out first because Blank wipes the buffer it comes from.
    const std::string run(text_ + start, text_ + end);
    Blank(0);
    std::memcpy(text_ + len_ - run.size(), run.data(), run.size());
}

// Each pass shows the cursor, reads one event, offers the key to the form's handler and then acts
// on it. In the key switch, continue goes to the next pass, while break leads on to the done test
// and the character code. The result is the key that ended editing, 0 after a click on another
// field, or the handler's negative value.
KeyCode FieldEditor::Run()
{
    FormLevel& form = CurrentFormLevel();
    std::string before;  // the text as the key handler got it
    const std::uint8_t oldAttr = SetAttr(form.editAttr);
    Draw();
    bool firstKey = true;
    bool restoreInsert = false;
    int shownScroll = 0;
    KeyCode key = 0;

    for (;;) {
        // a. Keep the cursor in the visible part.
        if (pos_ > scroll_ + width_ - 1) scroll_ = std::max(0, pos_ - width_ + 1);
        // The scroll follows the cursor by the least amount: with width 10 and position 12 it
        // becomes 3, which puts the cursor in the last visible column.
        if (pos_ < scroll_) scroll_ = pos_;
        if (scroll_ != shownScroll) {
            if (!m_.hidden) Draw();
            shownScroll = scroll_;
        }
        SetCursor(row_, col_ + pos_ - scroll_);
        // b. Dates and times are always typed over.
        if (m_.DateTime() && InsertMode != 0) {
            InsertMode = ToggleInsert(InsertMode);
            restoreInsert = true;
        }
        // c.
        MouseEvent ev{};
        key = ReadEvent(ev);
        // d. A click that no button took.
        if (key == 0) {
            // A click counts as the first action, so a digit typed after it edits the number
            // instead of replacing it.
            firstKey = false;
            if (Click(ev)) break;
            continue;
        }
        // e.
        if (m_.noBlanks && key == KEY_BLANK) continue;
        // f.
        if (form.handler) {
            // The handler may write to the buffer directly. The copy shows whether it did, so the
            // field is redrawn just when needed.
            before.assign(text_, static_cast<std::size_t>(len_));
            key = form.handler(key, text_, number_);
            if (before.compare(0, std::string::npos, text_, static_cast<std::size_t>(len_)) != 0) Draw();
            // A negative result ends editing without treating the key any further, but the closing
            // steps below the loop still run.
            if (key < 0) break;
        }
        // g.
        if (firstKey && key != 0) {
            firstKey = false;
            bool clear = false;
            // A digit or minus typed first starts a new number. A cursor key pressed first keeps
            // the old one for editing, since firstKey is then used up.
            if (m_.Numeric() && (key == '-' || IsDigit(static_cast<unsigned char>(key)))) clear = true;
            if (m_.clearFirst &&
                std::find(std::begin(kNavigationKeys), std::end(kNavigationKeys), key) == std::end(kNavigationKeys))
                clear = true;
            if (clear && len_ > 0) {
                Blank(0);
                Draw();
            }
        }
        // h.
        if (key == KEY_SHIFT_TAB) key = KEY_UP;
        if (m_.logical && key == KEY_BLANK) {
            if (len_ > 0) {
                text_[0] = text_[0] == 'X' ? ' ' : 'X';
                ShowCell(0);
            }
            continue;
        }
        // These keys must be caught before the switch, whose deletions would shift or wipe the
        // separators. "12.05.24" becomes blanks around its two dots.
        if (m_.DateTime() && (key == KEY_BLANK || key == KEY_DEL || key == KEY_CTRL_Y || key == KEY_CTRL_T)) {
            for (int i = 0; i < len_; ++i)
                if (text_[i] != '.') text_[i] = ' ';
            Draw();
            pos_ = 0;
            continue;
        }
        // i. Editing keys.
        bool done = false;
        switch (key) {
        case KEY_LEFT:
            if (pos_ > 0) --pos_;
            SkipDotLeft();
            continue;
        case KEY_RIGHT:
            // With "@B" the cursor may not move on when just blanks are left from here to the end,
            // so no gap can arise.
            if (pos_ < Last() && !(m_.noBlanks && AllBlank(pos_, len_))) {
                ++pos_;
                SkipDotRight();
            }
            continue;
        case KEY_HOME:
            pos_ = 0;
            scroll_ = 0;
            continue;
        case KEY_END:
            // The cursor lands behind the last non-blank, position 2 for "AB" followed by three
            // blanks, or on the last character when the field is full.
            pos_ = std::max(0, Last());
            while (pos_ > 0 && text_[pos_ - 1] == ' ') --pos_;
            continue;
        // Goes to the last character of the previous word: from the w in "one two" it lands on the
        // e.
        case KEY_CTRL_LEFT:
            while (pos_ > 0 && text_[pos_] != ' ') --pos_;
            while (pos_ > 0 && text_[pos_] == ' ') --pos_;
            continue;
        case KEY_CTRL_RIGHT:
            while (pos_ < Last() && text_[pos_] != ' ') ++pos_;
            if (!m_.noBlanks)
                while (pos_ < Last() && text_[pos_] == ' ') ++pos_;
            continue;
        case KEY_BACKSPACE:
            if (pos_ == 0) continue;
            --pos_;
            // In a date or time, Backspace moves left without deleting, because a deletion would
            // pull the following dots out of place.
            if (m_.DateTime()) {
                SkipDotLeft();
            } else {
                Delete(pos_, pos_ + 1);
                Draw();
            }
            continue;
        case KEY_DEL:
            // A one-character field with a fixed set keeps its value, as Del would leave a blank
            // that the set may not contain.
            if (len_ == 0 || (len_ == 1 && m_.hasSet)) continue;
            Delete(pos_, pos_ + 1);
            Draw();
            continue;
        // Removes the text from the cursor to the start of the next word: at the t of "one two
        // six" it leaves "one six".
        case KEY_CTRL_T: {
            if (len_ == 0) continue;
            int end = pos_;
            while (end < len_ && text_[end] != ' ') ++end;
            while (end < len_ && text_[end] == ' ') ++end;
            Delete(pos_, end);
            Draw();
            continue;
        }
        case KEY_CTRL_Y:
            if (len_ == 0) continue;
            Blank(pos_);
            Draw();
            continue;
        case KEY_INS:
            if (!m_.DateTime()) InsertMode = ToggleInsert(InsertMode);
            continue;
        case KEY_ENTER:
        case KEY_TAB:
        case KEY_ESC:
        case KEY_CTRL_END:
        case KEY_CTRL_HOME:
            done = true;
            break;
        case KEY_UP:
        case KEY_DOWN:
            // On a form with a single field there is nowhere to go, so Up and Down do not end
            // editing.
            if (form.fieldCount > 1) done = true;
            break;
        default: break;
        }
        if (done) break;
        // j./l. Characters.
        if (key < 0x20 || key > 0xFF || len_ == 0) continue;
        unsigned char c = static_cast<unsigned char>(key);
        if (m_.upper) c = static_cast<unsigned char>(UpperChar(static_cast<char>(c)));
        if (m_.logical) {
            // A check box holds only "X" or a blank.
            if (c == 'Y' || c == 'X') c = 'X';
            else if (c == 'N') c = ' ';
            else continue;
            // The test is made on the converted character, so a "$" set has to list the blank if N
            // is to clear the box.
            if (!Accepts(m_, c)) continue;
        } else if (m_.DateTime()) {
            if (!DateDigitFits(c)) continue;
        } else {
            if (!Accepts(m_, c)) continue;
            if (c == '-' && m_.signedNum) {
                // A minus may have just blanks before it. If no digit follows its position, the
                // rest is cleared for a new number; with "042" typed over at position 0, the
                // result is "-42".
                if (!AllBlank(0, pos_)) continue;
                if (pos_ < Last() && !IsDigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
                    Blank(pos_ + 1);
                    Draw();
                }
            }
        }
        TypeChar(c);
    }

    // 3.
    Finish();
    SetAttr(form.normalAttr);
    scroll_ = 0;  // a field at rest shows its start
    Draw();
    SetAttr(oldAttr);
    // ToggleInsert switches whatever mode it is given, so the test for 0 keeps insert from being
    // turned off if it is already on again.
    if (restoreInsert && InsertMode == 0) InsertMode = ToggleInsert(InsertMode);
    return key;
}

}  // namespace

// A mask width takes precedence over the text length and may exceed it. At column 70, "@S25" is
// cut to 10, and from column 80 on the width is 0.
int FieldWidth(const char* text, int col, const char* mask)
{
    const MaskInfo m = ParseMask(mask);
    const int width = m.width > 0 ? m.width : static_cast<int>(std::strlen(text));
    // A field never runs on into the next screen row.
    return std::max(0, std::min(width, kScreenWidth - col));
}

bool MaskHidden(const char* mask) { return ParseMask(mask).hidden; }
bool MaskLogical(const char* mask) { return ParseMask(mask).logical; }

int ToggleInsert(int mode)
{
    const int next = mode != 0 ? 0 : 1;
    VioCursorInfo info;
    // The current shape is read first so that the members not set here keep their values.
    VioGetCurType(info);
    if (next != 0) {
        info.yStart = ColorMode != 0 ? 6 : 3;
    } else {
        info.yStart = ColorMode != 0 ? 11 : 9;
    }
    info.cEnd = 14;
    VioSetCurType(info);
    return next;
}

// The length of text fixes the size of the field, so the caller pads it with blanks beforehand. A
// null text returns as if the user had pressed Esc.
KeyCode EditField(char* text, int row, int col, const char* mask, int fieldNumber)
{
    if (text == nullptr) return KEY_ESC;
    FieldEditor editor(text, row, col, mask, fieldNumber);
    return editor.Run();
}

// The dots stay in place because the editor relies on them to step over the separators.
void ClearDateField(char* text, int row, int col)
{
    if (text == nullptr) return;
    for (char* p = text; *p != '\0'; ++p)
        if (*p != '.') *p = ' ';
    PutStr(text, row, col);
}
