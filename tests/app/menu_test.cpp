// The menu bar, the pull-down menus and the key bars on the virtual terminal: the bars of
// every mode as drawn, the walk through the menus with keys and the mouse, switches and
// their check mark.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "app/app.h"
#include "os2/codepage.h"
#include "os2/kbd.h"
#include "os2/vterm.h"
#include "fileops/confirm.h"
#include "panel/display.h"
#include "panel/views.h"
#include "support/screen_test_support.h"
#include "ui/box.h"
#include "ui/menu.h"

namespace {

enum : KeyCode {
    ALT_F = 289,
    ALT_D = 288,
    ALT_I = 279,
    ALT_S = 287,
    ALT_M = 306,
    ALT_H = 291,
    CTRL_X = 24,
    CTRL_ENTER = 10,
};

// The label as shown: without its "~".
std::string Visible(const std::string& label)
{
    std::string text;
    for (char ch : label)
        if (ch != '~') text += ch;
    return text;
}

// text padded with blanks to width.
std::string Pad(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

std::string Repeat(const char* piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

using testsupport::QueueKey;
using testsupport::QueueKeys;

void QueueMouse(int row, int col, std::uint16_t fs)
{
    MouseEvent event{};
    event.fs = fs;
    event.time = 1000;
    event.row = static_cast<std::uint16_t>(row);
    event.col = static_cast<std::uint16_t>(col);
    PutMouseEvent(event);
}

KeyCode Command(int mode)
{
    MouseEvent event{};
    return GetCommand(mode, "", event, 0);
}

MenuNode* FindNode(int mode, KeyCode key)
{
    for (MenuNode* node = MenuChainOf(mode); node; node = node->next)
        if (node->key == key && !(node->flags & MF_TITLE)) return node;
    return nullptr;
}

// The screen, colours and queues of a fresh program; the file panel's settings off.
class MenuTest : public testsupport::ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        JoinSubsystems();
        SetActiveCodePage(437);
        SetCheckMark();
        SplitScreen = false;
        ShowEaSizes = false;
        ConfirmOn = true;
        ClearKeyBar();
    }
};

// A mode loop on a thread of its own, with the keyboard and mouse threads running, while
// the test types, clicks and reads the screen. Each GetCommand result is recorded until
// Finish, which closes whatever is still open and ends the loop.
class ModeLoop {
public:
    explicit ModeLoop(int mode, std::function<void(KeyCode)> onKey = {})
        : thread_([this, mode, onKey] {
              vterm::RunProgram([this, mode, onKey] {
                  StartKbdThread();
                  SetupMouse(0, 0);
                  for (;;) {
                      MouseEvent event{};
                      const KeyCode key = GetCommand(mode, "", event, 0);
                      if (stop_) break;
                      if (onKey) onKey(key);
                      std::lock_guard<std::mutex> lock(mutex_);
                      results_.push_back(key);
                  }
              });
          })
    {
    }
    ~ModeLoop() { Finish(); }

