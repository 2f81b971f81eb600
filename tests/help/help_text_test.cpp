// The help text the program installs (doc/KYP.HLP): code page 437 bytes with CR LF line
// ends, one row per line and no line wider than the list; every line of its contents
// leads with Enter to the heading of its topic; every topic a mode opens at and every
// menu entry of every mode is in it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/format.h"
#include "help/help.h"
#include "help/helpfile.h"
#include "help/textpool.h"
#include "ui/listtable.h"
#include "ui/menu.h"

namespace {

constexpr std::size_t ShownWidth = 77;  // list columns beside the mark column

// Binary mode keeps each CR LF as it is in the file, which the line-end test depends on. The path
// comes from KYP_SOURCE_DIR, so the working directory does not matter. If the file cannot be
// opened the result is an empty string, which SetUp rejects.
std::string HelpBytes()
{
    std::ifstream in(std::string(KYP_SOURCE_DIR) + "/doc/KYP.HLP", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Upper(std::string text) { return UpperText(text); }

// Holds the help file in two forms: bytes_ as stored, and rows_ as LoadHelpLines splits it for the
// viewer. SetUp feeds the bytes through the real loader, so a test can compare the raw text with
// what the list shows. list_ stays loaded as well because HelpTopicRow searches the list itself.
class HelpText : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes_ = HelpBytes();
        ASSERT_FALSE(bytes_.empty());
        ListCreate(list_);
        ListColumn* column = nullptr;
        ListAddColumn(*list_, column);
        column->flags = CF_TEXT;
        ListAlloc(*list_);
        TextPoolCreate(pool_, HELP_POOL_CHUNK);
        std::size_t at = 0;
        std::vector<char> buffer(HELP_BUFFER_SIZE);
        const HelpLoadResult r = LoadHelpLines(
            [&](char* into, std::uint32_t length, std::uint32_t& got) {
                // Stands in for DosRead: at most length bytes are handed over, and once at has
                // reached the end got is 0, which ends the loading.
                got = static_cast<std::uint32_t>(std::min<std::size_t>(length, bytes_.size() - at));
                std::memcpy(into, bytes_.data() + at, got);
                at += got;
                return APIRET{NO_ERROR};
            },
            buffer.data(), *pool_, *list_);
        ASSERT_FALSE(r.full);
        for (int row = 0; row < list_->rowCount; ++row) rows_.emplace_back(static_cast<const char*>(list_->rows[row][0]));
    }
    void TearDown() override
    {
        // The rows point at text in the pool, so the list goes first.
        ListFree(list_);
        TextPoolFree(pool_);
    }

    // What Enter does on row: the next row below that holds its text.
    int Follow(int row) const
    {
        std::string text = rows_[static_cast<std::size_t>(row)];
        // A blank row has no such character; erase then clears it whole, and the empty text
        // matches the very next row.
        text.erase(0, text.find_first_not_of(' '));
        // Only the first 40 characters count. "    1  Alpha topic" becomes "1  ALPHA TOPIC", which
        // the heading of that topic holds between its double lines.
        text = Upper(TrimRight(text.substr(0, 40)));
        for (std::size_t r = static_cast<std::size_t>(row) + 1; r < rows_.size(); ++r)
            if (Upper(rows_[r]).find(text) != std::string::npos) return static_cast<int>(r);
        return -1;
    }

    std::string bytes_;
    std::vector<std::string> rows_;
    ListTable* list_ = nullptr;
    TextPool* pool_ = nullptr;
};

TEST_F(HelpText, CodePageBytesOneRowPerLine)
{
    std::size_t lines = 0, pos = 0;
    while (pos < bytes_.size()) {
        const std::size_t end = bytes_.find("\r\n", pos);
        // The test has to stop here: with end at npos, end + 2 would wrap round to 1 and the loop
        // would start over.
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        const std::string line = bytes_.substr(pos, end - pos);
        // The row count below cannot replace this check, since the loader splits a line only after
        // 128 characters: one of 100 would still be a single row.
        EXPECT_LE(line.size(), ShownWidth) << line;
        // Taken as unsigned, because a byte such as 0xCD would be negative in a signed char and
        // fail the comparison.
        for (unsigned char c : line) ASSERT_GE(c, 0x20) << "no control bytes: " << line;
        pos = end + 2;
        ++lines;
    }
    EXPECT_EQ(rows_.size(), lines);
    // Code page 437, not UTF-8: the double line is one byte (0xCD), never E2 95 90.
    EXPECT_NE(bytes_.find("\xCD\xCD\xCD "), std::string::npos);
    EXPECT_EQ(bytes_.find("\xE2\x95"), std::string::npos);
    EXPECT_EQ(bytes_.find("\xE2\x94"), std::string::npos);
}

TEST_F(HelpText, EveryContentsLineLeadsToItsTopic)
{
    const std::regex contentsLine(R"( {3,}(\d+)  (\S.*))");
    const std::regex headingLine("\xCD\xCD\xCD (\\d+)  (.*\\S) \xCD+");
    std::vector<int> contents, headings;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        std::smatch m;
        // Contents lines are collected only until the first heading, so an indented numbered line
        // inside a topic is not mistaken for one.
        if (std::regex_match(rows_[r], m, headingLine)) headings.push_back(static_cast<int>(r));
        else if (headings.empty() && std::regex_match(rows_[r], m, contentsLine)) contents.push_back(static_cast<int>(r));
    }
    // Without a lower limit, two patterns that match nothing would give equal counts of zero and
    // pass.
    ASSERT_GE(contents.size(), 20u);
    ASSERT_EQ(contents.size(), headings.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string& line = rows_[static_cast<std::size_t>(contents[i])];
        SCOPED_TRACE(line);
        std::smatch c, h;
        ASSERT_TRUE(std::regex_match(line, c, contentsLine));
        EXPECT_EQ(std::stoi(c[1]), static_cast<int>(i + 1)) << "numbered in order";
        EXPECT_EQ(Follow(contents[i]), headings[i]);
        ASSERT_TRUE(std::regex_match(rows_[static_cast<std::size_t>(headings[i])], h, headingLine));
        EXPECT_EQ(h[1], c[1]);
        EXPECT_EQ(h[2], c[2]);
        // The modes look a topic up by its title without the number, and that must reach the same
        // row as Enter does.
        EXPECT_EQ(HelpTopicRow(*list_, std::string(c[2]).c_str()), headings[i]);
    }
}

