// Tree files: a scanned tree written to a file and read back later, so that a large,
// remote or absent drive can be browsed without a scan. The file holds a 1024-byte
// header (the writer's title, the drive's description, the date) and one record per
// directory in pre-order; the links are rebuilt from the records' levels.
//
// Layout, numbers little-endian field by field:
//   header  0: 4 zero bytes   4: ProgramTitle and a zero byte   then: 16-bit length
//           and the drive description with its zero byte, 16-bit length and the date
//           with its zero byte; zero bytes up to offset 1024
//   record  0: 4 zero bytes   4: pathLength (8 bits)   5, 9, 13: the high 32 bits of
//           dirBytes, eaBytes, treeBytes   17: notEntered (32 bits)   21, 25, 29: the
//           low 32 bits of dirBytes, eaBytes, treeBytes   33: pathOnly   35: collapsed
//           37: level (16 bits each)   39: 16-bit length of the name with its zero
//           byte   41: the name and a zero byte (the root's "X:\")
// A file with zeros in the high and notEntered fields reads with 32-bit sizes.
//
// The file is outside input: a reader refuses any file whose names could name a path
// outside the tree, whose levels do not form a tree, or whose lengths run past their
// record or the header; a file that ends inside a record gives the records before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os2/dosfile.h"
#include "tree/tree.h"

// The last name typed in "Save Tree to:" or "Restore Tree from:" in this run.
extern std::string TreeFileName;

constexpr std::size_t TreeHeaderSize = 1024;
constexpr std::size_t TreeRecordFixedSize = 41;  // a record up to its name
// The result of a file whose bytes are no tree file of this program.
constexpr int TREEFILE_BAD_FORMAT = 13;  // ERROR_INVALID_DATA

// ---- The bytes (no disk, no screen) --------------------------------------------------------

struct TreeFileHeader {
    std::string title;        // the writer's ProgramTitle
    std::string description;  // "C:  (EXT4) WORK": the drive letter, ":  " and its description
    std::string date;         // the day the file was written, as FormatDate writes it
};

// The 1024 header bytes; a description or date too long for them is cut.
std::string TreeHeaderBytes(const TreeFileHeader& header);
// The header from the file's first bytes (all of it when the file is shorter than
// TreeHeaderSize). 0, or TREEFILE_BAD_FORMAT when the tag is not this program's title
// with its zero byte, or a length runs past the header or misses its zero byte.
int ParseTreeHeader(std::string_view bytes, TreeFileHeader& header);

// Appends the record of node at level. False (nothing appended) when the name or the
// level does not fit the record's 16-bit fields.
bool AppendTreeRecord(std::string& out, const DirNode& node, std::uint32_t level);

// Every record of the tree below root (root included), in pre-order, handed to sink in
// pieces of about 1 MiB (the last may be smaller). False when a record does not fit
// (see AppendTreeRecord): sink has then had part of the records.
template <class Sink>
bool EncodeTreeRecords(const DirNode* root, Sink&& sink);
// The whole file of a tree.
std::string TreeFileBytes(const TreeFileHeader& header, const DirNode* root);

// The records after the header, taken in pieces of any size; nodes out. A tree read
// and not taken is freed with the reader.
class TreeRecordReader {
public:
    TreeRecordReader() = default;
    ~TreeRecordReader();
    TreeRecordReader(const TreeRecordReader&) = delete;
    TreeRecordReader& operator=(const TreeRecordReader&) = delete;

    // The next bytes. False once the bytes show damage: the reading is over.
    bool Feed(std::string_view bytes);
    // After the last piece: 0 with the tree (the caller owns it; count: its nodes), or
    // TREEFILE_BAD_FORMAT when there was damage or no root record.
    int Finish(DirNode*& root, std::uint32_t& count);

private:
    // The record at the start of bytes: its size once it is whole (0: not yet whole).
    std::size_t Record(std::string_view bytes);
    bool Take(std::string_view record);
    void Drop();

    std::string pending_;           // bytes of a record not yet whole
    std::vector<DirNode*> chain_;   // chain_[level]: the last node read at that level
    DirNode* root_ = nullptr;
    std::uint32_t count_ = 0;
    bool damaged_ = false;
};

// A whole file's bytes to its header and tree; 0 or TREEFILE_BAD_FORMAT (nothing out).
int ReadTreeFileBytes(std::string_view bytes, TreeFileHeader& header, DirNode*& root, std::uint32_t& count);

// The records from the file's position to its end, read in pieces of 1 MiB: 0 with the
// tree (the caller owns it), TREEFILE_BAD_FORMAT, or the OS/2 code of a read that failed.
int ReadTreeRecords(HFILE file, DirNode*& root, std::uint32_t& count);

// Whether name may be the name of a directory below the root in a tree file: not
// empty, not "." or "..", no "\", "/", ":" and no control byte.
bool IsTreeNodeName(std::string_view name);

// ---- The commands ------------------------------------------------------------------------

// Alt+W: "Save Tree to:" (preset with TreeFileName), then the drive's (1..26) tree in
// that file behind "Please Wait...". The file is written beside the target under
// another name and takes the target's name only when it is whole. 0 saved; 27 left
// with Esc or a blank name; else the OS/2 code (after its box).
int SaveTreeFile(std::uint16_t drive);
// Alt+R: "Restore Tree from:", the box "Origin of tree data:" with "~Current Drive",
// "~Original Drive" and "~Cancel~", then the file read behind "Please Wait...". On 0
// the tree is the treeRoot of the drive it was assigned to, that drive is current and
// drive holds its number. 27 when left with Esc; TREEFILE_BAD_FORMAT after "Incorrect
// data format"; else the OS/2 code (after its box). On any result but 0 every drive
// keeps the tree it had and the current drive is as before.
int RestoreTreeFile(std::uint16_t& drive);

// The name typed last, as at start-up (blank).
void ResetTreeFiles();

// ---- The template ------------------------------------------------------------------------

template <class Sink>
bool EncodeTreeRecords(const DirNode* root, Sink&& sink)
{
    constexpr std::size_t Piece = 1u << 20;
    std::string out;
    out.reserve(Piece + 512);
    std::uint32_t level = 0;
    for (const DirNode* n = root; n;) {
        if (!AppendTreeRecord(out, *n, level)) return false;
        if (out.size() >= Piece) {
            sink(std::string_view(out));
            out.clear();
        }
        if (n->firstChild) {
            n = n->firstChild;
            ++level;
            continue;
        }
        while (n != root && !n->nextSibling) {
            n = n->parent;
            --level;
        }
        n = n == root ? nullptr : n->nextSibling;
    }
    if (!out.empty()) sink(std::string_view(out));
    return true;
}
