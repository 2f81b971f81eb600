// The copy dialog and Get File(s) on real files: targets of every kind (a new name, a
// missing directory, several files into a missing one, wildcards, a printer, host
// paths), the target field's aids, the directory notice, tree copies (refused into
// themselves, made whole elsewhere, Esc in their questions, a directory that cannot be
// read), the path list, and bad input (too long, refused characters, a full disk).
#include "fileops/fileops_fixture.h"

#include "base/pathlist.h"
#include "fileops/pathpick.h"
#include "fileops/transfer.h"
#include "fileops/transfer_internal.h"

namespace {

using namespace fileopstest;

// Gives each test an empty path list, and ends it with no tree picker installed. The list and the
// picker outlive a single test, so a directory added by one copy would otherwise shift the
// PathList indexes that the next test checks.
class CopyDialogTest : public FileopsFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the path list is cleared only
        // while the base's setup stands.
        FileopsFixture::SetUp();
        PathListClear();
    }
    void TearDown() override
    {
        PathListClear();
        // The picker installed for Alt+T would otherwise stay set for the tests that follow.
        SetTreeDirectoryPicker(nullptr);
        FileopsFixture::TearDown();
    }
    // CopyDialog on list in C:\ with the cursor on entry cursor.
    int Copy(EntryArray& list, int count, int cursor, KeyCode mode, const std::vector<Answer>& answers,
             const std::string& defaultTarget = "")
    {
        // CopyDialog takes the cursor before the count, while Copy takes the count first. Both are
        // int, so a swap still compiles. Both numbers start from 1: cursor 1 is the first entry.
        // The count is the length of the list, not the number of marked entries.
        return RunInt([&] { return CopyDialog(list, cursor, count, defaultTarget, "C:\\", mode); }, answers);
    }
};

TEST_F(CopyDialogTest, ACursorFileToANewNameAsksNothing)
{
    Write(c / "a.txt", "alpha");
    auto list = List({{"a.txt"}});
    // The only scripted answer fills the target field; none is supplied for a question, since a
    // new name in the current directory needs none.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "NEW.TXT")}), 0);
    EXPECT_EQ(Slurp(c / "NEW.TXT"), "alpha");
    EXPECT_EQ(LastCopyTarget, "NEW.TXT");
    EXPECT_EQ(LastCopySource, "C:\\a.txt");
    // A new file is no target directory: the path list stays as it was.
    EXPECT_TRUE(PathList[1].empty());
}

TEST_F(CopyDialogTest, ATargetEndingInABackslashIsMadeAfterItsQuestion)
{
    Write(c / "a.txt", "alpha");
    auto list = List({{"a.txt"}});
    std::string box;
    // Keep stores the text of the box being answered, so that its wording can be checked after the
    // dialog has ended.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "NEWDIR\\"), {"Path Does Not Exist", 'Y', Keep(box)}}), 0);
    EXPECT_NE(box.find("Target: NEWDIR\\"), std::string::npos) << box;
    EXPECT_NE(box.find(" Create ?"), std::string::npos) << box;
    EXPECT_EQ(Slurp(c / "NEWDIR" / "a.txt"), "alpha");
    EXPECT_EQ(PathList[1], "C:\\NEWDIR");

    // Any other answer copies nothing and gives -1.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "OTHER\\"), {"Path Does Not Exist", 'N'}}), -1);
    EXPECT_FALSE(fs::exists(c / "OTHER"));
}

