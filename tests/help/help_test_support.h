// The help viewer's tests: help files written byte by byte into a folder that DPATH
// names (and drive X: maps, so print files can go there), the program's screen on the
// virtual terminal, and the viewer run on a program thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "help/help.h"
#include "os2/fs_test.h"
#include "os2/vterm.h"
#include "support/env_guard.h"
#include "support/screen_test_support.h"

namespace helptest {

namespace fs = std::filesystem;
using testsupport::Program;
using testsupport::Trim;
using testsupport::Type;

// A topic's heading mark as written in the file (code page 437) and as the screen
// shows it (UTF-8).
inline const std::string Heading = "\xCD\xCD\xCD ";
inline const std::string HeadingShown = "\u2550\u2550\u2550 ";

inline std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

inline void Step(KeyCode key)
{
    Type(key);
    ASSERT_TRUE(vterm::WaitForInput()) << "key " << key;
}

inline void TypeText(const std::string& text)
{
    for (char c : text) vterm::TypeKey(static_cast<std::uint8_t>(c), 0);
}

inline std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines joined with CR LF, each line ended.
inline std::string CrLf(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

class HelpScreenTest : public testsupport::ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        Button1Down = 0;
        dir_ = testsupport::UniqueTempPath("kyp_help_");
        fs::create_directories(dir_);
        testsupport::MapDrives("X=" + dir_.string());
        ::setenv("DPATH", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        Os2ClearFailures();
        ::unsetenv("KYP_DRIVES");
        Os2ReloadDriveTable();
        testsupport::RemoveTree(dir_);
        ProgramScreenTest::TearDown();
    }

    void WriteHelp(const std::string& bytes, const fs::path& dir = {})
    {
        const fs::path where = dir.empty() ? dir_ : dir;
        fs::create_directories(where);
        std::ofstream(where / "KYP.HLP", std::ios::binary) << bytes;
    }

    // The text of list row r of the screen (its first 77 characters, trimmed).
    static std::string Shown(int screenRow) { return Trim(vterm::Text(screenRow, 2, 77)); }
    static std::string Position() { return Trim(vterm::Text(22, 63, 17)); }
    // The screen row of the bar (-1: none).
    static int BarRow()
    {
        for (int row = 2; row <= 20; ++row)
            if (vterm::Attr(row, 10) == AttrKeyHot) return row;
        return -1;
    }

    testsupport::SavedEnvironment environment_{"DPATH", "PATH", "KYP_DRIVES"};
    fs::path dir_;
};

}  // namespace helptest
