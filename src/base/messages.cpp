// The bound message store (built at compile time in the layout the message retrieval
// reads), the retrieval of program messages and the system's error texts.
#include "base/messages.h"

#include <array>
#include <string_view>
#include <vector>

#include "os2/dosfile.h"
#include "os2/msg.h"

namespace {

// Shows message 2123 when a text cannot be retrieved (installed by start-up).
void (*MissingTextHandler)() = nullptr;

struct MessageText {
    std::uint16_t number;
    std::string_view text;  // without the type letter and the CR LF; "" = placeholder
};

struct Component {
    std::string_view fileName;
    std::string_view name;  // three characters
    std::uint16_t first;
    std::uint16_t last;
    std::span<const MessageText> texts;  // numbers not listed hold an empty text
};

constexpr MessageText KypTexts[] = {
    {2084, " KYP/2  4.0 "},
    {2086, " A full-screen text-mode file manager and disk utility"},
    {2087, " for Linux terminals."},
    {2089, " Browses directories in one or two panels and shows directory trees;"},
    {2090, " copies, moves and deletes files and trees with their extended"},
    {2091, " attributes; views and edits files as text or hex, lists archives,"},
    {2092, " finds files and offers disk and system utilities."},
    {2094, " Every command has a key; the mouse and the menus lead to the same."},
    {2095, " Settings: KYP.INI along DPATH, e.g. ~/.config/kyp2 or /etc/kyp2."},
    {2104, " No entries selected"},
    {2106, " Cannot perform tree copy !||target directory belongs to the source directory"},
    {2107, " No file matches condition(s)"},
    {2108, " Resultlist empty|| Leaving FileFind mode"},
    {2110, " Array for file data exhausted"},
    {2111, " Directory no longer valid"},
    {2112, " No Extended Attributes related"},
    {2113, " Zero Length File"},
    {2114, " String not found"},
    {2115, " Marker not set"},
    {2116, " Target is no directory"},
    {2117, " No unassigned drive available"},
    {2118, " No list entries available"},
    {2119, " Directory already exists"},
    {2122, " ||Quick Format || Current drive must be A: or B:"},
    {2123, " Message text not found"},
};

constexpr Component Components[] = {
    {"UPMKYP.MSG", "UPM", 1, 41, {}},
    {"KYPMSG.MSG", "KYP", 2084, 2124, KypTexts},
};

constexpr char TypeLetter = 'E';
// The retrieval entry of the store: on this platform the program hands the store to
// DosGetMessage itself, so the field names the entry instead of holding code.
constexpr std::string_view EntryName = "DosGetMessage";

constexpr std::string_view TextOf(const Component& c, std::uint16_t number)
{
    for (const MessageText& m : c.texts) {
        if (m.number == number) return m.text;
    }
    return {};
}

// Bytes of one record's text: the type letter, and the text with CR LF when it has one.
constexpr std::size_t RecordTextSize(std::string_view text)
{
    return text.empty() ? 1 : 1 + text.size() + 2;
}

constexpr std::size_t StoreSize()
{
    std::size_t size = MSG_STORE_HEADER + 2 + 4 * std::size(Components);
    for (const Component& c : Components) {
        size += c.fileName.size() + 1;
        size += 3 + 2 + 2 * (c.last - c.first + 1);
        for (std::uint32_t n = c.first; n <= c.last; ++n)
            size += 4 + RecordTextSize(TextOf(c, static_cast<std::uint16_t>(n)));
    }
    return size;
}

constexpr std::array<std::uint8_t, StoreSize()> BuildStore()
{
    std::array<std::uint8_t, StoreSize()> s{};
    std::size_t at = 0;
    auto byte = [&](std::size_t pos, unsigned value) { s[pos] = static_cast<std::uint8_t>(value); };
    auto word = [&](std::size_t pos, std::size_t value) {
        s[pos] = static_cast<std::uint8_t>(value & 0xFF);
        s[pos + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    };
    constexpr std::string_view signature = "MKMSGSEG";
    byte(0, 0xFF);
    for (std::size_t i = 0; i < signature.size(); ++i) byte(1 + i, static_cast<unsigned char>(signature[i]));
    byte(9, 0);
    word(10, 1);
    word(12, 0);
    word(14, MSG_STORE_HEADER);
    for (std::size_t i = 0; i < EntryName.size(); ++i) byte(16 + i, static_cast<unsigned char>(EntryName[i]));
    byte(41, 0xFF);

    const std::size_t n = std::size(Components);
    const std::size_t dir = MSG_STORE_HEADER;
    word(dir, n);
    at = dir + 2 + 4 * n;
    for (std::size_t f = 0; f < n; ++f) {
        word(dir + 2 + 2 * f, at);
        for (char ch : Components[f].fileName) byte(at++, static_cast<unsigned char>(ch));
        byte(at++, 0);
    }
    for (std::size_t f = 0; f < n; ++f) {
        const Component& c = Components[f];
        const std::size_t count = c.last - c.first + 1;
        word(dir + 2 + 2 * n + 2 * f, at);
        const std::size_t table = at;
        for (char ch : c.name) byte(at++, static_cast<unsigned char>(ch));
        word(at, count);
        at += 2 + 2 * count;
        for (std::size_t m = 0; m < count; ++m) {
            const auto number = static_cast<std::uint16_t>(c.first + m);
            const std::string_view text = TextOf(c, number);
            word(table + 5 + 2 * m, at);
            word(at, number);
            word(at + 2, RecordTextSize(text));
            at += 4;
            byte(at++, static_cast<unsigned char>(TypeLetter));
            if (!text.empty()) {
                for (char ch : text) byte(at++, static_cast<unsigned char>(ch));
                byte(at++, '\r');
                byte(at++, '\n');
            }
        }
    }
    return s;
}

constexpr auto Store = BuildStore();
static_assert(Store.size() < 65536, "store offsets are 16-bit");

const char* FileName(int file)
{
    switch (file) {
    case MSGFILE_UPM: return "UPMKYP.MSG";
    case MSGFILE_KYP: return "KYPMSG.MSG";
    default: return nullptr;
    }
}

}  // namespace

std::span<const std::uint8_t> BoundMessageStore()
{
    return Store;
}

int GetMessageText(int number, std::string& out, std::size_t outSize, int file)
{
    out.clear();
    const char* name = FileName(file);
    if (!name) return 1;
    const std::size_t room = outSize > 0 ? outSize - 1 : 0;
    // A number outside 16 bits is held by no component.
    const APIRET rc = number < 0 || number > 0xFFFF
                          ? APIRET(ERROR_MR_MID_NOT_FOUND)
                          : DosGetMessage({""}, out, room, static_cast<std::uint16_t>(number), name, Store);
    if (rc == NO_ERROR) {
        if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
        return 0;
    }
    out.clear();
    // When 2123 itself is missing, its own box shows "Undetermined Error"; asking for
    // it once more would never end.
    if (MissingTextHandler && !(number == MSG_TEXT_NOT_FOUND && file == MSGFILE_KYP)) MissingTextHandler();
    return rc;
}

void SetMissingTextHandler(void (*handler)())
{
    MissingTextHandler = handler;
}

const char* GetOsErrorText(int code)
{
    constexpr std::size_t BufferSize = 3000;
    // The shared message text buffer: its room is reserved once, so the text stays
    // where the previous call's pointer points.
    static std::string buffer = [] {
        std::string b;
        b.reserve(BufferSize);
        return b;
    }();
    buffer.clear();
    if (code > 0 && code <= 0xFFFF) {
        for (const char* file : {"OSO001.MSG", "NET.MSG"}) {
            std::string path;
            if (DosSearchPath(SEARCH_ENVIRONMENT, "DPATH", file, path) != NO_ERROR &&
                DosSearchPath(SEARCH_ENVIRONMENT, "PATH", file, path) != NO_ERROR)
                path = file;
            if (DosGetMessage({""}, buffer, BufferSize - 1, static_cast<std::uint16_t>(code), path) != NO_ERROR)
                continue;
            if (buffer.size() >= 2) buffer.resize(buffer.size() - 2);
            for (std::size_t i = 0; i + 1 < buffer.size(); ++i) {
                if (buffer[i] == '\r' && buffer[i + 1] == '\n') {
                    buffer[i] = '|';
                    buffer[i + 1] = ' ';
                }
            }
            return buffer.c_str();
        }
    }
    buffer = "Error: " + std::to_string(code);
    return buffer.c_str();
}
