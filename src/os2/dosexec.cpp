// DosExecPgm and what it shares with DosStartSession: program names and argument texts
// to host commands, and the three ways a child starts (in the program's own screen and
// waited for, detached, or as a helper tool whose output is collected).
//
// Every child is made with fork and execve and reports a failed exec (or chdir) through
// a close-on-exec pipe, so a program that cannot run is an error code and never a child
// that exits 127. Everything the child needs is built before the fork: between fork and
// exec the child calls only async-signal-safe functions, as it is a copy of a process
// with several threads.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "os2/codepage.h"
#include "os2/exec_internal.h"
#include "os2/fs_internal.h"
#include "os2/os2host.h"
#include "os2/term_internal.h"

extern char** environ;

namespace os2exec {

namespace {

constexpr APIRET ERROR_BAD_ENVIRONMENT = 10;
constexpr APIRET ERROR_NO_PROC_SLOTS = 89;
constexpr APIRET ERROR_WAIT_NO_CHILDREN = 128;

// ---- Names ------------------------------------------------------------------------

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return s.size() > n && UpperAscii(s.substr(s.size() - n)) == tail;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasOs2PathPart(const std::string& name)
{
    return name.find_first_of(":\\/") != std::string::npos;
}

bool HasDrive(const std::string& word)
{
    return word.size() >= 2 && word[1] == ':' &&
           ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

bool IsRegular(const std::string& hostPath, bool& executable)
{
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    executable = ::access(hostPath.c_str(), X_OK) == 0;
    return true;
}

bool Exists(const std::string& hostPath)
{
    struct stat st {};
    return ::lstat(hostPath.c_str(), &st) == 0;
}

// The PATH directories, an empty entry being the current directory (as execvp has it).
std::vector<std::string> PathDirectories(const std::string& cwd)
{
    std::string path = EnvValue("PATH");
    if (path.empty())
        path = "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> dirs;
    std::size_t i = 0;
    for (;;) {
        const std::size_t colon = path.find(':', i);
        std::string dir = path.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
        dirs.push_back(dir.empty() ? cwd : dir);
        if (colon == std::string::npos)
            break;
        i = colon + 1;
    }
    return dirs;
}

// Looks name up in a host directory: exactly, or (noCase) without regard to case among
// the names as the layer shows them. A match that may not run is kept in fallback and
// the search goes on, as execvp does.
bool FindInDirectory(const std::string& dir, const std::string& shownName, bool noCase, std::string& found,
                     std::string& fallback)
{
    std::string host;
    const bool hostForm = os2fs::ShownToHost(shownName, host);
    if (hostForm && !noCase) {
        const std::string candidate = dir + (dir.ends_with('/') ? "" : "/") + host;
        bool executable = false;
        if (IsRegular(candidate, executable)) {
            if (executable) {
                found = candidate;
                return true;
            }
            if (fallback.empty())
                fallback = candidate;
        }
    }
    if (!noCase)
        return false;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool ok = false;
    std::string shown;
    while (dirent* e = ::readdir(d)) {
        const std::string_view entry = e->d_name;
        if ((hostForm && entry == host) || entry == "." || entry == "..")
            continue;
        os2fs::HostToShown(entry, shown);
        if (!os2fs::EqualNoCase(shown, shownName))
            continue;
        const std::string candidate = dir + (dir.ends_with('/') ? "" : "/") + std::string(entry);
        bool executable = false;
        if (!IsRegular(candidate, executable))
            continue;
        if (executable) {
            found = candidate;
            ok = true;
            break;
        }
        if (fallback.empty())
            fallback = candidate;
    }
    ::closedir(d);
    return ok;
}

APIRET FindOne(const std::string& name, std::string& hostPath)
{
    if (HasOs2PathPart(name)) {
        std::string host;
        const APIRET rc = Os2HostPath(name, host);
        if (rc != NO_ERROR)
            return rc;
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0)
            return Os2ErrorFromErrno(errno, false);
        hostPath = host;
        return NO_ERROR;  // a directory or a file without the run bit: exec says 5
    }
    const std::string cwd = Os2CurrentHostDirectory();
    const std::vector<std::string> dirs = PathDirectories(cwd);
    std::string found, fallback;
    // The name as typed everywhere first, then without regard to case: "x" never runs
    // "X" when there is an "x" further along. The current directory comes first, as
    // OS/2 searches it; without regard to case it is the layer's own resolution, which
    // knows the mangled names too.
    if (FindInDirectory(cwd, name, false, found, fallback)) {
        hostPath = found;
        return NO_ERROR;
    }
    for (const std::string& dir : dirs)
        if (FindInDirectory(dir, name, false, found, fallback)) {
            hostPath = found;
            return NO_ERROR;
        }
    std::string host;
    if (Os2HostPath(name, host) == NO_ERROR) {
        bool executable = false;
        if (IsRegular(host, executable)) {
            if (executable) {
                hostPath = host;
                return NO_ERROR;
            }
            if (fallback.empty())
                fallback = host;
        }
    }
    for (const std::string& dir : dirs)
        if (FindInDirectory(dir, name, true, found, fallback)) {
            hostPath = found;
            return NO_ERROR;
        }
    if (fallback.empty())
        return ERROR_FILE_NOT_FOUND;
    hostPath = fallback;
    return NO_ERROR;
}

enum class Mapped { None, Shell, Pager, Editor };

Mapped MappedName(const std::string& name)
{
    if (HasOs2PathPart(name))
        return Mapped::None;
    const std::string upper = UpperAscii(name);
    if (upper == "CMD.EXE" || upper == "COMMAND.COM" || upper == "WINOS2.COM")
        return Mapped::Shell;
    if (upper == "VIEW.EXE")
        return Mapped::Pager;
    if (upper == "E.EXE")
        return Mapped::Editor;
    return Mapped::None;
}

// Both names of one file (/bin/sh and /usr/bin/sh on a merged /usr) compare equal.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string UserShell()
{
    const std::string shell = EnvValue("SHELL");
    if (!shell.empty()) {
        std::string path;
        if (FindHostProgram(shell, path) == NO_ERROR)
            return path;
    }
    return "/bin/sh";
}

// The words of a variable that names a command ("less -R", "emacsclient -t").
APIRET CommandFromVariable(const std::string& value, Command& cmd)
{
    std::vector<std::string> words = SplitArguments(value);
    if (words.empty())
        return ERROR_FILE_NOT_FOUND;
    const APIRET rc = FindHostProgram(words[0], cmd.path);
    if (rc != NO_ERROR)
        return rc;
    cmd.argv = std::move(words);
    return NO_ERROR;
}

// One word of an argument text as the child gets it (see dossession.h).
std::string HostWord(const std::string& word, const std::string& cwd)
{
    const std::string utf8 = HostText(word);
    if (word.empty())
        return utf8;
    std::string host;
    if (HasDrive(word))
        return Os2HostPath(word, host) == NO_ERROR ? host : utf8;
    if (word.find('\\') != std::string::npos)
        return Os2HostPath(word, host) == NO_ERROR && Exists(host) ? host : utf8;
    if (word.find('/') != std::string::npos || word == "." || word == ".." || Exists(cwd + "/" + utf8))
        return utf8;
    if (Os2HostPath(word, host) == NO_ERROR && Exists(host))
        return BaseName(host);
    return utf8;
}

void AppendArguments(const std::string& arguments, Command& cmd)
{
    const std::vector<std::string> words = SplitArguments(arguments);
    if (words.empty())
        return;
    const std::string cwd = Os2CurrentHostDirectory();
    for (const std::string& w : words)
        cmd.argv.push_back(HostWord(w, cwd));
}

// The command processor's arguments: "/C text" is "-c text"; other words are passed on.
void ShellArguments(const std::string& arguments, Command& cmd)
{
    std::size_t i = 0;
    while (i < arguments.size() && IsBlank(arguments[i]))
        ++i;
    if (arguments.size() >= i + 2 && arguments[i] == '/' &&
        (arguments[i + 1] == 'C' || arguments[i + 1] == 'c') &&
        (i + 2 == arguments.size() || IsBlank(arguments[i + 2]))) {
        i += 2;
        while (i < arguments.size() && IsBlank(arguments[i]))
            ++i;
        cmd.shellText = HostText(arguments.substr(i));
        cmd.argv.push_back("-c");
        cmd.argv.push_back(cmd.shellText);
        return;
    }
    AppendArguments(arguments, cmd);
}

// ---- Children -----------------------------------------------------------------------

// The child's report through the status pipe.
struct Report {
    int kind = 0;   // kReportPid: a detached start's process id (in stage); kReportFailure
    int stage = 0;  // where it failed
    int err = 0;    // errno
};
enum : int { kReportPid = 1, kReportFailure = 2 };
enum : int { kStageChdir = 1, kStageExec = 2, kStageSetup = 3 };

// Everything the child needs, built before the fork.
struct Prepared {
    std::string path;
    std::string cwd;
    std::vector<std::string> argStore;
    std::vector<std::string> envStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

void Prepare(const Command& cmd, const std::vector<std::string>* environment, const std::string& cwd, Prepared& p)
{
    p.path = cmd.path;
    p.cwd = cwd;
    p.argStore = cmd.argv;
    if (p.argStore.empty())
        p.argStore.push_back(BaseName(cmd.path));
    if (environment) {
        p.envStore = *environment;
    } else {
        for (char** e = environ; e && *e; ++e)
            p.envStore.emplace_back(*e);
    }
    for (std::string& a : p.argStore)
        p.argv.push_back(a.data());
    p.argv.push_back(nullptr);
    for (std::string& e : p.envStore)
        p.envp.push_back(e.data());
    p.envp.push_back(nullptr);
}

void WriteReport(int fd, const Report& r)
{
    while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void ChildFail(int fd, int stage, int err)
{
    WriteReport(fd, Report{kReportFailure, stage, err});
    _exit(127);
}

// In the child: default signal actions (an ignored signal stays ignored across exec),
// the directory, no blocked signals, the program.
[[noreturn]] void ChildExec(const Prepared& p, int fd)
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &sa, nullptr);
    if (!p.cwd.empty() && ::chdir(p.cwd.c_str()) != 0)
        ChildFail(fd, kStageChdir, errno);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(p.path.c_str(), p.argv.data(), p.envp.data());
    ChildFail(fd, kStageExec, errno);
}

APIRET ReportError(const Report& r)
{
    if (r.stage == kStageChdir)
        return Os2ErrorFromErrno(r.err, true);
    switch (r.err) {
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
        return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
        return ERROR_BAD_ENVIRONMENT;
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    default:
        return Os2ErrorFromErrno(r.err, false);
    }
}

APIRET ForkError(int err)
{
    return err == ENOMEM ? APIRET{ERROR_NOT_ENOUGH_MEMORY} : ERROR_NO_PROC_SLOTS;
}

// Reads the child's reports until every write end is closed (the exec succeeded or
// the child ended). Returns true when a failure came.
bool ReadReports(int fd, Report& failure, pid_t* pid)
{
    bool failed = false;
    for (;;) {
        Report r;
        const ssize_t n = ::read(fd, &r, sizeof r);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof r))
            break;
        if (r.kind == kReportPid && pid)
            *pid = static_cast<pid_t>(r.stage);
        else if (r.kind == kReportFailure && !failed) {
            failure = r;
            failed = true;
        }
    }
    return failed;
}

