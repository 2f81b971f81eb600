// The byte comparison of two files and the comparison of the marked files with another
// directory.
#include "fileops/compare.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "fileops/compare_internal.h"
#include "fileops/pathpick.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"
#include "ui/listtable.h"
#include "ui/progress.h"

namespace {

// The figure is redrawn at most this often; reading runs far faster than a screen
// needs to follow it.
constexpr std::uint32_t DrawIntervalMs = 80;
constexpr int FigureRow = 6, FigureCol = 18;

// A file opened for reading, closed when it goes.
class ReadHandle {
public:
    // Open is meant to be called once per object, since the destructor closes just the handle held
    // last. Copying is forbidden because two copies would close the same handle.
    ReadHandle() = default;
    ~ReadHandle()
    {
        if (open_) DosClose(hf_);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    APIRET Open(const std::string& path)
    {
        std::uint16_t action = 0;
        // A missing file is an error and is not created. Sharing denies nothing, so other programs
        // may keep the file open, and source and target may even be the same file.
        const APIRET rc = DosOpen(path, hf_, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                                  OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY);
        // After a failed open there is no handle to close, and Get has nothing useful to give.
        open_ = rc == NO_ERROR;
        return rc;
    }
    HFILE Get() const { return hf_; }

private:
    HFILE hf_ = 0;
    bool open_ = false;
};

void ShowCompared(std::uint64_t position)
{
    // Without the comparing box there is nowhere to draw, so CompareFiles can also run with no box
    // on the screen.
    if (Window* w = ComparingWindow) WinPutStr(w, FormatNumber(position, 9, NumGrouped), FigureRow, FigureCol, w->attr);
}

BlockReader ReaderOf(HFILE hf)
{
    // The handle is captured by value but stays owned by its ReadHandle, which must outlive the
    // reader.
    return [hf](char* buffer, std::uint32_t want, std::uint32_t& got) { return DosRead(hf, buffer, want, got); };
}

// How the target of one entry stands before its data is looked at.
enum class TargetState { File, Missing, Unreadable };

// Sorts the query into three cases. A directory of the wanted name counts as missing, with rc at
// NO_ERROR; in the unreadable case rc holds the code for the error box. status is to be relied on
// for a file only.
TargetState QueryTarget(const std::string& path, FileStatus& status, APIRET& rc)
{
    rc = DosQPathInfo(path, 1, status);
    if (rc == NO_ERROR) return (status.attrFile & FILE_DIRECTORY) ? TargetState::Missing : TargetState::File;
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? TargetState::Missing : TargetState::Unreadable;
}

std::string Trimmed(const char* text)
{
    std::string s = TrimRight(text);
    // Text of blanks is already empty here, and erasing up to npos from an empty string does
    // nothing.
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

// Puts text into a field's buffer, padded with blanks to the buffer's length.
void FillField(char* field, const std::string& text)
{
    // The length is taken from the terminator, so the buffer must still be padded to its full
    // size. The terminator stays in place, and a longer path is cut.
    const std::size_t length = std::strlen(field);
    std::memset(field, ' ', length);
    std::memcpy(field, text.data(), std::min(text.size(), length));
}

// The dialog "Compare to files in directory:"; the directory typed (trimmed), or ""
// after Esc or a blank field.
std::string AskDirectory(const std::string& initial)
{
    std::vector<char> text = FieldBuffer(initial, 260);
    Button* buttons = AddButton(nullptr, "~Execute~", KEY_ENTER, 0, 0, BF_DEFAULT);
    Button* last = AddButton(buttons, "~F4~ Path List", KEY_F4, 0, 0, 0);
    AddButton(last, "~Cancel~", KEY_ESC, 0, 0, 0);
    Window* win = OpenDialog("Compare to files in directory:", 65, 11, buttons);
    // Alt+T picks the directory in the tree, F4 from the path list, as in the copy dialog.
    auto handler = [](KeyCode key, char* field, int) -> KeyCode {
        if (key != KEY_F4 && key != KEY_ALT_T) return key;
        std::string chosen = Trimmed(field);
        const std::string before = chosen;
        if (key == KEY_F4) PickFromPathList(chosen);
        else PickTreeDirectory(chosen);
        // Nothing new was picked: the field keeps its text and the key is used up. A new path is
        // put in the field and KEY_END is handed on instead of the picker's key.
        if (chosen == before) return 0;
        FillField(field, chosen);
        return KEY_END;
    };
    BeginForm(AttrField, AttrFieldActive, buttons, handler);
    // Linux paths: "/" and the punctuation their names carry.
    WinEditField(win, text.data(), 4, 2, "@C@S60@9@X$ (){}-_!@$&'#%~.:\\/+,;=[]");
    const KeyCode key = RunForm(1);
    WinClose(win, 1);
    WinFree(win);
    FreeButtons(buttons);
    // Esc and a blank field give the same empty string, which CompareWithDirectory takes as
    // cancelled.
    return key == KEY_ESC ? std::string() : Trimmed(text.data());
}

// One count for each kind of result over the whole run. cancelled also ends the loop over the
// files.
struct Tally {
    int ok = 0, different = 0, missing = 0, errors = 0;
    bool cancelled = false;
};

std::string FooterOf(const Tally& t)
{
    std::string text = " Ok: " + std::to_string(t.ok) + "   Different: " + std::to_string(t.different) +
                       "   Not found: " + std::to_string(t.missing) + "   Errors: " + std::to_string(t.errors);
    if (t.cancelled) text += "   Cancelled";
    return text;
}

// Asked between files and after each full block, so a long file can be stopped part-way.
bool StopAsked() { return EscPending() != 0 || CancelClicked(ProgressButtons) != 0; }

}  // namespace

// ---- The pieces ------------------------------------------------------------------------------

APIRET FillBlock(const BlockReader& read, char* buffer, std::uint32_t want, std::uint32_t& got)
{
    got = 0;
    // A read may deliver less than was asked for: 10 bytes can arrive as 6 and 4. Filling the
    // block keeps both files in step, and it lets CompareFiles take a short block as the end of
    // the file.
    while (got < want) {
        std::uint32_t n = 0;
        if (const APIRET rc = read(buffer + got, want - got, n); rc != NO_ERROR) return rc;
        if (n == 0) break;
        // Limits a count larger than the request, so that got cannot pass want and the next read
        // stays inside the buffer.
        got += std::min(n, want - got);
    }
    return NO_ERROR;
}

// Returns the offset of the first difference within the two blocks, or -1 when they agree in bytes
// and length.
std::int64_t FirstDifference(const char* a, std::uint32_t na, const char* b, std::uint32_t nb)
{
    const std::uint32_t common = std::min(na, nb);
    // memcmp finds out whether there is a difference at its own speed; only a block
    // that has one is looked at byte by byte.
    if (std::memcmp(a, b, common) != 0) {
        constexpr std::uint32_t Piece = 4096;
        // Skips equal pieces, then goes byte by byte. With a difference at 5,000 in a large block,
        // the first piece is passed, at becomes 4,096, and the single steps cover the rest. The
        // last loop needs no limit because memcmp has shown that a difference lies ahead.
        std::uint32_t at = 0;
        while (at + Piece < common && std::memcmp(a + at, b + at, Piece) == 0) at += Piece;
        while (a[at] == b[at]) ++at;
        return at;
    }
    // When one block is the start of the other, they differ where the shorter ends: lengths 100
    // and 80 give 80.
    return na == nb ? -1 : static_cast<std::int64_t>(common);
}

std::string CompareResultLine(CompareOutcome outcome, std::int64_t mismatch, std::uint64_t sourceSize,
                              std::uint64_t targetSize, const std::string& name)
{
    std::string text;
    switch (outcome) {
    case CompareOutcome::Equal: text = "Ok"; break;
    // Every digit: an offset is a place to look at, not a magnitude.
    case CompareOutcome::Mismatch: text = "Byte mismatch at offset: " + std::to_string(mismatch); break;
    case CompareOutcome::DifferentSizes:
        // The source size is right-aligned in its nine columns, which sets it off from the words
        // before it; the target size is left-aligned.
        text = "Diff. sizes" + FormatNumber(sourceSize, 9, NumGrouped) + "(S) " +
               FormatNumber(targetSize, 9, NumGrouped | NumLeft) + "(T)";
        break;
    case CompareOutcome::NotFound: text = "Not found"; break;
    case CompareOutcome::Error: text = "A open/read error occured"; break;
    case CompareOutcome::Cancelled: text = "Cancelled"; break;
    }
    // The name starts at column 40, under "File" in the heading ("Result" and 34 blanks). A longer
    // text pushes it right but keeps one blank between.
    text.resize(std::max<std::size_t>(40, text.size() + 1), ' ');
    return text + name;
}

std::string CompareTarget(const std::string& directory, const std::string& name)
{
    std::string target = directory;
    // A root such as "C:\" already ends in a backslash and gets no second one. Just the last part
    // of the name is added, so a source with a full path is looked for directly in the directory.
    if (target.empty() || target.back() != '\\') target += '\\';
    return target + std::string(LastComponent(name));
}

// ---- The comparison ------------------------------------------------------------------------

int CompareFiles(const std::string& source, const std::string& target, std::uint64_t start, std::int64_t& mismatch)
{
    // Set before anything can fail, so that after an error or a cancel the caller does not read an
    // old offset.
    mismatch = -1;
    // Both files close on each return below, also when the second one fails to open.
    ReadHandle a, b;
    if (const APIRET rc = a.Open(source); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), source.c_str(), 0);
        return static_cast<int>(rc);
    }
    if (const APIRET rc = b.Open(target); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), target.c_str(), 0);
        return static_cast<int>(rc);
    }
    std::uint64_t at = 0;
    // Both files start at the same offset. position counts from the beginning of the file, so a
    // mismatch is reported as a file offset and not relative to start.
    if (const APIRET rc = DosChgFilePtr(a.Get(), static_cast<std::int64_t>(start), FILE_BEGIN, at); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), source.c_str(), 0);
        return static_cast<int>(rc);
    }
    if (const APIRET rc = DosChgFilePtr(b.Get(), static_cast<std::int64_t>(start), FILE_BEGIN, at); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), target.c_str(), 0);
        return static_cast<int>(rc);
    }
    std::vector<char> blockA(CompareBlockBytes), blockB(CompareBlockBytes);
    const BlockReader readA = ReaderOf(a.Get()), readB = ReaderOf(b.Get());
    std::uint64_t position = start;
    std::uint32_t drawnAt = DosMilliseconds();
    int result = 0;
    for (;;) {
        std::uint32_t na = 0, nb = 0;
        if (const APIRET rc = FillBlock(readA, blockA.data(), CompareBlockBytes, na); rc != NO_ERROR) {
            ErrorBox(static_cast<int>(rc), source.c_str(), 0);
            result = static_cast<int>(rc);
            break;
        }
        if (const APIRET rc = FillBlock(readB, blockB.data(), CompareBlockBytes, nb); rc != NO_ERROR) {
            ErrorBox(static_cast<int>(rc), target.c_str(), 0);
            result = static_cast<int>(rc);
            break;
        }
        const std::int64_t diff = FirstDifference(blockA.data(), na, blockB.data(), nb);
        if (diff >= 0) {
            // With 100,000 bytes passed and a difference at 5 in the block, the offset is 100,005.
            // position moves there too, so the last figure drawn counts the bytes that agreed.
            mismatch = static_cast<std::int64_t>(position) + diff;
            position += static_cast<std::uint64_t>(diff);
            break;
        }
        // na equals nb here, since different lengths would have been a difference. A file that
        // ends exactly on a block boundary takes one more round, with two empty blocks.
        position += na;
        // A block that is not full is the end of both files (they agreed on its length).
        if (na < CompareBlockBytes) break;
        // Unsigned subtraction survives the wrap of the millisecond counter: from 0xFFFFFFF0 to
        // 0x50 is 96, which is enough to redraw.
        if (const std::uint32_t now = DosMilliseconds(); now - drawnAt >= DrawIntervalMs) {
            ShowCompared(position);
            drawnAt = now;
        }
        if (StopAsked()) {
            result = RC_CANCELLED;
            break;
        }
    }
    // Drawn whatever the interval, so that the final figure is right even for a file too short to
    // have been drawn in the loop.
    ShowCompared(position);
    return result;
}

