// Delete, rename, attributes, case and Make Directory on real files: the questions in
// their order and what each answer leaves on the disk, trees with read-only files and
// links to the outside, directories that cannot be entered, failures of the layer
// (the boxes, and what was done stays done), absolute names of File Find lists.
#include "fileops/fileops_fixture.h"

#include "fileops/delete.h"
#include "fileops/entryops.h"

namespace {

using namespace fileopstest;

// The base for every test below, including those for rename, attributes, case and Make Directory.
// The tests work on real files below c and d, and ones that change shared settings such as
// ConfirmOn put them back themselves at their end.
class DeleteTest : public FileopsFixture {
protected:
    // DeleteEntry inside the "Deleting" box, as the file panel calls it.
    int Delete(const std::string& name, std::uint16_t attr, int inBatch, const std::vector<Answer>& answers)
    {
        // DeletingScope is a local of the routine, so the box is open for the whole of
        // DeleteEntry, questions included, and closes when the routine returns.
        return RunInt(
            [&] {
                DeletingScope box;
                return DeleteEntry(name, attr, inBatch);
            },
            answers);
    }
    // Sets mode 0440. With no write permission left the file counts as READ ONLY for the delete
    // questions, and a test can read the same mode back from the disk to see that it was not
    // touched.
    static void ReadOnly(const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::group_read); }
    static std::uint16_t Mode(const std::string& name)
    {
        // Starts with every bit set, so a query that writes nothing cannot pass for a file without
        // attributes.
        std::uint16_t attr = 0xFFFF;
        DosQFileMode(name, attr);
        return attr;
    }
};

// ---- Delete ---------------------------------------------------------------------------

TEST_F(DeleteTest, ADirectoryWithAReadOnlyFileAsksForBoth)
{
    Write(c / "DIR" / "ro.txt", "ro");
    Write(c / "DIR" / "SUB" / "plain", "plain");
    ReadOnly(c / "DIR" / "ro.txt");
    std::string dirBox, roBox;
    // The boxes are answered in list order, so this also checks that the directory question comes
    // first and the read-only one when its file is reached. The directory question offers "Rest
    // without confirm" even with inBatch 0, unlike the question for a single file. SUB\plain is
    // deleted without a question of its own.
    EXPECT_EQ(Delete("DIR", FILE_DIRECTORY, 0,
                     {{"Delete directory including all files ?", 'Y', Keep(dirBox)},
                      {"Attribute is READ ONLY", 'Y', Keep(roBox)}}),
              0);
    EXPECT_FALSE(fs::exists(c / "DIR"));
    EXPECT_NE(dirBox.find("DIR"), std::string::npos) << dirBox;
    EXPECT_NE(dirBox.find("Rest without confirm"), std::string::npos) << dirBox;
    EXPECT_NE(roBox.find("ro.txt"), std::string::npos) << roBox;
    EXPECT_NE(roBox.find("DELETE ?"), std::string::npos) << roBox;
}

TEST_F(DeleteTest, NoToTheReadOnlyQuestionKeepsTheFileAndItsDirectories)
{
    Write(c / "DIR" / "SUB" / "ro.txt", "ro");
    ReadOnly(c / "DIR" / "SUB" / "ro.txt");
    // No to the read-only question comes back as -'N', that is -78, through both directory levels.
    // SUB and DIR must stay because the file is still in them. Mode 440 afterwards shows that the
    // read-only attribute is not cleared before the answer is known.
    EXPECT_EQ(Delete("DIR", FILE_DIRECTORY, 0,
                     {{"Delete directory including all files ?", 'Y'}, {"Attribute is READ ONLY", 'N'}}),
              -'N');
    EXPECT_EQ(Slurp(c / "DIR" / "SUB" / "ro.txt"), "ro");
    EXPECT_EQ(Stat(c / "DIR" / "SUB" / "ro.txt", "%a"), "440");
}

