// Rename, case changes, attributes and Make Directory.
#include "fileops/entryops.h"

#include <vector>

#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "ea/ea.h"
#include "fileops/confirm.h"
#include "fileops/copy.h"
#include "fileops/pathnames.h"
#include "fileops/questions.h"
#include "os2/dosfile.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"
#include "ui/menu.h"

namespace {

constexpr std::size_t NameBoxLength = 254;
constexpr const char* RenameMask = "@9@X$(){}-_!@$&'#%~. ";
// Paths: the separators of both kinds and the drive's colon too.
constexpr const char* DirectoryMask = "@9@X$(){}-_!@$&'#%~. \\:/";

void ShowRenameError(APIRET rc) { ErrorBox(static_cast<int>(rc), "Function: RENAME", 0); }

}  // namespace

// The dialog edits a separate buffer, so text is assigned only after it returns 0; on any other
// result the caller's string is as it was.
int NameBox(std::string& text, const char* label, const std::string& oldName, bool makeDirectory)
{
    std::vector<char> field = FieldBuffer(text, NameBoxLength);
    const std::string title = makeDirectory ? std::string() : "Old Name: " + ShortenPath(TrimRight(oldName), 60);
    const int rc = InputDialog(field.data(), 55, makeDirectory ? DirectoryMask : RenameMask, label,
                               title.empty() ? nullptr : title.c_str());
    if (rc != 0) return -1;
    text = TrimRight(field.data());
    return 0;
}

int RenameEntry(const std::string& oldName, std::string& newName)
{
    // The box works on a copy, so newName is untouched when the box is left or DosMove fails.
    std::string typed = oldName;
    if (NameBox(typed, "New Name:", oldName, false) != 0) return -1;
    // A bare name stays beside the old one, also when that is an absolute path.
    if (!IsAbsoluteName(typed) && typed.find('\\') == std::string::npos) typed = DirectoryPart(oldName) + typed;
    if (typed != oldName) {
        if (const APIRET rc = DosMove(oldName, typed); rc != NO_ERROR) {
            ShowRenameError(rc);
            return static_cast<int>(rc);
        }
    }
    newName = typed;
    return 0;
}

int RenameCase(std::string& name, int toCase, int inBatch)
{
    if (inBatch == 0) BatchConfirm = 1;
    if (ConfirmOn && BatchConfirm == 1) {
        const std::string text = name + "||Rename to " + (toCase == 2 ? "upper" : "lower") + " case  ?";
        KeyCode answer = AskQuestion(text, AttrWindow, 70, 11,
                                     inBatch ? SB_YES | SB_REST | SB_NO | SB_CANCEL : SB_YES | SB_NO | SB_CANCEL,
                                     SB_YES);
        // "Rest" counts as Yes for this entry and clears BatchConfirm, which silences later calls
        // with inBatch 1; a call with inBatch 0 sets it again.
        if (answer == 'R') {
            BatchConfirm = 0;
            answer = 'Y';
        }
        if (answer == KEY_ESC) return RC_CANCELLED;
        if (answer != 'Y') return -1;
    }
    // Index where the last component starts: "C:\DIR\File.txt" has 15 characters and its last part
    // 8, so last is 7 and "C:\DIR\" keeps its case.
    const std::size_t last = name.size() - LastComponent(name).size();
    std::string part = name.substr(last);
    if (toCase == 2) UpperText(part);
    else LowerText(part);
    const std::string changed = name.substr(0, last) + part;
    if (const APIRET rc = DosMove(name, changed); rc != NO_ERROR) {
        ShowRenameError(rc);
        return static_cast<int>(rc);
    }
    // Reached only after DosMove succeeded, so on failure name still matches the entry on disk.
    name = changed;
    return 0;
}