// Blocks every signal in the calling thread while it lives (around a fork: the child
// must not run the program's handlers before its exec).
class SignalBlock {
public:
    SignalBlock()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old_);
    }
    ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
    const sigset_t& Old() const { return old_; }

private:
    sigset_t old_;
};

class Pipe {
public:
    bool Open() { return ::pipe2(fd_, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    int Read() const { return fd_[0]; }
    int Write() const { return fd_[1]; }
    void CloseRead()
    {
        if (fd_[0] >= 0)
            ::close(fd_[0]);
        fd_[0] = -1;
    }
    void CloseWrite()
    {
        if (fd_[1] >= 0)
            ::close(fd_[1]);
        fd_[1] = -1;
    }

private:
    int fd_[2] = {-1, -1};
};

int WaitExit(pid_t pid, int& status)
{
    for (;;) {
        if (::waitpid(pid, &status, 0) >= 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

bool IsFaultSignal(int sig)
{
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT ||
           sig == SIGTRAP || sig == SIGSYS;
}

}  // namespace

// ---- Names (shared) ----------------------------------------------------------------------

std::string EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string HostText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else
            AppendUtf8(out, CodePageToUnicode(b));
    }
    return out;
}

APIRET FindHostProgram(const std::string& name, std::string& hostPath)
{
    if (name.empty())
        return ERROR_FILE_NOT_FOUND;
    if (name.find('/') != std::string::npos) {
        bool executable = false;
        if (!IsRegular(name, executable))
            return Exists(name) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        hostPath = name;
        return NO_ERROR;
    }
    std::string fallback;
    for (const std::string& dir : PathDirectories(Os2CurrentHostDirectory())) {
        const std::string candidate = dir + (dir.ends_with('/') ? "" : "/") + name;
        bool executable = false;
        if (IsRegular(candidate, executable)) {
            if (executable) {
                hostPath = candidate;
                return NO_ERROR;
            }
            if (fallback.empty())
                fallback = candidate;
        }
    }
    if (fallback.empty())
        return ERROR_FILE_NOT_FOUND;
    hostPath = fallback;
    return NO_ERROR;
}

APIRET FindProgram(const std::string& programName, std::string& hostPath)
{
    std::string name = programName;
    while (!name.empty() && IsBlank(name.back()))
        name.pop_back();
    std::size_t lead = 0;
    while (lead < name.size() && IsBlank(name[lead]))
        ++lead;
    name.erase(0, lead);
    if (name.empty())
        return ERROR_FILE_NOT_FOUND;
    APIRET rc = FindOne(name, hostPath);
    // OS/2 names carry the extension Linux programs have not.
    if ((rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) &&
        (EndsWithNoCase(name, ".EXE") || EndsWithNoCase(name, ".COM"))) {
        const std::string stem = name.substr(0, name.size() - 4);
        if (!stem.empty() && !stem.ends_with('\\') && !stem.ends_with('/') && !stem.ends_with(':') &&
            FindOne(stem, hostPath) == NO_ERROR)
            rc = NO_ERROR;
    }
    return rc;
}

std::string FirstShellWord(const std::string& text)
{
    std::string word;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    char quote = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word.push_back(c);
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else if (c == '\\' && i + 1 < text.size() && std::strchr("\"\\$`", text[i + 1]))
                word.push_back(text[++i]);
            else
                word.push_back(c);
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\' && i + 1 < text.size()) {
            word.push_back(text[++i]);
        } else if (IsBlank(c) || c == ';' || c == '&' || c == '|' || c == '\n') {
            break;
        } else {
            word.push_back(c);
        }
    }
    return word;
}

