// From one event to one command: the Shift search, the pre-dispatch groups and remaps,
// and the dispatch through the joined command tables; and the small accessors of the
// active panel that every subsystem's commands use.
#include <algorithm>
#include <iterator>

#include "base/format.h"
#include "console/console.h"
#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "os2/vio.h"
#include "panel/commands.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "ui/box.h"

// Takes a key through three stages: ShiftSearch may consume it to move the cursor, PreDispatch
// rewrites or drops it, and DispatchCommand runs the first table row that fits. The stages share
// the active panel and the search variables defined here. PreDispatch belongs before
// DispatchCommand, because the rows are matched against the rewritten key. Entry indexes count
// from 1 throughout, and 0 means that nothing was found.
std::uint16_t ShiftSearchSkip = 0;
std::string ListSearchText;
bool ListSearchNew = true;

void ResetPanelCommands()
{
    ShiftSearchSkip = 0;
    ListSearchText.clear();
    ListSearchNew = true;
}

// ---- The active panel -----------------------------------------------------------------------

PanelState& ActivePanelState() { return Panels[ActivePanel]; }

// top counts the entries above the page and cursorRow starts at 1, so top 40 with row 5 is entry
// 45.
int CursorIndex(const PanelState& p) { return p.top + p.cursorRow; }

bool HasEntries(const PanelState& p) { return p.entries != nullptr && p.count > 0; }

// Only entry 1 is tested for a dot name: ".." followed by three files has count 4 and gives 3.
int RealEntries(const PanelState& p)
{
    if (!HasEntries(p) || !(*p.entries)[1].name)
        return 0;
    return p.count - (IsDotEntry((*p.entries)[1]) ? 1 : 0);
}

const FileEntry* CursorEntry(const PanelState& p)
{
    const int i = CursorIndex(p);
    if (!HasEntries(p) || i < 1 || i > p.count)
        return nullptr;
    return &(*p.entries)[i];
}

void RereadKeepingMarks()
{
    if (!ActivePanelState().findResults)
        ActivePanelState().rereadKeepMarks = true;
}

// Subtracting 1 first keeps the last entry of a page on that page. With PageRows 20, entry 40
// gives top 20 and row 20, while entry 41 gives top 40 and row 1.
void PutCursorOn(PanelState& p, int index)
{
    p.top = static_cast<std::int16_t>(((index - 1) / PageRows) * PageRows);
    p.cursorRow = static_cast<std::int16_t>(index - p.top);
    NeedRedraw = true;
}

// index must lie in 1..count. The last slot is reset before count drops, since after the move it
// no longer holds a listed entry. The cursor is not adjusted here.
void RemoveEntry(PanelState& p, int index)
{
    EntryArray& e = *p.entries;
    for (int i = index; i < p.count; ++i)
        e[i] = std::move(e[i + 1]);
    e[p.count] = FileEntry{};
    --p.count;
}

// ---- The Shift search ------------------------------------------------------------------------

namespace {

// Merges the system's shift state with the program's own key flags; if the status call fails, the
// flags alone decide.
std::uint16_t ShiftState()
{
    KbdInfo info;
    std::uint16_t state = 0;
    if (KbdGetStatus(info) == NO_ERROR)
        state = info.fsState;
    if (LeftShiftDown)
        state |= KBDSTF_LEFTSHIFT;
    if (RightShiftDown)
        state |= KBDSTF_RIGHTSHIFT;
    if (CtrlDown)
        state |= KBDSTF_CONTROL;
    return state;
}

}  // namespace

KeyCode ShiftSearch(KeyCode key, std::uint16_t shiftState)
{
    if (key == KEY_NONE || key == '?' || key == '+' || key == '*' || key > 256)
        return key;
    if (!(shiftState & KBDSTF_LEFTSHIFT))
        return key;
    const std::string typed = ShiftSearchGet();
    if (key == KEY_ENTER) {
        // Without a typed text Enter passes through, so PreDispatch can still turn it into
        // CMD_EXECUTE_ANY.
        if (typed.empty())
            return key;
        // Enter after a text asks for the next match; the count stays when further characters
        // extend that text.
        ++ShiftSearchSkip;
    } else {
        if (typed.empty())
            ShiftSearchSkip = 0;
        char ch = static_cast<char>(key);
        // Shift+digit arrives as the shifted sign; the scan code tells the digit.
        const std::uint16_t scan = LastScanCode;
        // Scan codes 2 to 10 are the digits 1 to 9, so 5 gives '4'; 11 is 0.
        if (scan >= 2 && scan <= 10)
            ch = static_cast<char>('1' + (scan - 2));
        else if (scan == 11)
            ch = '0';
        ShiftSearchAppend(ch);
    }
    std::string text = ShiftSearchGet();
    UpperText(text);
    PanelState& p = ActivePanelState();
    int skip = ShiftSearchSkip;
    int found = 0;
    for (int i = 1; HasEntries(p) && i <= p.count && found == 0; ++i) {
        std::string name(LastComponent(EntryName((*p.entries)[i])));
        UpperText(name);
        // skip falls only on a match, because && stops earlier otherwise. With skip 1 and text
        // "A", "AB" is passed over and "AC" is found.
        if (name.compare(0, text.size(), text) == 0 && skip-- == 0)
            found = i;
    }
    if (found != 0) {
        PutCursorOn(p, found);
        return KEY_NONE;
    }
    DosBeep(2000, 10);
    ScreenCopy screen;
    ShowMessage("No closer match !||Release left shift key", AttrWindow, 0, 0);
    VioFlush();
    // The message stays up while left Shift is held; keys typed meanwhile are then discarded, so
    // they don't run as commands.
    while (ShiftState() & KBDSTF_LEFTSHIFT)
        DosSleep(50);
    FlushKeys();
    screen.Restore();
    return KEY_NONE;
}

