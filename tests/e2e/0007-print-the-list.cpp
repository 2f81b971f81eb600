// Story 0007: print the list.
#include "e2e/acceptance_fixture.h"

namespace {

using namespace stories;

TEST_F(AcceptanceTest, Story0007_PrintListWritesOneCrLfLinePerEntry)
{
    StartProgram();
    session_.SendKeys("p");
    ASSERT_TRUE(session_.WaitForText("Print file:")) << session_.CaptureText();
    session_.SendLiteral("C:\\list.prn");
    ASSERT_TRUE(session_.WaitForText("Print file: C:\\list.prn")) << session_.CaptureText();
    session_.SendKeys("Enter");
    // The fixture directory is the program's drive C:, so the typed C:\\list.prn ends up here.
    const std::filesystem::path file = session_.Fixture() / "list.prn";
    // The panel is read again afterwards and lists the new file.
    ASSERT_TRUE(PositionIs("   1/7")) << session_.CaptureText();
    // Six lines, without list.prn itself: the list is the one shown before the panel was read
    // again. A directory has "d" and a backslash before its name, a file a dot and a blank, which
    // keeps the names in one column.
    const std::string expected =
        " 5.07.95   9.05.08      0              0  d.....  \\docs\r\n"
        " 5.07.95   9.05.08      0              6  ......   a.txt\r\n"
        " 5.07.95   9.05.08      0             10  ......   b.txt\r\n"
        " 5.07.95   9.05.08      0      1,234,567  ......   big.bin\r\n"
        " 5.07.95   9.05.08      0            300  ......   notes.TXT\r\n"
        " 5.07.95   9.05.08      0              3  ......   readme\r\n";
    // The file is read only after the count went from 6 to 7, which shows that it exists.
    EXPECT_EQ(e2e::ReadFile(file), expected);

    // Ctrl+P with nothing marked: message 2104 and no file.
    session_.SendKeys("C-p");
    ASSERT_TRUE(session_.WaitForText("No entries selected")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("No entries selected") == std::string::npos; }));
    // With the message closed, no prompt for a file name may follow.
    EXPECT_FALSE(session_.CaptureText().find("Print file:") != std::string::npos);
    Quit();
}

}  // namespace