APIRET BuildCommand(const std::string& programName, const std::string& arguments, Command& cmd)
{
    cmd = Command{};
    std::string name = programName;
    while (!name.empty() && IsBlank(name.back()))
        name.pop_back();
    while (!name.empty() && IsBlank(name.front()))
        name.erase(0, 1);
    switch (MappedName(name)) {
    case Mapped::Shell:
        cmd.path = UserShell();
        cmd.argv.push_back(BaseName(cmd.path));
        cmd.shell = true;
        cmd.terminalProgram = true;
        ShellArguments(arguments, cmd);
        return NO_ERROR;
    case Mapped::Pager: {
        std::string pager = EnvValue("PAGER");
        if (SplitArguments(pager).empty())
            pager = "less";
        if (const APIRET rc = CommandFromVariable(pager, cmd))
            return rc;
        cmd.terminalProgram = true;
        AppendArguments(arguments, cmd);
        return NO_ERROR;
    }
    case Mapped::Editor: {
        std::string editor = EnvValue("VISUAL");
        if (SplitArguments(editor).empty())
            editor = EnvValue("EDITOR");
        if (SplitArguments(editor).empty()) {
            std::string found;
            editor = FindHostProgram("editor", found) == NO_ERROR ? "editor" : "vi";
        }
        if (const APIRET rc = CommandFromVariable(editor, cmd))
            return rc;
        cmd.terminalProgram = true;
        AppendArguments(arguments, cmd);
        return NO_ERROR;
    }
    case Mapped::None:
        break;
    }
    if (const APIRET rc = FindProgram(name, cmd.path))
        return rc;
    cmd.argv.push_back(HasOs2PathPart(name) ? cmd.path : BaseName(cmd.path));
    // A shell named by its own name or path (COMSPEC=/bin/bash) is the command
    // processor too: "/C text" is its "-c text".
    static const char* const kShells[] = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "yash", "fish", "csh", "tcsh"};
    bool shell = RealPath(cmd.path) == RealPath(UserShell());
    for (const char* s : kShells)
        shell = shell || BaseName(cmd.path) == s;
    if (shell) {
        cmd.shell = true;
        ShellArguments(arguments, cmd);
        return NO_ERROR;
    }
    AppendArguments(arguments, cmd);
    return NO_ERROR;
}

