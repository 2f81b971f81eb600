/*
 * Fills a panel's entry array from the current directory, carries marks over a re-read, and
 * queries a drive's size, free space and label. ReadDirectory empties the array, lets FindEntries
 * fill slots 1 to n and then sorts them. RereadKeepMarks reads into a second array, so that the
 * old marks still exist when CopyMarks needs them. Reading works on the current drive and
 * directory, which the caller must have set beforehand.
 */
#include "panel/entries.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <new>
#include <unordered_map>
#include <vector>

#include "console/screen.h"
#include "base/memory.h"
#include "base/messages.h"
#include "os2/dosfile.h"
#include "base/mask.h"
#include "panel/sort.h"
#include "ui/box.h"

// ---- Arrays and names ---------------------------------------------------------------

EntryArray* NewEntryArray(const char* tag)
{
    auto* entries = new (std::nothrow) EntryArray;
    if (entries == nullptr) {
        // Must not return: the pointer is dereferenced right after this.
        OutOfMemory(tag);
    }
    ClearEntryNames(*entries);
    return entries;
}

void FreeEntryArray(EntryArray* entries)
{
    delete entries;
}

void EntryArray::Reserve(int last)
{
    assert(last >= 0 && last < EntrySlots);
    if (last < 0 || last >= EntrySlots || static_cast<std::size_t>(last) < slots.size()) {
        return;
    }
    // Doubling keeps a directory of n entries at about n moves in all.
    std::size_t wanted = std::max<std::size_t>(slots.size() * 2, 256);
    // At least double, at least what was asked for, at most EntrySlots: with 256 slots, asking for
    // slot 256 gives 512 and asking for slot 1000 gives 1001. Growth can move the entries, so
    // references taken earlier become invalid.
    wanted = std::min<std::size_t>(std::max<std::size_t>(wanted, static_cast<std::size_t>(last) + 1), EntrySlots);
    try {
        slots.resize(wanted);
    } catch (const std::bad_alloc&) {
        OutOfMemory("KYP001");
    }
}

void ClearEntryNames(EntryArray& entries)
{
    for (FileEntry& e : entries.slots) {
        // Resets the whole record, marks and sizes included, but keeps the number of slots for the
        // next read.
        e = FileEntry{};
    }
    // In a new array the loop above has nothing to clear, and this access creates the first 256
    // slots through Reserve.
    entries[0].name.emplace();
}

bool IsDotEntry(std::string_view name)
{
    return name == "." || name == "..";
}

bool IsDotEntry(const FileEntry& entry)
{
    return entry.name && IsDotEntry(*entry.name);
}

const std::string& EntryName(const FileEntry& entry)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return entry.name ? *entry.name : none;
}

void SetEntryName(EntryArray& entries, std::string_view name, int index)
{
    if (index < 0 || index > MaxEntries) {
        return;
    }
    FileEntry& e = entries[index];
    // Frees the old text before the new one is copied, so name must not be a view into this same
    // entry's name. nameLength is left as it was.
    e.name.reset();
    try {
        e.name.emplace(name);
    } catch (const std::bad_alloc&) {
        OutOfMemory("LongFileName");
    }
}

// ---- Reading --------------------------------------------------------------------------

namespace {

constexpr std::uint16_t SearchAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr std::uint16_t InfoLevelEaSize = 2;
// An OS/2 EA list begins with its own 4-byte length, so a size of 4 means that no attributes
// follow.
constexpr std::uint32_t EmptyEaListSize = 4;

// The end of every search (18) is never shown.
void ReportSearchError(APIRET rc)
{
    if (rc != NO_ERROR && rc != ERROR_NO_MORE_FILES) {
        ErrorBox(rc, "", 0);
    }
}

// Copies all but the name, which FindEntries sets separately. Clears the mark, so marks survive a
// re-read only through CopyMarks.
void FillEntry(FileEntry& e, const FileFindBuf& found)
{
    e.created = {found.fdateCreation, found.ftimeCreation};
    e.accessed = {found.fdateLastAccess, found.ftimeLastAccess};
    e.written = {found.fdateLastWrite, found.ftimeLastWrite};
    e.attr = found.attrFile;
    e.nameLength = static_cast<std::uint16_t>(found.achName.size() < 0xFFFF ? found.achName.size() : 0xFFFF);
    e.eaSize = found.cbList == EmptyEaListSize ? 0 : found.cbList;
    e.size = (found.attrFile & FILE_DIRECTORY) ? 0 : found.cbFile;
    e.marked = 0;
}

}  // namespace

int FindEntries(EntryArray& entries, const std::string& fileMask, const std::string& dirMask)
{
    std::vector<FileFindBuf> found;
    // Records read before an error come too: they are shown with the error box.
    ReportSearchError(DosFindAll("*", SearchAttributes, InfoLevelEaSize, found));

    std::size_t next = 0;
    // Tested only at the front of the results: with ".", ".." and "A", next moves to 1 and the
    // following test then looks at "..".
    if (next < found.size() && found[next].achName == ".") {
        ++next;
    }
    if (next < found.size() && found[next].achName == "..") {
        // Some file systems report ".." in a root too; there it stands for the root itself.
        std::string current;
        if (DosQCurDir(0, current) == NO_ERROR && current.empty()) {
            // The renamed entry still goes through the loop and is listed only if it matches
            // dirMask.
            found[next].achName.assign(1, '.');
        }
    }

    int n = 0;
    for (; next < found.size() && n < MaxEntries; ++next) {
        const FileFindBuf& f = found[next];
        const std::string& mask = (f.attrFile & FILE_DIRECTORY) ? dirMask : fileMask;
        if (MatchMask(f.achName, mask)) {
            ++n;
            // The slot after the entry exists too: it stays empty and ends the list.
            entries.Reserve(n + 1);
            // Taken after Reserve, since growing would leave it dangling. Slot n + 1 exists by
            // now, so the indexing in SetEntryName cannot grow the array either.
            FileEntry& e = entries[n];
            FillEntry(e, f);
            SetEntryName(entries, f.achName, n);
        }
    }
    return n;
}

