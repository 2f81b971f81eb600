// Shared set-up of the field and form tests: the virtual terminal with the program's
// screen and queues ready, keys queued straight into the key queue for routines run on
// the test's own thread, and a program thread for tests that type and click while a
// dialog waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "os2/vterm.h"
#include "ui/field.h"
#include "ui/form.h"

namespace formtest {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vterm::Install();
        vterm::SetSleepScale(0.01);
        InitScreenGeometry();
        SetupColors(false);
        InitEventQueues();
        FlushKeys();
        FlushMouse();
        InsertMode = 0;
        SetAttr(0x07);
    }
    void TearDown() override { vterm::Uninstall(); }
};

// Appends keys to the key queue as KbdThread would (at most 30 stay queued).
inline void QueueKey(KeyCode key)
{
    if (key >= 256) PutKey(0, static_cast<std::uint8_t>(key - 256));
    else PutKey(static_cast<std::uint8_t>(key), 0);
}
inline void QueueKeys(const std::vector<KeyCode>& keys)
{
    for (KeyCode k : keys) QueueKey(k);
}
inline void QueueText(const std::string& text)
{
    for (char c : text) QueueKey(static_cast<KeyCode>(static_cast<unsigned char>(c)));
}

// A mouse press (button 1) and its release, as MouEventThread queues them.
inline void QueueClick(int row, int col)
{
    MouseEvent press{};
    press.fs = MOUSE_BN1_DOWN;
    press.row = static_cast<std::uint16_t>(row);
    press.col = static_cast<std::uint16_t>(col);
    PutMouseEvent(press);
    MouseEvent release = press;
    release.fs = 0;
    PutMouseEvent(release);
}

// Runs body as the program, on its own thread and with the keyboard and mouse threads
// running, while the test types and reads the screen. Finish waits for body to end.
class Program {
public:
    explicit Program(std::function<void()> body)
        : thread_([body] {
              vterm::RunProgram([body] {
                  StartKbdThread();
                  SetupMouse(0, 0);
                  body();
              });
          })
    {
    }
    ~Program() { Finish(); }
    void Finish()
    {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace formtest
