// Tree files: the bytes of the header and the records, and the commands that write and
// read them.
#include "tree/treefile.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "base/memory.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/drives.h"
#include "os2/dosfile.h"
#include "panel/entries.h"
#include "panel/state.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"
#include "ui/menu.h"
#include "ui/progress.h"

// Turns a directory tree into the bytes of a tree file and back, and runs the save and restore
// dialogs around that. Saving goes from the name box through the header and the encoder in the
// header file to a temporary file that is then renamed. Restoring checks the header, asks for the
// drive, and feeds the rest to TreeRecordReader, which links nodes from their levels. The byte
// functions touch neither disk nor screen, so the commands alone deal with files, boxes and drive
// state. TreeFileName is shared by both dialogs as their preset.
std::string TreeFileName;

namespace {

constexpr std::size_t MaxNameLength = 0xFFFF;  // with its zero byte
constexpr std::uint32_t MaxLevel = 0xFFFF;
// Bytes read from a tree file per call.
constexpr std::uint32_t ReadPiece = 1u << 20;

// Overwrites two bytes that must already exist in out; the callers size the string first. Low byte
// first: 0x0102 is stored as 02 01.
void Put16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Stores the low 32 bits and drops the rest, which is why a 64-bit size is passed twice, once
// shifted down by 32.
void Put32(std::string& out, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The casts to unsigned char matter where char is signed: a byte of 0xFF would otherwise widen to
// a negative number and spoil the upper bits.
std::uint32_t Get16(const char* p)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8;
}
std::uint32_t Get32(const char* p) { return Get16(p) | Get16(p + 2) << 16; }
// The halves come by separate pointers because a record keeps the three high halves together,
// apart from the low ones. High 1 and low 2 give 0x100000002.
std::uint64_t Get64(const char* low, const char* high)
{
    return static_cast<std::uint64_t>(Get32(low)) | static_cast<std::uint64_t>(Get32(high)) << 32;
}

// Takes a letter of either case, a colon and a backslash, and nothing longer; Take then stores the
// letter in upper case.
bool IsRootName(std::string_view name)
{
    if (name.size() != 3 || name[1] != ':' || name[2] != '\\') return false;
    const char letter = UpperChar(name[0]);
    return letter >= 'A' && letter <= 'Z';
}

// One zero-terminated text of the header at offset at: its 16-bit length, then the
// text. False when it runs past the header or misses its zero byte.
bool HeaderText(std::string_view bytes, std::size_t& at, std::string& text)
{
    // Two limits are tested before each read: the header's fixed size, and the bytes really there,
    // which may be fewer in a short file.
    if (at + 2 > TreeHeaderSize || at + 2 > bytes.size()) return false;
    const std::size_t length = Get16(bytes.data() + at);
    at += 2;
    // The length counts the zero byte, so an empty text has length 1. A length of 0 is refused,
    // since the test below would then look at the length field itself.
    if (length == 0 || at + length > TreeHeaderSize || at + length > bytes.size()) return false;
    if (bytes[at + length - 1] != '\0') return false;
    text.assign(bytes.data() + at, length - 1);
    // A zero byte inside the text ends it early, while the offset still moves by the full stored
    // length, so the next text is found where the writer put it.
    text.resize(std::strlen(text.c_str()));
    at += length;
    return true;
}

}  // namespace

// ---- The bytes ------------------------------------------------------------------------------

bool IsTreeNodeName(std::string_view name)
{
    // The two dot names are refused because they would lead back up or nowhere when joined into a
    // path.
    if (name.empty() || name == "." || name == "..") return false;
    for (const char ch : name) {
        // The comparison is made unsigned so that bytes from 0x80 up, as in accented names, pass
        // instead of counting as control bytes.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == '\\' || ch == '/' || ch == ':') return false;
    }
    return true;
}

