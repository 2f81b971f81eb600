// The event queues, the GetEvent filters and the producers' side of the input threads,
// driven one key or one mouse event at a time.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "console/input.h"
#include "console/input_internal.h"
#include "support/screen_test_support.h"

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEventQueues();
        ResetClickState();
        Running = 1;
        CtrlDown = 0;
        Button1Down = Button2Down = Button1Double = 0;
    }
    void TearDown() override
    {
        FlushKeys();
        FlushMouse();
        Running = 0;
        CtrlDown = 0;
    }
};

KbdKeyInfo Typed(std::uint8_t ch, std::uint8_t scan)
{
    KbdKeyInfo key;
    key.chChar = ch;
    key.chScan = scan;
    key.fbStatus = 0x40;
    return key;
}

MouseEvent Mouse(std::uint16_t fs, std::uint32_t time, std::uint16_t row, std::uint16_t col)
{
    MouseEvent e;
    e.fs = fs;
    e.time = time;
    e.row = row;
    e.col = col;
    return e;
}

// Reads what GetEvent returns until the queues are empty (1 ms time-out at the end).
std::vector<int> Drain(const char* filter)
{
    std::vector<int> codes;
    MouseEvent event;
    for (;;) {
        const KeyCode code = GetEvent(filter, event, 1);
        if (code == 0 && event.fs == 0 && event.time == 0) break;
        codes.push_back(code);
    }
    return codes;
}

TEST_F(InputTest, ThirtyOneTypedKeysLoseTheFirstAndKeepTheOrder)
{
    std::vector<int> typed;
    for (int i = 0; i < 31; ++i) {
        const auto ch = static_cast<std::uint8_t>('0' + i);  // '0' .. 'N'
        typed.push_back(ch);
        EXPECT_FALSE(KeyArrived(Typed(ch, 0x10)));
    }
    EXPECT_EQ(KeyQueueCount(), 30);
    const std::vector<int> expected(typed.begin() + 1, typed.end());
    EXPECT_EQ(Drain(""), expected);
}

// Each key keeps the shift state it was typed with, whatever came after it; keys the
// program puts itself carry none, and a dropped key is not counted as returned.
TEST_F(InputTest, EachKeyComesWithItsOwnShiftState)
{
    KbdKeyInfo plain = Typed('s', 0x1F), shifted = Typed('+', 0x0D);
    shifted.fsState = KBDSTF_LEFTSHIFT;
    KeyArrived(plain);
    KeyArrived(shifted);
    PutKey('x', 0x2D);
    KeyArrived(Typed('1', 0x02));  // dropped by "@X"
    KbdKeyInfo ctrl = Typed('a', 0x1E);
    ctrl.fsState = KBDSTF_CONTROL;
    KeyArrived(ctrl);
    struct Step {
        int code;
        std::uint16_t state;
    };
    const Step steps[] = {{'s', 0}, {'+', KBDSTF_LEFTSHIFT}, {'x', 0}, {'a', KBDSTF_CONTROL}};
    for (const Step& step : steps) {
        const std::uint32_t before = KeysTaken();
        EXPECT_EQ(GetKey(step.code == 'a' ? "@X" : ""), step.code);
        EXPECT_EQ(LastKeyState(), step.state) << static_cast<char>(step.code);
        EXPECT_EQ(KeysTaken(), before + 1) << static_cast<char>(step.code);
    }
}

TEST_F(InputTest, PutKeyAndPutMouseEventFollowTheOverflowRule)
{
    for (int i = 0; i < 40; ++i) PutKey(static_cast<std::uint8_t>('a' + i % 26), 0);
    EXPECT_EQ(KeyQueueCount(), 30);
    for (std::uint32_t t = 1; t <= 35; ++t) PutMouseEvent(Mouse(MOUSE_BN1_DOWN, t, 1, 1));
    EXPECT_EQ(MouseQueueCount(), 30);
    MouseEvent event;
    EXPECT_EQ(GetEvent("", event, 1), 0);
    EXPECT_EQ(event.time, 6u);  // events 1..5 were pushed out
    FlushMouse();
    FlushKeys();
    EXPECT_EQ(KeyPending(), 0);
    EXPECT_EQ(MousePending(), 0);
}

