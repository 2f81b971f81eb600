// Keyboard and mouse calls, fed through the virtual terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "os2/mou.h"
#include "os2/vio.h"
#include "os2/vterm.h"

namespace {

// Drives the keyboard, mouse and video calls through a virtual terminal that is installed before a
// test body and removed after it. Typed bytes, pastes and mouse actions go in through vterm, and
// the tests read them back as key records, mouse events, status flags and terminal modes. A reader
// decodes the input separately from the test, so the tests first make a blocking read, or poll,
// before they look at state that depends on the decoding. The mouse handle is the fixture's one
// field: a test that closes the mouse itself must set it back to 0, or the teardown closes it a
// second time.
class KbdTest : public ::testing::Test {
protected:
    void SetUp() override { vterm::Install(); }
    void TearDown() override
    {
        // Zero stands for no open handle. The close comes before Uninstall because closing the
        // mouse still changes the modes of the installed terminal.
        if (mouse_)
            MouClose(mouse_);
        vterm::Uninstall();
    }

    static KbdKeyInfo Read()
    {
        KbdKeyInfo key;
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value. After a failed read the caller still gets the record and goes on.
        EXPECT_EQ(KbdCharIn(key, IO_WAIT), NO_ERROR);
        return key;
    }

    // A failed ASSERT leaves just this helper, not the test that called it, so the body would go
    // on with whatever mouse_ then holds.
    void OpenMouse() { ASSERT_EQ(MouOpen(nullptr, mouse_), NO_ERROR); }

    MouEventInfo ReadMouse()
    {
        MouEventInfo ev;
        std::uint16_t wait = MOU_WAIT;
        EXPECT_EQ(MouReadEventQue(ev, wait, mouse_), NO_ERROR);
        return ev;
    }

