// What the format walks of archive_*.cpp share: a window over the source that serves
// bounded reads, little-endian fields, the CRCs the formats check, and the bookkeeping
// of a listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/archive.h"

namespace archive_detail {

// Serves byte ranges of the source from one window that is refilled on demand. A range
// that does not lie wholly inside the file, or that a failing or short read could not
// fill, gives nullptr; the pointer stays valid until the next call.
class ByteReader {
public:
    explicit ByteReader(const ArchiveSource& source) : source_(source) {}

    const std::uint8_t* Get(std::uint64_t pos, std::size_t length);
    std::uint64_t Size() const { return source_.size; }
    // True when pos + length does not pass the end of the file.
    bool Inside(std::uint64_t pos, std::uint64_t length) const
    {
        return pos <= source_.size && length <= source_.size - pos;
    }
    APIRET Error() const { return error_; }

private:
    const ArchiveSource& source_;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowPos_ = 0;
    std::size_t windowLength_ = 0;
    APIRET error_ = 0;
};

inline std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t U64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(U32(p)) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
}

// The text of bytes up to their first zero, at most length of them.
std::string ZeroEnded(const std::uint8_t* p, std::size_t length);

std::uint32_t Crc32(const std::uint8_t* p, std::size_t length);  // ZIP, ARJ
std::uint16_t Crc16(const std::uint8_t* p, std::size_t length, std::uint16_t crc = 0);  // LZH (CRC-16/ARC)

// Valid UTF-8 with at least one character beyond ASCII.
bool IsMultibyteUtf8(std::string_view text);

// Appends a member and adds it to the totals.
void AddMember(ArchiveListing& listing, ArchiveMember&& member);
// The walk stops early after the members listed so far.
void Damage(ArchiveListing& listing, const ByteReader& reader);

// The walks; each fills listing and sets the damage when it stops early.
void WalkZip(ByteReader& reader, ArchiveListing& listing);
void WalkLzh(ByteReader& reader, ArchiveListing& listing, ArchiveTimeFn toLocal);
void WalkArj(ByteReader& reader, ArchiveListing& listing, ArchiveTimeFn toLocal);
void WalkZoo(ByteReader& reader, ArchiveListing& listing);

// LZH recognition: a complete member header at pos with a level of 0 to 2 whose
// checksum (levels 0 and 1) or header CRC (level 2) holds.
bool LzhHeaderAt(ByteReader& reader, std::uint64_t pos);

}  // namespace archive_detail