TEST_F(InputTest, MouseEventComesBeforeAQueuedKey)
{
    PutKey('a', 0x1E);
    PutMouseEvent(Mouse(MOUSE_BN1_DOWN, 500, 4, 7));
    MouseEvent event;
    EXPECT_EQ(GetEvent("@!", event, 0), 0);
    EXPECT_EQ(event.fs, MOUSE_BN1_DOWN);
    EXPECT_EQ(event.row, 4);
    EXPECT_EQ(event.col, 7);
    EXPECT_EQ(GetEvent("@!", event, 0), 'A');
    EXPECT_EQ(event.fs, 0);
}

TEST_F(InputTest, ProducerThreadsWakeAWaitingGetEvent)
{
    for (int i = 0; i < 50; ++i) {
        std::thread keyboard([] { KeyArrived(Typed('z', 0x2C)); });
        MouseEvent event;
        EXPECT_EQ(GetEvent("", event, 0), 'z');
        keyboard.join();
        std::thread mouse([] { MouseEventArrived(Mouse(MOUSE_BN2_DOWN, 10, 2, 3)); });
        EXPECT_EQ(GetEvent("", event, 0), 0);
        EXPECT_EQ(event.fs, MOUSE_BN2_DOWN);
        mouse.join();
        MouseEventArrived(Mouse(0, 20, 2, 3));
        FlushMouse();
    }
}

TEST_F(InputTest, TimeOutReturnsZeroWithAnEmptyRecord)
{
    MouseEvent event = Mouse(MOUSE_BN2_DOWN, 77, 3, 3);
    EXPECT_EQ(GetEvent("", event, 1), 0);
    EXPECT_EQ(event.fs, 0);
    EXPECT_EQ(event.time, 0u);
    EXPECT_EQ(event.row, 0);
}

struct FilterCase {
    const char* filter;
    std::uint8_t ch;
    std::uint8_t scan;
    int expected;  // -1: dropped
};

TEST(KeyFilterTest, FilterTable)
{
    const FilterCase cases[] = {
        // "@9": digits only; letters, Esc and extended keys are swallowed
        {"@9", 'a', 0x1E, -1},
        {"@9", '5', 0x06, '5'},
        {"@9", 27, 0x01, -1},
        {"@9", 0, 0x48, -1},
        // "@L" has no effect here; "@!" upper-cases; "$ X" accepts blank and X
        {"@L@!$ X", 'x', 0x2D, 'X'},
        {"@L@!$ X", ' ', 0x39, ' '},
        {"@L@!$ X", 'X', 0x2D, 'X'},
        {"@L@!$ X", 'a', 0x1E, -1},
        {"@L@!$ X", 27, 0x01, -1},
        {"@L@!$ X", 0, 0x48, -1},
        // "@!" alone restricts nothing
        {"@!", 'a', 0x1E, 'A'},
        {"@!", 0x81, 0, 0x9A},
        {"@!", 0x84, 0, 0x8E},
        {"@!", 0x94, 0, 0x99},
        {"@!", 27, 0x01, 27},
        {"@!", 0, 0x48, 328},
        {"@!", 0xE0, 0x48, 328},
        // empty filter: everything passes unchanged
        {"", 'a', 0x1E, 'a'},
        {"", 0, 0x2D, 301},
        {"", 0, 0xFF, 511},
        {"", 0xE0, 0, 0xE0},  // 0xE0 without a scan code is a character
        {"", 0, 0, -1},       // nothing to deliver
        // "@X": letters, umlauts of either case and sharp s
        {"@X", 'a', 0x1E, 'a'},
        {"@X", 0x84, 0, 0x84},
        {"@X", 0x9A, 0, 0x9A},
        {"@X", 0xE1, 0, 0xE1},
        {"@X", '1', 0x02, -1},
        {"@X@9", '1', 0x02, '1'},
        {"@X@9", '-', 0x0C, -1},
        // a layout code alone is no restriction
        {"@S40", '-', 0x0C, '-'},
        // the set is compared after upper-casing
        {"$yn", 'Y', 0x15, 'Y'},
        {"$YN", 'n', 0x31, 'n'},
        // after "$" every character is a member, "@9" included
        {"$@9", '@', 0x03, '@'},
        {"$@9", '9', 0x0A, '9'},
        {"$@9", '1', 0x02, -1},
    };
    for (const FilterCase& c : cases) {
        const KeyFilter f = ParseKeyFilter(c.filter);
        EXPECT_EQ(FilterKey(f, c.ch, c.scan), c.expected)
            << "filter \"" << c.filter << "\" char " << int(c.ch) << " scan " << int(c.scan);
    }
}