    std::vector<KeyCode> Results()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }
    void Finish()
    {
        if (!thread_.joinable()) return;
        stop_ = true;
        for (int i = 0; i < 3; ++i) vterm::TypeKey(27, 0x01);  // submenu, menu, loop
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<KeyCode> results_;
    std::thread thread_;
};

void TypeCode(KeyCode key)
{
    if (key >= 256) vterm::TypeKey(0, static_cast<std::uint8_t>(key - 256));
    else vterm::TypeKey(static_cast<std::uint8_t>(key), 0);
}

// ---- The bars as drawn ----------------------------------------------------------------------

struct BarsCase {
    int mode;
    const char* menuBar;  // row 0
    const char* keyBar;   // row 24
};

const BarsCase kBars[] = {
    {1, "  File  Disk  Options  Switches  Marked  Help",
     " ESC ? Mask . Parent L Drive Alt-Tree Copy Del Edit Move View F5Refresh F10Menu"},
    {2, "  Quit  Disk  Options  Switches  Directory  Help",
     " ESC \\Root Zoom F2 Size Mode L Drive Print Find Next Find Del PgUp PgDn F10Menu"},
    {3, "  File  Options  Switches  Help",
     "   ESC   F2 Mode   Edit   Find   Next Find    HOME     END    F10Menu"},
    {5, "  Quit  Disk  Options  Directory  Help",
     " ESC Ctrl-HOME Ctrl-END \u2191\u2193 \u2190\u2192 Scroll L Drive Find Next Find Sort Zoom F10Menu"},
    {6, "  File  Options  Switches  Help",
     "  ESC  TAB Hex/Ascii  F4 Save  HOME Begin of Line  END End of Line  F10Menu"},
};

TEST_F(MenuTest, EveryModeDrawsItsMenuBarAndKeyBar)
{
    for (const BarsCase& c : kBars) {
        SCOPED_TRACE(c.mode);
        ClearScreen(0x07);
        ClearKeyBar();
        QueueKey('q');
        EXPECT_EQ(Command(c.mode), 'q');
        EXPECT_EQ(vterm::Line(0), c.menuBar);
        EXPECT_EQ(vterm::Line(24), c.keyBar);
        EXPECT_EQ(MenuShownMode(), c.mode);

        // Titles in AttrMenuBar with their hotkey letter in AttrMenuHot.
        EXPECT_EQ(vterm::Attr(0, 0), AttrMenuBar);
        EXPECT_EQ(vterm::Attr(0, 79), AttrMenuBar);
        for (MenuNode* node = MenuChainOf(c.mode); node; node = node->next) {
            if (!(node->flags & MF_TITLE)) continue;
            const std::size_t tilde = node->label.find('~');
            for (int i = 0; i < node->width; ++i)
                EXPECT_EQ(vterm::Attr(0, node->col + i), i == static_cast<int>(tilde) ? AttrMenuHot : AttrMenuBar)
                    << node->label << " cell " << i;
        }
        // Key-bar items in AttrButton on a row of AttrPanel; every item is clickable where
        // it is drawn.
        EXPECT_EQ(vterm::Attr(24, 0), AttrPanel);
        for (Button* item = KeyBarOf(c.mode); item; item = item->next) {
            EXPECT_EQ(item->top, 24);
            EXPECT_EQ(item->bottom, 24);
            EXPECT_EQ(vterm::Attr(24, item->left), AttrButtonHot) << item->label;
            EXPECT_EQ(vterm::Attr(24, item->right + 1), AttrPanel) << item->label;
        }
    }
}

TEST_F(MenuTest, KeyBarHotkeyPartsFollowTheMarkup)
{
    QueueKey('q');
    Command(1);
    // "~ESC~": all three letters; "~? Mask": only "?"; "~Alt-T~ree": "Alt-T".
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(vterm::Attr(24, col), AttrButtonHot);
    EXPECT_EQ(vterm::Attr(24, 5), AttrButtonHot);
    EXPECT_EQ(vterm::Attr(24, 6), AttrButton);
    for (int col = 29; col <= 33; ++col) EXPECT_EQ(vterm::Attr(24, col), AttrButtonHot);
    EXPECT_EQ(vterm::Attr(24, 34), AttrButton);
}

TEST_F(MenuTest, BarsAreDrawnOnlyWhenTheModeChangesAndKeepTheCursor)
{
    SetCursor(7, 9);
    QueueKey('q');
    Command(1);
    EXPECT_EQ(vterm::Cursor().row, 7);
    EXPECT_EQ(vterm::Cursor().col, 9);

    // Something covers the key bar; the same mode does not draw it again...
    PutStrAt("covered", 24, 0);
    QueueKey('q');
    Command(1);
    EXPECT_EQ(vterm::Text(24, 0, 7), "covered");
    // ...until a dialog clears it.
    ClearKeyBar();
    EXPECT_EQ(MenuShownMode(), 0);
    EXPECT_EQ(vterm::Line(24), "");
    QueueKey('q');
    Command(1);
    EXPECT_EQ(vterm::Text(24, 0, 4), " ESC");
}

TEST_F(MenuTest, MenuBarNormalRemovesAHighlightAndForgetsTheMode)
{
    QueueKey('q');
    Command(2);
    SetAttrRect(0, 1, 0, 6, AttrMenuSel);
    MenuBarNormalClearKeys();
    for (int col = 0; col < 80; ++col) EXPECT_EQ(vterm::Attr(0, col), AttrMenuBar);
    EXPECT_EQ(vterm::Line(0), "  Quit  Disk  Options  Switches  Directory  Help");
    EXPECT_EQ(vterm::Line(24), "");
    EXPECT_EQ(MenuShownMode(), 0);
}

TEST_F(MenuTest, ModesWithoutTablesHaveNoBarsAndReadPlainEvents)
{
    QueueMouse(5, 5, 0);  // a release: GetEvent gives it, mode 0 passes it on
    MouseEvent event{};
    EXPECT_EQ(GetCommand(0, "", event, 0), 0);
    EXPECT_EQ(event.row, 5);
    QueueKey(KEY_F10);
    EXPECT_EQ(GetCommand(4, "", event, 0), KEY_F10);
    EXPECT_EQ(vterm::Line(0), "");
    EXPECT_EQ(vterm::Line(24), "");
    EXPECT_EQ(MenuChainOf(4), nullptr);
    EXPECT_EQ(KeyBarOf(0), nullptr);

    // After the file panel's bars, a plain list still gets plain events.
    QueueKey('q');
    Command(1);
    ClearKeyBar();
    QueueKey(KEY_F10);
    EXPECT_EQ(GetCommand(0, "", event, 0), KEY_F10);
}

TEST_F(MenuTest, ReleasesAreSkippedAndATimeOutStillEnds)
{
    MouseEvent event{};
    QueueMouse(5, 5, 0);
    QueueKey('x');
    EXPECT_EQ(GetCommand(1, "", event, 0), 'x');

    QueueMouse(5, 5, 0);
    EXPECT_EQ(GetCommand(1, "", event, 50), 0);
    EXPECT_EQ(event.fs, 0);
    EXPECT_EQ(event.row, 0);
    EXPECT_EQ(event.time, 0u);

    // A press that is not on a title or key-bar item reaches the caller unchanged.
    QueueMouse(12, 30, MOUSE_BN1_DOWN);
    EXPECT_EQ(GetCommand(1, "", event, 0), 0);
    EXPECT_EQ(event.fs, MOUSE_BN1_DOWN);
    EXPECT_EQ(event.row, 12);
}

// ---- Walking the menus with keys -----------------------------------------------------------

struct WalkCase {
    int mode;
    std::vector<KeyCode> keys;
    KeyCode result;
    const char* what;
};

const WalkCase kWalks[] = {
    {1, {KEY_F10, KEY_ENTER}, 67, "F10 Enter is the first entry of the first menu"},
    {1, {'C'}, 67, "typing the key"},
    {1, {KEY_F10, 'm'}, 77, "a hot letter in either case"},
    {1, {KEY_F10, KEY_DOWN, KEY_DOWN, KEY_ENTER}, 71, "Down moves"},
    {1, {KEY_F10, KEY_UP, KEY_ENTER}, 301, "Up before the first entry is the last"},
    {1, {KEY_F10, KEY_END, KEY_DOWN, KEY_ENTER}, 67, "Down after the last entry is the first"},
    {1, {KEY_F10, KEY_END, KEY_HOME, KEY_ENTER}, 67, "Home"},
    {1, {KEY_F10, KEY_DOWN, KEY_RIGHT, KEY_ENTER}, 294, "Right opens the next title at its first entry"},
    {1, {KEY_F10, KEY_LEFT, KEY_ENTER}, 67, "Left on the first title does nothing"},
    {1, {ALT_H, KEY_RIGHT, KEY_ENTER}, 315, "Right on the last title does nothing"},
    {1, {ALT_M, KEY_LEFT, KEY_ENTER}, 316, "Left opens the previous title"},
    {1, {ALT_M, KEY_ENTER}, 3, "an Alt title key opens its menu"},
    {1, {ALT_F, ALT_D, KEY_ENTER}, 294, "an Alt title key inside a menu opens that menu"},
    {1, {KEY_F10, KEY_ESC}, 0, "Esc leaves with 0"},
    {1, {KEY_F10, KEY_F10}, 0, "F10 leaves with 0"},
    {1, {KEY_F10, 'J', KEY_ESC}, 0, "unknown keys are ignored"},
    {1, {KEY_F10, 'L', KEY_DOWN, KEY_ENTER}, 78, "a submenu"},
    {1, {KEY_F10, 'L', KEY_LEFT, KEY_UP, KEY_ENTER}, 88, "Left closes only the submenu"},
    {1, {KEY_F10, 'L', KEY_RIGHT, KEY_ENTER}, 70, "Right in a submenu does nothing"},
    {1, {KEY_F10, 'L', KEY_ESC, KEY_ENTER, KEY_ENTER}, 70, "Esc in a submenu keeps the menu open"},
    {1, {KEY_F10, 'O', 'L'}, 346, "hot letters inside a submenu"},
    {1, {KEY_F10, 'L', ALT_D, KEY_ENTER}, 294, "an Alt title key in a submenu opens that title"},
    {1, {ALT_S, 'S'}, 10, "the hot letter comes before another entry's key"},
    {1, {ALT_S, 'F'}, 83, "File Sort Mode by its hot letter"},
    {1, {ALT_F, ' '}, 32, "an entry's own key inside its open menu"},
    {1, {ALT_H, 'A'}, 1003, "command codes that no key produces"},
    {1, {ALT_H, 'L'}, 1004, ""},
    {1, {ALT_D, KEY_END, KEY_ENTER}, 75, "Disk menu"},
    {2, {ALT_I, 'D'}, 68, "an entry without a hot letter is chosen by its key"},
    {2, {ALT_I, '1'}, 49, "digits as hot letters"},
    {2, {KEY_F10, KEY_ENTER}, 301, "the tree's first menu"},
    {2, {KEY_F10, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, 9, ""},
    {3, {KEY_F10, KEY_LEFT, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_ENTER}, 351, "the viewer"},
    {5, {ALT_I, KEY_UP, KEY_ENTER}, 83, "the allocation list"},
    {6, {KEY_F10, KEY_ENTER}, 318, "the hex editor"},
    {6, {ALT_H, KEY_DOWN, KEY_ENTER}, 394, "every mode has the Help menu"},
};

TEST_F(MenuTest, MenuChoicesReturnTheKeysOfTheirEntries)
{
    for (const WalkCase& c : kWalks) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.mode);
        FlushKeys();
        QueueKeys(c.keys);
        QueueKey('~');
        EXPECT_EQ(Command(c.mode), c.result);
        // Every key of the walk was used, and the menu left the screen as it was.
        EXPECT_EQ(Command(c.mode), '~');
        EXPECT_EQ(vterm::Line(1), "");
    }
}