TEST_F(DeleteTest, AnswersToTheQuestionsAndTheirResults)
{
    Write(c / "file", "file");
    Write(c / "DIR" / "inner", "inner");
    // A single file: No -1, Esc -27; both keep it.
    EXPECT_EQ(Delete("file", 0, 0, {{"Delete File ?", 'N'}}), -1);
    EXPECT_EQ(Delete("file", 0, 0, {{"Delete File ?", KEY_ESC}}), RC_CANCELLED);
    EXPECT_EQ(Slurp(c / "file"), "file");
    // A directory: No -78, Esc -27.
    EXPECT_EQ(Delete("DIR", FILE_DIRECTORY, 0, {{"Delete directory including all files ?", 'N'}}), -'N');
    EXPECT_EQ(Delete("DIR", FILE_DIRECTORY, 0, {{"Delete directory including all files ?", KEY_ESC}}), RC_CANCELLED);
    EXPECT_EQ(Slurp(c / "DIR" / "inner"), "inner");
    // "." and ".." never go, and nothing is asked.
    EXPECT_EQ(Delete(".", FILE_DIRECTORY, 0, {}), -1);
    EXPECT_EQ(Delete("..", FILE_DIRECTORY, 0, {}), -1);
    // A single file's question has no "Rest without confirm"; a marked one's has.
    std::string single, marked;
    EXPECT_EQ(Delete("file", 0, 0, {{"Delete File ?", 'N', Keep(single)}}), -1);
    // BatchConfirm is shared state: 1 means that the entries of a batch are still asked about. The
    // answer 'R' deletes this file and sets it to 0, and the directory further down is then
    // deleted with an empty answer list because it stays 0.
    BatchConfirm = 1;
    EXPECT_EQ(Delete("file", 0, 1, {{"Delete File ?", 'R', Keep(marked)}}), 0);
    EXPECT_EQ(single.find("Rest without confirm"), std::string::npos) << single;
    EXPECT_NE(marked.find("Rest without confirm"), std::string::npos) << marked;
    EXPECT_FALSE(fs::exists(c / "file"));
    EXPECT_EQ(BatchConfirm, 0);
    // After "Rest without confirm" the batch asks no more, not even for a directory.
    EXPECT_EQ(Delete("DIR", FILE_DIRECTORY, 1, {}), 0);
    EXPECT_FALSE(fs::exists(c / "DIR"));
}

TEST_F(DeleteTest, WithConfirmOffOnlyTheDirectoryIsAsked)
{
    Write(c / "DIR" / "ro.txt", "ro");
    ReadOnly(c / "DIR" / "ro.txt");
    Write(c / "file", "file");
    // Switching ConfirmOn off silences the file question and also the read-only one: ro.txt goes
    // with its directory although only the directory question is answered. The setting is global,
    // so it is put back to 1 at the end.
    ConfirmOn = 0;
    EXPECT_EQ(Delete("file", 0, 0, {}), 0);
    EXPECT_FALSE(fs::exists(c / "file"));
    EXPECT_EQ(Delete("DIR", FILE_DIRECTORY, 0, {{"Delete directory including all files ?", 'Y'}}), 0);
    EXPECT_FALSE(fs::exists(c / "DIR"));
    ConfirmOn = 1;
}

TEST_F(DeleteTest, ALinkInsideTheTreeGoesAndWhatItPointsToStays)
{
    Write(base / "outside" / "kept", "outside");
    Write(base / "outside" / "SUB" / "deep", "deep");
    Write(c / "TREE" / "file", "file");
    // Both links lead out of the tree. A delete that entered dirlink would remove "kept" and
    // "SUB\deep", so their contents are read back afterwards.
    fs::create_directory_symlink(base / "outside", c / "TREE" / "dirlink");
    fs::create_symlink(base / "outside" / "kept", c / "TREE" / "filelink");
    EXPECT_EQ(Delete("TREE", FILE_DIRECTORY, 0, {{"Delete directory including all files ?", 'Y'}}), 0);
    // symlink_status looks at the name itself. Plain fs::exists would follow a link, and one left
    // behind with its target gone would look deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "TREE")));
    EXPECT_EQ(Slurp(base / "outside" / "kept"), "outside");
    EXPECT_EQ(Slurp(base / "outside" / "SUB" / "deep"), "deep");
    // A link to a directory given itself is removed as the link.
    fs::create_directory_symlink(base / "outside", c / "LINK");
    // FILE_LINK comes together with FILE_DIRECTORY, so the question is the one for directories,
    // yet only the link is removed and nothing behind it.
    EXPECT_EQ(Delete("LINK", FILE_DIRECTORY | FILE_LINK, 0, {{"Delete directory including all files ?", 'Y'}}), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "LINK")));
    EXPECT_EQ(Slurp(base / "outside" / "SUB" / "deep"), "deep");
}

