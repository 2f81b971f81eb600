// The file panel on a real terminal (tmux): walking into a directory and back, the
// split screen and the panel switch, Alt+X.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace stories {

inline const std::string kBinary = e2e::Quote(KYP_BINARY);

class PanelE2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const std::filesystem::path work = session_.Fixture() / "work";
        std::filesystem::create_directories(work / "alpha");
        std::filesystem::create_directories(work / "beta");
        std::ofstream(work / "beta" / "inner.txt") << "inside\n";
        std::ofstream(work / "file.txt") << "x\n";
    }

    // One row of the pane ("" when there is no such row).
    std::string Row(int row) { return session_.Row(row); }
    // Waits until row begins with text.
    bool RowStartsWith(int row, const std::string& text) { return session_.WaitRowStartsWith(row, text); }
    // The active panel's number as the status panel shows it ("List #1"), or ' '.
    char ActiveList()
    {
        const std::string row = Row(18);
        const std::size_t at = row.find("List #");
        return at == std::string::npos || at + 6 >= row.size() ? ' ' : row[at + 6];
    }
    bool ActiveListIs(char list)
    {
        return e2e::WaitUntil([&] { return ActiveList() == list; });
    }
    // The position text of row 2: cursor index and count, as "   3/4".
    bool PositionIs(const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(2).substr(50, text.size()) == text; });
    }

    e2e::TmuxSession session_;
};

}  // namespace stories
