// Recognition, the shared pieces of the walks, and the list texts. The walks of the
// four formats are in archive_zip.cpp, archive_lzh.cpp, archive_arj.cpp and
// archive_zoo.cpp.
#include "viewer/archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <limits>

#include "os2/codepage.h"
#include "viewer/archive_internal.h"

namespace archive_detail {

namespace {

// Large enough that a walk over small headers needs few reads, small enough to be cheap
// to refill at every member of an archive whose headers lie between their data.
constexpr std::size_t kWindow = 64 * 1024;

}  // namespace

// A range already in the window is served without a read; any other range refills the window from
// pos onward. Each refill may move or overwrite the buffer, so a caller that needs earlier bytes
// must copy them before the next call.
const std::uint8_t* ByteReader::Get(std::uint64_t pos, std::size_t length)
{
    static const std::uint8_t kNothing = 0;
    if (!Inside(pos, length)) {
        return nullptr;
    }
    // An empty range inside the file still gets a non-null pointer, because callers take null as
    // failure. The byte behind it only gives the pointer something to point at.
    if (length == 0) {
        return &kNothing;
    }
    // The differences are compared instead of pos + length, which could wrap. The second test also
    // keeps the unsigned subtraction in the third from going below zero.
    if (pos >= windowPos_ && pos - windowPos_ <= windowLength_ &&
        length <= windowLength_ - (pos - windowPos_)) {
        return window_.data() + (pos - windowPos_);
    }
    // Inside has shown that at least length bytes remain, so want is never less than length. For
    // 100 bytes at position 1,000 of a 5,000-byte file, the window size is cut to the 4,000 bytes
    // left.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(length, kWindow), source_.size - pos));
    window_.resize(want);
    windowPos_ = pos;
    // The count restarts at zero and grows only by what was delivered, so a later call cannot be
    // served from bytes that were never read.
    windowLength_ = 0;
    while (windowLength_ < want) {
        // The read routine takes a 32-bit length, so a larger request is split into several reads.
        const std::uint32_t chunk = static_cast<std::uint32_t>(
            std::min<std::size_t>(want - windowLength_, std::numeric_limits<std::uint32_t>::max()));
        std::uint32_t got = 0;
        // Calling an empty std::function would throw, so a source without a read routine is
        // reported as an invalid handle.
        const APIRET rc = source_.read ? source_.read(pos + windowLength_, window_.data() + windowLength_, chunk, got)
                                       : APIRET{ERROR_INVALID_HANDLE};
        if (rc != NO_ERROR) {
            // The error stays set even if later reads succeed; Damage copies it into the listing.
            // Emptying the window makes the next call read again.
            error_ = rc;
            windowLength_ = 0;
            return nullptr;
        }
        if (got == 0 || got > chunk) {
            break;  // the file ended sooner than its size said
        }
        windowLength_ += got;
    }
    // After a short read the request still succeeds if its own bytes arrived, even though the rest
    // of the window did not.
    return windowLength_ >= length ? window_.data() : nullptr;
}

std::string ZeroEnded(const std::uint8_t* p, std::size_t length)
{
    // Without a zero in range memchr gives null, and the whole length is taken.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, length));
    return std::string(reinterpret_cast<const char*>(p), end ? static_cast<std::size_t>(end - p) : length);
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t length)
{
    // Built once, at the first call. Each entry is the remainder of one byte value, shifted low
    // bit first: for 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    // The register starts with all bits set and is inverted at the end, so an empty range gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// Nothing is inverted at the start or the end, so a result can be passed back in as crc to
// continue over the next piece. The LZH level 2 check relies on this to sum a header in three
// parts, with zeros in place of its CRC field.
std::uint16_t Crc16(const std::uint8_t* p, std::size_t length, std::uint16_t crc)
{
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xA001u ^ (c >> 1) : c >> 1;
            }
            t[i] = static_cast<std::uint16_t>(c);
        }
        return t;
    }();
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
    }
    return crc;
}

// Plain ASCII and empty text give false. The scan goes on to the end even after a multibyte
// character, since a bad sequence further on still makes the whole text invalid.
bool IsMultibyteUtf8(std::string_view text)
{
    bool wide = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(text.substr(i), cp);
        if (n == 0) {
            return false;
        }
        wide = wide || n > 1;
        i += n;
    }
    return wide;
}

// The walks must add members through here, or the totals no longer match the list.
void AddMember(ArchiveListing& listing, ArchiveMember&& member)
{
    listing.totalOriginal += member.originalSize;
    listing.totalPacked += member.packedSize;
    listing.members.push_back(std::move(member));
}

