// The hex editor's loop: the cursor on one byte and one side, the keys and clicks, the
// change colour, and the save question after F4 and Esc.
#include "viewer/hexedit.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

#include "base/format.h"
#include "console/console.h"
#include "disk/sysinfo.h"
#include "help/help.h"
#include "ui/box.h"
#include "ui/menu.h"

namespace {

// Lets the user overwrite bytes of one screenful of a file in place, as hex digits or as
// characters. HexEdit opens the file and passes the handle to Run, which reads the bytes into
// edit_ and keeps a second copy in original_. Each pass of Run's loop paints the status and the
// cursor, takes one key or click, changes edit_ or the position, and repaints the bytes touched.
// Differences between the two copies drive the change count, the colours and whether SaveQuestion
// is asked. The file is written only there, after a Yes.
constexpr int FIRST_ROW = 2;
constexpr int STATUS_ROW = 22;
constexpr const char* HexDigits = "0123456789ABCDEF";

// Bit 0x08 is the intensity of the text colour: an accent of 0x07 that equals the normal text
// becomes 0x0F.
std::uint8_t ChangedAttr()
{
    // In the monochrome scheme the accent equals the normal text; intensity tells them apart.
    return AttrPanelAccent != AttrPanel ? AttrPanelAccent : static_cast<std::uint8_t>(AttrPanelAccent | 0x08);
}

// Gives 0 to 15, or -1 for a key that is no hex digit. Lower-case letters give -1 too, so they
// count only if they arrive here in upper case.
int HexValue(KeyCode key)
{
    if (key >= '0' && key <= '9')
        return key - '0';
    if (key >= 'A' && key <= 'F')
        return key - 'A' + 10;
    return -1;
}

class HexEditor {
public:
    HexEditor(const std::string& name, std::uint64_t first, const HexColumns& columns)
        : name_(name), first_(first), columns_(columns)
    {
    }
    int Run(HFILE file, std::size_t count);

private:
    int Count() const { return static_cast<int>(edit_.size()); }
    // Indexes start at 1, hence the - 1 here and in K: index HEX_BYTES + 1 is the first byte of
    // the second row, screen row 3, column 0.
    int Row(int index) const { return FIRST_ROW + (index - 1) / HEX_BYTES; }
    int K(int index) const { return (index - 1) % HEX_BYTES; }
    void PaintByte(int index, std::uint8_t attr);
    void PaintCursor();
    void Store(std::uint8_t value);
    void Click(const MouseEvent& event);
    // 0 go on, 1 leave (the answer or a failed write ends the editor).
    int SaveQuestion(HFILE file, bool leaving);

