// The directory list: collecting, filtering and sorting the tree's nodes, the lines,
// the print file, and the list on the screen with its keys.
#include "tree/dirlist.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/drives.h"
#include "disk/sysinfo.h"
#include "help/help.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "panel/state.h"
#include "programs/exec.h"
#include "tree/view.h"
#include "tree/view_internal.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"
#include "ui/listbox.h"
#include "ui/menu.h"

// Sort changes this and Build copies it into the drive's listSortMode, so a list opened later, on
// whatever drive, starts in the mode last chosen.
std::uint16_t ListSortMode = 1;
// These limits apply to every drive, while the base path is kept per drive in TreeDrives: a size
// limit set in one drive's list also cuts the next drive's.
std::uint32_t MinTreeKB = 0, MinDirKB = 0, MinEABytes = 0, MaxLevels = 0;

namespace {

// FirstRow + Rows has to stay equal to StatusRow (2 + 20 = 22), or the last entries and the status
// line would share a row.
constexpr int HeaderRow = 1, FirstRow = 2, Rows = 20, StatusRow = 22, ScrollRow = 23;
constexpr int LineCells = 79, BarColumn = 79;
constexpr int PathColumn = 41, ScrolledPathColumn = 31, StepWidth = 10;

std::uint64_t SizeOf(const DirNode* node, int mode)
{
    switch (mode) {
    case 1: return node->dirBytes;
    case 2: return node->treeBytes;
    case 3: return node->eaBytes;
    default: return 0;
    }
}

// The base path as the filter compares it: upper case, backslashes, no drive, one
// leading backslash.
std::string BasePathOf(std::string text)
{
    // For example " c:/os2" turns into "\OS2". A name without a leading backslash is taken from
    // the root, so "c:os2" gives "\OS2" as well.
    text = TrimRight(text);
    // On a blank text find_first_not_of gives npos and erase removes everything, so the result
    // stays empty, which switches the base path condition off.
    text.erase(0, text.find_first_not_of(' '));
    std::replace(text.begin(), text.end(), '/', '\\');
    if (text.size() >= 2 && text[1] == ':') text.erase(0, 2);
    if (!text.empty() && text[0] != '\\') text.insert(0, 1, '\\');
    return UpperText(text);
}

}  // namespace

// ---- The list's contents ---------------------------------------------------------------------

bool DirFilterOn(std::uint16_t drive)
{
    return !TreeDrives[drive].listBasePath.empty() || MinTreeKB != 0 || MinDirKB != 0 || MinEABytes != 0 ||
           MaxLevels != 0;
}

bool PassesDirFilter(std::uint16_t drive, const DirNode* node, const std::string& upperPath)
{
    const std::string& base = TreeDrives[drive].listBasePath;
    // A plain comparison of leading characters: the base "\OS2" admits "\OS2\DLL" and "\OS2DATA"
    // alike, and drops the root, whose path "\" is shorter than the base.
    if (!base.empty() && upperPath.compare(0, base.size(), base) != 0) return false;
    // In 64 bits: a limit of millions of KB is billions of bytes.
    if (MinTreeKB != 0 && node->treeBytes < std::uint64_t{MinTreeKB} * 1000) return false;
    if (MinDirKB != 0 && node->dirBytes < std::uint64_t{MinDirKB} * 1000) return false;
    if (MinEABytes != 0 && node->eaBytes < MinEABytes) return false;
    // The root "\" and "\A" both have one backslash and "\A\B" has two, so a limit of 1 leaves the
    // root and the directories directly under it.
    if (MaxLevels != 0 && static_cast<std::uint64_t>(std::count(upperPath.begin(), upperPath.end(), '\\')) > MaxLevels)
        return false;
    return true;
}

