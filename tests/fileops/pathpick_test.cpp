// The target fields' aids: the device-name test and the path list as a pick list.
#include <gtest/gtest.h>

#include <string>

#include "base/pathlist.h"
#include "console/console.h"
#include "fileops/pathpick.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"

namespace {

TEST(IsDeviceName, OnlyBareDeviceNames)
{
    // One digit from 1 to 9 must follow LPT or COM, in either case, and nothing after it: COM3
    // passes, while LPT0, COM10 and LPT1.TXT do not.
    const struct {
        const char* name;
        int result;
    } cases[] = {
        {"LPT1", 1}, {"lpt9", 1}, {"COM3", 1}, {"com1", 1}, {"LPT0", 0}, {"COM10", 0}, {"PRN", 0},
        {"C:\\LPT1", 0}, {"LPT1.TXT", 0}, {"LPT1_LPT2", 0}, {"PT1", 0}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.name), c.result) << c.name;
}

class PathListPick : public testsupport::ProgramScreenTest {};

TEST_F(PathListPick, EnterCopiesTheChosenPathEscKeepsTheBuffer)
{
    PathListClear();
    PathListAdd("D:\\OLDER");
    PathListAdd("C:\\NEWER");
    std::string buffer = "unchanged";
    KeyCode key = 0;
    {
        // The routine runs on the program's thread, so buffer and key are checked only after the
        // block has ended p.
        testsupport::Program p([&] { key = PickFromPathList(buffer); });
        ASSERT_TRUE(vterm::WaitForInput());
        const std::string screen = vterm::Screen();
        EXPECT_NE(screen.find("Path List"), std::string::npos) << screen;
        // The path added last is listed first, with the bar on it, so one Down reaches D:\OLDER.
        EXPECT_LT(screen.find("C:\\NEWER"), screen.find("D:\\OLDER")) << screen;
        testsupport::Type(KEY_DOWN);
        ASSERT_TRUE(vterm::WaitForInput());
        testsupport::Type(KEY_ENTER);
    }
    EXPECT_EQ(buffer, "D:\\OLDER");
    EXPECT_EQ(key, KEY_ENTER);
    {
        testsupport::Program p([&] { key = PickFromPathList(buffer); });
        ASSERT_TRUE(vterm::WaitForInput());
        // The buffer still holds D:\OLDER from the first pick, and Esc must leave that in place.
        testsupport::Type(KEY_ESC);
    }
    EXPECT_EQ(buffer, "D:\\OLDER");
    EXPECT_EQ(key, KEY_ESC);
    PathListClear();
}

}  // namespace
