// The search core: comparison forms, hex texts, matches with overlapping prefixes in
// both case forms, matches across the pieces of a stream and across the blocks of a
// file, and SearchInFile's contract (position, file pointer, hex patterns, read errors,
// cancel).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/shared.h"
#include "os2/dosfile.h"
#include "os2/fs_test.h"
#include "support/screen_test_support.h"
#include "ui/progress.h"
#include "viewer/search.h"

namespace {

namespace fs = std::filesystem;

// Wraps FindForms for string texts. The length comes from size(), so NUL bytes inside a text are
// searched like others. The result is the offset of the first match, or -1.
std::int64_t Find(const SearchForms& forms, const std::string& text)
{
    return FindForms(forms, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The first match by the definition: every start, every byte against both forms.
std::int64_t Naive(const SearchForms& f, const std::string& text)
{
    // The two forms must have the same length, because one index j runs through both. An empty
    // pattern gives -1 here, the same answer FindForms has to give, so the two can be compared
    // directly.
    const std::size_t m = f.upper.size();
    if (m == 0 || text.size() < m) return -1;
    // The last start still leaves room for the whole pattern: with 3 bytes in a text of 5, i stops
    // at 2. Adding m to i, not subtracting it from the size, keeps the unsigned arithmetic from
    // wrapping.
    for (std::size_t i = 0; i + m <= text.size(); ++i) {
        std::size_t j = 0;
        while (j < m && (text[i + j] == f.upper[j] || text[i + j] == f.lower[j])) ++j;
        if (j == m) return static_cast<std::int64_t>(i);
    }
    return -1;
}

TEST(SearchForms, TextFormsFollowTheProgramsCaseRules)
{
    // The two blanks at the end are dropped, and with case kept both forms are the same text.
    const SearchForms kept = TextForms("Abc\x84  ", false);
    EXPECT_EQ(kept.upper, "Abc\x84");
    EXPECT_EQ(kept.lower, "Abc\x84");
    // Folding goes beyond ASCII: \x84 pairs with \x8E and \x94 with \x99. A byte already in the
    // wanted case stays as it is.
    const SearchForms folded = TextForms("Abc\x84\x99z", true);
    EXPECT_EQ(folded.upper, "ABC\x8E\x99Z");
    EXPECT_EQ(folded.lower, "abc\x84\x94z");
    // The length 4 is given because the literal ends in a NUL that the plain constructor would cut
    // off.
    const SearchForms bytes = ByteForms(std::string("\x0D\x0A \0", 4));
    EXPECT_EQ(bytes.upper, std::string("\x0D\x0A \0", 4));  // bytes keep their blanks and NULs
    EXPECT_EQ(bytes.lower, bytes.upper);
}

TEST(SearchForms, ParseHexBytes)
{
    struct Case {
        const char* hex;
        std::string bytes;
    };
    const Case cases[] = {
        {"0D 0A", "\x0D\x0A"},
        {"0D0A", "\x0D\x0A"},
        {"  41 4 2 ", "AB"},                 // blanks between the digits of a pair too
        {"FF00", std::string("\xFF\0", 2)},
        {"ABC", "\xAB"},                      // a digit without its pair is dropped
        {"", ""},
        {"        ", ""},
        {"41G42", "A"},                       // anything else ends the text
    };
    for (const Case& c : cases) {
        // Starting from old content shows that the parser replaces the output and doesn't append
        // to it, also when the hex text yields no bytes.
        std::string out = "stale";
        EXPECT_EQ(ParseHexBytes(c.hex, out), static_cast<int>(c.bytes.size())) << c.hex;
        EXPECT_EQ(out, c.bytes) << c.hex;
    }
}

TEST(SearchCore, OverlappingPrefixesInBothCaseForms)
{
    struct Case {
        const char* pattern;
        bool ignoreCase;
        const char* text;
        std::int64_t at;
    };
    // Most of these begin the real match inside a failed one. For ABAC in ABABAC, start 0 matches
    // ABA and fails on the second B, yet the match at 2 uses the A already compared. A search that
    // skipped all the bytes compared so far would miss it.
    const Case cases[] = {
        {"AAB", false, "AAAB", 1},             // a failed match restarts one byte on
        {"aab", true, "AAAB", 1},
        {"AAB", true, "aAaAb", 2},
        {"ABAC", false, "ABABAC", 2},
        {"ABAC", true, "abABaC", 2},
        {"abab", true, "ABAABABAB", 3},
        {"AAAA", false, "AAAxAAAAA", 4},
        {"aaaa", false, "AAAAaaaa", 4},         // case kept: only the lower-case run
        {"\x84X", true, "\x8E" "x", 0},          // the umlaut pairs fold too
        {"xyz", true, "xy", -1},
        {"x", true, "abcX", 3},
        {"abcdefghijklmnopqrstuvwxyz", true, "---ABCDEFGHIJKLMNOPQRSTUVWXYz", 3},
    };
    for (const Case& c : cases) {
        const SearchForms f = TextForms(c.pattern, c.ignoreCase);
        EXPECT_EQ(Find(f, c.text), c.at) << c.pattern << " in " << c.text;
    }
    // An empty pattern is no match, not a match at offset 0.
    EXPECT_EQ(Find(TextForms("", true), "abc"), -1);
}

TEST(SearchCore, AgreesWithTheDefinitionOnRandomTexts)
{
    // Small alphabets make many partial matches; lengths cross the sixteen-start steps.
    std::mt19937 random(7);
    const std::string alphabet = "aAbB\x84\x8E";
    for (int round = 0; round < 3000; ++round) {
        std::string pattern, text;
        const int m = 1 + static_cast<int>(random() % 6);
        // Lengths run from 0 to 69, so some texts are empty or shorter than the pattern, which has
        // 1 to 6 bytes.
        const int n = static_cast<int>(random() % 70);
        for (int i = 0; i < m; ++i) pattern += alphabet[random() % alphabet.size()];
        for (int i = 0; i < n; ++i) text += alphabet[random() % alphabet.size()];
        for (bool ignoreCase : {false, true}) {
            const SearchForms f = TextForms(pattern, ignoreCase);
            ASSERT_EQ(Find(f, text), Naive(f, text)) << pattern << " in " << text << " " << ignoreCase;
        }
    }
}

TEST(SearchCore, StreamFindsMatchesAcrossPieces)
{
    const std::string text = "xxxxAAAABxxxxaabxx";
    const SearchForms f = TextForms("aab", true);
    const std::int64_t expected = Naive(f, text);
    ASSERT_EQ(expected, 6);  // "AAB"
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        // A new search for each piece size, since the object carries partial matches and its
        // offset from one Feed to the next.
        StreamSearch s(f);
        std::int64_t found = -1;
        for (std::size_t at = 0; at < text.size() && found < 0; at += piece) {
            const std::string part = text.substr(at, piece);
            // Feed counts from the start of the stream, not of the piece. With pieces of 1 the
            // match is complete at byte 8, and the result is still 6.
            found = s.Feed(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
        }
        EXPECT_EQ(found, expected) << "pieces of " << piece;
    }
}

// Files on drive C: of a fixture directory.
class SearchFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = testsupport::UniqueTempPath("kyp_search_");
        fs::create_directories(root_);
        testsupport::MapDrives("C=" + root_.string());
        // The search settings are globals that outlive a test, so each test starts from the same
        // values.
        TextSearchText.clear();
        IgnoreCase = true;
        FindHex.clear();
    }
    void TearDown() override
    {
        // Failures still pending are cleared first, so that the close below can't be hit by one.
        // The handle is closed before its directory is removed.
        Os2ClearFailures();
        if (file_ != 0) DosClose(file_);
        ::unsetenv("KYP_DRIVES");
        testsupport::RemoveTree(root_);
    }
    // Leaves the file open in file_ for the test. Call it once per test: a second call would
    // overwrite the handle without closing it.
    void Write(const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of the statement, so the bytes are in the
        // file before DosOpen.
        std::ofstream(root_ / "f.bin", std::ios::binary) << bytes;
        std::uint16_t action = 0;
        ASSERT_EQ(DosOpen("C:\\F.BIN", file_, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE), 0);
    }
    fs::path root_;
    HFILE file_ = 0;
};

TEST_F(SearchFile, MatchesThatStraddleTheBlocks)
{
    // One match begins a byte before the block boundary, the next one byte after it.
    std::string bytes(2 * SEARCH_BLOCK_SIZE + 100, 'x');
    // Three bytes of this match lie before SEARCH_BLOCK_SIZE and three from it on.
    bytes.replace(SEARCH_BLOCK_SIZE - 3, 6, "NeEdLe");
    bytes.replace(2 * SEARCH_BLOCK_SIZE + 1, 6, "needle");
    Write(bytes);
    APIRET rc = 0;
    const SearchForms f = TextForms("NEEDLE", true);
    EXPECT_EQ(FindInFile(file_, f, 0, nullptr, rc), static_cast<std::int64_t>(SEARCH_BLOCK_SIZE - 3));
    // Starting one byte past the first match's start rules that match out. The result is an offset
    // in the file, not from the start position.
    EXPECT_EQ(FindInFile(file_, f, SEARCH_BLOCK_SIZE - 2, nullptr, rc), static_cast<std::int64_t>(2 * SEARCH_BLOCK_SIZE + 1));
    EXPECT_EQ(FindInFile(file_, f, 2 * SEARCH_BLOCK_SIZE + 2, nullptr, rc), -1);
    EXPECT_EQ(rc, 0);
}

TEST_F(SearchFile, SearchInFileAdvancesThePositionAndKeepsTheFilePointer)
{
    Write("..abc..ABC..aBc");
    std::uint64_t pointer = 0;
    // A pointer of 5, not 0, would show a search that merely rewinds the file.
    ASSERT_EQ(DosChgFilePtr(file_, 5, FILE_BEGIN, pointer), 0);
    TextSearchText = "ABC";
    std::uint64_t position = 0;
    std::vector<std::int64_t> hits;
    for (std::int64_t hit; (hit = SearchInFile(file_, "C:\\F.BIN", position, SEARCH_NEW | SEARCH_NO_PROGRESS)) >= 0;)
        hits.push_back(hit);
    EXPECT_EQ(hits, (std::vector<std::int64_t>{2, 7, 12}));
    // The last hit is at 12 and has 3 bytes, so the position moves to 15, behind the match.
    EXPECT_EQ(position, 15u);
    EXPECT_EQ(MatchLength, 3);
    // A move by 0 from the current place changes nothing and reads the pointer back.
    EXPECT_EQ(DosChgFilePtr(file_, 0, FILE_CURRENT, pointer), 0);
    EXPECT_EQ(pointer, 5u);

    IgnoreCase = false;
    position = 0;
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position, SEARCH_NO_PROGRESS), 7);
}

