// The EA viewer and the Extended File Info box.
#include "ea/viewer.h"

#include <algorithm>
#include <new>

#include "base/format.h"
#include "base/memory.h"
#include "base/messages.h"
#include "console/console.h"
#include "ea/ea.h"
#include "os2/codepage.h"
#include "os2/dossession.h"
#include "ui/box.h"
#include "ui/listbox.h"
#include "ui/listtable.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

struct EaType {
    std::uint16_t code;
    const char* text;
};
// EaTypeText searches this table from the top and compares whole words; a word that is not listed
// ends as "Unknown EA type".
constexpr EaType EaTypes[] = {
    {0xFFFE, "Length preceded binary"},  {0xFFFD, "Length preceded ASCII"},
    {0xFFFB, "Length preceded bitmap"},  {0xFFFA, "Metafile"},
    {0xFFF9, "Length preceded icon"},    {0xFFEE, "EA name of assoc. data"},
    {0xFFDF, "Multi-value multi-type"},  {0xFFDE, "Multi-value single-type"},
    {0xFFDD, "ASN.1"},
};

// The TYPE line is padded to 59 columns so that the critical mark has something to overwrite: it
// takes columns 40 to 52. The longest type text has 23 characters, so with "TYPE: " it ends at 29,
// well before the mark.
constexpr int TypeLineWidth = 59;
constexpr int CriticalColumn = 40;
constexpr std::uint8_t CriticalFlag = 0x80;

// High half first: 0x3F is appended as "3F". Both the data lines and the escapes in EA names are
// made here.
void AppendHexByte(std::string& out, std::uint8_t byte)
{
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0x0F];
}

// The value is cut before it is converted, so a huge value costs no more than the limit of its
// mode.
std::string DataLine(const std::vector<std::uint8_t>& value, int hexMode)
{
    const std::size_t limit = hexMode ? EaHexBytesShown : EaCharBytesShown;
    const std::size_t shown = std::min(value.size(), limit);
    std::string line = "DATA: ";
    // Room for "DATA: ", three columns a byte in hexadecimal (one as a character), and " ...". For
    // 21,000 bytes in hexadecimal that is 6 + 63,000 + 4.
    line.reserve(6 + shown * (hexMode ? 3 : 1) + 4);
    for (std::size_t i = 0; i < shown; ++i) {
        if (hexMode) {
            AppendHexByte(line, value[i]);
            line += ' ';
        } else {
            line += value[i] == 0 ? ' ' : static_cast<char>(value[i]);
        }
    }
    // A value of exactly the limit is complete and gets no dots.
    if (shown < value.size()) line += " ...";
    return line;
}

// The viewer on the screen: a framed box with the title, the information line and the
// lines below it in a list box that scrolls both ways.
//
// A hexadecimal line is up to 63,000 columns long, more than the list box's 16-bit
// offset reaches: the viewer keeps the horizontal offset itself, handles every key
// that moves it, and shows the list box's bar scaled to it.
class EaViewer {
public:
    // Both arguments are kept as references, so they must outlive the viewer; ShowEAs holds them
    // for the whole run.
    EaViewer(const std::string& path, const FeaList& eas) : path_(path), eas_(eas) {}
    void Run();

private:
    static constexpr int BoxWidth = 76;
    static constexpr int BoxHeight = 18;
    // The largest value the list box's signed 16-bit offset can hold.
    static constexpr int BarLimit = 32767;

    // Counts on the list edges that Run sets first. The list runs from column 2 up to the frame at
    // 77, which gives 75 columns of text.
    int Width() const { return list_.right - list_.left; }
    void Build();
    void DrawBox();
    void Mirror();
    int Key(KeyCode& key);
    void DrawLine(int item, int row, int col, std::uint8_t attr);