// The buffer starts as 1024 zero bytes and texts are laid over it, so the terminators and the
// padding are there already. With the cuts at 200, 300 and 300 the worst case ends at 4 + 201 +
// 303 + 303 = 811, well inside the header.
std::string TreeHeaderBytes(const TreeFileHeader& header)
{
    std::string out(TreeHeaderSize, '\0');
    std::size_t at = 4;
    const std::string title = header.title.substr(0, 200);
    out.replace(at, title.size(), title);
    at += title.size() + 1;
    // Both texts and their lengths stay inside the header, whatever they hold.
    for (const std::string* text : {&header.description, &header.date}) {
        // The text is first cut at an embedded zero byte, so that the stored length agrees with
        // what a reader sees as the text.
        const std::string t = text->substr(0, std::strlen(text->c_str())).substr(0, 300);
        Put16(out, at, static_cast<std::uint32_t>(t.size() + 1));
        out.replace(at + 2, t.size(), t);
        at += 2 + t.size() + 1;
    }
    return out;
}

// The texts are gathered in a local header and moved out at the end, so the caller's header keeps
// its old content when the result is TREEFILE_BAD_FORMAT. The zero byte after the title is part of
// the test: a longer title that merely starts with ProgramTitle is refused.
int ParseTreeHeader(std::string_view bytes, TreeFileHeader& header)
{
    const std::string& title = ProgramTitle;
    std::size_t at = 4;
    if (bytes.size() < at + title.size() + 1 || bytes.compare(at, title.size(), title) != 0 ||
        bytes[at + title.size()] != '\0')
        return TREEFILE_BAD_FORMAT;
    at += title.size() + 1;
    TreeFileHeader read;
    read.title = title;
    if (!HeaderText(bytes, at, read.description) || !HeaderText(bytes, at, read.date)) return TREEFILE_BAD_FORMAT;
    header = std::move(read);
    return 0;
}

bool AppendTreeRecord(std::string& out, const DirNode& node, std::uint32_t level)
{
    // Both limits are tested before out grows, which keeps the promise that a refused record
    // appends nothing. A name of 65534 bytes is the longest that fits, as its zero byte makes
    // 65535.
    const std::size_t nameLength = std::strlen(node.name) + 1;
    if (nameLength > MaxNameLength || level > MaxLevel) return false;
    const std::size_t at = out.size();
    out.append(TreeRecordFixedSize, '\0');
    // The field has one byte; a longer path is written as 0 instead of a cut-off number. Take does
    // not read it back.
    out[at + 4] = static_cast<char>(node.pathLength <= 0xFF ? node.pathLength : 0);
    Put32(out, at + 5, node.dirBytes >> 32);
    Put32(out, at + 9, node.eaBytes >> 32);
    Put32(out, at + 13, node.treeBytes >> 32);
    Put32(out, at + 17, node.notEntered);
    Put32(out, at + 21, node.dirBytes & 0xFFFFFFFFu);
    Put32(out, at + 25, node.eaBytes & 0xFFFFFFFFu);
    Put32(out, at + 29, node.treeBytes & 0xFFFFFFFFu);
    Put16(out, at + 33, node.pathOnly);
    Put16(out, at + 35, node.collapsed);
    Put16(out, at + 37, level);
    Put16(out, at + 39, static_cast<std::uint32_t>(nameLength));
    out.append(node.name, nameLength);
    return true;
}

std::string TreeFileBytes(const TreeFileHeader& header, const DirNode* root)
{
    std::string out = TreeHeaderBytes(header);
    EncodeTreeRecords(root, [&](std::string_view piece) { out.append(piece); });
    return out;
}

TreeRecordReader::~TreeRecordReader() { Drop(); }

// Frees the nodes the reader still owns. It must stay harmless after Finish has handed the tree
// over, and is, because Finish clears root_ first.
void TreeRecordReader::Drop()
{
    if (root_) DiscardSubtree(root_, 1);
    root_ = nullptr;
    chain_.clear();
    count_ = 0;
}

std::size_t TreeRecordReader::Record(std::string_view bytes)
{
    // The length field at offset 39 can be read only once the fixed part is there. A root record
    // "C:\" has name length 4 and so takes 41 + 4 = 45 bytes; with 44 of them present the result
    // is still 0.
    if (bytes.size() < TreeRecordFixedSize) return 0;
    const std::size_t nameLength = Get16(bytes.data() + 39);
    const std::size_t size = TreeRecordFixedSize + nameLength;
    return bytes.size() < size ? 0 : size;
}

