// ZIP: the end record (and the ZIP64 end record when there is one) locates the central
// directory, which names every member with its real sizes, also for members written to
// a pipe (whose local headers carry sizes 0) and for archives beyond 4 GiB or 65,535
// members. Only an archive without a usable central directory is walked by its local
// headers, and such an archive is damaged.
#include <algorithm>
#include <cstring>

#include "viewer/archive_internal.h"

namespace archive_detail {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034B50;
constexpr std::uint32_t kCentralSig = 0x02014B50;
constexpr std::uint32_t kEndSig = 0x06054B50;
constexpr std::uint32_t kEnd64Sig = 0x06064B50;
constexpr std::uint32_t kLocator64Sig = 0x07064B50;
constexpr std::uint32_t kDescriptorSig = 0x08074B50;
constexpr std::uint32_t kNoSize = 0xFFFFFFFF;  // the real value is in the ZIP64 extra field
constexpr std::size_t kEndSize = 22, kLocatorSize = 20, kEnd64Size = 56, kCentralSize = 46, kLocalSize = 30;
constexpr std::uint16_t kFlagDescriptor = 0x0008, kFlagUtf8 = 0x0800;
constexpr std::uint8_t kHostUnix = 3;

std::string MethodText(unsigned method)
{
    struct Name {
        unsigned method;
        const char* text;
    };
    static constexpr Name kNames[] = {
        {0, "Stored"},    {1, "Shrunk"},   {2, "Reduced1"}, {3, "Reduced2"}, {4, "Reduced3"},
        {5, "Reduced4"},  {6, "Imploded"}, {7, "Tokenized"}, {8, "Deflated"}, {9, "Deflat64"},
        {10, "TERSE"},    {12, "BZip2"},   {14, "LZMA"},     {18, "TERSE"},   {19, "LZ77"},
        {93, "Zstd"},     {94, "MP3"},     {95, "XZ"},       {96, "JPEG"},    {97, "WavPack"},
        {98, "PPMd"},     {99, "AES"},
    };
    for (const Name& n : kNames) {
        if (n.method == method) {
            return n.text;
        }
    }
    return "Method " + std::to_string(method);
}

struct Directory {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t count = 0;
    bool zip64 = false;
};

// The central directory named by the end record; false when there is no end record or
// it names a directory that does not lie before it in the file.
bool FindDirectory(ByteReader& reader, Directory& dir)
{
    const std::uint64_t size = reader.Size();
    if (size < kEndSize) {
        return false;
    }
    // The end record is the last thing in the file but for its comment (at most 65,535
    // bytes). A record whose comment reaches the file's end exactly wins; else the last
    // one whose comment fits (bytes were appended).
    const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + 0xFFFF));
    const std::uint64_t tailStart = size - tailLength;
    const std::uint8_t* tail = reader.Get(tailStart, tailLength);
    if (!tail) {
        return false;
    }
    std::size_t found = tailLength;
    for (std::size_t i = tailLength - kEndSize + 1; i-- > 0;) {
        if (U32(tail + i) != kEndSig) {
            continue;
        }
        const std::size_t end = i + kEndSize + U16(tail + i + 20);
        if (end == tailLength) {
            found = i;
            break;
        }
        if (end < tailLength && found == tailLength) {
            found = i;
        }
    }
    if (found == tailLength) {
        return false;
    }
    const std::uint64_t endPos = tailStart + found;
    std::uint64_t limit = endPos;
    dir.count = U16(tail + found + 10);
    std::uint64_t dirSize = U32(tail + found + 12);
    dir.start = U32(tail + found + 16);

    if (endPos >= kLocatorSize) {
        const std::uint8_t* locator = reader.Get(endPos - kLocatorSize, kLocatorSize);
        if (locator && U32(locator) == kLocator64Sig) {
            const std::uint64_t end64 = U64(locator + 8);
            if (end64 < endPos - kLocatorSize && endPos - kLocatorSize - end64 >= kEnd64Size) {
                const std::uint8_t* record = reader.Get(end64, kEnd64Size);
                if (record && U32(record) == kEnd64Sig) {
                    dir.count = U64(record + 32);
                    dirSize = U64(record + 40);
                    dir.start = U64(record + 48);
                    dir.zip64 = true;
                    limit = end64;
                }
            }
        }
    }
    if (dir.start > limit || dirSize > limit - dir.start) {
        return false;
    }
    dir.end = dir.start + dirSize;
    return true;
}