// ---- Children (shared) ---------------------------------------------------------------------

APIRET RunInOwnScreen(const Command& cmd, const std::vector<std::string>* environment, const std::string& cwd,
                      RESULTCODES& result)
{
    Prepared p;
    Prepare(cmd, environment, cwd, p);
    Pipe status;
    if (!status.Open())
        return Os2ErrorFromErrno(errno, false);

    // SIGTTOU and SIGTTIN stay blocked in this thread while the child owns the
    // terminal: taking it back (tcsetpgrp) and setting modes from the background
    // would otherwise stop this program. The loan ends (modes back) before they are
    // unblocked.
    SignalBlock block;
    sigset_t keep = block.Old();
    sigaddset(&keep, SIGTTOU);
    sigaddset(&keep, SIGTTIN);
    os2term::TerminalLoan loan;

    const int tty = STDIN_FILENO;
    // Only a program that owns the terminal can lend it; otherwise the child stays in
    // this program's process group, as any child does. A program on the virtual
    // terminal of the tests never lends the real one.
    const bool handOff = !os2term::VirtualMode() && ::isatty(tty) && ::tcgetpgrp(tty) == ::getpgrp();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (handOff) {
            ::setpgid(0, 0);
            ::tcsetpgrp(tty, ::getpid());  // SIGTTOU is blocked here
        }
        ChildExec(p, status.Write());
    }
    const int forkErr = errno;
    pthread_sigmask(SIG_SETMASK, &keep, nullptr);
    status.CloseWrite();
    if (pid < 0)
        return ForkError(forkErr);
    if (handOff) {
        // Both sides set the group and the terminal, so neither waits for the other.
        ::setpgid(pid, pid);
        ::tcsetpgrp(tty, pid);
    }
    Report failure;
    const bool failed = ReadReports(status.Read(), failure, nullptr);

    int wstatus = 0;
    int waitErr = 0;
    for (;;) {
        if (::waitpid(pid, &wstatus, WUNTRACED) < 0) {
            if (errno == EINTR)
                continue;
            waitErr = errno;
            break;
        }
        if (!WIFSTOPPED(wstatus))
            break;
        // Ctrl+Z or a stop signal: OS/2 has no stopped programs, and nothing here
        // could bring it back; it goes on at once.
        if (handOff)
            ::tcsetpgrp(tty, pid);
        ::kill(handOff ? -pid : pid, SIGCONT);
    }
    if (handOff)
        ::tcsetpgrp(tty, ::getpgrp());

    if (failed)
        return ReportError(failure);
    if (waitErr != 0)
        return ERROR_WAIT_NO_CHILDREN;
    result = RESULTCODES{};
    if (WIFEXITED(wstatus)) {
        result.codeTerminate = TC_EXIT;
        result.codeResult = static_cast<std::uint16_t>(WEXITSTATUS(wstatus));
    } else if (WIFSIGNALED(wstatus)) {
        const int sig = WTERMSIG(wstatus);
        result.codeTerminate = IsFaultSignal(sig) ? TC_TRAP : TC_KILLPROCESS;
        result.codeResult = static_cast<std::uint16_t>(sig);
    }
    return NO_ERROR;
}

