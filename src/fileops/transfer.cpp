// Copy, move and get (see fileops/transfer.h for the order of each).
#include "fileops/transfer.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/messages.h"
#include "base/pathlist.h"
#include "base/shared.h"
#include "console/console.h"
#include "ea/ea.h"
#include "fileops/confirm.h"
#include "fileops/copy.h"
#include "fileops/pathnames.h"
#include "fileops/pathpick.h"
#include "fileops/questions.h"
#include "fileops/transfer_internal.h"
#include "os2/dosfile.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"
#include "ui/progress.h"

std::string LastCopyTarget;
std::string LastCopySource;
std::string LastMoveTarget;
std::string CopySourceName;

namespace {

// Room for the target text; Add Source also tests against it, so the joined text stays shorter
// than 260 characters.
constexpr std::size_t TargetLength = 260;
// The fields take what OS/2 names hold, and "/" for the host paths Linux users type.
constexpr const char* CopyMask = "@C@S60@9@X$ (){}-_!@$&'#%~.:\\?*/";
constexpr const char* MoveMask = "@C@S54@9@X$ (){}-_!@$&'#%~.:\\/";
constexpr const char* GetMask = "@C@9@X$ (){}-_!@$&'#%~.:\\*?/";
// Ctrl+Ins: 256 + its scan code.
constexpr KeyCode KeyCtrlIns = 402;
// Search attributes for listing a directory in tree copies and moves: without these bits,
// subdirectories and hidden or system files would be missed.
constexpr std::uint16_t TreeAttributes = FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;
// The bits handed on to DosSetFileMode; masking with them drops the directory and link bits a
// status can also carry.
constexpr std::uint16_t KeptAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

bool Answered(KeyCode key) { return key == 'Y'; }

bool IsDot(std::string_view name)
{
    // Only the last component counts, so "C:\DIR\.." is caught as well as a plain "..".
    const std::string_view last = LastComponent(name);
    return last == "." || last == "..";
}

// Puts text into a field's buffer, padded with blanks to the buffer's length, so that
// nothing of the old text stays visible.
void FillField(char* field, const std::string& text)
{
    // The field's width is taken from its terminator, so the buffer must still be blank-padded to
    // full width; longer text is cut there and the terminator stays in place.
    const std::size_t length = std::strlen(field);
    std::memset(field, ' ', length);
    std::memcpy(field, text.data(), std::min(text.size(), length));
}

// The target field of the copy and move dialogs, its aids handled before the field
// editor sees their keys. Returns Enter or Esc; text holds the field, trimmed.
KeyCode EditTarget(std::string& text, const std::string& title, bool copy, bool addSource)
{
    // The form edits this buffer in place, so it has to outlive RunForm; the result is read back
    // from it at the end.
    std::vector<char> field = FieldBuffer(text, TargetLength);
    Button* first = AddButton(nullptr, copy ? "~Execute~" : " ~Execute~ ", KEY_ENTER, 0, 0, BF_DEFAULT);
    Button* last = AddButton(first, "~Tree", KEY_ALT_T, 0, 0, 0);
    last = AddButton(last, copy ? "~F4~ Path List" : " ~F4~ Path List ", KEY_F4, 0, 0, 0);
    if (addSource) last = AddButton(last, "~Ctrl-Ins~ Add Source", KeyCtrlIns, 0, 0, 0);
    AddButton(last, copy ? "~Cancel~" : " ~Cancel~ ", KEY_ESC, 0, 0, 0);

    Window* win = OpenDialog(title, 70, 11, first);
    WinPutStr(win, "To:", 4, 4, win->attr);

    // Runs inside RunForm and captures locals by reference. Returning 0 uses the key up, KEY_END
    // moves the cursor behind the new text, and other keys go on unchanged.
    auto handler = [&](KeyCode key, char* edited, int) -> KeyCode {
        if (key == KEY_ALT_T) {
            std::string chosen = TrimRight(edited);
            const std::string before = chosen;
            PickTreeDirectory(chosen);
            // An unchanged text is how a picker that chose nothing shows itself, since it returns
            // no key.
            if (chosen == before) return 0;
            FillField(edited, chosen);
            return KEY_END;
        }
        if (key == KEY_F4) {
            std::string chosen = TrimRight(edited);
            if (PickFromPathList(chosen) != KEY_ENTER) return 0;
            FillField(edited, chosen);
            // The move dialog leaves the cursor where it was.
            return copy ? KEY_END : 0;
        }
        if (key == KeyCtrlIns && addSource) {
            // The name is appended with no separator: "D:\OUT\" and "A.TXT" give "D:\OUT\A.TXT". A
            // result that would not fit is dropped whole rather than cut to a wrong name.
            const std::string added = TrimRight(edited) + CopySourceName;
            if (added.size() < TargetLength) FillField(edited, added);
            return KEY_END;
        }
        return key;
    };
    BeginForm(AttrField, AttrFieldActive, first, handler);
    WinEditField(win, field.data(), 4, 8, copy ? CopyMask : MoveMask);
    const KeyCode key = RunForm(1);
    WinClose(win, 1);
    WinFree(win);
    FreeButtons(first);
    text = TrimRight(field.data());
    // Whatever else closed the form counts as Esc, so callers need to test for one key only.
    return key == KEY_ENTER ? KEY_ENTER : KEY_ESC;
}

// The path list keeps directories, as full paths: a relative one would name another
// place when it is picked from another directory.
void RememberTarget(const std::string& currentDir, const std::string& target)
{
    // "D:\OUT\*.BAK" is reduced to its directory part; a target that names a file fails the
    // IsDirectory test and is not remembered.
    const std::string dir = HasWildcards(target) ? DirectoryPart(target) : target;
    if (dir.empty() || IsDeviceName(dir) || !IsDirectory(dir)) return;
    PathListAdd(WithoutTrailingSlash(FullName(currentDir, dir)));
}

// The entries a command acts on: the marked ones or the one under the cursor.
std::vector<int> ChosenEntries(const EntryArray& entries, int cursorIndex, int count, bool marked)
{
    std::vector<int> chosen;
    for (int i = 1; i <= count; ++i) {
        const FileEntry& e = entries[i];
        // Entries emptied by an earlier move are passed over here, and "." and ".." are never
        // acted on even when marked.
        if (!e.name || e.name->empty() || IsDot(*e.name)) continue;
        if (marked ? e.marked != 0 : i == cursorIndex) chosen.push_back(i);
    }
    return chosen;
}

// One file of a copy batch, with the overwrite question while ConfirmOn and
// BatchConfirm hold (never for a device). answer: the question's key, 0 without one;
// "Rest without confirm" ends the questions of the batch.
int CopyAsking(const std::string& source, const std::string& target, int inBatch, KeyCode& answer)
{
    answer = 0;
    // BatchConfirm is shared by the whole command: the dialogs set it to 1 at their start, and
    // clearing it on 'R' also silences the files of later directories in the same batch.
    if (!ConfirmOn || BatchConfirm != 1 || IsDeviceName(target)) return CopyOneFile(source, target);
    const int rc = CopyOneFileConfirmed(source, target, inBatch, answer);
    if (answer == 'R') BatchConfirm = 0;
    return rc;
}

// ---- The tree copy -----------------------------------------------------------------------

class TreeCopy {
public:
    // base must end with '\' or ':' (CopyTree sees to it), because its length is cut from the
    // front of each full source path to get the part below the target.
    explicit TreeCopy(std::string base) : base_(std::move(base)) {}
    int Level(const std::string& source, const std::string& targetDir, bool top);

private:
    void ShowSource(const std::string& source) const;
    std::string base_;  // the directory the copied one is in, with '\'
};

void TreeCopy::ShowSource(const std::string& source) const
{
    Window* w = CopyingWindow;
    if (!w) return;
    WinClearRect(w, 2, 1, 2, w->width - 1, w->attr);
    WinPutCentered(w, ShortenPath(source, static_cast<std::size_t>(w->width - 2)), 2, w->attr);
}

// Copies one directory and calls itself for those below. targetDir stays the same at each depth;
// the place of a directory or file comes from its full source path, not from its parent's
// destination.
int TreeCopy::Level(const std::string& source, const std::string& targetDir, bool top)
{
    // With base_ "C:\WORK\", source "C:\WORK\SRC\SUB" and targetDir "D:\OUT", dest is
    // "D:\OUT\SRC\SUB". The min keeps substr within a source shorter than the base.
    const std::string dest = JoinName(targetDir, std::string_view(source).substr(std::min(base_.size(), source.size())));
    // Tested before CreatePath, so a refused copy creates nothing. Once the top directory has
    // passed, the levels below need no test of their own.
    if (top && TargetInsideSource(source, dest)) {
        ShowProgramMessage(MSG_TREE_COPY_INTO_SOURCE, "", 0);
        return 1;
    }
    CreatePath(source, dest);  // a failure shows up in the copies that follow
    ShowSource(source);
    std::vector<FileFindBuf> found;
    // ERROR_NO_MORE_FILES only means an empty directory. The names are collected before anything
    // is copied, so the loop runs over a fixed list.
    if (const APIRET rc = DosFindAll(JoinName(source, "*"), TreeAttributes, 1, found);
        rc != NO_ERROR && rc != ERROR_NO_MORE_FILES) {
        ErrorBox(static_cast<int>(rc), "DosFindFirst()", 0);
        return static_cast<int>(rc);
    }
    int result = 0;
    for (const FileFindBuf& f : found) {
        if (result != 0) break;
        if (f.achName == "." || f.achName == "..") continue;
        const std::string path = JoinName(source, f.achName);
        if (f.attrFile & FILE_DIRECTORY) {
            if (f.attrFile & FILE_LINK) {
                // What a link leads to is no part of the tree, and may hold the tree itself.
                const KeyCode answer = AskQuestion(path + "||is a link to a directory: it is not copied||Continue ?",
                                                   AttrError, 60, 10, SB_YES | SB_NO, SB_YES);
                if (!Answered(answer)) result = RC_CANCELLED;
                continue;
            }
            result = Level(path, targetDir, false);
            // The deeper level has put its own path in the window, so this one is shown again
            // before its next file.
            ShowSource(source);
            // A deeper level that stopped ends this one too, without a second "Continue ?" for the
            // same failure.
            if (result != 0) return result;
            continue;
        }
        const std::string target = JoinName(targetDir, std::string_view(path).substr(base_.size()));
        KeyCode answer = 0;
        result = CopyAsking(path, target, 1, answer);
        // Esc, at the overwrite question or typed during the copy, replaces the copy's own result
        // with RC_CANCELLED. It then passes through AskContinue like an error, and going on there
        // clears it.
        if (answer == KEY_ESC) result = RC_CANCELLED;
        if (EscPending()) result = RC_CANCELLED;
        if (result != 0 && AskContinue() == 1) result = 0;
    }
    return result;
}

// ---- Moves -------------------------------------------------------------------------------

// The "Moving: " box of a move that failed, with "Continue ?": 0 goes on, else the
// result that stops the moves (78 No, -27 Esc).
int AskMoveContinue(int rc, const std::string& name)
{
    const KeyCode key = ErrorBox(rc, ("Moving: " + name).c_str(), EB_CONTINUE);
    if (key == 'Y') return 0;
    // 'N' and RC_CANCELLED are kept apart because MoveDialog hands either to its caller as the
    // reason for stopping.
    return key == KEY_ESC ? RC_CANCELLED : 'N';
}

}  // namespace

