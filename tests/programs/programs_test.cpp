// What the program commands decide before anything runs: the session for each
// application type and screen choice, the editor command taken apart, the program
// list, and the extension table.
#include <gtest/gtest.h>

#include <string>

#include "base/config.h"
#include "os2/dossession.h"
#include "programs/editor.h"
#include "programs/exec.h"

namespace {

// Puts its text in place of the global ConfigText for as long as the object lives. Objects must
// end in the reverse of the order they began, as nested scopes do, so that each one puts back the
// pointer it found.
class ConfigFromText {
public:
    // old_ takes the previous pointer in the initializer list, before the body overwrites
    // ConfigText. The pointer set here leads into text_, so it is good only while this object
    // lives.
    explicit ConfigFromText(std::string text) : text_(std::move(text)), old_(ConfigText) { ConfigText = text_.c_str(); }
    ~ConfigFromText() { ConfigText = old_; }
    // A copy would have its own text_ while ConfigText still pointed into the first object's, and
    // both destructors would write the global.
    ConfigFromText(const ConfigFromText&) = delete;
    ConfigFromText& operator=(const ConfigFromText&) = delete;

private:
    std::string text_;
    const char* old_;
};

TEST(SessionPlan, EachApplicationTypeAndChoice)
{
    const struct {
        const char* what;
        std::uint16_t appType;
        int choice;
        const char* pgmName;
        const char* pgmInputs;
        std::uint16_t sessionType;
        bool rememberGiven;
    } cases[] = {
        {"window compatible, Return", FAPPTYP_WINDOWCOMPAT, SCREEN_DEFAULT, "prog", "a \"b c\"", SSF_TYPE_WINDOWABLEVIO,
         false},
        {"window compatible, Alt-W", FAPPTYP_WINDOWCOMPAT, SCREEN_WINDOWED, "prog", "a \"b c\"",
         SSF_TYPE_WINDOWABLEVIO, false},
        {"window compatible, Alt-F", FAPPTYP_WINDOWCOMPAT, SCREEN_FULL, "prog", "a \"b c\"", SSF_TYPE_FULLSCREEN, false},
        {"not window compatible", FAPPTYP_NOTWINDOWCOMPAT, SCREEN_WINDOWED, "prog", "a \"b c\"", SSF_TYPE_FULLSCREEN,
         false},
        {"not specified", FAPPTYP_NOTSPEC, SCREEN_FULL, "prog", "a \"b c\"", SSF_TYPE_DEFAULT, false},
        {"PM: started directly, by its type", FAPPTYP_WINDOWAPI, SCREEN_FULL, "prog", "a \"b c\"", SSF_TYPE_DEFAULT,
         true},
        {"DOS, Return", FAPPTYP_DOS, SCREEN_DEFAULT, "prog", "a \"b c\"", SSF_TYPE_WINDOWEDVDM, false},
        {"DOS, Alt-F", FAPPTYP_DOS, SCREEN_FULL, "prog", "a \"b c\"", SSF_TYPE_VDM, false},
        {"Windows, Return", FAPPTYP_WINDOWSPROT, SCREEN_DEFAULT, "WINOS2.COM", "/C 'prog' 'a' 'b c'",
         SSF_TYPE_SEAMLESSCOMMON, true},
        {"Windows 3.1, Alt-F", FAPPTYP_WINDOWSPROT31, SCREEN_FULL, "WINOS2.COM", "/C 'prog' 'a' 'b c'", SSF_TYPE_VDM,
         true},
    };
    for (const auto& c : cases) {
        // Program and arguments are the same for each row, so a difference comes from the type or
        // the choice alone. For the Windows types the command moves into the inputs of WINOS2.COM:
        // a "b c" is split into the words a and b c, each then put in single quotes.
        const SessionPlan plan = PlanSession("prog", "a \"b c\"", c.appType, c.choice);
        EXPECT_EQ(plan.pgmName, c.pgmName) << c.what;
        EXPECT_EQ(plan.pgmInputs, c.pgmInputs) << c.what;
        EXPECT_EQ(plan.sessionType, c.sessionType) << c.what;
        EXPECT_EQ(plan.rememberGiven, c.rememberGiven) << c.what;
    }
    // A name in the "/C" text is a quoted word for the shell, never code.
    EXPECT_EQ(PlanSession("p", "\"$(touch X);'q'\"", FAPPTYP_WINDOWSPROT, 0).pgmInputs,
              "/C 'p' '$(touch X);'\\''q'\\'''");
}

TEST(EditorCommand, TakenApart)
{
    const struct {
        const char* command;
        const char* program;
        const char* arguments;
        // 0 without a switch, 1 for /FS, 2 for /WIN, 3 for /PM. With two switches the higher
        // number wins in either order, and case is ignored. Only a whole word after the program
        // counts: /PMX stays an argument, and ed/FS is a program name.
        int mode;
    } cases[] = {
        {"EPM.EXE /PM", "EPM.EXE", "", 3},
        {"T.EXE /FS", "T.EXE", "", 1},
        {"X /FS /WIN", "X", "", 2},
        {"X /WIN /FS", "X", "", 2},
        {"X /pm /fs", "X", "", 3},
        {"/usr/bin/vim", "/usr/bin/vim", "", 0},
        {"/usr/bin/vim /FS", "/usr/bin/vim", "", 1},
        {"vim -p", "vim", "-p", 0},
        {"Vim -p /WIN", "Vim", "-p", 2},
        {"emacsclient --tty -a \"\"", "emacsclient", "--tty -a \"\"", 0},
        {"\"/opt/My Editor/ed\" \"a b\"", "/opt/My Editor/ed", "\"a b\"", 0},
        {"ed /PMX", "ed", "/PMX", 0},
        {"ed/FS", "ed/FS", "", 0},
        {"/FS", "/FS", "", 0},
        {"", "", "", 0},
        {"   ", "", "", 0},
    };
    for (const auto& c : cases) {
        const EditorCall call = ParseEditorCommand(c.command);
        EXPECT_EQ(call.program, c.program) << c.command;
        EXPECT_EQ(call.arguments, c.arguments) << c.command;
        EXPECT_EQ(call.mode, c.mode) << c.command;
    }
}

TEST(EditorCommand, KypEditThenTheEditorSectionThenTheDefault)
{
    const char* saved = std::getenv("KYPEDIT");
    // A copy, because the setenv and unsetenv calls below may invalidate the text getenv returned.
    // After them saved serves only as a null test.
    const std::string keep = saved ? saved : "";
    // The section's line is the command as it stands: the "=" inside it does not split it, and /FS
    // is still there in the expected result.
    ConfigFromText ini("[Editor]\r\n/usr/local/bin/emacsclient --tty --alternate-editor= /FS\r\n");
    const struct {
        const char* kypedit;  // null: unset
        const char* expected;
    } cases[] = {
        {"EPM.EXE /PM", "EPM.EXE /PM"},
        {"  ", "/usr/local/bin/emacsclient --tty --alternate-editor= /FS"},
        {nullptr, "/usr/local/bin/emacsclient --tty --alternate-editor= /FS"},
    };
    for (const auto& c : cases) {
        // The command found is kept between calls, so without this each row after the first would
        // get the first row's answer.
        ResetEditor();
        if (c.kypedit)
            setenv("KYPEDIT", c.kypedit, 1);
        else
            unsetenv("KYPEDIT");
        EXPECT_EQ(EditorCommandForRun(), c.expected) << (c.kypedit ? c.kypedit : "unset");
    }
    {
        // Hides ini until the block ends. KYPEDIT is still unset from the last row, so neither
        // source gives a command and the default is left.
        ConfigFromText none("[Misc]\r\n");
        ResetEditor();
        EXPECT_EQ(EditorCommandForRun(), "E.EXE /PM");
        // Found once, it stays for the run.
        setenv("KYPEDIT", "Q.EXE", 1);
        EXPECT_EQ(EditorCommandForRun(), "E.EXE /PM");
    }
    // Drops the command kept above, so that a later test does not inherit E.EXE.
    ResetEditor();
    if (saved)
        setenv("KYPEDIT", keep.c_str(), 1);
    else
        unsetenv("KYPEDIT");
}

TEST(ProgramList, StartsWithTheCommandProcessorsAndKeepsItsOrder)
{
    // The list is global, so the test starts from its initial state and returns to it at the end.
    // Entries are read from index 1.
    ResetPrograms();
    EXPECT_EQ(ProgramList[1], "CMD.EXE");
    EXPECT_EQ(ProgramList[2], "COMMAND.COM");
    EXPECT_EQ(ProgramList[3], "WINOS2.COM");
    EXPECT_EQ(ProgramList[4], "");
    EXPECT_EQ(ExecRelated, 1);

    RememberProgram("prog");
    EXPECT_EQ(ProgramList[1], "prog");
    EXPECT_EQ(ProgramList[2], "CMD.EXE");
    // A program already there, in any case, does not reorder the list.
    RememberProgram("command.com");
    // Matches the entry "prog", whose position and spelling both stay.
    RememberProgram("PROG");
    EXPECT_EQ(ProgramList[1], "prog");
    EXPECT_EQ(ProgramList[3], "COMMAND.COM");

    for (int i = 0; i < 30; ++i)
        RememberProgram("p" + std::to_string(i));
    // Each new name goes to the front, so after p0 to p29 entry k holds p(30 - k): entry 24 is p6.
    EXPECT_EQ(ProgramList[1], "p29");
    EXPECT_EQ(ProgramList[24], "p6");  // 24 entries; the oldest fall off

    RememberProgram(std::string(400, 'x'));
    // The 400 characters are cut to the limit, not refused.
    EXPECT_EQ(ProgramList[1].size(), PROGRAM_TEXT);
    ResetPrograms();
    EXPECT_EQ(ProgramList[1], "CMD.EXE");
    EXPECT_EQ(ProgramList[5], "");
}

TEST(ExtensionTable, TheTextAfterTheLastDotOfTheName)
{
    ConfigFromText ini("[Ext]\r\nTXT = E.EXE , -x ,\r\ncmd=viewer\r\nBAK=,a,b\r\ngz=zcat,-c,| less\r\n");
    const struct {
        const char* name;
        bool found;
        const char* program;
        const char* before;
        const char* after;
    } cases[] = {
        {"README.TXT", true, "E.EXE", "-x", ""},
        {"readme.txt", true, "E.EXE", "-x", ""},
        {"C:\\DOCS\\A.B\\README.TXT", true, "E.EXE", "-x", ""},
        {"REPORT.CMD.BAK", false, "", "a", "b"},  // no program: no association
        {"script.cmd", true, "viewer", "", ""},
        {"a.tar.gz", true, "zcat", "-c", "| less"},
        {"Makefile", false, "", "", ""},
        {"C:\\A.TXT\\Makefile", false, "", "", ""},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so no field can be left over from the row before.
        Association a;
        EXPECT_EQ(FindAssociation(c.name, a), c.found) << c.name;
        EXPECT_EQ(a.program, c.program) << c.name;
        // Checked for failed lookups too: the BAK row returns false and still fills in before and
        // after, so the result, not the fields, tells whether there is an association.
        EXPECT_EQ(a.before, c.before) << c.name;
        EXPECT_EQ(a.after, c.after) << c.name;
    }
    EXPECT_EQ(FileExtension("REPORT.CMD.BAK"), "BAK");
    // A leading dot counts like any other, so the whole rest of the name is the extension.
    EXPECT_EQ(FileExtension(".profile"), "profile");
    EXPECT_EQ(FileExtension("noext"), "");
}

}  // namespace
