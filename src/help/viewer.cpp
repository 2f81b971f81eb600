// ShowHelp: the search for the help file, the list it is read into, the full-screen
// frame, the key and round routines, the jumps to marks and topics.
#include "help/help.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/format.h"
#include "base/memory.h"
#include "base/shared.h"
#include "console/console.h"
#include "help/helpfile.h"
#include "help/textpool.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "ui/box.h"
#include "ui/listtable.h"
#include "ui/menu.h"
#include "ui/progress.h"

namespace {

constexpr std::uint16_t HELP_SEARCH = SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS;
constexpr std::uint16_t HELP_OPTIONS = LO_HBAR | LO_VBAR | LO_MARKS | LO_NOCLICKMARK;
constexpr std::size_t FOLLOW_TEXT_MAX = 40;
constexpr char TOPIC_MARK[] = "\xCD\xCD\xCD ";
constexpr int POSITION_ROW = 22;
constexpr int POSITION_COL = 63;

std::uint8_t BrightOn(std::uint8_t attr)
{
    return static_cast<std::uint8_t>(ColorTable.lightGrey | 0x08 | attr);
}

// Row 0 as the title line of a full-screen mode, the lines around the list, the rows
// between them cleared.
void DrawHelpFrame()
{
    ClearRect(0, 0, 0, 79, static_cast<std::uint8_t>(ColorTable.black | ColorTable.cyanBg));
    const std::uint8_t old = SetAttr(BrightOn(ColorTable.cyanBg));
    PutStrAt(ShortTitle, 0, 0);
    const int titleCol = static_cast<int>(std::strlen(ShortTitle)) + 5;
    PutField("Help", 0, titleCol, 60 - titleCol);
    // This clears row 23 as well, so the lines must be drawn after it.
    ClearRect(2, 0, 23, 79, AttrPanel);
    SetAttr(AttrPanel);
    HLineFull(1);
    HLineFull(23);
    SetAttr(old);
    DrawClock();
}

void HelpRound(ListTable& list, KeyCode&, MouseEvent&)
{
    char text[32];
    std::snprintf(text, sizeof text, "Line:%4d/%4d", list.rowCount ? list.current + 1 : 0, list.rowCount);
    const std::uint8_t old = SetAttr(BrightOn(list.attrNormal));
    // Wide enough for five-digit counts, so that a shorter number leaves nothing behind.
    PutField(text, POSITION_ROW, POSITION_COL, 80 - POSITION_COL);
    SetAttr(old);
}

// The text stays the pool's: the pointer is good only until TextPoolFree. A row outside the list
// or without cells gives null, which callers must expect.
const char* RowText(const ListTable& list, int row)
{
    if (row < 0 || row >= list.rowCount || !list.rows[row]) return nullptr;
    return static_cast<const char*>(list.rows[row][0]);
}

// Enter: the bar's line (without its leading blanks, at most 40 characters) becomes
// the search text, and the next line below that holds it gets the bar.
void FollowLine(ListTable& list)
{
    const char* text = RowText(list, list.current);
    std::string follow = text ? text : "";
    // For a line of blanks only, find_first_not_of gives npos and erase empties the string, which
    // the test below then catches.
    follow.erase(0, follow.find_first_not_of(' '));
    follow = TrimRight(follow.substr(0, FOLLOW_TEXT_MAX));
    if (follow.empty()) {
        // An empty search would send Next Find to ask for a text: a blank line has
        // nothing to follow.
        DosBeep(1000, 10);
        return;
    }
    UpperText(follow);
    // The contents line "  4  The file panel" ends up as "4  THE FILE PANEL" and 23 blanks. It
    // replaces the text of an earlier search, so a later N goes on with this one.
    follow.resize(FOLLOW_TEXT_MAX, ' ');
    list.searchText = follow;
    ListFind(list, 0);
}

// A key that is dealt with here is set to 0. Home and End are changed to their Ctrl codes and left
// in key, as are the keys the switch does not know, for the list to handle.
void HelpKeys(ListTable& list, KeyCode& key, MouseEvent&)
{
    // Without this test an empty list would beep on every round that brings no key.
    if (key == 0) return;
    if (list.rowCount == 0 && key != KEY_ESC && key != KEY_F5) {
        DosBeep(1000, 10);
        key = 0;
        return;
    }
    if (key == KEY_CTRL_U) key = 'U';
    switch (key) {
    case KEY_ESC: list.state = LS_LEAVE; break;
    case KEY_ENTER: FollowLine(list); key = 0; break;
    case KEY_TAB: NextMarkedRow(list, list.current, +1); key = 0; break;
    case KEY_SHIFT_TAB: NextMarkedRow(list, list.current, -1); key = 0; break;
    case KEY_HOME: key = KEY_CTRL_HOME; break;
    case KEY_END: key = KEY_CTRL_END; break;
    case 'F': ListFind(list, 1); key = 0; break;
    case 'N': ListFind(list, 0); key = 0; break;
    case 'P': ListPrint(list, ListAnyMarked(list)); key = 0; break;
    case 'U':
        ListSetAllMarks(list, 0);
        list.redraw |= LR_PAGE;
        key = 0;
        break;
    default: break;
    }
}

// Each button is hung on the one before, and the head of the chain is returned. 'U', KEY_ENTER,
// KEY_HOME and KEY_END are codes that HelpKeys switches on, so a change here needs the same change
// there.
Button* HelpKeyBar()
{
    Button* first = AddEscKey(nullptr);
    Button* last = AddButton(first, "~Unmark", 'U', 24, 0, 0);
    last = AddButton(last, "~RETURN~ Find curr. text", KEY_ENTER, 24, 0, 0);
    last = AddButton(last, "~HOME~ Top", KEY_HOME, 24, 0, 0);
    last = AddButton(last, "~END~ Bott", KEY_END, 24, 0, 0);
    last = AddPrintKey(last);
    last = AddFindKey(last);
    AddNextFindKey(last);
    return first;
}

// The list takes rows 2 to 20 and columns 0 to 78, with the bars in column 79 and row 21;
// HelpRound writes in row 22, and the frame's lines are in rows 1 and 23. These numbers must
// change together with those of DrawHelpFrame and POSITION_ROW.
void SetUpList(ListTable& list)
{
    list.options = HELP_OPTIONS;
    list.boxTop = list.listTop = 2;
    list.boxLeft = list.listLeft = 0;
    list.boxBottom = list.listBottom = 20;
    list.boxRight = list.listRight = 78;
    list.vBarCol = 79, list.vBarTop = 2, list.vBarBottom = 20;
    list.hBarRow = 21, list.hBarLeft = 0, list.hBarRight = 79;
    list.attrNormal = list.attrRow = AttrPanel;
    list.attrBar = AttrKeyHot;
    list.attrMarked = BrightOn(AttrPanel);
    list.attrHeading = AttrHighlight;
    list.keyBar = HelpKeyBar();
    list.roundHook = HelpRound;
    list.keyHook = HelpKeys;
    ListAlloc(list);
    ListColumn* column = nullptr;
    ListAddColumn(list, column);
    column->flags = CF_TEXT;
    column->gap = 0;
    // The longest row the splitter stores. It is wider than the 79 columns of the list, so the
    // horizontal bar has something to scroll.
    column->textWidth = static_cast<std::uint16_t>(HELP_LINE_MAX);
}

// The title of a heading line ("═══ 4  The file panel ═══" gives "The file panel");
// false for any other line.
bool TopicTitle(const char* text, std::string& title)
{
    const std::size_t markLength = std::strlen(TOPIC_MARK);
    if (!text || std::strncmp(text, TOPIC_MARK, markLength) != 0) return false;
    std::string rest(text + markLength);
    // In "4  The file panel ═══" the number ends at index 1 and the title begins at index 3; the
    // closing double lines and the blank before them go below. A heading without a number keeps
    // its whole title, but one that holds nothing except a number and blanks is no topic.
    std::size_t start = rest.find_first_not_of("0123456789.");  // the topic's number
    start = start == std::string::npos ? start : rest.find_first_not_of(' ', start);
    if (start == std::string::npos) return false;
    rest.erase(0, start);
    const std::size_t end = rest.find('\xCD');
    title = TrimRight(end == std::string::npos ? rest : rest.substr(0, end));
    return !title.empty();
}

}  // namespace

