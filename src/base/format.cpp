/*
 * Turns numbers and packed dates and times into text of predictable width, and holds the case,
 * trimming and shortening helpers. No state is kept between calls; only TodayDate, and the
 * FormatDate that asks it, depend on the clock. For numbers, FormatFitting pads and groups digits
 * known to fit, FormatNumber scales down those that do not, and FormatKB chooses its unit before
 * handing over to FormatNumber.
 */
#include "base/format.h"

#include <algorithm>
#include <iterator>

#include <cstddef>
#include <utility>

#include "os2/dosproc.h"

// ---- Case -----------------------------------------------------------------------

char UpperChar(char c)
{
    // Compared as unsigned, since a signed char holding 0x84 would be negative and match none of
    // the umlaut cases.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') {
        return static_cast<char>(u - 'a' + 'A');
    }
    switch (u) {
    case 0x84: return static_cast<char>(0x8E);
    case 0x94: return static_cast<char>(0x99);
    case 0x81: return static_cast<char>(0x9A);
    default: return c;
    }
}

char LowerChar(char c)
{
    // The pairs must stay the mirror image of those in UpperChar, because the configuration search
    // accepts a byte that equals either form.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') {
        return static_cast<char>(u - 'A' + 'a');
    }
    switch (u) {
    case 0x8E: return static_cast<char>(0x84);
    case 0x99: return static_cast<char>(0x94);
    case 0x9A: return static_cast<char>(0x81);
    default: return c;
    }
}

std::string& UpperText(std::string& text)
{
    for (char& c : text) {
        c = UpperChar(c);
    }
    return text;
}

std::string& LowerText(std::string& text)
{
    for (char& c : text) {
        c = LowerChar(c);
    }
    return text;
}

// ---- Numbers --------------------------------------------------------------------

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Inserts a separator after every third character from the right: the separator when
// the character to its left is a digit, a blank when it is padding.
std::string GroupDigits(const std::string& field, char separator)
{
    std::string out;
    out.reserve(field.size() + field.size() / 3);
    int taken = 0;
    // Built from the right so that groups count from the last digit: "  1234" becomes "  1,234".
    // The test i > 0 avoids a separator in front of the whole field.
    for (std::size_t i = field.size(); i-- > 0;) {
        out.insert(out.begin(), field[i]);
        ++taken;
        if (taken % 3 == 0 && i > 0) {
            out.insert(out.begin(), IsDigit(field[i - 1]) ? separator : ' ');
        }
    }
    return out;
}

std::string TrimLeadingBlanks(std::string text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // A text of blanks only has no first position, and substr would throw on npos.
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string FormatFitting(std::uint64_t value, std::size_t width, unsigned style)
{
    const char pad = (style & NumZeroPad) ? '0' : ' ';
    const std::string digits = std::to_string(value);
    // width must be at least the number of digits, or the unsigned subtraction wraps. FormatNumber
    // checks this before both of its calls.
    std::string field = std::string(width - digits.size(), pad) + digits;
    if (style & NumGrouped) {
        field = GroupDigits(field, (style & NumDotGroups) ? '.' : ',');
    }
    return field;
}

}  // namespace

std::string FormatNumber(std::uint64_t value, int width, unsigned style)
{
    const std::string digits = std::to_string(value);
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : digits.size();
    std::string text;
    if (digits.size() <= w) {
        text = FormatFitting(value, w, style);
    } else {
        // Too many digits for the field (sizes beyond what the field was laid out for):
        // scale by 1024 until the digits and the unit letter fit the same field, so that
        // the columns of the screen and of print files stay where they are.
        const std::size_t full = (style & NumGrouped) ? w + (w - 1) / 3 : w;
        const char pad = (style & NumZeroPad) ? '0' : ' ';
        static constexpr char Units[] = {'K', 'M', 'G', 'T'};
        std::uint64_t scaled = value;
        for (char unit : Units) {
            scaled /= 1024;
            // One place is kept for the unit letter: 1234567 in width 5 is scaled to 1205 and
            // gives "1205K", or "1,205K" when grouped.
            if (std::to_string(scaled).size() + 1 <= w) {
                text = FormatFitting(scaled, w - 1, style) + unit;
                // Grouping w - 1 digits can need one separator fewer than grouping w. With width
                // 4, 123456 gives "120K", and one pad character brings it to the full 5.
                text.insert(0, full - text.size(), pad);
                break;
            }
        }
        if (text.empty()) {
            text.assign(full, '*');
        }
    }
    if (style & NumLeft) {
        text = TrimLeadingBlanks(std::move(text));
    }
    return text;
}