TEST_F(MenuTest, EveryEntryOfTheFilePanelReturnsWhatTypingItsKeyReturns)
{
    // Each pull-down entry, chosen with Enter after moving to it, against the same key
    // typed at the panel.
    MenuNode* first = MenuChainOf(1);
    int titleIndex = 0;
    for (MenuNode* title = first; title; title = title->next) {
        if (!(title->flags & MF_TITLE)) continue;
        int entry = 0;
        for (MenuNode* node = title->next; node && !(node->flags & MF_TITLE); node = node->next) {
            if (node->flags & MF_SUBITEM) continue;
            if (node->flags & MF_SUBMENU) {
                ++entry;
                continue;
            }
            SCOPED_TRACE(node->label);
            FlushKeys();
            QueueKey(KEY_F10);
            for (int i = 0; i < titleIndex; ++i) QueueKey(KEY_RIGHT);
            for (int i = 0; i < entry; ++i) QueueKey(KEY_DOWN);
            QueueKey(KEY_ENTER);
            const KeyCode chosen = Command(1);
            EXPECT_EQ(chosen, node->key);
            if (node->key < 1000) {
                QueueKey(node->key);
                EXPECT_EQ(Command(1), chosen);
            }
            ++entry;
        }
        ++titleIndex;
    }
}