// ---- What the tests reach -----------------------------------------------------------------

bool TargetInsideSource(const std::string& source, const std::string& dest)
{
    // Both texts get a closing '\' so that only whole names match: "C:\A\" is not found in
    // "C:\AB\", but is found in "C:\A\B\" and in itself.
    std::string s = WithoutTrailingSlash(source);
    if (s.empty() || s.back() != '\\') s += '\\';
    std::string d = WithoutTrailingSlash(dest);
    if (d.empty() || d.back() != '\\') d += '\\';
    UpperText(s);
    UpperText(d);
    // When only the source has a drive, it is dropped: "C:\A\" becomes "\A\", which can match a
    // destination typed as "\A\B".
    if (!(d.size() > 1 && d[1] == ':') && s.size() > 1 && s[1] == ':') s.erase(0, 2);
    if (d.find(s) != std::string::npos) return true;
    // The same directory under another name (another drive letter on it, a link).
    for (std::string p = WithoutTrailingSlash(dest);;) {
        bool same = false;
        if (DosQSameFile(source, p, same) == NO_ERROR && same) return true;
        const std::string up = WithoutTrailingSlash(DirectoryPart(p));
        // No parent, or a parent equal to the path itself, means the root has been passed without
        // a match.
        if (up.empty() || up == p) return false;
        p = up;
    }
}