// Checks the whole record before a node is made, so a refused one leaves the tree and chain_
// untouched.
bool TreeRecordReader::Take(std::string_view record)
{
    const char* p = record.data();
    const std::size_t nameLength = record.size() - TreeRecordFixedSize;
    // The name ends with the record: one zero byte, as its last byte.
    if (nameLength < 2 || p[record.size() - 1] != '\0') return false;
    const std::string_view name(p + TreeRecordFixedSize, nameLength - 1);
    if (name.find('\0') != std::string_view::npos) return false;
    const std::uint32_t level = Get16(p + 37);
    if (!root_) {
        // The first record must be the root at level 0. After it, level 0 would be a second root,
        // and a level above chain_.size() would skip a generation: with levels 0 to 2 in the
        // chain, 1, 2 and 3 are accepted and 4 is damage.
        if (level != 0 || !IsRootName(name)) return false;
    } else if (level == 0 || level > chain_.size() || !IsTreeNodeName(name)) {
        return false;
    }
    DirNode* node = NewDirNode(name, OOM_READTREE_1, OOM_READTREE_2);
    if (!root_) node->name[0] = UpperChar(node->name[0]);
    node->dirBytes = Get64(p + 21, p + 5);
    node->eaBytes = Get64(p + 25, p + 9);
    node->treeBytes = Get64(p + 29, p + 13);
    const std::uint32_t kind = Get32(p + 17);
    // The comparison is made on all 32 bits before the narrowing, so a large number cannot be cut
    // down into a valid looking one; a value above NODE_NOT_ENTERED counts as NODE_READ.
    node->notEntered = static_cast<std::uint16_t>(kind <= std::uint32_t{NODE_NOT_ENTERED} ? kind : std::uint32_t{NODE_READ});
    node->pathOnly = Get16(p + 33) ? 1 : 0;
    node->collapsed = Get16(p + 35) ? 1 : 0;
    node->level = level;
    // pathLength is a cache of this program's own; it is computed afresh.
    if (!root_) {
        root_ = node;
    } else if (level == chain_.size()) {
        // One level deeper than the node before it: pre-order makes it that node's first child,
        // which has no other child yet.
        DirNode* parent = chain_.back();
        node->parent = parent;
        parent->firstChild = node;
    } else {
        // A sibling of the last node at this level. With a chain of 4 and a level of 2, chain_[2]
        // becomes the previous sibling, the chain is cut to levels 0 and 1, and the new node then
        // takes place 2.
        DirNode* previous = chain_[level];
        node->parent = previous->parent;
        node->prevSibling = previous;
        previous->nextSibling = node;
        chain_.resize(level);
    }
    chain_.push_back(node);
    ++count_;
    return true;
}

// Takes whole records off the front and keeps the tail for the next call. Two 45-byte records fed
// as 50 and 40 bytes give one record with 5 bytes kept, then 5 + 40 = 45 for the second.
bool TreeRecordReader::Feed(std::string_view bytes)
{
    if (damaged_) return false;
    std::string_view work = bytes;
    if (!pending_.empty()) {
        pending_.append(bytes);
        work = pending_;
    }
    std::size_t used = 0;
    while (const std::size_t size = Record(work.substr(used))) {
        if (!Take(work.substr(used, size))) {
            damaged_ = true;
            pending_.clear();
            return false;
        }
        used += size;
    }
    // work may be a view into pending_, so the tail is copied out before pending_ is replaced.
    std::string rest(work.substr(used));
    pending_ = std::move(rest);
    return true;
}

int TreeRecordReader::Finish(DirNode*& root, std::uint32_t& count)
{
    // A file that ends inside a record gives the records before it, unless what is there
    // of the name already shows its zero byte before the end its length names.
    if (!damaged_ && pending_.size() > TreeRecordFixedSize &&
        pending_.find('\0', TreeRecordFixedSize) != std::string::npos)
        damaged_ = true;
    pending_.clear();
    if (damaged_ || !root_) {
        Drop();
        return TREEFILE_BAD_FORMAT;
    }
    // Ownership passes to the caller here; root_ is cleared so that the destructor does not free
    // the tree a second time.
    root = root_;
    count = count_;
    root_ = nullptr;
    chain_.clear();
    count_ = 0;
    return 0;
}

