// Starting programs from the file panel on a real terminal (tmux): echo fixtures that
// report their working directory, KYP_ECHO_VALUE and their argument vector to
// KYP_ECHO_OUT (each followed by a NUL byte), a KYP.INI found along DPATH, and the
// program run either inside this tmux server (sessions become panes and windows) or
// with TMUX unset (sessions run in the program's own screen).
//   bin/echo-sh   a "#!/bin/sh" script
//   bin/echo-elf  the test program itself, which plays the fixture when started with
//                 KYP_ECHO_OUT set (it reports and ends before any test runs)
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"
#include "support/echo_fixture.h"

namespace stories {

// Started with KYP_ECHO_OUT set, this program is the echo fixture.
inline const bool kEchoFixtureRole = testsupport::BeEchoFixtureWhenAsked();

// What an echo fixture reported.
struct EchoReport {
    bool ran = false;
    std::string cwd;
    std::string value;
    std::vector<std::string> argv;
    std::vector<std::string> Args() const
    {
        return argv.empty() ? argv : std::vector<std::string>(argv.begin() + 1, argv.end());
    }
    std::string Name() const { return argv.empty() ? "" : std::filesystem::path(argv[0]).filename().string(); }
};

inline const char* kEchoScript =
    "#!/bin/sh\n"
    "{ printf '%s\\0' \"$(pwd -P)\" \"${KYP_ECHO_VALUE-<unset>}\" \"$0\"\n"
    "  for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$KYP_ECHO_OUT\"\n";

class ProgramsE2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        std::filesystem::create_directories(Bin());
        std::filesystem::create_directories(session_.Fixture() / "etc");
        Script(Bin() / "echo-sh", kEchoScript);
        std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), Bin() / "echo-elf");
    }

    std::filesystem::path Bin() const { return session_.Home() / "bin"; }
    std::filesystem::path Out() const { return session_.Home() / "echo.out"; }
    std::filesystem::path C() const { return session_.Fixture(); }

    static void Write(const std::filesystem::path& p, const std::string& content)
    {
        std::ofstream(p, std::ios::binary) << content;
    }
    static void Script(const std::filesystem::path& p, const std::string& content)
    {
        Write(p, content);
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    }
    // KYP.INI in C:\etc, which DPATH names.
    void Ini(const std::string& text) { Write(C() / "etc" / "KYP.INI", text); }

    // Starts the program in C:'s root: inside this tmux server, or with TMUX unset so
    // that every session runs in the program's own screen. env: more variables for the
    // program (and, inside tmux, for the server too).
    void StartProgram(bool inTmux, const std::vector<std::pair<std::string, std::string>>& env = {},
                      const std::string& before = "")
    {
        e2e::TmuxOptions options;
        options.env = {{"PATH", Bin().string() + ":/usr/bin:/bin"},
                       {"SHELL", "/bin/sh"},
                       {"DPATH", (C() / "etc").string()},
                       {"KYP_ECHO_OUT", Out().string()},
                       {"KYP_ECHO_VALUE", "from-the-server"}};
        for (const auto& e : env)
            options.env.push_back(e);
        const std::string unset = inTmux ? "" : "unset TMUX TMUX_PANE; ";
        ASSERT_TRUE(session_.Start(unset + before + "KYP_ECHO_VALUE=from-kyp2 " + e2e::Quote(KYP_BINARY) +
                                       "; echo exit=$?; sleep 60",
                                   options));
        ASSERT_TRUE(e2e::WaitUntil([&] { return Row(24).find("F10Menu") != std::string::npos; }))
            << session_.CaptureText();
        pane_ = session_.Display("#{pane_id}");
    }

    // The program's own pane, whichever pane is active.
    std::vector<std::string> Capture()
    {
        std::vector<std::string> rows;
        std::istringstream in(session_.Tmux("capture-pane -p -t " + e2e::Quote(pane_)));
        std::string row;
        while (std::getline(in, row))
            rows.push_back(row);
        return rows;
    }
    std::string CaptureText()
    {
        std::string text;
        for (const std::string& row : Capture())
            text += row + "\n";
        return text;
    }
    std::string Row(int row)
    {
        const std::vector<std::string> rows = Capture();
        return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : std::string();
    }
    bool Shows(const std::string& text, int timeoutMs = 5000)
    {
        return e2e::WaitUntil([&] { return CaptureText().find(text) != std::string::npos; }, timeoutMs);
    }
    void Keys(const std::string& keys) { session_.Tmux("send-keys -t " + e2e::Quote(pane_) + " " + keys); }
    void Literal(const std::string& text) { session_.Tmux("send-keys -t " + e2e::Quote(pane_) + " -l " + e2e::Quote(text)); }
    std::string PaneFormat(const std::string& format)
    {
        std::string s = session_.Tmux("display -p -t " + e2e::Quote(pane_) + " " + e2e::Quote(format));
        while (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }

    // Moves the cursor bar to the entry named name (a short directory: no scrolling).
    bool CursorTo(const std::string& name)
    {
        int index = -1;
        if (!e2e::WaitUntil([&] {
                for (int i = 0; i < 18 && index < 0; ++i)
                    if (ListName(i) == name)
                        index = i;
                return index >= 0;
            }))
            return false;
        Keys("Home");
        for (int i = 0; i < index; ++i)
            Keys("Down");
        return e2e::WaitUntil([&] { return Position() == index + 1; });
    }
    // The name on list row i (0 = the first row of the list; view 0, columns 41 to 57,
    // which follow plain characters only).
    std::string ListName(int i)
    {
        const std::string row = Row(3 + i);
        return row.size() > 41 ? TrimRight(row.substr(41, 17)) : std::string();
    }
    // The cursor index of the position text "   n/m".
    int Position()
    {
        const std::string row = Row(2);
        return row.size() < 56 ? 0 : std::atoi(row.substr(50, 4).c_str());
    }

    EchoReport ReadEcho()
    {
        EchoReport e;
        if (!e2e::WaitUntil([&] { return std::filesystem::exists(Out()); }))
            return e;
        std::string data;
        // The report is written in one go; wait until it is whole.
        e2e::WaitUntil([&] {
            data = e2e::ReadFile(Out());
            int nuls = 0;
            for (char c : data)
                nuls += c == '\0';
            return nuls >= 3;
        });
        std::vector<std::string> parts;
        std::size_t i = 0;
        while (i < data.size()) {
            const std::size_t nul = data.find('\0', i);
            if (nul == std::string::npos)
                break;
            parts.push_back(data.substr(i, nul - i));
            i = nul + 1;
        }
        std::filesystem::remove(Out());
        if (parts.size() < 3)
            return e;
        e.ran = true;
        e.cwd = parts[0];
        e.value = parts[1];
        e.argv.assign(parts.begin() + 2, parts.end());
        return e;
    }

    static std::string TrimRight(std::string s)
    {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    e2e::TmuxSession session_;
    std::string pane_;
};

}  // namespace stories
