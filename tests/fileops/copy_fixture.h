// The copy engine's tests: drives C: and D: on fixture folders, the program's screen on
// the virtual terminal, a copy run on the program's thread inside the "Copying File(s)"
// window, and the boxes it shows answered one after another; host tools (cmp, stat,
// getfattr, setfattr, du) check what is on disk.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fileops/confirm.h"
#include "fileops/copy.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/fs_test.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"
#include "support/shell_support.h"
#include "ui/progress.h"

namespace copytest {

namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1 << 20;

// The "Copying File(s)" window: 74 x 11, centred (window row r is screen row 7 + r).
constexpr int WinTop = 7;
constexpr int WinLeft = 2;

// Output of a shell command whose arguments the test built and quoted itself.
using shelltest::Quote;
// The output of cmd, standard error dropped.
inline std::string Shell(const std::string& cmd) { return shelltest::Sh(cmd); }
inline std::string Q(const fs::path& p) { return Quote(p.string()); }
using shelltest::HaveTool;
inline bool IsRoot() { return Shell("id -u") == "0\n"; }
inline std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline void Write(const fs::path& p, const std::string& content)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}
inline void MakeRandom(const fs::path& p, std::uint64_t size)
{
    Shell("head -c " + std::to_string(size) + " /dev/urandom > " + Q(p));
}
inline bool SameData(const fs::path& a, const fs::path& b)
{
    return Shell("cmp " + Q(a) + " " + Q(b) + " && echo same") == "same\n";
}
inline std::string Stat(const fs::path& p, const std::string& format)
{
    std::string s = Shell("stat -c " + Quote(format) + " " + Q(p));
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}
// The user xattrs of a file as getfattr dumps them in hex, without the file line.
inline std::string UserXattrs(const fs::path& p)
{
    const std::string dump = Shell("getfattr -d -e hex " + Q(p));
    const std::size_t nl = dump.find('\n');
    return nl == std::string::npos ? dump : dump.substr(nl + 1);
}
inline bool OnScreen(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }

// Waits until the program reads input again. A box may empty the queues after it is
// drawn (the questions do): a key queued before that would be lost. GetEvent sets the
// key semaphore before it looks at the queues, so once it is set again after being
// cleared here, a queued key is read.
inline bool WaitUntilReading()
{
    DosSemClear(SemKeyArrived);
    return testsupport::WaitFor([] { return DosSemWait(SemKeyArrived, SEM_IMMEDIATE_RETURN) == ERROR_SEM_TIMEOUT; },
                                20000);
}

// Queues key and the keys behind it in one go, then wakes the program's wait as the
// keyboard thread does: the keys behind are in the queue when key is answered.
inline void Press(KeyCode key, const std::vector<KeyCode>& more = {})
{
    WaitUntilReading();
    testsupport::QueueKey(key);
    for (KeyCode k : more) testsupport::QueueKey(k);
    DosSemClear(SemKeyArrived);
}

// One box the copy is expected to show: its text, what the test does while it is up,
// and the key that answers it.
struct Answer {
    std::string text;
    KeyCode key;
    std::function<void()> meanwhile = {};
    std::vector<KeyCode> more = {};  // queued behind key (typed ahead for what follows)
};

// Answers the boxes in order while the program runs, each once its text is on the screen
// (its meanwhile first, once the program waits for input); then waits until the program is done. A box that does not come
// fails the test; a program that still waits is answered with stuckKey (and stuckMore)
// until it ends.
inline void AnswerBoxes(const std::vector<Answer>& answers, const std::atomic<bool>& done,
                        KeyCode stuckKey = KEY_ESC, const std::vector<KeyCode>& stuckMore = {})
{
    for (const Answer& a : answers) {
        if (!testsupport::WaitFor([&] { return OnScreen(a.text); }, 60000)) {
            ADD_FAILURE() << "no box with \"" << a.text << "\":\n" << vterm::Screen();
            break;
        }
        if (a.meanwhile) {
            // The box's first text comes before the rest of it: read it once the program
            // waits for the answer.
            testsupport::WaitFor([&] { return done.load() || vterm::WaitForInput(50); }, 20000);
            a.meanwhile();
        }
        const std::string before = vterm::Screen();
        Press(a.key, a.more);
        testsupport::WaitFor([&] { return done.load() || vterm::Screen() != before; }, 60000);
    }
    if (!testsupport::WaitFor([&] { return done.load(); }, 120000)) {
        ADD_FAILURE() << "the program still waits:\n" << vterm::Screen();
        while (!done) {
            Press(stuckKey, stuckMore);
            testsupport::WaitFor([&] { return done.load(); }, 500);
        }
    }
}

