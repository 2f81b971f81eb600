// Shared fixture of the file-system layer tests: a temporary folder under /tmp with
// the drives C: and D: mapped onto two of its subfolders through KYP_DRIVES.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "os2/dosfile.h"
#include "os2/fs_test.h"
#include "support/shell_support.h"

namespace fs = std::filesystem;

using shelltest::HaveTool;
using shelltest::Quote;

class FsTest : public ::testing::Test {
protected:
    // The output of a command, standard error dropped.
    static std::string Run(const std::string& cmd) { return shelltest::Sh(cmd); }
    fs::path base, c, d;

    void SetUp() override
    {
        std::random_device rd;
        base = fs::temp_directory_path() / ("kypfs-" + std::to_string(rd()) + std::to_string(rd()));
        c = base / "c";
        d = base / "d";
        fs::create_directories(c);
        fs::create_directories(d);
        MapDrives("C=" + c.string() + ";D=" + d.string(), c);
    }

    void TearDown() override
    {
        Os2ClearFailures();
        Os2DisableCopyRange(false);
        fs::current_path("/");
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(base, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(base, ec);
    }

    // KYP_DRIVES set and the table rebuilt with the working directory at cwd.
    static void MapDrives(const std::string& spec, const fs::path& cwd)
    {
        setenv("KYP_DRIVES", spec.c_str(), 1);
        fs::current_path(cwd);
        Os2ReloadDriveTable();
    }

    static void Write(const fs::path& p, const std::string& content)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    static std::string Slurp(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Output of a shell command whose arguments the test itself built and quoted.
    static bool IsRoot() { return Run("id -u") == "0\n"; }

    // Root passes every permission check, so the refusals a user meets are shown by
    // running the current test once more as the user "nobody" (through setpriv).
    // Returns the child's verdict: "" when it passed, "unavailable" when it could not
    // run at all (no setpriv, or the program is out of nobody's reach), else its output.
    static std::string RerunAsNobody()
    {
        if (!HaveTool("setpriv")) return "unavailable";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        const std::string out = Run("setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(exe) +
                                    " --gtest_filter=" + Quote(filter));
        if (out.find("[ RUN      ]") == std::string::npos) return "unavailable";
        const bool passed = out.find("[  PASSED  ] 1 test.") != std::string::npos &&
                            out.find("[  SKIPPED ]") == std::string::npos;
        return passed ? std::string() : out;
    }

    // Reads a whole file through the layer.
    static APIRET ReadAll(const std::string& name, std::string& out)
    {
        HFILE hf = 0;
        std::uint16_t action = 0;
        APIRET rc = DosOpen(name, hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE);
        if (rc) return rc;
        out.clear();
        char buf[4096];
        std::uint32_t got = 0;
        while ((rc = DosRead(hf, buf, sizeof buf, got)) == 0 && got > 0) out.append(buf, got);
        DosClose(hf);
        return rc;
    }
    static APIRET WriteNew(const std::string& name, const std::string& content)
    {
        HFILE hf = 0;
        std::uint16_t action = 0;
        APIRET rc = DosOpen(name, hf, action, 0, 0, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE);
        if (rc) return rc;
        std::uint32_t written = 0;
        rc = DosWrite(hf, content.data(), static_cast<std::uint32_t>(content.size()), written);
        const APIRET rc2 = DosClose(hf);
        return rc ? rc : rc2;
    }
    // Every name a search yields, in order.
    static std::vector<std::string> List(const std::string& pattern, std::uint16_t attr = 0x17)
    {
        std::vector<std::string> names;
        HDIR h = HDIR_CREATE;
        FileFindBuf buf;
        std::uint16_t count = 1;
        APIRET rc = DosFindFirst2(pattern, h, attr, buf, count, 2);
        while (rc == 0) {
            names.push_back(buf.achName);
            rc = DosFindNext(h, buf, count);
        }
        DosFindClose(h);
        return names;
    }
    static bool Found(const std::string& pattern, FileFindBuf& buf, std::uint16_t attr = 0x17)
    {
        HDIR h = HDIR_CREATE;
        std::uint16_t count = 1;
        const APIRET rc = DosFindFirst2(pattern, h, attr, buf, count, 2);
        DosFindClose(h);
        return rc == 0;
    }
};
