// The copy engine (see fileops/copy.h for the order of one copy).
#include "fileops/copy.h"

#include <algorithm>

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "ea/ea.h"
#include "fileops/confirm.h"
#include "fileops/copy_internal.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "ui/box.h"
#include "ui/menu.h"
#include "ui/progress.h"

namespace {

FileComparer Comparer = nullptr;

// The attribute bits a copy carries (the directory and link marks are the layer's).
constexpr std::uint16_t CopiedAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
constexpr std::uint64_t RateThreshold = 100000;
constexpr std::int32_t RateWindowMs = 5000;

// A file handle of the layer that is closed when it goes.
class Handle {
public:
    Handle() = default;
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HFILE& Ref() { return hf_; }
    HFILE Get() const { return hf_; }
    bool Open() const { return open_; }
    void Opened() { open_ = true; }
    APIRET Close()
    {
        const APIRET rc = open_ ? DosClose(hf_) : APIRET{NO_ERROR};
        open_ = false;
        return rc;
    }

private:
    HFILE hf_ = 0;
    bool open_ = false;
};

bool IsSkippedSystemFile(const std::string& source)
{
    const std::string_view name = LastComponent(source);
    return name == "EA DATA. SF" || name == "SWAPPER.DAT";
}

bool Answered(KeyCode key) { return key == 'Y'; }

// Removes a target that must not stay (a cancelled or failed copy). A target that
// stays although it should not is said, unless it is a device that was never a file.
void RemoveTarget(const std::string& target, bool report)
{
    DosSetFileMode(target, 0);
    const APIRET rc = DosDelete(target);
    FileStatus left;
    if (rc != NO_ERROR && report && DosQPathInfo(target, 1, left) == NO_ERROR)
        ErrorBox(static_cast<int>(rc), (target + "||The incomplete copy could not be removed").c_str(), 0);
}

// The overwrite question of one copy, asked where the target turns out to exist (at
// most once, also over a restart).
struct Question {
    int inBatch = 0;
    KeyCode answer = 0;
    bool asked = false;
};

// A copy that the answer to its question did not want: nothing was opened for writing.
constexpr int NotWanted = -1000;

// One attempt of a copy, from the EAs of the source to the closing of both files.
class Attempt {
public:
    Attempt(const std::string& source, const std::string& target, std::uint64_t& fileBytes, CopyProgress& progress,
            Question* question)
        : source_(source), target_(target), fileBytes_(fileBytes), progress_(progress), question_(question)
    {
    }

    int Run();
    bool Restart() const { return restart_; }
    bool TargetGone() const { return targetGone_; }

private:
    int OpenSource();
    APIRET Open(std::uint16_t ifExists);
    int CreateTarget();
    int Blocks();
    bool KeepGoing();

