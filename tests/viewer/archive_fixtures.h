// Archives built byte by byte for the archive tests: LZH of header levels 0, 1 and 2
// (listed by lhasa's "lha v" for comparison), ZOO (no ZOO tool is packaged), and ZIP
// forms the zip tools do not write on request (sizes beyond 4 GiB, counts beyond 65,535
// without ZIP64, Info-ZIP Unicode paths).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os2/os2def.h"

namespace fixture {

inline void Put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void Put64(std::string& out, std::uint64_t v)
{
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}
inline void Set16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Set32(std::string& out, std::size_t at, std::uint32_t v)
{
    Set16(out, at, v & 0xFFFF);
    Set16(out, at + 2, v >> 16);
}

inline std::uint16_t Crc16(const std::string& bytes, std::uint16_t crc = 0)
{
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) {
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
    }
    return crc;
}
inline std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

// Packed data of a member: bytes that stand for compressed data (nothing reads them).
inline std::string Filler(std::size_t length, unsigned seed = 1)
{
    std::string data(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<char>(seed >> 16);
    }
    return data;
}

// ---- LZH ----------------------------------------------------------------------------

struct LzhEntry {
    int level = 0;
    std::string name;            // for level 0 the whole stored name
    std::string directory;       // levels 1 and 2: "a/b" (stored with 0xFF separators)
    std::string method = "-lh5-";
    std::size_t packed = 0;      // bytes of packed data that follow the header
    std::uint32_t original = 0;
    FDATE date = 0;              // levels 0 and 1
    FTIME time = 0;
    std::int64_t unixTime = 0;   // level 2
    bool sizes64 = false;        // level 2: extended header 0x42 with 64-bit sizes
    std::uint64_t original64 = 0;
};

// One extended header of levels 1 and 2: type, data; the size of the next one is
// appended by the chain.
inline std::string ExtendedChain(const std::vector<std::string>& headers, std::uint16_t& firstSize)
{
    std::string chain;
    firstSize = headers.empty() ? 0 : static_cast<std::uint16_t>(headers[0].size() + 2);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        chain += headers[i];
        Put16(chain, i + 1 < headers.size() ? headers[i + 1].size() + 2 : 0);
    }
    return chain;
}

inline std::string LzhDirectory(std::string dir)
{
    for (char& c : dir) {
        if (c == '/') c = '\xFF';
    }
    return dir + '\xFF';
}

inline std::string LzhMember(const LzhEntry& e)
{
    const std::string data = Filler(e.packed, static_cast<unsigned>(e.name.size()));
    const std::uint16_t dataCrc = Crc16(data);
    std::string out;
    if (e.level == 0 || e.level == 1) {
        std::vector<std::string> ext;
        if (e.level == 1 && !e.directory.empty()) {
            ext.push_back('\x02' + LzhDirectory(e.directory));
        }
        std::uint16_t first = 0;
        const std::string chain = ExtendedChain(ext, first);
        std::string body = e.method;
        Put32(body, static_cast<std::uint32_t>(e.packed + chain.size()));
        Put32(body, e.original);
        Put16(body, e.time);
        Put16(body, e.date);
        body.push_back(0x20);
        body.push_back(static_cast<char>(e.level));
        body.push_back(static_cast<char>(e.name.size()));
        body += e.name;
        Put16(body, dataCrc);
        if (e.level == 1) {
            body.push_back('M');
            Put16(body, first);
        }
        unsigned sum = 0;
        for (unsigned char c : body) sum += c;
        out.push_back(static_cast<char>(body.size()));
        out.push_back(static_cast<char>(sum & 0xFF));
        out += body + chain;
    } else {
        std::vector<std::string> ext;
        ext.push_back(std::string("\x00\x00\x00", 3));  // the header CRC, filled in below
        ext.push_back('\x01' + e.name);
        if (!e.directory.empty()) {
            ext.push_back('\x02' + LzhDirectory(e.directory));
        }
        if (e.sizes64) {
            std::string big = "\x42";
            Put64(big, e.packed);
            Put64(big, e.original64);
            ext.push_back(big);
        }
        std::uint16_t first = 0;
        const std::string chain = ExtendedChain(ext, first);
        std::size_t total = 26 + chain.size();
        const bool pad = (total & 0xFF) == 0;  // a low byte of 0 would read as the end mark
        total += pad;
        Put16(out, static_cast<std::uint32_t>(total));
        out += e.method;
        Put32(out, static_cast<std::uint32_t>(e.packed));
        Put32(out, e.original);
        Put32(out, static_cast<std::uint32_t>(e.unixTime));
        out.push_back(0x20);
        out.push_back(2);
        Put16(out, dataCrc);
        out.push_back('U');
        Put16(out, first);
        out += chain;
        if (pad) out.push_back('\0');
        Set16(out, 27, Crc16(out));
    }
    return out + data;
}

