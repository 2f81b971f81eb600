// Story 0020: see the extended attributes of a file: X opens the EA viewer, F2 shows the
// data as characters instead of hexadecimal, Esc goes back to the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/tmux_harness.h"

namespace {

TEST(Story0020, XShowsTheEasF2SwitchesTheDataEscGoesBack)
{
    if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    // The shell's "command -v" gives a nonzero exit code when the tool is not found; without it
    // the attribute can't be set up.
    if (e2e::RunCommand("command -v setfattr").exitCode != 0) GTEST_SKIP() << "setfattr (package attr) is missing";
    e2e::TmuxSession session;
    const std::filesystem::path file = session.Fixture() / "notes.txt";
    // The temporary stream is closed at the end of this statement, so the file exists when
    // setfattr runs on it.
    std::ofstream(file) << "some notes\n";
    // The text EA ".COMMENTS" of type 0xFFFD: "Hello".
    ASSERT_EQ(e2e::RunCommand("setfattr -n user..COMMENTS -v 0xfdff050048656c6c6f " + e2e::Quote(file.string()))
                  .exitCode,
              0);
    ASSERT_TRUE(session.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(session.WaitForText("F10Menu")) << session.CaptureText();
    ASSERT_TRUE(session.WaitForText("notes.txt")) << session.CaptureText();

    session.SendKeys("x");
    ASSERT_TRUE(session.WaitForText("EA Data: C:\\notes.txt")) << session.CaptureText();
    // One capture serves all the checks below, so they judge the same screen.
    const std::string hex = session.CaptureText();
    EXPECT_NE(hex.find("EA Count:   1   EA Length:    27 Bytes"), std::string::npos) << hex;
    // Linux keeps the attribute under the prefix "user.", which the viewer leaves out; hence the
    // two dots in user..COMMENTS.
    EXPECT_NE(hex.find("NAME: .COMMENTS"), std::string::npos) << hex;
    EXPECT_NE(hex.find("TYPE: Length preceded ASCII"), std::string::npos) << hex;
    // The raw value is shown whole, low byte first: FD FF is the type 0xFFFD, 05 00 the length 5,
    // and the last five bytes spell Hello.
    EXPECT_NE(hex.find("DATA: FD FF 05 00 48 65 6C 6C 6F"), std::string::npos) << hex;
    // The key's label names the form F2 would switch to, so ASCII here means that hexadecimal is
    // showing.
    EXPECT_NE(hex.find("F2 ASCII"), std::string::npos) << hex;

    session.SendKeys("F2");
    // The changed label shows that the screen was drawn anew before Hello is looked for.
    ASSERT_TRUE(session.WaitForText("F2 HEX")) << session.CaptureText();
    EXPECT_NE(session.CaptureText().find("Hello"), std::string::npos) << session.CaptureText();

    session.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session.CaptureText().find("EA Data") == std::string::npos; }))
        << session.CaptureText();
    EXPECT_TRUE(session.WaitForText("F10Menu")) << session.CaptureText();
    EXPECT_NE(session.CaptureText().find("notes.txt"), std::string::npos);

    session.SendKeys("M-x");
    EXPECT_TRUE(session.WaitForText("exit=0")) << session.CaptureText();
}

}  // namespace
