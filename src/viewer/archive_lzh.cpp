// LZH: member headers one after the other, each followed by its data; a zero byte (or
// the end of the file) ends the archive. The header level decides the layout:
//   0: size byte, checksum, the name in the header, DOS time;
//   1: as 0, then extended headers counted in the data size ("skip size");
//   2: a 16-bit size of the whole header, Unix time, the name and the header CRC in
//      extended headers.
// Levels 1 and 2 take the directory from extended header 2 and may carry 64-bit sizes
// in extended header 0x42.
#include <algorithm>

#include "viewer/archive_internal.h"

namespace archive_detail {

namespace {

constexpr std::size_t kLevel0Base = 22;  // up to the name
constexpr std::size_t kLevel1Base = 27;  // the name, file CRC, OS id and first extended size
constexpr std::size_t kLevel2Base = 26;

struct LzhHeader {
    std::uint64_t headerLength = 0;  // the header with its extended headers
    std::uint64_t dataLength = 0;
    ArchiveMember member;
};

// What the extended headers say about a member.
struct Extended {
    bool hasName = false;
    std::string name;
    std::string directory;
    bool hasSizes = false;
    std::uint64_t packed = 0, original = 0;
    bool hasUnixTime = false;
    std::uint32_t unixTime = 0;
};

void TakeExtended(std::uint8_t type, const std::uint8_t* data, std::size_t length, Extended& ext)
{
    switch (type) {
    case 0x01:
        ext.hasName = true;
        ext.name = ZeroEnded(data, length);
        break;
    case 0x02:
        ext.directory = ZeroEnded(data, length);
        std::replace(ext.directory.begin(), ext.directory.end(), '\xFF', '/');  // the format's path separator
        break;
    case 0x42:
        if (length >= 16) {
            ext.hasSizes = true;
            ext.packed = U64(data);
            ext.original = U64(data + 8);
        }
        break;
    case 0x54:
        if (length >= 4) {
            ext.hasUnixTime = true;
            ext.unixTime = U32(data);
        }
        break;
    default: break;
    }
}

std::string JoinName(const std::string& directory, const std::string& name)
{
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The header at pos; false when there is no complete, valid header there. Without
// toLocal (recognition) the Unix times are not converted.
bool ParseHeader(ByteReader& reader, std::uint64_t pos, LzhHeader& h, ArchiveTimeFn toLocal)
{
    const std::uint8_t* p = reader.Get(pos, kLevel0Base);
    if (!p || p[2] != '-' || p[3] != 'l' || p[6] != '-') {
        return false;
    }
    const int level = p[20];
    ArchiveMember& m = h.member;
    m.method.assign(reinterpret_cast<const char*>(p + 2), 5);
    std::uint64_t packed = U32(p + 7);
    m.originalSize = U32(p + 11);
    Extended ext;

    if (level == 0 || level == 1) {
        const std::size_t size = p[0] + 2u;
        const std::size_t nameLength = p[21];
        if (size < (level == 0 ? kLevel0Base : kLevel1Base) + nameLength || !(p = reader.Get(pos, size))) {
            return false;
        }
        unsigned sum = 0;
        for (std::size_t i = 2; i < size; ++i) {
            sum += p[i];
        }
        if ((sum & 0xFF) != p[1]) {
            return false;
        }
        m.time = U16(p + 15);
        m.date = U16(p + 17);
        const std::string name = ZeroEnded(p + kLevel0Base, nameLength);
        h.headerLength = size;
        if (level == 0) {
            h.dataLength = packed;
            m.name = name;
        } else {
            // The extended headers follow the base header and count in the skip size.
            std::size_t next = U16(p + size - 2);
            std::uint64_t extPos = pos + size, extTotal = 0;
            while (next != 0) {
                if (next < 3 || next > packed - extTotal) {
                    return false;
                }
                const std::uint8_t* e = reader.Get(extPos, next);
                if (!e) {
                    return false;
                }
                TakeExtended(e[0], e + 1, next - 3, ext);
                extPos += next;
                extTotal += next;
                next = U16(e + next - 2);
            }
            h.headerLength = size + extTotal;
            h.dataLength = packed - extTotal;
            m.name = JoinName(ext.directory, ext.hasName ? ext.name : name);
        }
    } else if (level == 2) {
        const std::size_t size = U16(p);
        if (size < kLevel2Base || !(p = reader.Get(pos, size))) {
            return false;
        }
        ext.hasUnixTime = true;
        ext.unixTime = U32(p + 15);
        std::size_t next = U16(p + 24), at = kLevel2Base;
        while (next != 0) {
            if (next < 3 || next > size - at) {
                return false;
            }
            if (p[at] == 0x00 && next >= 5) {
                // The header CRC, taken over the whole header with its own field zero.
                const std::uint16_t stored = U16(p + at + 1);
                const std::uint8_t zero[2] = {0, 0};
                std::uint16_t crc = Crc16(p, at + 1);
                crc = Crc16(zero, 2, crc);
                crc = Crc16(p + at + 3, size - at - 3, crc);
                if (crc != stored) {
                    return false;
                }
            }
            TakeExtended(p[at], p + at + 1, next - 3, ext);
            at += next;
            next = U16(p + at - 2);
        }
        h.headerLength = size;
        h.dataLength = packed;
        m.name = JoinName(ext.directory, ext.name);
    } else {
        return false;
    }

    if (ext.hasSizes) {
        h.dataLength = ext.packed;
        m.originalSize = ext.original;
    }
    m.packedSize = h.dataLength;
    if (ext.hasUnixTime && toLocal) {
        toLocal(ext.unixTime, m.date, m.time);
    }
    return true;
}

}  // namespace

bool LzhHeaderAt(ByteReader& reader, std::uint64_t pos)
{
    LzhHeader h;
    return ParseHeader(reader, pos, h, nullptr);
}

void WalkLzh(ByteReader& reader, ArchiveListing& listing, ArchiveTimeFn toLocal)
{
    std::uint64_t pos = 0;
    for (;;) {
        const std::uint8_t* p = reader.Get(pos, 1);
        if (!p) {
            if (pos != reader.Size()) {
                Damage(listing, reader);
            }
            return;  // the file ends after a member: the end mark is missing, nothing else
        }
        if (p[0] == 0) {
            return;  // the end mark
        }
        LzhHeader h;
        if (!ParseHeader(reader, pos, h, toLocal)) {
            Damage(listing, reader);
            return;
        }
        ++listing.steps;
        AddMember(listing, std::move(h.member));
        const std::uint64_t dataPos = pos + h.headerLength;
        if (!reader.Inside(dataPos, h.dataLength)) {
            Damage(listing, reader);
            return;
        }
        pos = dataPos + h.dataLength;
    }
}

}  // namespace archive_detail