APIRET StartDetached(const Command& cmd, const std::vector<std::string>* environment, const std::string& cwd,
                     pid_t& pid)
{
    Prepared p;
    Prepare(cmd, environment, cwd, p);
    Pipe status;
    if (!status.Open())
        return Os2ErrorFromErrno(errno, false);
    pid_t middle = -1;
    {
        SignalBlock block;
        middle = ::fork();
        if (middle == 0) {
            // A new session without a terminal; the grandchild is no session leader,
            // so opening a terminal never makes it its controlling one. The middle
            // process ends at once, so nobody has to wait for the program.
            if (::setsid() < 0)
                ChildFail(status.Write(), kStageSetup, errno);
            const pid_t grandchild = ::fork();
            if (grandchild < 0)
                ChildFail(status.Write(), kStageSetup, errno);
            if (grandchild > 0) {
                WriteReport(status.Write(), Report{kReportPid, static_cast<int>(grandchild), 0});
                _exit(0);
            }
            const int null = ::open("/dev/null", O_RDWR);
            if (null < 0)
                ChildFail(status.Write(), kStageSetup, errno);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO)
                ::close(null);
            ChildExec(p, status.Write());
        }
    }
    const int forkErr = errno;
    status.CloseWrite();
    if (middle < 0)
        return ForkError(forkErr);
    Report failure;
    pid_t started = 0;
    const bool failed = ReadReports(status.Read(), failure, &started);
    int wstatus = 0;
    WaitExit(middle, wstatus);
    if (failed)
        return failure.stage == kStageSetup ? ForkError(failure.err) : ReportError(failure);
    pid = started;
    return NO_ERROR;
}

