#include "panel/sort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "base/messages.h"
#include "panel/entries.h"
#include "base/mask.h"
#include "panel/views.h"
#include "console/window.h"
#include "panel/state.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/menu.h"

int SortMode = SortNotChosen;
int SortDirection = -1;
std::string MarkMask;

SortOrder CurrentSortOrder()
{
    return SortOrder{SortMode, SortDirection, DateKind, HidePaths};
}

// ---- Marks ------------------------------------------------------------------------

namespace {

bool InRange(int index, int count) { return index >= 1 && index <= count && index <= MaxEntries; }

}  // namespace

int SetMark(EntryArray& entries, int index, int count, int mode)
{
    if (count == 0 || !InRange(index, count) || IsDotEntry(entries[index])) {
        return 1;
    }
    FileEntry& e = entries[index];
    if (mode == 2) {
        e.marked = e.marked == 0 ? 1 : 0;
    } else {
        e.marked = static_cast<std::uint16_t>(mode);
    }
    return 0;
}

int CountMarked(const EntryArray& entries, int count)
{
    int marked = 0;
    for (int i = 1; InRange(i, count); ++i) {
        if (entries[i].marked != 0) {
            ++marked;
        }
    }
    return marked;
}

void MarkMatching(EntryArray& entries, int count, const std::string& mask, int value)
{
    for (int i = 1; InRange(i, count); ++i) {
        FileEntry& e = entries[i];
        const std::string_view part = LastComponent(EntryName(e));
        if (!e.name || IsDotEntry(part) || !MatchMask(part, mask)) {
            continue;
        }
        e.marked = static_cast<std::uint16_t>(value);
    }
}

int AnyMarked(const EntryArray& entries, int count)
{
    if (CountMarked(entries, count) != 0) {
        return 1;
    }
    ShowProgramMessage(MSG_NO_ENTRIES_SELECTED, "", AttrWindow);
    return 0;
}

int MarkByMask(EntryArray& entries, int count, int value)
{
    constexpr std::size_t MaskLength = 40;
    const char* title = value != 0 ? "Mark Entries" : "Unmark Entries";
    ScreenBuffer saved;
    SaveScreen(saved.get());

    std::array<char, MaskLength + 1> text{};
    std::string offered = MarkMask.substr(0, MaskLength);
    offered.resize(MaskLength, ' ');
    offered.copy(text.data(), MaskLength);
    // The dialog edits the mask in place: what was typed stays, Esc included, and is
    // offered again next time.
    const KeyCode answer = InputDialog(text.data(), 20, "@!@S20", "Mask:", title);
    MarkMask = text.data();
    const std::size_t end = MarkMask.find_last_not_of(' ');
    MarkMask.erase(end == std::string::npos ? 0 : end + 1);
    if (answer != 0) {
        RestoreScreen(saved.get());
        return 0;
    }

    MarkMatching(entries, count, MarkMask, value);
    RestoreScreen(saved.get());
    return 1;
}

void MarkAllFiles(EntryArray& entries, int count)
{
    for (int i = 1; InRange(i, count); ++i) {
        if (!(entries[i].attr & FILE_DIRECTORY)) {
            entries[i].marked = 1;
        }
    }
}

void UnmarkAll(EntryArray& entries, int count)
{
    for (int i = 1; InRange(i, count); ++i) {
        entries[i].marked = 0;
    }
}

// ---- Comparison ---------------------------------------------------------------------

namespace {

// Names compare by byte value after A..Z become a..z, so "_" sorts before the letters
// and digits before both.
unsigned Fold(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u - 'A' + 'a' : u;
}

int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The first limit characters of both texts, the end of a text counting as a character
// below every other: a text that is the beginning of the other within the limit is
// smaller only when the limit reaches past its end.
int FoldedCompare(std::string_view a, std::string_view b, std::size_t limit)
{
    for (std::size_t k = 0; k < limit; ++k) {
        const unsigned ca = k < a.size() ? Fold(a[k]) : 0;
        const unsigned cb = k < b.size() ? Fold(b[k]) : 0;
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            return 0;
        }
    }
    return 0;
}