TEST_F(HelpText, TopicsOfTheModesAreThere)
{
    for (const char* topic : {HELP_TOPIC_HELP, HELP_TOPIC_FILE_PANEL, HELP_TOPIC_COPY, HELP_TOPIC_FILE_COMMANDS,
                              HELP_TOPIC_COMPARE, HELP_TOPIC_TREE, HELP_TOPIC_TREE_FILES, HELP_TOPIC_DIR_LIST,
                              HELP_TOPIC_VIEWER, HELP_TOPIC_HEX_EDIT, HELP_TOPIC_ARCHIVE, HELP_TOPIC_FIND,
                              HELP_TOPIC_EA, HELP_TOPIC_PROGRAMS, HELP_TOPIC_EDITOR, HELP_TOPIC_DRIVES,
                              HELP_TOPIC_DISK_SPACE, HELP_TOPIC_FORMAT, HELP_TOPIC_REMOTE, HELP_TOPIC_SYSINFO})
        EXPECT_GE(HelpTopicRow(*list_, topic), 0) << topic;
}

// Each entry of each mode's menus is named in the help, as its menu shows it (the part
// before the key).
TEST_F(HelpText, NamesEveryMenuEntry)
{
    JoinSubsystems();
    const std::string text = Upper(bytes_);
    const auto check = [&](const MenuTableRow& row) {
        if (row.flags & MF_TITLE) return;
        std::string label;
        for (const char* p = row.label; *p; ++p)
            if (*p != '~') label += *p;
        label.erase(0, label.find_first_not_of(' '));
        // Two blanks separate the name from its key: " ~Copy   C" has become "Copy   C" by now and
        // is cut to "Copy". With no double blank, find gives npos and the whole label stays.
        label = label.substr(0, label.find("  "));
        label = TrimRight(label);
        EXPECT_NE(text.find(Upper(label)), std::string::npos) << label;
    };
    for (int mode : {MODE_FILE_PANEL, MODE_TREE, MODE_VIEWER, MODE_LISTS, MODE_HEX_EDIT}) {
        const MenuModeTable* table = FindMenuTable(mode);
        ASSERT_NE(table, nullptr) << mode;
        for (std::size_t i = 0; i < table->rowCount; ++i) check(table->rows[i]);
    }
    for (std::size_t i = 0; i < MenuHelpRowCount; ++i) check(MenuHelpRows[i]);
}

}  // namespace
