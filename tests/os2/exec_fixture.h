// Shared fixture of the program tests: a temporary folder whose "c" is drive C: and the
// current directory, a "bin" folder first on PATH with the echo fixtures, and what a
// fixture child reported.
//
// The echo fixtures write their working directory, the value of KYP_ECHO_VALUE and
// their argument vector to the file named by KYP_ECHO_OUT, each followed by a NUL byte,
// and end with the exit code KYP_ECHO_EXIT or the signal KYP_ECHO_SIGNAL:
//   bin/echo-sh   a "#!/bin/sh" script;
//   bin/echo-elf  this test program itself (a symbolic link to it), which plays the
//                 fixture when KYP_ECHO_OUT is set at its start (dosexec_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "os2/dosfile.h"
#include "os2/dossession.h"

namespace execfix {

namespace fs = std::filesystem;

inline fs::path SelfPath()
{
    return fs::read_symlink("/proc/self/exe");
}

inline std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What an echo fixture reported.
struct Echo {
    bool ran = false;
    std::string cwd;
    std::string value;
    std::vector<std::string> argv;  // argv[0] first
    std::vector<std::string> Args() const
    {
        return argv.empty() ? argv : std::vector<std::string>(argv.begin() + 1, argv.end());
    }
    std::string Name() const { return argv.empty() ? "" : fs::path(argv[0]).filename().string(); }
};

inline Echo ReadEcho(const fs::path& file)
{
    Echo e;
    if (!fs::exists(file))
        return e;
    const std::string data = Slurp(file);
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t nul = data.find('\0', i);
        if (nul == std::string::npos)
            break;
        parts.push_back(data.substr(i, nul - i));
        i = nul + 1;
    }
    if (parts.size() < 3)
        return e;
    e.ran = true;
    e.cwd = parts[0];
    e.value = parts[1];
    e.argv.assign(parts.begin() + 2, parts.end());
    return e;
}

constexpr const char* kEchoScript =
    "#!/bin/sh\n"
    "{ printf '%s\\0' \"$(pwd -P)\" \"${KYP_ECHO_VALUE-<unset>}\" \"$0\"\n"
    "  for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$KYP_ECHO_OUT\"\n"
    "if [ -n \"$KYP_ECHO_SIGNAL\" ]; then ulimit -c 0; kill -\"$KYP_ECHO_SIGNAL\" $$; fi\n"
    "exit \"${KYP_ECHO_EXIT:-0}\"\n";

class ExecTest : public ::testing::Test {
protected:
    fs::path base, c, bin, out;

    void SetUp() override
    {
        std::random_device rd;
        base = fs::temp_directory_path() / ("kypexec-" + std::to_string(rd()) + std::to_string(rd()));
        c = base / "c";
        bin = base / "bin";
        out = base / "echo.out";
        fs::create_directories(c);
        fs::create_directories(bin);
        // No terminal: children stay in this program's process group and the user's
        // terminal is never lent by a test.
        if (!std::freopen("/dev/null", "r", stdin))
            FAIL() << "no /dev/null";
        for (const char* name : {"PATH", "SHELL", "TMUX", "TMUX_PANE", "STY", "DISPLAY", "WAYLAND_DISPLAY", "VISUAL",
                                 "EDITOR", "PAGER", "KYP_DRIVES", "KYP_ECHO_OUT", "KYP_ECHO_VALUE", "KYP_ECHO_EXIT",
                                 "KYP_ECHO_SIGNAL", "SCREENDIR"}) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        for (const char* name : {"TMUX", "TMUX_PANE", "STY", "DISPLAY", "WAYLAND_DISPLAY", "VISUAL", "EDITOR", "PAGER",
                                 "KYP_ECHO_VALUE", "KYP_ECHO_EXIT", "KYP_ECHO_SIGNAL"})
            unsetenv(name);
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        setenv("SHELL", "/bin/sh", 1);
        setenv("KYP_ECHO_OUT", out.string().c_str(), 1);
        setenv("KYP_DRIVES", ("C=" + c.string()).c_str(), 1);
        fs::current_path(c);
        Os2ReloadDriveTable();
        Script(bin / "echo-sh", kEchoScript);
        fs::create_symlink(SelfPath(), bin / "echo-elf");
    }

    void TearDown() override
    {
        fs::current_path("/");
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(base, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base, ec);
    }

    static void Write(const fs::path& p, const std::string& content)
    {
        std::ofstream(p, std::ios::binary) << content;
    }
    static void Script(const fs::path& p, const std::string& content)
    {
        Write(p, content);
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    // Runs program with arguments through DosExecPgm and reads what the fixture reported.
    Echo Exec(const std::string& program, const std::string& arguments, APIRET* rc = nullptr,
              RESULTCODES* result = nullptr, const std::vector<std::string>* environment = nullptr)
    {
        fs::remove(out);
        std::string fail;
        RESULTCODES r;
        const APIRET got = DosExecPgm(fail, EXEC_SYNC, arguments, environment, r, program);
        if (rc)
            *rc = got;
        else
            EXPECT_EQ(got, NO_ERROR) << program << " " << arguments << " (" << fail << ")";
        if (result)
            *result = r;
        return ReadEcho(out);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace execfix
