// Tree files: the bytes of the header and the records (the root-only file of 1,069
// bytes, sizes past 32 bits in the reference fields, files written with those fields
// 0), the rebuild of every link from the levels, the damaged files refused with
// nothing changed, truncated files, reading in pieces of any size; and the commands
// on the screen: Save and Restore with their boxes, the origin box, a drive that is
// not there, a save that fails, a 100 MB file, Alt+W and Alt+R in the tree view.
#include "tree/tree_fixture.h"

#include "base/format.h"
#include "base/shared.h"
#include "disk/drives.h"
#include "panel/entries.h"
#include "tree/treefile.h"

namespace {

using namespace treetest;

// Used to give a node a size no 32-bit field can hold: 5 * GiB + 3 is 5368709123, above the 32-bit
// limit of 4294967295.
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

// The two fixed texts set the offsets the layout tests count on: the description is 15 characters
// and a zero byte, the date 8 and a zero byte. Changing either length moves every offset from 16
// on that those tests spell out.
TreeFileHeader Header()
{
    return TreeFileHeader{ProgramTitle, "C:  (EXT4) WORK", "25.12.26"};
}

// Every link of every node agrees with the others and with the levels.
void ExpectLinked(const DirNode* root)
{
    // An ASSERT leaves only this function, so a caller goes on after a null root and must check
    // its own pointer if it uses it later.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->prevSibling, nullptr);
    EXPECT_EQ(root->nextSibling, nullptr);
    // A node that no link reaches is not visited here, so the callers also compare the count or
    // the text of the tree with what they expect.
    for (const DirNode* n = root; n; n = NextPreOrder(n)) {
        SCOPED_TRACE(n->name);
        if (n != root) {
            ASSERT_NE(n->parent, nullptr);
            EXPECT_EQ(n->level, n->parent->level + 1);
            // A node either has a previous sibling that points back to it under the same parent,
            // or it is the first child of its parent. Together with the check of nextSibling below
            // this tests both directions of each link.
            if (n->prevSibling) {
                EXPECT_EQ(n->prevSibling->nextSibling, n);
                EXPECT_EQ(n->prevSibling->parent, n->parent);
            } else {
                EXPECT_EQ(n->parent->firstChild, n);
            }
        }
        if (n->nextSibling) {
            EXPECT_EQ(n->nextSibling->prevSibling, n);
        }
        if (n->firstChild) {
            EXPECT_EQ(n->firstChild->parent, n);
            EXPECT_EQ(n->firstChild->prevSibling, nullptr);
        }
    }
}

// Describe with the collapsed flags, which Describe leaves out.
std::string Full(const DirNode* root)
{
    std::string out = Describe(root);
    // The flags follow the last line as one row of digits, one per node in pre-order, so two trees
    // with equal text have the same nodes collapsed.
    for (const DirNode* n = root; n; n = NextPreOrder(n)) out += std::to_string(n->collapsed);
    return out;
}

// Low byte first, whatever the byte order of the host. It overwrites two bytes that must already
// be in the string, and bits of v above the sixteenth are lost.
void Put16(std::string& s, std::size_t at, std::uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    // The low half goes first: 4000000000 is 0xEE6B2800 and is stored as 00 28 6B EE.
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

// A record as the original layout writes it (every reference 0), built byte by byte.
std::string Record(const std::string& name, std::uint32_t level, std::uint32_t dirBytes = 0,
                   std::uint32_t treeBytes = 0, std::uint32_t collapsed = 0, int nameLength = -1)
{
    // The fixed part is 41 bytes and starts as zeros, so whatever is not set below, the high parts
    // of the sizes included, reads as 0.
    std::string r(41, '\0');
    Put32(r, 21, dirBytes);
    Put32(r, 29, treeBytes);
    Put16(r, 35, collapsed);
    Put16(r, 37, level);
    // The stored length counts the closing zero byte, so "OS2" gives 4. A nameLength of 0 or more
    // replaces only this number, while the real name is still appended; that is how the tests make
    // a record whose length disagrees with its text.
    Put16(r, 39, nameLength >= 0 ? static_cast<std::uint32_t>(nameLength) : static_cast<std::uint32_t>(name.size() + 1));
    r += name;
    r += '\0';
    return r;
}

std::string FileOf(const std::vector<std::string>& records)
{
    // The records follow the 1024-byte header directly, with no padding and no count. The first
    // record starts at 1024 and the next one right after the zero byte of its name.
    std::string out = TreeHeaderBytes(Header());
    for (const std::string& r : records) out += r;
    return out;
}

// The nodes' names in pre-order, with the depth as leading blanks.
std::string Shape(const DirNode* root)
{
    std::string out;
    for (const DirNode* n = root; n; n = NextPreOrder(n)) out += std::string(n->level, ' ') + n->name + "\n";
    return out;
}

// ---- The bytes ----------------------------------------------------------------------------

// The title the file carries is the program's, set at start-up.
class TreeFileLayout : public ::testing::Test {
protected:
    void SetUp() override { ResetShared(); }
    // This also runs when an ASSERT ends a test early, so the tree BuildTree keeps in the slot of
    // drive 3 does not reach the next test.
    void TearDown() override { ForgetTree(3); }
};

TEST_F(TreeFileLayout, ARootOnlyTreeIs1069BytesInTheLayout)
{
    DirNode* root = BuildTree("");
    const std::string bytes = TreeFileBytes(Header(), root);
    // Header, fixed part of the record, and "C:\" with its zero byte: 1024 + 41 + 4 = 1069.
    ASSERT_EQ(bytes.size(), 1024u + 41u + 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));
    // The title fills offsets 4 to 15, 11 characters and a zero byte. The last digit of the
    // version is therefore at offset 13, the byte the tests of another version change.
    EXPECT_EQ(bytes.substr(4, 12), std::string("KYP/2  4.0 ", 11) + '\0');
    // Offset 16: the description's length and text, then the date's.
    EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 16u);
    // The length includes the zero byte, 15 + 1. The date's length therefore starts at 16 + 2 + 16
    // = 34, its text at 36, and the unused rest of the header at 36 + 9 = 45.
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(bytes.substr(18, 16), std::string("C:  (EXT4) WORK") + '\0');
    EXPECT_EQ(static_cast<unsigned char>(bytes[34]), 9u);
    EXPECT_EQ(bytes.substr(36, 9), std::string("25.12.26") + '\0');
    EXPECT_EQ(bytes.substr(45, 1024 - 45), std::string(1024 - 45, '\0'));
    // The record: sizes at 21, 25, 29 (dirBytes 1), level 0, the name's length 4.
    EXPECT_EQ(bytes.substr(1024 + 21, 4), std::string("\1\0\0\0", 4));
    // The explicit length 4 is needed because a string made from the bare literal would end at its
    // first zero byte. The first two bytes are the level, the last two the length of the name.
    EXPECT_EQ(bytes.substr(1024 + 37, 4), std::string("\0\0\4\0", 4));
    EXPECT_EQ(bytes.substr(1024 + 41), std::string("C:\\") + '\0');
    ForgetTree(3);
}