    const std::string& path_;
    const FeaList& eas_;
    // The list box holds a pointer to this vector, not a copy. Build replaces the contents between
    // two runs of the list box, and the pointer stays good.
    std::vector<std::string> lines_;
    std::size_t longest_ = 0;
    // The true horizontal offset, from 0 to maxOffset_. The list box's own hOffset is a scaled
    // copy made by Mirror and must not be used to place text.
    std::int64_t offset_ = 0;
    std::int64_t maxOffset_ = 0;
    BoxRect box_;
    ListBox list_;
    // Set by F2 in Key and read by the loop in Run, which then builds the lines again in the other
    // mode.
    bool rebuild_ = false;
};

void EaViewer::Build()
{
    lines_ = EaLines(eas_, EAHexMode);
    // The list box numbers its items with 16 bits: a list beyond that shows the EAs
    // whose five lines all fit.
    constexpr std::size_t MostLines = 32765;
    // 6,553 EAs of five lines make 32,765; one more would need 32,770, beyond the 32,767 that the
    // cast of the count in Run can carry.
    if (lines_.size() > MostLines) lines_.resize(MostLines);
    longest_ = 0;
    for (const std::string& l : lines_) longest_ = std::max(longest_, l.size());
}

void EaViewer::DrawBox()
{
    // The numbers come out as columns 1 to 77 and rows 3 to 21.
    box_.left = static_cast<std::int16_t>(39 - BoxWidth / 2);
    box_.right = static_cast<std::int16_t>(box_.left + BoxWidth);
    box_.top = static_cast<std::int16_t>(12 - BoxHeight / 2);
    box_.bottom = static_cast<std::int16_t>(box_.top + BoxHeight);
    ClearRect(box_.top, box_.left, box_.bottom, box_.right, AttrEaText);
    DrawFrame(box_.top, box_.left, box_.bottom, box_.right, AttrEaText);
    DrawShadow(box_.top, box_.left, box_.bottom, box_.right);
    // The previous attribute is kept and put back at the end, so that drawing the box leaves the
    // console's setting unchanged.
    const std::uint8_t old = SetAttr(AttrEaText);
    const std::string title = EaViewerTitle(path_);
    // Centred on the top frame line and therefore written after the frame. The longest title, 10 +
    // 60 characters, starts at column 4.
    PutStrAt(title, box_.top, box_.left + BoxWidth / 2 - static_cast<int>(title.size()) / 2);
    PutField(EaInfoLine(eas_), box_.top + 1, box_.left + 1, BoxWidth - 1);
    HLine(box_.top + 2, box_.left + 1, box_.right - 1);
    // In code page 437 these two characters are tee pieces, which join the dividing line to the
    // sides of the frame.
    PutChar('\xC3', box_.top + 2, box_.left);
    PutChar('\xB4', box_.top + 2, box_.right);
    SetAttr(old);
}

// Must follow each change of offset_ or maxOffset_, or the bar shows an old place. A hexadecimal
// line of 63,006 columns gives a maxOffset_ of 62,931; offset 31,465 is then shown as 31,465 *
// 32,767 / 62,931 = 16,383. Multiplying first matters, since the integer quotient alone would be 0
// until the very end.
void EaViewer::Mirror()
{
    if (maxOffset_ <= BarLimit) {
        list_.hScrollMax = static_cast<std::int16_t>(maxOffset_);
        list_.hOffset = static_cast<std::int16_t>(offset_);
    } else {
        list_.hScrollMax = BarLimit;
        list_.hOffset = static_cast<std::int16_t>(offset_ * BarLimit / maxOffset_);
    }
}