int ReadTreeFileBytes(std::string_view bytes, TreeFileHeader& header, DirNode*& root, std::uint32_t& count)
{
    TreeFileHeader read;
    // The size test has to come before the substr below, which throws when its start lies past the
    // end.
    if (ParseTreeHeader(bytes.substr(0, TreeHeaderSize), read) != 0 || bytes.size() < TreeHeaderSize)
        return TREEFILE_BAD_FORMAT;
    TreeRecordReader reader;
    // The result of Feed can be ignored because the reader remembers damage and Finish reports it.
    reader.Feed(bytes.substr(TreeHeaderSize));
    if (reader.Finish(root, count) != 0) return TREEFILE_BAD_FORMAT;
    header = std::move(read);
    return 0;
}

// ---- The commands ----------------------------------------------------------------------------

namespace {

// A file of the layer, closed when it goes.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    APIRET Open(const std::string& path, std::uint16_t openFlag, std::uint16_t openMode)
    {
        std::uint16_t action = 0;
        const APIRET rc = DosOpen(path, hf_, action, 0, 0, openFlag, openMode);
        open_ = rc == NO_ERROR;
        return rc;
    }
    APIRET Close()
    {
        if (!open_) return NO_ERROR;
        // Cleared before the close, so that a close that fails is not tried again by the
        // destructor.
        open_ = false;
        return DosClose(hf_);
    }
    HFILE Get() const { return hf_; }

private:
    HFILE hf_ = 0;
    bool open_ = false;
};

APIRET WriteAll(HFILE hf, std::string_view bytes)
{
    std::uint32_t written = 0;
    const APIRET rc = DosWrite(hf, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
    if (rc != NO_ERROR) return rc;
    // A write that succeeds but takes fewer bytes than given is treated as a full disk.
    return written == bytes.size() ? APIRET{NO_ERROR} : APIRET{ERROR_DISK_FULL};
}

// Reads up to want bytes, as many calls as it takes; fewer only at the end of the file.
APIRET ReadUpTo(HFILE hf, std::string& out, std::uint32_t want)
{
    out.resize(want);
    std::uint32_t got = 0;
    while (got < want) {
        std::uint32_t n = 0;
        // On an error out keeps the bytes that did arrive, but both callers drop them and pass the
        // code on.
        if (const APIRET rc = DosRead(hf, out.data() + got, want - got, n); rc != NO_ERROR) {
            out.resize(got);
            return rc;
        }
        if (n == 0) break;
        got += n;
    }
    out.resize(got);
    return NO_ERROR;
}

}  // namespace

int ReadTreeRecords(HFILE file, DirNode*& root, std::uint32_t& count)
{
    TreeRecordReader reader;
    std::string piece;
    for (;;) {
        // Leaving here lets the reader's destructor free the nodes built so far.
        if (const APIRET rc = ReadUpTo(file, piece, ReadPiece); rc != NO_ERROR) return static_cast<int>(rc);
        // Damage ends the reading at once: the rest of a large file is not read for nothing.
        if (piece.empty() || !reader.Feed(piece)) break;
    }
    return reader.Finish(root, count);
}

