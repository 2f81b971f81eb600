// DosGetMessage: the bound store, message files along DPATH, and the layer's own
// system message files. Every offset read from a store is checked against its size,
// because a message file on disk is outside input.
#include "os2/msg.h"

#include <algorithm>
#include <cstdio>

#include "os2/dosfile.h"

namespace {

// Turns a message number and a message file name into finished text, with insertions filled in and
// an identifier in front of errors and warnings. DosGetMessage asks up to three sources in a fixed
// order: the caller's bound store, the built-in table below, then a file on disk. Bound stores and
// disk files share one binary layout and go through the same parser, FindInStore. Each source
// answers with a Lookup value and fills a Found only on success, so a failed source leaves nothing
// behind for the next. The collected answers decide the error code when no source has the text.
struct SystemMessage {
    std::uint16_t number;
    char type;
    const char* text;  // begins with a blank; CR LF is added when it is returned
};

// The layer's texts for the codes it returns ("OSO001.MSG", component "SYS").
constexpr SystemMessage SystemMessages[] = {
    {1, 'E', " The function requested is not supported by this system."},
    {2, 'E', " The file cannot be found.\r\nCheck the name, the path and the drive."},
    {3, 'E', " The path cannot be found.\r\nCheck the directory names and the drive."},
    {4, 'E', " Too many files are open at once."},
    {5, 'E', " Access is denied."},
    {6, 'E', " The file handle is not valid."},
    {8, 'E', " There is not enough memory for this operation."},
    {10, 'E', " The environment or the argument list is too long."},
    {12, 'E', " The requested kind of access is not valid."},
    {13, 'E', " The data is not valid."},
    {15, 'E', " The drive letter is not assigned to a drive."},
    {16, 'E', " The current directory cannot be removed."},
    {17, 'E', " The file cannot be moved to another drive or file system."},
    {18, 'E', " There are no more files."},
    {19, 'E', " The medium is write-protected."},
    {21, 'E', " The drive is not ready."},
    {23, 'E', " A data error (CRC) was found on the drive."},
    {25, 'E', " The drive cannot find the requested place on the medium."},
    {26, 'E', " The disk is not formatted or not a disk this system can read."},
    {27, 'E', " The drive cannot find the requested sector."},
    {29, 'E', " The drive cannot write to the medium."},
    {30, 'E', " The drive cannot read from the medium."},
    {31, 'E', " The device is not working."},
    {32, 'E', " The file is in use by another process.\r\nClose it there and try again."},
    {33, 'E', " A part of the file is locked by another process."},
    {38, 'E', " The end of the file has been reached."},
    {50, 'E', " The request is not supported by this system or file system."},
    {53, 'E', " The network path cannot be found."},
    {54, 'E', " The network is busy."},
    {55, 'E', " The network resource or device is no longer available."},
    {65, 'E', " Network access is denied."},
    {67, 'E', " The network name cannot be found."},
    {80, 'E', " The file already exists."},
    {82, 'E', " The directory or file cannot be created."},
    {85, 'E', " The drive letter is already in use."},
    {86, 'E', " The password is not correct."},
    {87, 'E', " A parameter is not correct."},
    {89, 'E', " No more processes or threads can be created."},
    {88, 'E', " A write fault occurred on the network."},
    {95, 'E', " The operation was interrupted."},
    {108, 'E', " The drive is locked by another process."},
    {109, 'E', " The pipe has been ended."},
    {110, 'E', " The device or file cannot be opened."},
    {111, 'E', " The buffer is too small for the data."},
    {112, 'E', " There is not enough space on the disk."},
    {113, 'E', " No more search handles are available."},
    {114, 'E', " The target handle is not valid."},
    {117, 'E', " The control category of the device request is not valid."},
    {121, 'E', " The time-out of a semaphore expired."},
    {122, 'E', " The data area passed to a system call is too small."},
    {123, 'E', " The file name, directory name or volume label syntax is not correct."},
    {124, 'E', " The level of the system call is not correct."},
    {125, 'E', " The disk has no volume label."},
    {128, 'E', " There are no child processes to wait for."},
    {131, 'E', " The file pointer cannot be moved before the start of the file."},
    {132, 'E', " The file pointer cannot be moved on a device."},
    {144, 'E', " The directory is not a subdirectory of the root."},
    {145, 'E', " The directory is not empty."},
    {148, 'E', " The path is in use by another process."},
    {154, 'E', " The volume label is too long."},
    {158, 'E', " The drive or segment is not locked."},
    {164, 'E', " The thread identifier is not valid."},
    {191, 'E', " The program is not in a format this system can run."},
    {206, 'E', " The file name or extension is too long."},
    {252, 'E', " The file system driver is not known."},
    {253, 'E', " The path name is not valid."},
    {254, 'E', " The extended attribute name is not valid."},
    {255, 'E', " The extended attribute list is not consistent."},
    {275, 'E', " The extended attributes did not fit in the buffer."},
    {276, 'E', " The extended attribute file is damaged."},
    {277, 'E', " The extended attribute table is full."},
    {278, 'E', " The extended attribute handle is not valid."},
    {282, 'E', " The file system does not support extended attributes."},
    {316, 'E', " The message is too long for the buffer."},
    {317, 'E', " The message cannot be found in the message file."},
    {318, 'E', " The message file cannot be found or read."},
    {319, 'E', " The message file has an invalid format."},
    {320, 'E', " The number of insertion texts is not valid."},
    {321, 'E', " The message cannot be built."},
    {358, 'E', " The row is outside the screen."},
    {359, 'E', " The column is outside the screen."},
    {375, 'E', " The keyboard wait flag is not valid."},
    {376, 'E', " The keyboard input mask is not valid."},
    {377, 'E', " The keyboard buffer length is not valid."},
    {385, 'E', " No mouse device is available."},
    {386, 'E', " The mouse handle is not valid."},
    {387, 'E', " The mouse parameters are not valid."},
    {395, 'E', " The sound frequency is not valid."},
    {421, 'E', " The video parameters are not valid."},
    {436, 'E', " The video handle is not valid."},
    {439, 'E', " The keyboard handle is not valid."},
    {460, 'E', " The program type is not valid for this session."},
};

// A message as found in some source: its component, type letter and text (which holds
// the stored line end, if any).
struct Found {
    std::string component;
    // Stays 0 for a record of length 0; only 'E' and 'W' make DosGetMessage put an identifier in
    // front of the text.
    char type = 0;
    std::string text;
};

// NoNumber means the named file is there but lacks the message, NoFile that the source does not
// have the file at all. DosGetMessage keeps the two apart because they lead to different error
// codes.
enum class Lookup { Found, NoNumber, NoFile, BadFormat };

// Changes a to z only and depends on no locale, so bytes from 0x80 up compare exactly as they are.
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNameNoCase(const std::string& a, const std::string& b)
{
    // The sizes must be compared first: this form of std::equal takes no end for b and would read
    // past a shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

// The colon counts as a separator too, so both "C:\OS2\OSO001.MSG" and "C:OSO001.MSG" give
// "OSO001.MSG". A name that ends in a separator gives an empty string.
std::string BaseName(const std::string& fileName)
{
    const std::size_t cut = fileName.find_last_of("\\/:");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

// Uses the same separators as BaseName, so a bare drive prefix as in "C:X.MSG" already keeps the
// name from being searched along DPATH.
bool HasPathPart(const std::string& fileName)
{
    return fileName.find_first_of("\\/:") != std::string::npos;
}

// Reads a little-endian word: the bytes 0x34 0x12 give 0x1234. It checks nothing itself, so the
// caller must have made sure that at + 1 lies inside the store.
std::uint16_t Word(std::span<const std::uint8_t> s, std::size_t at)
{
    return static_cast<std::uint16_t>(s[at] | (s[at + 1] << 8));
}

// Looks for fileName's message msgNumber in a store. With anyFile, a store that holds
// exactly one message file answers for whatever name it was opened under (a message
// file copied under another name still works).
Lookup FindInStore(std::span<const std::uint8_t> store, const std::string& fileName,
                   std::uint16_t msgNumber, bool anyFile, Found& found)
{
    static constexpr std::uint8_t signature[10] = {0xFF, 'M', 'K', 'M', 'S', 'G', 'S', 'E', 'G', 0};
    if (store.size() < MSG_STORE_HEADER || !std::equal(signature, signature + 10, store.begin()))
        return Lookup::BadFormat;
    // The word at 14 holds the offset of the directory: a file count, then that many name offsets,
    // then as many table offsets. Offsets count from the start of the store. They are widened to
    // size_t, so the sums in the checks below cannot wrap around as 16-bit values would.
    const std::size_t dir = Word(store, 14);
    if (dir + 2 > store.size()) return Lookup::BadFormat;
    const std::size_t files = Word(store, dir);
    // Covers both offset arrays at once, two words for each file. With dir = 32 and files = 2 the
    // directory takes 2 + 8 bytes, so the store must have at least 42.
    if (dir + 2 + 4 * files > store.size()) return Lookup::BadFormat;

    const std::string wanted = BaseName(fileName);
    for (std::size_t f = 0; f < files; ++f) {
        const std::size_t nameAt = Word(store, dir + 2 + 2 * f);
        const std::size_t tableAt = Word(store, dir + 2 + 2 * files + 2 * f);
        if (nameAt >= store.size()) return Lookup::BadFormat;
        std::size_t nameEnd = nameAt;
        while (nameEnd < store.size() && store[nameEnd] != 0) ++nameEnd;
        // A name without its closing zero inside the store makes the whole store invalid, even if
        // a later entry would have matched.
        if (nameEnd >= store.size()) return Lookup::BadFormat;
        const std::string name(store.begin() + nameAt, store.begin() + nameEnd);
        if (!SameNameNoCase(name, wanted) && !(anyFile && files == 1)) continue;

        // A table starts with a three-byte component and a word with the message count, followed
        // by one record offset per message. It is checked only for the file that matched, so a
        // damaged table of another file does no harm here.
        if (tableAt + 5 > store.size()) return Lookup::BadFormat;
        const std::size_t count = Word(store, tableAt + 3);
        if (tableAt + 5 + 2 * count > store.size()) return Lookup::BadFormat;
        for (std::size_t m = 0; m < count; ++m) {
            const std::size_t recordAt = Word(store, tableAt + 5 + 2 * m);
            if (recordAt + 4 > store.size()) return Lookup::BadFormat;
            // The records are searched one by one, so their numbers need no order, and the first
            // of two equal numbers wins.
            if (Word(store, recordAt) != msgNumber) continue;
            // The length counts the type letter as well as the text. A record at 100 with length 6
            // has its type at 104 and five bytes of text from 105 to 109.
            const std::size_t length = Word(store, recordAt + 2);
            if (recordAt + 4 + length > store.size()) return Lookup::BadFormat;
            found.component.assign(store.begin() + tableAt, store.begin() + tableAt + 3);
            // An empty record has no type byte to read, and the text range below would end before
            // it starts. It still counts as found and gives an empty message.
            if (length == 0) {
                found.type = 0;
                found.text.clear();
            } else {
                found.type = static_cast<char>(store[recordAt + 4]);
                found.text.assign(store.begin() + recordAt + 5, store.begin() + recordAt + 4 + length);
            }
            return Lookup::Found;
        }
        // The first entry with the right name decides; a second entry of the same name is not
        // looked at.
        return Lookup::NoNumber;
    }
    return Lookup::NoFile;
}

// The message files of the system that the layer carries itself.
Lookup FindSystemMessage(const std::string& fileName, std::uint16_t msgNumber, Found& found)
{
    // Only the last part of the name counts, so these files are answered from here whatever
    // directory the caller gives.
    const std::string name = BaseName(fileName);
    if (SameNameNoCase(name, "OSO001.MSG")) {
        // The table is not strictly in number order (89 stands before 88), so it has to be
        // searched from the start and not by halving.
        for (const SystemMessage& m : SystemMessages) {
            if (m.number != msgNumber) continue;
            found.component = "SYS";
            found.type = m.type;
            found.text = std::string(m.text) + "\r\n";
            return Lookup::Found;
        }
        return Lookup::NoNumber;
    }
    // NoNumber instead of NoFile also stops DosGetMessage from looking for the file on disk.
    if (SameNameNoCase(name, "NET.MSG")) return Lookup::NoNumber;  // no code of the layer is a NET message
    return Lookup::NoFile;
}

// A message file on disk: fileName as given when it has a path part, else along DPATH.
Lookup FindInMessageFile(const std::string& fileName, std::uint16_t msgNumber, Found& found)
{
    std::string path = fileName;
    if (!HasPathPart(fileName)) {
        if (DosSearchPath(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, "DPATH",
                          fileName, path) != NO_ERROR)
            return Lookup::NoFile;
    }
    HFILE hf = 0;
    std::uint16_t action = 0;
    if (DosOpen(path, hf, action, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE) != NO_ERROR)
        return Lookup::NoFile;
    // Offsets are 16-bit: nothing beyond the first 64 KiB can be reached.
    std::vector<std::uint8_t> bytes(65536);
    std::uint32_t got = 0;
    const APIRET rc = DosRead(hf, bytes.data(), static_cast<std::uint32_t>(bytes.size()), got);
    // Closed before the result is looked at, so that a failed read does not leave the handle open.
    DosClose(hf);
    if (rc != NO_ERROR) return Lookup::NoFile;
    // Cuts the buffer to what was read, so the size checks in FindInStore refuse offsets past the
    // end of the file instead of reading the zeros behind it. An empty file thus ends as
    // BadFormat.
    bytes.resize(got);
    return FindInStore(bytes, fileName, msgNumber, true, found);
}

// Replaces %1 to %9 in one pass. Inserted text goes straight to the output and is not scanned
// again, so a %1 inside an insertion stays as it is. Only one digit is read: "%12" is the first
// insertion followed by "2".
std::string Insert(const std::string& text, const std::vector<std::string>& ivTable)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            // A placeholder without an entry in ivTable stays in the text: with one insertion, "%1
            // %2" keeps its "%2".
            if (n < ivTable.size()) {
                out += ivTable[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

APIRET DosGetMessage(const std::vector<std::string>& ivTable, std::string& message,
                     std::size_t dataLength, std::uint16_t msgNumber, const std::string& fileName,
                     std::span<const std::uint8_t> boundStore)
{
    message.clear();
    if (ivTable.size() > MSG_MAX_INSERTS) return ERROR_MR_INV_IVCOUNT;

    Found found;
    Lookup result = Lookup::NoFile;
    bool fileSeen = false;
    bool badFormat = false;
    // Success is the only answer that changes result; the others just leave their mark, so the
    // search can go on. NoFile leaves none, as it is the outcome when nothing else was seen.
    auto consider = [&](Lookup l) {
        if (l == Lookup::Found) result = l;
        if (l == Lookup::NoNumber) fileSeen = true;
        if (l == Lookup::BadFormat) badFormat = true;
    };
    // An empty store means the caller has none. Without this test it would count as BadFormat and
    // change the error code for a file that is simply not there.
    if (!boundStore.empty()) consider(FindInStore(boundStore, fileName, msgNumber, false, found));
    if (result != Lookup::Found) {
        const Lookup system = FindSystemMessage(fileName, msgNumber, found);
        consider(system);
        // Only NoFile leads to the disk: for a name the layer carries itself, a missing number is
        // final.
        if (system == Lookup::NoFile) consider(FindInMessageFile(fileName, msgNumber, found));
    }
    if (result != Lookup::Found) {
        // A source that knew the file outranks a damaged one. If the bound store lacks the number
        // and the disk file is malformed, the caller is told that the message was not found.
        if (fileSeen) return ERROR_MR_MID_NOT_FOUND;
        return badFormat ? ERROR_MR_INV_MSGF_FORMAT : ERROR_MR_UN_ACC_MSGF;
    }

    if (found.type == 'E' || found.type == 'W') {
        char id[16];
        // The number is padded to four digits, and one of five still fits in id. The built-in
        // texts begin with a blank, so message 5 becomes "SYS0005: Access is denied."
        std::snprintf(id, sizeof id, "%.3s%04u:", found.component.c_str(), static_cast<unsigned>(msgNumber));
        message = id;
    }
    message += Insert(found.text, ivTable);
    // The limit applies to the finished message, with identifier, insertions and line end. Message
    // 5 has 28 characters; with dataLength 20 the caller gets "SYS0005: Access is d" together with
    // the error code.
    if (message.size() > dataLength) {
        message.resize(dataLength);
        return ERROR_MR_MSG_TOO_LONG;
    }
    return NO_ERROR;
}
