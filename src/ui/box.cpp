// Buttons, button rows and the standard boxes. Every box except ShowMessage saves the
// screen first and puts it back before it returns, so it leaves no trace.
#include "ui/box.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/memory.h"
#include "base/messages.h"
#include "os2/dosproc.h"
#include "ui/menu.h"

namespace {

// Centred, a full line of 70 fills columns 5 to 74. The fitted box then runs from column 2 to 77,
// so the cut marks at columns 3 and 76 each keep a blank between themselves and the text.
constexpr std::size_t MaxBoxLine = 70;
constexpr char CutMark = 0x1A;
constexpr int LastRow = 24;
constexpr int LastCol = 79;

struct StdButtonDef {
    std::uint16_t bit;
    const char* label;          // StdButtons
    const char* unplacedLabel;  // StdButtonsUnplaced; null: not offered there
    KeyCode key;
};

// The table order is the order in which the buttons are chained, whatever the order of the bits in
// the mask. SB_EXECUTE and SB_OK yield the same key, so a row holding both could not tell its
// caller which one was chosen.
constexpr StdButtonDef StdButtonDefs[] = {
    {SB_YES, " ~Yes ", " ~Yes  ", 'Y'},
    {SB_EXECUTE, " ~Execute~ ", " ~Execute~ ", KEY_ENTER},
    {SB_REST, " ~Rest without confirm ", nullptr, 'R'},
    {SB_OK, " ~OK~ ", " ~OK~ ", KEY_ENTER},
    {SB_NO, " ~No ", "  ~No  ", 'N'},
    {SB_COMPARE, " ~Compare ", nullptr, 'C'},
    {SB_CANCEL, " ~Cancel~ ", " ~Cancel~ ", KEY_ESC},
};

// Chains one button per table entry whose bit is set and returns the head of the chain, or null
// when nothing matches. A defaultBit that is not in mask marks no button as default.
Button* MakeStdButtons(std::uint16_t mask, std::uint16_t defaultBit, int row, bool unplaced)
{
    Button* first = nullptr;
    Button* last = nullptr;
    for (const StdButtonDef& d : StdButtonDefs) {
        if (!(mask & d.bit)) continue;
        const char* label = unplaced ? d.unplacedLabel : d.label;
        // With unplaced set, SB_REST and SB_COMPARE have no label, so their bits are passed over
        // without an error.
        if (!label) continue;
        last = AddButton(last, label, d.key, row, 0, d.bit == defaultBit ? BF_DEFAULT : 0);
        if (!first) first = last;
    }
    return first;
}

// The rectangle of a box of width x height from (top, left), kept on the screen (a text
// too tall or too wide for it is cut rather than drawn off the screen).
BoxRect PlaceRect(int top, int left, int width, int height)
{
    BoxRect r;
    top = std::max(0, top);
    left = std::max(0, left);
    r.top = static_cast<std::int16_t>(top);
    r.left = static_cast<std::int16_t>(left);
    // Bottom and right are inclusive, so a box of height 4 covers five rows. The clamped top is
    // used here: height 30 gives a requested top of -2, which becomes 0, and the bottom stops at
    // 24.
    r.bottom = static_cast<std::int16_t>(std::min(LastRow, top + height));
    r.right = static_cast<std::int16_t>(std::min(LastCol, left + width));
    return r;
}

std::size_t LongestLine(const std::vector<BoxLine>& lines)
{
    std::size_t longest = 0;
    for (const BoxLine& l : lines) longest = std::max(longest, l.text.size());
    return longest;
}

// Clears the box, draws its double frame and shadow and writes the lines from row
// top + 2, each centred on the 80-column line; the continuation of a cut line starts in
// the column of its first part. CurAttr is left as it was.
void DrawBox(const std::vector<BoxLine>& lines, std::uint8_t attr, const BoxRect& r)
{
    ClearRect(r.top, r.left, r.bottom, r.right, attr);
    DrawDoubleFrame(r.top, r.left, r.bottom, r.right, attr);
    DrawShadow(r.top, r.left, r.bottom, r.right);
    // PutStrAt and PutChar are given no attribute, so the box colour has to be the current one
    // while the text is written.
    const std::uint8_t old = SetAttr(attr);
    int col = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = r.top + 2 + static_cast<int>(i);
        // Row r.bottom holds the frame, so text stops one row above it.
        if (row >= r.bottom) break;  // a text taller than the box or the screen
        const BoxLine& l = lines[i];
        // A 10-character line starts at column 35. A continuation skips this and keeps the column
        // of the line before it; the first line of a text is never a continuation, so col is set
        // before it is used.
        if (!l.cutBefore) col = std::max(0, 40 - static_cast<int>(l.text.size()) / 2);
        PutStrAt(l.text, row, col);
        if (l.cutAfter) PutChar(CutMark, row, r.right - 1);
        if (l.cutBefore) PutChar(CutMark, row, r.left + 1);
    }
    SetAttr(old);
    SetCursor(r.top, r.left);
}

}  // namespace

// ---- Standard buttons ------------------------------------------------------------------

