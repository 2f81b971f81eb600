// ZOO: the archive header names the first directory entry; each entry names the next,
// and an entry whose next offset is 0 closes the chain. Deleted entries stay in the
// chain but are no members any more. Entries of type 2 carry a long name and a
// directory after the fixed fields.
#include "viewer/archive_internal.h"

namespace archive_detail {

namespace {

constexpr std::uint32_t kTag = 0xFDC4A7DC;
constexpr std::size_t kHeaderRead = 43;
constexpr std::size_t kEntryFixed = 51;     // up to the end of the 13-byte short name
constexpr std::size_t kEntryVariable = 58;  // type 2: up to the long name
constexpr std::size_t kShortName = 13;

std::string MethodText(unsigned method)
{
    switch (method) {
    case 0: return "Stored";
    case 1: return "LZW";
    case 2: return "LZH";
    default: return "Method " + std::to_string(method);
    }
}

}  // namespace

void WalkZoo(ByteReader& reader, ArchiveListing& listing)
{
    const std::uint8_t* p = reader.Get(0, kHeaderRead);
    if (!p || U32(p + 20) != kTag) {
        Damage(listing, reader);
        return;
    }
    std::uint64_t pos = U32(p + 24);
    std::uint64_t behind = 28;  // the first byte after the header fields or the entry read last
    while (pos != 0) {
        if (pos < behind || !(p = reader.Get(pos, kEntryFixed)) || U32(p) != kTag) {
            Damage(listing, reader);  // an entry that points back, out of the file or at no entry
            return;
        }
        ++listing.steps;
        const std::uint8_t type = p[4];
        const std::uint64_t next = U32(p + 6);
        std::uint64_t end = pos + kEntryFixed;
        std::string longName, directory;
        if (type == 2) {
            if (!(p = reader.Get(pos, kEntryVariable))) {
                Damage(listing, reader);
                return;
            }
            const std::size_t nameLength = p[56], dirLength = p[57];
            if (!(p = reader.Get(pos, kEntryVariable + nameLength + dirLength))) {
                Damage(listing, reader);
                return;
            }
            longName = ZeroEnded(p + kEntryVariable, nameLength);
            directory = ZeroEnded(p + kEntryVariable + nameLength, dirLength);
            end = pos + kEntryVariable + nameLength + dirLength;
        }
        if (next == 0) {
            return;  // the closing entry
        }
        if (p[30] == 0) {
            ArchiveMember member;
            member.method = MethodText(p[5]);
            member.date = U16(p + 14);
            member.time = U16(p + 16);
            member.originalSize = U32(p + 20);
            member.packedSize = U32(p + 24);
            member.name = longName.empty() ? ZeroEnded(p + 38, kShortName) : longName;
            if (!directory.empty()) {
                member.name = directory + (directory.back() == '/' ? "" : "/") + member.name;
            }
            AddMember(listing, std::move(member));
        }
        behind = end;
        pos = next;
    }
}

}  // namespace archive_detail