std::uint32_t CollectDirList(std::uint16_t drive, DirList& list)
{
    // Emptied before the drive is checked, so a drive out of range or without a tree leaves an
    // empty list and not the previous one.
    list.clear();
    DirNode* root = drive >= 1 && drive <= 26 ? TreeDrives[drive].treeRoot : nullptr;
    if (!root) return 0;
    // The paths of the chain down to the node, level by level, so that each path is
    // its parent's and one name.
    std::vector<std::string> chain;
    std::uint32_t order = 0;
    // order also counts the nodes the filter drops, so an entry keeps the same tie-breaking number
    // whatever the filter is.
    for (DirNode* n = root; n; n = NextPreOrder(n), ++order) {
        const std::size_t level = n->level - root->level;
        // Pre-order visits a parent before its children, so chain[level - 1] is the parent's path
        // here. Climbing back cuts the deeper levels off: after "\A\B" at level 2, the node C at
        // level 1 shrinks the chain to two paths and overwrites the second.
        chain.resize(level + 1);
        // The root's own path already ends in a backslash, so level 1 builds on an empty text;
        // otherwise its paths would begin with two.
        if (level == 0) chain[0] = "\\";
        else chain[level] = (level == 1 ? std::string() : chain[level - 1]) + "\\" + n->name;
        std::string upper = chain[level];
        UpperText(upper);
        // Stored before the filter is asked, so the nodes that are left out get their path length
        // too.
        n->pathLength = static_cast<std::uint32_t>(chain[level].size());
        if (!PassesDirFilter(drive, n, upper)) continue;
        // The path is copied because the node's children still build on it in chain; the
        // upper-case text is needed nowhere else and is moved.
        list.push_back(DirListEntry{n, chain[level], std::move(upper), order});
    }
    return static_cast<std::uint32_t>(list.size());
}

bool CompareDirNodes(const DirListEntry& a, const DirListEntry& b, int mode)
{
    if (mode >= 1 && mode <= 3) {
        // Only unequal sizes decide here; equal ones fall through to the path, so directories of
        // the same size are listed alphabetically.
        const std::uint64_t sa = SizeOf(a.node, mode), sb = SizeOf(b.node, mode);
        if (sa != sb) return sa > sb;
    }
    // std::string compares its bytes as unsigned characters, and a text before the
    // longer ones it begins.
    if (const int c = a.upper.compare(b.upper); c != 0) return c < 0;
    if (const int c = a.path.compare(b.path); c != 0) return c < 0;
    return a.order < b.order;
}

// std::sort may reorder equal elements, but CompareDirNodes ends with the tree order, which is
// different for each collected entry, so the result is the same each time.
void SortDirList(DirList& list, int mode)
{
    std::sort(list.begin(), list.end(),
              [mode](const DirListEntry& a, const DirListEntry& b) { return CompareDirNodes(a, b, mode); });
}

std::string DirListHeader(int step)
{
    std::string text = "Bytes in Tree";
    PadTo(text, 18);
    // The number titles stand a little to the right of where DirListLine starts its fields (18
    // against 14, 33 against 30); only "Path" shares its column with the lines, 41 or 31.
    text += "Directory";
    if (step == 0) {
        PadTo(text, 33);
        text += "EAs";
        PadTo(text, PathColumn);
    } else {
        PadTo(text, ScrolledPathColumn);
    }
    return text + "Path";
}

std::string DirListLine(const DirListEntry& entry, int step)
{
    const DirNode* n = entry.node;
    std::string text = FormatNumber(n->treeBytes, 8, NumGrouped);
    PadTo(text, 14);
    text += FormatNumber(n->dirBytes, 8, NumGrouped);
    if (step == 0) {
        PadTo(text, 30);
        text += FormatNumber(n->eaBytes, 4, NumGrouped);
        PadTo(text, PathColumn);
        return text + entry.path;
    }
    PadTo(text, 28);
    // The three dots fill columns 28 to 30, so the path follows at ScrolledPathColumn without more
    // padding. A change to either column has to be made in the header and in Build's reckoning
    // too.
    text += "...";
    const std::size_t from = static_cast<std::size_t>(step) * StepWidth;
    // substr throws when it starts past the end, and short paths do get scrolled out altogether
    // beside long ones; these show an empty path.
    return text + (from < entry.path.size() ? entry.path.substr(from) : std::string());
}

int PrintDirList(const std::string& fileName, std::uint16_t drive, const DirList& list)
{
    std::size_t line = 0;
    // Each call appends one entry's line and moves on; false says that there are no more, which
    // for an empty list is the answer to the first call.
    return WriteTreePrintFile(fileName, drive, [&](std::string& text) {
        if (line == list.size()) return false;
        text += DirListLine(list[line++], 0);
        return true;
    });
}

// The base paths are not touched here: they belong to the drives' states, which ResetTree replaces
// before it calls this.
void ResetDirList()
{
    ListSortMode = 1;
    MinTreeKB = MinDirKB = MinEABytes = MaxLevels = 0;
}

// ---- The list on the screen ------------------------------------------------------------------

