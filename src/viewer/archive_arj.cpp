// ARJ: a main header, then one header per member followed by its data, then a header
// of basic size 0. Every header is the id 0xEA60, a basic header of at most 2,600 bytes
// with its CRC-32, and a chain of extended headers that ends at a size of 0. The basic
// header's host decides whether its time is in DOS or in Unix form.
#include "viewer/archive_internal.h"

namespace archive_detail {

namespace {

constexpr std::uint16_t kId = 0xEA60;
constexpr std::size_t kMaxBasic = 2600;
constexpr std::size_t kFirstMin = 30;  // the fixed fields before the name
// Writers on these hosts store the last-write time as a Unix time, others in DOS form.
constexpr std::uint8_t kHostUnix = 2, kHostNext = 8;

std::string MethodText(unsigned method)
{
    return method == 0 ? "Stored" : "Method " + std::to_string(method);
}

enum class Header { Good, End, Bad };

// The header at pos: on Good, basic holds its basic header (at least the fixed fields,
// the name's offset inside it) and pos is moved behind its extended headers. The walk moves forward only, over each byte once.
Header ReadHeader(ByteReader& reader, std::uint64_t& pos, std::string& basic)
{
    const std::uint8_t* p = reader.Get(pos, 4);
    if (!p || U16(p) != kId) {
        return Header::Bad;
    }
    const std::size_t size = U16(p + 2);
    if (size == 0) {
        return Header::End;
    }
    if (size < kFirstMin || size > kMaxBasic || !(p = reader.Get(pos, 4 + size + 4)) || p[4] < kFirstMin ||
        p[4] > size || Crc32(p + 4, size) != U32(p + 4 + size)) {
        return Header::Bad;
    }
    basic.assign(reinterpret_cast<const char*>(p + 4), size);
    std::uint64_t at = pos + 4 + size + 4;
    for (;;) {
        const std::uint8_t* x = reader.Get(at, 2);
        if (!x) {
            return Header::Bad;
        }
        const std::size_t extSize = U16(x);
        at += 2;
        if (extSize == 0) {
            break;
        }
        if (!reader.Inside(at, extSize + 4u)) {
            return Header::Bad;
        }
        at += extSize + 4u;
    }
    pos = at;
    return Header::Good;
}

}  // namespace

void WalkArj(ByteReader& reader, ArchiveListing& listing, ArchiveTimeFn toLocal)
{
    std::uint64_t pos = 0;
    std::string basic;
    if (ReadHeader(reader, pos, basic) != Header::Good) {
        Damage(listing, reader);  // no main header: the structure cannot be read
        return;
    }
    ++listing.steps;
    for (;;) {
        const Header header = ReadHeader(reader, pos, basic);
        if (header == Header::End) {
            return;
        }
        if (header == Header::Bad) {
            Damage(listing, reader);
            return;
        }
        ++listing.steps;
        const auto* b = reinterpret_cast<const std::uint8_t*>(basic.data());
        ArchiveMember member;
        member.method = MethodText(b[5]);
        if (b[3] == kHostUnix || b[3] == kHostNext) {
            toLocal(U32(b + 8), member.date, member.time);
        } else {
            member.time = U16(b + 8);
            member.date = U16(b + 10);
        }
        member.packedSize = U32(b + 12);
        member.originalSize = U32(b + 16);
        member.name = ZeroEnded(b + b[0], basic.size() - b[0]);
        const std::uint64_t packed = member.packedSize;
        AddMember(listing, std::move(member));
        if (!reader.Inside(pos, packed)) {
            Damage(listing, reader);
            return;
        }
        pos += packed;
    }
}

}  // namespace archive_detail