// ---- Switches and the check mark ---------------------------------------------------------

TEST_F(MenuTest, CtrlXTogglesTheExtAttributesSwitch)
{
    MenuNode* ea = FindNode(1, CTRL_X);
    ASSERT_NE(ea, nullptr);
    ASSERT_TRUE(ea->flags & MF_SWITCH);
    QueueKey(CTRL_X);
    EXPECT_EQ(Command(1), CTRL_X);
    EXPECT_EQ(ea->state, 1);

    // The panel follows the key; the next GetCommand takes the setting again.
    ShowEaSizes = true;
    QueueKey('q');
    Command(1);
    EXPECT_EQ(ea->state, 1);
    ShowEaSizes = false;
    QueueKey('q');
    Command(1);
    EXPECT_EQ(ea->state, 0);

    // Chosen from the menu, the switch is toggled once.
    QueueKeys({ALT_S, 'X'});
    EXPECT_EQ(Command(1), CTRL_X);
    EXPECT_EQ(ea->state, 1);
}

// Every switch of the Switches menu shows its setting, whatever toggled it; Confirm
// starts on and must show so before anybody pressed Alt+C.
TEST_F(MenuTest, SwitchEntriesTakeTheirSettingsOnEveryCall)
{
    struct SwitchCase {
        KeyCode key;
        bool* setting;
    };
    const SwitchCase cases[] = {{CTRL_X, &ShowEaSizes}, {302, &ConfirmOn}, {CTRL_ENTER, &SplitScreen}};
    QueueKey('q');
    Command(1);
    EXPECT_EQ(FindNode(1, 302)->state, 1);  // ConfirmOn starts on
    for (const SwitchCase& c : cases) {
        MenuNode* node = FindNode(1, c.key);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->flags & MF_SWITCH);
        for (bool value : {true, false, true}) {
            *c.setting = value;
            QueueKey('q');
            Command(1);
            EXPECT_EQ(node->state, value ? 1 : 0) << c.key;
        }
        *c.setting = c.key == 302;
    }
}

