// Story 0032: edit a file with "E". Without a multiplexer the editor ($VISUAL for the
// default E.EXE) runs in the program's own screen with the file as one argument; when it
// ends the panel is read again. A large file is opened only when the user agrees; an
// editor that is not there is reported.
#include "e2e/programs_fixture.h"

namespace {

using namespace stories;

class EditE2e : public ProgramsE2eTest {
protected:
    void SetUp() override
    {
        ProgramsE2eTest::SetUp();
        if (IsSkipped())
            return;
        // An editor that reports, shows what it edits, waits for a line and leaves a file.
        Script(Bin() / "fake-edit", std::string(kEchoScript) +
                                        "printf 'editing %s\\n' \"$1\"\n"
                                        "read answer\n"
                                        "touch edited.txt\n");
    }
};

TEST_F(EditE2e, Story0032_TheEditorGetsTheNameWholeAndThePanelIsReadAgain)
{
    Write(C() / "MY FILE.TXT", "text\n");
    StartProgram(false, {{"VISUAL", "fake-edit"}});
    ASSERT_TRUE(CursorTo("MY FILE.TXT")) << CaptureText();
    Keys("e");
    ASSERT_TRUE(Shows("editing MY FILE.TXT")) << CaptureText();
    EXPECT_EQ(PaneFormat("#{alternate_on}"), "0");
    const EchoReport e = ReadEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Args(), std::vector<std::string>{"MY FILE.TXT"});
    EXPECT_EQ(std::filesystem::path(e.cwd), std::filesystem::canonical(C()));

    Keys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return PaneFormat("#{alternate_on}") == "1"; }));
    // Read again: the file the editor left is listed, the cursor stays on the file.
    EXPECT_TRUE(e2e::WaitUntil([&] { return ListName(0) == "edited.txt" || ListName(1) == "edited.txt"; }))
        << CaptureText();
    EXPECT_TRUE(e2e::WaitUntil([&] { return Position() >= 1 && ListName(Position() - 1) == "MY FILE.TXT"; })) << CaptureText();
}

TEST_F(EditE2e, Story0032_ALargeFileAsksAndAMissingEditorIsReported)
{
    Write(C() / "big.log", std::string(500001, 'x'));
    StartProgram(false, {{"KYPEDIT", "fake-edit /FS"}});
    ASSERT_TRUE(CursorTo("big.log"));
    Keys("e");
    ASSERT_TRUE(Shows("Filesize greater than 500 KB")) << CaptureText();
    EXPECT_TRUE(Shows("Continue loading ?"));
    Keys("n");
    ASSERT_TRUE(e2e::WaitUntil([&] { return CaptureText().find("Continue loading") == std::string::npos; }));
    EXPECT_FALSE(std::filesystem::exists(Out()));
    Keys("e");
    ASSERT_TRUE(Shows("Continue loading ?"));
    Keys("y");
    ASSERT_TRUE(Shows("editing big.log")) << CaptureText();
    Keys("Enter");
    EXPECT_TRUE(ReadEcho().ran);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(24).find("F10Menu") != std::string::npos; }));

    // The Name of Editor dialog: an editor that is not there.
    Keys("M-o");
    ASSERT_TRUE(Shows("Name of Editor"));
    Keys("n");
    ASSERT_TRUE(Shows("Specify Editor")) << CaptureText();
    Literal("no-such-editor /WIN");
    Keys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return CaptureText().find("Specify Editor") == std::string::npos; }));
    const std::string list = Row(3);
    Keys("e");
    ASSERT_TRUE(Shows("Continue loading ?"));
    Keys("y");
    ASSERT_TRUE(Shows("SYS0002")) << CaptureText();
    Keys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return CaptureText().find("SYS0002") == std::string::npos; }));
    EXPECT_EQ(Row(3), list);
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

}  // namespace