// Stands in for DosMove across file systems. The checks come before anything is created, so a
// refusal here leaves both sides untouched, and the code goes back for the caller to show.
int MoveAcross::Entry(const std::string& from, const std::string& to)
{
    FileStatus status;
    if (DosQPathInfo(from, 1, status) != NO_ERROR) return ERROR_FILE_NOT_FOUND;
    // As DosMove: an existing target is never replaced.
    FileStatus existing;
    if (DosQPathInfo(to, 1, existing) == NO_ERROR) return ERROR_ACCESS_DENIED;
    if (status.attrFile & FILE_LINK) return ERROR_NOT_SAME_DEVICE;  // a link cannot be made there
    if (status.attrFile & FILE_DIRECTORY) {
        // Names in the current directory may come in plain, so both are made full before they are
        // compared.
        if (TargetInsideSource(FullName(CurrentDirectoryPath(), from), FullName(CurrentDirectoryPath(), to)))
            return ERROR_ACCESS_DENIED;
        return Tree(from, to, status, true);
    }
    return File(from, to, status);
}

void MoveAcross::OpenWindow()
{
    // A window that is already open belongs to someone else or to an earlier entry of this
    // command; opened_ is set only by the call that opens it, so the destructor closes no other's
    // window.
    if (CopyingWindow) return;
    BeginCopyBatch();
    CopyingBox(1);
    opened_ = true;
}

