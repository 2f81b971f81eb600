// The move dialog on real files: renames within a drive, a target that is no
// directory, and moves to another file system (a tmpfs, and another drive letter),
// which copy each file and remove the source only when its copy is whole: trees with
// their EAs arrive whole with the sources gone, a copy that fails (a full disk, Esc, a
// failed close) leaves the source whole and no part of the copy, and a link stays.
#include "fileops/fileops_fixture.h"

#include "base/pathlist.h"
#include "fileops/transfer.h"
#include "os2/fs_test.h"

namespace {

using namespace fileopstest;

// The fixture runs MoveDialog against real folders, and each test then checks three things: the
// files on disk, the names left in the entry list and the returned code. The path list is global,
// so it is emptied before and after each test; that is why PathList[1] can be compared with the
// one target a test has just used.
class MoveDialogTest : public FileopsFixture {
protected:
    void SetUp() override
    {
        FileopsFixture::SetUp();
        PathListClear();
    }
    void TearDown() override
    {
        PathListClear();
        FileopsFixture::TearDown();
    }
    // Runs the dialog with 'M' for the entry under the cursor or KEY_CTRL_M for the marked ones.
    // Count comes before cursor here, the reverse of MoveDialog's own order. A test passes target
    // to preset the field or to read what the dialog leaves in it; without it the field starts
    // empty on each call.
    int Move(EntryArray& list, int count, int cursor, KeyCode mode, const std::vector<Answer>& answers,
             std::string* target = nullptr)
    {
        std::string own;
        std::string& buffer = target ? *target : own;
        return RunInt([&] { return MoveDialog(list, cursor, count, buffer, mode); }, answers);
    }
    // A second file system as drive T: (a tmpfs; root only).
    bool SecondFileSystem(const std::string& size = "64m")
    {
        // Returns false when the mount is refused, and the tests then skip. A small size, such as
        // "1m", makes the disk run full during a copy.
        if (!MountTmpfs("t", size)) return false;
        Map("T=" + (base / "t").string());
        return true;
    }
    fs::path T() const { return base / "t"; }
};

TEST_F(MoveDialogTest, TheCursorEntryIsRenamedIntoTheTarget)
{
    Write(c / "a.txt", "alpha");
    fs::create_directories(c / "SUB");
    auto list = List({{"a.txt"}});
    std::string target = "C:\\";
    std::string screen;
    // The field already holds "C:\", yet typing SUB leaves just "SUB": the first key typed
    // replaces the text on offer.
    EXPECT_EQ(Move(*list, 1, 1, 'M', {Typing("To:", "SUB")}, &target), 0);
    EXPECT_EQ(Slurp(c / "SUB" / "a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(c / "a.txt"));
    EXPECT_EQ(NameOf(*list, 1), "");  // the entry has left its directory
    EXPECT_EQ(target, "SUB");         // offered by the next move
    // The buffer keeps the target as typed, while the path list gets it in full with its drive.
    EXPECT_EQ(PathList[1], "C:\\SUB");
}

TEST_F(MoveDialogTest, TheTitleAndAnExistingTargetName)
{
    Write(c / "a.txt", "alpha");
    Write(c / "SUB" / "a.txt", "older");
    auto list = List({{"a.txt"}});
    std::string screen, box;
    // Typing() uses the answer's meanwhile step for its keys, so a test that wants the dialog's
    // screen puts Keep there and sends the text as 'S' plus the keys queued behind it. The taken
    // name gives one box, and the error itself is returned because only a single entry was to
    // move.
    EXPECT_EQ(Move(*list, 1, 1, 'M', {{"To:", 'S', Keep(screen), {'U', 'B', KEY_ENTER}}, {"SUB\\a.txt", KEY_ENTER, Keep(box)}}),
              ERROR_ACCESS_DENIED);
    EXPECT_NE(screen.find(" Move : a.txt "), std::string::npos) << screen;
    EXPECT_NE(screen.find("F4 Path List"), std::string::npos) << screen;
    EXPECT_NE(box.find("SUB\\a.txt"), std::string::npos) << box;
    EXPECT_EQ(Slurp(c / "a.txt"), "alpha");
    EXPECT_EQ(Slurp(c / "SUB" / "a.txt"), "older");
    EXPECT_EQ(NameOf(*list, 1), "a.txt");
}

TEST_F(MoveDialogTest, TargetsThatAreNoDirectoryAndLeavingTheDialog)
{
    Write(c / "a.txt", "alpha");
    auto list = List({{"a.txt"}});
    std::string box;
    EXPECT_EQ(Move(*list, 1, 1, 'M', {Typing("To:", "nowhere"), {"Target is no directory", KEY_ENTER, Keep(box)}}), 1);
    EXPECT_EQ(Slurp(c / "a.txt"), "alpha");
    EXPECT_EQ(Move(*list, 1, 1, 'M', {{"To:", KEY_ESC}}), 1);
    std::string target = "   ";
    // A target of blanks confirmed with Enter gives RC_CANCELLED, whereas Esc in the field gives
    // 1.
    EXPECT_EQ(Move(*list, 1, 1, 'M', {{"To:", KEY_ENTER}}, &target), RC_CANCELLED);
    EXPECT_EQ(Slurp(c / "a.txt"), "alpha");
    // "." and ".." never move.
    auto dots = List({{".."}});
    // The call still returns 0 and shows no box after the target: ".." is passed over and not
    // treated as an error.
    EXPECT_EQ(Move(*dots, 1, 1, 'M', {Typing("To:", "D:\\")}), 0);
    EXPECT_TRUE(fs::is_empty(d));
}

TEST_F(MoveDialogTest, MarkedEntriesToAnotherFileSystemArriveWhole)
{
    if (!SecondFileSystem()) GTEST_SKIP() << "mounting a tmpfs needs root";
    Write(c / "a.txt", "alpha");
    MakeRandom(c / "big.bin", 5 * MiB);
    Write(c / "TREE" / "one", "one");
    Write(c / "TREE" / "SUB" / "two", "two");
    fs::create_directories(c / "TREE" / "EMPTY");
    Write(c / "unmarked", "stays");
    if (HaveTool("setfattr")) {
        Shell("setfattr -n user.note -v file " + Q(c / "a.txt"));
        Shell("setfattr -n user.note -v dir " + Q(c / "TREE" / "SUB"));
    }
    fs::permissions(c / "a.txt", fs::perms::owner_read | fs::perms::group_read);  // read-only
    // The old date shows up a copy that merely got the current time. The directory is dated after
    // its file was written, because creating an entry in it would renew its time.
    Shell("touch -d '2001-02-03 04:05:06' " + Q(c / "TREE" / "SUB" / "two") + " " + Q(c / "TREE" / "SUB"));
    // The sources will be gone after the move, so a full copy with modes, times and EAs is kept to
    // compare with.
    Shell("cp -a " + Q(c) + " " + Q(base / "before"));
    // Sorted because the two file systems may list their directories in a different order.
    const std::string xattrsBefore = Shell("cd " + Q(c) + " && getfattr -R -d . | sort");
    auto list = List({{"a.txt", true}, {"big.bin", true}, {"TREE", true}, {"unmarked"}});
    std::string status;
    EXPECT_EQ(Move(*list, 4, 1, KEY_CTRL_M, {Typing("To:", "T:\\")}), 0);
    for (const char* name : {"a.txt", "big.bin", "TREE"}) {
        EXPECT_FALSE(fs::exists(c / name)) << name;
        // diff prints nothing and succeeds only for equal trees, so "same" alone means equality;
        // otherwise its output lands in the failure message.
        EXPECT_EQ(Shell("diff -r " + Q(base / "before" / name) + " " + Q(T() / name) + " && echo same"), "same\n")
            << name;
    }
    EXPECT_EQ(Slurp(c / "unmarked"), "stays");
    // Moved entries keep their place with an empty name, so the indexes of the others do not
    // shift: "unmarked" is still entry 4.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(NameOf(*list, i), "") << i;
    EXPECT_EQ(NameOf(*list, 4), "unmarked");
    // Attributes, dates and EAs came along.
    EXPECT_EQ(Stat(T() / "a.txt", "%a"), "440");
    EXPECT_EQ(Stat(T() / "TREE" / "SUB" / "two", "%Y"), Stat(base / "before" / "TREE" / "SUB" / "two", "%Y"));
    EXPECT_EQ(Stat(T() / "TREE" / "SUB", "%Y"), Stat(base / "before" / "TREE" / "SUB", "%Y"));
    if (HaveTool("getfattr")) {
        Shell("rm -f " + Q(T() / "unmarked"));
        EXPECT_EQ(Shell("cd " + Q(T()) + " && getfattr -R -d . | sort"), xattrsBefore);
    }
}

TEST_F(MoveDialogTest, TheCursorEntryToAnotherDriveLetterOfTheSameFileSystem)
{
    Write(c / "DIR" / "inner", "inner");
    auto list = List({{"DIR"}});
    EXPECT_EQ(Move(*list, 1, 1, 'M', {Typing("To:", "D:\\")}), 0);
    EXPECT_EQ(Slurp(d / "DIR" / "inner"), "inner");
    EXPECT_FALSE(fs::exists(c / "DIR"));
    // Back again under a name that is taken: nothing moves.
    Write(c / "DIR", "a file of that name");
    // The entry carries a full name, yet the target is built from its last part only: D:\DIR is to
    // become C:\DIR, which a file already holds.
    auto back = List({{"D:\\DIR"}});
    std::string box;
    EXPECT_EQ(Move(*back, 1, 1, 'M', {Typing("To:", "C:\\"), {"C:\\DIR", KEY_ENTER, Keep(box)}}),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(d / "DIR" / "inner"), "inner");
    EXPECT_EQ(Slurp(c / "DIR"), "a file of that name");
}

TEST_F(MoveDialogTest, ACopyThatFailsLeavesTheSourceWhole)
{
    if (!SecondFileSystem("1m")) GTEST_SKIP() << "mounting a tmpfs needs root";
    MakeRandom(c / "big", 3 * MiB);
    Write(c / "small", "small");
    Shell("cp -a " + Q(c / "big") + " " + Q(base / "big.before"));
    auto list = List({{"big", true}, {"small", true}});
    std::string box;
    // 3 MiB cannot fit on the 1 MiB disk. No to "Retry ?" gives up that copy, and Yes to "Continue
    // ?" goes on with the next entry, so the result is 0 although "big" did not move.
    EXPECT_EQ(Move(*list, 2, 1, KEY_CTRL_M,
                   {Typing("To:", "T:\\"), {"Retry ?", 'N'}, {"Moving: big", 'Y', Keep(box)}}),
              0);
    EXPECT_NE(box.find("Continue ?"), std::string::npos) << box;
    EXPECT_TRUE(SameData(c / "big", base / "big.before"));
    EXPECT_FALSE(fs::exists(T() / "big"));
    // This also shows that the partial copy of "big" was removed in time: had it still filled the
    // disk, there would be no room for "small".
    EXPECT_EQ(Slurp(T() / "small"), "small");
    EXPECT_FALSE(fs::exists(c / "small"));
    EXPECT_EQ(NameOf(*list, 1), "big");
    EXPECT_EQ(NameOf(*list, 2), "");

    // No to "Continue ?" stops the moves: 78.
    Write(c / "later", "later");
    auto again = List({{"big", true}, {"later", true}});
    EXPECT_EQ(Move(*again, 2, 1, KEY_CTRL_M, {Typing("To:", "T:\\"), {"Retry ?", 'N'}, {"Moving: big", 'N'}}), 'N');
    EXPECT_EQ(Slurp(c / "later"), "later");
    EXPECT_TRUE(SameData(c / "big", base / "big.before"));
}

TEST_F(MoveDialogTest, EscDuringACopyAcrossKeepsTheSource)
{
    if (!SecondFileSystem()) GTEST_SKIP() << "mounting a tmpfs needs root";
    MakeRandom(c / "big", 2 * MiB);
    auto list = List({{"big"}});
    // Esc is queued behind the Enter that starts the move, so it is already waiting when the copy
    // begins and the test does not depend on timing. No to "Continue ?" then ends the move with
    // RC_CANCELLED.
    EXPECT_EQ(Move(*list, 1, 1, 'M', {Typing("To:", "T:\\", KEY_ENTER, {KEY_ESC}), {"Continue ?", 'N'}}),
              RC_CANCELLED);
    EXPECT_EQ(fs::file_size(c / "big"), 2 * MiB);
    EXPECT_FALSE(fs::exists(T() / "big"));
    EXPECT_EQ(NameOf(*list, 1), "big");
}

TEST_F(MoveDialogTest, ACopyWhoseCloseFailsKeepsTheSource)
{
    if (!SecondFileSystem()) GTEST_SKIP() << "mounting a tmpfs needs root";
    Write(c / "f", "data");
    auto list = List({{"f"}});
    // The first close of the move is the copy's target.
    Os2FailNextCalls(1, ERROR_WRITE_FAULT, "DosClose");
    EXPECT_EQ(Move(*list, 1, 1, 'M', {Typing("To:", "T:\\"), {"T:\\f", KEY_ENTER}, {"T:\\f", KEY_ENTER}}),
              ERROR_WRITE_FAULT);
    EXPECT_EQ(Slurp(c / "f"), "data");
    EXPECT_FALSE(fs::exists(T() / "f"));
    EXPECT_EQ(NameOf(*list, 1), "f");
}

TEST_F(MoveDialogTest, ALinkInsideATreeStaysWithItsDirectory)
{
    if (!SecondFileSystem()) GTEST_SKIP() << "mounting a tmpfs needs root";
    Write(base / "outside" / "kept", "outside");
    Write(c / "TREE" / "file", "file");
    // The link points to a directory outside the tree. Following it would copy, or even delete,
    // files that do not belong to TREE, which the check on "kept" would reveal.
    fs::create_directory_symlink(base / "outside", c / "TREE" / "link");
    auto list = List({{"TREE"}});
    std::string box;
    // Yes to the box about the link lets the rest of the tree move. TREE itself has to stay
    // because it still holds the link, and so its entry keeps its name.
    EXPECT_EQ(Move(*list, 1, 1, 'M', {Typing("To:", "T:\\"), {"Moving: TREE\\link", 'Y', Keep(box)}}), 0);
    EXPECT_NE(box.find("Continue ?"), std::string::npos) << box;
    EXPECT_EQ(Slurp(T() / "TREE" / "file"), "file");
    EXPECT_FALSE(fs::exists(c / "TREE" / "file"));
    EXPECT_TRUE(fs::is_symlink(c / "TREE" / "link"));
    EXPECT_EQ(Slurp(base / "outside" / "kept"), "outside");
    EXPECT_EQ(NameOf(*list, 1), "TREE");  // still there
}

TEST_F(MoveDialogTest, MarkedMovesWithinADriveAndOneThatFails)
{
    // Each file contains its own name, so the contents tell which file arrived where.
    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) Write(c / n, n);
    Write(c / "SUB" / "b.txt", "taken");
    auto list = List({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}, {"d.txt"}});
    std::string box, moving;
    // The taken name: "Moving: " and "Continue ?"; Yes goes on with the next.
    EXPECT_EQ(Move(*list, 4, 4, KEY_CTRL_M,
                   {{"To:", 'S', Keep(moving), {'U', 'B', KEY_ENTER}}, {"Moving: b.txt", 'Y', Keep(box)}}),
              0);
    EXPECT_NE(moving.find("Move Tagged Files/Directories"), std::string::npos) << moving;
    EXPECT_NE(box.find("Continue ?"), std::string::npos) << box;
    EXPECT_EQ(Slurp(c / "SUB" / "a.txt"), "a.txt");
    EXPECT_EQ(Slurp(c / "SUB" / "b.txt"), "taken");
    EXPECT_EQ(Slurp(c / "SUB" / "c.txt"), "c.txt");
    EXPECT_EQ(Slurp(c / "b.txt"), "b.txt");
    EXPECT_EQ(Slurp(c / "d.txt"), "d.txt");  // not marked
    EXPECT_EQ(NameOf(*list, 1), "");
    EXPECT_EQ(NameOf(*list, 2), "b.txt");
    EXPECT_EQ(NameOf(*list, 3), "");
    EXPECT_EQ(NameOf(*list, 4), "d.txt");
    // No stops the moves (78), Esc as well (-27): what follows stays.
    Write(c / "e.txt", "e");
    auto again = List({{"b.txt", true}, {"e.txt", true}});
    EXPECT_EQ(Move(*again, 2, 1, KEY_CTRL_M, {Typing("To:", "SUB"), {"Moving: b.txt", 'N'}}), 'N');
    // The same list serves again because the call before moved nothing: b.txt is first and still
    // blocked by SUB\b.txt.
    EXPECT_EQ(Move(*again, 2, 1, KEY_CTRL_M, {Typing("To:", "SUB"), {"Moving: b.txt", KEY_ESC}}), RC_CANCELLED);
    EXPECT_EQ(Slurp(c / "e.txt"), "e");
}

TEST_F(MoveDialogTest, AHostPathTargetIsTakenOnItsDrive)
{
    Write(c / "a.txt", "alpha");
    fs::create_directories(d / "backup");
    auto list = List({{"a.txt"}});
    std::string target;
    // The typed path is the host's name for a folder below D:, and it is turned into D:\backup
    // before the move.
    EXPECT_EQ(Move(*list, 1, 1, 'M', {Typing("To:", (d / "backup").string())}, &target), 0);
    EXPECT_EQ(Slurp(d / "backup" / "a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(c / "a.txt"));
    EXPECT_EQ(PathList[1], "D:\\backup");
    // A host path outside every drive is refused and nothing moves.
    Write(c / "b.txt", "b");
    auto other = List({{"b.txt"}});
    // The process number makes an existing path of that name unlikely. After the message the
    // dialog asks for the target again, so a final Esc is needed to leave it, giving 1.
    EXPECT_EQ(Move(*other, 1, 1, 'M', {Typing("To:", "/proc/nowhere-" + std::to_string(::getpid())), {"is on no drive", KEY_ENTER}, {"To:", KEY_ESC}}),
              1);
    EXPECT_EQ(Slurp(c / "b.txt"), "b");
}

}  // namespace
