// The file panel's command keys and mouse actions on a real terminal (tmux): the keys
// for marked entries with nothing marked, keys whose work is not part of this program
// yet (they must leave the screen alone), the Current/Marked popup, the hot areas of
// the frame and the split line, and marking with the mouse.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"

namespace stories {

inline const std::string kBinary = e2e::Quote(KYP_BINARY);

class CommandsWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const std::filesystem::path c = session_.Fixture();
        std::filesystem::create_directories(c / "docs");
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.log"})
            std::ofstream(c / name) << name << "\n";
    }

    // Sorted by name: docs, a.txt, b.txt, c.txt, d.txt, e.log on rows 3 to 8.
    void StartProgram()
    {
        ASSERT_TRUE(session_.Start(kBinary + "; echo exit=$?; sleep 60"));
        ASSERT_TRUE(e2e::WaitUntil([&] {
            return Row(22).compare(0, 4, "C:\\*") == 0 && Row(24).find("F10Menu") != std::string::npos;
        })) << session_.CaptureText();
        ASSERT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    }

    std::string Row(int row) { return session_.Row(row); }
    bool PositionIs(const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(2).substr(50, text.size()) == text; });
    }
    bool Shows(const std::string& text) { return session_.WaitForText(text); }
    // A box opened by a click is gone; the loop then still gives that click 100 ms to
    // become a double click and drops mouse events meanwhile, so wait that out too.
    bool Gone(const std::string& text)
    {
        const bool gone = e2e::WaitUntil([&] { return session_.CaptureText().find(text) == std::string::npos; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return gone;
    }
    // Rows 1 to 24: everything but the clock.
    std::string ScreenBelowClock()
    {
        std::vector<std::string> rows = session_.Capture();
        std::string text;
        for (std::size_t r = 1; r < rows.size(); ++r)
            text += rows[r] + "\n";
        return text;
    }
    bool Marked(int row) { return Row(row).compare(0, 3, "\u25BA") == 0; }
    // The count of marked files in the status panel (row 12, after its colon).
    std::string MarkedCount()
    {
        const std::string r = Row(12);
        const std::size_t colon = r.rfind(':');
        if (colon == std::string::npos)
            return {};
        const std::size_t first = r.find_first_not_of(' ', colon + 1);
        return first == std::string::npos ? std::string() : r.substr(first);
    }
    bool MarkedCountIs(const std::string& n)
    {
        return e2e::WaitUntil([&] { return MarkedCount() == n; });
    }

    // A press and its release as a hand makes them, the release a moment later.
    // button: 0 left, 2 right; modifiers add 4 (Shift) or 16 (Ctrl).
    void Click(int col, int row, int button = 0)
    {
        const std::string at = std::to_string(button) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1);
        session_.SendLiteral("\x1b[<" + at + "M");
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        session_.SendLiteral("\x1b[<" + at + "m");
        // Let the loop's wait for a second press of a double click pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    void Quit()
    {
        session_.SendKeys("M-x");
        ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
    }

    e2e::TmuxSession session_;
};

}  // namespace stories