// The list box calls this for its keys. A key handled here is set to 0, so that the list box does
// not also move its own 16-bit offset; other keys go back unchanged with 0.
int EaViewer::Key(KeyCode& key)
{
    std::int64_t wanted = offset_;
    switch (key) {
    case KEY_F2:
        EAHexMode = EAHexMode ? 0 : 1;
        rebuild_ = true;
        key = 0;
        // Leaves RunListBox, because the lines and the key bar can be replaced only outside it.
        return LBK_LEAVE4;
    case KEY_HOME: wanted = 0; break;
    case KEY_END: wanted = maxOffset_; break;
    case KEY_LEFT: wanted = offset_ - 1; break;
    case KEY_RIGHT: wanted = offset_ + 1; break;
    case KEY_CTRL_LEFT: wanted = offset_ - 10; break;
    case KEY_CTRL_RIGHT: wanted = offset_ + 10; break;
    default: return 0;
    }
    key = 0;
    // From offset 4, Ctrl+Left asks for -6 and gets 0. A key that changes nothing after this costs
    // no redraw.
    wanted = std::clamp<std::int64_t>(wanted, 0, maxOffset_);
    if (wanted == offset_) return 0;
    offset_ = wanted;
    Mirror();
    return LBK_REDRAW;
}

void EaViewer::DrawLine(int item, int row, int col, std::uint8_t attr)
{
    // Items count from 1, the vector from 0.
    if (item < 1 || item > static_cast<int>(lines_.size())) return;
    const std::string& text = lines_[static_cast<std::size_t>(item - 1)];
    // Lines differ in length while the offset is common to them all. A line shorter than the
    // offset gives an empty piece; without the limit, substr would throw.
    const std::size_t from = std::min<std::size_t>(text.size(), static_cast<std::size_t>(offset_));
    const std::uint8_t old = SetAttr(attr);
    PutField(std::string_view(text).substr(from), row, col, Width());
    SetAttr(old);
}

void EaViewer::Run()
{
    DrawBox();
    list_.left = static_cast<std::int16_t>(box_.left + 1);
    list_.right = box_.right;
    // Below the frame, the information line and the dividing line.
    list_.top = static_cast<std::int16_t>(box_.top + 3);
    list_.bottom = box_.bottom;
    list_.flags = LB_SCROLL;
    list_.attr = AttrEaText;
    list_.barAttr = AttrEaBar;
    list_.items = &lines_;
    // Both callbacks capture this object, and list_ is a member of it, so a copied viewer would
    // still draw and scroll the original.
    list_.drawLine = [this](ListBox&, int item, int row, int col, std::uint8_t attr) { DrawLine(item, row, col, attr); };
    list_.onKey = [this](ListBox&, KeyCode& key, MouseEvent&) { return Key(key); };
    do {
        rebuild_ = false;
        Build();
        list_.count = static_cast<std::int16_t>(lines_.size());
        // Zero when the longest line fits: 59 columns in a width of 75 would otherwise give -16.
        maxOffset_ = std::max<std::int64_t>(0, static_cast<std::int64_t>(longest_) - Width());
        // A column in one mode is another byte in the other, so each mode starts at the left edge.
        offset_ = 0;
        Mirror();
        // The F2 item names the mode it switches to.
        Button* keyBar = AddButton(nullptr, "~ESC~lose", KEY_ESC, 24, 0, 0);
        Button* last = AddButton(keyBar, "~HOME~ Data Beg.", KEY_HOME, 24, 0, 0);
        last = AddButton(last, "~END~ Data End", KEY_END, 24, 0, 0);
        last = AddButton(last, "~\x18\x19\x1B\x1A~ Scroll", 0, 24, 0, 0);
        last = AddButton(last, "~Ctrl \x1B\x1A~ Fast Scroll", 0, 24, 0, 0);
        AddButton(last, EAHexMode ? "~F2~ ASCII" : "~F2~ HEX", KEY_F2, 24, 0, 0);
        list_.keyBar = keyBar;
        RunListBox(list_);
        // The list box outlives the buttons and is used again in the next round; the pointer is
        // cleared before they are freed.
        list_.keyBar = nullptr;
        FreeButtons(keyBar);
    } while (rebuild_);
}

}  // namespace

std::string EaTypeText(const std::vector<std::uint8_t>& value)
{
    if (value.size() >= 2) {
        // The word is stored low byte first: FD FF gives 0xFFFD, "Length preceded ASCII".
        const auto code = static_cast<std::uint16_t>(value[0] | (value[1] << 8));
        for (const EaType& t : EaTypes)
            if (t.code == code) return t.text;
    }
    return "Unknown EA type";
}