int ReadDirectory(EntryArray& entries, const std::string& fileMask, const std::string& dirMask)
{
    ScreenBuffer saved;
    SaveScreen(saved.get());
    ShowMessage("Reading Data...", AttrWindow, 0, 0);

    // Leaving the directory and coming back makes the file system look at it afresh.
    std::string current;
    if (DosQCurDir(0, current) == NO_ERROR) {
        DosChDir("\\");
        // The queried path has no leading backslash, so one is added; in a root this is just the
        // root again.
        DosChDir("\\" + current);
    }

    ClearEntryNames(entries);
    const int n = FindEntries(entries, fileMask, dirMask);
    // Entry MaxEntries + 1 stays free: the array's last slot is never filled.
    assert(n >= 0 && n <= MaxEntries && !std::as_const(entries)[n + 1].name);
    if (n == MaxEntries) {
        ShowProgramMessage(MSG_ARRAY_EXHAUSTED, "", ColorTable.cyanBg);
    }
    if (n != 0) {
        // The choice is stored in SortMode, so later reads keep sorting by name until another mode
        // is set.
        if (SortMode == SortNotChosen) {
            SortMode = SortByName;
        }
        SortEntries(entries, n);
    }
    RestoreScreen(saved.get());
    return n;
}

void CopyMarks(const EntryArray& oldEntries, int oldCount, EntryArray& newEntries, int newCount)
{
    // Names are unique within a directory, but the last marked old entry of a name wins
    // as when every pair is compared.
    std::unordered_map<std::string_view, std::uint16_t> marks;
    for (int i = 1; i <= oldCount && i <= MaxEntries; ++i) {
        const FileEntry& e = oldEntries[i];
        if (e.marked != 0 && e.name) {
            // The keys are views into the old entries' names, so the old array must stay unchanged
            // until the second loop ends.
            marks.insert_or_assign(std::string_view(*e.name), e.marked);
        }
    }
    if (marks.empty()) {
        return;
    }
    for (int j = 1; j <= newCount && j <= MaxEntries; ++j) {
        FileEntry& e = newEntries[j];
        if (!e.name) {
            continue;
        }
        const auto it = marks.find(std::string_view(*e.name));
        if (it != marks.end()) {
            e.marked = it->second;
        }
    }
}

int RereadKeepMarks(EntryArray*& entries, int oldCount, const std::string& fileMask,
                    const std::string& dirMask)
{
    EntryArray* fresh = NewEntryArray("KYP003");
    const int n = ReadDirectory(*fresh, fileMask, dirMask);
    if (entries != nullptr) {
        CopyMarks(*entries, oldCount, *fresh, n);
        // Freed only after the marks are copied. Other pointers or references into the old array
        // are invalid from here on; callers must go through entries again.
        FreeEntryArray(entries);
    }
    entries = fresh;
    return n;
}

// ---- Drive queries ----------------------------------------------------------------------

namespace {

std::uint64_t AllocationKB(std::uint64_t units, const FsAllocate& a)
{
    // Widened to 64 bits first, so that the products below are computed in 64 bits and large
    // drives don't overflow.
    const std::uint64_t bytesPerSector = a.cbSector;
    if (bytesPerSector >= 1024) {
        return (bytesPerSector / 1024) * a.cSectorUnit * units;
    }
    if (bytesPerSector >= 512) {
        // Halved last, so an odd half KB is lost once and not per unit: 512-byte sectors, 8 per
        // unit and 1000 units give 1 * 8 * 1000 / 2 = 4000 KB.
        return (bytesPerSector / 512) * a.cSectorUnit * units / 2;
    }
    // Sectors smaller than 512 bytes would otherwise count as none.
    return bytesPerSector * a.cSectorUnit * units / 1024;
}

}  // namespace

std::uint64_t DiskSizeKB(std::uint16_t drive, APIRET& rc)
{
    FsAllocate alloc;
    rc = DosQFSInfo(drive, 1, alloc);
    return rc == NO_ERROR ? AllocationKB(alloc.cUnit, alloc) : 0;
}

// A full drive and a failed query both give 0; only rc tells them apart.
std::uint64_t DiskFreeKB(std::uint16_t drive, APIRET& rc)
{
    FsAllocate alloc;
    rc = DosQFSInfo(drive, 1, alloc);
    return rc == NO_ERROR ? AllocationKB(alloc.cUnitAvail, alloc) : 0;
}

APIRET QueryVolumeLabel(std::uint16_t drive, std::string& label)
{
    FsInfo info;
    const APIRET rc = DosQFSInfo(drive, 2, info);
    // Cleared before the return code is tested, so a failed query cannot leave another drive's
    // label in place.
    label.clear();
    if (rc == NO_ERROR) {
        label = info.volumeLabel.substr(0, 11);
    }
    return rc;
}