TEST_F(CopyDialogTest, SeveralMarkedFilesIntoAMissingDirectory)
{
    Write(c / "a.txt", "alpha");
    Write(c / "b.doc", "beta");
    // The second member marks an entry. KEY_CTRL_C copies the marked entries, whereas 'C' copies
    // the one under the cursor, whatever is marked.
    auto list = List({{"a.txt", true}, {"b.doc", true}});
    std::string box;
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C,
                   {Typing("To:", "TWO"), {"Multiple Files Selected And Target Is No Directory", 'Y', Keep(box)}}),
              0);
    EXPECT_NE(box.find("Create ?"), std::string::npos) << box;
    EXPECT_EQ(Slurp(c / "TWO" / "a.txt"), "alpha");
    EXPECT_EQ(Slurp(c / "TWO" / "b.doc"), "beta");
    // The user typed TWO. Once it has been made as a directory, the remembered target carries a
    // backslash, so it can no longer be read as a file name.
    EXPECT_EQ(LastCopyTarget, "TWO\\");

    // NONE is as new as TWO was, so the same question comes; Esc there must stop before the
    // directory is made.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C,
                   {Typing("To:", "NONE"), {"Multiple Files Selected And Target Is No Directory", KEY_ESC}}),
              -1);
    EXPECT_FALSE(fs::exists(c / "NONE"));

    // One marked file goes to the new name without a question.
    (*list)[2].marked = 0;
    // The count stays 2, because b.doc is still in the list, only unmarked. What decides about the
    // question is the number of marked entries: with one, ONE is a plain file name.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "ONE")}), 0);
    EXPECT_EQ(Slurp(c / "ONE"), "alpha");
}

TEST_F(CopyDialogTest, WildcardTargetsEditEachName)
{
    Write(c / "A.TXT", "a");
    Write(c / "B.DOC", "b");
    auto list = List({{"A.TXT", true}, {"B.DOC", true}});
    // The star keeps each name up to its extension, so A.TXT becomes A.BAK and B.DOC becomes
    // B.BAK. Both targets differ, and neither copy overwrites the other.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "*.BAK")}), 0);
    EXPECT_EQ(Slurp(c / "A.BAK"), "a");
    EXPECT_EQ(Slurp(c / "B.BAK"), "b");
    // The question mark stands for one character, which is the whole stem here: A.TXT gives
    // D:\A.OLD. The wildcard is applied to the name behind the drive and root.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "D:\\?.OLD")}), 0);
    EXPECT_EQ(Slurp(d / "A.OLD"), "a");
    EXPECT_EQ(Slurp(d / "B.OLD"), "b");
    EXPECT_EQ(PathList[1], "D:");  // the path list keeps a root without its backslash
}

TEST_F(CopyDialogTest, APrinterTakesTheFilesWithoutQuestions)
{
    // The layer prints through lp: this one keeps what it is given.
    const fs::path bin = base / "bin", printed = base / "printed";
    // The script appends what it reads, so the text of both files ends up in one place whether it
    // arrives in one call or in two.
    Write(bin / "lp", "#!/bin/sh\ncat >> " + Q(printed) + "\n");
    // A newly written file has no execute permission, and without it the script could not be run
    // from PATH.
    fs::permissions(bin / "lp", fs::perms::owner_all);
    // The old value is copied into a string before setenv is called, because the pointer from
    // getenv may no longer be valid after the variable has changed.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    Write(c / "a.txt", "first\n");
    Write(c / "b.txt", "second\n");
    auto list = List({{"a.txt", true}, {"b.txt", true}});
    // The result is kept and checked later, so that PATH is put back right after the dialog.
    const int rc = Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "LPT1")});
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(rc, 0);
    // The output may still be on its way when the dialog returns, so the test waits for its full
    // length: 6 bytes of "first" and 7 of "second", line ends included, make 13.
    EXPECT_TRUE(testsupport::WaitFor([&] { return Slurp(printed).size() == 13; }));
    EXPECT_EQ(Slurp(printed), "first\nsecond\n");
    EXPECT_TRUE(PathList[1].empty());
}

TEST_F(CopyDialogTest, AHostPathIsTakenOnItsDrive)
{
    Write(c / "a.txt", "alpha");
    fs::create_directories(d / "backup");
    auto list = List({{"a.txt"}});
    // The field is given the host's own path of a directory below drive D:. The dialog turns it
    // into D:\backup, finds a directory there and copies the file into it under its own name.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", (d / "backup").string())}), 0);
    EXPECT_EQ(Slurp(d / "backup" / "a.txt"), "alpha");
    EXPECT_EQ(LastCopyTarget, "D:\\backup\\");

    // A host path on no drive says so, and the field is offered again.
    std::string box;
    // The second "To:" answer is for the field coming back after the message. Esc there ends the
    // command, which is why the result is a cancellation and not an error of the path.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "/proc/nowhere"), {"is on no drive", KEY_ENTER, Keep(box)},
                                      {"To:", KEY_ESC}}),
              RC_CANCELLED);
}