Button* StdButtons(std::uint16_t mask, std::uint16_t defaultBit, int style, int row, int left)
{
    Button* first = MakeStdButtons(mask, defaultBit, row, false);
    // LayoutButtons takes no style argument, so the style has to be set before the layout call.
    SetButtonStyle(style);
    LayoutButtons(first, left, 0, 0, BL_FRAMED | BL_DISTRIBUTE);
    return first;
}

Button* StdButtonsUnplaced(std::uint16_t mask, std::uint16_t defaultBit)
{
    return MakeStdButtons(mask, defaultBit, 0, true);
}

// A click or Enter counts once ButtonHit has turned it into the key of a button; after that the
// key must belong to a button in the list. Esc ends the wait even when no button carries it, which
// is how a box with just OK can return 27. With an empty list, Esc is the one way out.
KeyCode WaitButton(Button* first)
{
    for (;;) {
        MouseEvent event{};
        // The button keys are stored as capitals, so letters have to arrive in upper case to match
        // them.
        KeyCode key = GetEvent("@!", event, 0);
        ButtonHit(first, key, event);
        if (key == KEY_ESC) return key;
        if (key == 0) continue;
        for (Button* b = first; b; b = b->next) {
            if (b->key == key) return key;
        }
    }
}

namespace {

KeyCode AskButtons(std::uint16_t mask, int row, std::uint16_t defaultBit, int style)
{
    Button* buttons = StdButtons(mask, defaultBit, style, row, 0);
    // Both queues are emptied after the buttons are set up and before the wait, so keys or clicks
    // made earlier cannot answer a question the user has not yet seen.
    FlushKeys();
    FlushMouse();
    const KeyCode key = WaitButton(buttons);
    FreeButtons(buttons);
    return key;
}

}  // namespace

KeyCode AskYesNoCancel(int row, std::uint16_t defaultBit, int style)
{
    return AskButtons(SB_YES | SB_NO | SB_CANCEL, row, defaultBit, style);
}

KeyCode AskYesRestNoCancel(int row, std::uint16_t defaultBit, int style)
{
    return AskButtons(SB_YES | SB_REST | SB_NO | SB_CANCEL, row, defaultBit, style);
}

Button* ExecCancelButtons(int row, int left)
{
    return StdButtons(SB_EXECUTE | SB_CANCEL, SB_EXECUTE, 4, row, left);
}

// ---- Boxes ---------------------------------------------------------------------------------

Window* OpenDialog(std::string_view title, int width, int height, Button* buttons)
{
    Window* win = nullptr;
    WinAlloc(win);
    WinSetTitle(win, title);
    win->width = static_cast<std::int16_t>(width);
    win->height = static_cast<std::int16_t>(height);
    win->flags = WF_DOUBLE | WF_SHADOW | WF_CENTER;
    win->attr = AttrWindow;
    win->buttonStyle = 4;
    // The buttons must be attached before WinDraw, which lays them out. They are expected
    // unplaced, as StdButtonsUnplaced makes them.
    win->buttons = buttons;
    WinOpen(win);
    WinDraw(win);
    return win;
}

// Works in two passes: first the text is split at each "|", then long pieces are cut. "A||B" gives
// three lines with an empty one in the middle, "A|" gives one, and null or an empty text gives a
// single empty line.
std::vector<BoxLine> SplitBoxText(const char* text)
{
    std::vector<std::string> segments(1);
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '|')
            segments.emplace_back();
        else
            segments.back() += *p;
    }
    // "|" ends a line: a final "|" opens no further line.
    if (segments.size() > 1 && segments.back().empty()) segments.pop_back();

    std::vector<BoxLine> lines;
    for (const std::string& s : segments) {
        // Empty pieces must be taken here, because the cutting loop below would produce no line
        // for them and "||" would lose its blank row.
        if (s.size() <= MaxBoxLine) {
            lines.push_back({s, false, false});
            continue;
        }
        for (std::size_t at = 0; at < s.size(); at += MaxBoxLine) {
            BoxLine l;
            l.text = s.substr(at, MaxBoxLine);
            l.cutBefore = at > 0;
            // A piece of 150 characters becomes lines of 70, 70 and 10, and the middle one has
            // both flags set. At exactly 140 the second line ends the piece and gets no cutAfter.
            l.cutAfter = at + MaxBoxLine < s.size();
            lines.push_back(std::move(l));
        }
    }
    return lines;
}

void ShowMessage(const char* text, std::uint8_t attr, int width, int height)
{
    const std::vector<BoxLine> lines = SplitBoxText(text);
    if (width == 0) width = static_cast<int>(LongestLine(lines)) + 5;
    // For one line the height is 4: the top is row 11, the text is on row 13 and the bottom frame
    // on row 15, with a blank row on either side of the text.
    if (height == 0) height = static_cast<int>(lines.size()) + 3;
    DrawBox(lines, attr, PlaceRect(13 - height / 2, 39 - width / 2, width, height));
}