TEST_F(TreeFileLayout, SaveAndReadBackKeepNodesOrderSizesAndCollapsedNodes)
{
    DirNode* built = BuildTree("A(A1 A2(X Y)) B(B1(B11 B12)) C D(D1)");
    At(built, "\\A\\A2")->collapsed = 1;
    At(built, "\\B")->collapsed = 1;
    // Sizes past 32 bits go into the high fields.
    At(built, "\\B\\B1\\B12")->dirBytes = 5 * GiB + 3;
    At(built, "\\C")->eaBytes = 70000;
    At(built, "\\D\\D1")->notEntered = NODE_LINK;
    At(built, "\\A")->pathOnly = 1;
    // The sizes were changed after BuildTree had summed them. Without a new count, treeBytes would
    // still hold the old sums, and the expected total of the root below would be wrong.
    RecountTree(built);
    const std::string before = Full(built);
    const std::string bytes = TreeFileBytes(Header(), built);
    TreeFileHeader header;
    DirNode* root = nullptr;
    std::uint32_t count = 0;
    ASSERT_EQ(ReadTreeFileBytes(bytes, header, root, count), 0);
    // Twelve names in the text and the root.
    EXPECT_EQ(count, 13u);
    EXPECT_EQ(Full(root), before);
    EXPECT_EQ(header.description, "C:  (EXT4) WORK");
    EXPECT_EQ(header.date, "25.12.26");
    ExpectLinked(root);
    EXPECT_EQ(LookUpPath(root, "\\B\\B1\\B12")->dirBytes, 5 * GiB + 3);
    // B12 holds 5 * GiB + 3 and the other twelve nodes 1 each. The 70000 in eaBytes of C are not
    // part of this sum.
    EXPECT_EQ(root->treeBytes, 5 * GiB + 3 + 12);
    // The tree read from bytes belongs to the test and is in no drive's slot, so ForgetTree does
    // not reach it and it has to be discarded by hand.
    DiscardSubtree(root, 1);
    ForgetTree(3);
}