    std::string name_;
    std::uint64_t first_;
    HexColumns columns_;
    // Keeps the length of original_ once Run has read the file; the comparisons by position rely
    // on that.
    std::vector<std::uint8_t> edit_;      // EditBytes
    std::vector<std::uint8_t> original_;  // the bytes as they are in the file
    int index_ = 1;                       // EditIndex, 1 .. Count()
    bool hexSide_ = true;                 // EditSide
    // 0 is the high digit, 1 the low one; it matters only on the hex side.
    int nibble_ = 0;                      // EditNibble
    // Stays 0 unless a save fails; then it holds the error code that Run hands back.
    int result_ = 0;
};

// The two hex digits and the character of a byte, in attr.
void HexEditor::PaintByte(int index, std::uint8_t attr)
{
    const std::uint8_t b = edit_[static_cast<std::size_t>(index - 1)];
    const int row = Row(index), k = K(index);
    const char digits[2] = {HexDigits[b >> 4], HexDigits[b & 0x0F]};
    const std::uint8_t old = SetAttr(attr);
    PutStrAt(std::string_view(digits, 2), row, columns_.hexCol + 3 * k);
    // A zero byte is shown as a blank, so on the character side it looks the same as a space; the
    // digits tell them apart.
    PutChar(b == 0 ? ' ' : static_cast<char>(b), row, columns_.charCol + k);
    SetAttr(old);
}

void HexEditor::PaintCursor()
{
    const int row = Row(index_), k = K(index_);
    const int col = hexSide_ ? columns_.hexCol + 3 * k + nibble_ : columns_.charCol + k;
    // Only recolours the cell. Run repaints the byte the cursor leaves, or this colour would stay
    // behind.
    SetAttrRect(row, col, row, col, AttrNotice);
    SetCursor(row, col);
}

void HexEditor::Store(std::uint8_t value)
{
    edit_[static_cast<std::size_t>(index_ - 1)] = value;
    // The plain colour is provisional: Run repaints the byte by its state after every key.
    PaintByte(index_, AttrPanel);
}

void HexEditor::Click(const MouseEvent& event)
{
    if (!(event.fs & MOUSE_BN1_DOWN) || event.row < FIRST_ROW || event.row >= FIRST_ROW + 18)
        return;
    const int row = event.row - FIRST_ROW, col = event.col;
    int index = 0;
    // The last cell accepted is the low digit of the row's last byte, at 3 * (HEX_BYTES - 1) + 1
    // from hexCol.
    if (col >= columns_.hexCol && col <= columns_.hexCol + 3 * HEX_BYTES - 2) {
        index = (col - columns_.hexCol) / 3 + HEX_BYTES * row + 1;
        hexSide_ = true;
        // Each byte takes three cells. Offset 7 gives 7 / 3 = 2, the third byte, and 7 % 3 = 1,
        // its low digit; offset 8, the gap behind it, selects the same byte's high digit.
        nibble_ = (col - columns_.hexCol) % 3 == 1 ? 1 : 0;
    } else if (col >= columns_.charCol && col < columns_.charCol + HEX_BYTES) {
        index = HEX_BYTES * row + (col - columns_.charCol) + 1;
        hexSide_ = false;
        nibble_ = 0;
    } else {
        return;
    }
    // A click behind the end of a short last row lands on the last byte. Count() is at least 1
    // here, since Run returns early when nothing was read.
    index_ = std::clamp(index, 1, Count());
}

int HexEditor::SaveQuestion(HFILE file, bool leaving)
{
    KeyCode answer = KEY_ESC;
    {
        ScreenCopy screen;
        BoxRect box;
        FormBox("Save Changes  ?", AttrWindow, 40, 9, box);
        answer = AskYesNoCancel(box.bottom - 2, SB_YES, 4);
        screen.Restore();
    }
    if (answer == 'Y') {
        // Only the bytes shown, at their offsets; a file that has become shorter meanwhile
        // is not lengthened.
        std::uint64_t size = 0, at = 0;
        // Moving to the end yields the file's present size. With first_ 1024 and 100 bytes shown,
        // anything below 1124 is refused before a byte is written.
        APIRET rc = DosChgFilePtr(file, 0, FILE_END, size);
        if (rc == NO_ERROR && size < first_ + edit_.size())
            rc = ERROR_HANDLE_EOF;
        if (rc == NO_ERROR)
            rc = DosChgFilePtr(file, static_cast<std::int64_t>(first_), FILE_BEGIN, at);
        std::uint32_t written = 0;
        if (rc == NO_ERROR)
            rc = DosWrite(file, edit_.data(), static_cast<std::uint32_t>(edit_.size()), written);
        // A write can succeed and still store fewer bytes than asked; that is treated as a full
        // disk.
        if (rc == NO_ERROR && written != edit_.size())
            rc = ERROR_DISK_FULL;
        // The result is not taken into rc, so an error from the steps before is still the one
        // reported.
        DosChgFilePtr(file, static_cast<std::int64_t>(first_), FILE_BEGIN, at);
        if (rc != NO_ERROR) {
            ErrorBox(rc, name_.c_str(), 0);
            result_ = rc;
            return 1;
        }
        // The saved bytes become the new base of comparison, so the change count falls to 0 and
        // the change colour goes.
        original_ = edit_;
        for (int i = 1; i <= Count(); ++i)
            PaintByte(i, AttrPanel);
        return leaving ? 1 : 0;
    }
    // After F4, No keeps the edits and goes on; after Esc it drops them with the editor.
    if (answer == 'N')
        return leaving ? 1 : 0;
    return 0;
}

int HexEditor::Run(HFILE file, std::size_t count)
{
    std::uint64_t at = 0;
    std::uint32_t got = 0;
    edit_.assign(count, 0);
    APIRET rc = DosChgFilePtr(file, static_cast<std::int64_t>(first_), FILE_BEGIN, at);
    if (rc == NO_ERROR)
        rc = DosRead(file, edit_.data(), static_cast<std::uint32_t>(count), got);
    if (rc != NO_ERROR) {
        ErrorBox(rc, name_.c_str(), 0);
        return rc;
    }
    // Near the end of the file fewer bytes may arrive than asked for; the zeros behind them must
    // not be edited or saved.
    edit_.resize(got);
    original_ = edit_;
    // The rows from the file's own bytes (the file may have changed since they were drawn).
    const std::uint8_t old = SetAttr(AttrPanel);
    ClearRect(FIRST_ROW, 0, FIRST_ROW + 17, VIEW_COLS - 1, AttrPanel);
    for (std::size_t i = 0; i < edit_.size(); i += HEX_BYTES)
        PutStrAt(HexLineText(first_ + i, edit_.data() + i, std::min<std::size_t>(HEX_BYTES, edit_.size() - i), columns_),
                 FIRST_ROW + static_cast<int>(i / HEX_BYTES), 0);
    SetAttr(old);
    // The loop below reads the byte at index_ - 1 and needs at least one.
    if (edit_.empty())
        return 0;

    const int visible = ShowCursor(true);
    for (;;) {
        // Counts positions that differ, not keystrokes: a byte typed back to its old value is no
        // change.
        const int changes = static_cast<int>(
            std::inner_product(edit_.begin(), edit_.end(), original_.begin(), 0, std::plus<>(), std::not_equal_to<>()));
        ClearRect(STATUS_ROW, 5, STATUS_ROW, 40, AttrPanel);
        const std::uint8_t saved = SetAttr(AttrHighlight);
        PutStrAt(FormatNumber(first_ + static_cast<std::uint64_t>(index_ - 1), 10, NumGrouped), STATUS_ROW, 5);
        SetAttr(AttrPanel);
        PutStrAt("Changes:", STATUS_ROW, 21);
        SetAttr(AttrHighlight);
        PutStrAt(FormatNumber(static_cast<std::uint64_t>(changes), 3, NumPlain), STATUS_ROW, 29);
        SetAttr(saved);
        PaintCursor();

        MouseEvent event{};
        KeyCode key = GetCommand(MODE_HEX_EDIT, hexSide_ ? "@!" : "", event, 0);
        // Must be taken before Click, which moves index_.
        const int left = index_;  // the byte the cursor leaves, also by a click
        if (key == 0)
            Click(event);
        // The second keys are mapped before the switch, so each pair shares one case, and on the
        // character side none of them is stored as a byte.
        if (key == KEY_TAB)
            key = KEY_F2;
        else if (key == KEY_BACKSPACE)
            key = KEY_LEFT;
        else if (key == KEY_F3)
            key = KEY_ESC;

        const int last = Count();
        const int rowFirst = ((index_ - 1) / HEX_BYTES) * HEX_BYTES + 1;
        bool leave = false;
        switch (key) {
        case 0: break;
        case KEY_F2:
            hexSide_ = !hexSide_;
            nibble_ = 0;
            break;
        case KEY_HOME:
            index_ = rowFirst;
            nibble_ = 0;
            break;
        case KEY_END:
            index_ = std::min(rowFirst + HEX_BYTES - 1, last);
            nibble_ = 0;
            break;
        case KEY_CTRL_HOME:
            index_ = 1;
            nibble_ = 0;
            break;
        case KEY_CTRL_END:
            index_ = last;
            nibble_ = 0;
            break;
        case KEY_UP:
            // Up and Down keep the column; where no byte lies there, the cursor stays instead of
            // going to the nearest one.
            if (index_ - HEX_BYTES >= 1)
                index_ -= HEX_BYTES;
            break;
        case KEY_DOWN:
            if (index_ + HEX_BYTES <= last)
                index_ += HEX_BYTES;
            break;
        case KEY_LEFT:
            if (hexSide_ && nibble_ == 1) {
                nibble_ = 0;
            } else {
                index_ = std::max(1, index_ - 1);
                nibble_ = 0;
            }
            break;
        case KEY_RIGHT:
            if (hexSide_ && nibble_ == 0) {
                nibble_ = 1;
            } else {
                index_ = std::min(last, index_ + 1);
                nibble_ = 0;
            }
            break;
        // Caught here so that they do not reach the default branch; they are acted on below, after
        // the repaint.
        case KEY_F4:
        case KEY_ESC:
            break;
        case KEY_ALT_X: QuitProgram(0); break;
        case KEY_F1: ShowHelp(HELP_TOPIC_HEX_EDIT); break;
        default:
            if (ShowSystemScreen(key))
                break;
            if (hexSide_) {
                const int digit = HexValue(key);
                if (digit < 0)
                    break;
                const std::uint8_t b = edit_[static_cast<std::size_t>(index_ - 1)];
                // Replaces one digit and keeps the other: on 0x3A, typing 7 gives 0x7A, then 5
                // gives 0x75.
                Store(static_cast<std::uint8_t>(nibble_ == 0 ? (digit << 4) | (b & 0x0F) : (b & 0xF0) | digit));
                if (nibble_ == 0) {
                    nibble_ = 1;
                } else {
                    index_ = std::min(last, index_ + 1);
                    nibble_ = 0;
                }
            } else if (key > 0 && key < 256 && key != KEY_ESC) {
                Store(static_cast<std::uint8_t>(key));
                index_ = std::min(last, index_ + 1);
            }
            break;
        }

        // The byte the cursor left, and the one under it, in the colour of their state.
        for (int i : {left, index_}) {
            // Both positions are needed: typing moves the cursor on, so the changed byte is then
            // the one in left.
            const bool changed = edit_[static_cast<std::size_t>(i - 1)] != original_[static_cast<std::size_t>(i - 1)];
            PaintByte(i, changed ? ChangedAttr() : AttrPanel);
        }
        const bool anyChange = edit_ != original_;
        // F4 without changes does nothing, while Esc without changes leaves at once.
        if (key == KEY_F4 && anyChange)
            leave = SaveQuestion(file, false) != 0;
        else if (key == KEY_ESC)
            leave = !anyChange || SaveQuestion(file, true) != 0;
        if (leave)
            break;
    }
    ShowCursor(visible != 0);
    return result_;
}

}  // namespace

int HexEdit(const std::string& name, std::uint64_t first, std::uint64_t after, const HexColumns& columns)
{
    if (after <= first)
        return 0;
    HFILE file = 0;
    std::uint16_t action = 0;
    // Other programs cannot open the file for writing while the editor holds it.
    const APIRET rc = DosOpen(name, file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE);
    if (rc != NO_ERROR) {
        ErrorBox(rc, name.c_str(), 0);
        return rc;
    }
    // Limited to the 18 rows that Run clears and Click accepts.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(after - first, 18 * HEX_BYTES));
    HexEditor editor(name, first, columns);
    const int result = editor.Run(file, count);
    DosClose(file);
    return result;
}
