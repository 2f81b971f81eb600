// The viewer on the virtual terminal: a fixture directory as drive C:, ViewFile run on a
// program thread with the keyboard and mouse threads, keys typed at it and the screen
// read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/config.h"
#include "base/shared.h"
#include "os2/dosfile.h"
#include "os2/fs_test.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"
#include "ui/field.h"
#include "ui/menu.h"
#include "viewer/menus.h"
#include "viewer/search.h"
#include "viewer/view.h"

namespace viewertest {

namespace fs = std::filesystem;
using testsupport::Trim;
using testsupport::WaitFor;

class ViewerScreen : public testsupport::ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        RegisterMenuMode(ViewerBars);
        RegisterMenuMode(HexEditBars);
        InsertMode = 0;
        Button1Down = Button2Down = 0;
        root_ = testsupport::UniqueTempPath("kyp_viewer_");
        fs::create_directories(root_);
        testsupport::MapDrives("C=" + root_.string());
        ResetViewer();
        TextSearchText.clear();
        IgnoreCase = true;
        ConfigText = nullptr;
    }
    void TearDown() override
    {
        if (program_) {
            // Whatever the test left open is closed (No answers a save question).
            for (const char key : {'\x1b', 'N', '\x1b', '\x1b', 'N', '\x1b'}) {
                if (done_) break;
                testsupport::Type(static_cast<KeyCode>(key));
                WaitFor([this] { return done_.load(); }, 200);
            }
            program_->Finish();
        }
        Os2ClearFailures();
        ConfigText = nullptr;
        ::unsetenv("KYP_DRIVES");
        testsupport::RemoveTree(root_);
        ProgramScreenTest::TearDown();
    }

    fs::path Path(const std::string& name) const { return root_ / name; }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    // ViewFile on C:\name from position with flags, on the program thread; returns once
    // the viewer waits for input.
    void Open(const std::string& name, std::uint64_t position = 0, int flags = 0)
    {
        name_ = "C:\\" + name;
        done_ = false;
        program_ = std::make_unique<testsupport::Program>([this, position, flags] {
            HFILE file = 0;
            std::uint16_t action = 0;
            if (DosOpen(name_, file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT) == 0) {
                std::uint64_t at = position;
                result_ = ViewFile(file, name_, at, flags);
                finalPosition_ = at;
                DosClose(file);
            }
            done_ = true;
        });
        ASSERT_TRUE(vterm::WaitForInput());
    }
    // Types a key and waits until the viewer reads input again.
    static void Press(KeyCode key)
    {
        testsupport::Type(key);
        ASSERT_TRUE(vterm::WaitForInput());
    }
    static void TypeText(const std::string& text)
    {
        for (char c : text) Press(static_cast<KeyCode>(static_cast<unsigned char>(c)));
    }
    // Leaves the viewer with key and returns its result.
    int Leave(KeyCode key = KEY_ESC)
    {
        testsupport::Type(key);
        EXPECT_TRUE(WaitFor([this] { return done_.load(); }));
        program_->Finish();
        return result_;
    }

    // A text row of the viewer (columns 0..78), trailing blanks removed.
    static std::string Row(int row) { return Trim(vterm::Text(row, 0, 79)); }
    // The values of the status lines.
    static std::string Strip(const std::string& text)
    {
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : Trim(text.substr(first));
    }
    static std::string SizeValue() { return Strip(vterm::Text(21, 5, 13)); }
    static std::string PosValue() { return Strip(vterm::Text(22, 5, 13)); }
    static std::string ColValue() { return Strip(vterm::Text(22, 25, 3)); }
    static std::string ModeValue() { return Strip(vterm::Text(22, 40, 9)); }
    static std::string FoundValue() { return Trim(vterm::Text(22, 60, 20)); }
    static bool Shows(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }

    fs::path root_;
    std::string name_;
    std::unique_ptr<testsupport::Program> program_;
    std::atomic<bool> done_{false};
    int result_ = -1;
    std::uint64_t finalPosition_ = 0;
};

// Lines "Line 1" .. "Line n", each ended by LF.
inline std::string NumberedLines(int n, const std::string& tail = "")
{
    std::string text;
    for (int i = 1; i <= n; ++i) text += "Line " + std::to_string(i) + tail + "\n";
    return text;
}

}  // namespace viewertest