namespace {

// The list's state while it is on the screen. Run draws, waits for a key and changes the state,
// and the next pass draws the result. A new sort mode, filter or drive goes through Build; plain
// movement goes through Show.
class DirListView {
public:
    DirListView(std::uint16_t& drive, DirNode* cursor) : drive_(drive) { Build(cursor); }
    DirNode* Run();

private:
    int Count() const { return static_cast<int>(list_.size()); }
    // Null for an empty list, so Return or Tab there gives the caller the same answer as Esc.
    DirNode* CurrentNode() const { return current_ < Count() ? list_[static_cast<std::size_t>(current_)].node : nullptr; }
    void Build(const DirNode* keep);
    void Show(int index);
    void Draw();
    void DrawStatus();
    ListScrollBars Bars() const;
    KeyCode Mouse(const MouseEvent& event);
    void Move(KeyCode key);
    void Sort();
    void Filter();
    void Find(bool fresh);
    void Print();
    void Drive();

    // A reference to the caller's variable: when Drive switches, the caller learns which drive the
    // returned node belongs to.
    std::uint16_t& drive_;
    DirList list_;
    int current_ = 0;
    int first_ = 0;
    int step_ = 0;
    int maxStep_ = 0;
    // The thumb positions from the last Draw, -1 when that bar was not drawn. Bars reads them for
    // the mouse, so Draw has to run before a mouse event is judged.
    int vThumb_ = -1, hThumb_ = -1;
    ScrollBarRepeat repeat_;
};

// keep is only compared by address with the new entries. If the filter dropped that node, or keep
// is null, the first entry becomes the current one.
void DirListView::Build(const DirNode* keep)
{
    CollectDirList(drive_, list_);
    SortDirList(list_, ListSortMode);
    TreeDrives[drive_].listSortMode = ListSortMode;
    std::size_t longest = 0;
    for (const DirListEntry& e : list_) longest = std::max(longest, e.path.size());
    // Scrolled, the path starts at column 31 from its character 10 x step: the last
    // step shows the end of the longest one.
    const int room = LineCells - ScrolledPathColumn;
    // Unscrolled, 79 - 41 = 38 characters fit; scrolled, 79 - 31 = 48. A longest path of 75 gives
    // (75 - 48 + 9) / 10 = 3 steps, leaving 45 characters to show. One of 39 would give 0 although
    // it does not fit unscrolled, hence the minimum of 1.
    maxStep_ = longest <= static_cast<std::size_t>(LineCells - PathColumn)
                   ? 0
                   : std::max(1, (static_cast<int>(longest) - room + StepWidth - 1) / StepWidth);
    // A filter may have removed the longest paths, so the old scroll position can lie beyond the
    // new last step.
    step_ = std::min(step_, maxStep_);
    int index = 0;
    for (int i = 0; i < Count(); ++i)
        if (list_[static_cast<std::size_t>(i)].node == keep) index = i;
    // Show starts from the top page and moves it only if needed: entry 50 ends up on the last row,
    // with first_ at 50 - 20 + 1 = 31.
    first_ = 0;
    Show(index);
}

// The entry becomes the current one, its page moved only as far as it needs.
void DirListView::Show(int index)
{
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp must not be given a
    // bound of -1 below its lower one.
    current_ = std::clamp(index, 0, std::max(0, Count() - 1));
    if (current_ < first_) first_ = current_;
    else if (current_ >= first_ + Rows) first_ = current_ - Rows + 1;
}

ListScrollBars DirListView::Bars() const
{
    ListScrollBars bars;
    bars.vShown = Count() > Rows && vThumb_ >= 0;
    bars.v = {FirstRow, BarColumn, FirstRow + Rows - 1, BarColumn, true};
    bars.vThumb = vThumb_;
    bars.hShown = maxStep_ > 0 && hThumb_ >= 0;
    bars.h = {ScrollRow, 0, ScrollRow, LineCells - 1, false};
    bars.hThumb = hThumb_;
    return bars;
}

void DirListView::DrawStatus()
{
    TreeDriveState& ds = TreeDrives[drive_];
    // The free space is asked for once and then kept in the drive's state, as Draw runs after
    // every key. A failed query leaves it unknown, shows "?" and is repeated at the next drawing.
    if (ds.freeKB == TreeDriveState::FreeUnknown) {
        APIRET rc = NO_ERROR;
        const std::uint64_t kb = DiskFreeKB(drive_, rc);
        if (rc == NO_ERROR) ds.freeKB = kb;
    }
    // Cut or filled to exactly 11 characters, so that the pieces after it keep their columns
    // whatever the label's length.
    std::string label = Drives[drive_].volumeLabel.substr(0, 11);
    label.resize(11, ' ');
    const std::string free = ds.freeKB == TreeDriveState::FreeUnknown ? std::string("        ?") : WholeNumber(ds.freeKB, 9);
    // The flag chooses the accent colour for the captions. The count shows the current entry from
    // 1, and 0 of 0 when nothing is listed.
    const struct {
        std::string text;
        bool label;
    } pieces[] = {{ds.treeRoot ? ds.treeRoot->name : "", false},
                  {" Vol: ", true},
                  {label, false},
                  {" Count:", true},
                  {WholeNumber(Count() ? static_cast<std::uint64_t>(current_) + 1 : 0, 5) + "/" +
                       WholeNumber(static_cast<std::uint64_t>(Count()), 5),
                   false},
                  {" Free(KB): ", true},
                  {free, false},
                  {" Filter: ", true},
                  {DirFilterOn(drive_) ? "ON " : "OFF", false}};
    ClearRect(StatusRow, 0, StatusRow, 79, AttrPanel);
    int col = 0;
    for (const auto& p : pieces) {
        // Past column 79 the difference 80 - col would turn negative and, converted to size_t,
        // into a huge length.
        if (col >= 80) break;
        SetAttr(p.label ? AttrPanelAccent : AttrPanel);
        PutStrAt(std::string_view(p.text).substr(0, static_cast<std::size_t>(80 - col)), StatusRow, col);
        col += static_cast<int>(p.text.size());
    }
}

void DirListView::Draw()
{
    const std::uint8_t old = SetAttr(AttrPanelAccent);
    ClearRect(HeaderRow, 0, HeaderRow, 79, AttrPanel);
    PutStrAt(DirListHeader(step_), HeaderRow, 0);
    for (int r = 0; r < Rows; ++r) {
        const int index = first_ + r;
        const int row = FirstRow + r;
        // Rows below the last entry are blanked, or a list made shorter by the filter would leave
        // old lines standing.
        if (index >= Count()) {
            ClearRect(row, 0, row, LineCells - 1, AttrPanel);
            continue;
        }
        std::string text = DirListLine(list_[static_cast<std::size_t>(index)], step_);
        // Filled to 79 cells so that the cursor bar spans the row and older text is covered, and
        // cut there so that a long path stays out of the scroll bar's column.
        text.resize(LineCells, ' ');
        SetAttr(index == current_ ? AttrPanelBar : AttrPanel);
        PutStrAt(text, row, 0);
    }
    ClearRect(FirstRow, BarColumn, FirstRow + Rows - 1, BarColumn, AttrPanel);
    vThumb_ = Count() > Rows ? DrawVScrollBar(BarColumn, FirstRow, FirstRow + Rows - 1, current_ + 1, Count()) : -1;
    ClearRect(ScrollRow, 0, ScrollRow, 79, AttrPanel);
    hThumb_ = maxStep_ > 0 ? DrawHScrollBar(ScrollRow, 0, LineCells - 1, step_, maxStep_) : -1;
    DrawStatus();
    SetAttr(old);
}

KeyCode DirListView::Mouse(const MouseEvent& event)
{
    KeyCode key = 0;
    // The bars are asked first; a hit there comes back as a key that Run handles like one typed.
    if (ListScrollBarHit(event, Bars(), repeat_, key)) return key;
    if (!(event.fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN))) return 0;
    if (!PointInRect(event, FirstRow, 0, FirstRow + Rows - 1, LineCells - 1)) return 0;
    const int index = first_ + (event.row - FirstRow);
    if (index >= Count()) return 0;
    // No call of Show is needed: a row that was clicked is already on the page.
    current_ = index;
    if (Button1Double && (event.fs & MOUSE_BN1_DOWN)) {
        // Cleared once used, so that one double click does not count as Return a second time.
        Button1Double = 0;
        return KEY_ENTER;
    }
    return 0;
}

