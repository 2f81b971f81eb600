// SearchTree and FileFind.
//
// The layer's walk hands over a directory's whole listing before any of its
// subdirectories, each subdirectory's subtree complete before the next sibling's. A
// plain recursive walk instead enters a subdirectory where the listing meets it, so
// the files of a directory that come after a subdirectory follow that subdirectory's
// whole subtree. SearchTree keeps a stack of the directories being gone through, each
// with its position in its listing, and takes the walk's result for a subdirectory when
// its entry is reached; the walk delivers them in exactly that order, and a result that
// came early would wait in a side table.
//
// A text search runs on the searchers' threads while the walk goes on: each file that
// passes the other tests is handed to them and waits, with the errors of directories
// met after it, in a queue that is worked off in walk order. So the matches, the ones
// kept at the limit and the error boxes shown are those of a search one file at a
// time.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "find/find.h"
#include "find/searchers.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "ui/box.h"
#include "ui/progress.h"
#include "viewer/search.h"

namespace {

// How long one wait for the walk lasts before the search looks for a cancel again.
constexpr std::int32_t WalkPollMs = 100;
// The same for a wait for the searchers.
constexpr int SearchersPollMs = 50;
// Files handed to the searchers and not yet taken back, at most: the walk goes on
// ahead of the searches by that many.
constexpr std::size_t SearchersAhead = 512;

class TreeSearch {
public:
    TreeSearch(FindRun& run, HWALK walk)
        : run_(run), walk_(walk), forms_(TextForms(run.criteria.text, run.criteria.ignoreCase)),
          limit_(run.maxMatches > 0 ? run.maxMatches : MaxEntries)
    {
        if (!forms_.upper.empty()) {
            searchers_ = std::make_unique<TextSearchers>(forms_, TextSearchers::DefaultCount(), SearchersAhead);
            if (searchers_->Count() == 0)
                searchers_.reset();  // no thread to be had: the files are searched here
        }
    }

    void Run()
    {
        WalkDir start;
        if (Take(WALK_NO_PARENT, 0, start))
            Enter(std::move(start));
        while (!stack_.empty() && !Stopped()) {
            Frame& frame = stack_.back();
            if (frame.next >= frame.dir.entries.size()) {
                stack_.pop_back();
                continue;
            }
            if (Poll())
                break;
            const auto index = static_cast<std::uint32_t>(frame.next++);
            const WalkEntry& entry = frame.dir.entries[index];
            if (entry.attrFile & FILE_DIRECTORY) {
                WalkDir sub;
                if (entry.fsWalk == WALK_ENTERED && Take(frame.dir.iDir, index, sub))
                    Enter(std::move(sub));  // frame and entry are not used after this
                continue;
            }
            if (!PassesTests(run_.criteria, entry))
                continue;
            std::string name = frame.prefix + entry.achName;
            if (searchers_) {
                HandOver(std::move(name), entry);
                continue;
            }
            if (!forms_.upper.empty() && !HoldsText(name))
                continue;
            Store(name, entry);
        }
        if (searchers_)
            Finish();
    }

private:
    struct Frame {
        WalkDir dir;
        std::string prefix;  // the directory's name with a trailing backslash
        std::size_t next = 0;
    };
    // What waits for the searches before it, in walk order: a file being searched,
    // or the error of a directory listing.
    struct Waiting {
        bool isError = false;
        std::string name;  // the file's name, or the error's pattern
        WalkEntry entry;
        APIRET rc = NO_ERROR;
    };

    void HandOver(std::string name, const WalkEntry& entry)
    {
        Show(name);
        TakeBack(0);
        while (!Stopped() && searchers_->Full() && !Poll())
            TakeBack(SearchersPollMs);
        if (Stopped() || !searchers_->Add(name))
            return;
        Waiting w;
        w.name = std::move(name);
        w.entry = entry;
        waiting_.push_back(std::move(w));
    }

    // Works the queue off from its front while the results are there; waitMs: how
    // long to wait for the first one that is not.
    void TakeBack(int waitMs)
    {
        while (!waiting_.empty() && !Stopped()) {
            Waiting& w = waiting_.front();
            if (w.isError) {
                ReportError(w.rc, w.name);
                waiting_.pop_front();
                continue;
            }
            const TextResult result = searchers_->TakeNext(waitMs);
            if (result == TEXT_PENDING)
                return;
            waitMs = 0;
            if (result == TEXT_FOUND)
                Store(w.name, w.entry);
            waiting_.pop_front();
        }
    }