    HMOU mouse_ = 0;
};

TEST_F(KbdTest, TypedBytesArriveAsKeysWithTheirStatus)
{
    const struct {
        const char* what;
        const char* bytes;
        int ch;
        int scan;
        // 0x40 says that a key was delivered. The cases with character 0 add 0x02, giving 0x42,
        // because there the scan code alone names the key.
        int fbStatus;
    } cases[] = {
        {"letter", "q", 'q', 0x10, 0x40},
        {"F2, extended", "\x1bOQ", 0, 0x3C, 0x42},
        {"Alt+X, extended", "\x1bx", 0, 0x2D, 0x42},
        {"Enter", "\r", 13, 0x1C, 0x40},
    };
    for (const auto& c : cases) {
        vterm::TypeBytes(c.bytes);
        // Reading after each case keeps the bytes of one case from running into an escape sequence
        // of the next.
        const KbdKeyInfo key = Read();
        EXPECT_EQ(key.chChar, c.ch) << c.what;
        EXPECT_EQ(key.chScan, c.scan) << c.what;
        EXPECT_EQ(key.fbStatus, c.fbStatus) << c.what;
    }
    // A lone Esc becomes the Esc key after the pause.
    vterm::TypeBytes("\x1b");
    const KbdKeyInfo esc = Read();
    EXPECT_EQ(esc.chChar, 27);
    EXPECT_EQ(esc.chScan, 0x01);
}

TEST_F(KbdTest, NoWaitWithoutAKeyReportsNoCharacter)
{
    KbdKeyInfo key;
    // A leftover character shows that an empty read clears the field instead of leaving the record
    // untouched.
    key.chChar = 'z';
    ASSERT_EQ(KbdCharIn(key, IO_NOWAIT), NO_ERROR);
    // An empty read still returns NO_ERROR, so bit 0x40 is what tells a caller whether there is a
    // key.
    EXPECT_EQ(key.fbStatus & 0x40, 0);
    EXPECT_EQ(key.chChar, 0);
    vterm::TypeKey(0, 0x3B);
    ASSERT_EQ(KbdCharIn(key, IO_NOWAIT), NO_ERROR);
    EXPECT_EQ(key.fbStatus & 0x40, 0x40);
    EXPECT_EQ(key.chScan, 0x3B);
    EXPECT_EQ(KbdCharIn(key, 7), 375);  // neither wait nor no-wait
}

TEST_F(KbdTest, PastedTextArrivesMarkedAndNeverAsCommands)
{
    ASSERT_TRUE(vterm::Modes().bracketedPaste);
    // The Esc byte is dropped, which leaves "[" and "A" as plain text instead of the Up key, and
    // the CR LF pair becomes one blank.
    vterm::Paste("q\x1b[A\r\nx");
    vterm::TypeBytes("q");
    const struct {
        // 0x50 is the usual 0x40 plus 0x10, the mark of pasted text.
        int ch, scan, fbStatus;
    } expected[] = {
        {'q', 0x10, 0x50}, {'[', 0x1A, 0x50}, {'A', 0x1E, 0x50}, {' ', 0x39, 0x50}, {'x', 0x2D, 0x50},
        {'q', 0x10, 0x40},  // typed after the paste: a key again
    };
    for (const auto& e : expected) {
        const KbdKeyInfo key = Read();
        EXPECT_EQ(key.chChar, e.ch);
        EXPECT_EQ(key.chScan, e.scan);
        EXPECT_EQ(key.fbStatus, e.fbStatus) << static_cast<char>(e.ch);
        // The pasted "A" must not report Shift, although a typed "A" does (see
        // ShiftStateIsInferredFromShiftedKeys).
        EXPECT_EQ(key.fsState & (KBDSTF_LEFTSHIFT | KBDSTF_CONTROL | KBDSTF_ALT), 0);
    }
}

// Keys that came in one read all wait in the layer; IO_NOWAIT hands them out one
// after another without a pause, none lost.
TEST_F(KbdTest, ABurstOfKeysIsTakenAtOnce)
{
    std::string downs;
    for (int i = 0; i < 300; ++i)
        downs += "\x1b[B";
    std::string text(200, 'a');
    vterm::TypeBytes(downs);
    vterm::Paste(text);
    KbdKeyInfo key;
    ASSERT_EQ(KbdCharIn(key, IO_WAIT), NO_ERROR);  // the reader has decoded the read
    // The blocking read above has already taken the first Down, so the count starts at 1.
    int gotDowns = 1, gotPasted = 0;
    const std::uint32_t start = DosMilliseconds();
    // The five-second limit turns a lost key into wrong counts below; without it the loop would
    // spin for ever.
    while (gotDowns + gotPasted < 500 && DosMilliseconds() - start < 5000) {
        ASSERT_EQ(KbdCharIn(key, IO_NOWAIT), NO_ERROR);
        if (!(key.fbStatus & KBDTRF_FINAL_CHAR_IN))
            continue;  // the paste's read may still be on its way
        if (key.chScan == 0x50 && key.chChar == 0)
            ++gotDowns;
        else if (key.chChar == 'a' && (key.fbStatus & KBDTRF_PASTED))
            ++gotPasted;
    }
    EXPECT_EQ(gotDowns, 300);
    EXPECT_EQ(gotPasted, 200);
    // With 500 keys taken, one more read must find nothing, so a duplicated key fails here.
    ASSERT_EQ(KbdCharIn(key, IO_NOWAIT), NO_ERROR);
    EXPECT_FALSE(key.fbStatus & KBDTRF_FINAL_CHAR_IN);
}

TEST_F(KbdTest, InsertKeyTogglesTheInsertState)
{
    vterm::TypeBytes("\x1b[2~");
    // The key that toggles the state already carries the new value, and the plain "a" after it
    // shows that the state lasts beyond that key.
    EXPECT_TRUE(Read().fsState & KBDSTF_INSERT_ON);
    vterm::TypeBytes("a");
    EXPECT_TRUE(Read().fsState & KBDSTF_INSERT_ON);
    vterm::TypeBytes("\x1b[2~");
    EXPECT_FALSE(Read().fsState & KBDSTF_INSERT_ON);
}

TEST_F(KbdTest, StatusSwitchesBetweenBinaryAndAsciiMode)
{
    KbdInfo info;
    ASSERT_EQ(KbdGetStatus(info), NO_ERROR);
    EXPECT_TRUE(info.fsMask & KEYBOARD_BINARY_MODE);

    // Switching to ASCII mode has to withdraw what was asked of the terminal for decoding keys:
    // raw mode, the kitty flags, modifyOtherKeys and bracketed paste.
    info.fsMask = KEYBOARD_ASCII_MODE | KEYBOARD_ECHO_ON;
    ASSERT_EQ(KbdSetStatus(info), NO_ERROR);
    vterm::TermModes m = vterm::Modes();
    EXPECT_FALSE(m.raw);
    EXPECT_EQ(m.kittyFlagsPushed, 0);
    EXPECT_EQ(m.modifyOtherKeys, 0);
    EXPECT_FALSE(m.bracketedPaste);  // a child program's paste is its own
    ASSERT_EQ(KbdGetStatus(info), NO_ERROR);
    EXPECT_TRUE(info.fsMask & KEYBOARD_ASCII_MODE);

    info.fsMask = KEYBOARD_BINARY_MODE | KEYBOARD_ECHO_OFF;
    ASSERT_EQ(KbdSetStatus(info), NO_ERROR);
    m = vterm::Modes();
    EXPECT_TRUE(m.raw);
    EXPECT_EQ(m.kittyFlagsPushed, 1);
    EXPECT_EQ(m.modifyOtherKeys, 2);
    EXPECT_TRUE(m.bracketedPaste);

    // The two modes exclude each other, so a mask with both bits is refused.
    info.fsMask = KEYBOARD_BINARY_MODE | KEYBOARD_ASCII_MODE;
    EXPECT_EQ(KbdSetStatus(info), ERROR_KBD_INVALID_INPUT_MASK);
    // cb holds the length of the structure, and a wrong length is refused with 377.
    info.cb = 4;
    EXPECT_EQ(KbdGetStatus(info), 377);
}

TEST_F(KbdTest, ShiftStateIsInferredFromShiftedKeys)
{
    vterm::TypeBytes("A");
    // Taking the key first makes sure it has been decoded before the status is asked for.
    Read();
    KbdInfo info;
    ASSERT_EQ(KbdGetStatus(info), NO_ERROR);
    EXPECT_TRUE(info.fsState & KBDSTF_LEFTSHIFT);
    vterm::TypeBytes("a");
    Read();
    ASSERT_EQ(KbdGetStatus(info), NO_ERROR);
    EXPECT_FALSE(info.fsState & (KBDSTF_LEFTSHIFT | KBDSTF_RIGHTSHIFT));
}

TEST_F(KbdTest, KeyboardHandles)
{
    HKBD h = 0;
    ASSERT_EQ(KbdOpen(h), NO_ERROR);
    EXPECT_NE(h, 0);
    EXPECT_EQ(KbdGetFocus(IO_WAIT, h), NO_ERROR);
    EXPECT_EQ(KbdFreeFocus(h), NO_ERROR);
    EXPECT_EQ(KbdClose(h), NO_ERROR);
    // A closed handle stays invalid: a second close and a focus request both give 439.
    EXPECT_EQ(KbdClose(h), 439);
    EXPECT_EQ(KbdGetFocus(IO_WAIT, h), 439);
}

TEST_F(KbdTest, MouseOpenAsksForReportsAndCloseStopsThem)
{
    EXPECT_FALSE(vterm::Modes().mouseButtons);
    OpenMouse();
    EXPECT_TRUE(vterm::Modes().mouseButtons);
    EXPECT_TRUE(vterm::Modes().mouseSgr);
    // Leaving binary mode gives the mouse back to the terminal, and coming back asks again.
    KbdInfo info;
    info.fsMask = KEYBOARD_ASCII_MODE;
    KbdSetStatus(info);
    EXPECT_FALSE(vterm::Modes().mouseButtons);
    info.fsMask = KEYBOARD_BINARY_MODE;
    KbdSetStatus(info);
    EXPECT_TRUE(vterm::Modes().mouseButtons);
    ASSERT_EQ(MouClose(mouse_), NO_ERROR);
    // Keeps TearDown from closing the handle again.
    mouse_ = 0;
    EXPECT_FALSE(vterm::Modes().mouseButtons);
    EXPECT_FALSE(vterm::Modes().mouseSgr);
}

TEST_F(KbdTest, NoMouseWhenSwitchedOff)
{
    // The environment belongs to the whole process, so the variable must be gone before the next
    // test. The checks are EXPECTs, which let the body reach unsetenv even when one fails.
    setenv("KYP_NOMOUSE", "1", 1);
    HMOU h = 0;
    EXPECT_EQ(MouOpen(nullptr, h), ERROR_MOUSE_NO_DEVICE);
    EXPECT_EQ(ERROR_MOUSE_NO_DEVICE, 385);
    unsetenv("KYP_NOMOUSE");
}

TEST_F(KbdTest, ClicksAndDragsBecomeMouseEvents)
{
    OpenMouse();
    const struct {
        const char* what;
        void (*act)();
        // The events in the order they must be read. A release has fs 0, as no button is down any
        // more.
        std::vector<std::vector<int>> events;  // fs, row, col
    } cases[] = {
        {"left click", [] { vterm::Click(5, 10); }, {{MOUSE_BN1_DOWN, 5, 10}, {0, 5, 10}}},
        {"right click", [] { vterm::Click(0, 79, 2); }, {{MOUSE_BN2_DOWN, 0, 79}, {0, 0, 79}}},
        {"middle press", [] { vterm::Press(24, 0, 3); vterm::Release(24, 0, 3); },
         {{MOUSE_BN3_DOWN, 24, 0}, {0, 24, 0}}},
        {"drag", [] { vterm::Drag(3, 3, 3, 5); },
         {{MOUSE_BN1_DOWN, 3, 3}, {MOUSE_MOTION_WITH_BN1_DOWN, 3, 4}, {MOUSE_MOTION_WITH_BN1_DOWN, 3, 5}, {0, 3, 5}}},
        {"motion", [] { vterm::Move(8, 9); }, {{MOUSE_MOTION, 8, 9}}},
    };
    for (const auto& c : cases) {
        c.act();
        for (const auto& want : c.events) {
            // An event too many from one case would be read as the first event of the next, or be
            // counted in the queue check after the loop.
            const MouEventInfo ev = ReadMouse();
            EXPECT_EQ(ev.fs, want[0]) << c.what;
            EXPECT_EQ(ev.row, want[1]) << c.what;
            EXPECT_EQ(ev.col, want[2]) << c.what;
        }
    }
    MouQueInfo q;
    ASSERT_EQ(MouGetNumQueEl(q, mouse_), NO_ERROR);
    EXPECT_EQ(q.cEvents, 0);
    PtrLoc pos;
    ASSERT_EQ(MouGetPtrPos(pos, mouse_), NO_ERROR);
    // The last action was the move to row 8, column 9, so the pointer stays there though its event
    // has been read.
    EXPECT_EQ(pos.row, 8);
    EXPECT_EQ(pos.col, 9);
}

TEST_F(KbdTest, EventMaskAndQueue)
{
    OpenMouse();
    ASSERT_EQ(MouSetEventMask(MOUSE_BN1_DOWN, mouse_), NO_ERROR);
    vterm::Move(1, 1);       // motion: not asked for
    vterm::Click(2, 2, 2);   // right button: not asked for; its release still comes
    vterm::Click(3, 3);
    // Wait until the reader has queued the three events that pass the mask.
    std::vector<std::vector<int>> got;
    for (int i = 0; i < 3; ++i) {
        const MouEventInfo ev = ReadMouse();
        got.push_back({ev.fs, ev.row, ev.col});
    }
    // Five button and motion events went in after the mask was set: the motion and the right press
    // are filtered out, while the right release passes with fs 0, followed by the left press and
    // release.
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{0, 2, 2}, {MOUSE_BN1_DOWN, 3, 3}, {0, 3, 3}}));
    EXPECT_EQ(MouSetEventMask(0x100, mouse_), ERROR_MOUSE_INV_PARMS);
    vterm::Click(4, 4);
    vterm::Click(4, 5);
    // Wait until the reader has queued both clicks.
    MouQueInfo q;
    // The comma expression refreshes q before each comparison. Two clicks make four events, a
    // press and a release each, and the wait gives up after 500 rounds.
    for (int i = 0; i < 500 && (MouGetNumQueEl(q, mouse_), q.cEvents < 4); ++i)
        DosSleep(1);
    EXPECT_EQ(q.cEvents, 4);
    ASSERT_EQ(MouFlushQue(mouse_), NO_ERROR);
    ASSERT_EQ(MouGetNumQueEl(q, mouse_), NO_ERROR);
    EXPECT_EQ(q.cEvents, 0);
    MouEventInfo ev;
    std::uint16_t nowait = MOU_NOWAIT;
    ASSERT_EQ(MouReadEventQue(ev, nowait, mouse_), NO_ERROR);
    // fs 0 alone could also be a button release, so the time is checked as well.
    EXPECT_EQ(ev.fs, 0);
    EXPECT_EQ(ev.time, 0u);
}