// Sizes of the ZIP64 extra field (0x0001): each field whose header value is kNoSize is
// there, in the order original size, packed size. A local header must carry both.
void ApplyZip64(const std::uint8_t* data, std::size_t size, bool local, std::uint64_t& original, std::uint64_t& packed)
{
    if (local && size >= 16) {
        if (original == kNoSize) original = U64(data);
        if (packed == kNoSize) packed = U64(data + 8);
        return;
    }
    std::size_t at = 0;
    if (original == kNoSize && at + 8 <= size) {
        original = U64(data + at);
        at += 8;
    }
    if (packed == kNoSize && at + 8 <= size) {
        packed = U64(data + at);
    }
}

struct Extras {
    bool zip64 = false;
    bool unicodeName = false;
    std::string name;  // the Unicode path (0x7075) when it belongs to the stored name
};

// Walks the extra fields; a field that does not fit ends the walk over them.
Extras ReadExtras(const std::uint8_t* p, std::size_t length, const std::string& storedName, bool local,
                  std::uint64_t& original, std::uint64_t& packed)
{
    Extras extras;
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint16_t id = U16(p + at);
        const std::size_t size = U16(p + at + 2);
        if (size > length - at - 4) {
            break;
        }
        const std::uint8_t* data = p + at + 4;
        if (id == 0x0001) {
            extras.zip64 = true;
            ApplyZip64(data, size, local, original, packed);
        } else if (id == 0x7075 && size >= 5 && data[0] == 1 &&
                   U32(data + 1) == Crc32(reinterpret_cast<const std::uint8_t*>(storedName.data()), storedName.size())) {
            // Info-ZIP's Unicode path: valid only while it belongs to this very name.
            extras.unicodeName = true;
            extras.name.assign(reinterpret_cast<const char*>(data + 5), size - 5);
        }
        at += 4 + size;
    }
    return extras;
}

void SetName(ArchiveMember& member, std::string stored, Extras& extras, std::uint16_t flags, std::uint8_t host)
{
    if (flags & kFlagUtf8) {
        member.name = std::move(stored);
        member.nameUtf8 = true;
    } else if (extras.unicodeName) {
        member.name = std::move(extras.name);
        member.nameUtf8 = true;
    } else {
        // Unix writers store the bytes of the file name without a flag; those are UTF-8
        // whenever they decode as such (code page 437 text almost never does).
        member.nameUtf8 = host == kHostUnix && IsMultibyteUtf8(stored);
        member.name = std::move(stored);
    }
}

// Walks the central directory from its start to its end.
void WalkCentral(ByteReader& reader, const Directory& dir, ArchiveListing& listing)
{
    std::uint64_t pos = dir.start;
    while (pos < dir.end) {
        const std::uint8_t* p = dir.end - pos >= kCentralSize ? reader.Get(pos, kCentralSize) : nullptr;
        if (!p || U32(p) != kCentralSig) {
            Damage(listing, reader);
            return;
        }
        const std::size_t nameLength = U16(p + 28), extraLength = U16(p + 30), commentLength = U16(p + 32);
        const std::uint64_t total = kCentralSize + nameLength + extraLength + commentLength;
        if (total > dir.end - pos || !(p = reader.Get(pos, kCentralSize + nameLength + extraLength))) {
            Damage(listing, reader);
            return;
        }
        ++listing.steps;
        ArchiveMember member;
        const std::uint16_t flags = U16(p + 8);
        member.method = MethodText(U16(p + 10));
        member.time = U16(p + 12);
        member.date = U16(p + 14);
        member.packedSize = U32(p + 20);
        member.originalSize = U32(p + 24);
        std::string stored(reinterpret_cast<const char*>(p + kCentralSize), nameLength);
        Extras extras = ReadExtras(p + kCentralSize + nameLength, extraLength, stored, false, member.originalSize,
                                   member.packedSize);
        SetName(member, std::move(stored), extras, flags, p[5]);
        AddMember(listing, std::move(member));
        pos += total;
    }
    // A directory that ends before the count of its end record lost members. A count
    // of 16 bits that is full says nothing (writers without ZIP64 keep it there); one
    // below that is the low 16 bits of the real count.
    const std::uint64_t walked = listing.members.size();
    if (dir.zip64 ? walked < dir.count : (dir.count != 0xFFFF && (walked & 0xFFFF) != dir.count)) {
        Damage(listing, reader);
    }
}