MoveAcross::~MoveAcross()
{
    if (opened_) CopyingBox(0);
}

// before must be the source's status from just ahead of the copy: it is the measure for both the
// source and the copy afterwards.
int MoveAcross::File(const std::string& from, const std::string& to, const FileStatus& before)
{
    OpenWindow();
    int rc = CopyOneFile(from, to);
    if (rc == 0) {
        // The source goes only when the copy holds all of it: a copy that was skipped,
        // or a source that changed while it was copied, keeps the source.
        FileStatus after, copy;
        // Three things must hold before the delete: the copy exists, the source still has its old
        // size and last write, and the copy has that size too. A 500-byte source with a 300-byte
        // copy gives ERROR_SHARING_VIOLATION and stays.
        if (DosQPathInfo(to, 1, copy) != NO_ERROR) rc = ERROR_ACCESS_DENIED;
        else if (DosQPathInfo(from, 1, after) != NO_ERROR || after.cbFile != before.cbFile ||
                 after.fdateLastWrite != before.fdateLastWrite || after.ftimeLastWrite != before.ftimeLastWrite ||
                 copy.cbFile != before.cbFile)
            rc = ERROR_SHARING_VIOLATION;
        if (rc == 0) {
            APIRET gone = DosDelete(from);
            // A read-only file refuses deletion, so the bit is cleared for a second try; if that
            // fails too, the old attributes are put back and the source is as it was.
            if (gone != NO_ERROR && (before.attrFile & FILE_READONLY)) {
                DosSetFileMode(from, static_cast<std::uint16_t>(before.attrFile & KeptAttributes & ~FILE_READONLY));
                gone = DosDelete(from);
                if (gone != NO_ERROR) DosSetFileMode(from, static_cast<std::uint16_t>(before.attrFile & KeptAttributes));
            }
            if (gone == NO_ERROR) return 0;
            rc = static_cast<int>(gone);
        }
    }
    if (rc == RC_CANCELLED) return rc;  // the engine has removed its partial copy
    // The source stays as it was: so does the place the copy went to.
    FileStatus left;
    // Entry has found no such target, and Tree works in a directory it has just made, so a file
    // found here is taken to be this move's own copy.
    if (DosQPathInfo(to, 1, left) == NO_ERROR && !(left.attrFile & FILE_DIRECTORY)) {
        // The copy may have taken over the read-only bit, which would make the delete fail.
        DosSetFileMode(to, 0);
        DosDelete(to);
    }
    return rc;
}