int NextMarkedRow(ListTable& list, int start, int direction)
{
    // A direction of 0 would test the same row forever when it is not marked.
    if (direction == 0 || list.marks.empty()) return 0;
    // The start row itself is not tested and the search does not wrap: past the last mark in that
    // direction it returns 0.
    for (int row = start + direction; row >= 0 && row < list.rowCount; row += direction) {
        if (!list.marks[static_cast<std::size_t>(row)]) continue;
        list.current = static_cast<std::int16_t>(row);
        if (row < list.top || row > list.bottom) list.top = list.current;
        list.redraw |= LR_PAGE;
        return 1;
    }
    return 0;
}

// Both titles are compared in upper case and in full, and the first match wins. Lines without the
// mark are passed over, so a contents entry with the same title is not mistaken for the heading.
int HelpTopicRow(const ListTable& list, const char* topic)
{
    if (!topic || !*topic) return -1;
    std::string wanted = topic;
    UpperText(wanted);
    std::string title;
    for (int row = 0; row < list.rowCount; ++row) {
        if (!TopicTitle(RowText(list, row), title)) continue;
        if (UpperText(title) == wanted) return row;
    }
    return -1;
}

// The file is found, opened and read into rows before the frame is drawn; then ListRun works the
// list through HelpRound and HelpKeys until Esc sets LS_LEAVE. The early returns come before the
// pool and the list exist, so they have only the screen to put back.
void ShowHelp(const char* topic)
{
    // Taken before the wait box is drawn, or Restore would bring that box back.
    ScreenCopy screen;
    ShowPleaseWait("Loading Help", ColorTable.cyanBg);
    std::string path;
    APIRET rc = DosSearchPath(HELP_SEARCH, "DPATH", HelpFileName, path);
    // PATH is tried only after DPATH failed, and the error box then shows the code of this second
    // search.
    if (rc != NO_ERROR) rc = DosSearchPath(HELP_SEARCH, "PATH", HelpFileName, path);
    if (rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), HelpFileName, 0);
        screen.Restore();
        return;
    }
    HFILE file = 0;
    std::uint16_t action = 0;
    rc = DosOpen(path, file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                 OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT);
    if (rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), path.c_str(), 0);
        screen.Restore();
        return;
    }

    TextPool* pool = nullptr;
    TextPoolCreate(pool, HELP_POOL_CHUNK);
    auto* buffer = static_cast<char*>(GetSegMem(HELP_BUFFER_SIZE));
    ListTable* list = nullptr;
    ListCreate(list);
    SetUpList(*list);
    const HelpLoadResult loaded = LoadHelpLines(
        [file](char* into, std::uint32_t length, std::uint32_t& got) { return DosRead(file, into, length, got); },
        buffer, *pool, *list);
    DosClose(file);
    // The lines were copied into the pool, so neither the file nor the buffer is needed any more.
    FreeSegMem(buffer);

    // The frame comes after the reading, so that "Loading Help" stays while it runs.
    DrawHelpFrame();
    // A read error does not end the help: the rows read before it are still shown.
    if (loaded.readRc != NO_ERROR) ErrorBox(static_cast<int>(loaded.readRc), path.c_str(), 0);
    if (loaded.full) {
        const std::string text = std::string(HelpFileName) + " has more lines than the help can hold:||only its first " +
                                 FormatNumber(list->maxRows, 0, NumGrouped) + " lines are shown.";
        MessageOK(text.c_str(), AttrNotice);
    }
    // Setting top as well puts the heading on the first line of the page. A result of -1 leaves
    // the list where it starts.
    if (const int row = HelpTopicRow(*list, topic); row >= 0) list->current = list->top = static_cast<std::int16_t>(row);

    KeyCode key = 0;
    ListRun(*list, key);
    // The cells point into the pool, so the list goes first and the pool after it.
    ListFree(list);
    TextPoolFree(pool);
    screen.Restore();
}