// Call this after the last AddMember, since the member count is taken now. The ARJ and LZH walks
// list a member before checking that its data fits in the file, so a member with cut-off data is
// included in the count. A zero readError means the structure was at fault, not a read.
void Damage(ArchiveListing& listing, const ByteReader& reader)
{
    listing.damaged = true;
    listing.damagedAfter = listing.members.size();
    listing.readError = reader.Error();
}

}  // namespace archive_detail

using namespace archive_detail;

// ---- Sources and times ----------------------------------------------------------------

ArchiveSource MemoryArchiveSource(std::string_view bytes)
{
    ArchiveSource source;
    source.size = bytes.size();
    // The lambda captures the view, not the bytes. An offset at or past the end delivers 0 bytes
    // without an error, which ByteReader::Get takes as the end of the file.
    source.read = [bytes](std::uint64_t offset, void* buffer, std::uint32_t length, std::uint32_t& got) -> APIRET {
        got = 0;
        if (offset < bytes.size()) {
            got = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, bytes.size() - offset));
            std::memcpy(buffer, bytes.data() + offset, got);
        }
        return NO_ERROR;
    };
    return source;
}

namespace {

// The packed date holds only the years 1980 to 2107, so other years are clamped here for both time
// routines. The upper limit ends at second 58 because packed seconds count in steps of two.
void PackCivil(int year, unsigned month, unsigned day, unsigned hours, unsigned minutes, unsigned seconds,
               FDATE& date, FTIME& time)
{
    if (year < 1980) {
        date = PackDate(1, 1, 1980);
        time = 0;
    } else if (year > 2107) {
        date = PackDate(31, 12, 2107);
        time = PackTime(23, 59, 58);
    } else {
        date = PackDate(day, month, static_cast<unsigned>(year));
        time = PackTime(hours, minutes, seconds);
    }
}

}  // namespace

void ArchiveUtcTime(std::int64_t unixTime, FDATE& date, FTIME& time)
{
    // The first seconds of 1980 and of 2108 in UTC; the second is the first value that no longer
    // fits.
    constexpr std::int64_t k1980 = 315532800, k2108 = 4354819200;
    if (unixTime < k1980 || unixTime >= k2108) {
        // Only the year matters here: 1979 or 2108 makes PackCivil choose its lower or upper
        // limit.
        PackCivil(unixTime < k1980 ? 1979 : 2108, 1, 1, 0, 0, 0, date, time);
        return;
    }
    // Days to a civil date (proleptic Gregorian).
    const std::int64_t days = unixTime / 86400;
    const std::int64_t secs = unixTime - days * 86400;
    // Days are now counted from 1 March of year 0. With years starting in March, the leap day is
    // the last day of its year and needs no special case.
    std::int64_t z = days + 719468;
    // An era is 400 years, or 146,097 days, after which the calendar repeats.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections remove the leap days before dividing by 365. For 29 February 2000, days is
    // 11,016 and z is 730,484, which gives era 4, doe 146,096, yoe 399 and doy 365.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them in a row from March span 153 days. Continuing
    // the example, doy 365 gives mp 11, day 29 and month 2.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the year that began the March before, so one is added: 399 +
    // 1,600 + 1 = 2000.
    const auto year = static_cast<int>(yoe + era * 400 + (month <= 2));
    PackCivil(year, month, day, static_cast<unsigned>(secs / 3600), static_cast<unsigned>(secs / 60 % 60),
              static_cast<unsigned>(secs % 60), date, time);
}

void ArchiveLocalTime(std::int64_t unixTime, FDATE& date, FTIME& time)
{
    // Beyond these the calendar of the packed form is left anyway; localtime would only
    // be asked for years it may not handle.
    constexpr std::int64_t kBefore1980 = 315532800 - 86400 * 2;  // a day of time zones either side
    constexpr std::int64_t kAfter2107 = 4354819200 + 86400 * 2;
    // Times inside the two-day margin still go through localtime, since the zone can move them
    // across the limit; PackCivil then clamps the year if needed.
    if (unixTime < kBefore1980 || unixTime > kAfter2107) {
        ArchiveUtcTime(unixTime, date, time);
        return;
    }
    const std::time_t t = static_cast<std::time_t>(unixTime);
    const std::tm* tm = std::localtime(&t);  // listings are read by the main thread only
    if (!tm) {
        ArchiveUtcTime(unixTime, date, time);
        return;
    }
    // tm counts years from 1900 and months from 0. A leap second may be reported as 60 and is held
    // at 59.
    PackCivil(tm->tm_year + 1900, static_cast<unsigned>(tm->tm_mon + 1), static_cast<unsigned>(tm->tm_mday),
              static_cast<unsigned>(tm->tm_hour), static_cast<unsigned>(tm->tm_min),
              static_cast<unsigned>(std::min(tm->tm_sec, 59)), date, time);
}