// Makes the new directory, moves the contents one by one, then removes the emptied source. With
// top set, a failure to make or remove the directory is returned for the caller's box; deeper down
// it is asked about here and becomes MoveIncomplete.
int MoveAcross::Tree(const std::string& from, const std::string& to, const FileStatus& status, bool top)
{
    // DosMkDir fails on an existing directory, so a tree is never merged into one that was there
    // before.
    if (const APIRET rc = DosMkDir(to); rc != NO_ERROR) {
        if (top) return static_cast<int>(rc);
        const int stop = AskMoveContinue(static_cast<int>(rc), from);
        if (stop != 0) return stop;
        return MoveIncomplete;
    }
    CopyEAs(from, to);
    std::vector<FileFindBuf> found;
    bool whole = true;
    if (const APIRET rc = DosFindAll(JoinName(from, "*"), TreeAttributes, 1, found);
        rc != NO_ERROR && rc != ERROR_NO_MORE_FILES) {
        const int stop = AskMoveContinue(static_cast<int>(rc), from);
        if (stop != 0) return stop;
        // An unreadable listing may hide entries, so the source directory must not be removed even
        // though the loop has nothing to do.
        whole = false;
    }
    for (const FileFindBuf& f : found) {
        if (f.achName == "." || f.achName == "..") continue;
        const std::string source = JoinName(from, f.achName);
        const std::string target = JoinName(to, f.achName);
        int rc = 0;
        if (f.attrFile & FILE_LINK) {
            // No copy is tried for a link; the code falls through to the question below, and the
            // link keeps its parent directory in place.
            rc = ERROR_NOT_SAME_DEVICE;
        } else if (f.attrFile & FILE_DIRECTORY) {
            FileStatus sub;
            // Queried afresh for each entry, as File compares the source with this status after
            // copying.
            rc = static_cast<int>(DosQPathInfo(source, 1, sub));
            if (rc == 0) rc = Tree(source, target, sub, false);
            // The user has already answered for the failure inside, so it only marks this
            // directory as incomplete and brings no second box.
            if (rc == MoveIncomplete) {
                whole = false;
                continue;
            }
            // A stop from below goes straight up; what has been moved so far stays at the target.
            if (rc == RC_CANCELLED || rc == 'N') return rc;
        } else {
            FileStatus file;
            rc = static_cast<int>(DosQPathInfo(source, 1, file));
            if (rc == 0) rc = File(source, target, file);
            if (rc == RC_CANCELLED) return rc;
        }
        if (rc != 0) {
            const int stop = AskMoveContinue(rc, source);
            if (stop != 0) return stop;
            whole = false;
        }
    }
    // The copy gets the directory's dates, attribute word and host metadata last, as
    // its contents no longer change.
    DosSetPathInfo(to, 1, status);
    // Set after the contents, since a directory's dates can change with each file made in it.
    DosSetFileMode(to, static_cast<std::uint16_t>(status.attrFile & KeptAttributes));
    DosCopyMetadata(from, to);
    // Something still lies in the source, so it is kept. The new directory stays as well, holding
    // the entries that did move.
    if (!whole) {
        return MoveIncomplete;
    }
    if (const APIRET rc = DosRmDir(from); rc != NO_ERROR) {
        if (top) return static_cast<int>(rc);
        const int stop = AskMoveContinue(static_cast<int>(rc), from);
        if (stop != 0) return stop;
        return MoveIncomplete;
    }
    return 0;
}