// Every key-bar item of every mode gives its key when clicked; the scroll item of the
// allocation list gives the cursor key of the arrow clicked.
TEST_F(MenuTest, EveryKeyBarItemIsClickable)
{
    for (const BarsCase& c : kBars) {
        SCOPED_TRACE(c.mode);
        // A fresh terminal: the Esc keys that ended the previous loop are not consumed.
        TearDown();
        SetUp();
        std::vector<KeyCode> expected;
        {
            ModeLoop loop(c.mode);
            ASSERT_TRUE(vterm::WaitForInput());
            for (Button* item = KeyBarOf(c.mode); item; item = item->next) {
                if (item->key == KEY_F10) continue;  // opens a menu: walked elsewhere
                if (item->key != 0) {
                    vterm::Click(24, (item->left + item->right) / 2);
                    ASSERT_TRUE(vterm::WaitForInput());
                    expected.push_back(item->key);
                    continue;
                }
                const std::pair<std::uint8_t, KeyCode> arrows[] = {
                    {0x18, KEY_UP}, {0x19, KEY_DOWN}, {0x1B, KEY_LEFT}, {0x1A, KEY_RIGHT}};
                for (const auto& [glyph, key] : arrows) {
                    int col = item->left;
                    while (col <= item->right && vterm::Char(24, col) != glyph) ++col;
                    ASSERT_LE(col, item->right) << "arrow " << int(glyph);
                    vterm::Click(24, col);
                    ASSERT_TRUE(vterm::WaitForInput());
                    expected.push_back(key);
                }
            }
            loop.Finish();
            EXPECT_EQ(loop.Results(), expected);
        }
    }
}

TEST_F(MenuTest, ToggleSwitchSetsOnlyAnOffSwitchOn)
{
    MenuNode* sw = AddMenuNode(nullptr, "  ~Switch ", 5, 'S', MF_ITEM | MF_SWITCH);
    MenuNode* plain = AddMenuNode(sw, " ~Plain ", 6, 'P', MF_ITEM);
    ToggleSwitch(sw);
    EXPECT_EQ(sw->state, 1);
    ToggleSwitch(sw);
    EXPECT_EQ(sw->state, 0);
    plain->state = 1;
    ToggleSwitch(plain);
    EXPECT_EQ(plain->state, 0);
    ToggleSwitch(plain);
    EXPECT_EQ(plain->state, 0);
    delete plain;
    delete sw;
}