// Runs routine on the program's thread, answers the boxes in order (AnswerBoxes) and
// returns what it returned.
template <class R>
R Ask(const std::function<R()>& routine, const std::vector<Answer>& answers)
{
    R result{};
    std::atomic<bool> done{false};
    testsupport::Program program([&] {
        result = routine();
        done = true;
    });
    AnswerBoxes(answers, done);
    program.Finish();
    return result;
}

struct CopyRun {
    int rc = 99999;
    std::string window;  // the window's rows when the copy returned
};

class CopyFixture : public testsupport::ProgramScreenTest {
protected:
    fs::path base, c, d;
    std::vector<fs::path> mounts;

    void SetUp() override
    {
        testsupport::ProgramScreenTest::SetUp();
        base = testsupport::UniqueTempPath("kyp_copy_");
        c = base / "c";
        d = base / "d";
        fs::create_directories(c);
        fs::create_directories(d);
        Map("");
        ResetFileops();
        BeginCopyBatch();
    }
    void TearDown() override
    {
        Os2ClearFailures();
        Os2DisableCopyRange(false);
        fs::current_path("/");
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) Shell("umount " + Q(*it));
        Shell("chmod -R u+rwx " + Q(base));
        testsupport::RemoveTree(base);
        ::unsetenv("KYP_DRIVES");
        testsupport::ProgramScreenTest::TearDown();
    }

    // C: and D: and the drives of extra ("T=/dir"); the current directory is C:'s root.
    void Map(const std::string& extra)
    {
        fs::current_path(c);
        testsupport::MapDrives("C=" + c.string() + ";D=" + d.string() + (extra.empty() ? "" : ";" + extra));
    }

    // A tmpfs of the given size at base/name (root only); false when none can be made.
    bool MountTmpfs(const std::string& name, const std::string& size)
    {
        if (!IsRoot()) return false;
        const fs::path dir = base / name;
        fs::create_directories(dir);
        if (Shell("mount -t tmpfs -o size=" + size + " tmpfs " + Q(dir) + " && echo ok") != "ok\n") return false;
        mounts.push_back(dir);
        return true;
    }

    // The window's interior rows as text, one line each.
    static std::string WindowText()
    {
        std::string text;
        for (int r = 1; r <= 10; ++r) text += vterm::Text(WinTop + r, WinLeft + 1, 72) + "\n";
        return text;
    }
    // The figure after a label of the window ("Bytes written:", "Total:"), as shown.
    static std::string Figure(const std::string& window, int row)
    {
        std::istringstream lines(window);
        std::string line;
        for (int r = 1; r <= row && std::getline(lines, line); ++r) {}
        std::string figure = line.substr(15, 13);
        figure.erase(0, figure.find_first_not_of(' '));
        return testsupport::Trim(figure);
    }

    // Runs CopyOneFile(from, to) in the open copy window and answers the boxes in order;
    // a box that is not expected fails the test and is answered with Esc.
    // inWindow runs on the program's thread once the window is open.
    CopyRun Copy(const std::string& from, const std::string& to, const std::vector<Answer>& answers = {},
                 const std::function<void()>& inWindow = {})
    {
        CopyRun run;
        std::atomic<bool> done{false};
        testsupport::Program program([&] {
            CopyingBox(1);
            if (inWindow) inWindow();
            run.rc = CopyOneFile(from, to);
            run.window = WindowText();
            CopyingBox(0);
            done = true;
        });
        AnswerBoxes(answers, done, 'N', {KEY_ESC});
        program.Finish();
        return run;
    }
};

}  // namespace copytest