    // The walk is over, full or cancelled: what is still searched is waited for,
    // unless the search has stopped; then the results already there in walk order
    // are kept (a cancel keeps what was found), no further error is shown, and the
    // searches under way are given up.
    void Finish()
    {
        while (!waiting_.empty() && !Stopped() && !Poll())
            TakeBack(SearchersPollMs);
        searchers_->Stop();
        if (run_.full)
            return;
        while (!waiting_.empty() && !waiting_.front().isError) {
            const Waiting& w = waiting_.front();
            const TextResult result = searchers_->TakeNext(0);
            if (result == TEXT_PENDING || result == TEXT_CANCELLED || run_.full)
                break;
            if (result == TEXT_FOUND)
                Store(w.name, w.entry);
            waiting_.pop_front();
        }
    }

    void ReportError(APIRET rc, const std::string& pattern)
    {
        if (run_.showError)
            run_.showError(rc, pattern);
        else
            ErrorBox(rc, pattern.c_str(), 0);
    }

    bool Stopped() const { return run_.findCancel != 0 || run_.full; }

    // True when the user has cancelled (now or before).
    bool Poll()
    {
        if (run_.findCancel == 0 && run_.cancelled && run_.cancelled())
            run_.findCancel = RC_CANCELLED;
        return run_.findCancel != 0;
    }

    void Show(const std::string& path)
    {
        if (run_.showPath)
            run_.showPath(path);
    }

    // The walk's result for entry iEntry of directory iParent (the start for
    // WALK_NO_PARENT); false when the walk has ended without it or the user cancelled
    // while waiting.
    bool Take(std::uint32_t iParent, std::uint32_t iEntry, WalkDir& dir)
    {
        const auto key = std::make_pair(iParent, iEntry);
        if (auto early = early_.find(key); early != early_.end()) {
            dir = std::move(early->second);
            early_.erase(early);
            return true;
        }
        for (;;) {
            WalkDir next;
            const APIRET rc = DosWalkNext(walk_, next, WalkPollMs);
            if (rc == ERROR_SEM_TIMEOUT) {
                if (Poll())
                    return false;
                continue;
            }
            if (rc != NO_ERROR)
                return false;
            if (next.iParent == iParent && (iParent == WALK_NO_PARENT || next.iEntry == iEntry)) {
                dir = std::move(next);
                return true;
            }
            early_.emplace(std::make_pair(next.iParent, next.iEntry), std::move(next));
        }
    }

    void Enter(WalkDir dir)
    {
        Frame frame;
        std::string path = dir.achPath;
        if (run_.noDriveLetter && path.size() >= 2 && path[1] == ':')
            path.erase(0, 2);
        if (path.empty() || path.back() != '\\')
            path += '\\';
        frame.prefix = path;
        Poll();
        Show(path);
        // A directory that has gone since it was listed is passed over silently. An
        // error waits for the searches of the files before it.
        if (dir.rc != NO_ERROR && dir.rc != ERROR_PATH_NOT_FOUND) {
            const std::string pattern = path + "*";
            if (waiting_.empty()) {
                ReportError(dir.rc, pattern);
            } else {
                Waiting w;
                w.isError = true;
                w.name = pattern;
                w.rc = dir.rc;
                waiting_.push_back(std::move(w));
            }
        }
        frame.dir = std::move(dir);
        stack_.push_back(std::move(frame));
    }

    // The text search here, where no searcher could be started.
    bool HoldsText(const std::string& name)
    {
        Show(name);
        return SearchFileText(name, forms_, block_, [this](std::uint64_t) { return !Poll(); }) == TEXT_FOUND;
    }

    void Store(const std::string& name, const WalkEntry& found)
    {
        const int index = run_.findCount;
        EntryArray& entries = *run_.entries;
        SetEntryName(entries, name, index);
        FileEntry& e = entries[index];
        e.marked = 0;
        e.created = FileDateTime{found.fdateCreation, found.ftimeCreation};
        e.accessed = FileDateTime{found.fdateLastAccess, found.ftimeLastAccess};
        e.written = FileDateTime{found.fdateLastWrite, found.ftimeLastWrite};
        e.size = found.cbFile;
        e.eaSize = found.cbList == 4 ? 0 : found.cbList;
        e.attr = found.attrFile;
        e.nameLength = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF));
        if (run_.showMatch)
            run_.showMatch(index, name);
        if (++run_.findCount > limit_)
            run_.full = true;
    }

    FindRun& run_;
    HWALK walk_;
    SearchForms forms_;
    int limit_;
    std::vector<Frame> stack_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, WalkDir> early_;
    std::vector<std::uint8_t> block_;
    std::unique_ptr<TextSearchers> searchers_;  // null: no text, or no thread to be had
    std::deque<Waiting> waiting_;
};

}  // namespace

