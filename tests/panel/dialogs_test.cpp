// The file list's dialogs on the virtual terminal: the sort choice in both forms, the
// mark mask, and the messages of reading and marking.
#include <string>
#include <vector>

#include "os2/fs_test.h"
#include "panel_screen.h"

namespace {

using namespace paneltest;

// Window of kind 1: 20 x 9 centred (rows 8 to 17, columns 29 to 49); kind 2: 16 x 5
// (rows 10 to 15, columns 31 to 47).
struct Geometry {
    // width is the distance between the two frame columns, so the right frame is at left + width
    // (29 + 20 = 49) and width - 1 cells of text lie between. lines counts the inner rows only, so
    // the bottom frame is at top + lines + 1 (8 + 8 + 1 = 17).
    int top, left, width, lines;
};
constexpr Geometry FileListForm{8, 29, 20, 8};
constexpr Geometry TreeForm{10, 31, 16, 4};

// Returns the text itself when some row contains it, so that a failing EXPECT_EQ prints both the
// missing text and the notice. Rows are searched one by one: a text broken over two rows is not
// found.
std::string ScreenHas(const std::string& text)
{
    for (int row = 0; row < 25; ++row) {
        if (vterm::Line(row).find(text) != std::string::npos) return text;
    }
    return "(not on the screen)";
}

class DialogTest : public PanelScreenTest {
protected:
    void SetUp() override
    {
        PanelScreenTest::SetUp();
        // A plain character, so the expected lines can be written as string literals; TreeForm's
        // test sets its own.
        CheckMark = '*';
    }
};

TEST_F(DialogTest, FileListFormShowsTheCurrentChoices)
{
    SortMode = SortBySize;
    SortDirection = 1;
    int key = -1;
    // The dialog blocks until it is answered, so it runs in the background while the test reads
    // the screen. key is written there and may be read only after Join.
    Background run([&key] { key = SortDialog(1); });
    // Once the dialog waits for input its window is drawn; reading the screen earlier would race
    // with the drawing.
    ASSERT_TRUE(vterm::WaitForInput());
    const Geometry g = FileListForm;
    EXPECT_EQ(vterm::Text(g.top, g.left, g.width + 1).find("Sort Mode") != std::string::npos, true)
        << vterm::Text(g.top, g.left, g.width + 1);
    // Size carries the mark because of SortBySize, Ascending because SortDirection is 1. The empty
    // string stands for the separator line, which is checked by its frame characters instead.
    const std::vector<std::string> lines = {
        "   Name", "   Attribute", "   Date", "   Extension", "*  Size", "", "*  + Ascending", "   - Descending",
    };
    for (int i = 0; i < g.lines; ++i) {
        const std::string shown = vterm::Text(g.top + 1 + i, g.left + 1, g.width - 1);
        if (lines[static_cast<std::size_t>(i)].empty()) {
            EXPECT_EQ(vterm::Char(g.top + 1 + i, g.left), 0xC3);
            EXPECT_EQ(vterm::Char(g.top + 1 + i, g.left + g.width), 0xB4);
            EXPECT_EQ(vterm::Char(g.top + 1 + i, g.left + 5), 0xC4);
            continue;
        }
        std::string expected = lines[static_cast<std::size_t>(i)];
        // The text read from the screen keeps its trailing blanks, so the expected line is padded
        // to the same 19 cells.
        expected.resize(static_cast<std::size_t>(g.width - 1), ' ');
        EXPECT_EQ(shown, expected) << "line " << i;
    }
    // The window is in the cyan background entry; the current mode's line is selected.
    EXPECT_EQ(vterm::Attr(g.top + 2, g.left + 8), ColorTable.cyanBg);
    EXPECT_EQ(vterm::Attr(g.top + 5, g.left + 8), AttrMenuSel);
    QueueKey(KEY_ESC);
    run.Join();
    EXPECT_EQ(key, 0);
    EXPECT_EQ(vterm::Line(g.top + 5), "") << "the screen is restored";
}

TEST_F(DialogTest, TreeFormShowsTheListSortMode)
{
    CheckMark = static_cast<char>(0xFB);
    int key = -1;
    // The second argument gives the checked line, counted from 0: 2 is Treesize, whatever SortMode
    // holds.
    Background run([&key] { key = SortDialog(2, 2); });
    ASSERT_TRUE(vterm::WaitForInput());
    const Geometry g = TreeForm;
    const char* labels[] = {"Name", "Size", "Treesize", "EAs"};
    for (int i = 0; i < g.lines; ++i) {
        // Only as many characters as the label has are compared, so what follows a label does not
        // matter.
        EXPECT_EQ(vterm::Text(g.top + 1 + i, g.left + 4, 8).substr(0, std::string(labels[i]).size()), labels[i]);
        EXPECT_EQ(vterm::Char(g.top + 1 + i, g.left + 1), i == 2 ? 0xFB : ' ') << i;
    }
    EXPECT_EQ(vterm::Char(g.top + g.lines + 1, g.left), 0xC0) << "bottom frame";
    // A letter is accepted in lower case and returned as the capital.
    QueueKey('t');
    run.Join();
    EXPECT_EQ(key, 'T');
}

TEST_F(DialogTest, KeysAndClicksChooseALine)
{
    // The cases start from the line of the current mode, Name: Enter alone gives 'N', and one step
    // down gives 'A'.
    SortMode = SortByName;
    SortDirection = -1;
    struct Case {
        const char* what;
        int kind;
        std::vector<KeyCode> keys;
        int click[2];  // row, column; {-1, -1} for none
        int expected;
    } cases[] = {
        {"letter", 1, {'s'}, {-1, -1}, 'S'},
        {"plus", 1, {'+'}, {-1, -1}, '+'},
        {"enter keeps the current mode", 1, {KEY_ENTER}, {-1, -1}, 'N'},
        {"down and enter", 1, {KEY_DOWN, KEY_ENTER}, {-1, -1}, 'A'},
        {"up wraps to the last line", 1, {KEY_UP, KEY_ENTER}, {-1, -1}, '-'},
        {"down skips the separator", 1, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, {-1, -1}, '+'},
        {"other keys are ignored", 1, {'x', KEY_F1, 'd'}, {-1, -1}, 'D'},
        {"escape", 1, {KEY_ESC}, {-1, -1}, 0},
        {"click on a line", 1, {}, {FileListForm.top + 4, FileListForm.left + 6}, 'E'},
        {"click outside", 1, {}, {2, 2}, 0},
        {"tree form letter", 2, {'e'}, {-1, -1}, 'E'},
        {"tree form has no Attribute", 2, {'a', KEY_ESC}, {-1, -1}, 0},
        {"tree form enter", 2, {KEY_DOWN, KEY_ENTER}, {-1, -1}, 'S'},
    };
    for (const Case& c : cases) {
        // A key or click left over from one case would answer the dialog of the next.
        FlushKeys();
        FlushMouse();
        for (KeyCode k : c.keys) QueueKey(k);
        if (c.click[0] >= 0) QueueClick(c.click[0], c.click[1]);
        // The input is queued beforehand, so the dialog can run on the test's own thread. Each
        // case must therefore end with something that closes it: the ignored 'a' of the tree form
        // is followed by Esc, or the call would wait for more.
        EXPECT_EQ(SortDialog(c.kind, 0), c.expected) << c.what;
    }
}

TEST(ApplySortChoice, ModesAndDirections)
{
    struct Case {
        // A new mode that uses the direction keeps it (Size at 1, then 'D', stays at 1). Key 0,
        // the dialog's answer to Esc, and an unknown letter return 0 and leave both settings
        // alone.
        int mode, direction, key;
        int result, modeAfter, directionAfter;
    } cases[] = {
        {SortByName, -1, 'S', 1, SortBySize, -1},
        {SortBySize, -1, '+', 1, SortBySize, 1},
        {SortBySize, 1, 'D', 1, SortByDate, 1},
        {SortByDate, 1, 'A', 1, SortByAttribute, 1},
        {SortByAttribute, 1, 'N', 1, SortByName, -1},
        {SortByAttribute, 1, 'E', 1, SortByExtension, -1},
        // Name and extension ignore the direction: it goes back to descending.
        {SortByName, -1, '+', 1, SortByName, -1},
        {SortByName, -1, '-', 1, SortByName, -1},
        {SortByDate, -1, 0, 0, SortByDate, -1},
        {SortByDate, 1, 'Q', 0, SortByDate, 1},
    };
    for (const Case& c : cases) {
        SortMode = c.mode;
        SortDirection = c.direction;
        EXPECT_EQ(ApplySortChoice(c.key), c.result) << c.key;
        EXPECT_EQ(SortMode, c.modeAfter) << c.key;
        EXPECT_EQ(SortDirection, c.directionAfter) << c.key;
    }
    // Both settings are globals, so the values of the last case must not leak into a later test of
    // the same process.
    SortMode = SortNotChosen;
    SortDirection = -1;
}

class MarkDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A fatal assertion in a base SetUp leaves only that function, so the failure has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        MakeDir("M");
        for (const char* name : {"A.TXT", "B.TXT", "C.DOC", "D.TXT"}) MakeFile(std::string("M/") + name, 1);
        // A directory whose name fits *.TXT, to show that marking by mask is not limited to files.
        // With the four files and ".." the list has 6 entries.
        MakeDir("M/X.TXT");
        // ReadDirectory gets no path here: it reads the current directory, so the change must come
        // first.
        ASSERT_EQ(DosChDir("X:\\M"), NO_ERROR);
        count_ = ReadDirectory(*entries_, "*", "*");
        // The prompt offers the last mask, so it must be empty for a typed mask to stand alone.
        MarkMask.clear();
    }

    // Names of the marked entries in list order, each followed by a blank, which is why the
    // expected strings end in one. Entries count from 1, and ".." would show up here if it were
    // marked.
    std::string Marked() const
    {
        std::string names;
        for (int i = 1; i <= count_; ++i) {
            if ((*entries_)[i].marked) names += EntryName((*entries_)[i]) + " ";
        }
        return names;
    }

    int count_ = 0;
};