TEST_F(CopyDialogTest, TheFieldsAidsFillIt)
{
    Write(c / "a.txt", "alpha");
    fs::create_directories(d / "picked");
    fs::create_directories(d / "tree");
    auto list = List({{"a.txt"}});
    // Ctrl+Ins adds the cursor entry's name to the target.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {{"Add Source", 402, {}, {KEY_ENTER}}}, "D:\\"), 0);
    EXPECT_EQ(Slurp(d / "a.txt"), "alpha");
    EXPECT_EQ(CopySourceName, "a.txt");
    // F4 picks from the path list.
    PathListAdd("D:\\picked");
    // Three keys are at work: F4 opens the list, the first Enter takes the entry D:\picked into
    // the field, and the second, queued behind it, accepts the field.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {{"Path List", KEY_F4}, {"D:\\picked", KEY_ENTER, {}, {KEY_ENTER}}}), 0);
    EXPECT_EQ(Slurp(d / "picked" / "a.txt"), "alpha");
    // Alt+T asks the tree.
    SetTreeDirectoryPicker([](std::string& buffer) { buffer = "D:\\TREE"; });
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {{"Tree", KEY_ALT_T, {}, {KEY_ENTER}}}), 0);
    // The picker returned D:\TREE while the host directory is called tree. The layer finds it
    // without regard to case, and no second directory is made.
    EXPECT_EQ(Slurp(d / "tree" / "a.txt"), "alpha");
    // Esc leaves everything as it was; a blank target does nothing.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {{"To:", KEY_ESC}}, "D:\\gone\\"), RC_CANCELLED);
    // Enter on an empty field gives 0, unlike Esc, which gives RC_CANCELLED: a caller can tell the
    // two apart only by this result.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {{"To:", KEY_ENTER}}), 0);
    EXPECT_FALSE(fs::exists(d / "gone"));
}