int ChangeCaseOfMarked(EntryArray& entries, int count)
{
    ScreenCopy screen;
    // Set once for the whole batch, because RenameCase called with inBatch 1 leaves it alone;
    // otherwise a "Rest" answer from an earlier batch would still suppress the questions.
    BatchConfirm = 1;
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox("Change case of marked entries to", AttrWindow, 60, 9, r);
    Button* first = AddButton(nullptr, " ~Upper ", 'U', r.bottom - 3, 0, 0);
    Button* last = AddButton(first, " ~Lower ", 'L', r.bottom - 3, 0, 0);
    AddButton(last, " ~Cancel~ ", KEY_ESC, r.bottom - 3, 0, BF_DEFAULT);
    SetButtonStyle(4);
    LayoutButtons(first, 0, 0, 0, BL_FRAMED | BL_DISTRIBUTE);
    FlushKeys();
    FlushMouse();
    const KeyCode choice = WaitButton(first);
    FreeButtons(first);
    screen.Restore();
    if (choice != 'U' && choice != 'L') return 1;

    bool statusShown = false;
    for (int i = 1; i <= count; ++i) {
        // The status box is put up only once no more questions can come: at the first entry when
        // ConfirmOn is off, or at the entry after the one answered "Rest".
        if (!statusShown && (!ConfirmOn || BatchConfirm == 0)) {
            ShowMessage("Changing Case ...", AttrWindow, 0, 0);
            statusShown = true;
        }
        // Entries count from 1, so the loop includes count itself.
        FileEntry& e = entries[i];
        if (!e.marked || !e.name) continue;
        std::string name = *e.name;
        const int rc = RenameCase(name, choice == 'U' ? 2 : 1, 1);
        // RenameCase changed only the local copy; the list takes the new name here, and only after
        // a successful rename, so it stays in step with the disk.
        if (rc == 0) SetEntryName(entries, name, i);
        // Only Esc ends the batch; a declined or failed entry is passed over and the next one is
        // tried.
        if (rc == RC_CANCELLED) break;
    }
    screen.Restore();
    return 0;
}

int SetEntryAttributes(const std::string& name, std::uint16_t& attr, const std::string& text)
{
    const std::uint16_t old = attr;
    static constexpr struct {
        char letter;
        std::uint16_t bit;
    } Letters[] = {{'H', FILE_HIDDEN}, {'R', FILE_READONLY}, {'A', FILE_ARCHIVED}, {'S', FILE_SYSTEM}};
    for (const auto& l : Letters) {
        // The form with "-" must be tested first, since "-R" also contains "R". With "-R A", R is
        // cleared, A is set, and H and S keep their state because neither letter occurs.
        if (text.find(std::string("-") + l.letter) != std::string::npos) attr &= static_cast<std::uint16_t>(~l.bit);
        else if (text.find(l.letter) != std::string::npos) attr |= l.bit;
    }
    // The directory and link marks are the file system's, not the entry's to set.
    const auto word = static_cast<std::uint16_t>(attr & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED));
    // Only the masked word goes to the file system; attr keeps its directory and link marks for
    // the caller.
    if (const APIRET rc = DosSetFileMode(name, word); rc != NO_ERROR) {
        attr = old;
        const KeyCode key = ErrorBox(static_cast<int>(rc), ("Change Attribute: " + name).c_str(), 0);
        return key == KEY_ESC ? -1 : static_cast<int>(rc);
    }
    // EAs are removed only after the attributes were written, so if this step fails its code is
    // returned while attr keeps the new bits.
    if (text.find("-X") != std::string::npos) return static_cast<int>(DeleteAllEAs(name));
    return 0;
}

int MakeDirectory(const std::string& base)
{
    for (;;) {
        // Declared inside the loop, so each new try starts with an empty field.
        std::string text;
        if (NameBox(text, "Make Directory:", std::string(), true) != 0) return -1;
        if (TakeHostPath(text) != 0) continue;
        std::string path = text;
        // Only a drive makes the text independent of base; a leading backslash does not. With base
        // "C:\A", "\B" loses its backslash and gives "C:\A\B", while "D:\B" is used as typed.
        if (!base.empty() && !(path.size() > 1 && path[1] == ':'))
            path = JoinName(base, path.starts_with('\\') ? path.substr(1) : path);
        if (IsDirectory(path)) {
            ShowProgramMessage(MSG_DIRECTORY_EXISTS, path.c_str(), 0);
            continue;
        }
        if (CreatePath(std::string(), path) == 0) return 0;
    }
}