TEST_F(MarkDialogTest, MarkByMaskAsksAndMarksTheMatchingEntries)
{
    ASSERT_EQ(count_, 6);
    int result = -1;
    // The last argument is 1 to mark and 0 to unmark.
    Background run([this, &result] { result = MarkByMask(*entries_, count_, 1); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(ScreenHas("Mark Entries"), "Mark Entries");
    EXPECT_EQ(ScreenHas("Mask:"), "Mask:");
    for (char c : std::string("*.txt")) QueueKey(static_cast<KeyCode>(c));
    QueueKey(KEY_ENTER);
    run.Join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(MarkMask, "*.TXT");
    // Directories match too (X.TXT); ".." never does.
    EXPECT_EQ(Marked(), "X.TXT A.TXT B.TXT D.TXT ");

    // The marks on the screen: the mark character and the marked colour.
    ColumnView = 4;
    // Directories come first, so rows 3 to 7 show "..", X.TXT, A.TXT, B.TXT and C.DOC: row 4 is
    // marked, rows 3 and 7 are not.
    DrawPage(*entries_, 0, 3, 20, 18, count_);
    EXPECT_EQ(vterm::Char(3, 0), ' ');
    EXPECT_EQ(vterm::Char(4, 0), 0x10);
    EXPECT_EQ(vterm::Attr(4, 30), 0x7F);
    EXPECT_EQ(vterm::Attr(7, 30), 0x70) << "C.DOC";

    // Unmarking offers the last mask; Esc changes no mark, but what was typed stays
    // in the mask and is offered next time.
    Background ask([this, &result] { result = MarkByMask(*entries_, count_, 0); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(ScreenHas("Unmark Entries"), "Unmark Entries");
    EXPECT_EQ(ScreenHas("*.TXT"), "*.TXT");
    // Puts the cursor behind the offered mask, so that the x is appended to it.
    QueueKey(KEY_END);
    QueueKey('x');
    QueueKey(KEY_ESC);
    ask.Join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Marked(), "X.TXT A.TXT B.TXT D.TXT ");
    EXPECT_EQ(MarkMask, "*.TXTX");
}

TEST_F(MarkDialogTest, ABlankMaskChangesNothing)
{
    ASSERT_EQ(count_, 6);
    // Marks the files but neither X.TXT nor "..", as the unchanged list at the end shows.
    MarkAllFiles(*entries_, count_);
    QueueKey(KEY_ENTER);
    EXPECT_EQ(MarkByMask(*entries_, count_, 0), 0);
    EXPECT_EQ(Marked(), "A.TXT B.TXT C.DOC D.TXT ");
}

TEST_F(MarkDialogTest, AnyMarkedShowsMessage2104WhenNothingIs)
{
    ASSERT_EQ(count_, 6);
    int result = -1;
    Background run([this, &result] { result = AnyMarked(*entries_, count_); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(ScreenHas("No entries selected"), "No entries selected");
    QueueKey(KEY_ENTER);
    run.Join();
    EXPECT_EQ(result, 0);
    // Entry 3 is A.TXT, after ".." and X.TXT. With a mark set no message box opens, so the next
    // call needs no background run and no key.
    SetMark(*entries_, 3, count_, 1);
    EXPECT_EQ(AnyMarked(*entries_, count_), 1);
}

TEST_F(DialogTest, AFullDirectoryShowsMessage2110AndItsFirstEntries)
{
    MakeDir("FULL");
    // With ".." this is six entries more than the array takes.
    for (int i = 0; i < MaxEntries + 5; ++i) MakeFile("FULL/F" + std::to_string(i), 0);
    ASSERT_EQ(DosChDir("X:\\FULL"), NO_ERROR);
    int count = -1;
    Background run([this, &count] { count = ReadDirectory(*entries_, "*", "*"); });
    ASSERT_TRUE(vterm::WaitForInput(20000));
    EXPECT_EQ(ScreenHas("Array for file data exhausted"), "Array for file data exhausted");
    QueueKey(KEY_ENTER);
    run.Join();
    EXPECT_EQ(count, MaxEntries);
    // ".." takes a slot of its own and is part of the count.
    EXPECT_EQ(EntryName((*entries_)[1]), "..");
    // Sorted by name after the read: F0, F1, F10, ...
    EXPECT_EQ(EntryName((*entries_)[2]).substr(0, 1), "F");
    EXPECT_LT(CompareEntries((*entries_)[2], (*entries_)[3]), 0);
    EXPECT_FALSE((*entries_)[MaxEntries + 1].name.has_value());
}

// A directory that cannot be read shows its error, and the list holds what was read.
TEST_F(DialogTest, ASearchErrorShowsItsBox)
{
    MakeDir("E");
    MakeFile("E/A.TXT", 1);
    ASSERT_EQ(DosChDir("X:\\E"), NO_ERROR);
    // One call only fails, so the second read at the end succeeds and finds ".." and A.TXT.
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosFindAll");
    int count = -1;
    Background run([this, &count] { count = ReadDirectory(*entries_, "*", "*"); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(ScreenHas("SYS0005: Access is denied."), "SYS0005: Access is denied.");
    QueueKey(KEY_ENTER);
    run.Join();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ReadDirectory(*entries_, "*", "*"), 2);
}

// Directories of Linux size are read whole and sorted; the message comes only when the
// array is full (with "..", 31,999 files fill it).
TEST_F(DialogTest, LargeDirectoriesAreReadWholeUpToTheLimit)
{
    const struct {
        int files;
        int count;
        bool message;
    } cases[] = {{2500, 2501, false}, {MaxEntries - 2, MaxEntries - 1, false}, {MaxEntries - 1, MaxEntries, true},
                 {MaxEntries, MaxEntries, true}};
    // Carried over from case to case: each adds files to the same directory, so the cases must be
    // in ascending order of files.
    int made = 0;
    MakeDir("BIG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        // Adding 100000 gives every number six digits, so the order by name is also the order by
        // number.
        for (; made < c.files; ++made) MakeFile("BIG/N" + std::to_string(100000 + made), 0);
        ASSERT_EQ(DosChDir("X:\\BIG"), NO_ERROR);
        int count = -1;
        Background run([this, &count] { count = ReadDirectory(*entries_, "*", "*"); });
        // Only these cases may wait and press Enter; in the others the read has to finish without
        // any key.
        if (c.message) {
            ASSERT_TRUE(vterm::WaitForInput(20000));
            EXPECT_EQ(ScreenHas("Array for file data exhausted"), "Array for file data exhausted");
            QueueKey(KEY_ENTER);
        }
        run.Join();
        EXPECT_EQ(count, c.count);
        // Every name in order, the slot after the last one empty.
        for (int i = 2; i < count; ++i) ASSERT_LT(CompareEntries((*entries_)[i], (*entries_)[i + 1]), 0) << i;
        EXPECT_FALSE((*entries_)[count + 1].name.has_value());
        // With one file too many, which name is left out depends on the order of reading, so the
        // last name is checked only where no message is due.
        if (!c.message) {
            EXPECT_EQ(EntryName((*entries_)[count]), "N" + std::to_string(100000 + c.files - 1));
        }
    }
}

TEST_F(DialogTest, SortingTheFixtureInEachMode)
{
    MakeDir("S/DIR");
    MakeFile("S/SMALL.TXT", 10);
    MakeFile("S/BIG.BAT", 5000);
    MakeFile("S/MID", 300);
    ASSERT_EQ(DosChDir("X:\\S"), NO_ERROR);
    const int count = ReadDirectory(*entries_, "*", "*");
    ASSERT_EQ(count, 5);
    struct Case {
        // The cases build on each other through SortMode and SortDirection: '+' turns the size
        // order left by 'S' around, and 'E' sets the direction back to descending, which 'A' then
        // uses.
        int key;  // as SortDialog returns it
        std::vector<std::string> order;
    } cases[] = {
        {'N', {"..", "DIR", "BIG.BAT", "MID", "SMALL.TXT"}},
        {'S', {"..", "BIG.BAT", "MID", "SMALL.TXT", "DIR"}},   // right after the start: largest first
        {'+', {"..", "DIR", "SMALL.TXT", "MID", "BIG.BAT"}},   // directories (size 0) at the top
        {'E', {"..", "DIR", "MID", "BIG.BAT", "SMALL.TXT"}},
        {'A', {"..", "DIR", "BIG.BAT", "MID", "SMALL.TXT"}},   // descending: directory (16) first
    };
    SortMode = SortByName;
    SortDirection = -1;
    for (const Case& c : cases) {
        ASSERT_EQ(ApplySortChoice(c.key), 1);
        SortEntries(*entries_, count);
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) names.push_back(EntryName((*entries_)[i]));
        if (c.key == 'A') {
            // Files without attributes compare equal: only the directory's place is defined.
            EXPECT_EQ(names[1], "DIR");
            continue;
        }
        EXPECT_EQ(names, c.order) << static_cast<char>(c.key);
    }
}

}  // namespace