TEST_F(DeleteTest, ADirectoryThatCannotBeEnteredKeepsItAndTheTreeAbove)
{
    Write(c / "TREE" / "SUB" / "inner", "inner");
    Write(c / "TREE" / "top", "top");
    // The first listing is the tree's own; the second, of SUB, fails.
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosWalkNext", 1);
    std::string box;
    EXPECT_EQ(Delete("TREE", FILE_DIRECTORY, 0,
                     {{"Delete directory including all files ?", 'Y'}, {"SUB", KEY_ENTER, Keep(box)}}),
              ERROR_ACCESS_DENIED);
    EXPECT_NE(box.find("SYS0005"), std::string::npos) << box;
    EXPECT_EQ(Slurp(c / "TREE" / "SUB" / "inner"), "inner");
    EXPECT_TRUE(fs::is_directory(c / "TREE"));
}

TEST_F(DeleteTest, FailuresOfTheLayerShowTheirBoxes)
{
    Write(c / "file", "file");
    ConfirmOn = 0;
    // A file that will not go: Retry tries again, No gives the code.
    Os2FailNextCalls(2, ERROR_SHARING_VIOLATION, "DosDelete");
    EXPECT_EQ(Delete("file", 0, 0, {{"Retry ?", 'Y'}, {"Retry ?", 'N'}}), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Slurp(c / "file"), "file");
    Os2FailNextCalls(1, ERROR_SHARING_VIOLATION, "DosDelete");
    EXPECT_EQ(Delete("file", 0, 0, {{"Retry ?", 'Y'}}), 0);
    EXPECT_FALSE(fs::exists(c / "file"));
    // A read-only file whose attributes cannot be cleared.
    Write(c / "ro", "ro");
    ReadOnly(c / "ro");
    // With ConfirmOn at 0 the read-only question is skipped, but the attribute still has to be
    // cleared before the file can go. When that fails, the delete stops there, with the code as
    // its result and the file unharmed.
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosSetFileMode");
    EXPECT_EQ(Delete("ro", 0, 0, {{"CHANGE ATTRIBUTES", KEY_ENTER}}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(c / "ro"), "ro");
    // A directory that cannot be removed at the end: its files are gone all the same.
    Write(c / "DIR" / "inner", "inner");
    // DIR holds only a file, so the one DosRmDir call is for DIR itself and comes after "inner"
    // has been deleted. The box shows the error by its number: ERROR_CURRENT_DIRECTORY is 16,
    // hence SYS0016.
    Os2FailNextCalls(1, ERROR_CURRENT_DIRECTORY, "DosRmDir");
    EXPECT_EQ(Delete("DIR", FILE_DIRECTORY, 0,
                     {{"Delete directory including all files ?", 'Y'}, {"SYS0016", KEY_ENTER}}),
              ERROR_CURRENT_DIRECTORY);
    EXPECT_TRUE(fs::is_directory(c / "DIR"));
    EXPECT_FALSE(fs::exists(c / "DIR" / "inner"));
    ConfirmOn = 1;
}

TEST_F(DeleteTest, EscDuringADeleteAsksContinue)
{
    Write(c / "file", "file");
    ConfirmOn = 0;
    // Calls DeleteFile directly, so "Continue ?" is the only box. No leaves the file in place,
    // which shows that the key is looked at before the file is deleted; Yes carries on with the
    // same file.
    const auto escThenDelete = [&](KeyCode answer) {
        return RunInt(
            [&] {
                DeletingScope box;
                // Queued on the program's own thread, so Esc is certain to be waiting when
                // DeleteFile starts. Sent from the test's thread it could come too late for so
                // short a delete.
                testsupport::QueueKey(KEY_ESC);
                return DeleteFile("file");
            },
            {{"Continue ?", answer}});
    };
    EXPECT_EQ(escThenDelete('N'), RC_CANCELLED);
    EXPECT_EQ(Slurp(c / "file"), "file");
    EXPECT_EQ(escThenDelete('Y'), 0);
    EXPECT_FALSE(fs::exists(c / "file"));
    ConfirmOn = 1;
}

TEST_F(DeleteTest, TheDeletingBoxShowsTheDirectoryAndTheName)
{
    Write(c / "DIR" / "SUB" / "x.txt", "x");
    ConfirmOn = 0;
    std::string screen;
    RunInt(
        [&] {
            DeletingScope box;
            // Both the process's directory and the one of the drive are moved to SUB, so that the
            // bare name and the directory shown in the box belong together.
            fs::current_path(c / "DIR" / "SUB");
            DosChDir("\\DIR\\SUB");
            const int rc = DeleteFile("x.txt");
            // Must be read inside the routine, since the box closes with its scope. The DosChDir
            // after it returns to the root before the fixture cleans up.
            screen = vterm::Screen();
            DosChDir("\\");
            return rc;
        },
        {});
    EXPECT_NE(screen.find("Deleting"), std::string::npos) << screen;
    EXPECT_NE(screen.find("C:\\DIR\\SUB"), std::string::npos) << screen;
    EXPECT_NE(screen.find("x.txt"), std::string::npos) << screen;
    EXPECT_EQ(LastDeleteDir, "C:\\DIR\\SUB");
    ConfirmOn = 1;
}

// ---- Rename -----------------------------------------------------------------------------

TEST_F(DeleteTest, RenameTakesTheNewNameCaseAlone)
{
    Write(c / "readme.txt", "text");
    std::string renamed, screen;
    // Home and the Ctrl+Y queued behind it empty the field, which opens with the old name in it,
    // before Typing enters the new one. The names differ in case only, so the file must not be
    // mistaken for another one that already has the new name.
    EXPECT_EQ(RunInt([&] { return RenameEntry("readme.txt", renamed); },
                     {{"New Name:", KEY_HOME, Keep(screen), {KEY_CTRL_Y}}, Typing("New Name:", "README.TXT")}),
              0);
    EXPECT_NE(screen.find("Old Name: readme.txt"), std::string::npos) << screen;
    EXPECT_EQ(renamed, "README.TXT");
    EXPECT_TRUE(fs::exists(c / "README.TXT"));
    EXPECT_FALSE(fs::exists(c / "readme.txt"));
    // Enter on the unchanged name: nothing moves, the name stays.
    renamed.clear();
    // Leaving the name as it is counts as success: the result is 0 and renamed is filled in, so a
    // caller can use it as after a real rename.
    EXPECT_EQ(RunInt([&] { return RenameEntry("README.TXT", renamed); }, {{"New Name:", KEY_ENTER}}), 0);
    EXPECT_EQ(renamed, "README.TXT");
}

TEST_F(DeleteTest, RenameLeftTakenOrRefused)
{
    Write(c / "a.txt", "a");
    Write(c / "b.txt", "b");
    std::string renamed = "unchanged";
    // Esc and a blank field give the same -1, and neither writes to renamed, which keeps the text
    // it was given above.
    EXPECT_EQ(RunInt([&] { return RenameEntry("a.txt", renamed); }, {{"New Name:", KEY_ESC}}), -1);
    EXPECT_EQ(RunInt([&] { return RenameEntry("a.txt", renamed); },
                     {{"New Name:", KEY_HOME, {}, {KEY_CTRL_Y, KEY_ENTER}}}),
              -1);  // a blank field
    EXPECT_EQ(renamed, "unchanged");
    // A name that is taken: the box, and both files as they were.
    std::string box;
    EXPECT_EQ(RunInt([&] { return RenameEntry("a.txt", renamed); },
                     {{"New Name:", KEY_HOME, {}, {KEY_CTRL_Y}}, Typing("New Name:", "b.txt"),
                      {"Function: RENAME", KEY_ENTER, Keep(box)}}),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(c / "a.txt"), "a");
    EXPECT_EQ(Slurp(c / "b.txt"), "b");
    // Characters the field refuses are not typed: no path comes of a rename.
    fs::create_directories(c / "SUB");
    // The backslash, slash and colon are dropped while typing, so "SUB\x/y:z" becomes "SUBxyz".
    // The directory SUB exists, so with the backslash accepted the file could have ended up inside
    // it.
    EXPECT_EQ(RunInt([&] { return RenameEntry("a.txt", renamed); },
                     {{"New Name:", KEY_HOME, {}, {KEY_CTRL_Y}}, Typing("New Name:", "SUB\\x/y:z")}),
              0);
    EXPECT_EQ(renamed, "SUBxyz");
    EXPECT_EQ(Slurp(c / "SUBxyz"), "a");
}

TEST_F(DeleteTest, RenameOfAnAbsoluteNameStaysInItsDirectory)
{
    Write(c / "DIR" / "found.txt", "found");
    std::string renamed;
    // Only the last part of the name is replaced, and renamed comes back with the directory in
    // front again. The current directory is the root, so a new name used on its own would move the
    // file out of DIR.
    EXPECT_EQ(RunInt([&] { return RenameEntry("C:\\DIR\\found.txt", renamed); },
                     {{"New Name:", KEY_HOME, {}, {KEY_CTRL_Y}}, Typing("New Name:", "kept.txt")}),
              0);
    EXPECT_EQ(renamed, "C:\\DIR\\kept.txt");
    EXPECT_EQ(Slurp(c / "DIR" / "kept.txt"), "found");
}

// ---- Attributes -----------------------------------------------------------------------------

TEST_F(DeleteTest, AttributeTexts)
{
    // Each text is applied to the word in before: a letter sets its attribute, a minus clears it,
    // and attributes not named stay. In "R -R" the minus wins, leaving only FILE_ARCHIVED. An
    // empty text changes nothing, nor does "-X", which is not about the attribute word.
    struct Case {
        const char* text;
        std::uint16_t before, after;
    } cases[] = {
        {"-R A", FILE_READONLY, FILE_ARCHIVED},
        {"R -R", FILE_READONLY | FILE_ARCHIVED, FILE_ARCHIVED},
        {"R", 0, FILE_READONLY},
        {"", FILE_HIDDEN | FILE_ARCHIVED, FILE_HIDDEN | FILE_ARCHIVED},
        {"H S", 0, FILE_HIDDEN | FILE_SYSTEM},
        {"-H H", FILE_HIDDEN, 0},  // "-H" wins wherever an "H" stands
        {"-X", FILE_READONLY, FILE_READONLY},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        Write(c / "f", "data");
        ASSERT_EQ(DosSetFileMode("f", k.before), NO_ERROR);
        // attr goes in as the old word and comes back as the new one. It is compared with after
        // and so is the file's own mode, so that the two cannot drift apart. No box comes up on
        // success, so the call can run on the test's own thread.
        std::uint16_t attr = k.before;
        EXPECT_EQ(SetEntryAttributes("f", attr, k.text), 0);
        EXPECT_EQ(attr, k.after);
        EXPECT_EQ(Mode("f") & ~FILE_DIRECTORY, k.after);
        EXPECT_EQ(Slurp(c / "f"), "data");
        DosSetFileMode("f", 0);
        fs::remove(c / "f");
    }
}

TEST_F(DeleteTest, MinusXRemovesTheEasAndKeepsTheAttributes)
{
    if (!HaveTool("setfattr") || !HaveTool("getfattr")) GTEST_SKIP() << "setfattr and getfattr are needed";
    Write(c / "f", "data");
    // The EAs must be set before the file becomes read-only: without write permission an ordinary
    // user may not set them. For the same reason removing them has to work on a file that is
    // read-only, and the attribute must be there again afterwards.
    Shell("setfattr -n user.one -v 1 " + Q(c / "f") + " && setfattr -n user.two -v 2 " + Q(c / "f"));
    // Stops here if the file system did not take the EAs; otherwise the checks for their absence
    // would pass without anything having been removed.
    ASSERT_NE(UserXattrs(c / "f").find("user.one"), std::string::npos);
    ASSERT_EQ(DosSetFileMode("f", FILE_ARCHIVED | FILE_READONLY), NO_ERROR);
    std::uint16_t attr = FILE_ARCHIVED | FILE_READONLY;
    EXPECT_EQ(SetEntryAttributes("f", attr, "-X"), 0);
    EXPECT_EQ(UserXattrs(c / "f").find("user.one"), std::string::npos) << UserXattrs(c / "f");
    EXPECT_EQ(UserXattrs(c / "f").find("user.two"), std::string::npos);
    EXPECT_EQ(Mode("f") & ~FILE_DIRECTORY, FILE_ARCHIVED | FILE_READONLY);
    DosSetFileMode("f", 0);
}

TEST_F(DeleteTest, AnAttributeChangeThatFailsKeepsTheOldWord)
{
    Write(c / "f", "data");
    std::uint16_t attr = FILE_ARCHIVED;
    std::string box;
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosSetFileMode");
    // attr may change only after the layer has accepted the new mode, or the panel's word would
    // differ from the disk. The key that closes the box decides the result: Enter gives the error
    // code, Esc below gives -1.
    EXPECT_EQ(RunInt([&] { return SetEntryAttributes("f", attr, "R"); },
                     {{"Change Attribute: f", KEY_ENTER, Keep(box)}}),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(attr, FILE_ARCHIVED);
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosSetFileMode");
    EXPECT_EQ(RunInt([&] { return SetEntryAttributes("f", attr, "R"); }, {{"Change Attribute: f", KEY_ESC}}), -1);
    EXPECT_EQ(attr, FILE_ARCHIVED);
    EXPECT_EQ(Mode("f") & FILE_READONLY, 0);
}

// ---- Case -------------------------------------------------------------------------------------

TEST_F(DeleteTest, CaseOfAFileFindNameChangesOnlyItsLastPart)
{
    Write(c / "DIR" / "File.Txt", "data");
    std::string name = "C:\\DIR\\File.Txt";
    std::string box;
    // The second argument chooses the case, 2 for upper and 1 for lower; the last is inBatch, and
    // with 0 the question has no "Rest without confirm". The new name is written back into name,
    // so each call here starts from the result of the one before.
    EXPECT_EQ(RunInt([&] { return RenameCase(name, 2, 0); }, {{"Rename to upper case  ?", 'Y', Keep(box)}}), 0);
    EXPECT_EQ(name, "C:\\DIR\\FILE.TXT");
    EXPECT_EQ(Slurp(c / "DIR" / "FILE.TXT"), "data");
    EXPECT_FALSE(fs::exists(c / "DIR" / "File.Txt"));
    EXPECT_EQ(box.find("Rest without confirm"), std::string::npos) << box;
    EXPECT_EQ(RunInt([&] { return RenameCase(name, 1, 0); }, {{"Rename to lower case  ?", 'Y'}}), 0);
    EXPECT_EQ(name, "C:\\DIR\\file.txt");
    EXPECT_EQ(Slurp(c / "DIR" / "file.txt"), "data");
    EXPECT_TRUE(fs::is_directory(c / "DIR"));  // the directory keeps its case
    // No and Esc keep the name.
    EXPECT_EQ(RunInt([&] { return RenameCase(name, 2, 0); }, {{"Rename to upper case  ?", 'N'}}), -1);
    EXPECT_EQ(RunInt([&] { return RenameCase(name, 2, 0); }, {{"Rename to upper case  ?", KEY_ESC}}), RC_CANCELLED);
    EXPECT_EQ(name, "C:\\DIR\\file.txt");
    // Without confirmation nothing is asked.
    ConfirmOn = 0;
    // With nothing to ask, the call needs no program thread and no answers.
    EXPECT_EQ(RenameCase(name, 2, 0), 0);
    EXPECT_TRUE(fs::exists(c / "DIR" / "FILE.TXT"));
    ConfirmOn = 1;
}

TEST_F(DeleteTest, CaseOfTheMarkedEntries)
{
    Write(c / "one.txt", "1");
    Write(c / "Two.Txt", "2");
    Write(c / "three", "3");
    // The entries count from 1, so the marked ones are 1 and 3, and "three" between them shows
    // that an unmarked entry is passed over. 'R' at the first question covers Two.Txt as well,
    // which is why only one question is listed.
    auto list = List({{"one.txt", true}, {"three"}, {"Two.Txt", true}});
    std::string box;
    EXPECT_EQ(RunInt([&] { return ChangeCaseOfMarked(*list, 3); },
                     {{"Change case of marked entries to", 'U', Keep(box)}, {"Rename to upper case  ?", 'R'}}),
              0);
    EXPECT_NE(box.find("Lower"), std::string::npos) << box;
    EXPECT_EQ(NameOf(*list, 1), "ONE.TXT");
    EXPECT_EQ(NameOf(*list, 2), "three");
    EXPECT_EQ(NameOf(*list, 3), "TWO.TXT");
    EXPECT_TRUE(fs::exists(c / "ONE.TXT"));
    EXPECT_TRUE(fs::exists(c / "TWO.TXT"));
    EXPECT_TRUE(fs::exists(c / "three"));
    // Cancel: 1, nothing renamed; Esc in a question ends the loop.
    EXPECT_EQ(RunInt([&] { return ChangeCaseOfMarked(*list, 3); }, {{"Change case of marked entries to", KEY_ESC}}), 1);
    // The question comes again although the run before was answered with 'R', so "Rest without
    // confirm" holds for one run only. Esc here still gives 0, unlike the 1 for leaving the choice
    // of case, and the first name is kept as well.
    EXPECT_EQ(RunInt([&] { return ChangeCaseOfMarked(*list, 3); },
                     {{"Change case of marked entries to", 'L'}, {"Rename to lower case  ?", KEY_ESC}}),
              0);
    EXPECT_EQ(NameOf(*list, 1), "ONE.TXT");
    EXPECT_EQ(NameOf(*list, 3), "TWO.TXT");
}

TEST_F(DeleteTest, ACaseChangeThatFailsKeepsTheName)
{
    Write(c / "name", "data");
    std::string name = "name";
    // The name in the list must keep matching the file on disk, so it is changed only after
    // DosMove has succeeded.
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosMove");
    EXPECT_EQ(RunInt([&] { return RenameCase(name, 2, 0); },
                     {{"Rename to upper case  ?", 'Y'}, {"Function: RENAME", KEY_ENTER}}),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(name, "name");
    EXPECT_TRUE(fs::exists(c / "name"));
}

// ---- Make Directory ------------------------------------------------------------------------

TEST_F(DeleteTest, MakeDirectoryMakesEveryLevelInOneGo)
{
    std::string screen;
    EXPECT_EQ(RunInt([&] { return MakeDirectory(""); }, {Typing("Make Directory:", "A\\B\\C")}), 0);
    EXPECT_TRUE(fs::is_directory(c / "A" / "B" / "C"));
    // An existing directory: message 2119 and the box again, until Esc.
    std::string box;
    // An existing directory does not end the call: after the message the input box returns, and
    // the -1 comes from the Esc that leaves it.
    EXPECT_EQ(RunInt([&] { return MakeDirectory(""); },
                     {Typing("Make Directory:", "A\\B"), {"Directory already exists", KEY_ENTER, Keep(box)},
                      {"Make Directory:", KEY_ESC}}),
              -1);
    EXPECT_NE(box.find("A\\B"), std::string::npos) << box;
    // In a base directory (the tree's F8), less a leading backslash; a host path is
    // taken on the drive that holds it.
    EXPECT_EQ(RunInt([&] { return MakeDirectory("\\A"); }, {Typing("Make Directory:", "\\X")}), 0);
    EXPECT_TRUE(fs::is_directory(c / "A" / "X"));
    // The typed text is a path of the host below d, the directory mapped as D:, so the new
    // directory must appear there and not under the current drive.
    EXPECT_EQ(RunInt([&] { return MakeDirectory(""); }, {Typing("Make Directory:", (d / "host" / "made").string())}),
              0);
    EXPECT_TRUE(fs::is_directory(d / "host" / "made"));
    // A blank field is leaving the box.
    EXPECT_EQ(RunInt([&] { return MakeDirectory(""); }, {{"Make Directory:", KEY_ENTER}}), -1);
}

TEST_F(DeleteTest, MakeDirectoryThatFailsShowsTheBoxAgain)
{
    Os2FailNextCalls(1, ERROR_ACCESS_DENIED, "DosMkDir");
    // No to Retry gives up this attempt only. The input box comes back, and the result is the -1
    // of its Esc, not the error code.
    EXPECT_EQ(RunInt([&] { return MakeDirectory(""); },
                     {Typing("Make Directory:", "NEW"), {"Retry ?", 'N'}, {"Make Directory:", KEY_ESC}}),
              -1);
    EXPECT_FALSE(fs::exists(c / "NEW"));
    // A file of that name is no directory: making it fails the same way.
    Write(c / "FILE", "data");
    // No failure is set up here: the error comes from FILE being a regular file, so no SUB can be
    // made below it. The file's content must survive the attempt.
    EXPECT_EQ(RunInt([&] { return MakeDirectory(""); },
                     {Typing("Make Directory:", "FILE\\SUB"), {"Retry ?", 'N'}, {"Make Directory:", KEY_ESC}}),
              -1);
    EXPECT_EQ(Slurp(c / "FILE"), "data");
}

}  // namespace
