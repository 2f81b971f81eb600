// Deleting files and directory trees (see fileops/delete.h for the order).
#include "fileops/delete.h"

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "fileops/confirm.h"
#include "fileops/copy.h"
#include "fileops/pathnames.h"
#include "fileops/questions.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "ui/box.h"
#include "ui/progress.h"

std::string LastDeleteDir;

namespace {

constexpr std::uint16_t AllQuestionButtons = SB_YES | SB_REST | SB_NO | SB_CANCEL;

// When the box's texts were drawn last; 0: not yet in this box. A tree of many small
// files would otherwise spend more on the box than on the files.
std::uint32_t DrawnAt = 0;

void ShowDeleting(const std::string& name)
{
    Window* w = DeletingWindow;
    if (!w) return;
    const std::uint32_t now = DosMilliseconds();
    if (DrawnAt != 0 && now - DrawnAt < CopyDrawIntervalMs) return;
    DrawnAt = now == 0 ? 1 : now;
    std::string dir = DirectoryPart(name);
    dir = IsAbsoluteName(dir) ? WithoutTrailingSlash(dir) : WithoutTrailingSlash(JoinName(CurrentDirectoryPath(), dir));
    const auto width = static_cast<std::size_t>(w->width - 2);
    if (dir != LastDeleteDir) {
        WinClearRect(w, 2, 1, 2, w->width - 1, w->attr);
        WinPutCentered(w, ShortenPath(dir, width), 2, w->attr);
        LastDeleteDir = dir;
    }
    WinClearRect(w, 4, 1, 4, w->width - 1, w->attr);
    WinPutCentered(w, ShortenPath(LastComponent(name), width), 4, w->attr);
}

bool Answered(KeyCode key) { return key == 'Y'; }

// Deletes again after a failure, as long as the user asks for it.
int DeleteRetrying(const std::string& name)
{
    for (;;) {
        const APIRET rc = DosDelete(name);
        if (rc == NO_ERROR) return 0;
        if (!Answered(ErrorBox(static_cast<int>(rc), name.c_str(), EB_RETRY))) return static_cast<int>(rc);
    }
}

// One removal of a directory tree, fed by a walk: a directory's entries come in their
// listing order, and the walk hands over each subdirectory's own listing just when the
// loop reaches it, so each directory is emptied exactly in that order.
class TreeRemoval {
public:
    explicit TreeRemoval(HWALK walk) : walk_(walk) {}
    int Level(const WalkDir& dir);

private:
    HWALK walk_;
};

int TreeRemoval::Level(const WalkDir& dir)
{
    if (dir.rc != NO_ERROR) {
        // Not listed (whole or in part): this directory and those above stay.
        ErrorBox(static_cast<int>(dir.rc), dir.achPath.c_str(), 0);
        return static_cast<int>(dir.rc);
    }
    for (const WalkEntry& e : dir.entries) {
        const std::string path = JoinName(dir.achPath, e.achName);
        int rc = 0;
        if (e.fsWalk == WALK_ENTERED) {
            WalkDir sub;
            if (const APIRET next = DosWalkNext(walk_, sub); next != NO_ERROR) {
                ErrorBox(static_cast<int>(next), path.c_str(), 0);
                return static_cast<int>(next);
            }
            rc = Level(sub);
        } else if (e.fsWalk == WALK_NOT_ENTERED) {
            // Another file system mounted inside the tree (or the tree itself mounted
            // again) is not emptied: only a directory that is empty goes.
            if (const APIRET gone = DosRmDir(path); gone != NO_ERROR) {
                ErrorBox(static_cast<int>(gone), path.c_str(), 0);
                rc = static_cast<int>(gone);
            }
        } else {
            // A file, or a link of any kind, which goes as the link.
            rc = DeleteFile(path);
            if (rc > 0) ErrorBox(rc, path.c_str(), 0);
        }
        if (rc != 0) return rc;
    }
    if (const APIRET rc = DosRmDir(dir.achPath); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), dir.achPath.c_str(), 0);
        return static_cast<int>(rc);
    }
    return 0;
}