TEST_F(TreeFileLayout, FilesWithZeroReferencesReadAsThirtyTwoBitSizes)
{
    // The sizes lie above 2^31 and below 2^32, so a reader that took the fields as signed would
    // fail. They also add up: 7 + 3999999983 = 3999999990 for OS2, and 10 more for the root.
    const std::string bytes = FileOf({Record("C:\\", 0, 10, 4000000000u), Record("OS2", 1, 7, 3999999990u, 1),
                                      Record("SYSTEM", 2, 3999999983u, 3999999983u)});
    TreeFileHeader header;
    DirNode* root = nullptr;
    std::uint32_t count = 0;
    ASSERT_EQ(ReadTreeFileBytes(bytes, header, root, count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Describe(root), "0 C:\\ 10 4000000000 0 p0 e0\n1 OS2 7 3999999990 0 p0 e0\n"
                              "2 SYSTEM 3999999983 3999999983 0 p0 e0\n");
    EXPECT_EQ(root->firstChild->collapsed, 1);
    DiscardSubtree(root, 1);
}

TEST_F(TreeFileLayout, LevelsRebuildEveryLink)
{
    // Shallower by two: a sibling of the level-1 ancestor. A lower-case drive letter
    // is taken as its capital.
    const std::string bytes = FileOf({Record("c:\\", 0), Record("A", 1), Record("A1", 2), Record("A11", 3),
                                      Record("B", 1), Record("B1", 2), Record("B2", 2), Record("C", 1)});
    TreeFileHeader header;
    DirNode* root = nullptr;
    std::uint32_t count = 0;
    ASSERT_EQ(ReadTreeFileBytes(bytes, header, root, count), 0);
    EXPECT_EQ(Shape(root), "C:\\\n A\n  A1\n   A11\n B\n  B1\n  B2\n C\n");
    ExpectLinked(root);
    EXPECT_EQ(count, 8u);
    DiscardSubtree(root, 1);
}

TEST_F(TreeFileLayout, PiecesOfAnySizeReadAsTheWhole)
{
    DirNode* built = BuildTree("A(A1 A2(X)) VeryLongName123 B(B1(B11))");
    const std::string bytes = TreeFileBytes(Header(), built);
    // The record reader starts at the first record; the header is not fed to it.
    const std::string records = bytes.substr(TreeHeaderSize);
    // One byte at a time splits every field. 41 ends the first piece between the fixed part and
    // the name, 45 ends it exactly after the root's record (41 + 4), and the last size passes
    // everything in one call.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{41}, std::size_t{45}, records.size()}) {
        SCOPED_TRACE(piece);
        TreeRecordReader reader;
        // The last piece may be shorter, as substr stops at the end of the string. Feed must
        // accept each piece, even one that completes no record.
        for (std::size_t at = 0; at < records.size(); at += piece) ASSERT_TRUE(reader.Feed(records.substr(at, piece)));
        DirNode* root = nullptr;
        std::uint32_t count = 0;
        ASSERT_EQ(reader.Finish(root, count), 0);
        EXPECT_EQ(Full(root), Full(built));
        DiscardSubtree(root, 1);
    }
    ForgetTree(3);
}

TEST_F(TreeFileLayout, ATruncatedFileGivesTheRecordsBeforeTheCut)
{
    const std::string whole = FileOf({Record("C:\\", 0), Record("A", 1), Record("LONGERNAME", 2)});
    // The last record takes 41 + 11 bytes. The cuts fall before its zero byte, inside its name,
    // and 3 bytes into its fixed part. In each case the incomplete record is dropped and the read
    // still succeeds.
    for (std::size_t cut : {whole.size() - 1, whole.size() - 5, whole.size() - 11 - 41 + 3}) {
        SCOPED_TRACE(cut);
        TreeFileHeader header;
        DirNode* root = nullptr;
        std::uint32_t count = 0;
        ASSERT_EQ(ReadTreeFileBytes(whole.substr(0, cut), header, root, count), 0);
        EXPECT_EQ(Shape(root), "C:\\\n A\n");
        DiscardSubtree(root, 1);
    }
}