// The data descriptor that ends a member written to a pipe: its signature followed by
// the CRC and a packed size equal to the bytes since the data began (32-bit sizes, or
// 64-bit ones). Searched forward from the data; false when the file holds none.
bool FindDescriptor(ByteReader& reader, std::uint64_t dataStart, std::uint64_t& next, std::uint64_t& packed,
                    std::uint64_t& original)
{
    constexpr std::size_t kChunk = 64 * 1024;
    const std::uint64_t size = reader.Size();
    for (std::uint64_t at = dataStart; at + 16 <= size;) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
        const std::uint8_t* p = reader.Get(at, length);
        if (!p) {
            return false;
        }
        for (std::size_t i = 0; i + 4 <= length; ++i) {
            if (p[i] != 'P' || U32(p + i) != kDescriptorSig) {
                continue;
            }
            const std::uint64_t sig = at + i;
            const std::uint64_t dataLength = sig - dataStart;
            if (const std::uint8_t* d = reader.Get(sig, 16); d && U32(d + 8) == dataLength) {
                packed = dataLength;
                original = U32(d + 12);
                next = sig + 16;
                return true;
            }
            if (const std::uint8_t* d = reader.Get(sig, 24); d && U64(d + 8) == dataLength) {
                packed = dataLength;
                original = U64(d + 16);
                next = sig + 24;
                return true;
            }
            p = reader.Get(at, length);  // the checks may have moved the window
            if (!p) {
                return false;
            }
        }
        at += length > 3 ? length - 3 : length;  // a signature may straddle two chunks
    }
    return false;
}

// The walk over the local headers of an archive without a central directory.
void WalkLocal(ByteReader& reader, ArchiveListing& listing)
{
    std::uint64_t pos = 0;
    for (;;) {
        const std::uint8_t* p = reader.Get(pos, kLocalSize);
        if (!p || U32(p) != kLocalSig) {
            break;
        }
        const std::size_t nameLength = U16(p + 26), extraLength = U16(p + 28);
        if (!(p = reader.Get(pos, kLocalSize + nameLength + extraLength))) {
            break;
        }
        ++listing.steps;
        ArchiveMember member;
        const std::uint16_t flags = U16(p + 6);
        member.method = MethodText(U16(p + 8));
        member.time = U16(p + 10);
        member.date = U16(p + 12);
        member.packedSize = U32(p + 18);
        member.originalSize = U32(p + 22);
        std::string stored(reinterpret_cast<const char*>(p + kLocalSize), nameLength);
        Extras extras = ReadExtras(p + kLocalSize + nameLength, extraLength, stored, true, member.originalSize,
                                   member.packedSize);
        SetName(member, std::move(stored), extras, flags, 0);  // local headers do not name the host
        const std::uint64_t dataStart = pos + kLocalSize + nameLength + extraLength;
        std::uint64_t next = 0;
        if ((flags & kFlagDescriptor) && member.packedSize == 0) {
            // Written to a pipe: the sizes follow the data.
            if (!FindDescriptor(reader, dataStart, next, member.packedSize, member.originalSize)) {
                break;
            }
        } else {
            next = dataStart + member.packedSize;
            if (flags & kFlagDescriptor) {
                const std::uint8_t* d = reader.Get(next, 4);
                next += (d && U32(d) == kDescriptorSig ? 4 : 0) + (extras.zip64 ? 20 : 12);
            }
        }
        AddMember(listing, std::move(member));
        if (next > reader.Size()) {
            break;
        }
        pos = next;
    }
    Damage(listing, reader);
}

}  // namespace

void WalkZip(ByteReader& reader, ArchiveListing& listing)
{
    Directory dir;
    if (FindDirectory(reader, dir)) {
        WalkCentral(reader, dir, listing);
        if (!listing.damaged || !listing.members.empty()) {
            return;
        }
        listing = ArchiveListing{};  // a directory of which nothing can be read is none
        listing.kind = ArcZip;
    }
    WalkLocal(reader, listing);
}

}  // namespace archive_detail