TEST_F(KbdTest, WheelGivesThreeKeysAndModifiersReachTheShiftState)
{
    OpenMouse();
    vterm::Wheel(4, 4, true);
    // A wheel step arrives through the keyboard calls: three Up keys here, three Down keys below.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Read().chScan, 0x48);
    vterm::Wheel(4, 4, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Read().chScan, 0x50);
    vterm::Click(1, 1, 1, KBDSTF_LEFTSHIFT);
    // Both the press and the release are taken, so the reader is done with the click before the
    // shift state is asked for.
    ReadMouse();
    ReadMouse();
    KbdInfo info;
    ASSERT_EQ(KbdGetStatus(info), NO_ERROR);
    EXPECT_TRUE(info.fsState & KBDSTF_LEFTSHIFT);
}

TEST_F(KbdTest, MouseCallsNeedAnOpenHandle)
{
    MouQueInfo q;
    PtrLoc pos;
    std::uint16_t n = 0;
    EXPECT_EQ(MouGetNumQueEl(q, 1), ERROR_MOUSE_INV_HANDLE);
    EXPECT_EQ(MouGetPtrPos(pos, 1), ERROR_MOUSE_INV_HANDLE);
    OpenMouse();
    EXPECT_EQ(MouGetNumButtons(n, mouse_), NO_ERROR);
    EXPECT_EQ(n, 3);
    // Rows count from 0, and row 25 is just past the end of the 25-line screen.
    EXPECT_EQ(MouSetPtrPos(PtrLoc{25, 0}, mouse_), ERROR_MOUSE_INV_PARMS);
    EXPECT_EQ(MouSetPtrPos(PtrLoc{12, 40}, mouse_), NO_ERROR);
    ASSERT_EQ(MouGetPtrPos(pos, mouse_), NO_ERROR);
    EXPECT_EQ(pos.row, 12);
    EXPECT_EQ(pos.col, 40);
}