TEST_F(TreeFileLayout, DamagedFilesAreRefused)
{
    std::string otherTitle = FileOf({Record("C:\\", 0)});
    otherTitle.replace(4, 5, "XYZ/2");
    std::string otherVersion = FileOf({Record("C:\\", 0)});
    otherVersion[13] = '1';  // "KYP/2  4.1 "
    std::string longDescription = FileOf({Record("C:\\", 0)});
    // The description's length is at offset 16, and 2000 bytes from there would end beyond offset
    // 1024.
    Put16(longDescription, 16, 2000);  // runs past the header
    std::string noZero = FileOf({Record("C:\\", 0)});
    // The text starts at 18 and has 15 characters, so its zero byte is at 33.
    noZero[33] = 'x';  // the description's zero byte
    std::string zeroInName = Record("AB", 1);
    // Offset 42 is the second letter of the name. The stored length stays 3, so the name ends
    // earlier than its length says.
    zeroInName[42] = '\0';
    // The bytes are kept as std::string because they contain zeros. A name length of 0xFFFF counts
    // as damage although the file also ends too soon for it, unlike the cuts in the test above,
    // which give the records before them. Levels may go only one deeper from a record to the next,
    // so 0 1 3 is refused while a return by several levels is not.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"under 16 bytes", std::string("\0\0\0\0KYP/2", 9)},
        {"a header and no records", TreeHeaderBytes(Header())},
        {"a header cut short", TreeHeaderBytes(Header()).substr(0, 100)},
        {"another tag", otherTitle},
        {"another version", otherVersion},
        {"a description past the header", longDescription},
        {"a description without its zero byte", noZero},
        {"name length 0xFFFF", FileOf({Record("C:\\", 0), Record("ABC", 1, 0, 0, 0, 0xFFFF)})},
        {"name length 0", FileOf({Record("C:\\", 0), Record("", 1, 0, 0, 0, 0)})},
        {"an empty name", FileOf({Record("C:\\", 0), Record("", 1)})},
        {"name ..", FileOf({Record("C:\\", 0), Record("..", 1)})},
        {"name .", FileOf({Record("C:\\", 0), Record(".", 1)})},
        {"name A\\B", FileOf({Record("C:\\", 0), Record("A\\B", 1)})},
        {"name A/B", FileOf({Record("C:\\", 0), Record("A/B", 1)})},
        {"name C:X", FileOf({Record("C:\\", 0), Record("C:X", 1)})},
        {"a control byte", FileOf({Record("C:\\", 0), Record("A\nB", 1)})},
        {"a zero inside the name", FileOf({Record("C:\\", 0), zeroInName})},
        {"levels 0 3 1", FileOf({Record("C:\\", 0), Record("A", 3), Record("B", 1)})},
        {"levels 0 1 3", FileOf({Record("C:\\", 0), Record("A", 1), Record("B", 3)})},
        {"a second level 0", FileOf({Record("C:\\", 0), Record("A", 1), Record("D:\\", 0)})},
        {"a root at level 1", FileOf({Record("C:\\", 1)})},
        {"a root ?:\\", FileOf({Record("?:\\", 0), Record("A", 1)})},
        {"a root C:", FileOf({Record("C:", 0)})},
        {"a root C:\\X", FileOf({Record("C:\\X", 0)})},
        {"a root ..", FileOf({Record("..", 0)})},
        {"zeros after the header", TreeHeaderBytes(Header()) + std::string(5000, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TreeFileHeader header;
        // The three results are filled with recognisable values first, to show that a refused file
        // writes to none of them. The pointer is just an address that differs from null; it is
        // compared and never followed.
        header.title = "untouched";
        DirNode* root = reinterpret_cast<DirNode*>(&header);
        std::uint32_t count = 77;
        EXPECT_EQ(ReadTreeFileBytes(c.bytes, header, root, count), TREEFILE_BAD_FORMAT);
        EXPECT_EQ(header.title, "untouched");
        EXPECT_EQ(root, reinterpret_cast<DirNode*>(&header));
        EXPECT_EQ(count, 77u);
    }
}

TEST_F(TreeFileLayout, NamesOfNodes)
{
    // Three dots are an ordinary name, unlike one or two, and bytes above 0x7F are allowed, so
    // names need not be ASCII.
    for (const char* good : {"A", "Program Files", "x.y", "...", "\xE4\xF6"}) EXPECT_TRUE(IsTreeNodeName(good)) << good;
    // The separators and the colon would make a name read as a path or a drive, and 0x7F is
    // refused along with the control bytes below the blank.
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "a:b", "\x01", "a\x7F"}) EXPECT_FALSE(IsTreeNodeName(bad)) << bad;
}

