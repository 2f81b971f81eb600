// The form " File Find " on the virtual terminal: its layout and the values it takes
// from the system, what typing leaves in the parameter block, the fields' refusals
// (drive letters that do not exist, a day 00), host paths in the base path.
#include "find/find_fixture.h"

#include "support/env_guard.h"

namespace {

using namespace findtest;

constexpr std::uint8_t ScanEsc = 0x01, ScanEnter = 0x1C, ScanTab = 0x0F;

// Adds drives A: and B: and a folder two levels deep on C: to the screen fixture, and opens the
// form on the program's thread while the test types into it.
class FindForm : public FindScreen {
protected:
    void SetUp() override
    {
        // Must come first: it creates root_ and the folders of C: and D: that the lines below
        // build on.
        FindScreen::SetUp();
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        fs::create_directories(C() / "DIR" / "SUB");
        // Sets the whole drive table again, C: and D: included, and makes C: current at its root.
        MapDrives("A=" + (root_ / "a").string() + ";B=" + (root_ / "b").string());
        // FindParams outlives a test, so what an earlier one typed has to be cleared.
        ResetFind();
    }
    // Returns when the form waits for a key. The form's result reaches key_ when it closes, so
    // tests read it after Finish.
    void Open() { Run([this] { key_ = FileFindForm(FindParams); }); }
    void Tab(int n = 1)
    {
        for (int i = 0; i < n; ++i) Key('\t', ScanTab);
    }
    static std::string At(int row, int col, int n) { return vterm::Text(row, col, n); }

