// The whole file panel on the virtual terminal: a fixture directory tree mapped as
// drives with KYP_DRIVES, the program started in it (StartUp and MainLoop on a program
// thread), keys and clicks typed at it, and the screen read back.
#pragma once

#include <gtest/gtest.h>

#include "support/screen_test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "app/app.h"
#include "os2/dosfile.h"
#include "os2/kbd.h"
#include "os2/vterm.h"
#include "panel/commands.h"
#include "panel/display.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "panel/views.h"
#include "ui/menu.h"

// The program keeps what StartUp allocates until the process ends, and the quit
// question's screen copy is still held when the answer ends the program; a test run
// ends the program without ending the process.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:StartUp\nleak:ConfirmQuit\n";
}

namespace paneltest {

namespace fs = std::filesystem;

// Scan codes of the keys the tests type.
enum : std::uint8_t {
    ScanEsc = 0x01, ScanEnter = 0x1C, ScanTab = 0x0F, ScanSpace = 0x39, ScanUp = 0x48, ScanDown = 0x50,
    ScanPgDn = 0x51, ScanHome = 0x47, ScanEnd = 0x4F, ScanF2 = 0x3C, ScanF5 = 0x3F, ScanAltX = 0x2D,
    ScanCtrlUp = 0x8D, ScanAltL = 0x26,
};

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until pred holds (the program draws on its own thread); false after 5 s.
inline bool WaitFor(const std::function<bool()>& pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

// Column of text on row (compared as code-page bytes); -1 if none.
inline int ColumnOf(int row, const std::string& text)
{
    for (int col = 0; col + static_cast<int>(text.size()) <= 80; ++col) {
        int i = 0;
        while (i < static_cast<int>(text.size()) && vterm::Char(row, col + i) == static_cast<std::uint8_t>(text[i])) ++i;
        if (i == static_cast<int>(text.size())) return col;
    }
    return -1;
}

// Name column of view 0.
constexpr int NameColumn = 41;

class PanelProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests run in parallel processes whose heap addresses are alike: the name must
        // not come from them.
        root_ = testsupport::UniqueTempPath("kyp_panel_");
        fs::remove_all(root_);
        fs::create_directories(root_ / "c");
        fs::create_directories(root_ / "d");
        vterm::Install();
        DateTime now;
        now.day = 5, now.month = 3, now.year = 2024, now.hours = 14, now.minutes = 7, now.seconds = 9;
        vterm::SetDateTime(now);
    }
    void TearDown() override
    {
        Quit();
        for (int i = 1; i <= 2; ++i) {
            FreeEntryArray(Panels[i].entries);
            Panels[i].entries = nullptr;
        }
        FreeScrMem(ScreenSaveBuffer);
        ScreenSaveBuffer = nullptr;
        vterm::Uninstall();
        ::unsetenv("KYP_DRIVES");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path C() const { return root_ / "c"; }
    fs::path D() const { return root_ / "d"; }

    // Maps the drives (default C: and D: of the fixture) and starts the program with args.
    void Start(const std::vector<std::string>& args, const std::string& drives = "")
    {
        const std::string table = drives.empty() ? "C=" + C().string() + ";D=" + D().string() : drives;
        ::setenv("KYP_DRIVES", table.c_str(), 1);
        Os2ReloadDriveTable();
        thread_ = std::thread([this, args] {
            exitCode_ = vterm::RunProgram([args] {
                StartUp(args);
                MainLoop();
            });
        });
        ASSERT_TRUE(Idle());
    }

    // Alt+X ends the program at once.
    void Quit()
    {
        if (!thread_.joinable()) return;
        vterm::TypeKey(0, ScanAltX, KBDSTF_ALT);
        thread_.join();
    }

    static bool Idle() { return vterm::WaitForInput(5000); }

    static void Key(std::uint8_t ch, std::uint8_t scan, std::uint16_t shift = 0)
    {
        vterm::TypeKey(ch, scan, shift);
        ASSERT_TRUE(Idle());
    }

    // The name shown on a list row (view 0), trailing blanks removed.
    static std::string NameAt(int row)
    {
        std::string s = vterm::Text(row, NameColumn, 17);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The list row of the cursor bar (-1: none).
    static int BarRow()
    {
        for (int row = FirstListRow; row <= LastListRow; ++row)
            if (vterm::Attr(row, NameColumn) == CursorBarAttr()) return row;
        return -1;
    }
    static std::string CursorName() { return BarRow() < 0 ? std::string() : NameAt(BarRow()); }
    // The row a name is shown on (-1: not shown).
    static int RowOf(const std::string& name)
    {
        for (int row = 3; row <= 20; ++row)
            if (NameAt(row) == name) return row;
        return -1;
    }

    fs::path root_;
    std::thread thread_;
    int exitCode_ = -1;
};

}  // namespace paneltest