int MoveAcross::Move(const std::string& from, const std::string& to)
{
    // DosMove is tried first and its answer is final, success or error, unless it reports another
    // device; only then is anything copied.
    const APIRET rc = DosMove(from, to);
    if (rc != ERROR_NOT_SAME_DEVICE) return static_cast<int>(rc);
    return Entry(from, to);
}

// ---- The dialogs ---------------------------------------------------------------------------

int CopyTree(const std::string& currentDir, const std::string& dirName, const std::string& target)
{
    const std::string targetDir = WithoutTrailingSlash(FullName(currentDir, target));
    const std::string source = WithoutTrailingSlash(FullName(currentDir, dirName));
    // The base is what lies in front of the directory's own name: "SRC" in "C:\WORK" gives
    // "C:\WORK\", and "C:\A\B\SRC" gives "C:\A\B\". Either way the copy lands in target\SRC.
    const std::string base = IsAbsoluteName(dirName) ? DirectoryPart(source) : JoinName(currentDir, "");
    return TreeCopy(base.empty() || base.back() == '\\' || base.back() == ':' ? base : base + '\\')
        .Level(source, targetDir, true);
}

int CopyDialog(EntryArray& entries, int cursorIndex, int count, const std::string& defaultTarget,
               const std::string& currentDir, KeyCode mode)
{
    ScreenCopy screen;
    // Turns the questions on again after a "Rest without confirm" given in an earlier batch.
    BatchConfirm = 1;
    const bool marked = mode != 'C';
    const FileEntry& cursor = std::as_const(entries)[cursorIndex];
    CopySourceName = EntryName(cursor);
    std::string title = marked ? std::string("Copy tagged Files/Directories")
                               : "Copy: " + std::string((cursor.attr & FILE_DIRECTORY) ? "\\" : "") + CopySourceName;
    if (title.size() > 50) title = title.substr(0, 50) + " ...";

    std::string target = TrimRight(defaultTarget);
    // A host path that cannot be taken brings the field back with the typed text. Blank text
    // returns before the tests below look at the last character of target.
    for (;;) {
        const KeyCode key = EditTarget(target, title, true, !marked);
        screen.Restore();
        if (key == KEY_ESC) return RC_CANCELLED;
        if (target.empty()) return 0;
        if (TakeHostPath(target) == 0) break;
    }
    const std::vector<int> chosen = ChosenEntries(entries, cursorIndex, count, marked);
    const bool wild = HasWildcards(target);

    int result = 0;
    // A single file with a new name raises no question: it is simply copied to that name. Several
    // marked files, or a closing '\', need a directory, so CreatePath makes it after a Yes.
    if (!wild && !IsDirectory(target) && target.back() != ':') {
        std::string question;
        if (target.back() == '\\') question = "Path Does Not Exist|| Create ?";
        else if (marked && !IsDeviceName(target) && chosen.size() > 1)
            question = "Multiple Files Selected And Target Is No Directory||Create ?";
        if (!question.empty()) {
            const std::string text = "Target: " + ShortenPath(target, 56) + "||" + question;
            result = Answered(AskQuestion(text, AttrWindow, 68, 9, SB_YES | SB_NO | SB_CANCEL, SB_YES))
                         ? CreatePath(std::string(), target)
                         : -1;
        }
    }
    // The closing '\' tells the loop below that target is a directory: "D:\OUT\" plus "A.TXT"
    // makes "D:\OUT\A.TXT". It comes after the question so that a directory just created gets it
    // too.
    if (!wild && target.back() != '\\' && IsDirectory(target)) target += '\\';
    LastCopyTarget = target;
    if (result != 0) return result;

    // The notice is for the first directory only and ends the loop. For SRC and target "D:\OUT\"
    // it shows "D:\OUT\SRC\...".
    for (int i : chosen) {
        const FileEntry& e = entries[i];
        if (!(e.attr & FILE_DIRECTORY)) continue;
        std::string text = "At Least One Directory For Copy Selected !||First Target Path Will Be:||";
        if (!IsAbsoluteName(target)) text += JoinName(currentDir, "");
        text += JoinName(JoinName(target, LastComponent(EntryName(e))), "...") + "||";
        if (!Answered(AskQuestion(text, AttrWindow, 44, 14, SB_YES | SB_NO | SB_CANCEL, SB_YES))) return RC_CANCELLED;
        break;
    }

    BeginCopyBatch();
    CopyingBox(1);
    for (int i : chosen) {
        if (result != 0) break;
        const FileEntry& e = entries[i];
        const std::string name = EntryName(e);
        if (e.attr & FILE_DIRECTORY) {
            result = CopyTree(currentDir, name, target);
        } else {
            const std::string source = FullName(currentDir, name);
            LastCopySource = source;
            const std::string part(LastComponent(name));
            std::string file;
            if (wild) {
                std::string edited;
                // The target's last part works as an edit pattern on the source name: "REPORT.TXT"
                // with "*.BAK" gives "REPORT.BAK", and the target's directory is put in front
                // again.
                if (const APIRET rc = DosEditName(1, part, std::string(LastComponent(target)), edited); rc != NO_ERROR) {
                    ErrorBox(static_cast<int>(rc), target.c_str(), 0);
                    result = static_cast<int>(rc);
                } else {
                    file = DirectoryPart(target) + edited;
                }
            } else {
                file = target.back() == '\\' || target.back() == ':' ? target + part : target;
            }
            if (result == 0) {
                KeyCode answer = 0;
                result = CopyAsking(source, file, marked ? 1 : 0, answer);
                // Leaves before the "Continue ?" below, so Esc at the overwrite question ends the
                // batch without another box.
                if (answer == KEY_ESC) break;  // the batch ends here
            }
        }
        // Only positive results, the error codes, can be continued past; RC_CANCELLED is negative
        // and ends the loop. Without marked entries there is nothing to go on with.
        if (result > 0 && marked && AskContinue() == 1) result = 0;
    }
    CopyingBox(0);
    RememberTarget(currentDir, target);
    screen.Restore();
    return result;
}