// ---- Recognition and the walk -----------------------------------------------------------

int RecognizeArchive(const ArchiveSource& source)
{
    ByteReader reader(source);
    // The ZOO tag ends at byte 23, so 24 bytes cover all the tests. A failed read also ends as
    // ArcNone.
    const std::uint8_t* p = reader.Get(0, 24);
    if (!p) {
        return ArcNone;
    }
    std::array<std::uint8_t, 24> head;
    // LzhHeaderAt reads through the same reader and may refill the window, so the later tests need
    // their own copy.
    std::memcpy(head.data(), p, head.size());
    int kind = ArcNone;
    // The cheap byte tests come first; only a file that passes them has its whole header parsed
    // and its checksum verified.
    if (head[2] == '-' && head[3] == 'l' && head[6] == '-' && LzhHeaderAt(reader, 0)) {
        kind = ArcLzh;
    }
    if (head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4) {
        kind = ArcZip;
    }
    if (U16(head.data()) == 0xEA60) {
        kind = ArcArj;
    }
    if (U32(head.data() + 20) == 0xFDC4A7DCu) {
        kind = ArcZoo;
    }
    return kind;
}

APIRET ReadArchiveEntries(const ArchiveSource& source, int kind, ArchiveListing& listing, ArchiveTimeFn toLocal)
{
    // The listing is cleared before the kind is checked, so a refused call leaves no old members
    // behind.
    listing = ArchiveListing{};
    listing.kind = kind;
    ByteReader reader(source);
    // The LZH parser takes a null function as "do not convert" and the ARJ walk calls it
    // unchecked, so null is replaced before either walk starts.
    if (!toLocal) {
        toLocal = ArchiveLocalTime;
    }
    switch (kind) {
    case ArcZip: WalkZip(reader, listing); break;
    case ArcLzh: WalkLzh(reader, listing, toLocal); break;
    case ArcArj: WalkArj(reader, listing, toLocal); break;
    case ArcZoo: WalkZoo(reader, listing); break;
    default: listing.kind = ArcNone; return ERROR_INVALID_PARAMETER;
    }
    // Damage after at least one member still counts as success. An undamaged archive without
    // members does too, such as an ARJ main header followed directly by the end header.
    if (listing.damaged && listing.members.empty()) {
        return listing.readError != NO_ERROR ? listing.readError : APIRET{ERROR_INVALID_DATA};
    }
    return NO_ERROR;
}

// ---- List texts ---------------------------------------------------------------------------