int FoldedCompare(std::string_view a, std::string_view b)
{
    return FoldedCompare(a, b, std::max(a.size(), b.size()) + 1);
}

// With HidePaths on, a path compares from its last backslash on.
std::string_view NameKey(const FileEntry& e, bool hidePaths)
{
    std::string_view name = EntryName(e);
    if (hidePaths) {
        const std::size_t slash = name.rfind('\\');
        if (slash != std::string_view::npos) {
            name.remove_prefix(slash);
        }
    }
    return name;
}

// The extension is the text from the last "." of the name on, the dot included. Only
// the last component of a path counts, so that a dot in a directory of a File Find
// result is not taken for the file's extension.
std::string_view Extension(std::string_view name)
{
    const std::size_t slash = name.rfind('\\');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return name.substr(dot);
}

const FileDateTime& ChosenStamp(const FileEntry& e, int dateKind)
{
    switch (dateKind) {
    case 2: return e.accessed;
    case 3: return e.created;
    default: return e.written;
    }
}

std::uint32_t StampKey(const FileDateTime& s)
{
    // Year, month, day, hour, minute and two-second unit lie in the packed words from
    // the most to the least significant bits, so the packed values order by time.
    return (static_cast<std::uint32_t>(s.date) << 16) | s.time;
}

int AttributeKey(const FileEntry& e) { return e.attr + (e.eaSize != 0 ? 1 : 0); }

int Directed(int result, int direction) { return direction < 0 ? -result : result; }

// The key of each mode without the name comparisons that only break its ties. Every
// mode's key is a total preorder, which the sort relies on.
int PrimaryCompare(const FileEntry& a, const FileEntry& b, const SortOrder& order)
{
    switch (order.mode) {
    case SortBySize:
        return Directed(a.size < b.size ? -1 : a.size > b.size ? 1 : 0, order.direction);
    case SortByDate: {
        const std::uint32_t ka = StampKey(ChosenStamp(a, order.dateKind));
        const std::uint32_t kb = StampKey(ChosenStamp(b, order.dateKind));
        return Directed(ka < kb ? -1 : ka > kb ? 1 : 0, order.direction);
    }
    case SortByExtension: {
        const std::string_view ea = Extension(EntryName(a));
        const std::string_view eb = Extension(EntryName(b));
        if (!ea.empty() && !eb.empty()) {
            return FoldedCompare(ea, eb, 260);
        }
        return Sign(static_cast<long long>(!ea.empty()) - static_cast<long long>(!eb.empty()));
    }
    case SortByAttribute:
        return Directed(Sign(AttributeKey(a) - AttributeKey(b)), order.direction);
    default: {  // by name, also before a mode has been chosen
        const bool da = (a.attr & FILE_DIRECTORY) != 0;
        const bool db = (b.attr & FILE_DIRECTORY) != 0;
        if (da != db) {
            return da ? -1 : 1;
        }
        return FoldedCompare(NameKey(a, order.hidePaths), NameKey(b, order.hidePaths));
    }
    }
}

}  // namespace

int CompareEntries(const FileEntry& a, const FileEntry& b, const SortOrder& order)
{
    const int primary = PrimaryCompare(a, b, order);
    if (primary != 0) {
        return primary;
    }
    switch (order.mode) {
    case SortBySize:
        // Equal sizes: the first characters of the names as long as a's name; a name that
        // is the beginning of the other counts as equal, whichever of the two it is, so
        // that comparing b with a gives the opposite of comparing a with b.
        return FoldedCompare(EntryName(a), EntryName(b),
                             std::min(EntryName(a).size(), EntryName(b).size()));
    case SortByExtension: {
        // The same over a's name length as read from the directory.
        const std::size_t la = a.nameLength;
        const std::size_t lb = EntryName(b).size();
        return FoldedCompare(EntryName(a), EntryName(b), std::min(la, lb));
    }
    default:
        return 0;
    }
}

