// Directory entries of the file panel: the entry record, the fixed entry array of a
// panel, the reading of the current directory into it, the re-read that keeps marks,
// and the queries about a drive (size, free space, volume label) the panel shows.
#pragma once

#include <array>
#include <vector>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os2/os2def.h"

// A packed OS/2 date and time (see os2def.h).
struct FileDateTime {
    FDATE date = 0;
    FTIME time = 0;
};

// One directory entry (or one File Find result).
struct FileEntry {
    std::uint16_t marked = 0;         // 0 not marked; any other value counts as marked
    // A plain name from a directory read, a full path for File Find results; no value
    // = a slot without entry. An empty text is an entry moved away (removed on redraw).
    std::optional<std::string> name;
    FileDateTime created;
    FileDateTime accessed;
    FileDateTime written;
    std::uint64_t size = 0;           // bytes; 0 for a directory read from disk
    std::uint64_t eaSize = 0;         // EA list size as reported; 0 for an empty list
    std::uint16_t attr = 0;           // FILE_* bits (os2def.h)
    std::uint16_t nameLength = 0;     // length of the name as read from the directory
};

// At most this many entries are read into an array (the most that the 16-bit signed
// entry indexes address, with room to spare); a fuller directory shows its first
// MaxEntries entries and message 2110.
constexpr int MaxEntries = 32000;
// Slot 0 is a placeholder with an empty name that is never shown; entries are 1 to
// count; the slot after the last entry is never filled.
constexpr int EntrySlots = MaxEntries + 2;

// The entries of one panel. The array grows as it fills, up to EntrySlots slots, so a
// small directory costs little; it never shrinks. A slot beyond the slots made so far
// reads as a slot without entry.
struct EntryArray {
    std::vector<FileEntry> slots;

    // Makes slots 0 .. last (at most EntrySlots - 1) exist. References to entries stay
    // valid only until the array grows.
    void Reserve(int last);
    FileEntry& operator[](int index)
    {
        if (static_cast<std::size_t>(index) >= slots.size()) Reserve(index);
        return slots[static_cast<std::size_t>(index)];
    }
    const FileEntry& operator[](int index) const
    {
        static const FileEntry none;
        return static_cast<std::size_t>(index) < slots.size() ? slots[static_cast<std::size_t>(index)] : none;
    }
};

// A new array with every slot empty and slot 0 holding its placeholder name. When
// memory runs out the program ends with OutOfMemory(tag).
EntryArray* NewEntryArray(const char* tag);
void FreeEntryArray(EntryArray* entries);
// Frees the names of slots 0 to MaxEntries and gives slot 0 its placeholder name.
void ClearEntryNames(EntryArray& entries);

// True for "." and "..".
bool IsDotEntry(std::string_view name);
// True when the entry is "." or ".." (entries without a name are not).
bool IsDotEntry(const FileEntry& entry);
// The entry's name, or "" for a slot without entry.
const std::string& EntryName(const FileEntry& entry);

// Reads the current directory of the current drive into entries 1..n behind the box
// "Reading Data...", then sorts them (sort.h); returns n. Message 2110 when the array
// is full.
int ReadDirectory(EntryArray& entries, const std::string& fileMask, const std::string& dirMask);
// The reading loop alone: no box, no refresh, no sort; entries come in the order of the
// file system. "." is never listed; ".." in a root becomes ".". Directories are matched
// against dirMask, files against fileMask. A search error other than 18 is shown in the
// system error box; the entries read so far are kept. Returns n.
int FindEntries(EntryArray& entries, const std::string& fileMask, const std::string& dirMask);
// Reads the directory into a new array, gives each new entry the mark of the old entry
// of the same name (exact case), frees the old array and stores the new one through
// entries; returns the new count.
int RereadKeepMarks(EntryArray*& entries, int oldCount, const std::string& fileMask,
                    const std::string& dirMask);
// The mark-copying step of RereadKeepMarks: new entry j (1..newCount) takes the mark
// of a marked old entry i (1..oldCount) with the same name; the last such i wins.
void CopyMarks(const EntryArray& oldEntries, int oldCount, EntryArray& newEntries, int newCount);
// Replaces the entry's name with a copy of the text.
void SetEntryName(EntryArray& entries, std::string_view name, int index);

// Total size and free space of a drive in KB (drive 0 = the current one); rc gets the
// system's return code, and the result is 0 on an error.
std::uint64_t DiskSizeKB(std::uint16_t drive, APIRET& rc);
std::uint64_t DiskFreeKB(std::uint16_t drive, APIRET& rc);
// The volume label (up to 11 characters), empty on an error; returns the return code.
APIRET QueryVolumeLabel(std::uint16_t drive, std::string& label);