void DirListView::Move(KeyCode key)
{
    const int count = Count();
    if (count == 0) return;
    int cur = current_;
    switch (key) {
    case KEY_UP:
        if (cur == 0) return EndOfList(0);
        --cur;
        break;
    case KEY_DOWN:
        if (cur >= count - 1) return EndOfList(1);
        ++cur;
        break;
    case KEY_PGUP:
        if (cur == 0) return EndOfList(0);
        cur = std::max(0, cur - Rows);
        first_ = std::max(0, first_ - Rows);
        break;
    case KEY_PGDN:
        if (cur >= count - 1) return EndOfList(1);
        cur = std::min(count - 1, cur + Rows);
        // The page moves along with the cursor, but not past the last full page. With 50 entries,
        // first_ 20 and cursor 25, PgDn gives cursor 45 and first_ 30.
        first_ = std::min(first_ + Rows, std::max(0, count - Rows));
        break;
    // Home and End stay on the visible page; with Ctrl they go to the ends of the list.
    case KEY_HOME: cur = first_; break;
    case KEY_END: cur = std::min(count - 1, first_ + Rows - 1); break;
    case KEY_CTRL_HOME: cur = 0; break;
    case KEY_CTRL_END: cur = count - 1; break;
    default: return;
    }
    Show(cur);
}