    // The key that closed the form: 27 for Esc, 13 for Enter.
    int key_ = 0;
};

TEST_F(FindForm, EveryFieldStandsInItsPlaceWithTheValuesOfTheSystem)
{
    // Done before the form opens, because it takes the base path from the current directory at
    // that moment.
    ASSERT_EQ(DosChDir("\\DIR\\SUB"), NO_ERROR);
    Open();
    EXPECT_EQ(testsupport::ColumnOf(3, " File Find "), 34);
    EXPECT_EQ(At(5, 6, 12), "File Mask  :");
    EXPECT_EQ(At(5, 19, 7), "       ");
    EXPECT_EQ(At(5, 29, 16), "Use Basepath:( )");
    EXPECT_EQ(At(5, 46, 28), "\\DIR\\SUB                    ");
    EXPECT_EQ(At(7, 6, 12), "Find String:");
    EXPECT_EQ(At(7, 44, 15), "Ignore Case:(X)");
    EXPECT_EQ(At(9, 6, 22), "Only Current Drive:(X)");
    // Diskettes are blanked out: searched only when typed in.
    EXPECT_EQ(At(9, 31, 34), "Drives: " + std::string("  CD") + std::string(22, ' '));
    // The attributes show all four letters although a reset leaves them blank; the form fills them
    // in.
    EXPECT_EQ(At(11, 6, 60), "Min/Max File Size       Min/Max EA Size   Attributes        ");
    EXPECT_EQ(At(12, 6, 46), "         0          0       0     0       SHRA");
    EXPECT_EQ(At(14, 29, 4), "Date");
    EXPECT_EQ(At(14, 56, 4), "Time");
    EXPECT_EQ(At(15, 6, 64), "Last Write :   .  .            .  .       .  .            .  .  ");
    EXPECT_EQ(At(16, 6, 64), "Last Access:   .  .   <=   <=  .  .       .  .   <=   <=  .  .  ");
    EXPECT_EQ(At(17, 6, 64), "Creation   :   .  .            .  .       .  .            .  .  ");
    Key(27, ScanEsc);
    Finish();
    EXPECT_EQ(key_, 27);
}

TEST_F(FindForm, WhatIsTypedStaysInTheParameterBlock)
{
    Open();
    Text("*.txt");
    Tab();
    Text("x");
    // Two tabs pass over the base path, which keeps the "\" taken from the current directory.
    Tab(2);
    Text("Needle");
    Tab();
    Text("n");
    Tab(2);
    // Z: is no drive; A: is one.
    Text("za");
    Tab();
    // Number fields take digits only, the attributes their four letters.
    Text("50000x00000");
    Tab(2);
    Text("10");
    Tab();
    Text("200");
    Tab();
    // Typed over "SHRA": h replaces S, q is refused, r replaces H, and the two blanks clear R and
    // A, which leaves "HR  ".
    Text("hqr  ");
    Tab();
    // The second 0 of day 00 is refused.
    Text("0010195");
    Tab();
    Text("31.02.26");
    // From the second write date, five tabs pass both write times and both access dates to reach
    // the first access time.
    Tab(5);
    Text("080000");
    Key('\r', ScanEnter);
    Finish();
    EXPECT_EQ(key_, 13);
    EXPECT_EQ(TrimRight(FindParams.mask), "*.TXT");
    EXPECT_TRUE(IsChecked(FindParams.useBasePath));
    EXPECT_EQ(TrimRight(FindParams.basePath), "\\");
    EXPECT_EQ(TrimRight(FindParams.findString), "Needle");
    EXPECT_FALSE(IsChecked(FindParams.ignoreCase));
    EXPECT_TRUE(IsChecked(FindParams.onlyCurrentDrive));
    // One cell for each drive letter. The refused z did not move the cursor, so a fell into the
    // first cell, and B: stays blank.
    EXPECT_EQ(FindParams.drives.substr(0, 4), "A CD");
    EXPECT_EQ(FindParams.minSize, 5000000000ull);
    EXPECT_EQ(FindParams.maxSize, 0u);
    EXPECT_EQ(FindParams.minEaSize, 10u);
    EXPECT_EQ(FindParams.maxEaSize, 200u);
    EXPECT_EQ(FindParams.attributes, "HR  ");
    EXPECT_EQ(FindParams.writtenFrom, "01.01.95");
    EXPECT_EQ(FindParams.writtenTo, "31.02.26");
    EXPECT_EQ(FindParams.accessedTimeFrom, "08.00.00");
    EXPECT_EQ(FindParams.createdFrom, "  .  .  ");
    // Kept for the next opening, but for what the system gives again.
    Open();
    EXPECT_EQ(At(5, 19, 7), "*.TXT  ");
    EXPECT_EQ(At(7, 19, 22), "Needle                ");
    // The A typed before is gone, as the drives are taken from the system at each opening.
    EXPECT_EQ(At(9, 39, 4), "  CD");
    EXPECT_EQ(At(12, 6, 21), "5000000000          0");
    Key(27, ScanEsc);
    Finish();
    EXPECT_EQ(key_, 27);
}

TEST_F(FindForm, AHostPathInTheBasePathBecomesTheDrivePathThatHoldsIt)
{
    Open();
    Text("*");
    Tab();
    Text("x");
    Tab();
    // The fixture maps this host folder as C:, so the part below it becomes the path on that
    // drive.
    Text((C() / "DIR").string());
    Key('\r', ScanEnter);
    Finish();
    EXPECT_EQ(key_, 13);
    EXPECT_EQ(TrimRight(FindParams.basePath), "C:\\DIR");
}

TEST_F(FindForm, AHostPathOnNoDriveIsExplainedAndTheFormComesBack)
{
    Open();
    Text("*");
    Tab();
    Text("x");
    Tab();
    Text("/kyp-find-nowhere/x");
    Key('\r', ScanEnter);
    EXPECT_TRUE(Shows("is on no drive")) << vterm::Screen();
    // Closes the message, not the form, which comes back with the typed path still in its field to
    // be corrected.
    Key('\r', ScanEnter);
    EXPECT_EQ(testsupport::ColumnOf(3, " File Find "), 34);
    EXPECT_EQ(At(5, 46, 19), "/kyp-find-nowhere/x");
    Key(27, ScanEsc);
    Finish();
    EXPECT_EQ(key_, 27);
}

TEST_F(FindForm, F1ShowsTheHelpAtFileFindAndTheFormGoesOn)
{
    testsupport::SavedEnvironment environment{"DPATH"};
    // A section starts with three CD bytes, its number and its title. The blank after the last
    // \xCD also ends the escape; a digit there would be read as part of it.
    WriteFile(D() / "KYP.HLP", " Help\r\n\xCD\xCD\xCD 1  Using the help\r\n text\r\n\xCD\xCD\xCD 16  File Find\r\n"
                                " Ctrl-S in the file panel\r\n");
    ::setenv("DPATH", D().c_str(), 1);
    Open();
    Text("*.c");
    Key(0, 0x3B);  // F1
    EXPECT_EQ(vterm::Text(0, 0, 14), "KYP/2     Help");
    EXPECT_TRUE(Shows("Ctrl-S in the file panel"));
    Key(27, ScanEsc);
    EXPECT_EQ(testsupport::ColumnOf(3, " File Find "), 34);
    // Goes on where typing stopped before the help, so "*.CX" proves that both the text and the
    // cursor survived it.
    Text("x");
    Key('\r', ScanEnter);
    Finish();
    EXPECT_EQ(key_, 13);
    EXPECT_EQ(TrimRight(FindParams.mask), "*.CX");
}

}  // namespace
