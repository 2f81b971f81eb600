// Host names the code page cannot show: every file stays reachable by the name the
// layer shows, and a copy made under a mangled name keeps the real host name.
#include <regex>

#include "fs_fixture.h"
#include "os2/codepage.h"

namespace {

using NamesTest = FsTest;

const std::string kOddNames[] = {
    "\xE5\xA0\xB1\xE5\x91\x8A.pdf",  // 報告.pdf
    "emoji\xF0\x9F\x98\x80.txt",      // 😀
    "bad\xFF\xFE.txt",                // not UTF-8
    "a:b.txt", "q?x", "star*", "pipe|lt<gt>", "quote\"d", "back\\slash",
    "ctl\x01z", "tab\tname", "...", "....",
    "Gr\xC3\xBC\xC3\x9F" "e.txt",     // Grüße: shown converted
    "smile\xE2\x98\xBA",              // ☺ is byte 0x01 of the code page
    "nul",                            // a real file, not the device
};

TEST_F(NamesTest, EveryNameCanBeListedOpenedRenamedCopiedAndDeleted)
{
    for (const std::string& n : kOddNames) Write(c / n, "content of " + n);
    std::vector<std::string> shown = List("C:\\*");
    ASSERT_EQ(shown.size(), std::size(kOddNames));

    for (const std::string& s : shown) {
        SCOPED_TRACE(s);
        // Only characters an OS/2 name may hold.
        EXPECT_EQ(s.find_first_of("\\/:*?\"<>|"), std::string::npos);
        std::string content;
        ASSERT_EQ(ReadAll("C:\\" + s, content), 0);
        const std::string host = content.substr(std::string("content of ").size());

        // A copy under the shown name gets the original host name.
        ASSERT_EQ(WriteNew("D:\\" + s, content), 0);
        EXPECT_TRUE(fs::exists(d / host));
        EXPECT_EQ(Slurp(d / host), content);

        // Rename by the shown name and back.
        ASSERT_EQ(DosMove("C:\\" + s, "C:\\renamed"), 0);
        EXPECT_TRUE(fs::exists(c / "renamed"));
        ASSERT_EQ(DosMove("C:\\renamed", "C:\\" + s), 0);
        EXPECT_TRUE(fs::exists(c / host)) << "the rename back restores the host name";

        FileStatus st;
        ASSERT_EQ(DosQPathInfo("C:\\" + s, 1, st), 0);
        EXPECT_EQ(st.cbFile, content.size());
        ASSERT_EQ(DosDelete("C:\\" + s), 0);
        EXPECT_FALSE(fs::exists(c / host));
    }
    EXPECT_TRUE(fs::is_empty(c));
}

TEST_F(NamesTest, MangledFormKeepsTheExtensionAndConvertibleNamesAreConverted)
{
    Write(c / "\xE5\xA0\xB1\xE5\x91\x8A.pdf", "x");
    Write(c / "Gr\xC3\xBC\xC3\x9F" "e.txt", "x");
    Write(c / "smile\xE2\x98\xBA", "x");
    Write(c / "...", "x");
    std::vector<std::string> shown = List("C:\\*");
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(std::regex_match(shown[0], std::regex("\\.\\.\\.~[0-9A-F]{4}"))) << shown[0];
    EXPECT_EQ(shown[1], "Gr\x81\xE1" "e.txt");  // ü = 0x81, ß = 0xE1 in 437
    EXPECT_TRUE(std::regex_match(shown[2], std::regex("__~[0-9A-F]{4}\\.pdf"))) << shown[2];
    EXPECT_EQ(shown[3], "smile\x01");
    // Case does not matter for mangled names either.
    std::string lower = shown[2];
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    FileStatus st;
    EXPECT_EQ(DosQPathInfo("C:\\" + lower, 1, st), 0);
    // A name typed in the code page is created in UTF-8.
    ASSERT_EQ(WriteNew("C:\\\x84rger.txt", "x"), 0);
    EXPECT_TRUE(fs::exists(c / "\xC3\xA4rger.txt"));

    SetActiveCodePage(850);
    std::vector<std::string> in850 = List("C:\\gr*");
    ASSERT_EQ(in850.size(), 1u);
    EXPECT_EQ(in850[0], "Gr\x81\xE1" "e.txt");
    SetActiveCodePage(437);
}

TEST_F(NamesTest, AMangledLongNameStillFitsAComponent)
{
    const std::string host = std::string(246, 'a') + "?" + ".txt";  // 251 bytes
    Write(c / host, "long");
    std::vector<std::string> shown = List("C:\\*");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), 255u);
    EXPECT_TRUE(std::regex_match(shown[0], std::regex("a+~[0-9A-F]{4}\\.txt"))) << shown[0];
    std::string content;
    ASSERT_EQ(ReadAll("C:\\" + shown[0], content), 0);
    EXPECT_EQ(content, "long");
    ASSERT_EQ(DosDelete("C:\\" + shown[0]), 0);
    EXPECT_FALSE(fs::exists(c / host));
}

TEST_F(NamesTest, AFileThatVanishesAfterListingIsNotFound)
{
    Write(c / "\xE2\x82\xAC.txt", "euro");  // no euro sign in either page: mangled
    Write(c / "plain.txt", "plain");
    std::vector<std::string> shown = List("C:\\*");
    ASSERT_EQ(shown.size(), 2u);
    fs::remove(c / "\xE2\x82\xAC.txt");
    fs::remove(c / "plain.txt");
    Write(c / "other.txt", "other");  // nothing else may be opened in its place
    for (const std::string& n : shown) {
        std::string content;
        EXPECT_EQ(ReadAll("C:\\" + n, content), ERROR_OPEN_FAILED) << n;
        FileStatus st;
        EXPECT_EQ(DosQPathInfo("C:\\" + n, 1, st), ERROR_FILE_NOT_FOUND) << n;
        EXPECT_EQ(DosDelete("C:\\" + n), ERROR_FILE_NOT_FOUND) << n;
        EXPECT_EQ(DosMove("C:\\" + n, "C:\\x"), ERROR_FILE_NOT_FOUND) << n;
    }
    EXPECT_EQ(Slurp(c / "other.txt"), "other");
}

TEST_F(NamesTest, MangledNamesOfOneSourceDoNotCollide)
{
    Write(c / "\xE6\x97\xA5.txt", "one");  // 日.txt
    Write(c / "\xE6\x9C\x88.txt", "two");  // 月.txt
    std::vector<std::string> shown = List("C:\\*.txt");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0], shown[1]);
    std::string a, b;
    ASSERT_EQ(ReadAll("C:\\" + shown[0], a), 0);
    ASSERT_EQ(ReadAll("C:\\" + shown[1], b), 0);
    EXPECT_NE(a, b);
}

}  // namespace
