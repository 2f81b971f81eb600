// What the tree-file fuzzer checks for one input, shared with the corpus replay test
// (tests/tree/treefile_corpus_test.cpp): a file the reader takes is a whole tree whose
// every link agrees with the levels, whose root is a drive root and whose other names
// are plain names; reading it in pieces of any size gives the same tree; and written
// out again and read back it is the same tree once more. A refused file gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/shared.h"
#include "tree/treefile.h"

namespace treefilefuzz {

// The tree as text: level, name, sizes and flags of each node in pre-order.
inline std::string Describe(const DirNode* root)
{
    std::string out;
    for (const DirNode* n = root; n; n = NextPreOrder(n)) {
        out += std::to_string(n->level) + '/' + n->name + '/' + std::to_string(n->dirBytes) + '/' +
               std::to_string(n->eaBytes) + '/' + std::to_string(n->treeBytes) + '/' + std::to_string(n->pathOnly) +
               std::to_string(n->collapsed) + std::to_string(n->notEntered) + '\n';
    }
    return out;
}

inline const char* TreeFault(const DirNode* root, std::uint32_t count)
{
    if (!root) return "a tree taken without a root";
    if (root->parent || root->prevSibling || root->nextSibling || root->level != 0) return "a root with links";
    const char* r = root->name;
    if (std::strlen(r) != 3 || r[0] < 'A' || r[0] > 'Z' || r[1] != ':' || r[2] != '\\') return "a root that is no drive root";
    std::uint32_t nodes = 0;
    for (const DirNode* n = root; n; n = NextPreOrder(n)) {
        ++nodes;
        if (nodes > count) return "more nodes than counted";
        if (n != root) {
            if (!n->parent || n->level != n->parent->level + 1) return "a level that is not its parent's and one";
            if (!IsTreeNodeName(n->name)) return "a node name that could name another path";
            if (n->prevSibling ? n->prevSibling->nextSibling != n || n->prevSibling->parent != n->parent
                               : n->parent->firstChild != n)
                return "a node its previous sibling or its parent does not lead to";
        }
        if (n->nextSibling && n->nextSibling->prevSibling != n) return "a next sibling that does not lead back";
        if (n->firstChild && (n->firstChild->parent != n || n->firstChild->prevSibling)) return "a first child astray";
    }
    return nodes == count ? nullptr : "fewer nodes than counted";
}

// nullptr when the input passes, else what went wrong.
inline const char* TreeFileInputFault(const std::uint8_t* data, std::size_t size)
{
    if (ProgramTitle.empty()) ResetShared();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TreeFileHeader header;
    DirNode* root = nullptr;
    std::uint32_t count = 0;
    const int rc = ReadTreeFileBytes(bytes, header, root, count);
    if (rc != 0) return root || count ? "a refused file that gave a tree" : nullptr;
    if (const char* fault = TreeFault(root, count)) return fault;
    const std::string whole = Describe(root);

    // The same records in pieces whose sizes come from the bytes themselves.
    const char* fault = nullptr;
    if (size > TreeHeaderSize) {
        TreeRecordReader reader;
        const std::string_view records = bytes.substr(TreeHeaderSize);
        for (std::size_t at = 0, i = 0; at < records.size(); ++i) {
            const std::size_t piece = 1 + static_cast<unsigned char>(records[i % records.size()]) % 97;
            reader.Feed(records.substr(at, piece));
            at += piece;
        }
        DirNode* again = nullptr;
        std::uint32_t againCount = 0;
        if (reader.Finish(again, againCount) != 0) fault = "refused when read in pieces";
        else if (Describe(again) != whole || againCount != count) fault = "another tree when read in pieces";
        if (again) DiscardSubtree(again, 1);
    }

    // Written and read back: the same tree.
    if (!fault) {
        const std::string written = TreeFileBytes(header, root);
        TreeFileHeader header2;
        DirNode* back = nullptr;
        std::uint32_t backCount = 0;
        if (ReadTreeFileBytes(written, header2, back, backCount) != 0) fault = "its own file refused";
        else if (Describe(back) != whole || backCount != count) fault = "another tree after writing it";
        else if (header2.description != header.description || header2.date != header.date) fault = "another header";
        if (back) DiscardSubtree(back, 1);
    }
    DiscardSubtree(root, 1);
    return fault;
}

}  // namespace treefilefuzz