TEST_F(CopyDialogTest, TheTitleNamesWhatIsCopied)
{
    Write(c / "a.txt", "alpha");
    fs::create_directories(c / "dir");
    // The marked entry and the one under the cursor differ on purpose, so the title shows which of
    // them each mode takes.
    auto list = List({{"a.txt", true}, {"dir"}});
    std::string screen;
    // The result is ignored, because Esc only closes the dialog after its screen has been kept. A
    // directory is titled with a leading backslash.
    Copy(*list, 2, 2, 'C', {{"To:", KEY_ESC, Keep(screen)}});
    EXPECT_NE(screen.find(" Copy: \\dir "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Ctrl-Ins Add Source"), std::string::npos) << screen;
    Copy(*list, 2, 2, KEY_CTRL_C, {{"To:", KEY_ESC, Keep(screen)}});
    EXPECT_NE(screen.find(" Copy tagged Files/Directories "), std::string::npos) << screen;
    // Adding the source's name makes sense for one source; with marked entries the hint must be
    // absent from the screen.
    EXPECT_EQ(screen.find("Add Source"), std::string::npos) << screen;
}

TEST_F(CopyDialogTest, FileFindNamesAreCopiedAsTheyAre)
{
    Write(c / "deep" / "File.Txt", "found");
    auto list = List({{"C:\\deep\\File.Txt"}});
    // The entry holds a full path instead of a bare name. Only its last part goes to the target,
    // so C:\deep\File.Txt becomes D:\File.Txt, with its case kept and without a directory deep.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\")}), 0);
    EXPECT_EQ(Slurp(d / "File.Txt"), "found");
}

// ---- Trees ----------------------------------------------------------------------------------

// C:\A with files, a hidden one, a deeper level and EAs on files and directories.
void MakeTreeA(const fs::path& c)
{
    Write(c / "A" / "one.txt", "one");
    Write(c / "A" / ".hidden", "hidden");
    Write(c / "A" / "SUB" / "two.bin", std::string(200000, 'x'));
    Write(c / "A" / "SUB" / "DEEPER" / "three", "three");
    // No file lies in this directory, so it reaches the target only if the copy makes directories
    // for their own sake.
    fs::create_directories(c / "A" / "EMPTY");
    // Without the tool the tree simply has no EAs, and the tests that use it still check its files
    // and directories.
    if (HaveTool("setfattr")) {
        Shell("setfattr -n user.kind -v file " + Q(c / "A" / "one.txt"));
        Shell("setfattr -n user.kind -v folder " + Q(c / "A" / "SUB"));
        Shell("setfattr -n user.note -v deep " + Q(c / "A" / "SUB" / "DEEPER" / "three"));
    }
}

// getfattr's dump of a tree, its paths relative to it.
std::string TreeXattrs(const fs::path& dir)
{
    // The dump starts from inside the directory, so the paths in it do not name the drive and two
    // trees can be compared as text. It is sorted because two directories need not list their
    // entries in the same order.
    return Shell("cd " + Q(dir) + " && getfattr -R -d -e hex . | sort");
}

TEST_F(CopyDialogTest, ATreeCopiedToAnotherDriveIsWhole)
{
    MakeTreeA(c);
    auto list = List({{"A"}});
    std::string notice;
    // The notice comes once for the whole copy, before anything is made, and names the first
    // target as an example of where the entries will go.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\"), {"At Least One Directory", 'Y', Keep(notice)}}), 0);
    EXPECT_NE(notice.find("First Target Path Will Be:"), std::string::npos) << notice;
    EXPECT_NE(notice.find("D:\\A\\..."), std::string::npos) << notice;
    // diff prints nothing and succeeds when the trees match, so the output is exactly "same";
    // otherwise the differences appear in the failure message.
    EXPECT_EQ(Shell("diff -r " + Q(c / "A") + " " + Q(d / "A") + " && echo same"), "same\n");
    if (HaveTool("getfattr")) {
        EXPECT_EQ(TreeXattrs(d / "A"), TreeXattrs(c / "A"));
        // Two empty dumps would be equal as well, so this check makes sure that there were EAs to
        // compare.
        EXPECT_NE(TreeXattrs(d / "A").find("user.kind"), std::string::npos);
    }
    // A relative target is announced under the current directory.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "COPY\\"), {"Path Does Not Exist", 'Y'},
                                      {"At Least One Directory", 'Y', Keep(notice)}}),
              0);
    EXPECT_NE(notice.find("C:\\COPY\\A\\..."), std::string::npos) << notice;
    EXPECT_EQ(Shell("diff -r " + Q(c / "A") + " " + Q(c / "COPY" / "A") + " && echo same"), "same\n");
}

TEST_F(CopyDialogTest, ATreeCopyIntoItselfIsRefused)
{
    MakeTreeA(c);
    Write(c / "loose.txt", "loose");
    auto list = List({{"A", true}, {"loose.txt", true}});
    // A\SUB is relative and exists, so no question about a missing path comes. From the source
    // C:\A the copy would go to C:\A\SUB\A and would find its own output while walking the tree.
    // In cursor mode the refusal ends the command with 1.
    EXPECT_EQ(Copy(*list, 2, 1, 'C', {Typing("To:", "A\\SUB"), {"At Least One Directory", 'Y'},
                                      {"target directory belongs to the source directory", KEY_ENTER}}),
              1);
    EXPECT_FALSE(fs::exists(c / "A" / "SUB" / "A"));
    // Among marked entries "Continue ?" follows, and the others are copied.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "C:\\A\\SUB\\"), {"At Least One Directory", 'Y'},
                                             {"target directory belongs to the source directory", KEY_ENTER},
                                             {"Continue ?", 'Y'}}),
              0);
    EXPECT_FALSE(fs::exists(c / "A" / "SUB" / "A"));
    EXPECT_EQ(Slurp(c / "A" / "SUB" / "loose.txt"), "loose");
    // The same directory under another drive letter is the same directory.
    Map("E=" + (c / "A").string());
    // E: stands for the host directory of C:\A, so E:\SUB is C:\A\SUB. Comparing the names alone
    // would see two different drives; the refusal has to come from the directories themselves.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "E:\\SUB"), {"At Least One Directory", 'Y'},
                                      {"target directory belongs to the source directory", KEY_ENTER}}),
              1);
    EXPECT_FALSE(fs::exists(c / "A" / "SUB" / "A"));
}

