// Shared set-up of the file panel's screen tests: the virtual terminal with the
// program's screen and queues ready, and a fixture directory under /tmp mapped as
// drive X: (KYP_DRIVES), so that no test touches the user's files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "console/console.h"
#include "core/core.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "panel/panel.h"

namespace paneltest {

namespace fs = std::filesystem;

constexpr std::uint16_t DriveX = 24;

struct FreeArray {
    void operator()(EntryArray* a) const { FreeEntryArray(a); }
};
using ArrayPtr = std::unique_ptr<EntryArray, FreeArray>;

class PanelScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vterm::Install(25, 80, vterm::Options{color_});
        vterm::SetSleepScale(0.01);
        InitScreenGeometry();
        SetupColors(!color_);
        InitEventQueues();
        FlushKeys();
        FlushMouse();
        SetAttr(0x07);
        ProgramTitle = "KYP/2  4.0 ";
        ColumnView = 0;
        DateKind = 1;
        ShowEaSizes = false;
        HidePaths = false;
        SortMode = SortNotChosen;
        SortDirection = -1;
        ConfirmOn = true;
        ActivePanel = 1;
        ForgetStatusPanel();

        std::random_device seed;
        root_ = fs::temp_directory_path() / ("kyp-display-" + std::to_string(seed()) + std::to_string(seed()));
        ASSERT_TRUE(fs::create_directory(root_));
        ::setenv("KYP_DRIVES", ("X=" + root_.string()).c_str(), 1);
        Os2ReloadDriveTable();
        ASSERT_EQ(DosSelectDisk(DriveX), NO_ERROR);
        ASSERT_EQ(DosChDir("X:\\"), NO_ERROR);
        entries_.reset(NewEntryArray("test"));
    }

    void TearDown() override
    {
        DosChDir("X:\\");
        vterm::Uninstall();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A file of size bytes; large ones are sparse.
    void MakeFile(const std::string& relative, std::uintmax_t size = 0)
    {
        { std::ofstream out(root_ / relative, std::ios::binary); }
        fs::resize_file(root_ / relative, size);
    }
    void MakeDir(const std::string& relative) { ASSERT_TRUE(fs::create_directories(root_ / relative)); }

    // Index of the entry with that name, 0 when there is none.
    int IndexOf(int count, const std::string& name) const
    {
        for (int i = 1; i <= count; ++i) {
            if (EntryName((*entries_)[i]) == name) return i;
        }
        return 0;
    }

    bool color_ = true;
    fs::path root_;
    ArrayPtr entries_;
};

// Appends a key to the key queue and wakes a waiting reader, as the keyboard thread
// does.
inline void QueueKey(KeyCode key)
{
    if (key >= 256) PutKey(0, static_cast<std::uint8_t>(key - 256));
    else PutKey(static_cast<std::uint8_t>(key), 0);
    DosSemClear(SemKeyArrived);
}

// A button-1 press and its release at a cell, as the mouse thread queues them.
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
    DosSemClear(SemMouseArrived);
}

// Runs body on a thread of its own while the test reads the screen; keys come through
// the key queue (QueueKey), so no keyboard thread is needed.
class Background {
public:
    explicit Background(std::function<void()> body) : thread_(std::move(body)) {}
    ~Background() { Join(); }
    void Join()
    {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace paneltest