    const std::string& source_;
    const std::string& target_;
    std::uint64_t& fileBytes_;
    CopyProgress& progress_;
    Question* question_;  // null: replace without asking
    Handle in_, out_;
    FeaList eas_;
    FileStatus status_;
    std::uint64_t position_ = 0;  // of both files, in this attempt
    bool created_ = false;        // the target is a new file
    bool restart_ = false;
    bool targetGone_ = false;
};

int Attempt::OpenSource()
{
    for (;;) {
        std::uint16_t action = 0;
        const APIRET rc = DosOpen(source_, in_.Ref(), action, 0, FILE_READONLY, OPEN_ACTION_OPEN_IF_EXISTS,
                                  OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY);
        if (rc == NO_ERROR) {
            in_.Opened();
            return 0;
        }
        // The system's own files, which are always open, are left out without a word.
        if (IsSkippedSystemFile(source_)) return 0;
        if (!Answered(ErrorBox(static_cast<int>(rc), source_.c_str(), EB_RETRY))) return static_cast<int>(rc);
    }
}

APIRET Attempt::Open(std::uint16_t ifExists)
{
    // The list is given also when it is empty: a replaced target keeps none of its own EAs.
    std::uint16_t action = 0;
    const APIRET rc = DosOpen2(target_, out_.Ref(), action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | ifExists,
                               OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_WRITEONLY, &eas_);
    if (rc == NO_ERROR) {
        out_.Opened();
        created_ = action == FILE_CREATED;
    }
    return rc;
}

int Attempt::CreateTarget()
{
    // A file made new cannot be the source, and most targets are new: only a target
    // that exists is asked whether it is the source, before it is opened for writing.
    if (Open(OPEN_ACTION_FAIL_IF_EXISTS) == NO_ERROR) return 0;
    // So the question costs nothing where the target is new, which most are.
    if (question_ && !question_->asked) {
        question_->asked = true;
        question_->answer = ConfirmOverwrite(source_, target_, question_->inBatch);
        if (question_->answer != 0 && question_->answer != 'Y' && question_->answer != 'R') return NotWanted;
    }
    bool same = false;
    if (DosQSameFile(source_, target_, same) == NO_ERROR && same) {
        // Replacing it would empty the source, whatever name leads to it.
        MessageOK((source_ + "  ->  " + target_ + "||Source and target are the same file: it is not copied").c_str(),
                  AttrError);
        return ERROR_ACCESS_DENIED;
    }
    for (;;) {
        const APIRET rc = Open(OPEN_ACTION_REPLACE_IF_EXISTS);
        if (rc == NO_ERROR) return 0;
        // A file system that keeps no EAs, or not these, still takes the data.
        if (!eas_.list.empty() && (rc == ERROR_EAS_NOT_SUPPORTED || rc == ERROR_EAS_DIDNT_FIT)) {
            const std::string text = target_ + "||The extended attributes cannot be copied there";
            if (!Answered(ErrorBox(static_cast<int>(rc), text.c_str(), EB_CONTINUE))) return static_cast<int>(rc);
            eas_.list.clear();
            continue;
        }
        if (!Answered(ErrorBox(static_cast<int>(rc), target_.c_str(), EB_RETRY))) return static_cast<int>(rc);
    }
}

// Esc typed ahead or the window's Cancel button: "Continue ?" decides.
bool Attempt::KeepGoing()
{
    if (!EscPending() && !CancelClicked(ProgressButtons)) return true;
    progress_.Figures(fileBytes_, true);
    return AskContinue() == 1;
}

int Attempt::Blocks()
{
    for (;;) {
        if (!KeepGoing()) return RC_CANCELLED;
        std::uint64_t copied = 0;
        std::uint16_t side = COPY_SIDE_NONE;
        const APIRET rc = DosCopyBlock(in_.Get(), out_.Get(), CopyBlockBytes, copied, side);
        fileBytes_ += copied;
        position_ += copied;
        CopyStats.batchBytes += copied;
        CopyStats.rateBytes += copied;
        if (rc == NO_ERROR) {
            // The end is the call that moves nothing; a file that has reached the size
            // it had when it was opened needs no such call (a file of size 0 may still
            // hold data, as in /proc, and is read to its end).
            const bool end = copied == 0 || (status_.cbFile > 0 && position_ == status_.cbFile);
            progress_.Figures(fileBytes_, end);
            if (end) return 0;
            continue;
        }
        progress_.Figures(fileBytes_, true);
        if (side == COPY_SIDE_TARGET) {
            // A write that fails or falls short: the target goes at once, so that no
            // partial copy stays; Yes copies the whole file again.
            out_.Close();
            RemoveTarget(target_, true);
            targetGone_ = true;
            restart_ = Answered(ErrorBox(static_cast<int>(rc), target_.c_str(), EB_RETRY));
            return static_cast<int>(rc);
        }
        // Both files stand just after what was copied: reading again goes on there.
        if (!Answered(ErrorBox(static_cast<int>(rc), source_.c_str(), EB_RETRY))) return static_cast<int>(rc);
    }
}

int Attempt::Run()
{
    progress_.Prepare(source_);
    int result = OpenSource();
    if (result != 0 || !in_.Open()) return result;
    // The EAs come from the very file copied, in one query on its handle.
    if (const APIRET rc = DosQFileEAList(in_.Get(), eas_); rc != NO_ERROR) {
        eas_.list.clear();
        ErrorBox(static_cast<int>(rc), source_.c_str(), 0);
    }
    if (const APIRET rc = DosQFileInfo(in_.Get(), 1, status_); rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), source_.c_str(), 0);
        return static_cast<int>(rc);
    }
    if ((result = CreateTarget()) != 0) return result;

    result = Blocks();
    if (const APIRET closed = out_.Close(); closed != NO_ERROR && result == 0) {
        // A close that fails may have lost what was written: no such copy stays.
        RemoveTarget(target_, true);
        targetGone_ = true;
        ErrorBox(static_cast<int>(closed), target_.c_str(), 0);
        result = static_cast<int>(closed);
    }
    if (result == 0) {
        // After the data, so that a read-only source gives a read-only copy; the
        // write-through of the dates keeps EAs and data on the disk together.
        const bool haveEas = !eas_.list.empty();
        DosSetPathInfo(target_, 1, status_, haveEas ? DSPI_WRTTHRU : 0);
        // A new file has no attribute bits yet: there is nothing to set for a source
        // without any.
        std::uint16_t attr = status_.attrFile & CopiedAttributes;
        // A leading dot hides a name by itself: storing the bit as well would give the
        // copy an attribute record that the source does not have.
        if (LastComponent(target_).starts_with('.')) attr &= static_cast<std::uint16_t>(~FILE_HIDDEN);
        if (attr != 0 || !created_) DosSetFileMode(target_, attr);
        DosCopyMetadata(in_.Get(), target_);
    }
    in_.Close();
    return result;
}

}  // namespace