TEST_F(MenuTest, AddMenuNodeLinksChainAndSubmenu)
{
    MenuNode* title = AddMenuNode(nullptr, " ~File ", 289, 'F', MF_TITLE);
    MenuNode* opener = AddMenuNode(title, " ~Locate ", -1, 'L', MF_ITEM | MF_SUBMENU);
    MenuNode* sub = AddMenuNode(opener, " ~Find   F ", 70, 'F', MF_SUBITEM);
    MenuNode* between = AddMenuNode(title, " ~Zoom ", 90, 'Z', MF_ITEM);  // inserted after title
    EXPECT_EQ(title->width, 6);
    EXPECT_EQ(sub->width, 10);
    EXPECT_EQ(opener->child, sub);
    EXPECT_EQ(title->next, between);
    EXPECT_EQ(between->next, opener);
    EXPECT_EQ(opener->prev, between);
    EXPECT_EQ(sub->prev, opener);
    EXPECT_EQ(title->child, nullptr);
    const std::string longLabel(60, 'x');
    MenuNode* cut = AddMenuNode(nullptr, longLabel.c_str(), 1, -1, MF_ITEM);
    EXPECT_EQ(cut->label.size(), MENU_LABEL_MAX);
    for (MenuNode* node : {cut, sub, opener, between, title}) delete node;
}

// Opens the Switches menu with Split Screen on and checks what its switch entries show.
void ExpectSwitchMarks(std::uint16_t codePage, std::uint8_t mark)
{
    SetActiveCodePage(codePage);
    SetCheckMark();
    EXPECT_EQ(static_cast<std::uint8_t>(CheckMark), mark);
    SplitScreen = true;
    ModeLoop loop(1);
    ASSERT_TRUE(vterm::WaitForInput());
    TypeCode(ALT_S);
    ASSERT_TRUE(vterm::WaitForInput());
    MenuNode* split = FindNode(1, CTRL_ENTER);
    MenuNode* ea = FindNode(1, CTRL_X);
    ASSERT_NE(split, nullptr);
    ASSERT_NE(ea, nullptr);
    EXPECT_EQ(vterm::Char(split->row, split->col), mark);
    const std::string shown = Visible(split->label);
    EXPECT_EQ(vterm::Text(split->row, split->col + 1, static_cast<int>(shown.size()) - 1), shown.substr(1));
    EXPECT_EQ(vterm::Char(ea->row, ea->col), ' ');
    loop.Finish();
    SplitScreen = false;
}

TEST_F(MenuTest, SwitchesThatAreOnShowTheCheckMarkOnCodePage437)
{
    ExpectSwitchMarks(437, 0xFB);
}

TEST_F(MenuTest, SwitchesThatAreOnShowAnAsteriskOnCodePage850)
{
    ExpectSwitchMarks(850, '*');
}

TEST_F(MenuTest, CtrlXThenTheSwitchesMenuShowsTheNewState)
{
    ModeLoop loop(1, [](KeyCode key) {
        if (key == CTRL_X) ShowEaSizes = !ShowEaSizes;  // what the file panel does
    });
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::TypeKey(24, 0x2D);
    ASSERT_TRUE(vterm::WaitForInput());
    TypeCode(ALT_S);
    ASSERT_TRUE(vterm::WaitForInput());
    MenuNode* ea = FindNode(1, CTRL_X);
    EXPECT_EQ(vterm::Char(ea->row, ea->col), 0xFB);
    const std::string shown = Visible(ea->label);
    EXPECT_EQ(vterm::Text(ea->row, ea->col, static_cast<int>(shown.size())), "\u221A" + shown.substr(1));
    // Choosing it from the menu turns it off again, and the menu shows that next time.
    vterm::TypeKey('x', 0x2D);
    ASSERT_TRUE(vterm::WaitForInput());
    TypeCode(ALT_S);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Char(ea->row, ea->col), ' ');
    loop.Finish();
    EXPECT_EQ(loop.Results(), (std::vector<KeyCode>{CTRL_X, CTRL_X}));
    EXPECT_FALSE(ShowEaSizes);
}

// ---- Pull-downs as drawn --------------------------------------------------------------------