int CompareEntries(const FileEntry& a, const FileEntry& b)
{
    return CompareEntries(a, b, CurrentSortOrder());
}

// ---- Sorting ------------------------------------------------------------------------

namespace {

// An entry with its comparison texts folded once and its order key computed once, so
// that most of the many comparisons of a sort are two integer comparisons. The items
// are sorted themselves (not a list of positions), so that a comparison reads one
// cache line.
struct SortItem {
    std::uint64_t primary;       // the mode's key, ascending in the order wanted
    std::uint64_t prefix;        // the first eight bytes of text, big-endian
    std::string_view text;       // the text the mode compares after primary (folded)
    std::string_view folded;     // the whole name folded, for ties
    const FileEntry* entry;
    std::uint32_t position;      // index from the first sorted entry
};

// Eight bytes of text, big-endian and zero-padded: comparing two such numbers orders
// as comparing the texts' first eight bytes, a shorter text first (no name holds a 0).
std::uint64_t PrefixOf(std::string_view text)
{
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 8; ++k)
        v = (v << 8) | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
    return v;
}

// Ascending key of a direction: descending orders by the complement.
std::uint64_t AscendingKey(std::uint64_t key, int direction) { return direction < 0 ? ~key : key; }

SortItem MakeSortItem(const FileEntry& e, std::string_view folded, const SortOrder& order, std::uint32_t position)
{
    SortItem item{0, 0, {}, folded, &e, position};
    switch (order.mode) {
    case SortBySize: item.primary = AscendingKey(e.size, order.direction); item.text = folded; break;
    case SortByDate:
        item.primary = AscendingKey(StampKey(ChosenStamp(e, order.dateKind)), order.direction);
        item.text = folded;
        break;
    case SortByAttribute:
        item.primary = AscendingKey(static_cast<std::uint64_t>(AttributeKey(e)), order.direction);
        item.text = folded;
        break;
    case SortByExtension: {
        // Names without an extension first, then the extensions (at most 260 of them).
        const std::string_view ext = Extension(folded).substr(0, 260);
        item.primary = ext.empty() ? 0 : 1;
        item.text = ext;
        break;
    }
    default:  // by name, also before a mode has been chosen: directories first
        item.primary = (e.attr & FILE_DIRECTORY) ? 0 : 1;
        item.text = folded.substr(folded.size() - NameKey(e, order.hidePaths).size());
        break;
    }
    item.prefix = PrefixOf(item.text);
    return item;
}

int Compare(std::string_view a, std::string_view b)
{
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace

void SortEntries(EntryArray& entries, int count, const SortOrder& sortOrder)
{
    if (count > MaxEntries) {
        count = MaxEntries;
    }
    const int first = count >= 1 && IsDotEntry(entries[1]) ? 2 : 1;
    if (count <= first) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(count - first + 1);
    // The folded names live in one block, so that preparing costs one allocation.
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < n; ++k)
        bytes += EntryName(entries[first + static_cast<int>(k)]).size();
    std::string foldedNames(bytes, '\0');
    std::vector<SortItem> items;
    items.reserve(n);
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const FileEntry& e = entries[first + static_cast<int>(k)];
        const std::string& name = EntryName(e);
        for (std::size_t c = 0; c < name.size(); ++c)
            foldedNames[at + c] = static_cast<char>(Fold(name[c]));
        items.push_back(MakeSortItem(e, std::string_view(foldedNames).substr(at, name.size()), sortOrder,
                                     static_cast<std::uint32_t>(k)));
        at += name.size();
    }
    // The tie-breaks of CompareEntries look at name prefixes only and are not transitive
    // (AB equals ABC and ABD, which differ), which std::sort must not be given. Breaking
    // every tie by the whole name instead keeps each order CompareEntries decides and
    // only settles the order of entries it calls equal.
    auto before = [](const SortItem& a, const SortItem& b) {
        if (a.primary != b.primary) return a.primary < b.primary;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int r = Compare(a.text, b.text); r != 0) return r < 0;
        if (const int r = Compare(a.folded, b.folded); r != 0) return r < 0;
        return EntryName(*a.entry) < EntryName(*b.entry);
    };
    std::sort(items.begin(), items.end(), before);

    std::vector<FileEntry> sorted;
    sorted.reserve(n);
    for (const SortItem& item : items) {
        sorted.push_back(std::move(entries[first + static_cast<int>(item.position)]));
    }
    std::move(sorted.begin(), sorted.end(), entries.slots.begin() + first);
}