std::string FormatKB(std::uint64_t kb, int width, unsigned style)
{
    static constexpr const char* Units[] = {" KB", " MB", " GB", " TB", " PB"};
    std::size_t unit = 0;
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    // Scaling first keeps FormatNumber from adding its own letter: 123456 in width 4 becomes 120
    // and reads " 120 MB". Width 0 fits any figure, so it stays in KB.
    while (w > 0 && unit + 1 < std::size(Units) && std::to_string(kb).size() > w) {
        kb /= 1024;
        ++unit;
    }
    return FormatNumber(kb, width, style) + Units[unit];
}

// ---- Dates and times ------------------------------------------------------------

namespace {

// Two digits at pos and pos + 1; a single digit goes to pos + 1 and pos keeps what the
// template has there.
void PutTwoDigits(std::string& out, std::size_t pos, unsigned value)
{
    if (value >= 10) {
        out[pos] = static_cast<char>('0' + (value / 10) % 10);
    }
    out[pos + 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::string FormatDate(FDATE date, int todayFlag, FDATE today)
{
    // 0 stands for an unknown today, so without this test an entry with a zero date would be shown
    // as today's.
    if (todayFlag == 1 && today != 0 && date == today) {
        return " Today  ";
    }
    // The template supplies what PutTwoDigits leaves alone: a blank before a single-digit day, "0"
    // before a single-digit month. Day is in bits 0 to 4, month in 5 to 8, years since 1980 above:
    // 10853 gives " 5.03.01".
    std::string out = "  .0 .  ";
    PutTwoDigits(out, 0, date & 0x1F);
    PutTwoDigits(out, 3, (date & 0x1E0) >> 5);
    const unsigned year = ((date >> 9) + 1980) % 100;
    // Both digits are written directly because the template has a blank here, which PutTwoDigits
    // would leave for years such as 2001.
    out[6] = static_cast<char>('0' + year / 10);
    out[7] = static_cast<char>('0' + year % 10);
    return out;
}

std::string FormatDate(FDATE date, int todayFlag)
{
    return FormatDate(date, todayFlag, todayFlag == 1 ? TodayDate() : FDATE{0});
}

std::string FormatTime(FTIME time)
{
    std::string out = "  .0 .0 ";
    PutTwoDigits(out, 0, time >> 11);
    PutTwoDigits(out, 3, (time & 0x7E0) >> 5);
    // Seconds are stored halved in five bits, so odd seconds cannot appear: a stored 4 is shown as
    // "08".
    PutTwoDigits(out, 6, (time & 0x1F) * 2);
    return out;
}

FDATE TodayDate()
{
    DateTime now;
    // The packed year has seven bits counted from 1980, so 2107 is the last one that fits.
    if (DosGetDateTime(now) != NO_ERROR || now.year < 1980 || now.year > 2107) {
        return 0;
    }
    return PackDate(now.day, now.month, now.year);
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void PadTo(std::string& text, std::size_t width)
{
    // The comparison also guards the subtraction, which would wrap for a longer text.
    if (text.size() < width) text.append(width - text.size(), ' ');
}

std::string TrimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view LastComponent(std::string_view name)
{
    // The result is a view into the caller's characters and is valid only as long as they are. A
    // name ending in a backslash or colon gives an empty view.
    const std::size_t cut = name.find_last_of("\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::string ShortenPath(std::string_view text, std::size_t maxLength)
{
    if (text.size() <= maxLength)
        return std::string(text);
    // Too short for " ... " between two parts: the start is all that fits.
    if (maxLength < 6)
        return std::string(text.substr(0, maxLength));
    // From 6 up neither length can wrap below zero: 6 gives head 1 and tail 0, 7 gives 1 and 1,
    // and the 5 characters between them fill the rest.
    const std::size_t head = maxLength / 2 - 2;
    const std::size_t tail = maxLength - maxLength / 2 - 3;
    std::string out(text.substr(0, head));
    out += " ... ";
    out += text.substr(text.size() - tail);
    return out;
}
