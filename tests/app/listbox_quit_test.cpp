// The list box's "Q" asks the program's quit question; declining it keeps the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "console/console.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"
#include "ui/listbox.h"

namespace {

using testsupport::Program;
using testsupport::Type;

class ListBoxQuit : public testsupport::ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        JoinSubsystems();
        ClearScreen(0x07);
    }
};

// Types a key and waits until the program asks for input again, so the screen can be checked. A
// failed wait is recorded but returns only from Step; the test body goes on.
void Step(KeyCode key)
{
    Type(key);
    ASSERT_TRUE(vterm::WaitForInput());
}

TEST_F(ListBoxQuit, QuitQuestionDeclinedKeepsTheList)
{
    const std::vector<std::string> texts = {"Item 1", "Item 2", "Item 3"};
    int result = 0;
    Program program([&] {
        ListBox l;
        // An untyped pointer: drawLine must cast it back to exactly this vector type.
        l.items = &texts;
        l.count = 3;
        l.left = 10;
        l.right = 40;
        l.top = 5;
        l.bottom = 15;
        l.attr = 0x07;
        l.barAttr = 0x70;
        l.drawLine = [](ListBox& list, int item, int row, int col, std::uint8_t attr) {
            const auto& lines = *static_cast<const std::vector<std::string>*>(list.items);
            const std::uint8_t old = SetAttr(attr);
            // Items count from 1, the vector from 0; the field is 40 - 10 = 30 wide.
            PutField(lines[item - 1], row, col, list.right - list.left);
            SetAttr(old);
        };
        result = RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    Step('q');
    EXPECT_NE(vterm::Screen().find("Quit KYP/2   ?"), std::string::npos);
    Step('N');
    EXPECT_EQ(vterm::Screen().find("Quit KYP/2"), std::string::npos);
    // The selection bar is still on the first item.
    int barRow = -1;
    // Only the bar has attribute 0x70, so column 11, just inside the left edge, tells its row; -1
    // means no bar.
    for (int row = 5; row < 15; ++row)
        if (vterm::Attr(row, 11) == 0x70) barRow = row;
    ASSERT_GE(barRow, 0);
    EXPECT_NE(vterm::Line(barRow).find("Item 1"), std::string::npos);
    // Type, not Step: Esc ends the list, and result is read only after Finish.
    Type(KEY_ESC);
    program.Finish();
    EXPECT_EQ(result, 27);
}

}  // namespace