inline std::string LzhArchive(const std::vector<LzhEntry>& entries, bool endMark = true)
{
    std::string out;
    for (const LzhEntry& e : entries) out += LzhMember(e);
    if (endMark) out.push_back('\0');
    return out;
}

// ---- ZOO ----------------------------------------------------------------------------

struct ZooEntry {
    std::string shortName;   // 8.3, at most 12 characters
    std::string longName;    // type 2 only; empty: none
    std::string directory;   // type 2 only
    int type = 2;
    int method = 2;
    std::uint32_t original = 0;
    std::uint32_t packed = 0;
    FDATE date = 0;
    FTIME time = 0;
    bool deleted = false;
    std::string dataOverride;  // packed data to store instead of filler
};

constexpr std::size_t kZooHeader = 42;

// entries[i]'s next offset can be replaced: nextOf(i, offset of entry i, natural next).
template <class NextOf>
std::string ZooArchive(const std::vector<ZooEntry>& entries, NextOf nextOf)
{
    std::string out = "ZOO 2.10 Archive.\x1a";
    out.resize(20, '\0');
    Put32(out, 0xFDC4A7DC);
    Put32(out, kZooHeader);
    Put32(out, static_cast<std::uint32_t>(-static_cast<std::int32_t>(kZooHeader)));
    out.push_back(2);   // major version
    out.push_back(0);   // minor version
    out.push_back(1);   // header type
    Put32(out, 0);      // archive comment
    Put16(out, 0);
    out.push_back(1);   // version data
    auto entry = [](const ZooEntry& e, std::uint32_t next, std::uint32_t dataPos) {
        std::string d;
        Put32(d, 0xFDC4A7DC);
        d.push_back(static_cast<char>(e.type));
        d.push_back(static_cast<char>(e.method));
        Put32(d, next);
        Put32(d, dataPos);
        Put16(d, e.date);
        Put16(d, e.time);
        Put16(d, 0);  // file CRC
        Put32(d, e.original);
        Put32(d, e.packed);
        d.push_back(2);
        d.push_back(1);
        d.push_back(e.deleted ? 1 : 0);
        d.push_back(0);    // structure
        Put32(d, 0);       // comment
        Put16(d, 0);
        std::string name = e.shortName.substr(0, 12);
        name.resize(13, '\0');
        d += name;
        if (e.type == 2) {
            const std::string lfn = e.longName.empty() ? "" : e.longName + '\0';
            const std::string dir = e.directory.empty() ? "" : e.directory + '\0';
            Put16(d, static_cast<std::uint32_t>(2 + lfn.size() + dir.size() + 9));
            d.push_back(127);  // time zone unknown
            Put16(d, 0);       // entry CRC
            d.push_back(static_cast<char>(lfn.size()));
            d.push_back(static_cast<char>(dir.size()));
            d += lfn + dir;
            Put16(d, 0);  // system id
            d += std::string(3, '\0');
            Put16(d, 0);
            Put16(d, 0);
        }
        return d;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZooEntry& e = entries[i];
        const auto pos = static_cast<std::uint32_t>(out.size());
        const std::string probe = entry(e, 0, 0);
        const std::string data = e.dataOverride.empty() ? Filler(e.packed, static_cast<unsigned>(i)) : e.dataOverride;
        const auto natural = static_cast<std::uint32_t>(pos + probe.size() + data.size());
        out += entry(e, nextOf(i, pos, natural), static_cast<std::uint32_t>(pos + probe.size()));
        out += data;
    }
    ZooEntry closing;
    out += entry(closing, 0, 0);
    return out;
}

inline std::string ZooArchive(const std::vector<ZooEntry>& entries)
{
    return ZooArchive(entries, [](std::size_t, std::uint32_t, std::uint32_t natural) { return natural; });
}

// ---- ARJ ----------------------------------------------------------------------------

struct ArjEntry {
    std::string name;
    int method = 1;
    int fileType = 0;
    std::uint32_t original = 0;
    std::uint32_t packed = 0;
    FDATE date = 0;
    FTIME time = 0;
    std::vector<std::string> extended{};  // extended headers after the basic header
};

// One header: id, basic size, basic header, its CRC, the extended headers, size 0.
inline std::string ArjHeader(const std::string& basic, const std::vector<std::string>& extended = {})
{
    std::string h = "\x60\xEA";
    Put16(h, static_cast<std::uint32_t>(basic.size()));
    h += basic;
    Put32(h, Crc32(basic));
    for (const std::string& x : extended) {
        Put16(h, static_cast<std::uint32_t>(x.size()));
        h += x;
        Put32(h, Crc32(x));
    }
    Put16(h, 0);
    return h;
}