int GetFiles(const std::string& currentDir)
{
    BeginCopyBatch();
    ScreenCopy screen;
    BatchConfirm = 1;
    std::vector<char> field = FieldBuffer(LastCopySource, TargetLength);
    const int key = InputDialog(field.data(), 54, GetMask, "Filename:", "Get File(s)");
    if (key != 0 && key != -1) return RC_CANCELLED;
    std::string pattern = TrimRight(field.data());
    // Kept as typed, before TakeHostPath may change it, so the next Get offers the same text.
    LastCopySource = pattern;
    if (pattern.empty()) return 0;
    if (TakeHostPath(pattern) != 0) return RC_CANCELLED;

    HDIR dir = HDIR_CREATE;
    FileFindBuf found;
    std::uint16_t n = 1;
    // FILE_DIRECTORY is left out of the attributes, so subdirectories that fit the pattern are not
    // returned.
    APIRET rc = DosFindFirst(pattern, dir, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM, found, n);
    if (rc != NO_ERROR) {
        // Nothing that matches is "file not found", not "no more files".
        const int shown = rc == ERROR_NO_MORE_FILES ? static_cast<int>(ERROR_FILE_NOT_FOUND) : static_cast<int>(rc);
        ErrorBox(shown, pattern.c_str(), 0);
        return shown;
    }
    screen.Restore();
    CopyingBox(1);
    // The search returns bare names: for "D:\IN\*.C" the "D:\IN\" is put back in front of each
    // one.
    const std::string from = DirectoryPart(pattern);
    int result = 0;
    while (rc == NO_ERROR && result == 0) {
        const std::string source = from + found.achName;
        const std::string target = JoinName(currentDir, found.achName);
        KeyCode answer = 0;
        result = CopyAsking(source, target, 1, answer);
        if (answer == KEY_ESC) break;
        // Going on clears the error so that the loop condition lets the next file through;
        // otherwise it ends the loop and is returned.
        if (result != 0 && AskContinue() == 1) result = 0;
        if (EscPending()) break;
        // The count is both input and output of the search calls, so it is set to one entry again
        // before each.
        n = 1;
        rc = DosFindNext(dir, found, n);
    }
    DosFindClose(dir);
    CopyingBox(0);
    screen.Restore();
    return result;
}

