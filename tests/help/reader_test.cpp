// The help file's bytes to rows: a table of files and the rows they give, read whole,
// cut at every place between two pieces and read a few bytes at a time; the row limit;
// read errors; the text pool the rows live in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "help/helpfile.h"
#include "help/textpool.h"
#include "ui/listtable.h"

namespace {

using Rows = std::vector<std::string>;

struct ListOwner {
    ListOwner()
    {
        ListCreate(list);
        ListColumn* column = nullptr;
        ListAddColumn(*list, column);
        column->flags = CF_TEXT;
        ListAlloc(*list);
        TextPoolCreate(pool, HELP_POOL_CHUNK);
    }
    ~ListOwner()
    {
        ListFree(list);
        TextPoolFree(pool);
    }
    Rows Texts() const
    {
        Rows rows;
        for (int row = 0; row < list->rowCount; ++row) rows.emplace_back(static_cast<const char*>(list->rows[row][0]));
        return rows;
    }
    ListTable* list = nullptr;
    TextPool* pool = nullptr;
};

// Serves bytes as DosRead would, at most step bytes a call (0: as many as asked);
// after failAfter calls (-1: never) a call fails with ERROR_READ_FAULT.
struct Source {
    std::string bytes;
    std::size_t step = 0;
    int failAfter = -1;
    std::size_t at = 0;
    int calls = 0;
    APIRET operator()(char* into, std::uint32_t length, std::uint32_t& got)
    {
        got = 0;
        if (failAfter >= 0 && calls++ >= failAfter) return ERROR_READ_FAULT;
        std::size_t n = std::min<std::size_t>(length, bytes.size() - at);
        if (step) n = std::min(n, step);
        std::memcpy(into, bytes.data() + at, n);
        at += n;
        got = static_cast<std::uint32_t>(n);
        return NO_ERROR;
    }
};

HelpLoadResult Load(ListOwner& owner, Source& source)
{
    std::vector<char> buffer(HELP_BUFFER_SIZE);
    return LoadHelpLines(std::ref(source), buffer.data(), *owner.pool, *owner.list);
}

Rows Split(const std::vector<std::string>& pieces)
{
    Rows rows;
    HelpLineSplitter splitter([&](const char* text, std::size_t length) {
        rows.emplace_back(text, length);
        return true;
    });
    for (const std::string& piece : pieces) splitter.Piece(piece.data(), piece.size());
    splitter.Finish();
    return rows;
}

const std::string X128(128, 'x');

struct Case {
    const char* what;
    std::string bytes;
    Rows rows;
};

const std::vector<Case> Cases = {
    {"CR LF ends lines", "one\r\ntwo\r\n", {"one", "two"}},
    {"LF ends lines", "one\ntwo\n", {"one", "two"}},
    {"CR ends lines", "one\rtwo\r", {"one", "two"}},
    {"LF LF keeps its empty line", "one\n\ntwo\n", {"one", "", "two"}},
    {"CR LF CR LF is one empty line", "one\r\n\r\ntwo", {"one", "", "two"}},
    {"CR CR keeps its empty line", "one\r\rtwo", {"one", "", "two"}},
    {"LF CR is two line ends", "one\n\rtwo", {"one", "", "two"}},
    {"the last line needs no line end", "one\r\ntwo", {"one", "two"}},
    {"a file of one line end", "\r\n", {""}},
    {"an empty file", "", {}},
    {"a NUL shows as a blank", std::string("a\0b\r\n", 5), {"a b"}},
    {"128 characters and CR LF", X128 + "\r\nnext", {X128, "next"}},
    {"128 characters and LF", X128 + "\nnext", {X128, "next"}},
    {"128 characters and CR", X128 + "\rnext", {X128, "next"}},
    {"128 characters and an empty line", X128 + "\r\n\r\nnext", {X128, "", "next"}},
    {"128 characters, LF LF", X128 + "\n\nnext", {X128, "", "next"}},
    {"256 characters and CR LF", X128 + X128 + "\r\n", {X128, X128}},
    {"300 characters without a line end", std::string(300, 'y'),
     {std::string(128, 'y'), std::string(128, 'y'), std::string(44, 'y')}},
    {"129 characters", X128 + "z\r\n", {X128, "z"}},
};

TEST(HelpReader, BytesToRows)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Split({c.bytes}), c.rows);
        // Wherever the file is cut into two pieces, the rows are the same: no line is
        // split there and a CR LF pair across the cut stays one line end.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            ASSERT_EQ(Split({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.rows) << "cut at " << cut;
        // Read a few bytes at a time, as a pipe or a network file gives them.
        for (std::size_t step : {1u, 3u, 127u}) {
            ListOwner owner;
            Source source{c.bytes, step};
            const HelpLoadResult r = Load(owner, source);
            EXPECT_EQ(owner.Texts(), c.rows) << "step " << step;
            EXPECT_EQ(r.readRc, 0u);
            EXPECT_FALSE(r.full);
            EXPECT_EQ(r.bytes, c.bytes.size());
        }
    }
}