TEST_F(MenuTest, FileMenuLayoutColoursAndSubmenu)
{
    ModeLoop loop(1);
    ASSERT_TRUE(vterm::WaitForInput());
    TypeCode(KEY_F10);
    ASSERT_TRUE(vterm::WaitForInput());
    // The open title in AttrMenuSel with its letter in AttrKeyHot; the key bar is gone.
    EXPECT_EQ(vterm::Attr(0, 1), AttrMenuSel);
    EXPECT_EQ(vterm::Attr(0, 2), AttrKeyHot);
    EXPECT_EQ(vterm::Attr(0, 7), AttrMenuBar);
    EXPECT_EQ(vterm::Line(24), "");
    EXPECT_FALSE(vterm::Cursor().visible);

    // The box starts at the title's column on row 1; entries padded to the widest one.
    EXPECT_EQ(vterm::Text(1, 1, 33), "\u250C" + Repeat("\u2500", 31) + "\u2510");
    EXPECT_EQ(vterm::Text(2, 1, 33), "\u2502" + Pad(" Copy                C", 31) + "\u2502");
    EXPECT_EQ(vterm::Text(14, 2, 31), " File is Exec. Arg.  ALT-Return");
    EXPECT_EQ(vterm::Text(17, 2, 31), " Locate List Entry            \u25BA");
    EXPECT_EQ(vterm::Text(18, 2, 31), " Select Files                 \u25BA");
    EXPECT_EQ(vterm::Text(20, 2, 31), Pad(" Quit Program        Alt-X ", 31));
    EXPECT_EQ(vterm::Text(21, 1, 1), "\u2514");
    // The first entry is selected, the others in AttrMenuBar with hot letters in AttrMenuHot.
    EXPECT_EQ(vterm::Attr(2, 2), AttrMenuSel);
    EXPECT_EQ(vterm::Attr(2, 3), AttrKeyHot);
    EXPECT_EQ(vterm::Attr(3, 2), AttrMenuBar);
    EXPECT_EQ(vterm::Attr(3, 3), AttrMenuHot);
    EXPECT_EQ(vterm::Attr(11, 6), AttrMenuHot);  // Mar~k
    EXPECT_EQ(vterm::Attr(1, 1), AttrMenuBar);

    // Down to Locate List Entry, Enter: its submenu opens on the entry's row, shifted
    // right by half the menu's width, in the submenu colours.
    vterm::TypeKey(0, 0x4F);  // End: Quit Program
    vterm::TypeKey(0, 0x48);  // Up to Locate List Entry
    vterm::TypeKey(0, 0x48);
    vterm::TypeKey(0, 0x48);
    vterm::TypeKey(13, 0x1C);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Attr(17, 2), AttrMenuSel);
    EXPECT_EQ(vterm::Text(17, 16, 1), "\u250C");
    EXPECT_EQ(vterm::Text(18, 16, 30), "\u2502 Find String in Entries   F \u2502");
    EXPECT_EQ(vterm::Attr(18, 17), AttrMenuSel);
    EXPECT_EQ(vterm::Attr(19, 17), AttrSubMenu);
    EXPECT_EQ(vterm::Attr(19, 18), AttrSubMenuHot);
    EXPECT_EQ(vterm::Attr(17, 16), AttrSubMenu);

    vterm::TypeKey(0, 0x4B);  // Left closes only the submenu
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Text(18, 2, 31), " Select Files                 \u25BA");
    EXPECT_EQ(vterm::Attr(17, 2), AttrMenuSel);
    vterm::TypeKey(27, 0x01);
    ASSERT_TRUE(vterm::WaitForInput());
    // The screen is back, the bars are drawn again by the next GetCommand.
    EXPECT_EQ(vterm::Line(2), "");
    EXPECT_EQ(vterm::Text(24, 0, 4), " ESC");
    EXPECT_EQ(vterm::Attr(0, 1), AttrMenuBar);
    loop.Finish();
    EXPECT_EQ(loop.Results(), (std::vector<KeyCode>{0}));
}

TEST_F(MenuTest, WindowedSessionsHaveNoMouseVelocityEntry)
{
    for (MenuNode* node = MenuChainOf(1); node; node = node->next) {
        EXPECT_EQ(node->label.find("Velocity"), std::string::npos);
        EXPECT_NE(node->key, KEY_ALT_PLUS);
    }
    ModeLoop loop(1);
    ASSERT_TRUE(vterm::WaitForInput());
    TypeCode(280);  // Alt+O
    ASSERT_TRUE(vterm::WaitForInput());
    // Fourteen entries, the last one " Name of Editor ", then the bottom border.
    EXPECT_EQ(vterm::Text(15, 14, 16), " Name of Editor ");
    EXPECT_EQ(vterm::Text(16, 13, 1), "\u2514");
    EXPECT_EQ(vterm::Line(17), "");
    loop.Finish();
}

