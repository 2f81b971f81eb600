// Pasted text is never a command: in the file panel a paste is dropped with a beep, and
// the keys typed after it act as usual.
#include "panel/commands_test_fixture.h"

namespace {

using namespace paneltest;

class PasteInThePanel : public PanelProgram {};

TEST_F(PasteInThePanel, IsDroppedWithABeep)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(C() / name, name);
    Start({});
    ASSERT_EQ(vterm::Text(2, 50, 6), "   1/3");
    auto rows = [] {
        std::string text;
        for (int row = 1; row < 25; ++row) text += vterm::Line(row) + "\n";
        return text;
    };
    const std::string before = rows();
    const std::size_t bells = vterm::Output().size();
    // "t" would mark, "T" too, Space would mark, "." would leave the directory.
    vterm::Paste("tT .\n?d");
    // The sentinel: Down moves the bar, so everything before it has been read.
    Key(0, ScanDown);
    ASSERT_TRUE(WaitFor([] { return vterm::Text(2, 50, 6) == "   2/3"; })) << vterm::Screen();
    Key(0, ScanUp);
    ASSERT_TRUE(WaitFor([] { return vterm::Text(2, 50, 6) == "   1/3"; })) << vterm::Screen();
    EXPECT_EQ(rows(), before);
    EXPECT_NE(vterm::Output().find('\a', bells), std::string::npos);
    // Typed, the same key marks.
    Key('t', 0x14);
    ASSERT_TRUE(WaitFor([] { return vterm::Char(3, 0) == 0x10; })) << vterm::Screen();
}

}  // namespace
