// Real-terminal tests: the built program runs in a private tmux server with an exact
// 80 x 25 pane and a clean environment (HOME and the mapped drive C: are temporary
// directories), driven by send-keys and read by capture-pane.
//
//     e2e::TmuxSession s;                       // temporary HOME with an empty C:
//     std::ofstream(s.Fixture() / "a.txt") << "x";
//     ASSERT_TRUE(s.Start(e2e::Quote(KYP_BINARY)));
//     ASSERT_TRUE(s.WaitForText("a.txt"));
//     s.SendKeys("M-x");                        // tmux key names
//     std::vector<std::string> rows = s.Capture();
//
// Commands run through /bin/sh; every path or text put into one goes through Quote.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

// A text as one single-quoted shell word.
inline std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh directory under the system's temporary directory, removed with everything
// in it at the end.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("kyp-e2e-" + std::to_string(rd() % 100000000u));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a shell command; its standard output and error are collected.
inline RunResult RunCommand(const std::string& command)
{
    TempDir dir;
    const auto out = dir.Path() / "out", err = dir.Path() / "err", code = dir.Path() / "code";
    const std::string line = "(" + command + ") >" + Quote(out.string()) + " 2>" + Quote(err.string()) +
                             "; echo $? >" + Quote(code.string());
    RunResult r;
    if (std::system(line.c_str()) != 0)
        return r;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    try {
        r.exitCode = std::stoi(ReadFile(code));
    } catch (...) {
        r.exitCode = -1;
    }
    return r;
}

inline bool TmuxAvailable()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

inline bool WaitUntil(const std::function<bool()>& ready, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct TmuxOptions {
    int rows = 25;
    int cols = 80;
    std::string term = "xterm-256color";
    std::vector<std::pair<std::string, std::string>> env;  // added to the clean environment
};

class TmuxSession {
public:
    using Options = TmuxOptions;

    TmuxSession() { std::filesystem::create_directory(Fixture()); }
    ~TmuxSession()
    {
        if (started_)
            Tmux("kill-server");
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // HOME of the pane, and the directory mapped as drive C: (also the pane's directory).
    const std::filesystem::path& Home() const { return dir_.Path(); }
    std::filesystem::path Fixture() const { return dir_.Path() / "c"; }

    // Starts command (a shell command line) as the pane's program.
    bool Start(const std::string& command, const Options& options = TmuxOptions())
    {
        std::string env = "env -i PATH=/usr/bin:/bin HOME=" + Quote(Home().string()) + " TERM=" +
                          Quote(options.term) + " LANG=C.UTF-8 KYP_DRIVES=" +
                          Quote("C=" + Fixture().string());
        for (const auto& [name, value] : options.env)
            env += " " + name + "=" + Quote(value);
        const std::string line =
            env + " tmux -S " + Quote(Socket()) + " -f /dev/null set -g status off \\; set -g default-terminal " +
            Quote(options.term) + " \\; set -g remain-on-exit on \\; set -g default-shell /bin/sh \\; " +
            "new-session -d -s t -x " + std::to_string(options.cols) + " -y " + std::to_string(options.rows) +
            " -c " + Quote(Fixture().string()) + " " + Quote(command) + " >/dev/null 2>&1";
        started_ = std::system(line.c_str()) == 0;
        return started_;
    }

    // Keys by tmux name ("M-x", "Escape", "F2", "Enter"); words separated by blanks.
    void SendKeys(const std::string& keys) { Tmux("send-keys -t t " + keys); }
    // Bytes exactly as given (mouse reports, text).
    void SendLiteral(const std::string& text) { Tmux("send-keys -t t -l " + Quote(text)); }
    // Pastes text as a terminal does (bracketed when the program asked for it).
    void Paste(const std::string& text)
    {
        Tmux("set-buffer -b story " + Quote(text));
        Tmux("paste-buffer -p -d -b story -t t");
    }

    // The visible rows (trailing blanks trimmed), or the primary screen while the
    // alternate one is shown.
    std::vector<std::string> Capture(bool primary = false)
    {
        std::vector<std::string> rows;
        std::istringstream in(Tmux(std::string("capture-pane -p -t t") + (primary ? " -a" : "")));
        std::string row;
        while (std::getline(in, row))
            rows.push_back(row);
        return rows;
    }
    std::string CaptureText(bool primary = false)
    {
        std::string text;
        for (const std::string& row : Capture(primary))
            text += row + "\n";
        return text;
    }

    // A tmux format of the pane, e.g. "#{cursor_x},#{cursor_y}" or "#{alternate_on}".
    std::string Display(const std::string& format)
    {
        std::string s = Tmux("display -p -t t " + Quote(format));
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }

    bool WaitForText(const std::string& text, int timeoutMs = 5000, bool primary = false)
    {
        return WaitUntil([&] { return CaptureText(primary).find(text) != std::string::npos; }, timeoutMs);
    }

    // Row row of the screen as Capture gives it; empty below the last.
    std::string Row(int row)
    {
        const std::vector<std::string> rows = Capture();
        return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : std::string();
    }
    // Waits until row row starts with text.
    bool WaitRowStartsWith(int row, const std::string& text, int timeoutMs = 5000)
    {
        return WaitUntil([&] { return Row(row).compare(0, text.size(), text) == 0; }, timeoutMs);
    }
    // width cells of row row from col, trailing blanks trimmed; empty when the row ends
    // before them.
    std::string Cells(int row, int col, int width)
    {
        const std::string line = Row(row);
        if (line.size() < static_cast<std::size_t>(col + width)) return {};
        std::string text = line.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // Waits until text is no longer on the screen.
    bool WaitGone(const std::string& text, int timeoutMs = 5000)
    {
        return WaitUntil([&] { return CaptureText().find(text) == std::string::npos; }, timeoutMs);
    }

    // Runs a tmux command on this server; its output.
    std::string Tmux(const std::string& args)
    {
        const auto out = Home() / "tmux.out";
        const std::string line = "tmux -S " + Quote(Socket()) + " " + args + " >" + Quote(out.string()) + " 2>/dev/null";
        if (std::system(line.c_str()) != 0)
            return {};
        return ReadFile(out);
    }

private:
    std::string Socket() const { return (Home() / "tmux.sock").string(); }

    TempDir dir_;
    bool started_ = false;
};

}  // namespace e2e