APIRET RunTool(const std::vector<std::string>& argv, std::string& output, int& exitStatus)
{
    Command cmd;
    if (const APIRET rc = FindHostProgram(argv.empty() ? std::string() : argv[0], cmd.path))
        return rc;
    cmd.argv = argv;
    Prepared p;
    Prepare(cmd, nullptr, std::string(), p);
    Pipe status, out;
    if (!status.Open() || !out.Open())
        return Os2ErrorFromErrno(errno, false);
    pid_t pid = -1;
    {
        SignalBlock block;
        pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDONLY);
            if (null < 0)
                ChildFail(status.Write(), kStageSetup, errno);
            ::dup2(null, STDIN_FILENO);
            ::dup2(out.Write(), STDOUT_FILENO);
            ::dup2(out.Write(), STDERR_FILENO);
            ChildExec(p, status.Write());
        }
    }
    const int forkErr = errno;
    status.CloseWrite();
    out.CloseWrite();
    if (pid < 0)
        return ForkError(forkErr);
    output.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out.Read(), buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    Report failure;
    const bool failed = ReadReports(status.Read(), failure, nullptr);
    int wstatus = 0;
    const int waitErr = WaitExit(pid, wstatus);
    if (failed)
        return failure.stage == kStageSetup ? ForkError(failure.err) : ReportError(failure);
    if (waitErr != 0)
        return ERROR_WAIT_NO_CHILDREN;
    exitStatus = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return NO_ERROR;
}

}  // namespace os2exec

using namespace os2exec;

// ---- Argument texts --------------------------------------------------------------------------

std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        for (; i < n; ++i) {
            const char c = text[i];
            if (quoted) {
                if (c != '"') {
                    word.push_back(c);
                } else if (i + 1 < n && text[i + 1] == '"') {
                    word.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (IsBlank(c)) {
                break;
            } else {
                word.push_back(c);
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string QuoteArgument(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"')
            out += "\"\"";
        else
            out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string QuoteForShell(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// ---- DosExecPgm --------------------------------------------------------------------------------

APIRET DosExecPgm(std::string& failName, std::uint16_t execFlags, const std::string& arguments,
                  const std::vector<std::string>* environment, RESULTCODES& result, const std::string& programName)
{
    result = RESULTCODES{};
    failName.clear();
    if (execFlags > EXEC_LOAD)
        return ERROR_INVALID_FUNCTION;
    if (execFlags != EXEC_SYNC && execFlags != EXEC_BACKGROUND)
        return ERROR_NOT_SUPPORTED;
    Command cmd;
    APIRET rc = BuildCommand(programName, arguments, cmd);
    if (rc == NO_ERROR) {
        const std::string cwd = Os2CurrentHostDirectory();
        if (execFlags == EXEC_BACKGROUND) {
            pid_t pid = 0;
            rc = StartDetached(cmd, environment, cwd, pid);
            if (rc == NO_ERROR)
                result.codeTerminate = static_cast<std::uint16_t>(pid);
        } else {
            rc = RunInOwnScreen(cmd, environment, cwd, result);
        }
    }
    if (rc != NO_ERROR)
        failName = cmd.path.empty() ? programName : cmd.path;
    return rc;
}