void CopyProgress::Prepare(const std::string& source)
{
    Window* w = CopyingWindow;
    if (!w) return;
    WinClearRect(w, 4, 1, 4, w->width - 1, w->attr);
    WinPutCentered(w, ShortenPath(LastComponent(source), static_cast<std::size_t>(w->width - 2)), 4, w->attr);
    WinPutStr(w, "Bytes written:", 6, 2, w->attr);
    WinPutStr(w, "Total:", 8, 10, w->attr);
    WinPutStr(w, "Current data rate:", 10, 2, w->attr);
    drawnAt_ = 0;
    drawnOnce_ = false;
}

void CopyProgress::Figures(std::uint64_t fileBytes, bool force)
{
    const std::uint32_t now = DosMilliseconds();
    std::uint64_t rate = 0;
    if (NextRate(CopyStats, now, rate)) {
        rate_ = rate;
        rateNew_ = true;
    }
    Window* w = CopyingWindow;
    if (!w || (!force && drawnOnce_ && now - drawnAt_ < CopyDrawIntervalMs)) return;
    drawnAt_ = now;
    drawnOnce_ = true;
    WinPutStr(w, FormatNumber(fileBytes, 10, NumGrouped), 6, 16, w->attr);
    WinPutStr(w, FormatNumber(CopyStats.batchBytes, 10, NumGrouped), 8, 16, w->attr);
    if (rateNew_) {
        WinPutStr(w, RateText(rate_), 10, 20, w->attr);
        rateNew_ = false;
    }
}

bool NextRate(CopyStatsRecord& stats, std::uint32_t now, std::uint64_t& rate)
{
    const std::uint32_t elapsed = now - stats.rateStart;
    const bool shown = elapsed != 0 && stats.rateBytes > RateThreshold;
    if (shown) rate = stats.rateBytes / elapsed;
    if (static_cast<std::int32_t>(elapsed) > RateWindowMs) {
        stats.rateBytes = 0;
        stats.rateStart = now;
    }
    return shown;
}

std::string RateText(std::uint64_t rate)
{
    // Beyond five digits the figure is given in MB/s, so that it keeps its place beside
    // the Cancel button and names its unit once.
    const bool mega = rate > 99999;
    return FormatNumber(mega ? rate / 1000 : rate, 5, NumGrouped) + (mega ? " MB/s" : " KB/s");
}

namespace {

int Copy(const std::string& source, const std::string& target, Question* question)
{
    CopyProgress progress;
    std::uint64_t fileBytes = 0;  // goes on counting over a restart, as the totals do
    for (;;) {
        Attempt attempt(source, target, fileBytes, progress, question);
        const int result = attempt.Run();
        if (attempt.Restart()) continue;
        if (result == NotWanted) return 0;
        if (result == RC_CANCELLED) RemoveTarget(target, true);
        else if (result > 0 && attempt.TargetGone()) RemoveTarget(target, false);
        return result;
    }
}

}  // namespace

int CopyOneFile(const std::string& source, const std::string& target) { return Copy(source, target, nullptr); }

int CopyOneFileConfirmed(const std::string& source, const std::string& target, int inBatch, KeyCode& answer)
{
    Question question;
    question.inBatch = inBatch;
    const int result = Copy(source, target, &question);
    answer = question.answer;
    return result;
}

// ---- The overwrite question --------------------------------------------------------------

std::string OverwriteText(const std::string& source, const std::string& target, const FileStatus& s,
                          const FileStatus& t)
{
    const auto line = [](const char* label, const FileStatus& f) {
        return std::string(label) + "   Size:" + FormatNumber(f.cbFile, 8, NumGrouped) +
               "   Date: " + FormatDate(f.fdateLastWrite, 0) + "   Time: " + FormatTime(f.ftimeLastWrite);
    };
    return source + "  ->  " + target + "|||" + line("Source >", s) + "||" + line("Target >", t) + "|||Overwrite ?";
}

std::uint16_t OverwriteButtons(int inBatch, bool sameSize, bool canCompare)
{
    std::uint16_t mask = SB_YES | SB_NO | SB_CANCEL;
    if (inBatch) mask |= SB_REST;
    if (sameSize && canCompare) mask |= SB_COMPARE;
    return mask;
}

void SetFileComparer(FileComparer compare) { Comparer = compare; }