void SortEntries(EntryArray& entries, int count)
{
    SortEntries(entries, count, CurrentSortOrder());
}

// ---- Sort dialog ----------------------------------------------------------------------

namespace {

struct SortChoice {
    const char* label;  // with the "~" of its hotkey; null for the separator line
    char key;
};

constexpr SortChoice FileListChoices[] = {
    {"~Name", 'N'}, {"~Attribute", 'A'}, {"~Date", 'D'}, {"~Extension", 'E'},
    {"~Size", 'S'}, {nullptr, 0},        {"~+ Ascending", '+'}, {"~- Descending", '-'},
};
constexpr SortChoice DirListChoices[] = {
    {"~Name", 'N'}, {"~Size", 'S'}, {"~Treesize", 'T'}, {"~EAs", 'E'},
};

bool IsCurrentChoice(int kind, char key, int listSortMode)
{
    if (kind == 2) {
        switch (key) {
        case 'N': return listSortMode == 0;
        case 'S': return listSortMode == 1;
        case 'T': return listSortMode == 2;
        case 'E': return listSortMode == 3;
        default: return false;
        }
    }
    switch (key) {
    case 'N': return SortMode == SortByName;
    case 'A': return SortMode == SortByAttribute;
    case 'D': return SortMode == SortByDate;
    case 'E': return SortMode == SortByExtension;
    case 'S': return SortMode == SortBySize;
    case '+': return SortDirection == 1;
    case '-': return SortDirection == -1;
    default: return false;
    }
}

class SortMenu {
public:
    SortMenu(int kind, int listSortMode)
        : kind_(kind), listSortMode_(listSortMode),
          choices_(kind == 2 ? DirListChoices : FileListChoices),
          count_(kind == 2 ? static_cast<int>(std::size(DirListChoices))
                           : static_cast<int>(std::size(FileListChoices))),
          width_(kind == 2 ? 16 : 20)
    {
        WinAlloc(win_);
        WinSetTitle(win_, "Sort Mode");
        win_->width = static_cast<std::int16_t>(width_);
        win_->height = static_cast<std::int16_t>(count_ + 1);  // frame, the lines, frame
        win_->flags = WF_SINGLE | WF_SHADOW | WF_CENTER;
        win_->attr = ColorTable.cyanBg;
        win_->buttonStyle = 4;
        WinOpen(win_);
        WinDraw(win_);
        // Start on the current mode's line, so that Enter keeps it.
        for (int i = 0; i < count_; ++i) {
            if (choices_[i].label && IsCurrentChoice(kind_, choices_[i].key, listSortMode_)) {
                selected_ = i;
                break;
            }
        }
    }
    ~SortMenu()
    {
        WinClose(win_, 1);
        WinFree(win_);
    }
    SortMenu(const SortMenu&) = delete;
    SortMenu& operator=(const SortMenu&) = delete;

    int Run();

private:
    int LineRow(int i) const { return win_->top + 1 + i; }
    void Draw() const;
    void DrawLine(int i) const;
    void Move(int step);
    int ChoiceAt(const MouseEvent& event) const;