TEST_F(CopyDialogTest, TheDirectoryNoticeNotAnsweredYesCopiesNothing)
{
    MakeTreeA(c);
    auto list = List({{"A"}});
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\"), {"At Least One Directory", 'N'}}), RC_CANCELLED);
    EXPECT_FALSE(fs::exists(d / "A"));
}

TEST_F(CopyDialogTest, EscInATreeCopysQuestionLeadsToContinue)
{
    MakeTreeA(c);
    // An older file in the target tree brings up the overwrite question in the middle of the tree
    // copy.
    Write(d / "A" / "one.txt", "an older one.txt");
    auto list = List({{"A"}});
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\"), {"At Least One Directory", 'Y'},
                                      {"Overwrite ?", KEY_ESC}, {"Continue ?", 'Y'}}),
              0);
    // After Yes the file asked about keeps its old content, while the rest of the tree, down to
    // DEEPER, is still copied, and the whole command counts as done.
    EXPECT_EQ(Slurp(d / "A" / "one.txt"), "an older one.txt");
    EXPECT_EQ(Slurp(d / "A" / "SUB" / "DEEPER" / "three"), "three");

    // The first run filled D:\A, so it is removed and laid out again; otherwise further files
    // would exist and bring up more questions.
    fs::remove_all(d / "A");
    Write(d / "A" / "one.txt", "an older one.txt");
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\"), {"At Least One Directory", 'Y'},
                                      {"Overwrite ?", KEY_ESC}, {"Continue ?", 'N'}}),
              RC_CANCELLED);
    EXPECT_EQ(Slurp(d / "A" / "one.txt"), "an older one.txt");
}

TEST_F(CopyDialogTest, EscInAFlatCopysQuestionEndsTheBatch)
{
    Write(c / "a.txt", "new a");
    Write(c / "b.txt", "new b");
    Write(d / "a.txt", "old a");
    Write(d / "b.txt", "old b");
    auto list = List({{"a.txt", true}, {"b.txt", true}});
    // Both targets exist, but only one answer is scripted: Esc at a.txt ends the batch before
    // b.txt is asked about. Unlike in a tree copy no "Continue ?" follows, and the result is 0.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "D:\\"), {"Overwrite ?", KEY_ESC}}), 0);
    EXPECT_EQ(Slurp(d / "a.txt"), "old a");
    EXPECT_EQ(Slurp(d / "b.txt"), "old b");
    // "Rest without confirm" asks no more.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "D:\\"), {"Overwrite ?", 'R'}}), 0);
    EXPECT_EQ(Slurp(d / "a.txt"), "new a");
    EXPECT_EQ(Slurp(d / "b.txt"), "new b");
}

TEST_F(CopyDialogTest, ADirectoryThatCannotBeReadEndsItsTreeAndKeepsWhatWasCopied)
{
    Write(c / "A" / "SUB" / "inner", "inner");
    auto list = List({{"A"}});
    // The second listing is the subdirectory's.
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosFindAll", 1);
    std::string box;
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\"), {"At Least One Directory", 'Y'},
                                      {"DosFindFirst()", KEY_ENTER, Keep(box)}}),
              ERROR_ACCESS_DENIED);
    // SUB was made in the target before its listing failed, so the directory is there without its
    // file.
    EXPECT_TRUE(fs::is_directory(d / "A" / "SUB"));
    EXPECT_FALSE(fs::exists(d / "A" / "SUB" / "inner"));
    EXPECT_EQ(Slurp(c / "A" / "SUB" / "inner"), "inner");
    // Counting everything below D: also catches leftovers whose names the test does not know.
    std::size_t made = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(d)) ++made;
    EXPECT_EQ(made, 2u);  // D:\A and D:\A\SUB, nothing beside them
}