// ---- The commands on the screen -----------------------------------------------------------

class TreeFileCommands : public TreeTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: it makes root_ and the folder of C:, and sets up the
        // screen and the program's state that the rest relies on.
        TreeTest::SetUp();
        fs::create_directories(root_ / "d");
        fs::create_directories(root_ / "files");
        // Map replaces the whole table, so C: has to be named again beside D: and F:. Drives are
        // numbered from A as 1, which makes C: 3 and D: 4.
        Map("C=" + C().string() + ";D=" + (root_ / "d").string() + ";F=" + (root_ / "files").string());
        fs::create_directories(C() / "docs" / "old" / "older");
        fs::create_directories(C() / "docs" / "new");
        fs::create_directories(C() / "src" / "lib");
        WriteFile(C() / "docs" / "a.txt", std::string(1500, 'a'));
        WriteFile(C() / "src" / "lib" / "b.c", std::string(333, 'b'));
        // The scan finds seven folders with the root. If this ASSERT fails, the body of the test
        // is not run, so the tests may use the tree without checking it.
        ASSERT_EQ(ScanTree(3, "\\"), 0);
        // One collapsed node lets the comparisons with Full show that the flag survives saving and
        // restoring.
        At(TreeDrives[3].treeRoot, "\\docs\\old")->collapsed = 1;
        file_ = root_ / "files" / "c.tree";
    }

    // routine as the program, with the boxes answered: the name box gets file (a host
    // path), then keys in order, each once the screen shows its text.
    int Answer(const std::function<int()>& routine, const std::vector<std::pair<std::string, KeyCode>>& boxes,
               const fs::path& file)
    {
        // Stays -99 when the routine never returns a result, so that case cannot pass for one of
        // the expected codes.
        int rc = -99;
        // Set before the routine starts, because the name box offers this text and the tests only
        // confirm it with Enter.
        TreeFileName = file.string();
        // The routine holds a reference to rc and may still be waiting in a box when Run returns.
        // Stop below must therefore end the program before this function returns.
        Run([&] { rc = routine(); });
        for (const auto& [text, key] : boxes) {
            if (!testsupport::WaitFor([&] { return Shows(text); }, 20000)) {
                ADD_FAILURE() << "no \"" << text << "\":\n" << vterm::Screen();
                // The remaining boxes are not answered, since their keys would go to whatever is
                // on the screen. Stop then closes what is open with Esc.
                break;
            }
            // Kept before the key is typed, as the key may close the box. The text grows over all
            // calls within a test, so a later check can look for what any of the answered boxes
            // showed.
            seen_ += vterm::Screen();
            Key(key);
        }
        EXPECT_TRUE(testsupport::WaitFor([this] { return done_.load(); }, 20000)) << vterm::Screen();
        Stop();
        return rc;
    }
    int Save(std::uint16_t drive, const fs::path& file)
    {
        return Answer([drive] { return SaveTreeFile(drive); }, {{"Save Tree to:", KEY_ENTER}}, file);
    }
    int Restore(KeyCode origin, std::uint16_t& drive, const fs::path& file,
                std::vector<std::pair<std::string, KeyCode>> after = {})
    {
        std::vector<std::pair<std::string, KeyCode>> boxes = {{"Restore Tree from:", KEY_ENTER},
                                                              {"Origin of tree data:", origin}};
        boxes.insert(boxes.end(), after.begin(), after.end());
        // The drive is passed on by reference, so the caller sees which drive the routine left in
        // it.
        return Answer([&drive] { return RestoreTreeFile(drive); }, boxes, file);
    }
    // The files of a folder by name.
    static std::vector<std::string> Names(const fs::path& dir)
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to be compared
        // with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path file_;
    std::string seen_;
};