TEST_F(SearchFile, HexPatternReplacesTheSearchText)
{
    Write("line one\r\nline two\r\n");
    // The 75 blanks behind the digits add no bytes to the pattern.
    FindHex = "0D 0A" + std::string(75, ' ');
    TextSearchText = "ignored";
    std::uint64_t position = 0;
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position, SEARCH_NEW | SEARCH_HEX | SEARCH_NO_PROGRESS), 8);
    EXPECT_EQ(TextSearchText, "\r\n");
    EXPECT_TRUE(LastSearchHex);
    // The position now lies behind the first pair, at 10, so the second pair at 18 is found.
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position, SEARCH_HEX | SEARCH_NO_PROGRESS), 18);
    TextSearchText = "";
    // FindHex still holds its digits, but without SEARCH_HEX the empty search text counts. The
    // assignment yields position itself, so it can be passed by reference.
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position = 0, SEARCH_NO_PROGRESS), -1);  // nothing to look for
    EXPECT_FALSE(LastSearchHex);
}

TEST_F(SearchFile, AFailingReadIsReportedNotTakenForNoMatch)
{
    Write(std::string(3 * SEARCH_BLOCK_SIZE, 'x') + "needle");
    TextSearchText = "needle";
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead", 1);
    std::uint64_t position = 0;
    APIRET rc = 0;
    // The result is -1 as for no match; only rc tells the two apart. The position stays at 0, so
    // the same search can be repeated.
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position, SEARCH_NEW | SEARCH_NO_PROGRESS, &rc), -1);
    EXPECT_EQ(rc, ERROR_READ_FAULT);
    EXPECT_EQ(position, 0u);
    rc = 0;
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position, SEARCH_NEW | SEARCH_NO_PROGRESS, &rc),
              static_cast<std::int64_t>(3 * SEARCH_BLOCK_SIZE));
    EXPECT_EQ(rc, 0);
}