TEST_F(CopyDialogTest, ALinkToADirectoryIsNotFollowed)
{
    // Had the link been followed, this file would appear as D:\A\link\big.
    Write(base / "outside" / "big", "outside");
    Write(c / "A" / "file", "in");
    fs::create_directory_symlink(base / "outside", c / "A" / "link");
    auto list = List({{"A"}});
    // Yes at the message about the link passes over the link alone; the file next to it is still
    // copied and the result is 0.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\"), {"At Least One Directory", 'Y'},
                                      {"is a link to a directory", 'Y'}}),
              0);
    EXPECT_EQ(Slurp(d / "A" / "file"), "in");
    EXPECT_FALSE(fs::exists(d / "A" / "link"));
}

// ---- The path list ------------------------------------------------------------------------

TEST_F(CopyDialogTest, ThePathListAgesAndKeepsOneEntryPerDirectory)
{
    // Each new directory goes in at index 1 and pushes the others back, so after 49 additions P49
    // stands first and P1 last.
    for (int i = 1; i <= 49; ++i) PathListAdd("C:\\P" + std::to_string(i));
    ASSERT_EQ(PathList[49], "C:\\P1");
    Write(c / "a.txt", "alpha");
    fs::create_directories(d / "Target");
    auto list = List({{"a.txt"}});
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "D:\\Target")}), 0);
    EXPECT_EQ(PathList[1], "D:\\Target");
    EXPECT_EQ(PathList[2], "C:\\P49");
    // The list was full, so adding D:\Target moved P49 to 2 and P2 to 49, and P1 dropped out.
    EXPECT_EQ(PathList[49], "C:\\P2");
    for (const std::string& p : PathList) EXPECT_NE(p, "C:\\P1");
    const auto before = PathList;
    // This is the same directory in another case and with a closing backslash, so it must not
    // become a second entry. The overwrite question comes because the first copy left a.txt there.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "d:\\TARGET\\"), {"Overwrite ?", 'Y'}}), 0);
    EXPECT_EQ(PathList, before);
}

// ---- Bad input ------------------------------------------------------------------------------

TEST_F(CopyDialogTest, ATargetLongerThanTheFieldIsCutAndRefusedByTheLayer)
{
    Write(c / "a.txt", "alpha");
    auto list = List({{"a.txt"}});
    std::string box;
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", std::string(300, 'x')), {"Retry ?", 'N', Keep(box)}}),
              ERROR_FILENAME_EXCED_RANGE);
    // Of the 300 characters typed the field took 260. The target is remembered as it was cut, even
    // though the copy itself failed.
    EXPECT_EQ(LastCopyTarget, std::string(260, 'x'));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(c)) ++entries;
    // Only a.txt may be left in C:\; a file under some shortened name would make it two.
    EXPECT_EQ(entries, 1u);
}

TEST_F(CopyDialogTest, CharactersTheFieldRefusesAreNotTyped)
{
    Write(c / "a.txt", "alpha");
    auto list = List({{"a.txt"}});
    // The refused characters are dropped one by one and typing goes on, so the letters a to h
    // remain in their order, and the copy goes to that name.
    EXPECT_EQ(Copy(*list, 1, 1, 'C', {Typing("To:", "a+b,c;d=[e]\"f|g<h>")}), 0);
    EXPECT_EQ(Slurp(c / "abcdefgh"), "alpha");
    EXPECT_EQ(LastCopyTarget, "abcdefgh");
}

