// DosQAppType and the runnable check before a session is handed to tmux or screen.
//
// The type is read from the file's first bytes: "#!" is a script; an ELF is read as far
// as its program headers and its dynamic section, whose DT_NEEDED entries tell whether
// it needs a GUI toolkit. Files come from anywhere: every offset and size read from one
// is checked against the file before it is used.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "os2/exec_internal.h"
#include "os2/os2host.h"

namespace os2exec {

namespace {

// Read refuses anything longer, so a size field in a damaged file cannot ask for a huge buffer:
// two 16-bit header fields alone could multiply to nearly 4 GiB.
constexpr std::uint64_t kMaxTable = 1u << 20;  // program headers, dynamic section, string table

// Owns a descriptor and closes it on scope exit; a negative value means there is nothing to close.
// It cannot be copied, because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The ELF fields needed here, in the file's byte order and either class.
class ElfReader {
public:
    // The descriptor is borrowed, not closed here; size is the file's length, against which Read
    // checks each range.
    ElfReader(int fd, std::uint64_t size, bool is64, bool bigEndian)
        : fd_(fd), size_(size), is64_(is64), big_(bigEndian)
    {
    }

    bool Read(std::uint64_t offset, std::uint64_t length, std::string& out) const
    {
        // The offset is compared first so that size_ - offset cannot wrap. In a 100-byte file,
        // offset 90 with length 20 fails because only 10 bytes remain.
        if (length > kMaxTable || offset > size_ || length > size_ - offset)
            return false;
        out.resize(static_cast<std::size_t>(length));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended early, for example because it shrank after its size was
            // taken; without this exit the loop would never finish.
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Builds the integer from its most significant byte down, which in a little-endian file is the
    // last one: bytes 02 00 are taken as 00, then 02, giving 2. The bounds are not checked here,
    // so the caller must know that at + width lies inside bytes.
    std::uint64_t Field(std::string_view bytes, std::size_t at, std::size_t width) const
    {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t k = big_ ? at + i : at + width - 1 - i;
            v = (v << 8) | static_cast<unsigned char>(bytes[k]);
        }
        return v;
    }
    std::uint64_t Word(std::string_view bytes, std::size_t at) const { return Field(bytes, at, is64_ ? 8 : 4); }
    bool is64() const { return is64_; }

private:
    int fd_;
    std::uint64_t size_;
    bool is64_;
    bool big_;
};

// One program header, widened to 64 bits for both classes. The zero type of a fresh Segment lets
// ElfType see that no dynamic segment was found.
struct Segment {
    std::uint64_t type = 0, offset = 0, vaddr = 0, filesz = 0;
};

// Compares beginnings, so the version at the end does not matter: "libgtk-3.so.0" matches
// "libgtk-", while "libX11-xcb.so.1" does not match "libX11.so".
bool NeedsGuiToolkit(std::string_view lib)
{
    static const char* const kPrefixes[] = {
        "libX11.so",   "libxcb.so",      "libwayland-client.so", "libgtk-",          "libgdk-",
        "libQtGui.so", "libQt5Gui.so",   "libQt6Gui.so",         "libQt5Widgets.so", "libQt6Widgets.so",
    };
    for (const char* p : kPrefixes)
        if (lib.starts_with(p))
            return true;
    return false;
}

// type: 0x0002, 0x0003, or 191 as the result.
APIRET ElfType(int fd, std::uint64_t size, const unsigned char* ident, std::uint16_t& appType)
{
    // Indexing ident relies on TypeAndHead having made sure that at least EI_NIDENT bytes were
    // read.
    const bool is64 = ident[EI_CLASS] == ELFCLASS64;
    if ((!is64 && ident[EI_CLASS] != ELFCLASS32) || (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
        return ERROR_BAD_EXE_FORMAT;
    const ElfReader elf(fd, size, is64, ident[EI_DATA] == ELFDATA2MSB);
    std::string header;
    if (!elf.Read(0, is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr), header))
        return ERROR_BAD_EXE_FORMAT;
    const std::uint64_t type = elf.Field(header, 16, 2);
    // From here on the 32-bit and 64-bit headers differ in layout, because the address-sized
    // fields before these grow from 4 to 8 bytes.
    const std::uint64_t phoff = is64 ? elf.Field(header, 32, 8) : elf.Field(header, 28, 4);
    const std::uint64_t phentsize = elf.Field(header, is64 ? 54 : 42, 2);
    const std::uint64_t phnum = elf.Field(header, is64 ? 56 : 44, 2);
    if (type != ET_EXEC && type != ET_DYN)
        return ERROR_BAD_EXE_FORMAT;
    const std::uint64_t minEntry = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    std::string table;
    // Entries may be larger than the known structure, which is why the loop steps by phentsize;
    // smaller ones would let the field reads below run past the table. The product of two 16-bit
    // values cannot overflow 64 bits.
    if (phentsize < minEntry || !elf.Read(phoff, phentsize * phnum, table))
        return ERROR_BAD_EXE_FORMAT;

    std::vector<Segment> loads;
    Segment dynamic;
    bool interp = false;
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::size_t at = static_cast<std::size_t>(i * phentsize);
        Segment s;
        s.type = elf.Field(table, at, 4);
        // The 64-bit entry has its flags right after the type, so the offset starts at 8 rather
        // than 4.
        if (is64) {
            s.offset = elf.Field(table, at + 8, 8);
            s.vaddr = elf.Field(table, at + 16, 8);
            s.filesz = elf.Field(table, at + 32, 8);
        } else {
            s.offset = elf.Field(table, at + 4, 4);
            s.vaddr = elf.Field(table, at + 8, 4);
            s.filesz = elf.Field(table, at + 16, 4);
        }
        if (s.type == PT_LOAD)
            loads.push_back(s);
        else if (s.type == PT_DYNAMIC)
            dynamic = s;
        else if (s.type == PT_INTERP)
            interp = true;
    }

    bool pie = false;
    bool gui = false;
    std::string dyn;
    // An unreadable dynamic section is no error: gui and pie stay false, and a program with an
    // interpreter still counts as a text program.
    if (dynamic.type == PT_DYNAMIC && elf.Read(dynamic.offset, dynamic.filesz, dyn)) {
        const std::size_t entry = is64 ? 16 : 8;
        std::vector<std::uint64_t> needed;
        std::uint64_t strtab = 0, strsz = 0;
        bool haveStrtab = false;
        // Each entry is a tag and a value of equal width; an incomplete entry at the end is
        // ignored.
        for (std::size_t at = 0; at + entry <= dyn.size(); at += entry) {
            const std::uint64_t tag = elf.Word(dyn, at);
            const std::uint64_t val = elf.Word(dyn, at + entry / 2);
            if (tag == DT_NULL)
                break;
            // The value is an offset into the string table, whose own entry may come later, so
            // names are looked up only after the loop.
            if (tag == DT_NEEDED)
                needed.push_back(val);
            else if (tag == DT_STRTAB)
                strtab = val, haveStrtab = true;
            else if (tag == DT_STRSZ)
                strsz = val;
            else if (tag == DT_FLAGS_1 && (val & DF_1_PIE))
                pie = true;
        }
        // The string table is given as an address: find it in the file through the
        // loaded segments.
        std::string strings;
        if (haveStrtab && !needed.empty()) {
            for (const Segment& s : loads) {
                // With vaddr 0x400000, offset 0 and filesz 0x1000, a table at 0x400500 lies at
                // file offset 0x500. Testing strtab >= s.vaddr first keeps the subtraction from
                // wrapping.
                if (strtab >= s.vaddr && strtab - s.vaddr < s.filesz) {
                    const std::uint64_t off = s.offset + (strtab - s.vaddr);
                    std::uint64_t len = strsz;
                    // A missing or excessive size is cut to what the segment holds, then to
                    // kMaxTable and the file's end, so that Read does not refuse the whole table.
                    if (len == 0 || len > s.filesz - (strtab - s.vaddr))
                        len = s.filesz - (strtab - s.vaddr);
                    if (len > kMaxTable)
                        len = kMaxTable;
                    // An offset past the end is left for Read to refuse, as size - off would wrap.
                    if (off <= size && len > size - off)
                        len = size - off;
                    // The result is not needed: if the range is refused, strings stays empty and
                    // the loop below skips every name.
                    elf.Read(off, len, strings);
                    break;
                }
            }
        }
        for (std::uint64_t n : needed) {
            if (n >= strings.size())
                continue;
            const char* name = strings.data() + n;
            // The last name may lack its terminating zero, so the search stops at the end of the
            // table.
            const std::size_t len = strnlen(name, strings.size() - static_cast<std::size_t>(n));
            gui = gui || NeedsGuiToolkit(std::string_view(name, len));
        }
    }
    // A shared object is a program only when it asks for an interpreter or says it is
    // a position-independent executable; a library is not one.
    if (type == ET_DYN && !interp && !pie)
        return ERROR_BAD_EXE_FORMAT;
    appType = gui ? FAPPTYP_WINDOWAPI : FAPPTYP_WINDOWCOMPAT;
    return NO_ERROR;
}

// The interpreter of a "#!" line (its first word).
std::string Interpreter(const std::string& head)
{
    // The caller has already seen "#!", so the scan starts behind it: "#! /bin/sh -e" gives
    // "/bin/sh", and a line without a word gives an empty string.
    std::size_t i = 2;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
        ++i;
    std::size_t j = i;
    while (j < head.size() && head[j] != ' ' && head[j] != '\t' && head[j] != '\n' && head[j] != '\r')
        ++j;
    return head.substr(i, j - i);
}

// Once the open succeeds, fdOut holds an open descriptor even when a later step fails; closing it
// is the caller's job. head receives at most 256 bytes, fewer for a shorter file.
APIRET ReadHead(const std::string& hostPath, std::string& head, std::uint64_t& size, int& fdOut)
{
    fdOut = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fdOut < 0)
        return Os2ErrorFromErrno(errno, false);
    struct stat st {};
    // Asking the open descriptor rather than the path ties the size and kind to the very file
    // being read.
    if (::fstat(fdOut, &st) != 0)
        return Os2ErrorFromErrno(errno, false);
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    if (!S_ISREG(st.st_mode))
        return ERROR_BAD_EXE_FORMAT;
    size = static_cast<std::uint64_t>(st.st_size);
    head.assign(256, '\0');
    ssize_t n;
    while ((n = ::pread(fdOut, head.data(), head.size(), 0)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return Os2ErrorFromErrno(errno, false);
    head.resize(static_cast<std::size_t>(n));
    return NO_ERROR;
}

}  // namespace

namespace {

// The type, with the file's first bytes for the caller.
APIRET TypeAndHead(const std::string& hostPath, std::uint16_t& appType, std::string& head)
{
    std::uint64_t size = 0;
    int raw = -1;
    const APIRET rc = ReadHead(hostPath, head, size, raw);
    // Takes ownership before rc is examined, so the error return closes the descriptor too.
    const Fd fd(raw);
    if (rc != NO_ERROR)
        return rc;
    if (head.starts_with("#!")) {
        appType = FAPPTYP_WINDOWCOMPAT;
        return NO_ERROR;
    }
    if (head.size() >= EI_NIDENT && std::memcmp(head.data(), ELFMAG, SELFMAG) == 0)
        return ElfType(fd.get(), size, reinterpret_cast<const unsigned char*>(head.data()), appType);
    return ERROR_BAD_EXE_FORMAT;
}

}  // namespace

APIRET AppTypeOfFile(const std::string& hostPath, std::uint16_t& appType)
{
    std::string head;
    return TypeAndHead(hostPath, appType, head);
}

// The content is judged before the run permission, so a readable text file without "#!" gives
// ERROR_BAD_EXE_FORMAT whatever its mode bits are.
APIRET CheckRunnable(const std::string& hostPath)
{
    std::uint16_t type = 0;
    std::string head;
    if (const APIRET rc = TypeAndHead(hostPath, type, head))
        return rc;
    if (::access(hostPath.c_str(), X_OK) != 0)
        return ERROR_ACCESS_DENIED;
    if (head.starts_with("#!")) {
        const std::string interpreter = Interpreter(head);
        if (interpreter.empty())
            return ERROR_BAD_EXE_FORMAT;
        // A missing interpreter is told apart from one that may not be run; exec would report the
        // former as if the script itself did not exist.
        if (::access(interpreter.c_str(), F_OK) != 0)
            return ERROR_FILE_NOT_FOUND;
        if (::access(interpreter.c_str(), X_OK) != 0)
            return ERROR_ACCESS_DENIED;
    }
    return NO_ERROR;
}

APIRET AppTypeOfCommand(const Command& cmd, std::uint16_t& appType)
{
    // shellText is filled only for "/C text". For "/C xclock -digital" the word is "xclock", and
    // the answer is a window program only if that file is found and needs a toolkit.
    if (cmd.shell && !cmd.shellText.empty()) {
        // CMD.EXE /C PROG.EXE ...: what the session is depends on the program named.
        // The text is the shell's: a word with "/" is a host path.
        const std::string word = FirstShellWord(cmd.shellText);
        std::string named;
        const APIRET found = word.find('/') != std::string::npos ? FindHostProgram(word, named) : FindProgram(word, named);
        if (found == NO_ERROR &&
            AppTypeOfFile(named, appType) == NO_ERROR && appType == FAPPTYP_WINDOWAPI)
            return NO_ERROR;
        // Set afresh because AppTypeOfFile may have stored a type already; a word that cannot be
        // found, such as a shell builtin, also ends here.
        appType = FAPPTYP_WINDOWCOMPAT;
        return NO_ERROR;
    }
    // BuildCommand sets this for the mapped shell, pager and editor names, so their files are not
    // examined. A shell named by its own path lacks it and, without "/C" text, goes on to the file
    // check.
    if (cmd.terminalProgram) {
        appType = FAPPTYP_WINDOWCOMPAT;
        return NO_ERROR;
    }
    return AppTypeOfFile(cmd.path, appType);
}

}  // namespace os2exec

using namespace os2exec;

APIRET DosQAppType(const std::string& programName, std::uint16_t& appType)
{
    // On failure the caller keeps this value, since the real type is gathered in a local and
    // copied only at the end.
    appType = FAPPTYP_NOTSPEC;
    Command cmd;
    // With no arguments there is no "/C" text, so AppTypeOfCommand judges the program itself.
    if (const APIRET rc = BuildCommand(programName, std::string(), cmd))
        return rc;
    std::uint16_t type = 0;
    if (const APIRET rc = AppTypeOfCommand(cmd, type))
        return rc;
    appType = type;
    return NO_ERROR;
}