namespace {

// Inserts a separator after every third character from the right: "," when the
// character to its left is a digit, a blank when it is padding (the file list's form).
std::string GroupDigits(const std::string& field)
{
    std::string out;
    out.reserve(field.size() + field.size() / 3);
    std::size_t taken = 0;
    for (std::size_t i = field.size(); i-- > 0;) {
        out.push_back(field[i]);
        // Built from the right and reversed at the end. "  123456" becomes "   123,456": a comma
        // between digits, a blank beside padding. The i > 0 test prevents a separator before the
        // first character.
        if (++taken % 3 == 0 && i > 0) {
            out.push_back(field[i - 1] >= '0' && field[i - 1] <= '9' ? ',' : ' ');
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// value grouped and right-aligned in width digits, width + (width - 1) / 3 characters;
// a value with more digits is scaled by 1024 and carries the unit letter, as the file
// list shows such sizes.
std::string Grouped(std::uint64_t value, std::size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() <= width) {
        return GroupDigits(std::string(width - digits.size(), ' ') + digits);
    }
    const std::size_t full = width + (width - 1) / 3;
    for (const char unit : {'K', 'M', 'G', 'T'}) {
        value /= 1024;
        digits = std::to_string(value);
        // One place is kept for the unit letter, and the division drops fractions. At width 8,
        // 123456789 has too many digits; divided by 1024 it is 120563, shown as "  120,563K".
        if (digits.size() + 1 <= width) {
            std::string text = GroupDigits(std::string(width - 1 - digits.size(), ' ') + digits) + unit;
            return std::string(full - text.size(), ' ') + text;
        }
    }
    // Reached when even the T value is too wide; at width 8 that is from 10,000,000 T upward.
    return std::string(full, '*');
}

// The pad replaces only the tens digit, so day 5 with a blank pad gives " 5". Both positions must
// already exist in out.
void PutTwo(std::string& out, std::size_t pos, unsigned value, char pad)
{
    out[pos] = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : pad;
    out[pos + 1] = static_cast<char>('0' + value % 10);
}

// Writes text over line from column, cut at the line's end.
void Put(std::string& line, std::size_t column, std::string_view text)
{
    if (column < line.size()) {
        // As many characters are replaced as are inserted, so the line keeps its width.
        line.replace(column, std::min(text.size(), line.size() - column), text.substr(0, line.size() - column));
    }
}

std::string Fixed(std::string_view text)
{
    std::string line(ArchiveLineWidth, ' ');
    Put(line, 0, text);
    return line;
}

}  // namespace

std::string ArchiveTypeName(int kind)
{
    switch (kind) {
    case ArcZip: return "ZIP";
    case ArcLzh: return "LZH";
    case ArcZoo: return "ZOO";
    case ArcArj: return "ARJ";
    default: return {};
    }
}

std::string ArchiveDisplayName(const ArchiveMember& member)
{
    if (!member.nameUtf8) {
        return member.name;
    }
    const std::string_view text = member.name;
    std::string out;
    // Enough for the result: each decoded character and each bad byte yields exactly one output
    // byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(text.substr(i), cp);
        std::uint8_t byte = 0;
        // Skipping a single byte lets decoding pick up again at the next valid character, and
        // keeps the loop moving.
        if (n == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        // A character that maps to byte 0 is shown as "?" as well, so the conversion puts no zero
        // into the text.
        out.push_back(UnicodeToCodePage(cp, byte) && byte != 0 ? static_cast<char>(byte) : '?');
        i += n;
    }
    return out;
}

std::string ArchiveLine(const ArchiveMember& member)
{
    std::string line(ArchiveLineWidth, ' ');
    // Width 8 gives exactly 10 characters, so the two sizes fill columns 0 to 19 side by side.
    Put(line, 0, Grouped(member.originalSize, 8));
    Put(line, 10, Grouped(member.packedSize, 8));
    // The file list's date form (year modulo 100), the hours zero-padded as well.
    std::string date = "  .  .  ";
    PutTwo(date, 0, DateDay(member.date), ' ');
    PutTwo(date, 3, DateMonth(member.date), '0');
    PutTwo(date, 6, DateYear(member.date) % 100, '0');
    Put(line, 25, date);
    std::string time = "  .  .  ";
    PutTwo(time, 0, TimeHours(member.time), '0');
    PutTwo(time, 3, TimeMinutes(member.time), '0');
    PutTwo(time, 6, TimeSeconds(member.time), '0');
    Put(line, 35, time);
    // The name has the 253 columns from 47 to the line's end.
    Put(line, ArchiveNameColumn, ArchiveDisplayName(member));
    return line;
}

std::vector<std::string> ArchiveHeadLines(std::string_view archiveName, const ArchiveListing& listing)
{
    auto total = [](std::uint64_t value) {
        // The width grows with the number of digits, so totals are never scaled to a unit:
        // 123456789 is shown as "123,456,789". The minimum of 8 keeps small totals aligned and the
        // text non-empty for front().
        std::string text = Grouped(value, std::max<std::size_t>(8, std::to_string(value).size()));
        return text.front() == ' ' ? text : " " + text;  // a blank after the colon, however wide
    };
    std::vector<std::string> lines;
    lines.push_back(Fixed("Name      : " + std::string(archiveName)));
    lines.push_back(Fixed("Type      : " + ArchiveTypeName(listing.kind)));
    lines.push_back(Fixed("Files     : " + std::to_string(listing.members.size())));
    lines.push_back(Fixed("Org. Size :" + total(listing.totalOriginal)));
    lines.push_back(Fixed("Arc. Size :" + total(listing.totalPacked)));
    lines.push_back(Fixed(""));
    return lines;
}

// The listing's damaged flag is not checked here; for an undamaged listing the line would name
// member 0.
std::string ArchiveDamageLine(const ArchiveListing& listing)
{
    return Fixed(std::string(listing.readError != NO_ERROR ? "Read error after member " : "Archive damaged after member ") +
                 std::to_string(listing.damagedAfter));
}