// ---- The mouse --------------------------------------------------------------------------------

TEST_F(MenuTest, ClicksOnTitlesEntriesAndElsewhere)
{
    ModeLoop loop(1);
    ASSERT_TRUE(vterm::WaitForInput());

    // Between two titles ("File" ends at column 5, "Disk" starts at 8): no menu.
    vterm::Click(0, 6);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(0, 7);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Line(1), "");

    // On a title: its menu opens; on another title: that one opens.
    vterm::Click(0, 3);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Text(2, 2, 5), " Copy");
    vterm::Click(0, 9);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Text(2, 8, 21), " Change Volume Label ");
    EXPECT_EQ(vterm::Attr(0, 7), AttrMenuSel);
    EXPECT_EQ(vterm::Attr(0, 1), AttrMenuBar);

    // Anywhere else: the menu closes with 0.
    vterm::Click(20, 70);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Line(2), "");

    // On an entry: chosen.
    vterm::Click(0, 2);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(3, 10);  // " Move"
    ASSERT_TRUE(vterm::WaitForInput());

    // On a submenu entry.
    vterm::Click(0, 2);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(19, 5);  // " Case of Filename "
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(21, 20);  // its second entry, " Make Lower Case "
    ASSERT_TRUE(vterm::WaitForInput());

    // A submenu open: a click on an entry of its menu chooses that entry; a click
    // elsewhere closes both.
    vterm::Click(0, 2);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(17, 5);  // Locate List Entry
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(4, 5);  // " Get"
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(0, 2);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(17, 5);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(22, 70);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Line(2), "");

    // The key bar: "F10Menu" opens the first menu, "Copy" is the C key.
    vterm::Click(24, 74);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Text(2, 2, 5), " Copy");
    vterm::TypeKey(13, 0x1C);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(24, 39);
    ASSERT_TRUE(vterm::WaitForInput());
    loop.Finish();

    // The two presses between the titles reach the panel as mouse events (0).
    EXPECT_EQ(loop.Results(), (std::vector<KeyCode>{0, 0, 0, 77, 346, 71, 0, 67, 67}));
}

TEST_F(MenuTest, AClickedEntryFlashesUntilTheButtonIsReleased)
{
    ModeLoop loop(1);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(0, 2);
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Press(3, 10);
    // While the button is held the entry shows intensity + blue; poll until the program
    // has drawn it (no timing is measured).
    bool flashed = false;
    for (int i = 0; i < 2000 && !flashed; ++i) {
        flashed = vterm::Attr(3, 2) == 0x09 && vterm::Attr(3, 32) == 0x09;
        if (!flashed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(loop.Results().empty());  // nothing chosen while the button is down
    vterm::Release(3, 10);
    ASSERT_TRUE(vterm::WaitForInput());
    loop.Finish();
    EXPECT_EQ(loop.Results(), (std::vector<KeyCode>{77}));
}

TEST_F(MenuTest, ListKeyBarItems)
{
    Button* first = AddEscKey(nullptr);
    Button* last = AddNextFindKey(AddFindKey(AddPrintKey(first)));
    std::vector<std::pair<std::string, KeyCode>> items;
    for (Button* b = first; b; b = b->next) {
        EXPECT_EQ(b->row, 24);
        items.emplace_back(b->label, b->key);
    }
    EXPECT_EQ(items, (std::vector<std::pair<std::string, KeyCode>>{
                         {"~ESC~ancel", 27}, {"~Print", 80}, {"~Find", 70}, {"~Next Find", 78}}));
    EXPECT_EQ(last->next, nullptr);
    SetButtonStyle(4);
    LayoutButtons(first, 0, 0, 0, BL_DISTRIBUTE);
    EXPECT_EQ(vterm::Line(24), "                 ESCancel     Print     Find     Next Find");
    FreeButtons(first);
}

}  // namespace