    int kind_;
    int listSortMode_;
    const SortChoice* choices_;
    int count_;
    int width_;
    int selected_ = 0;
    Window* win_ = nullptr;
};

void SortMenu::DrawLine(int i) const
{
    const int row = LineRow(i);
    const int left = win_->left + 1;
    const int inner = width_ - 1;
    if (choices_[i].label == nullptr) {
        SetAttr(win_->attr);
        HLine(row, left, left + inner - 1);
        PutChar(static_cast<char>(0xC3), row, win_->left);
        PutChar(static_cast<char>(0xB4), row, win_->left + width_);
        return;
    }
    std::string text = "   ";
    std::size_t hot = std::string::npos;
    for (const char* p = choices_[i].label; *p; ++p) {
        if (*p == '~') {
            hot = text.size();
            continue;
        }
        text += *p;
    }
    text.resize(static_cast<std::size_t>(inner), ' ');
    if (IsCurrentChoice(kind_, choices_[i].key, listSortMode_)) {
        text[0] = CheckMark;
    }
    const bool isSelected = i == selected_;
    SetAttr(isSelected ? AttrMenuSel : win_->attr);
    PutStrAt(text, row, left);
    if (hot != std::string::npos) {
        SetAttr(isSelected ? AttrKeyHot : AttrMenuHot);
        PutChar(text[hot], row, left + static_cast<int>(hot));
    }
}

void SortMenu::Draw() const
{
    for (int i = 0; i < count_; ++i) {
        DrawLine(i);
    }
}

void SortMenu::Move(int step)
{
    const int old = selected_;
    int i = selected_;
    do {
        i = (i + step + count_) % count_;
    } while (choices_[i].label == nullptr);
    selected_ = i;
    DrawLine(old);
    DrawLine(selected_);
}

// The line under a mouse event: -1 outside the window, -2 on the window but not on a
// choice.
int SortMenu::ChoiceAt(const MouseEvent& event) const
{
    if (!PointInRect(event, win_->top, win_->left, win_->top + win_->height, win_->left + width_)) {
        return -1;
    }
    const int i = event.row - win_->top - 1;
    if (i < 0 || i >= count_ || choices_[i].label == nullptr) {
        return -2;
    }
    return i;
}

int SortMenu::Run()
{
    Draw();
    for (;;) {
        MouseEvent event{};
        KeyCode key = GetCommand(MODE_NONE, "@!", event, 0);
        if (key == 0) {
            if ((event.fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN | MOUSE_BN2_DOWN |
                             MOUSE_MOTION_WITH_BN2_DOWN)) == 0) {
                continue;  // releases and plain motion
            }
            const int at = ChoiceAt(event);
            if (at == -1) {
                return 0;
            }
            if (at >= 0) {
                selected_ = at;
                Draw();
                return choices_[at].key;
            }
            continue;
        }
        switch (key) {
        case KEY_ESC: return 0;
        case KEY_UP: Move(-1); continue;
        case KEY_DOWN: Move(1); continue;
        case KEY_HOME: selected_ = 0; Draw(); continue;
        case KEY_END: selected_ = count_ - 1; Draw(); continue;
        case KEY_ENTER: return choices_[selected_].key;
        default: break;
        }
        for (int i = 0; i < count_; ++i) {
            if (choices_[i].label != nullptr && key == choices_[i].key) {
                return choices_[i].key;
            }
        }
    }
}

}  // namespace

int SortDialog(int kind, int listSortMode)
{
    const std::uint8_t saved = GetAttr();
    int key = 0;
    {
        SortMenu menu(kind == 2 ? 2 : 1, listSortMode);
        key = menu.Run();
    }
    SetAttr(saved);
    return key;
}

int ApplySortChoice(int key)
{
    switch (key) {
    case 'N': SortMode = SortByName; break;
    case 'A': SortMode = SortByAttribute; break;
    case 'D': SortMode = SortByDate; break;
    case 'E': SortMode = SortByExtension; break;
    case 'S': SortMode = SortBySize; break;
    case '+': SortDirection = 1; break;
    case '-': SortDirection = -1; break;
    default: return 0;
    }
    if (SortMode == SortByName || SortMode == SortByExtension) {
        SortDirection = -1;
    }
    return 1;
}

void ResetSort()
{
    SortMode = SortNotChosen;
    SortDirection = -1;
    MarkMask.clear();
}
