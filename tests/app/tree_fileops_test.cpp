// The tree view's directory commands as the program joins them: D, R, F7, Shift+F7
// and F8 in the tree run the file operations' own boxes and change the real folders.
#include "panel/commands_test_fixture.h"

#include <set>

#include "console/keys.h"

namespace {

using namespace paneltest;

class TreeFileCommands : public PanelProgram {
protected:
    static bool Shows(const std::string& text)
    {
        return testsupport::WaitFor([&] { return vterm::Screen().find(text) != std::string::npos; });
    }
    static void Press(KeyCode key)
    {
        testsupport::Type(key);
        ASSERT_TRUE(Idle());
    }
    static void TypeText(const std::string& text)
    {
        for (char ch : text) Press(static_cast<KeyCode>(static_cast<unsigned char>(ch)));
    }
    // The names in a folder as they stand on the disk (case and all).
    static std::set<std::string> Names(const fs::path& dir)
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(TreeFileCommands, MakeRenameCaseAndDeleteInTheTree)
{
    WriteFile(C() / "work" / "old" / "file.txt", "data");
    Start({});
    Press(KEY_ALT_T);
    ASSERT_TRUE(Shows("work")) << vterm::Screen();
    Press(KEY_HOME);
    Press(KEY_RIGHT);  // from the root to its one directory

    // F8: every missing level below the cursor's directory, each with its box.
    Press(KEY_F8);
    ASSERT_TRUE(Shows("Make Directory:")) << vterm::Screen();
    TypeText("new\\deep");
    Press(KEY_ENTER);
    EXPECT_TRUE(testsupport::WaitFor([&] { return fs::is_directory(C() / "work" / "new" / "deep"); }))
        << vterm::Screen();
    EXPECT_TRUE(Shows("new")) << vterm::Screen();

    // R: the name box with the old name; the tree's node takes the new one.
    Press('R');
    ASSERT_TRUE(Shows("Old Name: work")) << vterm::Screen();
    ASSERT_TRUE(Shows("New Name:"));
    Press(KEY_HOME);
    Press(KEY_CTRL_Y);
    TypeText("Proj");
    Press(KEY_ENTER);
    EXPECT_TRUE(testsupport::WaitFor([&] { return Names(C()) == std::set<std::string>{"Proj"}; })) << vterm::Screen();
    EXPECT_EQ(ReadFile(C() / "Proj" / "old" / "file.txt"), "data");

    // F7 and Shift+F7: the case of the name, after their questions.
    Press(KEY_F7);
    ASSERT_TRUE(Shows("Rename to upper case  ?")) << vterm::Screen();
    Press('Y');
    EXPECT_TRUE(testsupport::WaitFor([&] { return Names(C()) == std::set<std::string>{"PROJ"}; })) << vterm::Screen();
    Press(KEY_SHIFT_F7);
    ASSERT_TRUE(Shows("Rename to lower case  ?")) << vterm::Screen();
    Press('Y');
    EXPECT_TRUE(testsupport::WaitFor([&] { return Names(C()) == std::set<std::string>{"proj"}; })) << vterm::Screen();

    // D: No keeps the directory; Yes removes it with everything in it.
    Press('D');
    ASSERT_TRUE(Shows("Delete directory including all files ?")) << vterm::Screen();
    Press('N');
    EXPECT_TRUE(fs::exists(C() / "proj" / "old" / "file.txt"));
    Press('D');
    ASSERT_TRUE(Shows("Delete directory including all files ?")) << vterm::Screen();
    Press('Y');
    EXPECT_TRUE(testsupport::WaitFor([&] { return fs::is_empty(C()); })) << vterm::Screen();
    Press(KEY_ESC);
}

}  // namespace