void DirListView::Sort()
{
    switch (SortDialog(2, ListSortMode)) {
    case 'N': ListSortMode = 0; break;
    case 'S': ListSortMode = 1; break;
    case 'T': ListSortMode = 2; break;
    case 'E': ListSortMode = 3; break;
    default: return;
    }
    // The node is fetched before Build empties the list, so the cursor stays on the same directory
    // in its new place.
    Build(CurrentNode());
}

void DirListView::Filter()
{
    ScreenCopy screen;
    TreeDriveState& ds = TreeDrives[drive_];
    // Without a base path the current entry's path is offered, so accepting the form unchanged
    // limits the list to paths beginning with it.
    const std::string preset = !ds.listBasePath.empty() ? ds.listBasePath
                               : Count() ? list_[static_cast<std::size_t>(current_)].path
                                         : std::string();
    std::vector<char> base = FieldBuffer(preset, 260);
    // The form edits signed copies; the settings themselves change only after the Esc test below.
    std::int32_t tree = static_cast<std::int32_t>(MinTreeKB), dir = static_cast<std::int32_t>(MinDirKB),
                 eas = static_cast<std::int32_t>(MinEABytes), levels = static_cast<std::int32_t>(MaxLevels);
    BoxRect r;
    FormBox("Set Filter", AttrWindow, 50, 16, r);
    Button* buttons = ExecCancelButtons(r.bottom - 2, r.left);
    BeginForm(ColorTable.lightGreyBg, ColorTable.cyanBg, buttons, nullptr);
    const int label = r.left + 3, field = r.left + 23;
    const std::uint8_t old = SetAttr(AttrWindow);
    PutStr("Basepath:", r.top + 4, label);
    PutStr("Bytes in Tree >= :", r.top + 6, label);
    PutStr("(KB)", r.top + 6, field + 11);
    PutStr("Bytes in Dir  >= :", r.top + 8, label);
    PutStr("(KB)", r.top + 8, field + 11);
    PutStr("Bytes in EAs  >= :", r.top + 10, label);
    PutStr("Levels  :", r.top + 12, label);
    SetAttr(old);
    AddField(base.data(), r.top + 4, field, "@!@C@S20");
    AddNumberField(&tree, r.top + 6, field, 10);
    AddNumberField(&dir, r.top + 8, field, 10);
    AddNumberField(&eas, r.top + 10, field, 10);
    AddNumberField(&levels, r.top + 12, field, 10);
    const KeyCode key = RunForm(1);
    FreeButtons(buttons);
    screen.Restore();
    if (key == KEY_ESC) return;
    ds.listBasePath = BasePathOf(base.data());
    MinTreeKB = static_cast<std::uint32_t>(tree);
    MinDirKB = static_cast<std::uint32_t>(dir);
    MinEABytes = static_cast<std::uint32_t>(eas);
    MaxLevels = static_cast<std::uint32_t>(levels);
    Build(CurrentNode());
}

void DirListView::Find(bool fresh)
{
    // N goes on after the current entry and does not wrap round to the top; F sets start back to
    // 0.
    int start = current_ + 1;
    if (fresh) {
        std::vector<char> field = FieldBuffer(FindPattern, 40);
        if (InputDialog(field.data(), 40, "@!@C", "String:", "Find Directory") != 0) return;
        FindPattern = TrimRight(field.data());
        // The search runs over the entries' upper-case paths, so the pattern has to be in upper
        // case too. An empty pattern matches every entry.
        UpperText(FindPattern);
        start = 0;
    }
    for (int i = start; i < Count(); ++i)
        if (list_[static_cast<std::size_t>(i)].upper.find(FindPattern) != std::string::npos) return Show(i);
    MessageOK("No match", AttrError);
}

