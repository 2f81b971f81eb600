// File Find on fixture trees: folders under /tmp mapped as drives C: and D:, files with
// dates set by touch -d, attributes by DosSetFileMode, EAs by DosSetPathEAs, and the
// order of a plain recursive walk (the one the results keep) read with DosFindFirst2.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "find/find.h"
#include "os2/dosfile.h"
#include "console/console.h"
#include "os2/fs_test.h"
#include "os2/vterm.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "support/screen_test_support.h"
#include "ui/menu.h"
#include "support/shell_support.h"

namespace findtest {

using shelltest::Quote;

namespace fs = std::filesystem;

// A params as the form leaves it for a plain search: mask "*", attributes "SHRA".
inline FindSpec PlainParams()
{
    FindSpec params;
    FindSpecDefaults(params);
    params.mask = "*";
    params.attributes = "SHRA";
    return params;
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets the last write and access dates ("1995-06-15 10:00:00", local time).
inline void Touch(const fs::path& path, const std::string& when)
{
    ASSERT_EQ(std::system(("touch -d " + Quote(when) + " " + Quote(path.string())).c_str()), 0) << when;
}

// The files below dir (an OS/2 path ending in "\") in the order of a plain recursive
// walk that enters each subdirectory where its listing meets it; links are not entered.
inline void PlainWalk(const std::string& dir, std::vector<std::string>& out)
{
    HDIR h = HDIR_CREATE;
    FileFindBuf b;
    std::uint16_t n = 1;
    APIRET rc = DosFindFirst2(dir + "*", h, 0x17, b, n, 2);
    while (rc == NO_ERROR) {
        if (b.achName != "." && b.achName != "..") {
            if (!(b.attrFile & FILE_DIRECTORY))
                out.push_back(dir + b.achName);
            else if (!(b.attrFile & FILE_LINK))
                PlainWalk(dir + b.achName + "\\", out);
        }
        rc = DosFindNext(h, b, n);
    }
    DosFindClose(h);
}

class FindTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = testsupport::UniqueTempPath("kyp_find_");
        fs::create_directories(C());
        fs::create_directories(D());
        MapDrives("");
        entries_ = NewEntryArray("test");
        params_ = PlainParams();
    }
    void TearDown() override
    {
        Os2ClearFailures();
        FreeEntryArray(entries_);
        ::unsetenv("KYP_DRIVES");
        Os2ReloadDriveTable();
        testsupport::RemoveTree(root_);
    }

    fs::path C() const { return root_ / "c"; }
    fs::path D() const { return root_ / "d"; }

    // C: and D: of the fixture and the drives of more, C: current at its root.
    void MapDrives(const std::string& more)
    {
        std::string table = "C=" + C().string() + ";D=" + D().string();
        if (!more.empty()) table += ";" + more;
        testsupport::MapDrives(table);
        DosSelectDisk(3);
        DosChDir("\\");
    }

    // SearchTree of path with params_; the names stored, in their order.
    std::vector<std::string> Search(const std::string& path = "C:\\")
    {
        FindRun run;
        run.criteria = MakeCriteria(params_);
        run.entries = entries_;
        run.maxMatches = limit_;
        run.noDriveLetter = noDriveLetter_;
        run.showError = [this](APIRET rc, const std::string& pattern) { errors_.emplace_back(rc, pattern); };
        run.showPath = showPath_;
        run.cancelled = cancelled_;
        ClearEntryNames(*entries_);
        result_ = SearchTree(run, path);
        full_ = run.full;
        std::vector<std::string> names;
        for (int i = 1; i < run.findCount; ++i) names.push_back(EntryName((*entries_)[i]));
        return names;
    }

    fs::path root_;
    EntryArray* entries_ = nullptr;
    FindSpec params_;
    int limit_ = 0;
    bool noDriveLetter_ = false;
    std::function<void(const std::string&)> showPath_;
    std::function<bool()> cancelled_;
    std::vector<std::pair<APIRET, std::string>> errors_;
    int result_ = 0;
    bool full_ = false;
};

// The same with the virtual terminal and the program's screen: a routine runs as the
// program on its own thread while the test reads the screen and answers its boxes.
class FindScreen : public FindTree {
protected:
    void SetUp() override
    {
        FindTree::SetUp();
        testsupport::StartProgramScreen();
        MenuBarNormalClearKeys();
        ResetSort();
    }
    void TearDown() override
    {
        Finish();
        vterm::Uninstall();
        FindTree::TearDown();
    }

    // Starts body as the program; returns when it waits for input or has ended (at
    // once when wait is false).
    void Run(std::function<void()> body, bool wait = true)
    {
        done_ = false;
        program_ = std::make_unique<testsupport::Program>(std::move(body), &done_);
        if (wait) WaitIdle();
    }
    // Until the program waits for input or has ended.
    void WaitIdle()
    {
        testsupport::WaitFor([this] { return done_.load() || vterm::WaitForInput(50); }, 20000);
    }
    void Key(std::uint8_t ch, std::uint8_t scan = 0)
    {
        vterm::TypeKey(ch, scan);
        WaitIdle();
    }
    void Text(const std::string& text)
    {
        for (char c : text) Key(static_cast<std::uint8_t>(c));
    }
    void Finish()
    {
        if (program_) program_->Finish();
    }
    static bool Shows(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }

    std::unique_ptr<testsupport::Program> program_;
    std::atomic<bool> done_{false};
};

}  // namespace findtest