TEST_F(CopyDialogTest, ATargetOnAFullDiskKeepsNoPartOfTheFile)
{
    if (!MountTmpfs("full", "1m")) GTEST_SKIP() << "mounting a tmpfs needs root";
    Map("T=" + (base / "full").string());
    // Three MiB cannot fit into a file system of one, whereas the small file fits once the broken
    // copy of big is gone.
    MakeRandom(c / "big", 3 * MiB);
    Write(c / "small", "small");
    auto list = List({{"big", true}, {"small", true}});
    // Among marked entries a failed file leads to "Continue ?". Yes moves on to small, and the
    // final result is 0 although big was not copied.
    EXPECT_EQ(Copy(*list, 2, 1, KEY_CTRL_C, {Typing("To:", "T:\\"), {"Retry ?", 'N'}, {"Continue ?", 'Y'}}), 0);
    EXPECT_FALSE(fs::exists(base / "full" / "big"));
    EXPECT_EQ(Slurp(base / "full" / "small"), "small");
    // The same failure in cursor mode has no further entry to go on to, so the error itself is
    // returned.
    EXPECT_EQ(Copy(*list, 2, 1, 'C', {Typing("To:", "T:\\"), {"Retry ?", 'N'}}), ERROR_DISK_FULL);
    EXPECT_FALSE(fs::exists(base / "full" / "big"));
}

// ---- Get File(s) ------------------------------------------------------------------------------

TEST_F(CopyDialogTest, GetFilesCopiesEveryMatchIntoTheCurrentDirectory)
{
    Write(d / "x1.txt", "one");
    Write(d / "x2.txt", "two");
    Write(d / "y.doc", "doc");
    // This name matches *.TXT as well, but only files are fetched, so the directory must be left
    // out.
    fs::create_directories(d / "dir.txt");
    std::string box;
    // The pattern is in upper case and the files in lower case: matching ignores case, and the
    // copies keep the names as they are on the disk.
    EXPECT_EQ(RunInt([] { return GetFiles("C:\\"); }, {Typing("Filename:", "D:\\*.TXT", KEY_ENTER)}), 0);
    EXPECT_EQ(Slurp(c / "x1.txt"), "one");
    EXPECT_EQ(Slurp(c / "x2.txt"), "two");
    EXPECT_FALSE(fs::exists(c / "y.doc"));
    EXPECT_FALSE(fs::exists(c / "dir.txt"));
    EXPECT_EQ(LastCopySource, "D:\\*.TXT");

    // The last pattern is offered again; an existing file is asked about.
    EXPECT_EQ(RunInt([] { return GetFiles("C:\\"); }, {{"Filename:", KEY_ENTER, Keep(box)}, {"Overwrite ?", 'R'}}), 0);
    EXPECT_NE(box.find("D:\\*.TXT"), std::string::npos) << box;

    // Nothing matches: "file not found" with the pattern.
    EXPECT_EQ(RunInt([] { return GetFiles("C:\\"); },
                     {Typing("Filename:", "D:\\*.ZZZ"), {"00002", KEY_ENTER, Keep(box)}}),
              ERROR_FILE_NOT_FOUND);
    EXPECT_NE(box.find("D:\\*.ZZZ"), std::string::npos) << box;
    // A host path is taken on its drive; Esc ends the command.
    EXPECT_EQ(RunInt([] { return GetFiles("C:\\"); }, {Typing("Filename:", (d / "y.*").string())}),
              0);
    EXPECT_EQ(Slurp(c / "y.doc"), "doc");
    EXPECT_EQ(RunInt([] { return GetFiles("C:\\"); }, {{"Filename:", KEY_ESC}}), RC_CANCELLED);
}

TEST_F(CopyDialogTest, TargetInsideSourceByText)
{
    // The source itself counts as inside, and case does not matter. C:\AB\A begins with the
    // letters of C:\A but is no directory below it, so a plain prefix comparison would fail that
    // row. \A\X names no drive and is taken on the source's.
    const struct {
        const char* source;
        const char* dest;
        bool inside;
    } rows[] = {
        {"C:\\A", "C:\\A\\SUB\\A", true}, {"C:\\A", "c:\\a\\sub", true},   {"C:\\A", "C:\\A", true},
        {"C:\\A", "\\A\\X", true},        {"C:\\A", "D:\\A", false},       {"C:\\A", "C:\\AB\\A", false},
        {"C:\\A\\", "C:\\B", false},      {"C:\\", "D:\\X", false},
    };
    for (const auto& r : rows) EXPECT_EQ(TargetInsideSource(r.source, r.dest), r.inside) << r.source << " " << r.dest;
}

}  // namespace
