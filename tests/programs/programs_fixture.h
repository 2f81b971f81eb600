// The whole program on the virtual terminal with programs to start: a "bin" folder first
// on PATH with the echo fixtures (os2/exec_fixture.h: they write their working
// directory, KYP_ECHO_VALUE and their argument vector to KYP_ECHO_OUT), a KYP.INI found
// along DPATH (on drive D:), and an environment in which every session runs in the program's own
// screen (no tmux, screen or display) and is waited for.
//   bin/echo-sh   a "#!/bin/sh" script
//   bin/echo-elf  this test program, which plays the fixture (programs_run_test.cpp)
#pragma once

#include <cstdio>
#include <map>
#include <optional>

#include "os2/exec_fixture.h"
#include "panel/commands_test_fixture.h"

namespace programtest {

using namespace paneltest;
using execfix::Echo;

// Scan codes of the keys these tests type besides those of paneltest.
enum : std::uint8_t {
    ScanAltW = 0x11, ScanAltF = 0x21, ScanF4 = 0x3E, ScanTab2 = 0x0F, ScanY = 0x15, ScanN = 0x31,
};

class ProgramsTest : public PanelProgram {
protected:
    void SetUp() override
    {
        PanelProgram::SetUp();
        for (const char* name : {"PATH", "SHELL", "TMUX", "TMUX_PANE", "STY", "DISPLAY", "WAYLAND_DISPLAY", "VISUAL",
                                 "EDITOR", "PAGER", "KYPEDIT", "COMSPEC", "DPATH", "PROMPT", "PS1", "KYP_ECHO_OUT",
                                 "KYP_ECHO_VALUE", "KYP_ECHO_EXIT", "KYP_ECHO_SIGNAL"}) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        for (const char* name : {"TMUX", "TMUX_PANE", "STY", "DISPLAY", "WAYLAND_DISPLAY", "VISUAL", "EDITOR", "PAGER",
                                 "KYPEDIT", "COMSPEC", "PROMPT", "PS1", "KYP_ECHO_EXIT", "KYP_ECHO_SIGNAL"})
            ::unsetenv(name);
        // No terminal for the children: they stay in this program's process group.
        if (!std::freopen("/dev/null", "r", stdin))
            FAIL() << "no /dev/null";
        fs::create_directories(Bin());
        ::setenv("PATH", (Bin().string() + ":/usr/bin:/bin").c_str(), 1);
        ::setenv("SHELL", "/bin/sh", 1);
        ::setenv("DPATH", Etc().string().c_str(), 1);
        ::setenv("KYP_ECHO_OUT", Out().string().c_str(), 1);
        ::setenv("KYP_ECHO_VALUE", "inherited", 1);
        Script(Bin() / "echo-sh", execfix::kEchoScript);
        fs::create_symlink(execfix::SelfPath(), Bin() / "echo-elf");
    }

    void TearDown() override
    {
        PanelProgram::TearDown();
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    fs::path Bin() const { return root_ / "bin"; }
    // Where KYP.INI is found: DPATH names host directories that lie on a drive.
    fs::path Etc() const { return D(); }
    fs::path Out() const { return root_ / "echo.out"; }

    // KYP.INI as the program finds it at its start.
    void Ini(const std::string& text) { WriteFile(Etc() / "KYP.INI", text); }

    static void Script(const fs::path& p, const std::string& content)
    {
        WriteFile(p, content);
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    // What the last fixture run reported; removes the report.
    Echo TakeEcho()
    {
        Echo e = execfix::ReadEcho(Out());
        fs::remove(Out());
        return e;
    }

    // The name of the entry under the cursor, whole.
    static std::string CursorEntryName()
    {
        const FileEntry* entry = CursorEntry(ActivePanelState());
        return entry ? EntryName(*entry) : std::string();
    }
    // Puts the cursor on the entry named name, from the top.
    void CursorTo(const std::string& name)
    {
        Key(0, ScanHome);
        for (int i = 0; i < 60 && CursorEntryName() != name; ++i)
            Key(0, ScanDown);
        ASSERT_EQ(CursorEntryName(), name);
    }

    // Types text as keys, one at a time.
    static void TypeText(const std::string& text)
    {
        for (char c : text)
            Key(static_cast<std::uint8_t>(c), 0);
    }

    // The screen rows 1 to 24 as one text, for finding box texts.
    static std::string ScreenText()
    {
        std::string rows;
        for (int row = 1; row < 25; ++row)
            rows += vterm::Line(row) + "\n";
        return rows;
    }
    static bool Shows(const std::string& text) { return ScreenText().find(text) != std::string::npos; }
    // The list side of the panel (rows 1 to 23, columns 0 to 58): the status side shows
    // the disk's free space, which other programs change.
    static std::string ListText()
    {
        std::string rows;
        for (int row = 1; row < 24; ++row)
            rows += vterm::Text(row, 0, 59) + "\n";
        return rows;
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace programtest
