// What the tree tests share: trees built in memory from a short text, a tree as text,
// fixture folders under /tmp mapped as drives, the virtual terminal with the
// program's screen, and a routine run as the program while the test answers its boxes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/fs_test.h"
#include "os2/vterm.h"
#include "panel/state.h"
#include "support/screen_test_support.h"
#include "tree/tree.h"
#include "tree/view.h"
#include "ui/menu.h"
#include "support/shell_support.h"

// The program keeps what it allocates at start-up until the process ends.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:StartUp\nleak:ConfirmQuit\n";
}

namespace treetest {

using shelltest::HaveTool;
using shelltest::Quote;
using shelltest::Sh;

namespace fs = std::filesystem;

// A tree of drive C: from a text: names separated by blanks, a node's children in
// parentheses after it ("A(A1 A2(X)) B"). Every node gets dirBytes 1.
inline DirNode* BuildTree(const std::string& text)
{
    ForgetTree(3);
    DirNode* root = CreatePathChain(3, "\\");
    root->dirBytes = 1;
    std::vector<DirNode*> stack{root};
    DirNode* last = nullptr;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == ' ') {
            ++i;
        } else if (ch == '(') {
            stack.push_back(last);
            ++i;
        } else if (ch == ')') {
            stack.pop_back();
            ++i;
        } else {
            std::size_t end = text.find_first_of(" ()", i);
            if (end == std::string::npos) end = text.size();
            last = NewDirNode(text.substr(i, end - i), "test", "test");
            last->dirBytes = 1;
            AppendChild(stack.back(), last);
            i = end;
        }
    }
    TreeDrives[3].dirCount = RecountTree(root);
    return root;
}

// The node at a path of a built tree ("\A\A2"); fails the test when missing.
inline DirNode* At(DirNode* root, const std::string& path)
{
    DirNode* n = LookUpPath(root, path);
    EXPECT_NE(n, nullptr) << path;
    return n;
}

// A tree as text: one line per node in pre-order with its depth, name, sizes and flags.
inline std::string Describe(const DirNode* root)
{
    std::string out;
    for (const DirNode* n = root; n; n = NextPreOrder(n)) {
        out += std::to_string(n->level) + " " + n->name + " " + std::to_string(n->dirBytes) + " " +
               std::to_string(n->treeBytes) + " " + std::to_string(n->eaBytes) + " p" + std::to_string(n->pathOnly) +
               " e" + std::to_string(n->notEntered) + "\n";
    }
    return out;
}

// Output of a shell command whose arguments the test quoted.

inline void WriteFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool IsRoot()
{
    static const bool root = Sh("id -u") == "0\n";
    return root;
}

// Root passes every permission check, so the refusals a user meets are shown by
// running the current test once more as the user "nobody". "" when it passed,
// "unavailable" when it could not run at all, else its output.
inline std::string RerunAsNobody()
{
    if (!HaveTool("setpriv")) return "unavailable";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string out =
        Sh("setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(exe) + " --gtest_filter=" + Quote(filter) + " 2>&1");
    if (out.find("[ RUN      ]") == std::string::npos) return "unavailable";
    const bool passed =
        out.find("[  PASSED  ] 1 test.") != std::string::npos && out.find("[  SKIPPED ]") == std::string::npos;
    return passed ? std::string() : out;
}

// A fixture folder as drive C: (the working directory there), the program's screen on
// the virtual terminal, and the tree's state as at start-up.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = testsupport::UniqueTempPath("kyp_tree_");
        fs::create_directories(root_ / "c");
        vterm::Install();
        vterm::SetSleepScale(0.01);
        InitScreenGeometry();
        SetupColors(false);
        InitEventQueues();
        FlushKeys();
        FlushMouse();
        MenuBarNormalClearKeys();
        JoinSubsystems();
        ResetProgram();
        Map("C=" + (root_ / "c").string());
    }
    void TearDown() override
    {
        Stop();
        ResetTree();
        Os2ClearFailures();
        vterm::Uninstall();
        ::unsetenv("KYP_DRIVES");
        fs::current_path("/");
        Os2ReloadDriveTable();
        std::error_code ec;
        // What a test shut it opens again; root needs no permission to remove it.
        for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
             !IsRoot() && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            if (it.depth() > 100) it.disable_recursion_pending();
        }
        // rm copes with trees deeper than a descriptor per level allows.
        std::system(("rm -rf " + Quote(root_.string())).c_str());
    }

    fs::path C() const { return root_ / "c"; }

    void Map(const std::string& table)
    {
        ::setenv("KYP_DRIVES", table.c_str(), 1);
        fs::current_path(C());
        Os2ReloadDriveTable();
    }

    // Starts body as the program (the input threads running); returns when it waits
    // for input or has ended.
    void Run(std::function<void()> body)
    {
        done_ = false;
        program_ = std::make_unique<testsupport::Program>(std::move(body), &done_);
        Idle();
    }
    bool Idle(int ms = 20000)
    {
        return testsupport::WaitFor([this] { return done_.load() || vterm::WaitForInput(50); }, ms);
    }
    // Types a key (codes of console/keys.h) and waits until the program waits again.
    void Key(KeyCode key)
    {
        testsupport::Type(key);
        Idle();
    }
    void Finish()
    {
        if (program_) program_->Finish();
    }
    // A test that failed half-way leaves the program in a box or a view: Esc until it ends.
    void Stop()
    {
        for (int i = 0; i < 50 && program_ && program_->Running() && !done_; ++i) {
            testsupport::Type(KEY_ESC);
            testsupport::WaitFor([this] { return done_.load(); }, 200);
        }
        Finish();
    }
    bool Shows(const std::string& text) const { return vterm::Screen().find(text) != std::string::npos; }

    fs::path root_;
    std::unique_ptr<testsupport::Program> program_;
    std::atomic<bool> done_{false};
};

}  // namespace treetest