TEST_F(TreeFileCommands, SavedAndRestoredToTheOriginalDrive)
{
    const std::string before = Full(TreeDrives[3].treeRoot);
    ASSERT_EQ(Save(3, file_), 0);
    EXPECT_EQ(Names(root_ / "files"), std::vector<std::string>{"c.tree"});  // nothing left beside it
    const std::string bytes = Slurp(file_);
    EXPECT_EQ(bytes.substr(4, 12), ProgramTitle + '\0');
    EXPECT_NE(bytes.find("C:  "), std::string::npos);
    // The name stays for the next box, as typed.
    EXPECT_EQ(TreeFileName, file_.string());

    DirNode* old = TreeDrives[3].treeRoot;
    std::uint16_t drive = 4;
    // D: is made current first, so that finding drive 3 current afterwards proves that the restore
    // switched to the drive named in the file.
    ASSERT_EQ(DosSelectDisk(4), 0);
    ASSERT_EQ(Restore('O', drive, file_), 0);
    EXPECT_EQ(drive, 3);
    EXPECT_EQ(CurrentDrive(), 3);
    ASSERT_NE(TreeDrives[3].treeRoot, nullptr);
    // The old pointer serves only as an address to compare; the tree it pointed to has been
    // replaced and must not be read through it.
    EXPECT_NE(TreeDrives[3].treeRoot, old);
    EXPECT_EQ(Full(TreeDrives[3].treeRoot), before);
    // The root, docs, old, older, new, src and lib.
    EXPECT_EQ(TreeDrives[3].dirCount, 7u);
    EXPECT_TRUE(TreeDrives[3].listBasePath.empty());
    ExpectLinked(TreeDrives[3].treeRoot);
    // The origin box: the description and the date of the file.
    EXPECT_NE(seen_.find("Assign tree to:"), std::string::npos) << seen_;
    EXPECT_NE(seen_.find("C:  "), std::string::npos);
    EXPECT_NE(seen_.find("(Date: " + FormatDate(TodayDate(), 0) + ")"), std::string::npos) << seen_;
    EXPECT_NE(seen_.find("Current Drive"), std::string::npos);
    EXPECT_NE(seen_.find("Original Drive"), std::string::npos);
}

TEST_F(TreeFileCommands, TheCurrentDriveTakesATreeOfAnotherDrive)
{
    const std::string before = Shape(TreeDrives[3].treeRoot);
    ASSERT_EQ(Save(3, file_), 0);
    ASSERT_EQ(DosSelectDisk(4), 0);
    std::uint16_t drive = 4;
    ASSERT_EQ(Restore('C', drive, file_), 0);
    EXPECT_EQ(drive, 4);
    EXPECT_EQ(CurrentDrive(), 4);
    ASSERT_NE(TreeDrives[4].treeRoot, nullptr);
    EXPECT_STREQ(TreeDrives[4].treeRoot->name, "D:\\");
    std::string expected = before;
    // The root is at level 0, so Shape puts no blank before it and the first character is the
    // drive letter. Nothing else in the text may differ.
    expected[0] = 'D';
    EXPECT_EQ(Shape(TreeDrives[4].treeRoot), expected);
    // C: keeps its own tree.
    EXPECT_EQ(Shape(TreeDrives[3].treeRoot), before);
}

TEST_F(TreeFileCommands, CancelAndEscChangeNothing)
{
    ASSERT_EQ(Save(3, file_), 0);
    DirNode* old = TreeDrives[3].treeRoot;
    std::uint16_t drive = 3;
    // 27 is the code of Esc, returned from whichever box is left that way: here the origin box,
    // below the name box of a restore and that of a save.
    EXPECT_EQ(Restore(KEY_ESC, drive, file_), 27);
    EXPECT_EQ(TreeDrives[3].treeRoot, old);
    EXPECT_EQ(Answer([&drive] { return RestoreTreeFile(drive); }, {{"Restore Tree from:", KEY_ESC}}, file_), 27);
    EXPECT_EQ(Answer([] { return SaveTreeFile(3); }, {{"Save Tree to:", KEY_ESC}}, root_ / "files" / "other"), 27);
    EXPECT_FALSE(fs::exists(root_ / "files" / "other"));
    EXPECT_EQ(TreeDrives[3].treeRoot, old);
}