inline std::string ArjArchive(const std::vector<ArjEntry>& entries, bool endHeader = true)
{
    std::string main;
    main.push_back(30);  // first header size
    main += std::string("\x0b\x01\x02\x00\x00\x02\x00", 7);  // versions, host, flags, security, type 2
    Put32(main, 0x58653A21);  // created
    Put32(main, 0x58653A21);  // modified
    Put32(main, 0);           // archive size
    Put32(main, 0);           // security envelope
    Put16(main, 0);
    Put16(main, 0);
    Put16(main, 0);
    main += std::string("TEST.ARJ\0\0", 10);
    std::string out = ArjHeader(main);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ArjEntry& e = entries[i];
        std::string basic;
        basic.push_back(30);
        basic.push_back(11);
        basic.push_back(1);
        basic.push_back(0);  // host MS-DOS
        basic.push_back(0);  // flags
        basic.push_back(static_cast<char>(e.method));
        basic.push_back(static_cast<char>(e.fileType));
        basic.push_back(0);
        Put16(basic, e.time);
        Put16(basic, e.date);
        Put32(basic, e.packed);
        Put32(basic, e.original);
        Put32(basic, 0);  // file CRC
        Put16(basic, 0);  // where the last part of the name starts
        Put16(basic, 0x20);
        Put16(basic, 0);
        basic += e.name + '\0' + '\0';
        out += ArjHeader(basic, e.extended) + Filler(e.packed, static_cast<unsigned>(i));
    }
    if (endHeader) out += std::string("\x60\xEA\0\0", 4);
    return out;
}

// ---- ZIP ----------------------------------------------------------------------------

struct ZipEntry {
    std::string name;
    std::uint64_t original = 0;
    std::uint64_t packed = 0;      // packed data is written only up to 64 KiB
    std::uint16_t method = 8;
    std::uint16_t flags = 0;
    FDATE date = 0;
    FTIME time = 0;
    std::uint8_t host = 0;         // 0 MS-DOS, 3 Unix
    bool zip64 = false;            // 0xFFFFFFFF sizes and the ZIP64 extra field
    std::string extra{};           // more extra fields of the central header
};

struct ZipOptions {
    bool zip64End = false;        // ZIP64 end record and locator
    bool wrapCount = false;       // the 16-bit counts hold the low bits only (no ZIP64)
    std::string comment{};
};

inline std::string ZipArchive(const std::vector<ZipEntry>& entries, const ZipOptions& options = {})
{
    std::string out, central;
    for (const ZipEntry& e : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const bool big = e.zip64 || e.original >= 0xFFFFFFFF || e.packed >= 0xFFFFFFFF;
        std::string zip64;
        if (big) {
            Put16(zip64, 0x0001);
            Put16(zip64, 16);
            Put64(zip64, e.original);
            Put64(zip64, e.packed);
        }
        const std::size_t data = e.packed <= 65536 ? static_cast<std::size_t>(e.packed) : 0;
        auto header = [&](bool local) {
            std::string h;
            Put32(h, local ? 0x04034B50 : 0x02014B50);
            if (!local) {
                h.push_back(30);
                h.push_back(static_cast<char>(e.host));
            }
            Put16(h, big ? 45 : 20);
            Put16(h, e.flags);
            Put16(h, e.method);
            Put16(h, e.time);
            Put16(h, e.date);
            Put32(h, 0x12345678);
            Put32(h, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(e.packed));
            Put32(h, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(e.original));
            Put16(h, static_cast<std::uint32_t>(e.name.size()));
            const std::string extra = local ? zip64 : zip64 + e.extra;
            Put16(h, static_cast<std::uint32_t>(extra.size()));
            if (!local) {
                Put16(h, 0);  // comment
                Put16(h, 0);  // disk
                Put16(h, 0);  // internal attributes
                Put32(h, 0);  // external attributes
                Put32(h, offset);
            }
            return h + e.name + extra;
        };
        out += header(true) + Filler(data);
        central += header(false);
    }
    const auto dirStart = static_cast<std::uint64_t>(out.size());
    out += central;
    const std::uint64_t count = entries.size();
    if (options.zip64End) {
        const auto end64 = static_cast<std::uint64_t>(out.size());
        Put32(out, 0x06064B50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, count);
        Put64(out, count);
        Put64(out, central.size());
        Put64(out, dirStart);
        Put32(out, 0x07064B50);
        Put32(out, 0);
        Put64(out, end64);
        Put32(out, 1);
    }
    const std::uint32_t count16 = options.zip64End && count >= 0xFFFF ? 0xFFFF
                                  : options.wrapCount                ? static_cast<std::uint32_t>(count & 0xFFFF)
                                                                     : static_cast<std::uint32_t>(count);
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count16);
    Put16(out, count16);
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, options.zip64End && dirStart >= 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<std::uint32_t>(dirStart));
    Put16(out, static_cast<std::uint32_t>(options.comment.size()));
    out += options.comment;
    return out;
}

// Info-ZIP's Unicode path extra field for a member stored under storedName.
inline std::string UnicodePathExtra(const std::string& storedName, const std::string& utf8Name)
{
    std::string e;
    Put16(e, 0x7075);
    Put16(e, static_cast<std::uint32_t>(5 + utf8Name.size()));
    e.push_back(1);
    Put32(e, Crc32(storedName));
    return e + utf8Name;
}

}  // namespace fixture
