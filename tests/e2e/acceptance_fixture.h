// The file panel as a user drives it on a real terminal (tmux): marking and the status
// panel figures, mark by mask, the sort dialog, menu choices and clicks that act as
// their keys, the print file's bytes and the disk space monitor.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace stories {

inline const std::string kBinary = e2e::Quote(KYP_BINARY);

class AcceptanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const std::filesystem::path c = session_.Fixture();
        std::filesystem::create_directories(c / "docs");
        Write("a.txt", 6);
        Write("b.txt", 10);
        Write("big.bin", 1234567);
        Write("notes.TXT", 300);
        Write("readme", 3);
        // Fixed dates, so that no line says " Today  " and the print file is known.
        ASSERT_EQ(e2e::RunCommand("cd " + e2e::Quote(c.string()) +
                                  " && TZ=UTC touch -d '1995-07-05 09:05:08' a.txt b.txt big.bin notes.TXT"
                                  " readme docs")
                      .exitCode,
                  0);
    }

    void Write(const std::string& name, std::size_t bytes)
    {
        std::ofstream(session_.Fixture() / name, std::ios::binary) << std::string(bytes, 'x');
    }

    // Starts the program in drive C:'s root and waits for its first list.
    void StartProgram()
    {
        e2e::TmuxOptions options;
        options.env.push_back({"TZ", "UTC"});
        ASSERT_TRUE(session_.Start(kBinary + "; echo exit=$?; sleep 60", options));
        ASSERT_TRUE(e2e::WaitUntil([&] { return Row(22).compare(0, 4, "C:\\*") == 0 && Row(24).find("F10Menu") != std::string::npos; }))
            << session_.CaptureText();
        ASSERT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    }

    std::string Row(int row) { return session_.Row(row); }
    // The value part of a status panel row ("Marked:" bytes on row 7, count on row 12).
    std::string StatusValue(int row)
    {
        const std::string r = Row(row);
        // Columns 60 to 79 hold three bytes per line-drawing glyph before them; the
        // value is what follows the label's colon.
        const std::size_t colon = r.rfind(':');
        if (colon == std::string::npos)
            return {};
        const std::size_t first = r.find_first_not_of(' ', colon + 1);
        return first == std::string::npos ? std::string() : r.substr(first);
    }
    bool StatusIs(int row, const std::string& value)
    {
        return e2e::WaitUntil([&] { return StatusValue(row) == value; });
    }
    bool PositionIs(const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(2).substr(50, text.size()) == text; });
    }
    // The names of the list rows 3 to 20 as shown in view 0 (from column 41).
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        const std::vector<std::string> rows = session_.Capture();
        for (std::size_t r = 3; r <= 20 && r < rows.size(); ++r) {
            // Byte offsets equal columns up to the name: the list part is plain text.
            if (rows[r].size() <= 41)
                continue;
            const std::string name = rows[r].substr(41, rows[r].find("  ", 41) - 41);
            if (name.empty() || name[0] == ' ')
                continue;
            names.push_back(name.substr(0, name.find(' ')));
        }
        return names;
    }
    bool NamesAre(const std::vector<std::string>& expected)
    {
        return e2e::WaitUntil([&] { return Names() == expected; });
    }
    // The rows that carry a mark (0x10 in column 0).
    int MarkedRows()
    {
        int n = 0;
        for (const std::string& row : session_.Capture())
            if (row.compare(0, 3, "\u25BA") == 0)
                ++n;
        return n;
    }
    void Click(int col, int row)
    {
        const std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
        session_.SendLiteral("\x1b[<0;" + at + "M");
        session_.SendLiteral("\x1b[<0;" + at + "m");
    }
    void Quit()
    {
        session_.SendKeys("M-x");
        ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
    }

    e2e::TmuxSession session_;
};

}  // namespace stories