TEST_F(TreeFileCommands, DamagedFilesShowIncorrectDataFormatAndChangeNothing)
{
    ASSERT_EQ(Save(3, file_), 0);
    const std::string good = Slurp(file_);
    std::string badLevels = good;
    // The second record (docs, level 1) at level 3.
    const std::size_t second = TreeHeaderSize + 41 + 4;
    // The root's record ends at 1069, and the low byte of the level is 37 bytes further on. A step
    // from level 0 to 3 is refused.
    badLevels[second + 37] = 3;
    const struct {
        const char* what;
        std::string bytes;
        // Faults in the header are found before the origin box appears, faults in the records only
        // after it is answered. The box must be in the list exactly when it appears, or Answer
        // would wait for the wrong text.
        bool askedOrigin;
    } cases[] = {
        {"a short file", good.substr(0, 10), false},
        {"another version", std::string(good).replace(13, 1, "9"), false},
        {"levels 0 3", badLevels, true},
        {"a root ?:\\", std::string(good).replace(TreeHeaderSize + 41, 1, "?"), true},
    };
    DirNode* old = TreeDrives[3].treeRoot;
    const std::string before = Full(old);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path bad = root_ / "files" / "bad";
        WriteFile(bad, c.bytes);
        std::uint16_t drive = 3;
        std::vector<std::pair<std::string, KeyCode>> boxes = {{"Restore Tree from:", KEY_ENTER}};
        if (c.askedOrigin) boxes.push_back({"Origin of tree data:", 'O'});
        boxes.push_back({"Incorrect data format", KEY_ENTER});
        EXPECT_EQ(Answer([&drive] { return RestoreTreeFile(drive); }, boxes, bad), TREEFILE_BAD_FORMAT);
        EXPECT_EQ(TreeDrives[3].treeRoot, old);
        EXPECT_EQ(Full(old), before);
        // The refused file itself must not be changed either.
        EXPECT_EQ(Slurp(bad), c.bytes);
    }
}

TEST_F(TreeFileCommands, AHundredMegabyteFileOfDamageIsRefusedAtOnce)
{
    ASSERT_EQ(Save(3, file_), 0);
    const fs::path big = root_ / "files" / "big";
    // The header and the root's record, 1069 good bytes, so that the fault lies in the second
    // record.
    std::string head = Slurp(file_).substr(0, TreeHeaderSize + 41 + 4);
    WriteFile(big, head);
    fs::resize_file(big, 100u << 20);  // zeros: a record with an empty name
    DirNode* old = TreeDrives[3].treeRoot;
    std::uint16_t drive = 3;
    EXPECT_EQ(Answer([&drive] { return RestoreTreeFile(drive); },
                     {{"Restore Tree from:", KEY_ENTER}, {"Origin of tree data:", 'O'},
                      {"Incorrect data format", KEY_ENTER}},
                     big),
              TREEFILE_BAD_FORMAT);
    EXPECT_EQ(TreeDrives[3].treeRoot, old);
}

TEST_F(TreeFileCommands, AHundredMegabyteTreeIsReadWhole)
{
    // 100 MB of records of one root and a long row of siblings with long names.
    std::string file = TreeHeaderBytes(Header()) + Record("C:\\", 0);
    // The number added to the name keeps the siblings distinct. A record comes to about 248 bytes,
    // so the file holds some 423,000 of them.
    const std::string name(200, 'n');
    std::uint32_t n = 0;
    while (file.size() < (100u << 20)) file += Record(name + std::to_string(n++), 1, 1, 1);
    const fs::path big = root_ / "files" / "big";
    WriteFile(big, file);
    std::uint16_t drive = 3;
    ASSERT_EQ(Answer([&drive] { return RestoreTreeFile(drive); },
                     {{"Restore Tree from:", KEY_ENTER}, {"Origin of tree data:", 'O'}}, big),
              0);
    // n siblings and the root. The count made while reading must agree with a fresh count over the
    // links.
    EXPECT_EQ(TreeDrives[3].dirCount, n + 1);
    EXPECT_EQ(RecountTree(TreeDrives[3].treeRoot), n + 1);
}

TEST_F(TreeFileCommands, ADriveThatIsNotThereKeepsEverything)
{
    // A tree of Q:, which this run has no drive for.
    const std::string bytes = FileOf({Record("Q:\\", 0), Record("A", 1)});
    WriteFile(file_, bytes);
    DirNode* old = TreeDrives[3].treeRoot;
    std::uint16_t drive = 3;
    // After the origin is chosen, a box names the drive that cannot be used; Enter closes it and
    // the routine returns the error.
    const int rc = Restore('O', drive, file_, {{"Restore tree drive Q:\\", KEY_ENTER}});
    EXPECT_NE(rc, 0);
    EXPECT_EQ(drive, 3);
    EXPECT_EQ(CurrentDrive(), 3);
    EXPECT_EQ(TreeDrives[3].treeRoot, old);
    // Q is the seventeenth letter. A tree left in this slot would belong to a drive that does not
    // exist.
    EXPECT_EQ(TreeDrives[17].treeRoot, nullptr);
}