// ---- Pre-dispatch -----------------------------------------------------------------------------

namespace {

// The commands on marked entries; with nothing marked they do nothing.
bool NeedsMarks(KeyCode key)
{
    static constexpr KeyCode Keys[] = {KEY_CTRL_A, KEY_CTRL_C, KEY_CTRL_F, KEY_CTRL_V, KEY_CTRL_D,
                                       KEY_CTRL_F7, KEY_CTRL_F6, KEY_CTRL_P, KEY_CTRL_M};
    return std::find(std::begin(Keys), std::end(Keys), key) != std::end(Keys);
}

struct KeyRemap {
    KeyCode from;
    KeyCode to;
};

constexpr KeyRemap KeyRemaps[] = {
    {KEY_CTRL_DOWN, KEY_CTRL_UP},  // the panel switch
    {KEY_TAB, KEY_CTRL_UP},
    {KEY_SHIFT_TAB, KEY_CTRL_UP},
    {KEY_CTRL_PGUP, KEY_CTRL_HOME},
    {KEY_CTRL_PGDN, KEY_CTRL_END},
    {KEY_CTRL_LEFT, KEY_LEFT},
    {KEY_CTRL_RIGHT, KEY_RIGHT},
    {KEY_F3, KEY_ESC},
};

}  // namespace

KeyCode RemapKey(KeyCode key)
{
    // One pass suffices, as no target key is itself remapped.
    for (const KeyRemap& r : KeyRemaps)
        if (r.from == key)
            return r.to;
    return key;
}

KeyCode PreDispatch(KeyCode key, std::uint16_t shiftState)
{
    PanelState& p = ActivePanelState();
    if (key == 'Z')
        key = KEY_ALT_Z;
    if (NeedsMarks(key) && (!p.entries || AnyMarked(*p.entries, p.count) == 0))
        key = KEY_NONE;
    if (key == '+' || key == '-') {
        Loop.markValue = key == '+' ? 1 : 0;
        key = CMD_MARK_BY_MASK;
    }
    ChangeMouseSpeed(key);
    if (key == 'N') {
        key = 'F';
        // FindListEntry tells "N" from "F" by this flag alone, as both arrive as 'F'. An empty key
        // leaves it unchanged.
        ListSearchNew = false;
    } else if (key != KEY_NONE) {
        ListSearchNew = true;
    }
    key = RemapKey(key);
    // Cleared ahead of the action, so that a flag the action sets outlives it.
    RememberCursor = NeedResort = false;
    if (key == KEY_ENTER && (shiftState & (KBDSTF_LEFTSHIFT | KBDSTF_RIGHTSHIFT)))
        key = CMD_EXECUTE_ANY;
    return key;
}

// ---- Dispatch ---------------------------------------------------------------------------------

bool CommandAllowed(When when)
{
    const PanelState& p = ActivePanelState();
    switch (when) {
    case When::Always: return true;
    case When::Entries: return HasEntries(p);
    case When::RealEntries: return RealEntries(p) > 0;
    case When::NotOnDot: {
        const FileEntry* e = CursorEntry(p);
        return RealEntries(p) > 0 && e && !IsDotEntry(*e);
    }
    case When::OnDirectory: {
        const FileEntry* e = CursorEntry(p);
        return e && (e->attr & FILE_DIRECTORY);
    }
    case When::OnFile: {
        const FileEntry* e = CursorEntry(p);
        return e && !(e->attr & FILE_DIRECTORY);
    }
    }
    return false;
}

// A row whose condition fails doesn't end the search, so one key can have separate rows for
// directories and files. Returning right after the action matters: it may change the panel so that
// a later row's condition would hold too.
void DispatchCommand(KeyCode key, std::span<const CommandTable> tables)
{
    if (key == KEY_NONE)
        return;
    for (const CommandTable& table : tables)
        for (const Command& c : table)
            if (c.code == key && CommandAllowed(c.when)) {
                c.action();
                return;
            }
}