TEST_F(InputTest, GetEventReadsAndDropsKeysThatDoNotPass)
{
    PutKey('a', 0x1E);
    PutKey(27, 0x01);
    PutKey('7', 0x08);
    PutKey('b', 0x30);
    EXPECT_EQ(Drain("@9"), std::vector<int>{'7'});
    EXPECT_EQ(KeyPending(), 0);

    PutKey('x', 0x2D);
    PutKey(' ', 0x39);
    PutKey('q', 0x10);
    PutKey(0, 0x48);
    EXPECT_EQ(Drain("@L@!$ X"), (std::vector<int>{'X', ' '}));
}

TEST_F(InputTest, EscPending)
{
    PutKey('a', 0x1E);
    PutKey(27, 0x01);
    PutKey('b', 0x30);
    EXPECT_EQ(EscPending(), 1);
    EXPECT_EQ(KeyPending(), 0);

    PutKey('a', 0x1E);
    PutKey('b', 0x30);
    EXPECT_EQ(EscPending(), 0);
    EXPECT_EQ(Drain(""), (std::vector<int>{'a', 'b'}));
}

TEST_F(InputTest, CancelClickedWithoutAListTouchesNothing)
{
    PutMouseEvent(Mouse(MOUSE_BN1_DOWN, 10, 1, 1));
    EXPECT_EQ(CancelClicked(nullptr), 0);
    EXPECT_EQ(MouseQueueCount(), 1);
}

TEST_F(InputTest, AltXClearsRunningAndNeverReachesTheQueue)
{
    PutKey('a', 0x1E);
    EXPECT_TRUE(KeyArrived(Typed(0, 0x2D)));
    EXPECT_EQ(Running.load(), 0);
    EXPECT_EQ(Drain(""), std::vector<int>{'a'});
    Running = 1;
    EXPECT_TRUE(KeyArrived(Typed(0xE0, 0x2D)));  // the extended-key prefix counts too
    EXPECT_EQ(KeyPending(), 0);
}

TEST_F(InputTest, CtrlMRuleAndActivityFlags)
{
    KbdActivity = 0;
    KeyTyped = 0;
    KeyArrived(Typed(13, 0x32));  // Ctrl+M by its scan code
    EXPECT_EQ(LastScanCode.load(), 0x32);
    EXPECT_EQ(KbdActivity.load(), 3);
    EXPECT_EQ(KeyTyped.load(), 1);
    KeyArrived(Typed(13, 0x1C));  // Enter
    CtrlDown = 1;
    KeyArrived(Typed(13, 0x1C));  // Enter with Ctrl held
    CtrlDown = 0;
    EXPECT_EQ(LastScanCode.load(), 0x1C);
    EXPECT_EQ(Drain(""), (std::vector<int>{511, 13, 511}));
}

TEST_F(InputTest, DoubleClickOnTheSameCell)
{
    MouseEventArrived(Mouse(MOUSE_BN1_DOWN, 1000, 5, 20));
    EXPECT_EQ(Button1Down.load(), 1);
    EXPECT_EQ(Button1Double.load(), 0);
    MouseEventArrived(Mouse(0, 1080, 5, 20));
    EXPECT_EQ(Button1Down.load(), 0);
    EXPECT_EQ(Button1Double.load(), 0);
    MouseEventArrived(Mouse(MOUSE_BN1_DOWN, 1300, 5, 20));
    EXPECT_EQ(Button1Double.load(), 1);
    // The release arrives before the press is handled: the press still counts as the
    // second of a double click when it is taken, and the release clears it.
    MouseEventArrived(Mouse(0, 1350, 5, 20));
    EXPECT_EQ(MouseQueueCount(), 4);
    MouseEvent event;
    const std::uint16_t expected[] = {0, 0, 1, 0};
    for (std::uint16_t doubled : expected) {
        ASSERT_EQ(GetEvent("", event, 1), 0);
        EXPECT_EQ(Button1Double.load(), doubled) << event.time;
    }
}

