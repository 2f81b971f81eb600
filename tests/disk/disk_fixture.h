// What the disk tests share: a fixture folder under /tmp, the virtual terminal with the
// program's screen, a routine run as the program on its own thread while the test
// answers its boxes, and shell commands for the outside tools (mkfs.fat, mtools, fsck).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/fs_test.h"
#include "os2/vterm.h"
#include "panel/state.h"
#include "support/screen_test_support.h"
#include "ui/menu.h"
#include "support/shell_support.h"

namespace disktest {

using shelltest::HaveTool;
using shelltest::Quote;
using shelltest::Sh;

namespace fs = std::filesystem;

// Output of a shell command whose arguments the test quoted; stderr is dropped.

inline std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Any cell in the error colours: an error or message box is showing.
inline bool ErrorBoxShown()
{
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            if (vterm::Attr(row, col) == AttrError) return true;
    return false;
}

class DiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = testsupport::UniqueTempPath("kyp_disk_");
        fs::remove_all(root_);
        fs::create_directories(root_ / "c");
        vterm::Install();
        vterm::SetSleepScale(0.01);
        InitScreenGeometry();
        SetupColors(false);
        InitEventQueues();
        FlushKeys();
        FlushMouse();
        MenuBarNormalClearKeys();
        for (DriveState& d : Drives) d = DriveState{};
    }
    void TearDown() override
    {
        Finish();
        Os2ClearFailures();
        vterm::Uninstall();
        ::unsetenv("KYP_DRIVES");
        fs::current_path("/");
        Os2ReloadDriveTable();
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // KYP_DRIVES as given, with the working directory on C:.
    void Map(const std::string& table)
    {
        ::setenv("KYP_DRIVES", table.c_str(), 1);
        fs::current_path(root_ / "c");
        Os2ReloadDriveTable();
    }

    // Starts body as the program; returns when it waits for input or has ended.
    void Run(std::function<void()> body)
    {
        done_ = false;
        program_ = std::make_unique<testsupport::Program>(std::move(body), &done_);
        testsupport::WaitFor([this] { return done_.load() || vterm::WaitForInput(50); }, 10000);
    }
    // Answers every box that comes up with Enter until the program ends; what each box
    // showed is kept in boxes_.
    void AnswerBoxesWithEnter()
    {
        while (!done_) {
            if (!vterm::WaitForInput(100)) continue;
            if (done_) break;
            boxes_.push_back(vterm::Screen());
            vterm::TypeKey('\r', 0x1C);
        }
        Finish();
    }
    void Finish()
    {
        if (program_) program_->Finish();
    }
    bool SomeBoxShowed(const std::string& text) const
    {
        for (const std::string& b : boxes_)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path root_;
    std::unique_ptr<testsupport::Program> program_;
    std::atomic<bool> done_{false};
    std::vector<std::string> boxes_;
};

}  // namespace disktest
