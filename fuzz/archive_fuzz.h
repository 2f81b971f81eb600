// What every archive fuzzer checks for one input, shared with the corpus replay test
// (tests/viewer/archive_corpus_test.cpp): the reader must end within one header per 22
// bytes of the file, list no more members than it read headers, add up its totals over
// every member, report damage consistently, and every list line it leads to must keep
// its width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/archive.h"

// nullptr when the input passes, else what went wrong.
inline const char* ArchiveInputFault(const std::uint8_t* data, std::size_t size, int kind)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ArchiveSource source = MemoryArchiveSource(bytes);
    if (RecognizeArchive(source) != ArcNone && size < 24) {
        return "fewer than 24 bytes recognised as an archive";
    }
    ArchiveListing listing;
    const APIRET rc = ReadArchiveEntries(source, kind, listing, ArchiveUtcTime);
    if (listing.steps > size / 22) {
        return "more headers read than the file has room for";
    }
    if (listing.members.size() > listing.steps) {
        return "more members than headers read";
    }
    std::uint64_t original = 0, packed = 0;
    for (const ArchiveMember& m : listing.members) {
        original += m.originalSize;
        packed += m.packedSize;
        if (ArchiveLine(m).size() != ArchiveLineWidth) {
            return "a member line of another width";
        }
    }
    if (original != listing.totalOriginal || packed != listing.totalPacked) {
        return "totals that are not the sums of the members";
    }
    if ((rc != NO_ERROR) != (listing.damaged && listing.members.empty())) {
        return "an error with members listed, or an empty damaged listing without one";
    }
    if (listing.damagedAfter != (listing.damaged ? listing.members.size() : 0)) {
        return "damage after another member than the last one listed";
    }
    for (const std::string& line : ArchiveHeadLines("ARCHIVE.X", listing)) {
        if (line.size() != ArchiveLineWidth) {
            return "a head line of another width";
        }
    }
    if (ArchiveDamageLine(listing).size() != ArchiveLineWidth) {
        return "a damage line of another width";
    }
    return nullptr;
}