int MoveDialog(EntryArray& entries, int cursorIndex, int count, std::string& target, KeyCode mode)
{
    ScreenCopy screen;
    const bool marked = mode != 'M';
    const std::string cursorName = EntryName(std::as_const(entries)[cursorIndex]);
    const std::string title =
        ShortenPath(marked ? std::string("Move Tagged Files/Directories") : "Move : " + cursorName, 50);
    std::string typed = TrimRight(target);
    for (;;) {
        const KeyCode key = EditTarget(typed, title, false, false);
        screen.Restore();
        if (key == KEY_ESC) return 1;
        if (typed.empty()) return RC_CANCELLED;
        if (TakeHostPath(typed) == 0) break;
    }
    // Written back only once a path has been accepted; Esc or a blank field leaves the caller's
    // text alone.
    target = typed;
    if (!IsDirectory(typed) && typed.back() != ':') {
        ShowProgramMessage(MSG_TARGET_NO_DIRECTORY, "", 0);
        return 1;
    }
    RememberTarget(CurrentDirectoryPath(), typed);

    // One object serves all the entries, so those that must be copied share a single window and
    // batch.
    MoveAcross across;
    int result = 0;
    if (!marked) {
        if (IsDot(cursorName)) return 0;
        const std::string to = JoinName(typed, LastComponent(cursorName));
        const int rc = across.Move(cursorName, to);
        // The empty name marks the entry as gone, and ChosenEntries will skip it from then on.
        if (rc == 0) SetEntryName(entries, "", cursorIndex);
        else if (rc == RC_CANCELLED || rc == 'N') result = rc;
        else if (rc != MoveIncomplete) {
            ErrorBox(rc, to.c_str(), 0);
            result = rc;
        }
    } else {
        ShowPleaseWait("Moving", AttrWindow);
        // The indices are collected before the first move, so emptying names on the way does not
        // disturb the loop.
        for (int i : ChosenEntries(entries, cursorIndex, count, true)) {
            const std::string name = EntryName(entries[i]);
            const int rc = across.Move(name, JoinName(typed, LastComponent(name)));
            if (rc == 0) {
                SetEntryName(entries, "", i);
            } else if (rc == RC_CANCELLED || rc == 'N') {
                result = rc;
            } else if (rc != MoveIncomplete) {
                // Yes gives 0 and the loop takes the next entry. MoveIncomplete needs no box here,
                // as its failure was asked about inside Tree, and the entry keeps its name.
                result = AskMoveContinue(rc, name);
            }
            if (result != 0) break;
        }
    }
    screen.Restore();
    return result;
}
