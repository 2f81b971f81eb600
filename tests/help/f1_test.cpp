// F1 from the modes: the file panel's key and the Help menu's entry show the help; the
// Help menu of every mode with bars gives the mode KEY_F1, which its loop hands to
// ShowHelp.
#include "panel/commands_test_fixture.h"

#include <fstream>

#include "help/help.h"
#include "support/env_guard.h"
#include "support/screen_test_support.h"
#include "ui/menu.h"

namespace {

using namespace paneltest;

const std::string HelpText = " Help for the test\r\n\xCD\xCD\xCD 1  Using the help\r\n text\r\n";

class HelpFromThePanel : public PanelProgram {
protected:
    void SetUp() override
    {
        PanelProgram::SetUp();
        std::ofstream(D() / "KYP.HLP", std::ios::binary) << HelpText;
        ::setenv("DPATH", D().c_str(), 1);
    }
    testsupport::SavedEnvironment environment_{"DPATH"};
};

TEST_F(HelpFromThePanel, F1AndTheHelpMenuShowTheHelp)
{
    WriteFile(C() / "a.txt", "a");
    Start({});
    const std::string panel = vterm::Screen();
    Key(0, 0x3B);  // F1
    EXPECT_EQ(vterm::Text(0, 0, 14), "KYP/2     Help");
    EXPECT_EQ(testsupport::Trim(vterm::Text(2, 2, 40)), " Help for the test");
    Key(KEY_ESC, 0x01);
    EXPECT_EQ(vterm::Screen().substr(80), panel.substr(80));  // the clock may have moved
    Key(0, 0x23, KBDSTF_ALT);  // Alt+H: the Help menu
    ASSERT_NE(vterm::Screen().find("Help Screen"), std::string::npos);
    Key(KEY_ENTER, 0x1C);
    EXPECT_EQ(vterm::Text(0, 0, 14), "KYP/2     Help");
    Key(KEY_ESC, 0x01);
    EXPECT_NE(vterm::Screen().find("a.txt"), std::string::npos);
}

class HelpMenuOfEveryMode : public testsupport::ProgramScreenTest {};

TEST_F(HelpMenuOfEveryMode, GivesF1)
{
    JoinSubsystems();
    for (int mode : {MODE_FILE_PANEL, MODE_TREE, MODE_VIEWER, MODE_LISTS, MODE_HEX_EDIT}) {
        SCOPED_TRACE(mode);
        testsupport::QueueKey(KEY_ALT_H);
        testsupport::QueueKey(KEY_ENTER);
        MouseEvent event{};
        EXPECT_EQ(GetCommand(mode, "@!", event, 0), KEY_F1);
        testsupport::QueueKey(KEY_ALT_H);
        testsupport::QueueKey('H');
        EXPECT_EQ(GetCommand(mode, "@!", event, 0), KEY_F1);
    }
}

}  // namespace