std::string EaNameText(std::string_view name)
{
    std::string out;
    while (!name.empty()) {
        char32_t cp = 0;
        std::uint8_t byte = 0;
        const std::size_t n = DecodeUtf8(name, cp);
        // All conditions must hold: a valid sequence, no control character, and a place in the
        // code page. Anything else goes to the escapes below.
        if (n > 0 && cp >= 0x20 && cp != 0x7F && UnicodeToCodePage(cp, byte)) {
            out += static_cast<char>(byte);
            name.remove_prefix(n);
            continue;
        }
        // A byte the code page cannot show, or one of a character it has not.
        const std::size_t bytes = n > 0 ? n : 1;
        // Each byte becomes four columns: a bell character gives "\x07", a three-byte character
        // outside the code page three escapes. At least one byte is taken in each round, so the
        // loop ends on invalid input too.
        for (std::size_t i = 0; i < bytes; ++i) {
            out += "\\x";
            AppendHexByte(out, static_cast<std::uint8_t>(name[i]));
        }
        name.remove_prefix(bytes);
    }
    return out;
}

std::vector<std::string> EaLines(const FeaList& eas, int hexMode)
{
    std::vector<std::string> lines;
    lines.reserve(eas.list.size() * 5);
    for (const Fea& fea : eas.list) {
        lines.push_back("NAME: " + EaNameText(fea.name));
        // The 5 is the entry's four-byte header and the zero after the name. A name of 5 bytes
        // with a value of 100 shows 110.
        lines.push_back("SIZE: " + FormatNumber(5 + fea.name.size() + fea.value.size(), 5, NumGrouped));
        std::string type = "TYPE: " + EaTypeText(fea.value);
        // The larger of the two lengths is used, so padding cannot cut the text.
        type.resize(std::max<std::size_t>(type.size(), TypeLineWidth), ' ');
        if (fea.fEA & CriticalFlag) type.replace(CriticalColumn, 13, "(Critical EA)");
        lines.push_back(std::move(type));
        lines.push_back(DataLine(fea.value, hexMode));
        lines.emplace_back();
    }
    return lines;
}

std::string EaViewerTitle(const std::string& path) { return " EA Data: " + ShortenPath(path, 60); }

std::string EaInfoLine(const FeaList& eas)
{
    return " EA Count:" + FormatNumber(eas.list.size(), 4, NumPlain) + "   EA Length:" +
           FormatNumber(FeaListSize(eas), 5, NumGrouped) + " Bytes";
}

void ShowEAs(const std::string& path)
{
    FeaList eas;
    APIRET rc = NO_ERROR;
    try {
        rc = ReadAllEAs(path, eas);
    } catch (const std::bad_alloc&) {
        OutOfMemory(OOM_EA_VIEWER);
    }
    if (rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), path.c_str(), 0);
        return;
    }
    if (eas.list.empty()) {
        ShowProgramMessage(MSG_NO_EAS, "", AttrWindow);
        return;
    }
    // Taken after the read and the empty case are settled, so those paths return with nothing to
    // restore.
    ScreenCopy screen;
    try {
        EaViewer viewer(path, eas);
        viewer.Run();
    } catch (const std::bad_alloc&) {
        OutOfMemory(OOM_EA_VIEWER);
    }
    screen.Restore();
}

// ---- Extended File Info ----------------------------------------------------------------