void DirListView::Print()
{
    ScreenCopy screen;
    // The field scrolls: a host path is longer than the box.
    std::vector<char> field = FieldBuffer(PrintFileName, 260);
    const int rc = InputDialog(field.data(), 50, "@B@C", "Print file:", "");
    if (rc == 0) {
        PrintFileName = field.data();
        // TakeHostPath works on a copy, so the next dialog offers the name as it was typed.
        std::string name = TrimRight(PrintFileName);
        if (TakeHostPath(name) == 0) {
            ShowMessage("Creating Printfile", AttrWindow, 0, 0);
            PrintDirList(name, drive_, list_);
        }
    } else if (rc == -1) {
        PrintFileName.clear();
    }
    screen.Restore();
}

// L: another drive, its tree read when it has none; a scan stopped keeps this drive.
void DirListView::Drive()
{
    // A copy, so that drive_ and the list stay as they are until the other drive's scan has
    // succeeded.
    std::uint16_t chosen = drive_;
    if (LogAnotherDisk(chosen) != 0 || chosen == drive_) return;
    if (ScanTree(chosen, "\\") != 0) {
        // The dialog may have left the chosen drive current, so the listed one is selected again.
        if (const APIRET rc = DosSelectDisk(drive_); rc != NO_ERROR) ErrorBox(static_cast<int>(rc), "", 0);
        return;
    }
    drive_ = chosen;
    step_ = 0;
    // The old cursor belongs to the other drive's tree, so the new list starts at its first entry.
    Build(nullptr);
}

DirNode* DirListView::Run()
{
    for (;;) {
        Draw();
        MouseEvent event{};
        KeyCode key = 0;
        // While a scroll bar repeats, its key is used at once; only otherwise does the loop wait
        // for input.
        if (!NextScrollBarRepeat(Bars(), repeat_, key)) {
            key = GetCommand(MODE_LISTS, "@!", event, 0);
            if (key == 0 && event.fs != 0) key = Mouse(event);
        }
        switch (key) {
        case 0: break;
        case KEY_ENTER:
        case KEY_TAB: return CurrentNode();
        case KEY_ESC: return nullptr;
        case KEY_LEFT: step_ = std::max(0, step_ - 1); break;
        case KEY_RIGHT: step_ = std::min(maxStep_, step_ + 1); break;
        case KEY_CTRL_LEFT: step_ = 0; break;
        case KEY_CTRL_RIGHT: step_ = maxStep_; break;
        case 'S': Sort(); break;
        case KEY_CTRL_F: Filter(); break;
        case 'F': Find(true); break;
        case 'N': Find(false); break;
        case 'Z':
            // A path of a deep tree is kept to a box's height.
            if (Count()) MessageOK(ShortenPath(list_[static_cast<std::size_t>(current_)].path, 280).c_str(), AttrWindow);
            break;
        case 'P': Print(); break;
        case 'L': Drive(); break;
        case 'O': RunShell(); break;
        case KEY_ALT_L: ChangeVolumeLabel(drive_); break;
        case KEY_F1: ShowHelp(HELP_TOPIC_DIR_LIST); break;
        // Only wipes the area; the Draw at the top of the loop paints the list again.
        case KEY_F5: ClearRect(1, 0, 23, 79, AttrPanel); break;
        case 'Q': QuitProgram(1); break;
        case KEY_ALT_X: QuitProgram(0); break;
        default:
            if (!ShowSystemScreen(key)) Move(key);
            break;
        }
        // What a key showed over the list may have taken the bars' place.
        if (key != 0 && key != KEY_UP && key != KEY_DOWN && key != KEY_LEFT && key != KEY_RIGHT)
            MenuBarNormalClearKeys();
    }
}

}  // namespace

DirNode* ShowDirList(std::uint16_t& drive, DirNode* cursor)
{
    if (drive < 1 || drive > 26 || !TreeDrives[drive].treeRoot) return nullptr;
    ScreenCopy screen;
    ClearRect(1, 0, 23, 79, AttrPanel);
    MenuBarNormalClearKeys();
    DirNode* chosen = nullptr;
    {
        DirListView view(drive, cursor);
        chosen = view.Run();
    }
    screen.Restore();
    MenuBarNormal();  // the bars on the screen now are the caller's
    return chosen;
}
