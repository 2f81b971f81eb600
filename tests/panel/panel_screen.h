// Shared set-up of the file panel's screen tests: the virtual terminal with the
// program's screen and queues ready, and a fixture directory under /tmp mapped as
// drive X: (KYP_DRIVES), so that no test touches the user's files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "console/console.h"
#include "base/shared.h"
#include "ui/menu.h"
#include "drive_x_fixture.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "panel/panel.h"
#include "support/screen_test_support.h"

namespace paneltest {

namespace fs = std::filesystem;

class PanelScreenTest : public DriveXTest {
protected:
    PanelScreenTest() : DriveXTest("kyp-display-") {}

    void SetUp() override
    {
        testsupport::StartProgramScreen(vterm::Options{color_}, !color_);
        ResetShared();
        ResetPanel();
        ForgetStatusPanel();
        DriveXTest::SetUp();
    }

    void TearDown() override
    {
        DosChDir("X:\\");
        vterm::Uninstall();
        DriveXTest::TearDown();
    }

    // A file of size bytes; large ones are sparse.
    void MakeFile(const std::string& relative, std::uintmax_t size = 0)
    {
        { std::ofstream out(root_ / relative, std::ios::binary); }
        fs::resize_file(root_ / relative, size);
    }

    // Index of the entry with that name, 0 when there is none.
    int IndexOf(int count, const std::string& name) const
    {
        for (int i = 1; i <= count; ++i) {
            if (EntryName((*entries_)[i]) == name) return i;
        }
        return 0;
    }

    bool color_ = true;
};

// Appends a key to the key queue and wakes a waiting reader, as the keyboard thread
// does.
inline void QueueKey(KeyCode key)
{
    testsupport::QueueKey(key);
    DosSemClear(SemKeyArrived);
}

// A button-1 press and its release at a cell, as the mouse thread queues them.
inline void QueueClick(int row, int col)
{
    testsupport::QueueClick(row, col);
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
