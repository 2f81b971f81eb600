// What the program shows when a lower floor reports a failure: the out-of-memory box
// that ends the program, and the box of a KYP.INI that was found but cannot be read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/env_guard.h"

#include "app/app.h"
#include "base/config.h"
#include "base/memory.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"

namespace {

class ProgramReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment_.emplace(std::initializer_list<const char*>{"KYP_DRIVES", "DPATH", "PATH"});
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("kyp_reports_" + std::to_string(rd()));
        std::filesystem::create_directories(dir_ / "etc");
        setenv("KYP_DRIVES", ("C=" + dir_.string()).c_str(), 1);
        setenv("DPATH", (dir_ / "etc").c_str(), 1);
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        Os2ReloadDriveTable();
        JoinSubsystems();
    }
    void TearDown() override
    {
        environment_.reset();
        Os2ReloadDriveTable();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::optional<testsupport::SavedEnvironment> environment_;
};

// Found but not readable (a link to nothing: the search sees an empty file, the open
// fails even for root): the status box, then defaults.
TEST_F(ProgramReports, ConfigFoundButNotReadable)
{
    std::filesystem::create_symlink(dir_ / "gone", dir_ / "etc" / "KYP.INI");
    vterm::Install();
    vterm::SetSleepScale(0.1);
    InitScreenGeometry();
    SetupColors(false);
    ClearScreen(0x07);
    const char* config = "stale";
    int rc = 0;
    std::thread load([&] { rc = LoadProgramConfig(config); });
    bool shown = false;
    for (int i = 0; i < 2000 && !shown; ++i) {
        shown = vterm::Screen().find("Error loading KYP.INI !") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    load.join();
    EXPECT_TRUE(shown);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(config, nullptr);
    // the box has been shown and the screen cleared with AttrPanel afterwards
    EXPECT_EQ(vterm::Line(12), "");
    EXPECT_EQ(vterm::Attr(12, 40), AttrPanel);
    vterm::Uninstall();
}

TEST_F(ProgramReports, OutOfMemoryEndsTheProgram)
{
    ResetShared();
    testsupport::StartProgramScreen();
    int code = -1;
    std::thread t([&] {
        code = vterm::RunProgram([] {
            StartKbdThread();
            OutOfMemory("KYP001");
        });
    });
    ASSERT_TRUE(vterm::WaitForInput());
    const std::string screen = vterm::Screen();
    EXPECT_NE(screen.find("*** OUT OF MEMORY ***"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Info: KYP001"), std::string::npos) << screen;
    EXPECT_NE(screen.find("KYP/2  4.0  Stopped"), std::string::npos) << screen;
    int row = 0;
    while (vterm::Line(row).find("OUT OF MEMORY") == std::string::npos) ++row;
    EXPECT_EQ(vterm::Attr(row, 40), AttrError);
    vterm::TypeKey(13, 0x1C);
    t.join();
    EXPECT_EQ(code, 0);
    vterm::Uninstall();
}

}  // namespace