namespace {

// The Compare button: the installed comparison in the "Comparing Files" window, then
// its result in a box.
void CompareForQuestion(const std::string& source, const std::string& target)
{
    Window* w = ComparingBox(1);
    WinPutCentered(w, ShortenPath(source, 66), 2, w->attr);
    WinPutCentered(w, ShortenPath(target, 66), 4, w->attr);
    WinPutStr(w, "Bytes compared", 6, 30, w->attr);
    std::int64_t mismatch = -1;
    const int rc = Comparer(source, target, 0, mismatch);
    ComparingBox(0);
    if (rc != 0) return;
    if (mismatch >= 0) {
        const std::string text = "Files are different||Byte mismatch at offset: " + std::to_string(mismatch);
        MessageOK(text.c_str(), AttrError);
    } else {
        MessageOK("No differences found", AttrWindow);
    }
}

}  // namespace

KeyCode ConfirmOverwrite(const std::string& source, const std::string& target, int inBatch)
{
    FileStatus t;
    if (DosQPathInfo(target, 1, t) != NO_ERROR) return 0;
    bool same = false;
    if (DosQSameFile(source, target, same) == NO_ERROR && same) return 0;
    ScreenCopy screen;
    FileStatus s;
    DosQPathInfo(source, 1, s);
    const std::string text = OverwriteText(source, target, s, t);
    for (;;) {
        MenuBarNormalClearKeys();
        BoxRect r;
        FormBox(text.c_str(), AttrError, 75, 17, r);
        Button* buttons = StdButtons(OverwriteButtons(inBatch, s.cbFile == t.cbFile, Comparer != nullptr), SB_NO, 4,
                                     r.bottom - 3, 0);
        // The answer decides over the target's data: no key typed before the question
        // gives it.
        FlushKeys();
        FlushMouse();
        const KeyCode key = WaitButton(buttons);
        FreeButtons(buttons);
        screen.Restore();
        if (key != 'C' || !Comparer) return key;
        CompareForQuestion(source, target);
    }
}

// ---- Directories -------------------------------------------------------------------------

int IsDirectory(const std::string& path)
{
    if (path.rfind("\\\\", 0) == 0) {
        const auto slashes = std::count(path.begin(), path.end(), '\\');
        if ((slashes == 4 && path.back() == '\\') || (slashes == 3 && path.back() != '\\')) return 1;
    }
    std::string probe = path;
    if (!probe.empty() && probe.back() == '\\') {
        probe.pop_back();
        if (probe.empty() || probe.back() == ':') probe += '\\';
    }
    HDIR dir = HDIR_CREATE;
    FileFindBuf found;
    std::uint16_t count = 1;
    if (DosFindFirst(probe, dir, FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, found, count) ==
        NO_ERROR) {
        DosFindClose(dir);
        if (found.attrFile & FILE_DIRECTORY) return 1;
    }
    if (path == "\\") return 1;
    return path.size() == 3 && path[1] == ':' && path[2] == '\\' ? 1 : 0;
}

int CreatePath(const std::string& eaSource, const std::string& path)
{
    std::string work = path;
    if (work.empty() || work.back() != '\\') work += '\\';
    std::size_t start = 0;
    if (work.rfind("\\\\", 0) == 0) {
        // \\server\share\ belongs to the network, not to this path.
        const std::size_t server = work.find('\\', 2);
        const std::size_t share = server == std::string::npos ? server : work.find('\\', server + 1);
        start = share == std::string::npos ? work.size() : share + 1;
    } else if (work[0] == '\\') {
        start = 1;
    } else if (work.size() > 1 && work[1] == ':') {
        // "X:\..." from its root; "X:DIR\..." from the drive's current directory.
        start = work.size() > 2 && work[2] == '\\' ? 3 : 2;
    }
    for (std::size_t end = work.find('\\', start); end != std::string::npos; end = work.find('\\', start)) {
        const std::string partial = work.substr(0, end);
        const bool empty = end == start;
        start = end + 1;
        if (empty || IsDirectory(partial)) continue;
        for (;;) {
            ScreenCopy screen;
            ShowMessage(ShortenPath("Creating: " + partial, 65).c_str(), AttrWindow, 0, 0);
            const APIRET rc = DosMkDir(partial);
            if (rc == NO_ERROR) DosSleep(100);  // long enough to be read
            screen.Restore();
            if (rc == NO_ERROR) break;
            if (!Answered(ErrorBox(static_cast<int>(rc), partial.c_str(), EB_RETRY))) return static_cast<int>(rc);
        }
    }
    if (!eaSource.empty()) {
        std::string full = work.substr(0, work.size() - 1);
        if (full.empty() || full.back() == ':') full += '\\';
        CopyEAs(eaSource, full);
    }
    return 0;
}