std::string AppTypeText(std::uint16_t appType)
{
    if (appType == FAPPTYP_NOTSPEC) return "Not Specified";
    std::string text;
    // The window API value is both compatibility bits together, so the whole mask is compared
    // first; either single-bit test would match it as well. 0x4003 gives "PM-Window 32-Bit".
    if ((appType & FAPPTYP_WINDOWAPI) == FAPPTYP_WINDOWAPI) text = "PM-Window";
    else if (appType & FAPPTYP_NOTWINDOWCOMPAT) text = "Not Window Compatible";
    else if (appType & FAPPTYP_WINDOWCOMPAT) text = "Window Compatible";
    static constexpr struct {
        std::uint16_t bit;
        const char* text;
    } Bits[] = {
        {0x0008, "Family Application"},     {0x0010, "Dynamic-link Module"},
        {0x0020, "DOS"},                    {0x0040, "Physical Device Driver"},
        {0x0080, "Virtual Device Driver"},  {0x0100, "Protected Memory DLL"},
        {0x0200, "Windows Real Mode"},      {0x0400, "Windows Protected Mode"},
        {0x1000, "Windows 3.1 Protected Mode"}, {0x4000, " 32-Bit"},
    };
    for (const auto& b : Bits)
        if (appType & b.bit) text += b.text;
    return text;
}

std::string AttributeLetters(std::uint16_t attr)
{
    static constexpr struct {
        std::uint16_t bit;
        // The order of the rows is the order of the letters, whatever the bit values: a read-only
        // directory gives "dr".
        char letter;
    } Letters[] = {{FILE_DIRECTORY, 'd'}, {FILE_SYSTEM, 's'}, {FILE_HIDDEN, 'h'}, {FILE_READONLY, 'r'},
                   {FILE_ARCHIVED, 'a'}};
    std::string text;
    for (const auto& l : Letters)
        if (attr & l.bit) text += l.letter;
    return text;
}

std::vector<std::string> FileInfoLines(const std::string& fileName, const FileFindBuf& found, bool appKnown,
                                       std::uint16_t appType)
{
    const auto stamp = [](FDATE date, FTIME time) { return FormatDate(date, 0) + " " + FormatTime(time); };
    // An EA list size of up to 4 is an empty list and shows as 0.
    std::vector<std::string> lines = {
        "Filename   : " + fileName,
        "",
        "File Size  : " + FormatNumber(found.cbFile, 20, NumGrouped | NumLeft),
        "EA Size    : " + FormatNumber(found.cbList > 4 ? found.cbList : 0, 20, NumGrouped | NumLeft),
        "Attributes : " + AttributeLetters(found.attrFile),
        "",
        "Last Write : " + stamp(found.fdateLastWrite, found.ftimeLastWrite),
        "Last Access: " + stamp(found.fdateLastAccess, found.ftimeLastAccess),
        "Creation   : " + stamp(found.fdateCreation, found.ftimeCreation),
    };
    if (appKnown) {
        lines.emplace_back();
        lines.push_back("Application Type: " + AppTypeText(appType));
    }
    return lines;
}

APIRET ShowFileInfo(const std::string& fileName)
{
    HDIR dir = HDIR_CREATE;
    FileFindBuf found;
    // Goes in as the number of entries wanted; one is enough, since the name stands for a single
    // file.
    std::uint16_t count = 1;
    // Without these bits the search would pass over directories and hidden or system files.
    const std::uint16_t all = FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;
    APIRET rc = DosFindFirst2(fileName, dir, all, found, count, 2);
    if (rc == ERROR_NO_MORE_FILES) rc = ERROR_FILE_NOT_FOUND;  // the end of a search is never shown
    if (rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), fileName.c_str(), 0);
        return rc;
    }
    DosFindClose(dir);
    // A bare name would be looked for along PATH too: the file itself is meant.
    const bool bare = fileName.find_first_of("\\/:") == std::string::npos;
    std::uint16_t appType = 0;
    rc = DosQAppType(bare ? ".\\" + fileName : fileName, appType);

    PickDesc* desc = nullptr;
    PickDescCreate(desc);
    desc->title = "Extended File Info";
    desc->width = 60;
    desc->height = 18;
    desc->pickOptions = PO_NOSELECT;
    // A failed type query is not reported in a box: it drops the last two lines, and the caller
    // gets its code after the list has closed.
    for (const std::string& line : FileInfoLines(fileName, found, rc == NO_ERROR, appType))
        PickDescAddText(*desc, line);
    PickList(*desc);
    PickDescFree(desc);
    return rc;
}