class SearchProgressBox : public SearchFile {
protected:
    void SetUp() override
    {
        // The screen is up before the base fixture runs and goes down after it, so files and
        // settings are set up and cleared while it exists.
        testsupport::StartProgramScreen();
        SearchFile::SetUp();
    }
    void TearDown() override
    {
        SearchFile::TearDown();
        vterm::Uninstall();
    }
};

TEST_F(SearchProgressBox, EscInTheQueueCancels)
{
    Write(std::string(3 * SEARCH_BLOCK_SIZE, 'x') + "needle");
    TextSearchText = "needle";
    // The search runs in this thread, so the key has to be queued before the call. Without
    // SEARCH_NO_PROGRESS the search looks at the keyboard; it takes the Esc out and leaves the
    // position alone.
    testsupport::QueueKey(KEY_ESC);
    std::uint64_t position = 0;
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position, SEARCH_NEW), RC_CANCELLED);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(TextSearchWindow, nullptr);  // the box it opened is closed again
    EXPECT_EQ(KeyPending(), 0);
}

TEST_F(SearchProgressBox, ShowsTheNameAndTheShareProcessed)
{
    Write(std::string(2 * SEARCH_BLOCK_SIZE, 'x') + "needle");
    TextSearchText = "needle";
    Window* box = TextSearchBox(1);  // a caller's box stays open and is written into
    std::uint64_t position = 0;
    EXPECT_EQ(SearchInFile(file_, "C:\\F.BIN", position, SEARCH_NEW), static_cast<std::int64_t>(2 * SEARCH_BLOCK_SIZE));
    // The search closes only a box it opened itself; this one is closed by the test below.
    ASSERT_EQ(TextSearchWindow, box);
    EXPECT_NE(vterm::Line(box->top + 2).find("C:\\F.BIN"), std::string::npos);
    // The share stands on the bottom row of the box. It ends at 99, as the match begins six bytes
    // before the end of the file.
    EXPECT_NE(vterm::Text(box->top + box->height - 1, box->left + 5, 20).find("Processed: 99 %"), std::string::npos)
        << vterm::Screen();
    TextSearchBox(0);
}

}  // namespace