TEST_F(KbdTest, WaitForInputSeesAProgramWaitingForAKey)
{
    EXPECT_FALSE(vterm::WaitForInput(50));  // nobody waits
    int rc = -1;
    // RunProgram returns when the program ends, so it needs its own thread while this one types.
    std::thread run([&rc] {
        rc = vterm::RunProgram([] {
            for (std::uint16_t col = 0;; ++col) {
                KbdKeyInfo key;
                KbdCharIn(key, IO_WAIT);
                if (key.chChar == 'q')
                    DosExit(EXIT_PROCESS, 4);
                VioWrtCharStrAtt(std::string(1, static_cast<char>(key.chChar)), 0, col, 0x07);
            }
        });
    });
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::TypeBytes("ab");
    // The program waits again only after it has handled both letters, which makes the screen
    // checks below free of races.
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Line(0), "ab");
    EXPECT_EQ(vterm::TermLine(0), "ab");  // flushed before the program waited
    vterm::TypeKey('c', 0x2E);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Line(0), "abc");
    vterm::TypeBytes("q");
    // rc is written by the other thread, so it may be read only after the join. The 4 is the code
    // given to DosExit.
    run.join();
    EXPECT_EQ(rc, 4);
    EXPECT_FALSE(vterm::WaitForInput(50));
}

}  // namespace