namespace {

// The name box of both commands: 0 with the name (a host path taken to its drive
// path), 27 after Esc or a blank name, or the code of a host path on no drive.
int AskTreeFileName(const char* title, std::string& name)
{
    std::vector<char> field = FieldBuffer(TreeFileName, 260);
    const int rc = InputDialog(field.data(), 44, "@B@C@S44", "", title);
    // A result of -1 goes on to store the field like 0 does but still ends as 27; other codes
    // leave TreeFileName as it was.
    if (rc != 0 && rc != -1) return 27;
    TreeFileName = TrimRight(field.data());
    if (rc != 0) return 27;
    name = TreeFileName;
    return TakeHostPath(name);
}

// The file written beside target under a name of its own, then renamed over target,
// so that a write that fails leaves the old file as it was.
int WriteTreeFile(const std::string& target, const TreeFileHeader& header, const DirNode* root)
{
    FileHandle file;
    std::string temporary;
    APIRET rc = ERROR_OPEN_FAILED;
    // ERROR_OPEN_FAILED is what moves on to the next number, because the open flags refuse an
    // existing file instead of overwriting it. Another error ends the loop at once, and after 100
    // taken names the code is reported as it stands.
    for (int i = 0; i < 100 && rc == ERROR_OPEN_FAILED; ++i) {
        temporary = target + ".~" + std::to_string(i);
        rc = file.Open(temporary, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                       OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
    }
    if (rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), target.c_str(), 0);
        return static_cast<int>(rc);
    }
    // From here on the temporary file exists, so failures go through this: the handle is closed
    // first, then the file is deleted, then the box is shown.
    auto fail = [&](APIRET code, const std::string& text) {
        file.Close();
        DosDelete(temporary);
        ErrorBox(static_cast<int>(code), text.c_str(), 0);
        return static_cast<int>(code);
    };
    rc = WriteAll(file.Get(), TreeHeaderBytes(header));
    bool fits = true;
    if (rc == NO_ERROR) {
        // The encoder cannot be stopped by its sink, so after the first failed write the remaining
        // pieces are skipped and rc keeps that first code.
        fits = EncodeTreeRecords(root, [&](std::string_view piece) {
            if (rc == NO_ERROR) rc = WriteAll(file.Get(), piece);
        });
    }
    if (rc != NO_ERROR) return fail(rc, target);
    if (!fits) return fail(ERROR_FILENAME_EXCED_RANGE, target + "||The tree is too deep for a tree file");
    // Closed before the rename, and a failing close counts as a failed write, so the target is not
    // replaced by a file that may be incomplete.
    if ((rc = file.Close()) != NO_ERROR) return fail(rc, target);

    // The layer's move never replaces: the old file steps aside under a name of its
    // own first, so that one whole file is there under some name at every moment, and
    // it comes back when the new one cannot take its place.
    FileStatus old;
    std::string aside;
    if (DosQPathInfo(target, 1, old) == NO_ERROR) {
        // A directory of that name is turned down before the loop below could rename it aside.
        if (old.attrFile & FILE_DIRECTORY) return fail(ERROR_ACCESS_DENIED, target);
        rc = ERROR_ACCESS_DENIED;
        for (int i = 0; i < 100 && rc != NO_ERROR; ++i) {
            aside = target + ".~old" + std::to_string(i);
            FileStatus taken;
            // A name already in use is passed over; when all 100 are taken, rc is still
            // ERROR_ACCESS_DENIED and the target has not moved.
            if (DosQPathInfo(aside, 1, taken) == NO_ERROR) continue;
            rc = DosMove(target, aside);
        }
        if (rc != NO_ERROR) return fail(rc, target);
    }
    if ((rc = DosMove(temporary, target)) != NO_ERROR) {
        if (!aside.empty()) DosMove(aside, target);
        return fail(rc, target);
    }
    // The result is not looked at, since the new file already stands under the target's name.
    if (!aside.empty()) DosDelete(aside);
    return 0;
}

// "Origin of tree data:": 'C', 'O' or 27.
KeyCode AskOrigin(const TreeFileHeader& header)
{
    ScreenCopy screen;
    const std::string text = "Origin of tree data:||" + ShortenPath(header.description, 60) + "     (Date: " +
                             ShortenPath(header.date, 12) + ")||Assign tree to:";
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox(text.c_str(), AttrWindow, 70, 11, r);
    Button* first = AddButton(nullptr, "~Current Drive", 'C', r.bottom - 3, 0, 0);
    Button* last = AddButton(first, "~Original Drive", 'O', r.bottom - 3, 0, BF_DEFAULT);
    AddButton(last, "~Cancel~", KEY_ESC, r.bottom - 3, 0, 0);
    SetButtonStyle(4);
    LayoutButtons(first, 0, 0, 0, BL_FRAMED | BL_DISTRIBUTE);
    // Keys and clicks made before the box appeared are thrown away, so that they do not answer it.
    FlushKeys();
    FlushMouse();
    const KeyCode key = WaitButton(first);
    FreeButtons(first);
    screen.Restore();
    return key;
}

}  // namespace