void FormBox(const char* text, std::uint8_t attr, int minWidth, int minHeight, BoxRect& rect)
{
    const std::vector<BoxLine> lines = SplitBoxText(text);
    const int width = std::max(minWidth, static_cast<int>(LongestLine(lines)) + 5);
    // The extra 7 makes room for a button row. One line gives height 8, with top 9, text on row 11
    // and bottom 17, so buttons at bottom - 3 land on row 14.
    const int height = std::max(minHeight, static_cast<int>(lines.size()) + 7);
    int top = 13 - height / 2;
    // Height 22 would run from row 2 to row 24; moved up by one it ends on row 23.
    if (top + height == LastRow) --top;  // keep the bottom frame off the key bar row
    rect = PlaceRect(top, 39 - width / 2, width, height);
    DrawBox(lines, attr, rect);
}

KeyCode MessageOK(const char* text, std::uint8_t attr)
{
    // The copy is taken before the menu bar and key bar are changed, so Restore brings those back
    // along with the area under the box.
    ScreenCopy screen;
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox(text, attr, 13, 0, r);
    Button* ok = StdButtons(SB_OK, SB_OK, 4, r.bottom - 2, 0);
    const KeyCode key = WaitButton(ok);
    FreeButtons(ok);
    screen.Restore();
    return key;
}

int AskContinue()
{
    ScreenCopy screen;
    ClearKeyBar();
    BoxRect r;
    // Both minimums win over the short text: the box spans rows 9 to 18 and the buttons sit on row
    // 15.
    FormBox("Continue ?", AttrWindow, 42, 9, r);
    const KeyCode key = AskYesNoCancel(r.bottom - 3, SB_YES, 4);
    screen.Restore();
    // No and Esc both give 0, so a caller cannot tell them apart.
    return key == 'Y' ? 1 : 0;
}

KeyCode AskYesNo(const char* text, std::uint16_t defaultBit, std::uint8_t attr, int style)
{
    ScreenBuffer screen;
    SaveScreen(screen.get());
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox(text, attr, 42, 0, r);
    const KeyCode key = AskYesNoCancel(r.bottom - 3, defaultBit, style);
    RestoreScreen(screen.get());
    return key;
}

KeyCode ErrorBox(int rc, const char* text, std::uint16_t mode)
{
    if (rc <= 0 || rc == 18) return 0;
    constexpr std::size_t TextBufferSize = 2000;
    // DrawBox puts back the attribute it found, so this colour is current again after the box is
    // drawn. The caller's attribute is kept separately because it has to be set back as well as
    // the screen.
    const std::uint8_t oldAttr = SetAttr(ColorTable.redBg);
    ScreenCopy screen;
    DosBeep(100, 150);

    // A blank caller text (a field padded with blanks) would only shift the system's
    // text off centre: it is left out.
    std::string message = text ? text : "";
    // A null or empty text takes the same path as a blank one, and the box then begins with the
    // system's text.
    if (message.find_first_not_of(' ') != std::string::npos)
        message += "||";
    else
        message.clear();
    message += GetOsErrorText(rc);
    if (mode & EB_CONTINUE) message += "||Continue ?";
    if (mode & EB_RETRY) message += "||Retry ?";
    if (message.size() > TextBufferSize - 1) message.resize(TextBufferSize - 1);

    BoxRect r;
    FormBox(message.c_str(), AttrError, 30, 10, r);
    // Either question bit brings the Yes and No pair. With both set, both questions appear above
    // one pair, and a single key answers them.
    Button* buttons = (mode & (EB_CONTINUE | EB_RETRY)) ? StdButtons(SB_YES | SB_NO, SB_YES, 4, r.bottom - 3, 0)
                                                        : StdButtons(SB_OK, SB_OK, 4, r.bottom - 3, 0);
    char code[16];
    // The remainder keeps the number at five digits so that it fits the border field: 5 shows as
    // 00005 and 123456 as 23456.
    std::snprintf(code, sizeof code, " %05d", rc % 100000);
    PutField(code, r.bottom, r.left + 2, 7);

    ClearKeyBar();
    const KeyCode key = WaitButton(buttons);
    FreeButtons(buttons);
    screen.Restore();
    SetAttr(oldAttr);
    return key;
}

int ShowProgramMessage(int number, const char* caption, std::uint8_t attr)
{
    constexpr std::size_t BufferSize = 512;
    std::string text;
    if (caption && *caption) text = std::string(caption) + "||";
    std::string message;
    // Caption and message share one 512-character limit. A 20-character caption takes 22 with its
    // "||" and leaves 490 for the message; a caption that uses up the limit still leaves a room of
    // 1, not a wrapped unsigned value.
    const std::size_t room = text.size() < BufferSize ? BufferSize - text.size() : 1;
    const int rc = GetMessageText(number, message, room, MSGFILE_KYP);
    if (rc != 0) {
        // The caption is dropped along with the message, and attr is cleared so that the call
        // below picks AttrError whatever the caller asked for.
        text = "Undetermined Error";
        attr = 0;
    } else {
        text += message;
    }
    return MessageOK(text.c_str(), attr == 0 ? AttrError : attr);
}

void ShowMissingText()
{
    ShowProgramMessage(MSG_TEXT_NOT_FOUND, "", 0);
}