// A file larger than a read piece: the line across the piece's end and a CR LF split by
// it come out as in a small file.
TEST(HelpReader, PiecesOfTheRealSize)
{
    const std::size_t P = HELP_PIECE_SIZE;
    const std::string line(98, 'l');  // 100 bytes with CR LF
    std::string head;
    while (head.size() + 100 <= P - 10) head += line + "\r\n";
    const Rows headRows(head.size() / 100, line);
    const auto rowsOf = [](const std::string& text) {
        Rows rows;
        for (std::size_t at = 0; at < text.size(); at += HELP_LINE_MAX) rows.push_back(text.substr(at, HELP_LINE_MAX));
        return rows;
    };
    {
        SCOPED_TRACE("a line across the piece's end");
        const std::string text = std::string(P - head.size() - 3, 'p') + "ACROSS";
        const std::string bytes = head + text + "\r\nafter\r\n";
        ASSERT_EQ(bytes.substr(P - 3, 6), "ACROSS");
        Rows expected = headRows;
        for (const std::string& r : rowsOf(text)) expected.push_back(r);
        expected.push_back("after");
        ListOwner owner;
        Source source{bytes};
        Load(owner, source);
        EXPECT_EQ(owner.Texts(), expected);
    }
    {
        SCOPED_TRACE("CR the last byte of a piece, LF the first of the next");
        const std::string text(P - head.size() - 1, 'p');
        const std::string bytes = head + text + "\r\nafter\r\n";
        ASSERT_EQ(bytes[P - 1], '\r');
        Rows expected = headRows;
        for (const std::string& r : rowsOf(text)) expected.push_back(r);
        expected.push_back("after");
        ListOwner owner;
        Source source{bytes};
        Load(owner, source);
        EXPECT_EQ(owner.Texts(), expected);
    }
}

// The list holds 16,000 rows: a file of that many lines is shown whole; one line more
// stops the reading there and says so, and nothing is written past the rows.
TEST(HelpReader, RowLimit)
{
    for (const int lines : {16000, 16001, 20000}) {
        SCOPED_TRACE(lines);
        std::string bytes;
        for (int i = 0; i < lines; ++i) bytes += "line " + std::to_string(i) + "\r\n";
        ListOwner owner;
        Source source{bytes};
        const HelpLoadResult r = Load(owner, source);
        ASSERT_EQ(owner.list->maxRows, 16000);
        EXPECT_EQ(owner.list->rowCount, 16000);
        EXPECT_EQ(r.full, lines > 16000);
        EXPECT_EQ(owner.Texts().back(), "line 15999");
    }
}

// A read error ends the reading with its code; what came before it is kept.
TEST(HelpReader, ReadErrorIsReported)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    ListOwner owner;
    Source source{bytes, 3995, 1};
    const HelpLoadResult r = Load(owner, source);
    EXPECT_EQ(r.readRc, static_cast<APIRET>(ERROR_READ_FAULT));
    EXPECT_EQ(r.bytes, 3995u);
    // Every line before the error, and the one it cut short as far as it came.
    const Rows before = Split({bytes.substr(0, 3995)});
    EXPECT_EQ(owner.Texts(), before);
    EXPECT_NE(bytes[3994], '\n');
}

TEST(TextPool, PiecesFillChunksAndNeverOverlap)
{
    TextPool* pool = nullptr;
    TextPoolCreate(pool, 1000);
    std::vector<char*> pieces;
    for (int i = 0; i < 20; ++i) {
        char* piece = TextPoolAlloc(*pool, 129);
        for (int k = 0; k < 129; ++k) ASSERT_EQ(piece[k], 0) << "zero-filled";
        std::memset(piece, 'a' + i, 129);
        pieces.push_back(piece);
    }
    // Seven pieces of 129 fit in 1000 bytes (7 * 129 = 903; the eighth would reach
    // 1032): each chunk holds seven, one after the other.
    for (int i = 1; i < 7; ++i) EXPECT_EQ(pieces[i], pieces[i - 1] + 129);
    EXPECT_NE(pieces[7], pieces[6] + 129);
    EXPECT_EQ(pieces[8], pieces[7] + 129);
    int chunks = 0;
    for (TextPoolChunk* c = pool->first; c; c = c->next) ++chunks;
    EXPECT_EQ(chunks, 3);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pieces[i][128], 'a' + i) << "no piece was overwritten";
    // A piece larger than a chunk gets room of its own.
    char* large = TextPoolAlloc(*pool, 5000);
    std::memset(large, 'z', 5000);
    EXPECT_EQ(pieces[19][0], 'a' + 19);
    TextPoolFree(pool);
    EXPECT_EQ(pool, nullptr);
}

}  // namespace