int SaveTreeFile(std::uint16_t drive)
{
    DirNode* root = drive >= 1 && drive <= 26 ? TreeDrives[drive].treeRoot : nullptr;
    // A drive outside 1 to 26, or one without a tree, ends with 0 before a box is shown.
    if (!root) return 0;
    ScreenCopy screen;
    std::string name;
    int rc = AskTreeFileName("Save Tree to:", name);
    if (rc == 0) {
        ShowPleaseWait("", AttrWindow);
        TreeFileHeader header;
        header.title = ProgramTitle;
        const char letter = static_cast<char>('A' + drive - 1);
        std::string description;
        DriveDescription(letter, description);
        header.description = std::string{letter, ':', ' ', ' '} + description;
        header.date = FormatDate(TodayDate(), 0);
        rc = WriteTreeFile(name, header, root);
    }
    screen.Restore();
    return rc;
}

// Reads the complete tree first and touches the drive tables last, so that an early return leaves
// them as they were.
int RestoreTreeFile(std::uint16_t& drive)
{
    ScreenCopy screen;
    std::string name;
    int rc = AskTreeFileName("Restore Tree from:", name);
    if (rc != 0) {
        screen.Restore();
        return rc;
    }
    auto failed = [&](int code, const std::string& text) {
        ErrorBox(code, text.c_str(), 0);
        screen.Restore();
        return code;
    };
    auto badFormat = [&] {
        MessageOK("Incorrect data format", AttrError);
        screen.Restore();
        return TREEFILE_BAD_FORMAT;
    };
    FileHandle file;
    if (const APIRET orc = file.Open(name, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                                     OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT);
        orc != NO_ERROR)
        return failed(static_cast<int>(orc), name);
    std::string piece;
    if (const APIRET rrc = ReadUpTo(file.Get(), piece, TreeHeaderSize); rrc != NO_ERROR)
        return failed(static_cast<int>(rrc), name);
    TreeFileHeader header;
    if (ParseTreeHeader(piece, header) != 0 || piece.size() < TreeHeaderSize) return badFormat();
    const KeyCode origin = AskOrigin(header);
    if (origin != 'C' && origin != 'O') {
        screen.Restore();
        return 27;
    }
    ShowPleaseWait("", AttrWindow);
    DirNode* root = nullptr;
    std::uint32_t count = 0;
    const int read = ReadTreeRecords(file.Get(), root, count);
    file.Close();
    if (read == TREEFILE_BAD_FORMAT) return badFormat();
    if (read != 0) return failed(read, name);

    const std::uint16_t previous = CurrentDrive();
    // The chosen drive is carried by the root's name alone: with drive 4 current the letter
    // becomes 'D', and DriveOfRoot below takes the target from it. For 'O' the letter from the
    // file stays.
    if (origin == 'C') root->name[0] = static_cast<char>('A' + previous - 1);
    const std::uint16_t target = DriveOfRoot(root);
    // The drive must answer before it takes the tree: its label is the test.
    std::string label;
    APIRET drc = DosSelectDisk(target);
    if (drc == NO_ERROR) {
        drc = QueryVolumeLabel(target, label);
        // A drive without a label has answered too, so this code counts as success.
        if (drc == ERROR_NO_VOLUME_LABEL) drc = NO_ERROR;
        if (drc != NO_ERROR) DosSelectDisk(previous);
    }
    if (drc != NO_ERROR) {
        // The message is built before the nodes are freed, because it uses the root's name.
        const std::string text = std::string("Restore tree drive ") + root->name;
        DiscardSubtree(root, 1);
        return failed(static_cast<int>(drc), text);
    }
    drive = target;
    // The drive's former tree goes only now that nothing further can fail.
    ForgetTree(target);
    TreeDriveState& ds = TreeDrives[target];
    ds.treeRoot = root;
    ds.dirCount = count;
    ds.listBasePath.clear();
    // Makes the status line ask for the free space again instead of showing an old figure.
    ds.freeKB = TreeDriveState::FreeUnknown;
    Drives[target].volumeLabel = label;
    screen.Restore();
    return 0;
}

void ResetTreeFiles() { TreeFileName.clear(); }