int IsPlainFile(const std::string& path)
{
    FileStatus status;
    APIRET rc = NO_ERROR;
    // A directory, a missing path and a failed query all give 0, and no box is shown.
    return QueryTarget(path, status, rc) == TargetState::File ? 1 : 0;
}

int CompareWithDirectory(EntryArray& entries, int count, const std::string& initialDirectory)
{
    ScreenCopy screen;
    std::string directory = AskDirectory(initialDirectory);
    if (directory.empty()) {
        screen.Restore();
        return RC_CANCELLED;
    }
    if (const int rc = TakeHostPath(directory); rc != 0) {
        screen.Restore();
        return rc;
    }
    FileStatus dirStatus;
    APIRET query = DosQPathInfo(directory, 1, dirStatus);
    // A file named as the directory would make every target "Not found".
    if (query == NO_ERROR && !(dirStatus.attrFile & FILE_DIRECTORY)) query = ERROR_PATH_NOT_FOUND;
    if (query != NO_ERROR) {
        ErrorBox(static_cast<int>(query), directory.c_str(), 0);
        screen.Restore();
        return static_cast<int>(query);
    }

    int marked = 0;
    // Also counts a marked entry without a name, which the loop below skips; the total is
    // therefore an upper limit for the lines needed.
    for (int i = 1; i <= count; ++i) marked += entries[i].marked ? 1 : 0;
    PickDesc* desc = nullptr;
    PickDescCreate(desc);
    desc->title = "Compare Results";
    desc->width = 74;
    desc->height = 18;
    desc->headerLines = 1;
    desc->footerLines = 1;
    desc->heading = std::string("Result").append(34, ' ') + "File";
    desc->pickOptions = PO_FIND | PO_NOSELECT;
    // A line for every marked file, whatever their number.
    desc->maxEntries = 3 + marked;
    // The heading names the directory in upper case; the targets keep the case typed,
    // which on Linux tells two directories apart.
    std::string heading = directory;
    UpperText(heading);
    PickDescAddText(*desc, " Files searched in path: " + heading);
    PickDescAddText(*desc, " \xFA");
    PickDescAddText(*desc, " \xFA");

    Window* w = ComparingBox(1);
    Tally tally;
    int result = 0;
    for (int i = 1; i <= count && !tally.cancelled; ++i) {
        const FileEntry& entry = entries[i];
        if (!entry.marked || !entry.name) continue;
        // A stop between two files adds no line to the list. A stop inside a file does: its line
        // reads "Cancelled", and the loop condition ends the run.
        if (StopAsked()) {
            tally.cancelled = true;
            result = RC_CANCELLED;
            break;
        }
        const std::string source = *entry.name;
        // The size the panel holds is used; the source is not queried again.
        const std::uint64_t sourceSize = entry.size;
        const std::string target = CompareTarget(directory, source);
        // Wipes the names and the figure of the previous file, since a file settled without
        // reading draws just its own name.
        WinClearRect(w, 2, 1, 6, w->width - 1, w->attr);
        WinPutCentered(w, ShortenPath(source, 66), 2, w->attr);

        CompareOutcome outcome = CompareOutcome::Equal;
        std::int64_t mismatch = -1;
        FileStatus status;
        APIRET queried = NO_ERROR;
        switch (QueryTarget(target, status, queried)) {
        case TargetState::Missing:
            outcome = CompareOutcome::NotFound;
            // result is set anew for each file, so the caller gets that of the last one; errors of
            // earlier files remain in the tally and in the list.
            result = 0;
            break;
        case TargetState::Unreadable:
            // Said as for a file that cannot be opened: the box tells why.
            ErrorBox(static_cast<int>(queried), target.c_str(), 0);
            outcome = CompareOutcome::Error;
            result = static_cast<int>(queried);
            break;
        case TargetState::File:
            result = 0;
            // Different sizes settle the matter without opening either file.
            if (status.cbFile != sourceSize) {
                outcome = CompareOutcome::DifferentSizes;
                break;
            }
            WinPutCentered(w, ShortenPath(target, 66), 4, w->attr);
            WinPutStr(w, "Bytes compared", 6, 30, w->attr);
            result = CompareFiles(source, target, 0, mismatch);
            // The cancel code is not 0 either, so it must be tested before the errors. For those,
            // CompareFiles has already shown its box.
            if (result == RC_CANCELLED) outcome = CompareOutcome::Cancelled;
            else if (result != 0) outcome = CompareOutcome::Error;
            else if (mismatch >= 0) outcome = CompareOutcome::Mismatch;
            break;
        }
        switch (outcome) {
        case CompareOutcome::Equal: ++tally.ok; break;
        case CompareOutcome::Mismatch:
        case CompareOutcome::DifferentSizes: ++tally.different; break;
        case CompareOutcome::NotFound: ++tally.missing; break;
        case CompareOutcome::Error: ++tally.errors; break;
        case CompareOutcome::Cancelled: tally.cancelled = true; break;
        }
        // The target size matters for the different-sizes text alone, and in that case the query
        // has filled it.
        PickDescAddText(*desc, CompareResultLine(outcome, mismatch, sourceSize, status.cbFile, source));
    }
    // The comparing box goes before the results come up. After a cancel the list is still shown,
    // with the files done so far.
    ComparingBox(0);
    desc->footer = FooterOf(tally);
    PickList(*desc);
    PickDescFree(desc);
    screen.Restore();
    return result;
}

// ---- The file panel's row --------------------------------------------------------------------

namespace {

// Ctrl+F6: the marked files (the pre-dispatch group has made sure there are some)
// against the other panel's directory.
void CmdCompare()
{
    PanelState& p = ActivePanelState();
    if (!p.entries) return;
    // The panels are numbered 1 and 2, so 3 - ActivePanel is the other one. Its path is the text
    // the dialog starts with, which the user can change.
    CompareWithDirectory(*p.entries, p.count, Panels[3 - ActivePanel].path);
}

constexpr Command Rows[] = {
    {KEY_CTRL_F6, When::Entries, CmdCompare},
};

}  // namespace

CommandTable CompareCommands() { return Rows; }