int SearchTree(FindRun& run, const std::string& path)
{
    std::string start = path;
    if (start.empty() || start.back() != '\\')
        start += '\\';
    if (run.findCancel == 0 && run.cancelled && run.cancelled())
        run.findCancel = RC_CANCELLED;
    if (run.showPath)
        run.showPath(start);
    if (run.findCancel != 0 || run.full)
        return run.findCancel;
    HWALK walk = 0;
    const APIRET rc = DosWalkOpen(start, WalkOptions{WALK_EAS_FILES, 0, true}, walk);
    if (rc != NO_ERROR) {
        // A start that is not there on this drive yields nothing, silently.
        if (rc != ERROR_PATH_NOT_FOUND && rc != ERROR_NO_MORE_FILES) {
            const std::string pattern = start + "*";
            if (run.showError)
                run.showError(rc, pattern);
            else
                ErrorBox(rc, pattern.c_str(), 0);
        }
        return run.findCancel;
    }
    TreeSearch(run, walk).Run();
    // Closing stops the workers of a walk that ended early.
    DosWalkClose(walk);
    return run.findCancel;
}

namespace {

// The drive letter a path names ("D:\X" gives 'D'), or 0.
char DriveOf(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' ? UpperChar(path[0]) : 0;
}

}  // namespace

int FileFind(EntryArray& entries, int& count, FindSpec& params)
{
    ScreenCopy screen;
    FindRun run;
    run.criteria = MakeCriteria(params);
    run.entries = &entries;
    TextSearchText = run.criteria.text;
    IgnoreCase = run.criteria.ignoreCase;
    std::string start = "\\";
    if (IsChecked(params.useBasePath)) {
        start = TrimRight(params.basePath);
        if (start.empty())
            start = "\\";
    }

    Window* findBox = FileFindBox(1);
    Window* lastBox = LastMatchBox(1);
    WinPutStr(findBox, "Processing  :", 2, 2, AttrWindow);
    WinPutStr(findBox, "Files Found :", 4, 2, AttrWindow);
    WinPutStr(findBox, "File Mask:", 4, 22, AttrWindow);
    WinPutStr(findBox, ShortenPath(run.criteria.findMask, 10), 4, 33, AttrWindow);
    WinPutStr(findBox, "Find String:", 4, 45, AttrWindow);
    WinPutStr(findBox, ShortenPath(run.criteria.text, 15), 4, 58, AttrWindow);
    const int pathWidth = findBox->width - 18;
    run.showPath = [findBox, pathWidth](const std::string& path) {
        WinPutField(findBox, ShortenPath(path, static_cast<std::size_t>(pathWidth)), 2, 16, pathWidth, AttrWindow);
    };
    run.showMatch = [findBox, lastBox](int number, const std::string& name) {
        // Five digits: the array holds up to 32,000 matches.
        WinPutNumber(findBox, number, 4, 16, 5, AttrWindow);
        WinPutStr(lastBox, ShortenPath(name, static_cast<std::size_t>(lastBox->width - 3)), lastBox->height - 1, 2,
                  lastBox->attr);
    };
    run.cancelled = [] { return EscPending() != 0 || CancelClicked(ProgressButtons) != 0; };

    ClearEntryNames(entries);
    run.findCount = 1;
    run.findCancel = 0;
    const char startDrive = DriveOf(start);
    if (startDrive != 0) {
        // A base path that names its drive (typed so, or a host path) is searched on
        // that drive alone; its names keep the letter unless it is the current drive
        // and only that one was asked for.
        const char current = static_cast<char>('A' + CurrentDrive() - 1);
        run.noDriveLetter = IsChecked(params.onlyCurrentDrive) && startDrive == current;
        SearchTree(run, run.noDriveLetter ? start.substr(2) : start);
    } else if (IsChecked(params.onlyCurrentDrive)) {
        run.noDriveLetter = true;
        SearchTree(run, start);
    } else {
        for (char letter : params.drives) {
            if (letter == ' ')
                continue;
            SearchTree(run, std::string(1, UpperChar(letter)) + ":" + start);
        }
    }
    LastMatchBox(0);
    FileFindBox(0);
    screen.Restore();
    if (run.full)
        ShowProgramMessage(MSG_ARRAY_EXHAUSTED, "", ColorTable.cyanBg);
    const int n = run.findCount - 1;
    if (SortMode == SortNotChosen)
        SortMode = SortByName;
    screen.Restore();
    if (n != 0) {
        ShowSortingData();
        SortOrder bySize = CurrentSortOrder();
        bySize.mode = SortBySize;
        SortEntries(entries, n, bySize);
        SortEntries(entries, n);
        screen.Restore();
    }
    count = n;
    return run.findCancel;
}
