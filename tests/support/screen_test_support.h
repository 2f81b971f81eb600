// Shared pieces of the screen tests: the virtual terminal with the program's screen and
// queues ready, keys and clicks put straight into the queues or typed at the terminal, a
// program thread for tests that type while a routine waits, waiting for the screen, and
// fixture directories under /tmp mapped as drives (KYP_DRIVES).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"

namespace testsupport {

// Installs the virtual terminal (options as given) and readies the program's screen
// geometry, colours (monochrome ones when mono) and event queues, both queues empty.
inline void StartProgramScreen(const vterm::Options& options = {}, bool mono = false)
{
    vterm::Install(25, 80, options);
    vterm::SetSleepScale(0.01);
    InitScreenGeometry();
    SetupColors(mono);
    InitEventQueues();
    FlushKeys();
    FlushMouse();
    SetAttr(0x07);
}

// The virtual terminal with the program's screen and queues ready, per test.
class ProgramScreenTest : public ::testing::Test {
protected:
    void SetUp() override { StartProgramScreen(); }
    void TearDown() override { vterm::Uninstall(); }
};

// A date and time to the second (hundredths, time zone and weekday as DateTime's own).
inline DateTime DateTimeOf(int day, int month, int year, int hours, int minutes, int seconds)
{
    DateTime t;
    t.day = static_cast<std::uint8_t>(day);
    t.month = static_cast<std::uint8_t>(month);
    t.year = static_cast<std::uint16_t>(year);
    t.hours = static_cast<std::uint8_t>(hours);
    t.minutes = static_cast<std::uint8_t>(minutes);
    t.seconds = static_cast<std::uint8_t>(seconds);
    return t;
}

// Appends keys to the key queue as KbdThread would (at most 30 stay queued); codes from
// 256 up are extended keys (scan code = key - 256).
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

// Types a key at the terminal (through the keyboard thread), codes as for QueueKey.
inline void Type(KeyCode key)
{
    if (key >= 256) vterm::TypeKey(0, static_cast<std::uint8_t>(key - 256));
    else vterm::TypeKey(static_cast<std::uint8_t>(key), 0);
}

// Runs body as the program, on its own thread and with the keyboard and mouse threads
// running, while the test types and reads the screen. Finish waits for body to end.
// ended, when given, is set once body has returned or the program has left otherwise.
class Program {
public:
    explicit Program(std::function<void()> body, std::atomic<bool>* ended = nullptr)
        : thread_([body, ended] {
              vterm::RunProgram([body, ended] {
                  StartKbdThread();
                  SetupMouse(0, 0);
                  body();
                  if (ended) *ended = true;
              });
              if (ended) *ended = true;
          })
    {
    }
    ~Program() { Finish(); }
    void Finish()
    {
        if (thread_.joinable()) thread_.join();
    }
    bool Running() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

// Waits until pred holds (the program draws on its own thread); false after ms
// milliseconds.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

// Column of the first cell of text on row (cells compared as code-page bytes); -1 if
// none.
inline int ColumnOf(int row, std::string_view text)
{
    for (int col = 0; col + static_cast<int>(text.size()) <= 80; ++col) {
        int i = 0;
        while (i < static_cast<int>(text.size()) && vterm::Char(row, col + i) == static_cast<std::uint8_t>(text[i])) ++i;
        if (i == static_cast<int>(text.size())) return col;
    }
    return -1;
}

// text without its trailing blanks.
inline std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A path under /tmp that no other test uses; prefix names the tests it is for.
inline std::filesystem::path UniqueTempPath(const std::string& prefix)
{
    std::random_device seed;
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(seed()) + std::to_string(seed()));
}

// Maps drives to host directories as KYP_DRIVES does ("C=/dir;D=/dir2").
inline void MapDrives(const std::string& table)
{
    ::setenv("KYP_DRIVES", table.c_str(), 1);
    Os2ReloadDriveTable();
}

// Removes a fixture tree; what cannot be removed is left.
inline void RemoveTree(const std::filesystem::path& root)
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace testsupport