TEST_F(InputTest, NoDoubleClickWhenThePointerMovedOrTooLate)
{
    // moved one cell between the presses: the plain move is not queued
    MouseEventArrived(Mouse(MOUSE_BN1_DOWN, 1000, 5, 20));
    MouseEventArrived(Mouse(0, 1080, 5, 20));
    MouseEventArrived(Mouse(MOUSE_MOTION, 1150, 5, 21));
    EXPECT_EQ(MouseRow.load(), 5);
    EXPECT_EQ(MouseCol.load(), 21);
    MouseEventArrived(Mouse(MOUSE_BN1_DOWN, 1300, 5, 21));
    EXPECT_EQ(Button1Double.load(), 0);
    EXPECT_EQ(MouseQueueCount(), 3);
    MouseEventArrived(Mouse(0, 1350, 5, 21));

    // same cell, 450 ms after the last press: too slow
    MouseEventArrived(Mouse(MOUSE_BN1_DOWN, 1750, 5, 21));
    EXPECT_EQ(Button1Double.load(), 0);

    // a drag is never the second press
    MouseEventArrived(Mouse(0, 1760, 5, 21));
    MouseEventArrived(Mouse(MOUSE_MOTION_WITH_BN1_DOWN, 1800, 5, 21));
    EXPECT_EQ(Button1Double.load(), 0);
    EXPECT_EQ(Button1Down.load(), 1);
}

TEST_F(InputTest, ButtonTwoFlags)
{
    MouseEventArrived(Mouse(MOUSE_BN2_DOWN, 100, 2, 2));
    EXPECT_EQ(Button2Down.load(), 1);
    EXPECT_EQ(Button1Down.load(), 0);
    MouseEventArrived(Mouse(MOUSE_MOTION_WITH_BN2_DOWN, 150, 2, 3));
    EXPECT_EQ(Button2Down.load(), 1);
    MouseEventArrived(Mouse(0, 200, 2, 3));
    EXPECT_EQ(Button2Down.load(), 0);
}

TEST(MouseSpeedTest, ScaleLimits)
{
    struct Case {
        MouseScaleRecord from;
        KeyCode key;
        MouseScaleRecord to;
    } cases[] = {
        {{16, 8}, KEY_ALT_PLUS, {8, 4}},
        {{8, 4}, KEY_ALT_PLUS, {4, 2}},
        {{4, 2}, KEY_ALT_PLUS, {4, 2}},     // already fastest
        {{8, 4}, KEY_ALT_MINUS, {16, 8}},
        {{32, 16}, KEY_ALT_MINUS, {64, 32}},
        {{64, 32}, KEY_ALT_MINUS, {64, 32}},  // already slowest
        {{16, 8}, 'a', {16, 8}},
    };
    for (const Case& c : cases) {
        const MouseScaleRecord got = NextMouseScale(c.from, c.key);
        EXPECT_EQ(got.row, c.to.row) << c.from.row << "/" << c.from.col << " key " << c.key;
        EXPECT_EQ(got.col, c.to.col) << c.from.row << "/" << c.from.col << " key " << c.key;
    }
}

TEST(MouseSpeedTest, NoMouseNoChange)
{
    MousePresent = 0;
    MouseScale = {16, 8};
    ChangeMouseSpeed(KEY_ALT_PLUS);
    EXPECT_EQ(MouseScale.row, 16);
    EXPECT_EQ(MouseScale.col, 8);
}

TEST(ClockTextTest, Format)
{
    DateTime t = testsupport::DateTimeOf(5, 3, 2024, 14, 7, 9);
    EXPECT_EQ(ClockText(t), " 5.03.24 14:07:09");
    t = testsupport::DateTimeOf(31, 12, 1999, 0, 0, 0);
    EXPECT_EQ(ClockText(t), "31.12.99  0:00:00");
    EXPECT_EQ(ClockText(t).size(), 17u);
}

TEST(ShiftSearchTest, HoldsAtMostThreeHundredCharacters)
{
    ShiftSearchClear();
    for (std::size_t i = 0; i < SHIFT_SEARCH_MAX; ++i) EXPECT_TRUE(ShiftSearchAppend('A'));
    EXPECT_FALSE(ShiftSearchAppend('B'));
    EXPECT_EQ(ShiftSearchGet(), std::string(SHIFT_SEARCH_MAX, 'A'));
    ShiftSearchClear();
    EXPECT_EQ(ShiftSearchGet(), "");
}

}  // namespace