TEST_F(TreeFileCommands, ASaveThatFailsLeavesTheOldFile)
{
    WriteFile(file_, "the old contents");
    // The header goes out, the first piece of records does not.
    Os2FailNextCalls(1, ERROR_DISK_FULL, "DosWrite", 1);
    const int rc = Answer([] { return SaveTreeFile(3); }, {{"Save Tree to:", KEY_ENTER}, {"c.tree", KEY_ENTER}}, file_);
    EXPECT_EQ(rc, ERROR_DISK_FULL);
    EXPECT_EQ(Slurp(file_), "the old contents");
    // The failed save must not leave a partly written file beside the old one.
    EXPECT_EQ(Names(root_ / "files"), std::vector<std::string>{"c.tree"});
    // A target that is a directory is refused too, and stays as it was.
    fs::create_directories(root_ / "files" / "dir");
    EXPECT_NE(Answer([] { return SaveTreeFile(3); }, {{"Save Tree to:", KEY_ENTER}, {"dir", KEY_ENTER}},
                     root_ / "files" / "dir"),
              0);
    EXPECT_TRUE(fs::is_directory(root_ / "files" / "dir"));
    EXPECT_EQ(Names(root_ / "files"), (std::vector<std::string>{"c.tree", "dir"}));
    // The new file cannot take the old one's name: the old one is back as it was.
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosMove", 1);
    EXPECT_EQ(Answer([] { return SaveTreeFile(3); }, {{"Save Tree to:", KEY_ENTER}, {"c.tree", KEY_ENTER}}, file_),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(file_), "the old contents");
    EXPECT_EQ(Names(root_ / "files"), (std::vector<std::string>{"c.tree", "dir"}));
    // A second save replaces the first whole.
    Os2ClearFailures();
    // Succeeds only because the injected failures were cleared just before. It also shows that the
    // failed attempts left nothing that blocks a later save.
    ASSERT_EQ(Save(3, file_), 0);
    EXPECT_EQ(Slurp(file_).substr(4, 5), "KYP/2");
    EXPECT_EQ(Names(root_ / "files"), (std::vector<std::string>{"c.tree", "dir"}));
}

// ---- The keys of the tree view ------------------------------------------------------------

class TreeFileKeys : public TreeFileCommands {
protected:
    void Open()
    {
        Run([this] {
            // The variable lives inside the routine because TreeView works on a reference to it
            // long after Open has returned.
            std::uint16_t drive = 3;
            result_ = TreeView(drive);
            drive_ = drive;
        });
        // The bottom line with this text is the sign that the view is drawn and takes keys. The
        // test below waits for it again after each command, to know that the boxes are gone.
        ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }, 20000))
            << vterm::Screen();
    }
    void TypeText(const std::string& text)
    {
        for (char ch : text) Key(static_cast<KeyCode>(static_cast<unsigned char>(ch)));
    }
    int result_ = -1;
    std::uint16_t drive_ = 0;
};

TEST_F(TreeFileKeys, AltWWritesAndAltRReadsWithTheCursorOnTheNewRoot)
{
    const std::string before = Full(TreeDrives[3].treeRoot);
    TreeFileName = file_.string();
    Open();
    // Moves the cursor off the root, so that finding it on the root at the end is the work of the
    // restore.
    Key(KEY_DOWN);
    Key(KEY_ALT_W);
    ASSERT_TRUE(Shows("Save Tree to:")) << vterm::Screen();
    Key(KEY_ENTER);
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }));
    ASSERT_TRUE(fs::exists(file_));
    // The file's tree takes the old one's place.
    DirNode* old = TreeDrives[3].treeRoot;
    Key(KEY_ALT_R);
    ASSERT_TRUE(Shows("Restore Tree from:")) << vterm::Screen();
    Key(KEY_ENTER);
    ASSERT_TRUE(Shows("Origin of tree data:")) << vterm::Screen();
    Key('O');
    ASSERT_TRUE(testsupport::WaitFor([] { return vterm::Line(24).find("Size Mode") != std::string::npos; }));
    ASSERT_NE(TreeDrives[3].treeRoot, nullptr);
    EXPECT_NE(TreeDrives[3].treeRoot, old);
    EXPECT_EQ(Full(TreeDrives[3].treeRoot), before);
    EXPECT_EQ(TreeCursor, TreeDrives[3].treeRoot);
    // The view is still running after the restore and has to be left before the program can end.
    Key(KEY_ESC);
    EXPECT_TRUE(testsupport::WaitFor([this] { return done_.load(); })) << vterm::Screen();
    Stop();
}

}  // namespace