bool IsDotName(const std::string& name)
{
    const std::string_view last = LastComponent(name);
    return last == "." || last == "..";
}

}  // namespace

DeletingScope::DeletingScope()
{
    LastDeleteDir.clear();
    DrawnAt = 0;
    DeletingBox(1);
}

DeletingScope::~DeletingScope()
{
    DeletingBox(0);
    screen_.Restore();
}

int DeleteFile(const std::string& name)
{
    ShowDeleting(name);
    if ((EscPending() || CancelClicked(ProgressButtons)) && AskContinue() != 1) return RC_CANCELLED;
    const APIRET rc = DosDelete(name);
    if (rc == NO_ERROR) return 0;
    std::uint16_t attr = 0;
    const bool readOnly = DosQFileMode(name, attr) == NO_ERROR && (attr & FILE_READONLY);
    if (!readOnly) {
        if (!Answered(ErrorBox(static_cast<int>(rc), name.c_str(), EB_RETRY))) return static_cast<int>(rc);
        return DeleteRetrying(name);
    }
    KeyCode answer = 'Y';
    if (ConfirmOn && BatchConfirm == 1) {
        answer = AskQuestion(TrimRight(name) + "||Attribute is READ ONLY ||DELETE ?", AttrError, 70, 12,
                             AllQuestionButtons, SB_NO);
        if (answer == 'R') {
            BatchConfirm = 0;
            answer = 'Y';
        }
    }
    if (answer != 'Y') return -answer;
    if (const APIRET cleared = DosSetFileMode(name, 0); cleared != NO_ERROR) {
        ErrorBox(static_cast<int>(cleared), "CHANGE ATTRIBUTES", 0);
        return static_cast<int>(cleared);
    }
    return DeleteRetrying(name);
}

int RemoveTree(const std::string& name)
{
    // A link goes as the link: what it points to is no part of the tree.
    FileStatus status;
    if (DosQPathInfo(name, 1, status) == NO_ERROR && (status.attrFile & FILE_LINK)) {
        if (const APIRET rc = DosRmDir(name); rc != NO_ERROR) {
            ErrorBox(static_cast<int>(rc), name.c_str(), 0);
            return static_cast<int>(rc);
        }
        return 0;
    }
    HWALK walk = 0;
    // Attributes from the mode bits are enough: the read-only question is asked only
    // when a delete has failed.
    if (const APIRET rc = DosWalkOpen(name, WalkOptions{WALK_EAS_NONE, 0, false}, walk); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), name.c_str(), 0);
        return static_cast<int>(rc);
    }
    WalkDir top;
    int result = 0;
    if (const APIRET rc = DosWalkNext(walk, top); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), name.c_str(), 0);
        result = static_cast<int>(rc);
    } else {
        result = TreeRemoval(walk).Level(top);
    }
    DosWalkClose(walk);
    return result;
}

int DeleteEntry(const std::string& name, std::uint16_t attr, int inBatch)
{
    if (inBatch == 0) BatchConfirm = 1;
    if (attr & FILE_DIRECTORY) {
        if (IsDotName(name)) return -1;
        // A directory is asked about even with ConfirmOn off: only "Rest without
        // confirm" of this batch spares the question.
        if (BatchConfirm == 1) {
            const KeyCode answer = AskQuestion(name + "||Delete directory including all files ?", AttrError, 70, 10,
                                               AllQuestionButtons, SB_NO);
            if (answer == 'R') BatchConfirm = 0;
            else if (answer != 'Y') return -answer;
        }
        return RemoveTree(name);
    }
    if (ConfirmOn && BatchConfirm == 1) {
        const KeyCode answer = AskQuestion(name + "|| Delete File ?", AttrError, 70, 10,
                                           inBatch ? AllQuestionButtons : SB_YES | SB_NO | SB_CANCEL, SB_NO);
        if (answer == 'R') BatchConfirm = 0;
        else if (answer == KEY_ESC) return RC_CANCELLED;
        else if (answer != 'Y') return -1;
    }
    return DeleteFile(name);
}

int DeleteDirectory(const std::string& path)
{
    DeletingScope box;
    return DeleteEntry(path, FILE_DIRECTORY, 0);
}
